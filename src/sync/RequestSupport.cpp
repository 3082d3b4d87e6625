/*
 * Helpers the request operations share: refusing a call before anything is sent, reading an
 * object's platform id, and finding the handler that interprets answers. refuse clears synced on
 * each non-null object given, logs, then reports failure once.
 */
#include "sync/RequestSupport.h"

#include "log/Log.h"
#include "sync/HandleServerRequest.h"

namespace cutivo::request {

void refuse(const ServerRequest::Completion& completion, const char* operation,
            const QString& message, std::initializer_list<ManagedObject*> resync) {
    for (ManagedObject* object : resync) {
        if (object != nullptr) {
            object->setPrimitiveValue(QStringLiteral("synced"), 0);
        }
    }
    LOG_ERROR("MyError in {}: {}", operation, message.toStdString());
    completion(false, message);
}

qint64 ssidOf(const ManagedObject* object) {
    // -1 stands both for a null object and for one without an ssid value.
    return object == nullptr ? -1 : object->integerValue(QStringLiteral("ssid"), -1);
}

HandleServerRequest& activeHandler() {
    // Created on first use and kept for the program's life; it answers whenever no handler is
    // installed.
    static HandleServerRequest fallback;
    return ServerRequest::handler() != nullptr ? *ServerRequest::handler() : fallback;
}

} // namespace cutivo::request
