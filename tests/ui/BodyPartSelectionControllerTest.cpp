// The body-part selection screen's decisions on a real store, without a window.
#include <QTimeZone>
#include <tuple>
#include <gtest/gtest.h>

#include "../model/LogCapture.h"
#include "../model/TestStore.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Patient.h"
#include "model/store/FetchRequest.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/BodyPartSelectionController.h"

namespace cutivo {
namespace {

using Controller = BodyPartSelectionController;
using Kind = Controller::Selection::Kind;

// A fixed clock, supplied through Dependencies::now, so staleness checks and default photograph
// dates do not depend on when the test runs.
const QDateTime kNow(QDate(2026, 5, 1), QTime(9, 30), QTimeZone::utc());

// A site's stored codes: part, patient's side, facing.
std::tuple<qint64, qint64, qint64> codes(const std::optional<BodySite>& site) {
    // -99 on every code makes a missing site fail any comparison with real codes.
    if (!site) {
        return {-99, -99, -99};
    }
    return {site->bodySite(), site->bodySiteSide(), site->bodySiteFacing()};
}

// A solid, non-null picture; QImage() stands for a picture that could not be decoded.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(190, 140, 120));
    return image;
}

class BodyPartSelectionControllerTest : public ::testing::Test {
protected:
    // A second, saved patient lets the count tests show that other patients' photographs are left
    // out.
    void SetUp() override {
        patient = Patient::patientWithEmail("ada@mail.test", {}, context());
        patient->setFirstName("Ada");
        patient->setLastName("Lovelace");
        other = Patient::patientWithEmail("bea@mail.test", {}, context());
        ASSERT_TRUE(context().save());
    }

    ManagedObjectContext& context() { return store.context(); }

    // Creates the record for the owner with the given site codes and an empty site text. It does
    // not save; callers save when the store must hold it.
    BodyPartImage* photograph(Patient* owner, qint64 site, qint64 side, qint64 facing,
                              bool deleted = false) {
        BodyPartImage* record =
            BodyPartImage::bodyPartImageForPatient(owner, {site, side, facing, QString()});
        record->setObjectDeleted(deleted);
        return record;
    }

    // Saving goes to the real store and is counted, and sync starts are only counted. A download
    // request records the patient and keeps the completion callback, so a test can later answer it
    // with true or false. A new request replaces the kept callback.
    Controller::Dependencies dependencies() {
        Controller::Dependencies deps;
        deps.saveStore = [this] {
            ++saves;
            return context().save();
        };
        deps.startSync = [this] { ++syncs; };
        deps.now = [] { return kNow; };
        deps.downloadBodyPartImages = [this](Patient* asked, std::function<void(bool)> done) {
            downloadsAskedFor.append(asked);
            pendingDownload = std::move(done);
        };
        return deps;
    }

    // Gives -1 for a tag with no entry, which keeps it apart from an entry counting 0.
    qint64 countFor(const Controller& controller, qint64 tag) {
        const BodySiteTagMapping* entry = controller.entryForTag(tag);
        return entry != nullptr ? entry->imageCount : -1;
    }

    test::TestStore store;
    Patient* patient = nullptr;
    Patient* other = nullptr;
    int saves = 0;
    int syncs = 0;
    QList<Patient*> downloadsAskedFor;
    std::function<void(bool)> pendingDownload;
};

// Each entry counts the open patient's photographs of exactly its site, side and facing;
// deleted photographs and other patients' do not count.
TEST_F(BodyPartSelectionControllerTest, CountsPerSiteComeFromTheStore) {
    photograph(patient, 9, 1, 0);       // front view, viewer's left arm: tag 101
    photograph(patient, 9, 1, 0);       //
    photograph(patient, 9, 1, 0, true); // deleted
    photograph(other, 9, 1, 0);         // another patient
    photograph(patient, 9, 0, 0);       // the other arm from the front: tag 103
    photograph(patient, 12, -1, 1);     // torso from the back: tag 202
    photograph(patient, 2, 1, 3);       // right thigh in the left-side view: tag 302
    photograph(patient, 2, 1, 2);       // the same thigh seen from the right: tag 403
    ASSERT_TRUE(context().save());

    Controller controller(context(), patient, dependencies());
    // The 28 entries exist before any count is fetched.
    ASSERT_EQ(controller.bodyCountArray().size(), 28u);
    ASSERT_TRUE(controller.fetchCounts());
    const std::map<qint64, qint64> expected = {{101, 2}, {103, 1}, {202, 1}, {302, 1}, {403, 1}};
    for (const BodySiteTagMapping& entry : controller.bodyCountArray()) {
        const auto found = expected.find(entry.bodySiteTag);
        EXPECT_EQ(entry.imageCount, found != expected.end() ? found->second : 0)
            << "tag " << entry.bodySiteTag;
    }
    // 2 + 1 + 1 + 1 + 1 = 6: the deleted photograph and the other patient's are left out.
    EXPECT_EQ(controller.totalCount(), 6);

    // A recount follows the store.
    const auto all = context().fetchAs<BodyPartImage>(FetchRequest::all("BodyPartImage"));
    // Deleting the torso photograph and recounting drops tag 202 to 0 and leaves 101 as it was.
    for (BodyPartImage* record : all) {
        if (record->patient() == patient && record->bodySite() == 12) {
            record->setObjectDeleted(true);
        }
    }
    ASSERT_TRUE(context().save());
    ASSERT_TRUE(controller.fetchCounts());
    EXPECT_EQ(countFor(controller, 202), 0);
    EXPECT_EQ(countFor(controller, 101), 2);
}

TEST_F(BodyPartSelectionControllerTest, BadgesSitAtTheButtonsTopRightAndShowOnlyCounts) {
    struct Case {
        std::optional<QRect> button;
        int width;
        QRect expected;
    };
    // The badge's right edge meets the button's right edge (100 + 80 = 180) and its top meets the
    // button's top. It is 30 high and at least 30 wide, so width 44 starts at x = 136 and width 12
    // is widened to 30. Without a button the frame is always (−30, 0, 30, 30).
    const Case cases[] = {
        {QRect(100, 50, 80, 120), 30, QRect(150, 50, 30, 30)},
        {QRect(100, 50, 80, 120), 12, QRect(150, 50, 30, 30)}, // never narrower than 30
        {QRect(100, 50, 80, 120), 44, QRect(136, 50, 44, 30)}, // long counts grow leftwards
        {QRect(0, 0, 20, 20), 30, QRect(-10, 0, 30, 30)},
        {std::nullopt, 30, QRect(-30, 0, 30, 30)},
        {std::nullopt, 50, QRect(-30, 0, 30, 30)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Controller::badgeFrame(c.button, c.width), c.expected);
    }

    photograph(patient, 11, -1, 0); // head from the front: tag 100
    ASSERT_TRUE(context().save());
    Controller controller(context(), patient, dependencies());
    ASSERT_TRUE(controller.fetchCounts());
    EXPECT_TRUE(controller.badgeVisible(*controller.entryForTag(100)));
    EXPECT_EQ(Controller::badgeText(*controller.entryForTag(100)), "1");
    // Tag 200 has no photographs, so its badge stays hidden.
    EXPECT_FALSE(controller.badgeVisible(*controller.entryForTag(200)));
    controller.setAddImageMode(true);
    EXPECT_FALSE(controller.badgeVisible(*controller.entryForTag(100)))
        << "no counts while choosing where new photographs go";
    controller.setAddImageMode(false);
    EXPECT_TRUE(controller.badgeVisible(*controller.entryForTag(100)));
}

TEST_F(BodyPartSelectionControllerTest, AClickComparesStaysOrChoosesTheUploadSite) {
    photograph(patient, 9, 1, 0);
    ASSERT_TRUE(context().save());
    Controller controller(context(), patient, dependencies());
    ASSERT_TRUE(controller.fetchCounts());
    test::LogCapture log;

    // Tag 101 has a photograph, so the click opens the comparison with its codes and logs the site
    // once.
    const Controller::Selection compare = controller.bodyPartSelected(101);
    EXPECT_EQ(compare.kind, Kind::OpenCompare);
    EXPECT_EQ(codes(compare.site), std::tuple(9, 1, 0));
    EXPECT_EQ(log.count("TBP bodySite: Right Arm - Front"), 1);

    // Tag 103 has no photographs, so the status text names the site.
    const Controller::Selection empty = controller.bodyPartSelected(103);
    EXPECT_EQ(empty.kind, Kind::NoImages);
    EXPECT_EQ(log.count("There are no images for this body part"), 1);
    EXPECT_TRUE(controller.statusText().contains("no photographs of Left Arm - Front"));

    // 999 is not a tag, so no site is given.
    const Controller::Selection missing = controller.bodyPartSelected(999);
    EXPECT_EQ(missing.kind, Kind::MissingSite);
    EXPECT_FALSE(missing.site.has_value());
    EXPECT_EQ(log.count("Missing body site!!!"), 1);

    // In add-image mode every known tag chooses the upload site, whatever its count. A miss clears
    // the previously chosen site and tag.
    controller.setAddImageMode(true);
    const Controller::Selection upload = controller.bodyPartSelected(101);
    EXPECT_EQ(upload.kind, Kind::UploadSite) << "photographs or not, the site is chosen";
    EXPECT_EQ(codes(controller.bodySiteForUpload()), std::tuple(9, 1, 0));
    EXPECT_EQ(controller.selectedUploadTag(), 101);
    EXPECT_TRUE(controller.statusText().contains("Right Arm - Front"));
    EXPECT_EQ(controller.bodyPartSelected(999).kind, Kind::MissingSite);
    EXPECT_FALSE(controller.bodySiteForUpload().has_value()) << "no stale site after a miss";
    EXPECT_FALSE(controller.selectedUploadTag().has_value());
    EXPECT_EQ(log.count("TBP bodySite"), 1) << "add-image mode never opens the comparison";
}

// The platform is asked for the patient's photographs when its last pull mark is missing or more
// than 100 seconds old.
TEST_F(BodyPartSelectionControllerTest, DownloadWhenTheLastPullIsOlderThanOneHundredSeconds) {
    // Staleness at the boundary: 101 seconds ago downloads and exactly 100 does not. A missing
    // mark downloads, and a mark in the future does not.
    struct Case {
        std::optional<qint64> secondsAgo;
        bool download;
    };
    const Case cases[] = {{std::nullopt, true}, {101, true}, {3600, true},
                          {100, false},         {10, false}, {-30, false}};
    for (const Case& c : cases) {
        // The last-pull mark is written straight into the attribute, or cleared with an empty
        // QVariant.
        patient->setValue("bodyPartImageLastSync",
                          c.secondsAgo ? QVariant(kNow.addSecs(-*c.secondsAgo)) : QVariant());
        Controller controller(context(), patient, dependencies());
        EXPECT_EQ(controller.needsDownload(), c.download)
            << (c.secondsAgo ? *c.secondsAgo : -1) << " s";
    }

    patient->setValue("bodyPartImageLastSync", QVariant());
    Controller controller(context(), patient, dependencies());
    int refreshed = 0;
    // downloadIfStale returns true only when it asks for a download. While one is in flight it
    // refuses and the status text says it is fetching.
    ASSERT_TRUE(controller.downloadIfStale([&] { ++refreshed; }));
    EXPECT_TRUE(controller.isDownloading());
    EXPECT_FALSE(controller.downloadIfStale([&] { ++refreshed; })) << "one download at a time";
    ASSERT_EQ(downloadsAskedFor, QList<Patient*>{patient});
    EXPECT_TRUE(controller.statusText().contains("Fetching"));

    // What the download stored shows in the counts it triggers.
    photograph(patient, 11, -1, 1);
    ASSERT_TRUE(context().save());
    pendingDownload(true);
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(controller.isDownloading());
    EXPECT_EQ(countFor(controller, 200), 1);

    // A failed download recounts the stored photographs all the same.
    ASSERT_TRUE(controller.downloadIfStale([&] { ++refreshed; }));
    pendingDownload(false);
    EXPECT_EQ(refreshed, 2);

    // A download answering after the screen is gone changes nothing.
    auto gone = std::make_unique<Controller>(context(), patient, dependencies());
    int lateRefreshes = 0;
    ASSERT_TRUE(gone->downloadIfStale([&] { ++lateRefreshes; }));
    gone.reset();
    pendingDownload(true);
    EXPECT_EQ(lateRefreshes, 0);
}

// New photographs become records of the chosen site with their own metadata, date and thumbnail.
TEST_F(BodyPartSelectionControllerTest, AddedImagesAreStoredWithTheChosenSiteCodes) {
    // Each case chooses a site, then stores three pictures with parallel texts and dates, the
    // middle picture null. Texts and dates stay paired by position, so the third picture keeps
    // "{n:3}" and the date two days later.
    struct Case {
        qint64 tag;
        qint64 site, side, facing;
        QString text;
    };
    const Case cases[] = {{104, 2, 1, 0, "Right Thigh - Front"},
                          {204, 2, 0, 1, "Left Thigh - Back"},
                          {301, 12, -1, 3, "Torso - Left"},
                          {405, 1, 1, 2, "Right Leg - Right"}};
    const QDateTime taken(QDate(2025, 7, 14), QTime(10, 0), QTimeZone::utc());
    Controller controller(context(), patient, dependencies());
    int expectedSaves = 0;
    for (const Case& c : cases) {
        controller.setAddImageMode(true);
        ASSERT_EQ(controller.bodyPartSelected(c.tag).kind, Kind::UploadSite);
        // The middle picture could not be decoded: the others keep their own texts and dates.
        const Controller::StoreResult result = controller.storeImages(
            {picture(640, 480), QImage(), picture(300, 500)},
            {QString("{\"n\":1,\"tag\":%1}").arg(c.tag), "{\"n\":2}", "{\"n\":3}"},
            {taken, taken.addDays(1), taken.addDays(2)});
        // Each storeImages call saves once and starts one sync, and add-image mode is switched off
        // afterwards.
        ++expectedSaves;
        EXPECT_EQ(result.stored, 2);
        EXPECT_TRUE(result.saved);
        EXPECT_FALSE(controller.addImageMode());
        EXPECT_EQ(countFor(controller, c.tag), 2) << c.tag;
    }
    EXPECT_EQ(saves, expectedSaves);
    EXPECT_EQ(syncs, expectedSaves);

    // Reopening reads back what was saved. Ordering by "id" puts each case's two records at
    // positions 2i and 2i + 1.
    store.reopen();
    const auto stored =
        store.context().fetchAs<BodyPartImage>(FetchRequest{"BodyPartImage", {}, {}, "id"});
    ASSERT_EQ(stored.size(), 8);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        for (int j = 0; j < 2; ++j) {
            const BodyPartImage* record = stored.at(2 * i + j);
            SCOPED_TRACE(c.tag);
            EXPECT_EQ(record->bodySite(), c.site);
            EXPECT_EQ(record->bodySide(), c.side);
            EXPECT_EQ(record->facing(), c.facing);
            EXPECT_EQ(record->bodySiteString(), c.text);
            EXPECT_EQ(record->patient()->email(), "ada@mail.test");
            EXPECT_EQ(record->synced(), 0) << "due for the next upload pass";
            EXPECT_FALSE(record->thumbnail().isNull());
            ASSERT_NE(record->image(), nullptr);
            // The full image keeps the picture's own size alongside the thumbnail.
            EXPECT_EQ(record->image()->data().size(), j == 0 ? QSize(640, 480) : QSize(300, 500));
            EXPECT_EQ(record->specs(),
                      j == 0 ? QString("{\"n\":1,\"tag\":%1}").arg(c.tag) : QString("{\"n\":3}"));
            EXPECT_EQ(record->date(), j == 0 ? taken : taken.addDays(2));
        }
    }
}

// Nothing is stored in three cases: before a site is chosen, after a missed tag, or when the
// picture is null. Add-image mode stays on, and nothing is saved or synced.
TEST_F(BodyPartSelectionControllerTest, NothingIsStoredWithoutASiteOrAPicture) {
    Controller controller(context(), patient, dependencies());
    controller.setAddImageMode(true);
    EXPECT_EQ(controller.storeImages({picture(10, 10)}, {"{}"}, {kNow}).stored, 0);
    ASSERT_EQ(controller.bodyPartSelected(999).kind, Kind::MissingSite);
    EXPECT_EQ(controller.storeImages({picture(10, 10)}, {"{}"}, {kNow}).stored, 0);
    ASSERT_EQ(controller.bodyPartSelected(100).kind, Kind::UploadSite);
    EXPECT_EQ(controller.storeImages({QImage()}, {"{}"}, {kNow}).stored, 0);
    EXPECT_TRUE(controller.addImageMode()) << "nothing happened: the doctor is still choosing";
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(syncs, 0);
    EXPECT_EQ(context().count(FetchRequest::all("BodyPartImage")), 0);

    // Lists shorter than the pictures: no metadata text, dated now.
    const Controller::StoreResult result = controller.storeImages({picture(10, 10)}, {}, {});
    EXPECT_EQ(result.stored, 1);
    const auto stored = context().fetchAs<BodyPartImage>(FetchRequest::all("BodyPartImage"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first()->specs().isEmpty());
    EXPECT_EQ(stored.first()->date(), kNow);
}

TEST_F(BodyPartSelectionControllerTest, OutlinesFollowGenderAndTagsTheirView) {
    using View = Controller::OutlineView;
    // Gender 1 gives the male outlines; 0, −1 and 7 all give the female ones.
    EXPECT_EQ(Controller::outlineFileName(View::FrontBack, 1), "body_parts_male.jpg");
    EXPECT_EQ(Controller::outlineFileName(View::Left, 1), "body_parts_left_male.jpg");
    EXPECT_EQ(Controller::outlineFileName(View::Right, 1), "body_parts_right_male.jpg");
    for (const qint64 gender : {0, -1, 7}) {
        EXPECT_EQ(Controller::outlineFileName(View::FrontBack, gender), "body_parts_female.jpg");
        EXPECT_EQ(Controller::outlineFileName(View::Right, gender), "body_parts_right_female.jpg");
    }
    // The hundreds digit of a tag picks the view: 1 and 2 give front/back, 3 gives left, 4 gives
    // right.
    EXPECT_EQ(Controller::viewForTag(107), View::FrontBack);
    EXPECT_EQ(Controller::viewForTag(207), View::FrontBack);
    EXPECT_EQ(Controller::viewForTag(300), View::Left);
    EXPECT_EQ(Controller::viewForTag(399), View::Left);
    EXPECT_EQ(Controller::viewForTag(400), View::Right);
    // The panel height for 3 entries is 450 and for 4 it is 800.
    EXPECT_EQ(Controller::panelHeightForCount(3), 450);
    EXPECT_EQ(Controller::panelHeightForCount(4), 800);

    patient->setGender(1);
    patient->setBirthDate(QDateTime(QDate(1980, 6, 1), QTime(0, 0), QTimeZone::utc()));
    patient->setHealthNo("HN-7");
    Controller controller(context(), patient, dependencies());
    EXPECT_EQ(controller.headerName(false), "Ada Lovelace");
    EXPECT_EQ(controller.headerName(true), "A L");
    // Born 1980-06-01, the patient is 45 on 2026-05-01, because the birthday has not come yet.
    EXPECT_EQ(controller.headerDetails(QDate(2026, 5, 1)), "Male · 45 years · Health ID HN-7");
    EXPECT_TRUE(controller.statusText().contains("No body-part photographs yet"));
}

} // namespace
} // namespace cutivo
