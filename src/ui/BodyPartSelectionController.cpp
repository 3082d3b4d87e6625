/*
 * Keeps the body-part screen's state and rules apart from its widgets. The entry list built at
 * construction is filled in place by `fetchCounts` from one store query; badges, the total and the
 * status line then read those counts. A click goes through `bodyPartSelected`. In add-image mode
 * that click records the upload site, and `storeImages` refuses to store anything until one is
 * recorded. `downloadIfStale` hands the patient to an injected downloader and recounts when it
 * reports back, unless the controller has been destroyed by then.
 */
#include "ui/BodyPartSelectionController.h"

#include <QObject>
#include <algorithm>
#include <map>
#include <tuple>

#include "bodymap/qt/BodySiteNames.h"
#include "log/Log.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Patient.h"
#include "model/store/FetchRequest.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

namespace {

using SiteKey = std::tuple<qint64, qint64, qint64>;

// The tuple order (site, side, facing) must match the key built from each photograph in
// `fetchCounts`, or no entry would ever find its count.
SiteKey keyOf(const BodySite& site) {
    return {site.bodySite(), site.bodySiteSide(), site.bodySiteFacing()};
}

} // namespace

BodyPartSelectionController::BodyPartSelectionController(ManagedObjectContext& context,
                                                         Patient* patient,
                                                         Dependencies dependencies)
    : context_(context)
    , patient_(patient)
    , deps_(std::move(dependencies))
    , bodyCountArray_(BodySite::createAllBodySiteTagMapping()) {
    // Defaults the clock to UTC now, so `needsDownload` and `storeImages` can call `deps_.now()`
    // without checking it first.
    if (!deps_.now) {
        deps_.now = [] { return QDateTime::currentDateTimeUtc(); };
    }
}

// Linear search that returns the first entry with the tag, or nullptr. `bodyCountArray_` is only
// changed element by element after construction, so the returned pointer stays valid while the
// controller lives.
const BodySiteTagMapping* BodyPartSelectionController::entryForTag(qint64 tag) const {
    const auto found = std::find_if(bodyCountArray_.begin(), bodyCountArray_.end(),
                                    [tag](const auto& entry) { return entry.bodySiteTag == tag; });
    return found != bodyCountArray_.end() ? &*found : nullptr;
}

QString BodyPartSelectionController::headerName(bool showInitials) const {
    if (patient_ == nullptr) {
        return {};
    }
    return showInitials ? patient_->initials() : patient_->title();
}

QString BodyPartSelectionController::headerDetails(const QDate& today) const {
    if (patient_ == nullptr) {
        return {};
    }
    QStringList parts;
    // As the patient list and the outlines: 1 is male, any other given code female.
    if (patient_->gender() != -1) {
        parts << (patient_->gender() == 1 ? QObject::tr("Male") : QObject::tr("Female"));
    }
    // An invalid birth date counts as age 0, and ages of 0 are skipped, so a patient under one
    // year old shows no age either.
    const int years = patient_->birthDate().isValid() ? patient_->age(today) : 0;
    if (years > 0) {
        parts << (years == 1 ? QObject::tr("1 year") : QObject::tr("%1 years").arg(years));
    }
    if (!patient_->healthNo().isEmpty()) {
        parts << QObject::tr("Health ID %1").arg(patient_->healthNo());
    }
    // Parts are joined with a middle dot, for example "Male · 42 years · Health ID 123".
    return parts.isEmpty() ? QObject::tr("No profile details") : parts.join(QStringLiteral(" · "));
}

QString BodyPartSelectionController::outlineFileName(OutlineView view, qint64 gender) {
    // Every gender other than 1, including the -1 used when there is no patient, picks the female
    // outlines. For example, Left with 1 gives "body_parts_left_male.jpg", and FrontBack with 2
    // gives "body_parts_female.jpg".
    const QString suffix = gender == 1 ? QStringLiteral("male") : QStringLiteral("female");
    switch (view) {
    case OutlineView::Left:
        return QStringLiteral("body_parts_left_%1.jpg").arg(suffix);
    case OutlineView::Right:
        return QStringLiteral("body_parts_right_%1.jpg").arg(suffix);
    case OutlineView::FrontBack:
        break;
    }
    return QStringLiteral("body_parts_%1.jpg").arg(suffix);
}

QString BodyPartSelectionController::outlineFileName(OutlineView view) const {
    return outlineFileName(view, patient_ != nullptr ? patient_->gender() : -1);
}

BodyPartSelectionController::OutlineView BodyPartSelectionController::viewForTag(qint64 tag) {
    // Negative tags also fall here, so any tag below 300 maps to the front/back view.
    if (tag < 300) {
        return OutlineView::FrontBack;
    }
    return tag < 400 ? OutlineView::Left : OutlineView::Right;
}

// One query for all of the patient's photographs, counted per site here: the same numbers as a
// count per entry, without 28 round trips to the store.
bool BodyPartSelectionController::fetchCounts() {
    if (patient_ == nullptr) {
        return false;
    }
    // Failure is judged by a non-empty error string. An empty list with no error is a valid result
    // and sets every count to zero.
    QString error;
    const QList<BodyPartImage*> photographs = context_.fetchAs<BodyPartImage>(
        FetchRequest{QStringLiteral("BodyPartImage"),
                     QStringLiteral("patient = ? AND objectDeleted = 0"),
                     {patient_->objectId()}},
        &error);
    if (!error.isEmpty()) {
        LOG_ERROR("Body-part photograph count failed: {}", error.toStdString());
        return false;
    }
    std::map<SiteKey, qint64> counts;
    for (const BodyPartImage* photograph : photographs) {
        // `operator[]` inserts a zero count for a new key before the increment.
        ++counts[{photograph->bodySite(), photograph->bodySide(), photograph->facing()}];
    }
    for (BodySiteTagMapping& entry : bodyCountArray_) {
        const auto found = counts.find(keyOf(entry.bodySiteObj));
        // Sites without photographs are set back to 0, so a count from an earlier fetch does not
        // linger after photographs are removed.
        entry.imageCount = found != counts.end() ? found->second : 0;
    }
    return true;
}

int BodyPartSelectionController::totalCount() const {
    qint64 total = 0;
    for (const BodySiteTagMapping& entry : bodyCountArray_) {
        total += entry.imageCount;
    }
    // The 64-bit sum is narrowed to int for the caller.
    return static_cast<int>(total);
}

QRect BodyPartSelectionController::badgeFrame(const std::optional<QRect>& buttonFrame, int width) {
    // The badge is never narrower than 30, so short counts still get a round 30 by 30 badge.
    const int side = std::max(width, kBadgeSide);
    if (!buttonFrame) {
        // With no button the badge sits at x = -30, entirely left of the view.
        return {-kBadgeSide, 0, kBadgeSide, kBadgeSide};
    }
    // The right edges line up. For example, a button at (100, 50) that is 80 wide, with a width of
    // 46, gives the frame (134, 50, 46, 30).
    return {buttonFrame->x() + buttonFrame->width() - side, buttonFrame->y(), side, kBadgeSide};
}

bool BodyPartSelectionController::badgeVisible(const BodySiteTagMapping& entry) const {
    return !addImageMode_ && entry.imageCount != 0;
}

QString BodyPartSelectionController::badgeText(const BodySiteTagMapping& entry) {
    return QString::number(entry.imageCount);
}

bool BodyPartSelectionController::needsDownload() const {
    if (patient_ == nullptr) {
        return false;
    }
    const QDateTime last = patient_->dateValue(QStringLiteral("bodyPartImageLastSync"));
    // A mark 101 seconds old gives true and one 100 seconds old gives false. A missing mark always
    // asks for a download.
    return !last.isValid() || last.secsTo(deps_.now()) > kDownloadAfterSeconds;
}

bool BodyPartSelectionController::downloadIfStale(std::function<void()> countsChanged) {
    // Only one download runs at a time, and none starts without a downloader or before the data is
    // stale.
    if (downloading_ || !deps_.downloadBodyPartImages || !needsDownload()) {
        return false;
    }
    downloading_ = true;
    // The callback holds only a weak copy of `alive_`. Once the controller is destroyed its shared
    // pointer is freed, the weak pointer expires, and the callback returns without touching
    // `this`.
    std::weak_ptr<bool> alive = alive_;
    deps_.downloadBodyPartImages(patient_, [this, alive, countsChanged](bool success) {
        if (alive.expired()) {
            return;
        }
        downloading_ = false;
        if (!success) {
            LOG_WARNING("Body-part photographs could not be fetched; showing the stored ones");
        }
        // Counts are refreshed on failure too, because the stored photographs are still shown.
        fetchCounts();
        if (countsChanged) {
            countsChanged();
        }
    });
    return true;
}

BodyPartSelectionController::Selection BodyPartSelectionController::bodyPartSelected(qint64 tag) {
    const BodySiteTagMapping* entry = entryForTag(tag);
    if (entry == nullptr) {
        LOG_WARNING("Missing body site!!!");
        // An unknown tag in add-image mode drops any earlier upload choice, so `storeImages`
        // refuses until a valid site is clicked.
        if (addImageMode_) {
            bodySiteForUpload_.reset();
            selectedUploadTag_.reset();
        }
        return {Selection::Kind::MissingSite, std::nullopt};
    }
    if (addImageMode_) {
        bodySiteForUpload_ = entry->bodySiteObj;
        selectedUploadTag_ = tag;
        return {Selection::Kind::UploadSite, entry->bodySiteObj};
    }
    // Cleared here so the "no photographs" status from an earlier click disappears when a site
    // with photographs is clicked.
    lastEmptySite_.reset();
    if (entry->imageCount != 0) {
        LOG_INFO("TBP bodySite: {}", entry->bodySiteObj.description());
        return {Selection::Kind::OpenCompare, entry->bodySiteObj};
    }
    LOG_INFO("There are no images for this body part");
    lastEmptySite_ = entry->bodySiteObj;
    return {Selection::Kind::NoImages, entry->bodySiteObj};
}

// Both entering and leaving the mode clear the upload choice and the empty-site note, so neither
// one carries over between modes.
void BodyPartSelectionController::setAddImageMode(bool on) {
    addImageMode_ = on;
    lastEmptySite_.reset();
    bodySiteForUpload_.reset();
    selectedUploadTag_.reset();
}

QString BodyPartSelectionController::statusText() const {
    // The status is chosen in priority order: add-image mode, then the last empty site, then a
    // running download, then no photographs at all.
    if (addImageMode_) {
        return bodySiteForUpload_
                   ? QObject::tr("New photographs of %1: choose or drop JPEG or PNG files, then "
                                 "Submit.")
                         .arg(BodySiteNames::localizedDescription(*bodySiteForUpload_))
                   : QObject::tr("Click the body part the new photographs show.");
    }
    if (lastEmptySite_) {
        return QObject::tr("There are no photographs of %1 yet.")
            .arg(BodySiteNames::localizedDescription(*lastEmptySite_));
    }
    if (downloading_) {
        return QObject::tr("Fetching this patient's photographs from the platform...");
    }
    if (totalCount() == 0) {
        return QObject::tr("No body-part photographs yet. Use \"Add Image\" to add the first.");
    }
    return QObject::tr("Click a body part with a count to compare its photographs.");
}

int BodyPartSelectionController::panelHeightForCount(int previews) {
    // More than 3 previews gives the 800 panel. For example, 4 gives 800 and 3 gives 450.
    return previews > kLargePanelAfter ? kLargePanelHeight : kPanelHeight;
}

BodyPartSelectionController::StoreResult
BodyPartSelectionController::storeImages(const QList<QImage>& images, const QStringList& metadata,
                                         const QList<QDateTime>& creationDates) {
    StoreResult result;
    // The result returned here is stored 0 and saved false, the default `StoreResult`.
    if (patient_ == nullptr || !bodySiteForUpload_ || !bodySiteForUpload_->hasPart()) {
        LOG_WARNING("Body-part photographs not stored: no body part chosen");
        return result;
    }
    const BodySite& site = *bodySiteForUpload_;
    const BodyPartSite codes{site.bodySite(), site.bodySiteSide(), site.bodySiteFacing(),
                             BodySiteNames::localizedDescription(site)};
    for (qsizetype i = 0; i < images.size(); ++i) {
        // Null images are skipped and not counted, but index i still lines up with the metadata
        // and the dates.
        if (images.at(i).isNull()) {
            continue;
        }
        BodyPartImage* photograph = BodyPartImage::bodyPartImageForPatient(patient_, codes);
        photograph->image()->setData(images.at(i));
        photograph->setSpecs(metadata.value(i));
        // `value(i)` yields an invalid date when the list is shorter than the images, so the
        // clock's time is used for those.
        photograph->setDate(creationDates.value(i).isValid() ? creationDates.at(i) : deps_.now());
        photograph->createThumbnail();
        ++result.stored;
    }
    // With nothing stored the screen stays in add-image mode, and no save or sync is started.
    if (result.stored == 0) {
        return result;
    }
    // Without a `saveStore` dependency the photographs are reported as saved.
    result.saved = deps_.saveStore ? deps_.saveStore() : true;
    if (!result.saved) {
        LOG_ERROR("Body-part photographs could not be saved");
    }
    if (deps_.startSync) {
        deps_.startSync();
    }
    // Leaving the mode clears the upload site before the recount, so the badges can show again.
    setAddImageMode(false);
    fetchCounts();
    return result;
}

} // namespace cutivo
