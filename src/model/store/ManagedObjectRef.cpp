/*
 * Keeps a watched context and an object id instead of a pointer, and looks the object up again on
 * every get().
 */
#include "model/store/ManagedObjectRef.h"

namespace cutivo {

// An object with no context leaves the reference null.
ManagedObjectRef::ManagedObjectRef(const ManagedObject* object) {
    if (object != nullptr && object->context() != nullptr) {
        context_ = object->context();
        objectId_ = object->objectId();
    }
}

// A missing or destroyed context gives none, as does an id the context no longer holds or an
// object marked deleted.
ManagedObject* ManagedObjectRef::get() const {
    if (context_ == nullptr || objectId_ == 0) {
        return nullptr;
    }
    ManagedObject* object = context_->existingObject(objectId_);
    return object != nullptr && !object->isDeleted() ? object : nullptr;
}

} // namespace cutivo
