// libFuzzer target: a record message (framed, or a bare keyed archive) given to the importer
// over a fresh store for every input, holding the logged-in doctor with a patient, mole and
// checkup of their own and another doctor's patient. Whatever the message, the importer
// answers with a response, never crashes, and leaves the other doctor's patient and every
// grant as they were. Seeds: tests/data/link/fuzz-seeds.
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../FuzzApplication.h"
#include "archive/KeyedUnarchiver.h"
#include "link/LinkObjectImporter.h"
#include "link/SocketFrameReader.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"

namespace {

using namespace cutivo;

struct Practice {
    QTemporaryDir dir;
    std::unique_ptr<LocalStore> store;
    Doctor* doctor = nullptr;
    Patient* others = nullptr;

    Practice() {
        store = std::make_unique<LocalStore>(
            dir.path(), [] { return std::optional<QString>(QStringLiteral("fuzz-password")); });
        store->open();
        ManagedObjectContext& context = *store->context();
        doctor = context.insert<Doctor>();
        doctor->setSsid(7);
        auto* other = context.insert<Doctor>();
        other->setSsid(8);
        auto* own = Patient::patientWithEmail("", "", context);
        own->setSsid(100);
        own->setUuid(QStringLiteral("P-OWN"));
        own->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
        auto* mole = Mole::moleWithBodySite("Back", "A", own, context);
        mole->setSsid(200);
        mole->setUuid(QStringLiteral("M-OWN"));
        auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context);
        checkup->setSsid(300);
        checkup->setUuid(QStringLiteral("C-OWN"));
        others = Patient::patientWithEmail("", "", context);
        others->setSsid(101);
        others->setUuid(QStringLiteral("P-OTHER"));
        others->setFirstName(QStringLiteral("Other"));
        others->addOrUpdatePermissionWithUserOwner(other, Permission::Own, other);
        others->addOrUpdatePermissionWithUserOwner(doctor, Permission::NoAccess, doctor);
        if (!CoreDataUtil::saveContext(context)) {
            std::abort();
        }
    }
};

QByteArray archiveOf(const QByteArray& input) {
    SocketFrameReader reader;
    for (const auto& event : reader.append(input)) {
        if (event.kind == SocketFrameReader::Event::Kind::Frame) {
            return event.bytes;
        }
    }
    return input;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cutivo::fuzz::application();
    static const bool quiet = [] {
        Log::setLevel(Log::Level::Error);
        return true;
    }();
    (void)quiet;
    KeyedUnarchiver::Limits limits;
    limits.maxInputBytes = qsizetype(SocketFrameReader::kMaxPayloadSize);
    const auto decoded = KeyedUnarchiver::unarchive(
        archiveOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))), limits);
    if (!decoded.ok || decoded.value.typeId() != QMetaType::QVariantMap) {
        return 0;
    }
    Practice practice;
    ManagedObjectContext& context = *practice.store->context();
    const qint64 grantsBefore = context.count({QStringLiteral("Permission")});
    LinkObjectImporter importer({&context, true, 7, QStringLiteral("d@x")});
    const QVariantMap response = importer.importObject(decoded.value.toMap());
    if (response.value(QStringLiteral("socketDataType")) != QLatin1String("response")) {
        std::abort();
    }
    // Another doctor's patient is never edited, and a grant is only ever added, for a new
    // patient of the doctor.
    const bool patientStored = response.value(QStringLiteral("success")).toBool() &&
                               response.value(QStringLiteral("class")) == QLatin1String("Patient");
    const qint64 grantsAfter = context.count({QStringLiteral("Permission")});
    const bool grantsKept =
        grantsAfter == grantsBefore || (patientStored && grantsAfter == grantsBefore + 1);
    if (practice.others->firstName() != QLatin1String("Other") || !grantsKept) {
        std::abort();
    }
    return 0;
}
