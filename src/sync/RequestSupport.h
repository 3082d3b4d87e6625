#pragma once

#include <initializer_list>

#include "sync/ServerRequest.h"

namespace cutivo {

class HandleServerRequest;

// Small pieces shared by the request operations.
namespace request {

// A precondition failed: nothing is sent, an upload is left due for the next pass.
void refuse(const ServerRequest::Completion& completion, const char* operation,
            const QString& message, std::initializer_list<ManagedObject*> resync = {});
qint64 ssidOf(const ManagedObject* object);
// The installed handler, or the shared one when none is installed.
HandleServerRequest& activeHandler();

} // namespace request
} // namespace cutivo
