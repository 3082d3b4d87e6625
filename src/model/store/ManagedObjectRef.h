#pragma once

#include <QPointer>

#include "model/store/ManagedObject.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

// The way back to a record from work that finishes later (a network answer, a worker thread's
// result): its context, watched, and its object id instead of a pointer. The record is found
// again only while its context lives and the record is not deleted, so a late completion never
// writes into a record that is gone. Main thread only, like the context.
class ManagedObjectRef {
public:
    ManagedObjectRef() = default;
    explicit ManagedObjectRef(const ManagedObject* object);

    // The live record, or none when it was deleted or its context is gone.
    ManagedObject* get() const;
    // The record as its entity class (the class the reference was made from or a base of it).
    template <typename T> T* as() const { return static_cast<T*>(get()); }

    qint64 objectId() const { return objectId_; }
    bool isNull() const { return objectId_ == 0; }

private:
    QPointer<ManagedObjectContext> context_;
    qint64 objectId_ = 0;
};

} // namespace cutivo
