// The upload pass with many pictures in flight at once.
#include <QImage>
#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Permission.h"
#include "sync/ChangeTracker.h"
#include "sync/UploadPass.h"

namespace cutivo {
namespace {

using test::Outcome;

class UploadPassConcurrencyTest : public test::PlatformTest {
protected:
    Patient* patient = nullptr;

    void SetUp() override {
        test::PlatformTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QObject::connect(
            &context(), &ManagedObjectContext::objectsDidChange,
            [](const ObjectsChange& change) { ChangeTracker::handleDataModelChange(change); });
        login();
        Outcome patients;
        ServerRequest::getUsersWithRole(1, std::nullopt, {}, patients.completion());
        ASSERT_TRUE(patients.wait());
        for (ManagedObject* record : patients.content.value<QList<ManagedObject*>>()) {
            auto* p = static_cast<Patient*>(record);
            p->setPrimitiveValue("synced", 1);
            if (p->permission == Permission::Own && patient == nullptr) {
                patient = p;
            }
            p->addOrUpdatePermissionWithUserOwner(session->currentDoctor(),
                                                  static_cast<int>(p->permission),
                                                  session->currentDoctor());
        }
        ASSERT_NE(patient, nullptr);
        ASSERT_TRUE(context().save());
    }

    void TearDown() override {
        PlatformClient::shared().setRequestObserver({});
        test::PlatformTest::TearDown();
    }

    void runPass() {
        UploadPass::shared().syncEntities();
        ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
        context().processPendingChanges();
    }

    static QImage picture(int n) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(210, 150 + n, 160));
        return image;
    }
};

// Pictures travel several at once; still no child leaves before its parent has its platform
// id, and a refused picture among those in flight stays due while the others are done.
TEST_F(UploadPassConcurrencyTest, ParentsGoFirstAndARefusedPictureAmongManyStaysDue) {
    auto* mole = Mole::moleWithBodySite("Back", "many", patient, context());
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    QList<Image*> images;
    for (int i = 0; i < 8; ++i) {
        images << Image::imageWithNSImage(picture(i), QDateTime::currentDateTimeUtc(), "", "",
                                          checkup, Image::Clinical, context());
    }
    context().processPendingChanges();
    QStringList sent; // the path of every request, in the order they left
    PlatformClient::shared().setRequestObserver(
        [&sent](const PlatformClient::SentRequest& request) { sent << request.url.path(); });
    runPass();
    runPass();
    // A checkup the platform does not know: its pictures are refused.
    auto* unknown = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    unknown->setSsid(987654321);
    unknown->setPrimitiveValue("synced", 1);
    QList<Image*> refused;
    for (int i = 0; i < 2; ++i) {
        refused << Image::imageWithNSImage(picture(20 + i), QDateTime::currentDateTimeUtc(), "", "",
                                           unknown, Image::Clinical, context());
    }
    context().processPendingChanges();
    runPass();
    PlatformClient::shared().setRequestObserver({});

    const auto firstIndex = [&sent](const char* ending) {
        for (int i = 0; i < sent.size(); ++i) {
            if (sent.at(i).endsWith(QLatin1String(ending))) {
                return i;
            }
        }
        return -1;
    };
    const int molePost = firstIndex("archive/mole");
    const int checkupPost = firstIndex("archive/checkup");
    const int firstImagePost = firstIndex("archive/image");
    ASSERT_GE(molePost, 0);
    ASSERT_GE(firstImagePost, 0);
    EXPECT_LT(molePost, checkupPost);
    EXPECT_LT(checkupPost, firstImagePost);
    EXPECT_EQ(sent.count(sent.at(firstImagePost)), 10);
    for (Image* image : images) {
        EXPECT_EQ(image->synced(), 1);
        EXPECT_EQ(image->fullSizeImageSynced(), 1);
        EXPECT_GT(image->ssid(), 0);
    }
    for (Image* image : refused) {
        EXPECT_EQ(image->synced(), 0);
        EXPECT_EQ(image->fullSizeImageSynced(), 0);
        EXPECT_EQ(image->ssid(), -1);
    }
}

} // namespace
} // namespace cutivo
