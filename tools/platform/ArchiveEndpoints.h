#pragma once

#include <functional>
#include <optional>

#include <QJsonObject>

#include "PlatformStore.h"

namespace cutivo::platform {

class PlatformServer;
class RequestContext;

// "archive/...": moles, checkups, images, diagnoses with their attachments, self exams,
// deletions and the diagnosis-type search.
class ArchiveEndpoints {
public:
    explicit ArchiveEndpoints(PlatformServer& server);
    void install();

    using RecordFilter = std::function<bool(const StoredRecord&)>;
    // A pull: the records of one kind of the visible patient "patient_id" changed after
    // "last_date".
    static QJsonObject pullForPatient(PlatformServer& server, RequestContext& context,
                                      const QString& kind, const RecordFilter& filter = {});
    // The visible, not deleted parent named by a call parameter; *refusal is set otherwise.
    static std::optional<StoredRecord> parentFor(PlatformServer& server, RequestContext& context,
                                                 const QString& parameter, const QString& kind,
                                                 QJsonObject* refusal);
    // Stores the named file part as a picture; *path stays empty without the part.
    static bool storePicture(PlatformServer& server, RequestContext& context, const char* part,
                             const QString& folder, QString* path);

private:
    QJsonObject postMole(RequestContext& context);
    QJsonObject postCheckup(RequestContext& context);
    QJsonObject pullImages(RequestContext& context);
    QJsonObject postImage(RequestContext& context);
    QJsonObject postDiagnosis(RequestContext& context);
    QJsonObject postDiagnosisAttachment(RequestContext& context);
    QJsonObject postSelfExam(RequestContext& context);
    QJsonObject deleteObject(RequestContext& context);
    QJsonObject searchDiagnosisTypes(RequestContext& context);

    QJsonObject uploadUnder(RequestContext& context, const QString& kind,
                            const StoredRecord& parent, QJsonObject fields);
    bool addReportToken(StoredRecord& diagnosis);
    QString referCase(qint64 referringSsid, const StoredRecord& referral);
    std::optional<QJsonObject> checkPatientDeletion(RequestContext& context,
                                                    const StoredRecord& patient);

    PlatformServer& server_;
};

} // namespace cutivo::platform
