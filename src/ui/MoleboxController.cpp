/*
 * Holds the molebox's decisions apart from widgets. Moles and checkups are read from the store
 * through CoreDataFetches; outside steps (platform pulls, push sync, store save, clock) come
 * through Dependencies, any of which may be empty, and an empty clock falls back to the system
 * time. The platform mole pull runs at most once per controller, and its callback holds a weak
 * pointer to alive_, so a reply arriving after the controller is destroyed does nothing. Uploaded
 * pictures go into today's checkup or a new one, with a store save after each picture and one push
 * sync at the end.
 */
#include "ui/MoleboxController.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "clinical/EthnicityVocabulary.h"
#include "clinical/SkinTypeVocabulary.h"
#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/RecordPicture.h"

namespace cutivo {

namespace {

// Only exactly 1 reads "Yes"; 0 and any other value read "No".
QString yesNo(qint64 flag) {
    return flag == 1 ? MoleboxController::tr("Yes") : MoleboxController::tr("No");
}

// The first `count` images of a type whose picture is in the store, newest first (found without
// decrypting the pictures).
QList<Image*> withData(const QList<Image*>& newestFirst, int imageType, int count) {
    QList<Image*> found;
    for (Image* image : newestFirst) {
        // Stops once `count` are found; null images, other types and images without stored data
        // are skipped. With count 2 and [clinical without data, clinical A, dermoscopic, clinical
        // B] the clinical result is [A, B].
        if (found.size() >= count) {
            break;
        }
        if (image != nullptr && image->imageType() == imageType &&
            RecordPicture::hasStoredData(image)) {
            found.append(image);
        }
    }
    return found;
}

// A value that does not convert, such as a missing key, gives none, which differs from a stored
// -1.
std::optional<qint64> integerOf(const QVariant& value) {
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

MoleboxController::MoleboxController(ManagedObjectContext& context, Patient* patient,
                                     Dependencies dependencies)
    : context_(context)
    , contextGuard_(&context)
    , patient_(patient)
    , deps_(std::move(dependencies)) {
    // Filled here so every later deps_.now() call has a clock.
    if (!deps_.now) {
        deps_.now = [] { return QDateTime::currentDateTime(); };
    }
}

QList<MoleboxController::ProfileItem> MoleboxController::profileSummary(const Patient& patient) {
    // The free-text ethnicity wins over the coded one; trimming lets a blank entry fall back to
    // the code.
    QString ethnicity = patient.ethnicityOther().trimmed();
    if (ethnicity.isEmpty()) {
        ethnicity = EthnicityVocabulary::displayText(patient.ethnicity());
    }
    const QString health = patient.healthNo();
    const qint64 skin = patient.skinType();
    return {
        {patient.name(), patient.ageStringWithDefault(QStringLiteral("-"))},
        {MoleboxController::tr("Ethnicity"), ethnicity.isEmpty() ? QStringLiteral("-") : ethnicity},
        {MoleboxController::tr("Health ID"), health.isEmpty() ? QStringLiteral("-") : health},
        {MoleboxController::tr("Skin Type"), SkinTypeVocabulary::isSkinType(skin)
                                                 ? SkinTypeVocabulary::label(skin)
                                                 : QStringLiteral("-")},
        {MoleboxController::tr("Hx"), yesNo(patient.cancerHistory())},
        {MoleboxController::tr("Family Hx"), yesNo(patient.familyCancerHistory())},
    };
}

void MoleboxController::reloadMoles() {
    moleList_ = CoreDataFetches::fetchMolesFromCoreData(context_, patient_);
}

void MoleboxController::createMoleListForPatient(Done downloaded) {
    reloadMoles();
    if (autoFetched_) {
        LOG_INFO("I already auto fetched data once, so we shouldn't do it again.");
        return;
    }
    // Set before the pull starts, so a second call while the download is pending only rereads the
    // store.
    autoFetched_ = true;
    // Without a pull hook or a patient the flag is still set and `downloaded` never runs.
    if (!deps_.pullMoles || patient_ == nullptr) {
        return;
    }
    std::weak_ptr<char> alive = alive_;
    // The callback captures `this`, so it checks the weak pointer first; once the controller is
    // gone alive_ is freed and the pointer has expired.
    deps_.pullMoles(patient_, [this, alive, downloaded = std::move(downloaded)] {
        if (alive.expired()) {
            return; // the screen went away meanwhile
        }
        reloadMoles();
        if (downloaded) {
            downloaded();
        }
    });
}

bool MoleboxController::contains(const Mole* mole) const {
    // QList<Mole*>::contains needs a non-const pointer; the match is by address.
    return mole != nullptr && moleList_.contains(const_cast<Mole*>(mole));
}

Mole* MoleboxController::defaultMole(Mole* listSelection) const {
    if (contains(listSelection)) {
        return listSelection;
    }
    // A null or no-longer-listed selection falls back to the first mole; an empty list gives null.
    return moleList_.isEmpty() ? nullptr : moleList_.first();
}

QList<Checkup*> MoleboxController::checkupsOf(const Mole* mole) const {
    return CoreDataFetches::fetchCheckupsFromCoreDataForMole(context_, mole);
}

QList<Image*> MoleboxController::carouselImages(const Mole* mole) {
    if (mole == nullptr) {
        return {};
    }
    QList<Image*> images = mole->imagesWithAllTypes();
    // Images without a checkup, or whose checkup is deleted, are dropped; the rest keep their
    // order.
    images.removeIf([](const Image* image) {
        const Checkup* checkup = image->checkup();
        return checkup == nullptr || checkup->objectDeleted();
    });
    return images;
}

std::optional<MoleboxController::ViewerChoice>
MoleboxController::chooseViewerImages(const QList<Image*>& newestFirst, bool leftShowsImage,
                                      bool rightShowsImage, bool override) {
    // Either viewer already showing an image blocks the whole choice unless `override` is set.
    if (!override && (leftShowsImage || rightShowsImage)) {
        return std::nullopt;
    }
    const QList<Image*> clinical = withData(newestFirst, Image::Clinical, 2);
    const QList<Image*> dermoscopic = withData(newestFirst, Image::Dermoscopic, 2);
    ViewerChoice choice;
    // With clinical [C1, C2] and no dermoscopic images, left is C1 and right is C2; with clinical
    // [C1] alone the right stays null. With neither kind a choice of two nulls is returned, not
    // none.
    if (!clinical.isEmpty()) {
        choice.left = clinical.first();
    } else if (dermoscopic.size() > 1) {
        choice.left = dermoscopic.at(1);
    }
    if (!dermoscopic.isEmpty()) {
        choice.right = dermoscopic.first();
    } else if (clinical.size() > 1) {
        choice.right = clinical.at(1);
    }
    return choice;
}

Checkup* MoleboxController::storeUploadedImages(Mole* mole, const Upload& upload) {
    if (mole == nullptr || upload.images.isEmpty()) {
        return nullptr;
    }
    const QDateTime now = deps_.now();
    // The last checkup with a micro image is reused only when it is not deleted and its server
    // date string equals today's; otherwise a new checkup dated now is created.
    Checkup* checkup = mole->lastCheckupWithMicroImage();
    if (checkup != nullptr && !checkup->objectDeleted() &&
        ServerDates::stringDateFromDate(checkup->date()) == ServerDates::stringDateFromDate(now)) {
        LOG_INFO("This checkup is fine to use");
    } else {
        checkup = Checkup::checkupWithDate(now, mole, context_);
    }
    // Any type other than Clinical is stored as Dermoscopic.
    const int type = upload.imageType == Image::Clinical ? Image::Clinical : Image::Dermoscopic;
    for (qsizetype i = 0; i < upload.images.size(); ++i) {
        const QImage& picture = upload.images.at(i);
        // Skipping a null picture still advances `i`, so metadata and dates stay paired with their
        // own picture.
        if (picture.isNull()) {
            continue;
        }
        // A missing or invalid creation date is replaced by the upload time.
        QDateTime date = i < upload.creationDates.size() ? upload.creationDates.at(i) : QDateTime();
        if (!date.isValid()) {
            date = now;
        }
        const QString specs = i < upload.metadata.size() ? upload.metadata.at(i) : QString();
        Image* image =
            Image::imageWithNSImage(picture, date, specs, QString(), checkup, type, context_);
        if (image == nullptr) {
            LOG_ERROR("MyError: an uploaded picture could not be stored");
            continue;
        }
        image->createThumbnail();
        // The store is saved after each picture; a failed save is only logged and the loop goes
        // on.
        const bool saved = deps_.saveStore ? deps_.saveStore() : context_.save();
        if (!saved) {
            LOG_ERROR("MyError: the store could not be saved after an upload");
        }
    }
    // Runs once after the loop, whatever the save results.
    if (deps_.pushSync) {
        deps_.pushSync();
    }
    return checkup;
}

Image* MoleboxController::imageOfPatient(const ImageReference& reference) {
    // Either id alone is enough; with both the query accepts an image matching either.
    const bool bySsid = reference.ssid != -1;
    const bool byUuid = !reference.uuid.isEmpty();
    if (!bySsid && !byUuid) {
        return nullptr;
    }
    QStringList alternatives;
    QVariantList binds;
    if (bySsid) {
        alternatives << QStringLiteral("ssid = ?");
        binds << reference.ssid;
    }
    if (byUuid) {
        alternatives << QStringLiteral("uuid = ?");
        binds << reference.uuid;
    }
    const FetchRequest request{
        QStringLiteral("Image"),
        QStringLiteral("objectDeleted = 0 AND (%1)").arg(alternatives.join(QStringLiteral(" OR "))),
        binds};
    // The first fetched image whose checkup and mole are not deleted and whose mole belongs to
    // this patient is returned; with no patient nothing matches.
    for (Image* image : context_.fetchAs<Image>(request)) {
        const Checkup* checkup = image->checkup();
        const Mole* mole = checkup != nullptr ? checkup->mole() : nullptr;
        if (mole != nullptr && patient_ != nullptr && mole->patient() == patient_ &&
            !checkup->objectDeleted() && !mole->objectDeleted()) {
            return image;
        }
    }
    return nullptr;
}

std::optional<MoleboxController::ComparePair>
MoleboxController::compareImages(const ImageReference& first, const ImageReference& second) {
    Image* left = imageOfPatient(first);
    Image* right = imageOfPatient(second);
    if (left == nullptr || right == nullptr) {
        LOG_INFO("Compare request names an image that is not stored for this patient");
        return std::nullopt;
    }
    return ComparePair{left, right};
}

Mole* MoleboxController::moleNamedBy(const QVariantMap& userInfo) {
    // The notification must name the class exactly "Mole".
    if (userInfo.value(QStringLiteral("class")).toString() != QLatin1String("Mole")) {
        return nullptr;
    }
    const std::optional<qint64> ssid = integerOf(userInfo.value(QStringLiteral("object_ssid")));
    const QString uuid = userInfo.value(QStringLiteral("object_uuid")).toString();
    for (Mole* mole : moleList_) {
        // An ssid of -1 is ignored and the uuid alone can match; only moles already in moleList_
        // are searched, and the first match wins.
        if ((ssid && *ssid != -1 && mole->ssid() == *ssid) ||
            (!uuid.isEmpty() && mole->uuid() == uuid)) {
            return mole;
        }
    }
    return nullptr;
}

QString MoleboxController::rotationLabel(double degrees) {
    // Rounds to whole degrees: 89.6 gives "90 Degrees Rotated", 2.5 gives "3".
    return MoleboxController::tr("%1 Degrees Rotated")
        .arg(QString::number(std::round(degrees), 'f', 0));
}

double MoleboxController::radiansFromDegrees(double degrees) {
    // For example 180 degrees gives π and 90 gives π/2.
    return degrees * M_PI / 180.0;
}

bool MoleboxController::pullDiagnosisTemplateOnce() {
    if (templatesPulled_) {
        return false;
    }
    // Set before the pull, so true is returned once even when no template hook is given.
    templatesPulled_ = true;
    pullDiagnosisTemplate();
    return true;
}

std::optional<int> MoleboxController::moleListHeight(bool mapEnlarged, int visibleHeight,
                                                     int margin) {
    if (!mapEnlarged) {
        return std::nullopt;
    }
    // A negative margin counts as zero. Visible 800 with margin 40 gives 720; visible 400 with
    // margin 40 gives 320, raised to 360.
    return std::max(kMinEnlargedListHeight, visibleHeight - 2 * std::max(0, margin));
}

void MoleboxController::pullDiagnosisTemplate() {
    LOG_INFO("Pull diagnosis template at making diagnosis");
    // Without a hook the pull is only logged.
    if (!deps_.pullTemplates) {
        return;
    }
    deps_.pullTemplates([](bool success, const QString& content) {
        // Only the first 200 characters of the content are logged.
        LOG_INFO("Pull diagnosis template at making diagnosis result: {} {}", success ? 1 : 0,
                 content.left(200).toStdString());
    });
}

} // namespace cutivo
