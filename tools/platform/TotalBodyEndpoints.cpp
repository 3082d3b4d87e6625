/*
 * Registers the total-body routes. Pulls of body-part images and mole maps are handed to
 * ArchiveEndpoints for the requested patient. Posting a body-part image resolves the visible
 * patient, stores any uploaded picture, and then creates or updates the record with that patient
 * as both parent and owner.
 */
#include "TotalBodyEndpoints.h"

#include <httplib.h>

#include "ArchiveEndpoints.h"
#include "Envelope.h"
#include "PlatformServer.h"
#include "RequestContext.h"
#include "WireRecord.h"

namespace cutivo::platform {

TotalBodyEndpoints::TotalBodyEndpoints(PlatformServer& server)
    : server_(server) {}

void TotalBodyEndpoints::install() {
    using A = PlatformServer::Access;
    server_.route("GET", "totalbody/v1/body_image", A::Session,
                  [this](RequestContext& c, httplib::Response&) {
                      return ArchiveEndpoints::pullForPatient(server_, c, kind::bodyPartImage);
                  });
    server_.route(
        "POST", "totalbody/v1/body_image", A::Session,
        [this](RequestContext& c, httplib::Response&) { return postBodyPartImage(c); },
        kind::bodyPartImage);
    server_.route("GET", "totalbody/v1/mole_map", A::Session,
                  [this](RequestContext& c, httplib::Response&) {
                      return ArchiveEndpoints::pullForPatient(server_, c, kind::moleMap);
                  });
}

QJsonObject TotalBodyEndpoints::postBodyPartImage(RequestContext& context) {
    QJsonObject refusal;
    const auto patient =
        ArchiveEndpoints::parentFor(server_, context, "patient_id", kind::patient, &refusal);
    if (!patient) {
        return refusal;
    }
    QString path;
    // False refuses the whole post. True with an empty path leaves any stored image untouched,
    // since fieldsFromUpload drops "image" and it is set only here.
    if (!ArchiveEndpoints::storePicture(server_, context, "body_part_image", "bodyparts", &path)) {
        return Envelope::failure("The uploaded file is not a JPEG or PNG picture", true);
    }
    QJsonObject fields = WireRecord::fieldsFromUpload(kind::bodyPartImage, context.body());
    if (!path.isEmpty()) {
        fields.insert("image", path);
    }
    // The patient's ssid serves as both parentSsid and patientSsid, and toWire sends it back as
    // "patient_id".
    const UploadResult result = server_.records().upload(context, kind::bodyPartImage,
                                                         patient->ssid, patient->ssid, fields);
    if (!result.record) {
        return Envelope::failure(result.error);
    }
    return Envelope::success(WireRecord::toWire(*result.record), result.record->ssid);
}

} // namespace cutivo::platform
