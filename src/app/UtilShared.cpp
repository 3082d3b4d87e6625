#include "app/UtilShared.h"

namespace cutivo {
namespace {
AppDelegateMac* current = nullptr;
}

AppDelegateMac* UtilShared::appDelegate() { return current; }

void UtilShared::setAppDelegate(AppDelegateMac* delegate) { current = delegate; }

} // namespace cutivo
