/*
 * Turns a patient's moles and images into an export plan and writes it. collect walks the records
 * to produce folder names, file names and image ids without reading any picture. loadPicture looks
 * an image up again by id and reads its data, while makeFolders and writeEntry touch only the file
 * system. exportAll runs these in order on the calling thread and tallies each entry as written,
 * failed or without data. Every name passes through safeFileName so that it is a single path
 * component.
 */
#include "app/PatientImageExport.h"

#include <QDir>
#include <QImageWriter>

#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

namespace {

constexpr int kBestQuality = 100;

QString idText(const SyncEntity& record) {
    // An ssid above 0 is used as the id, else the uuid.
    return record.ssid() > 0 ? QString::number(record.ssid()) : record.uuid();
}

QList<Checkup*> liveCheckups(const Mole& mole) {
    QList<Checkup*> checkups = mole.checkups();
    checkups.removeIf([](const Checkup* checkup) { return checkup->objectDeleted(); });
    return checkups;
}

} // namespace

QString PatientImageExport::safeFileName(const QString& name) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        safe += refused.contains(c) || c.category() == QChar::Other_Control ? QChar('_') : c;
    }
    // Trimming comes after replacement, so a name of only spaces becomes empty and then "_".
    safe = safe.trimmed();
    if (safe.isEmpty()) {
        return QStringLiteral("_");
    }
    // Leading dots would make "." and "..", or a hidden folder the doctor cannot find.
    for (qsizetype i = 0; i < safe.size() && safe[i] == QLatin1Char('.'); ++i) {
        // For example ".." becomes "__" and ".notes" becomes "_notes". Dots after the first other
        // character stay.
        safe[i] = QLatin1Char('_');
    }
    return safe;
}

QString PatientImageExport::moleFolderName(const Mole& mole) {
    const QString id = mole.ssid() >= 1 ? QString::number(mole.ssid()) : mole.uuid();
    return safeFileName(QStringLiteral("mole") + id);
}

QString PatientImageExport::imageFileName(const Image& image) {
    QDateTime date = image.date();
    // A missing image date falls back to the checkup's date. If both are missing, the invalid date
    // is still passed to the formatter.
    if (!date.isValid() && image.checkup() != nullptr) {
        date = image.checkup()->date();
    }
    const QString kind = image.imageType() == Image::Clinical ? QStringLiteral("clinical_image")
                                                              : QStringLiteral("microscopic_image");
    // For example, a microscopic image with ssid 42 gives "checkup date
    // <date>--microscopic_image42.jpg", with any '/' or ':' in the formatted date turned into '_'.
    return safeFileName(
        QStringLiteral("checkup date %1--%2%3.jpg")
            .arg(ServerDates::friendlyStringDateFromDate(date), kind, idText(image)));
}

PatientImageExport::Plan PatientImageExport::collect(const Patient& patient) {
    Plan plan;
    plan.patientFolder = safeFileName(patient.name());
    for (const Mole* mole : patient.moles()) {
        const QList<Checkup*> checkups =
            mole->objectDeleted() ? QList<Checkup*>() : liveCheckups(*mole);
        if (checkups.isEmpty()) {
            continue;
        }
        const QString folder = moleFolderName(*mole);
        plan.moleFolders << folder;
        for (const Checkup* checkup : checkups) {
            // Only each checkup's microImages are planned, and deleted ones are skipped. A mole's
            // folder is still listed even when none of its images remain.
            for (const Image* image : checkup->microImages()) {
                if (!image->objectDeleted()) {
                    // The picture stays null here and is read only at export time, so the plan
                    // carries ids rather than image data.
                    plan.entries.append({folder, imageFileName(*image), image->objectId(), {}});
                }
            }
        }
    }
    return plan;
}

QImage PatientImageExport::loadPicture(ManagedObjectContext& context, const Entry& entry) {
    // The id is looked up again because the record may have been deleted since collect. Any such
    // case gives a null image, which writeEntry counts as WithoutData.
    auto* image = dynamic_cast<Image*>(context.existingObject(entry.imageId));
    if (image == nullptr || image->isDeleted() || image->image() == nullptr) {
        return {};
    }
    return image->image()->data();
}

void PatientImageExport::Result::add(Outcome outcome) {
    switch (outcome) {
    case Outcome::Written:
        ++written;
        break;
    case Outcome::Failed:
        ++failed;
        break;
    case Outcome::WithoutData:
        ++withoutData;
        break;
    }
}

bool PatientImageExport::makeFolder(const QString& path) {
    if (!QDir().mkpath(path)) {
        LOG_ERROR("Error: Create folder failed {}", path.toStdString());
        return false;
    }
    return true;
}

QString PatientImageExport::makeFolders(const Plan& plan, const QString& destination) {
    const QDir patientDir(QDir(destination).filePath(plan.patientFolder));
    // Failures are logged inside makeFolder and not acted on here; writes into a missing folder
    // come back as Failed.
    makeFolder(patientDir.path());
    for (const QString& folder : plan.moleFolders) {
        makeFolder(patientDir.filePath(folder));
    }
    return patientDir.path();
}

PatientImageExport::Outcome PatientImageExport::writeEntry(const QString& patientFolderPath,
                                                           const Entry& entry) {
    if (entry.picture.isNull()) {
        return Outcome::WithoutData;
    }
    QImageWriter writer(
        QDir(patientFolderPath).filePath(entry.moleFolder + QLatin1Char('/') + entry.fileName),
        "jpg");
    writer.setQuality(kBestQuality);
    const bool ok = writer.write(entry.picture);
    LOG_INFO("Success: {}", ok ? 1 : 0);
    return ok ? Outcome::Written : Outcome::Failed;
}

PatientImageExport::Result PatientImageExport::exportAll(ManagedObjectContext& context,
                                                         const Plan& plan,
                                                         const QString& destination,
                                                         const Progress& progress) {
    Result result;
    const QString patientFolderPath = makeFolders(plan, destination);
    int done = 0;
    // entry is a copy, so the plan stays free of pictures and only one decoded picture is held at
    // a time.
    for (Entry entry : plan.entries) {
        entry.picture = loadPicture(context, entry);
        result.add(writeEntry(patientFolderPath, entry));
        if (progress) {
            progress(++done);
        }
    }
    return result;
}

} // namespace cutivo
