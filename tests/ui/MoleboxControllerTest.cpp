// The molebox's decisions on a real store in a temporary folder.
#include <QTimeZone>
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/MoleboxController.h"

namespace cutivo {
namespace {

// Builds a 32 by 24 picture filled with one colour, so uploads and images get non-null picture
// data; `image()` passes an empty QImage instead when it wants an image without data.
QImage solid(QColor colour) {
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Every test date falls in March 2024 at the given hour, noon by default, so a larger day number
// is always newer; for example at(10, 9) is 10 March at 09:00, the fixture's starting clock.
QDateTime at(int day, int hour = 12) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

// Before each test the store holds two patients, one with a single mole whose ssid is 21, and the
// other with nothing yet; controllers built through `controller()` read the fixture's clock and
// count its pushes.
class MoleboxControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        patient = context().insert<Patient>();
        patient->setFirstName("Ada");
        patient->setLastName("Lovelace");
        other = context().insert<Patient>();
        mole = Mole::moleWithBodySite("Back", "A", patient, context());
        // Ssid 21 is what the refresh-notification cases name to find this mole.
        mole->setSsid(21);
        // An assertion in SetUp ends the test at once, so no test runs when the fixture's objects
        // could not be saved.
        ASSERT_TRUE(context().save());
    }

    ManagedObjectContext& context() { return store.context(); }

    // Only missing dependencies are filled: the clock lambda reads the `now` field on every call,
    // so a test can move time between uploads, and pushSync adds one to `pushes`; pullMoles and
    // pullTemplates pass through as the test set them.
    MoleboxController controller(MoleboxController::Dependencies deps = {}) {
        if (!deps.now) {
            deps.now = [this] { return now; };
        }
        if (!deps.pushSync) {
            deps.pushSync = [this] { ++pushes; };
        }
        return MoleboxController(context(), patient, std::move(deps));
    }

    // An image of the mole; without a picture it stands for one known only on the platform.
    Image* image(int type, int day, bool withPicture = true, Mole* owner = nullptr) {
        // Each image gets its own checkup dated on its day, on the fixture mole unless another
        // owner is given.
        Checkup* checkup = Checkup::checkupWithDate(at(day), owner ? owner : mole, context());
        return Image::imageWithNSImage(withPicture ? solid(Qt::red) : QImage(), at(day), {}, {},
                                       checkup, type, context());
    }

    test::TestStore store;
    Patient* patient = nullptr;
    Patient* other = nullptr;
    Mole* mole = nullptr;
    // Tests advance this value to move the clock the controller sees.
    QDateTime now = at(10, 9);
    int pushes = 0;
};

// Short names for the two image kinds, used in the case tables below.
constexpr int C = Image::Clinical;
constexpr int D = Image::Dermoscopic;

TEST_F(MoleboxControllerTest, ViewerRulesPickTheNewestImagesWithDataOfEachKind) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> images; // type and data, newest first
        // For example, -1 expects a null pointer, which the viewer shows as its placeholder.
        int left;                                 // index into images, -1 for the placeholder
        int right;
    };
    const std::vector<Case> cases = {
        {"only dermoscopic: second-newest left, newest right",
         {{D, true}, {D, true}, {D, true}},
         1,
         0},
        {"only clinical: newest left, second-newest right", {{C, true}, {C, true}}, 0, 1},
        {"both kinds", {{D, true}, {C, true}, {D, true}, {C, true}}, 1, 0},
        {"one dermoscopic image", {{D, true}}, -1, 0},
        {"one clinical image", {{C, true}}, 0, -1},
        {"images without data are passed over",
         {{C, false}, {D, false}, {C, true}, {D, true}},
         2,
         3},
        {"no data at all", {{C, false}, {D, false}}, -1, -1},
        {"no images", {}, -1, -1},
    };
    for (const Case& c : cases) {
        QList<Image*> images;
        // Days count down from 28, so the first entry is the newest; with three images the dates
        // are 28, 27 and 26 March.
        int day = 28;
        for (const auto& [type, data] : c.images) {
            images.append(image(type, day--, data));
        }
        // Neither viewer shows an image and there is no override, so every case expects a choice,
        // even when both sides end up null.
        const auto choice = MoleboxController::chooseViewerImages(images, false, false, false);
        ASSERT_TRUE(choice.has_value()) << c.name;
        EXPECT_EQ(choice->left, c.left < 0 ? nullptr : images.at(c.left)) << c.name;
        EXPECT_EQ(choice->right, c.right < 0 ? nullptr : images.at(c.right)) << c.name;
    }
}

TEST_F(MoleboxControllerTest, WithoutOverrideViewersThatShowAnImageKeepIt) {
    // The dermoscopic image is dated the 5th and the clinical one the 4th; with both kinds the
    // clinical image goes left and the dermoscopic image right.
    const QList<Image*> images{image(D, 5), image(C, 4)};
    // Once either viewer shows an image, no choice is made unless the last flag overrides.
    EXPECT_FALSE(MoleboxController::chooseViewerImages(images, true, false, false));
    EXPECT_FALSE(MoleboxController::chooseViewerImages(images, false, true, false));
    EXPECT_FALSE(MoleboxController::chooseViewerImages(images, true, true, false));
    const auto overridden = MoleboxController::chooseViewerImages(images, true, true, true);
    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->left, images.at(1));
    EXPECT_EQ(overridden->right, images.at(0));
}

TEST_F(MoleboxControllerTest, UploadsOfOneDayShareACheckupAndAnotherDayGetsANewOne) {
    MoleboxController box = controller();
    // A creation date months before `now`: the image keeps it, while the checkup is dated with the
    // clock.
    const QDateTime taken(QDate(2023, 12, 1), QTime(8, 30));
    // The upload carries pictures, one image type for all of them, one specs string per picture
    // and one creation date per picture; a null date falls back to the clock.
    Checkup* first = box.storeUploadedImages(mole, {{solid(Qt::red), solid(Qt::green)},
                                                    C,
                                                    {"{\"App\":1}", "{\"App\":2}"},
                                                    {taken, QDateTime()}});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->date(), now);
    ASSERT_EQ(first->microImages().size(), 2);
    EXPECT_EQ(first->microImages().at(0)->specs(), "{\"App\":1}");
    EXPECT_EQ(first->microImages().at(0)->date(), taken);
    EXPECT_EQ(first->microImages().at(1)->date(), now) << "no creation date: now";
    EXPECT_EQ(first->microImages().at(1)->imageType(), C);
    EXPECT_FALSE(first->microImages().at(1)->thumbnail().isNull());
    // Each stored upload pushes once.
    EXPECT_EQ(pushes, 1);

    // 09:00 plus six hours is 15:00 on 10 March, the same day, so the upload joins the first
    // checkup.
    now = now.addSecs(6 * 3600); // later the same day
    Checkup* again = box.storeUploadedImages(mole, {{solid(Qt::blue)}, D, {"{}"}, {now}});
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->microImages().size(), 3);
    EXPECT_EQ(first->microImages().at(2)->imageType(), D);

    // 15:00 on 11 March is a new day, so a second checkup is made.
    now = now.addDays(1);
    Checkup* nextDay = box.storeUploadedImages(mole, {{solid(Qt::blue)}, D, {"{}"}, {now}});
    ASSERT_NE(nextDay, nullptr);
    EXPECT_NE(nextDay, first);
    EXPECT_EQ(mole->checkups().size(), 2);
    // Three uploads have been stored, so there are three pushes.
    EXPECT_EQ(pushes, 3);

    // Stored for good: a new context reads them back.
    store.reopen();
    // Two plus one plus one gives four images in two checkups, counted in the fresh context after
    // reopening.
    EXPECT_EQ(store.context().count({"Image"}), 4);
    EXPECT_EQ(store.context().count({"Checkup"}), 2);
}

TEST_F(MoleboxControllerTest, AnUploadWithoutPicturesStoresNothing) {
    MoleboxController box = controller();
    // An empty picture list and a null mole each return null, make no checkup and push nothing.
    EXPECT_EQ(box.storeUploadedImages(mole, {{}, C, {}, {}}), nullptr);
    EXPECT_EQ(box.storeUploadedImages(nullptr, {{solid(Qt::red)}, C, {}, {}}), nullptr);
    EXPECT_TRUE(mole->checkups().isEmpty());
    EXPECT_EQ(pushes, 0);
}

TEST_F(MoleboxControllerTest, CompareRequestFindsThePatientsImagesBySsidOrUuidOnly) {
    Image* bySsid = image(C, 3);
    bySsid->setSsid(501);
    Image* byUuid = image(D, 4);
    byUuid->setUuid("IMG-UUID");
    // This mole belongs to the other patient, so its image with ssid 777 must not be found through
    // this patient's controller.
    Mole* foreignMole = Mole::moleWithBodySite("Back", "B", other, context());
    Image* foreign = image(C, 5, true, foreignMole);
    foreign->setSsid(777);
    Image* deleted = image(C, 6);
    deleted->setSsid(888);
    deleted->setObjectDeleted(true);
    ASSERT_TRUE(context().save());

    MoleboxController box = controller();
    // A reference is an ssid then a uuid; with ssid -1 the image is looked up by its uuid.
    const auto pair = box.compareImages({501, {}}, {-1, "IMG-UUID"});
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->first, bySsid);
    EXPECT_EQ(pair->second, byUuid);

    const std::vector<std::pair<const char*, MoleboxController::ImageReference>> unknown = {
        {"not stored", {9999, {}}},
        {"unknown uuid", {-1, "NOPE"}},
        {"another patient's image", {777, {}}},
        {"a deleted image", {888, {}}},
        {"nothing named", {-1, {}}},
    };
    // Each unknown reference is tried on both sides, because a pair is returned only when both
    // images are found.
    for (const auto& [name, reference] : unknown) {
        EXPECT_FALSE(box.compareImages({501, {}}, reference)) << name;
        EXPECT_FALSE(box.compareImages(reference, {501, {}})) << name;
    }
}

TEST_F(MoleboxControllerTest, ProfileSummaryFollowsTheDashRules) {
    using Items = QList<MoleboxController::ProfileItem>;
    auto values = [](const Items& items) {
        QStringList out;
        for (const auto& item : items) {
            out << item.value;
        }
        return out;
    };
    // Only the name is set here: the first item's title is the full name, the four value fields
    // show "-", and both history fields show "No".
    const Items empty = MoleboxController::profileSummary(*patient);
    ASSERT_EQ(empty.size(), 6);
    EXPECT_EQ(empty.at(0).title, "Ada Lovelace");
    QStringList titles;
    for (const auto& item : empty) {
        titles << item.title;
    }
    EXPECT_EQ(titles.mid(1),
              QStringList({"Ethnicity", "Health ID", "Skin Type", "Hx", "Family Hx"}));
    EXPECT_EQ(values(empty), QStringList({"-", "-", "-", "-", "No", "No"}));

    // A birth date 40 years and three days ago puts the age at 40 whatever today is.
    patient->setBirthDate(QDateTime(QDate::currentDate().addYears(-40).addDays(-3), QTime(0, 0)));
    patient->setEthnicity(0);
    patient->setHealthNo("HN-1");
    // Skin type 2 shows as "III", so the stored number counts from zero.
    patient->setSkinType(2);
    patient->setCancerHistory(1);
    patient->setFamilyCancerHistory(0);
    const QStringList full = values(MoleboxController::profileSummary(*patient));
    EXPECT_EQ(full.at(0), "40");
    EXPECT_NE(full.at(1), "-");
    EXPECT_EQ(full.at(2), "HN-1");
    EXPECT_EQ(full.at(3), "III");
    EXPECT_EQ(full.mid(4), QStringList({"Yes", "No"}));

    // Free text for the ethnicity takes precedence over the coded value 0 set above.
    patient->setEthnicityOther("Basque");
    // 6 lies outside 0 to 5, so the skin type shows "-".
    patient->setSkinType(6);
    patient->setFamilyCancerHistory(1);
    const QStringList other = values(MoleboxController::profileSummary(*patient));
    EXPECT_EQ(other.at(1), "Basque") << "the free text wins";
    EXPECT_EQ(other.at(3), "-") << "outside 0 to 5";
    EXPECT_EQ(other.at(5), "Yes");
}

TEST_F(MoleboxControllerTest, RefreshNotificationSelectsOnlyAListedMole) {
    Mole* second = Mole::moleWithBodySite("Chest", "B", patient, context());
    second->setUuid("M-UUID");
    Mole* foreign = Mole::moleWithBodySite("Back", "C", other, context());
    foreign->setSsid(99);
    // A deleted mole of the same patient stays out of the list, so reloadMoles lists only the
    // fixture mole and `second`.
    Mole* gone = Mole::moleWithBodySite("Back", "D", patient, context());
    gone->setSsid(98);
    gone->setObjectDeleted(true);
    ASSERT_TRUE(context().save());
    MoleboxController box = controller();
    box.reloadMoles();
    ASSERT_EQ(box.moleList().size(), 2);

    // The map carries a class, an object_ssid that may be a number or digits as text, and an
    // optional object_uuid; only a listed mole is returned.
    const std::vector<std::tuple<const char*, QVariantMap, Mole*>> cases = {
        {"by ssid", {{"class", "Mole"}, {"object_ssid", 21}}, mole},
        {"ssid as text", {{"class", "Mole"}, {"object_ssid", "21"}}, mole},
        {"by uuid", {{"class", "Mole"}, {"object_ssid", -1}, {"object_uuid", "M-UUID"}}, second},
        {"not a mole", {{"class", "Checkup"}, {"object_ssid", 21}}, nullptr},
        {"another patient's mole", {{"class", "Mole"}, {"object_ssid", 99}}, nullptr},
        {"a deleted mole", {{"class", "Mole"}, {"object_ssid", 98}}, nullptr},
        {"ssid -1 names nothing", {{"class", "Mole"}, {"object_ssid", -1}}, nullptr},
        {"garbage", {{"class", "Mole"}, {"object_ssid", "x1"}, {"object_uuid", ""}}, nullptr},
        {"no user info", {}, nullptr},
    };
    for (const auto& [name, info, expected] : cases) {
        EXPECT_EQ(box.moleNamedBy(info), expected) << name;
    }
}

TEST_F(MoleboxControllerTest, MolesArePulledOnceAndReadAgainAfterTheDownload) {
    int pulls = 0;
    MoleboxController::Done finishPull;
    MoleboxController::Dependencies deps;
    // The stub keeps the Done callback without calling it, so the test decides when the download
    // finishes.
    deps.pullMoles = [&](Patient* who, MoleboxController::Done done) {
        EXPECT_EQ(who, patient);
        ++pulls;
        finishPull = std::move(done);
    };
    MoleboxController box = controller(std::move(deps));
    int downloaded = 0;
    box.createMoleListForPatient([&] { ++downloaded; });
    // The list is read from the store at once, before the download ends.
    EXPECT_TRUE(box.autoFetched());
    ASSERT_EQ(box.moleList().size(), 1);
    EXPECT_EQ(box.defaultMole(nullptr), mole);

    // The download brings a second mole, which sorts first.
    Mole* pulled = Mole::moleWithBodySite("Arm", "P", patient, context());
    ASSERT_TRUE(context().save());
    ASSERT_TRUE(finishPull);
    // Finishing re-reads the list from the store and calls the caller's callback once.
    finishPull();
    EXPECT_EQ(downloaded, 1);
    ASSERT_EQ(box.moleList().size(), 2);
    EXPECT_EQ(box.defaultMole(nullptr), box.moleList().first());
    // A mole passed in is returned, so the selection survives the re-read; null falls back to the
    // list's first mole.
    EXPECT_EQ(box.defaultMole(mole), mole) << "the list's selection is kept";
    EXPECT_EQ(box.defaultMole(pulled), pulled);

    // A second request on the same controller starts no download.
    box.createMoleListForPatient([&] { ++downloaded; });
    EXPECT_EQ(pulls, 1) << "one download per screen";
}

TEST_F(MoleboxControllerTest, ADownloadFinishingAfterTheScreenWentAwayIsIgnored) {
    MoleboxController::Done finishPull;
    MoleboxController::Dependencies deps;
    deps.pullMoles = [&](Patient*, MoleboxController::Done done) { finishPull = std::move(done); };
    bool called = false;
    {
        MoleboxController box = controller(std::move(deps));
        box.createMoleListForPatient([&] { called = true; });
    }
    ASSERT_TRUE(finishPull);
    // The late Done must not reach the destroyed screen's callback.
    finishPull();
    EXPECT_FALSE(called);
}

TEST_F(MoleboxControllerTest, NoteTemplatesArePulledOncePerScreen) {
    int pulls = 0;
    MoleboxController::Dependencies deps;
    // The stub answers at once with success and no error text.
    deps.pullTemplates = [&](auto done) {
        ++pulls;
        done(true, QString());
    };
    MoleboxController box = controller(std::move(deps));
    EXPECT_TRUE(box.pullDiagnosisTemplateOnce());
    // The second call returns false and pulls nothing.
    EXPECT_FALSE(box.pullDiagnosisTemplateOnce());
    EXPECT_EQ(pulls, 1);
}

TEST_F(MoleboxControllerTest, RotationLabelsRoundToWholeDegrees) {
    EXPECT_EQ(MoleboxController::rotationLabel(0), "0 Degrees Rotated");
    // 44.6 rounds to 45.
    EXPECT_EQ(MoleboxController::rotationLabel(44.6), "45 Degrees Rotated");
    EXPECT_EQ(MoleboxController::rotationLabel(360), "360 Degrees Rotated");
    // 180 degrees converts to pi radians.
    EXPECT_NEAR(MoleboxController::radiansFromDegrees(180), M_PI, 1e-12);
}

TEST(MoleboxLayoutTest, TheEnlargedMapsColumnFillsTheVisibleHeight) {
    const struct {
        bool enlarged;
        int visible;
        // std::nullopt means the column keeps its natural height.
        std::optional<int> height;
    } cases[] = {
        {false, 770, std::nullopt},                             // natural height
        {true, 770, 746},                                       // all but the margins
        {true, 1600, 1576},                                     // grows with the window
        {true, 300, MoleboxController::kMinEnlargedListHeight}, // a tiny window scrolls
        {true, 0, MoleboxController::kMinEnlargedListHeight},   // not laid out yet
    };
    for (const auto& c : cases) {
        // With a margin of 12 on each side, 770 visible gives 770 minus 24, which is 746, and 1600
        // gives 1576; results below the minimum, as with 300 or with 0 before layout, are raised
        // to kMinEnlargedListHeight.
        EXPECT_EQ(MoleboxController::moleListHeight(c.enlarged, c.visible, 12), c.height)
            << c.enlarged << " " << c.visible;
    }
}

} // namespace
} // namespace cutivo
