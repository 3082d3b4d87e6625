#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bodymap/BodySite.h"

namespace cutivo {

class ManagedObjectContext;
class Patient;

// The decisions of the body-part selection screen: the 28 body-part entries with their
// photograph counts, where each count badge goes, what a click on a body part leads to, the
// add-image mode and the storing of new photographs, and when the patient's photographs are
// fetched from the platform.
class BodyPartSelectionController {
public:
    static constexpr qint64 kDownloadAfterSeconds = 100;
    static constexpr int kBadgeSide = 30;
    static constexpr int kPanelHeight = 450;
    static constexpr int kLargePanelHeight = 800;
    static constexpr int kLargePanelAfter = 3;

    // The patient header's texts: the name (initials when the doctor hides names) and the
    // gender, age and health number line.
    QString headerName(bool showInitials) const;
    QString headerDetails(const QDate& today = QDate::currentDate()) const;

    // The three outline views of the screen.
    enum class OutlineView { FrontBack, Left, Right };

    // What a click on a body part leads to.
    struct Selection {
        enum class Kind {
            OpenCompare, // the site has photographs: compare them
            NoImages,    // the site has none: stay
            UploadSite,  // add-image mode: the site takes the new photographs
            MissingSite, // no entry carries the tag
        };
        Kind kind = Kind::MissingSite;
        std::optional<BodySite> site;
    };

    // The outcome of storing chosen photographs.
    struct StoreResult {
        int stored = 0;
        bool saved = false;
    };

    struct Dependencies {
        // Pulls the patient's body-part photographs (and mole maps) from the platform.
        std::function<void(Patient*, std::function<void(bool success)>)> downloadBodyPartImages;
        std::function<bool()> saveStore;
        // Starts an upload pass.
        std::function<void()> startSync;
        std::function<QDateTime()> now;
    };

    BodyPartSelectionController(ManagedObjectContext& context, Patient* patient,
                                Dependencies dependencies);

    Patient* patient() const { return patient_; }
    const std::vector<BodySiteTagMapping>& bodyCountArray() const { return bodyCountArray_; }
    const BodySiteTagMapping* entryForTag(qint64 tag) const;

    // "body_parts_male.jpg" and the side views for gender 1, the female outlines otherwise.
    static QString outlineFileName(OutlineView view, qint64 gender);
    QString outlineFileName(OutlineView view) const;
    // The view a button tag belongs to: below 300 front/back, 300-399 left, from 400 right.
    static OutlineView viewForTag(qint64 tag);

    // Counts the patient's photographs (not deleted) per entry site. On a fetch error every
    // entry keeps its count and false is returned.
    bool fetchCounts();
    int totalCount() const;

    // The badge frame for a body-part button: 30 by 30 at the button's top right corner, wider
    // (growing to the left) when the count's text needs it; off the view's left edge when the
    // entry has no button.
    static QRect badgeFrame(const std::optional<QRect>& buttonFrame, int width = kBadgeSide);
    // Shown when the site has photographs and the screen is not adding new ones.
    bool badgeVisible(const BodySiteTagMapping& entry) const;
    static QString badgeText(const BodySiteTagMapping& entry);

    // True when the platform's photographs should be fetched: the patient's last pull mark is
    // missing or older than 100 seconds.
    bool needsDownload() const;
    // Starts the download when due; `countsChanged` runs after the counts were refreshed.
    // False when none was started.
    bool downloadIfStale(std::function<void()> countsChanged);
    bool isDownloading() const { return downloading_; }

    Selection bodyPartSelected(qint64 tag);

    bool addImageMode() const { return addImageMode_; }
    void setAddImageMode(bool on);
    std::optional<BodySite> bodySiteForUpload() const { return bodySiteForUpload_; }
    std::optional<qint64> selectedUploadTag() const { return selectedUploadTag_; }
    // The line under the header: what the screen is doing or what the doctor can do next, and
    // a word when there is nothing to show.
    QString statusText() const;

    // The upload panel's height for a number of previews.
    static int panelHeightForCount(int previews);

    // Stores each image as a photograph of the upload site with its metadata text and creation
    // date and a thumbnail, saves, starts an upload pass, leaves add-image mode and recounts.
    // Nothing is stored without an upload site.
    StoreResult storeImages(const QList<QImage>& images, const QStringList& metadata,
                            const QList<QDateTime>& creationDates);

private:
    ManagedObjectContext& context_;
    Patient* patient_;
    Dependencies deps_;
    std::vector<BodySiteTagMapping> bodyCountArray_;
    bool addImageMode_ = false;
    bool downloading_ = false;
    std::optional<BodySite> bodySiteForUpload_;
    std::optional<qint64> selectedUploadTag_;
    std::optional<BodySite> lastEmptySite_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace cutivo
