#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "model/store/ManagedObjectRef.h"
#include "sync/ServerResponse.h"

namespace cutivo {

class ManagedObject;

// One request to the platform, in one of its three forms.
struct PlatformCall {
    enum class Form { Query, Json, Multipart };

    QString method = QStringLiteral("GET");
    QString path;
    Form form = Form::Query;
    QVariantMap params;
    QJsonObject body; // the request-mapped record (JSON and multipart forms)
    QString filePartName;
    QByteArray fileBytes; // JPEG; the part is left out when empty
    // The record sent by an upload whose answer is read back into it (found again when the
    // answer arrives; an answer for a record deleted meanwhile is not read back).
    ManagedObjectRef sentObject;
    // Parameters kept out of the debug log.
    QStringList secretParams;
};

// What came back, after the routing table converted the answer's records.
struct PlatformAnswer {
    bool transportOk = false;
    int status = 0;
    QString error;
    QJsonObject json;
    std::optional<ServerResponse> response;
    bool mapped = false;            // a route converted part of the answer
    QList<ManagedObject*> records;  // converted records, in answer order
    QJsonArray rawRecords;          // the raw records, at the same positions
    QByteArray setCookie;
    // The store could not be read while the answer's records were matched; none was taken.
    QString storeError;

    bool isHttpSuccess() const { return transportOk && status >= 200 && status < 300; }
};

} // namespace cutivo
