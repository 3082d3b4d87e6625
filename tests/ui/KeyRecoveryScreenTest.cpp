/*
 * Starts the desktop app on a store written under one key while the key lookup returns another,
 * and checks the problem screen it shows. The checks cover the screen's message and buttons, that
 * the store's bytes stay the same, that a wrong key file is refused and the right one opens the
 * store, and that starting afresh moves the store aside unchanged. A store already held open by
 * another LocalStore is reported as in use. SetUp writes one patient with a known health number,
 * which later tests read back. Without a test keyring and a display, each test is skipped.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../support/TestKeyring.h"
#include "GuiTestSupport.h"
#include "app/AtRestKeyFile.h"
#include "model/LocalStore.h"
#include "model/entities/Patient.h"
#include "ui/LoginVC.h"
#include "ui/StoreProblemVC.h"

namespace cutivo::testing {
namespace {

// SHA-256 of the whole file, used to prove the store was not rewritten. A file that cannot be
// opened is recorded as a failure and hashes empty data.
QByteArray hashOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A store written under one key, opened by a program whose key store holds another.
class KeyRecoveryScreenTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir keys;
    std::unique_ptr<DesktopApp> desktop;
    qint64 patientId = 0;

    void SetUp() override {
        if (!test::insideTestKeyring() || qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << test::kNeedsTestKeyring;
        }
        clearStoredLogins();
        // Written under the key that the right key file holds later. This store lives only for
        // SetUp, so the app started by a test is the only one holding the file.
        LocalStore store(dir.path(), [] { return std::optional<QString>("the-stores-key"); });
        ASSERT_TRUE(store.open());
        auto* patient = Patient::patientWithEmail("p@x.org", "", *store.context());
        patient->setHealthNo("HN-77");
        ASSERT_TRUE(store.context()->save());
        patientId = patient->objectId();
    }
    // Destroys the app before the temporary folders it uses.
    void TearDown() override { desktop.reset(); }

    QString storePath() const { return QDir(dir.path()).filePath(LocalStore::kFileName); }

    StoreProblemVC* startWithAnotherKey() {
        desktop = std::make_unique<DesktopApp>(AppDelegateMac::Options{
            dir.path(), [] { return std::optional<QString>("a-key-made-by-mistake"); }});
        desktop->start();
        // Returns null if the problem screen never appears in time; callers assert on that.
        EXPECT_TRUE(waitFor([&] { return desktop->window().storeProblemScreen() != nullptr; }));
        return desktop->window().storeProblemScreen();
    }
};

TEST_F(KeyRecoveryScreenTest, TheDoctorIsToldAndTheImportedKeyOpensTheStore) {
    const QByteArray before = hashOf(storePath());
    StoreProblemVC* screen = startWithAnotherKey();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->problem(), StartupProblem::KeyDifferent);
    EXPECT_TRUE(screen->message().contains("different key")) << screen->message().toStdString();
    auto* title = screen->findChild<QLabel*>(QStringLiteral("problemTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->text().contains("missing")) << "the key is there, only a different one";
    ASSERT_NE(screen->importButton(), nullptr);
    ASSERT_NE(screen->startAfreshButton(), nullptr);
    saveScreenshot(&desktop->window(), "key-recovery");
    // Showing the problem must not have rewritten the store.
    EXPECT_EQ(hashOf(storePath()), before) << "nothing is written under the wrong key";

    // A key file with some other key is refused with a word; the right one opens the store.
    const QString wrong = keys.filePath("wrong.key");
    const QString right = keys.filePath("right.key");
    ASSERT_TRUE(AtRestKeyFile::write(wrong, "yet-another-key"));
    ASSERT_TRUE(AtRestKeyFile::write(right, "the-stores-key"));
    QString chosen = wrong;
    // chosen is captured by reference, so changing it later changes what the second import picks.
    desktop->window().setKeyFileChooser([&](QWidget*) { return chosen; });
    {
        AlertAnswerer refused(QStringLiteral("OK"));
        click(screen->importButton());
        ASSERT_TRUE(waitFor([&] { return refused.seen(); }));
        EXPECT_TRUE(refused.text.contains("does not open")) << refused.text.toStdString();
    }
    // The refusal keeps the problem screen up. The screen is fetched again for the next click
    // instead of reusing the pointer.
    ASSERT_NE(desktop->window().storeProblemScreen(), nullptr);
    chosen = right;
    click(desktop->window().storeProblemScreen()->importButton());
    ASSERT_TRUE(waitFor([&] { return desktop->window().loginScreen() != nullptr; }));
    // Looks up the patient by the id saved in SetUp. The health number read back shows the store
    // opened under the imported key.
    auto* patient =
        static_cast<Patient*>(desktop->app().managedObjectContext()->existingObject(patientId));
    ASSERT_NE(patient, nullptr);
    EXPECT_EQ(patient->healthNo(), "HN-77");
}

TEST_F(KeyRecoveryScreenTest, StartingAfreshSetsTheStoreAsideWithoutDeletingIt) {
    const QByteArray before = hashOf(storePath());
    StoreProblemVC* screen = startWithAnotherKey();
    ASSERT_NE(screen, nullptr);
    AlertAnswerer confirm(QStringLiteral("&Yes"));
    click(screen->startAfreshButton());
    ASSERT_TRUE(waitFor([&] { return desktop->window().loginScreen() != nullptr; }));
    EXPECT_TRUE(confirm.text.contains("nothing is deleted")) << confirm.text.toStdString();
    const QStringList aside =
        QDir(dir.path()).entryList({QStringLiteral("nevalo.set-aside-*.sqlite")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(hashOf(QDir(dir.path()).filePath(aside.first())), before);
    // The app continues on a fresh, empty store.
    EXPECT_EQ(desktop->app().managedObjectContext()->count(FetchRequest::all("Patient")), 0);
}

TEST_F(KeyRecoveryScreenTest, ASecondWindowOnTheStoreSaysItIsInUse) {
    // Holds the store open with the right key, so the problem comes from the store being in use
    // and not from the key.
    LocalStore holder(dir.path(), [] { return std::optional<QString>("the-stores-key"); });
    ASSERT_TRUE(holder.open());
    desktop = std::make_unique<DesktopApp>(AppDelegateMac::Options{
        dir.path(), [] { return std::optional<QString>("the-stores-key"); }});
    desktop->start();
    ASSERT_TRUE(waitFor([&] { return desktop->window().storeProblemScreen() != nullptr; }));
    StoreProblemVC* screen = desktop->window().storeProblemScreen();
    EXPECT_EQ(screen->problem(), StartupProblem::StoreInUse);
    EXPECT_TRUE(screen->message().contains("in use")) << screen->message().toStdString();
    // This problem offers no key import.
    EXPECT_EQ(screen->importButton(), nullptr);
    saveScreenshot(&desktop->window(), "store-in-use");
}

} // namespace
} // namespace cutivo::testing
