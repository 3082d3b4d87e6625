/*
 * Seeds a demo practice into the store: a doctor account, a connected colleague, response
 * templates, and each patient in kPatients with moles, checkups, close-ups, diagnoses and two back
 * photographs. The first patient also gets mole map points on both back photographs and a
 * ground-truth JSON file. Every record goes through addRecord or an equivalent insert that assigns
 * a new upper-case UUID and the parent and patient links. Pictures are written through media_
 * first, so each record can hold the stored path. ensure only seeds when the email has no account
 * yet.
 */
#include "DemoPractice.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

#include "DemoPictures.h"
#include "PasswordHasher.h"
#include "SessionRegistry.h"
#include "WireRecord.h"
#include "log/Log.h"

namespace cutivo::platform {

namespace {

// Days are multiplied by this qint64 constant, so day offsets are computed in 64 bits.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr int kDoctorRole = 2;
constexpr int kAcceptedConnection = 1;
// The back of the trunk as the body-part screen's back-view torso button files it.
constexpr int kBackTorsoSite = 12;
constexpr int kBackFacing = 1;
constexpr int kMolesPerPatient = 3;
constexpr int kBackMoles = 30;
constexpr int kMappedMoles = 6;
constexpr int kClinicalVisit = 1;

struct DemoPatient {
    const char* firstName;
    const char* lastName;
    const char* dob;
    const char* healthNo;
    int gender;
    int skinType;
};

// Gender and skin type are copied into the patient fields unchanged.
const DemoPatient kPatients[DemoPractice::kPatientCount] = {
    {"Olivia", "Bennett", "1978-04-12", "HN-100-201", 2, 1},
    {"Marcus", "Leclerc", "1965-11-30", "HN-100-202", 1, 2},
    {"Sofia", "Alvarez", "1990-07-08", "HN-100-203", 2, 3},
    {"Henry", "Nakamura", "1952-02-19", "HN-100-204", 1, 1},
    {"Grace", "O'Neill", "1984-09-25", "HN-100-205", 2, 0},
};

struct MoleSite {
    const char* site;
    const char* main;
    double x;
    double y;
    int facing;
};

// Positions on the 2D body map (520 by 1180) inside each site's region of the colour maps; the
// application places them on the 3D body from there.
const MoleSite kSites[] = {
    {"Back", "Back", 240, 360, 1},
    {"Left Arm - Front", "Arm", 388, 302, 0},
    {"Chest - Front", "Chest", 212, 300, 0},
    {"Right Leg - Back", "Leg", 378, 930, 1},
    {"Head - Front", "Head", 234, 50, 0},
};

struct TemplateText {
    int option;
    const char* text;
};

// addDiagnosis picks entries 3 and 5 by position for its notes, so reordering this table changes
// the seeded diagnoses.
const TemplateText kTemplates[] = {
    {0, "Please come back for a follow-up examination of this lesion."},
    {1, "The image quality was too low for an assessment. Please retake the photograph."},
    {2, "A physical examination is needed. Please book an appointment at the clinic."},
    {3, "No concern today. Keep checking your skin every month."},
    {4, "I have referred this case to a colleague for a second opinion."},
    {5, "A biopsy or excision of this lesion is recommended."},
    {6, "See the notes below."},
};

QString isoDaysAgo(qint64 nowMs, int days) {
    return WireRecord::isoDate(nowMs - days * kDayMs);
}

} // namespace

DemoPractice::DemoPractice(PlatformStore& store, const MediaStore& media, QString dataDir)
    : store_(store)
    , media_(media)
    , dataDir_(std::move(dataDir)) {}

// If the email already has an account, nothing is seeded again: a doctor account just gets the new
// password hash. Any other role, or a failed hash update, returns the "not a doctor" error.
bool DemoPractice::ensure(const QString& email, const QString& password, QString* error) {
    if (const std::optional<Account> existing = store_.accountByEmail(email)) {
        if (existing->role != kDoctorRole ||
            !store_.setPasswordHash(existing->ssid, PasswordHasher::hash(password))) {
            *error = QStringLiteral("%1 exists and is not a doctor account").arg(email);
            return false;
        }
        return true;
    }
    // Fallback author name for addDiagnosis. It is set only on this seeding path.
    doctorName_ = QStringLiteral("Dr. Amelia Hart");
    const qint64 doctor = addDoctor(email, password,
                                    {{"first_name", "Amelia"},
                                     {"last_name", "Hart"},
                                     {"clinic", "Cutivo Demo Dermatology"},
                                     {"specialty", "DERM"},
                                     {"city", "Montreal"},
                                     {"province", "QC"},
                                     {"country", "Canada"}});
    // The colleague's email is the demo email with a "colleague." prefix. Its password comes from
    // SessionRegistry::newToken and is not kept anywhere here.
    const QString colleagueEmail = "colleague." + email;
    const qint64 colleague = addDoctor(colleagueEmail, SessionRegistry::newToken(12),
                                       {{"first_name", "Rafael"},
                                        {"last_name", "Ortiz"},
                                        {"clinic", "Ortiz Skin Clinic"},
                                        {"specialty", "DERM"},
                                        {"city", "Toronto"},
                                        {"province", "ON"},
                                        {"country", "Canada"}});
    if (doctor <= 0 || colleague <= 0) {
        *error = QStringLiteral("could not create the demo accounts");
        return false;
    }
    // The accepted connection is stored in both directions.
    store_.connect(doctor, colleague, kAcceptedConnection);
    store_.connect(colleague, doctor, kAcceptedConnection);
    addTemplates(doctor);
    for (int i = 0; i < kPatientCount; ++i) {
        // The last patient is the colleague's, shared with the demo doctor.
        const bool referral = i == kPatientCount - 1;
        const qint64 patient = addPatient(referral ? colleague : doctor, i);
        if (referral) {
            // The colleague owns this patient through addPatient's grant of level 0. This extra
            // grant at level 1 lets the demo doctor see the patient.
            store_.grant(doctor, patient, 1);
        }
        addMoleHistory(patient, referral ? colleague : doctor, i);
        addBackPhotographs(patient, i);
    }
    LOG_INFO("demo practice seeded");
    return true;
}

// Parent or patient -1 means none. The return value is whatever insert gives; callers such as
// addDoctor treat values of 0 or below as failure.
qint64 DemoPractice::addRecord(const QString& kind, qint64 parent, qint64 patient,
                               QJsonObject fields) {
    StoredRecord record;
    record.kind = kind;
    record.parentSsid = parent;
    record.patientSsid = patient;
    record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    record.fields = std::move(fields);
    return store_.insert(record);
}

// The doctor record is inserted before the account that refers to its ssid. A failure at either
// step returns -1.
qint64 DemoPractice::addDoctor(const QString& email, const QString& password, QJsonObject fields) {
    fields.insert("email", email);
    fields.insert("total_body", true);
    const qint64 ssid = addRecord(kind::doctor, -1, -1, fields);
    const bool added =
        ssid > 0 && store_.addAccount({ssid, email, kDoctorRole, PasswordHasher::hash(password)});
    return added ? ssid : -1;
}

void DemoPractice::addTemplates(qint64 doctor) {
    for (const TemplateText& text : kTemplates) {
        addRecord(kind::diagnosisTemplate, doctor, -1,
                  {{"option", text.option}, {"is_active", true}, {"template", text.text}});
    }
}

qint64 DemoPractice::addPatient(qint64 doctor, int index) {
    const DemoPatient& p = kPatients[index];
    // The email is built from both names, lower-cased, and any apostrophe is removed.
    const QString email = QStringLiteral("%1.%2@patients.cutivo.test")
                              .arg(p.firstName, p.lastName)
                              .toLower()
                              .remove('\'');
    // family_cancer_history alternates 0, 1, 0 by index. Patient i was last visited 30 + i days
    // ago.
    const qint64 ssid =
        addRecord(kind::patient, doctor, -1,
                  {{"first_name", p.firstName},
                   {"last_name", p.lastName},
                   {"dob", p.dob},
                   {"health_no", p.healthNo},
                   {"gender", p.gender},
                   {"skin_type", p.skinType},
                   {"email", email},
                   {"ethnicity", -1},
                   {"country", "Canada"},
                   {"cancer_history", 0},
                   {"family_cancer_history", index % 2},
                   {"non_melanoma_cancer_history", 0},
                   {"last_visited_date", isoDaysAgo(PlatformStore::nowMs(), 30 + index)}});
    store_.grant(doctor, ssid, 0);
    return ssid;
}

void DemoPractice::addMoleHistory(qint64 patient, qint64 doctor, int patientIndex) {
    const qint64 now = PlatformStore::nowMs();
    for (int m = 0; m < kMolesPerPatient; ++m) {
        // Sites rotate with the patient and mole index. For example, patient 3, mole 2 uses
        // kSites[(3 + 2) % 5], which is "Back".
        const MoleSite& site = kSites[(patientIndex + m) % std::size(kSites)];
        // Adding 7 and 5 pixels per mole keeps moles that share a site from landing on the same
        // map point.
        const qint64 mole = addRecord(kind::mole, patient, patient,
                                      {{"tag", QStringLiteral("M%1").arg(m + 1)},
                                       {"body_site", site.site},
                                       {"body_site_main", site.main},
                                       {"x", site.x + m * 7},
                                       {"y", site.y + m * 5},
                                       {"facing", site.facing}});
        // Two checkups per mole. Mole 0 has them 400 and 35 days ago; mole 2 has them 360 and 25
        // days ago.
        const int ages[] = {400 - 20 * m, 35 - 5 * m};
        for (const int age : ages) {
            const qint64 taken = now - age * kDayMs;
            const qint64 checkup =
                addRecord(kind::checkup, mole, patient,
                          {{"date", WireRecord::isoDate(taken)}, {"is_diagnosis_requested", 0}});
            for (const bool dermoscopic : {false, true}) {
                // The seed mixes patient, mole and age, so every checkup gets its own reproducible
                // lesion. Patient 1, mole 2 at age 25 gives 100 + 20 + 25 = 145. The clinical and
                // dermoscopic views share this seed and differ only by mode.
                const auto seed = std::uint32_t(patientIndex * 100 + m * 10 + age);
                const QString path =
                    media_.storeJpeg("images", DemoPictures::moleCloseUp(seed, dermoscopic));
                addRecord(kind::image, checkup, patient,
                          {{"date", WireRecord::isoDate(taken)},
                           {"image_type", dermoscopic ? 0 : 1},
                           {"specs", dermoscopic ? "Dermatoscope 10x" : "Clinic camera"},
                           {"zoom_ratio", dermoscopic ? 10 : 1},
                           {"pixel_size", 0.02},
                           {"has_parent", true},
                           {"comment", ""},
                           {"image", path}});
            }
            addDiagnosis(checkup, patient, doctor, m, taken);
        }
    }
}

void DemoPractice::addDiagnosis(qint64 checkup, qint64 patient, qint64 doctor, int moleIndex,
                                qint64 takenMs) {
    // On every patient, the second mole always gets the biopsy variant with the excision fields.
    const bool biopsy = moleIndex == 1;
    const std::optional<StoredRecord> author = store_.find(doctor);
    // The author's name is read from the doctor record; doctorName_ is used only when that record
    // is not found.
    const QString name = author ? QStringLiteral("Dr. %1 %2")
                                      .arg(author->fields.value("first_name").toString(),
                                           author->fields.value("last_name").toString())
                                : doctorName_;
    StoredRecord diagnosis;
    diagnosis.kind = kind::diagnosis;
    diagnosis.parentSsid = checkup;
    diagnosis.patientSsid = patient;
    diagnosis.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString token = SessionRegistry::newToken(24);
    diagnosis.fields = {
        {"date", WireRecord::isoDate(takenMs + 3600 * 1000)},
        {"doctor", name},
        {"doctor_id", doctor},
        {"type", kClinicalVisit},
        {"is_on_site", true},
        {"status_id", biopsy ? 5 : 3},
        {"interval", biopsy ? -1 : 3},
        {"notes", biopsy ? kTemplates[5].text : kTemplates[3].text},
        {"primary_diagnosis_id", biopsy ? 201 : 101},
        {"primary_diagnosis_name", biopsy ? "Dysplastic naevus" : "Benign melanocytic naevus"},
        {"biopsy_type", biopsy ? "Excision" : ""},
        {"is_office_visit", biopsy},
        {"access_token", token}};
    // The report token is registered only when insert returns a positive id. It is keyed by
    // diagnosis.ssid as it stands after the insert.
    if (store_.insert(diagnosis) > 0) {
        store_.addReportToken(token, diagnosis.ssid);
    }
}

// Fields shared by both back photographs; callers add the date-specific image path.
QJsonObject DemoPractice::backPhotograph(qint64 takenMs) const {
    return {{"date", WireRecord::isoDate(takenMs)},
            {"specs", "Total-body camera"},
            {"body_site", kBackTorsoSite},
            {"body_side", -1},
            {"facing", kBackFacing},
            {"body_site_string", "Back"}};
}

void DemoPractice::addBackPhotographs(qint64 patient, int patientIndex) {
    const qint64 now = PlatformStore::nowMs();
    // The seed depends only on the patient index, so a reseed regenerates the same back pair for
    // each patient.
    const DemoBackPair pair = DemoPictures::backPair(std::uint32_t(17 + patientIndex), kBackMoles);
    QJsonObject earlier = backPhotograph(now - 380 * kDayMs);
    QJsonObject later = backPhotograph(now - 20 * kDayMs);
    earlier.insert("image", media_.storeJpeg("bodyparts", pair.earlier));
    later.insert("image", media_.storeJpeg("bodyparts", pair.later));
    const qint64 earlierSsid = addRecord(kind::bodyPartImage, patient, patient, earlier);
    const qint64 laterSsid = addRecord(kind::bodyPartImage, patient, patient, later);
    // Only the first patient gets back mole records, map points and the truth file.
    if (patientIndex != 0) {
        return;
    }
    // Mole records for the largest moles seen on both dates, placed on both photographs.
    std::vector<DemoBackMole> mapped;
    for (const DemoBackMole& mole : pair.moles) {
        if (mole.inEarlier && mole.inLater) {
            mapped.push_back(mole);
        }
    }
    // Only moles visible on both dates are kept, sorted largest radius first and cut to
    // kMappedMoles.
    std::sort(mapped.begin(), mapped.end(),
              [](const DemoBackMole& a, const DemoBackMole& b) { return a.radius > b.radius; });
    mapped.resize(std::min<std::size_t>(mapped.size(), kMappedMoles));
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        const qint64 mole = addRecord(kind::mole, patient, patient,
                                      {{"tag", QStringLiteral("B%1").arg(i + 1)},
                                       {"body_site", "Back"},
                                       {"body_site_main", "Back"},
                                       {"x", 230 + 10.0 * double(i)},
                                       {"y", 300 + 14.0 * double(i)},
                                       {"facing", kBackFacing}});
        // Each mole gets one map point per photograph, each at that photograph's own pixel
        // position of the mole.
        const std::pair<qint64, QPointF> places[] = {{earlierSsid, mapped[i].earlier},
                                                     {laterSsid, mapped[i].later}};
        for (const auto& [image, point] : places) {
            addRecord(kind::moleMap, image, patient,
                      {{"x", point.x()},
                       {"y", point.y()},
                       {"mole_id", mole},
                       {"date", earlier.value("date")}});
        }
    }
    // The truth file lists every generated mole, mapped or not, together with the two stored image
    // paths.
    writeTruth(pair, earlier.value("image").toString(), later.value("image").toString());
}

void DemoPractice::writeTruth(const DemoBackPair& pair, const QString& earlierPath,
                              const QString& laterPath) const {
    QJsonArray moles;
    for (const DemoBackMole& mole : pair.moles) {
        moles.append(QJsonObject{{"earlier", QJsonArray{mole.earlier.x(), mole.earlier.y()}},
                                 {"later", QJsonArray{mole.later.x(), mole.later.y()}},
                                 {"inEarlier", mole.inEarlier},
                                 {"inLater", mole.inLater},
                                 {"radius", mole.radius}});
    }
    const QJsonObject truth{{"earlier", earlierPath}, {"later", laterPath}, {"moles", moles}};
    // QSaveFile replaces the file only on commit, so a failed write leaves any earlier file
    // intact. The failure is only logged, and ensure still reports success.
    QSaveFile file(QDir(dataDir_).filePath("demo-truth.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(truth).toJson()) < 0 ||
        !file.commit()) {
        LOG_WARNING("could not write demo-truth.json");
    }
}

} // namespace cutivo::platform
