/*
 * Runs the reference platform over HTTPS and checks that login, pulls, picture downloads and
 * uploads work when its certificate chains to the test authority, and that three bad certificates
 * are refused with a readable message. The shell script runs once per suite and writes the
 * authority and server certificates into a temporary directory. SetUp points the shared client at
 * that authority and installs the session and request handler, and TearDown undoes both. Within a
 * test, startWith must run before login, because it sets the base URL the requests go to.
 */
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Permission.h"
#include "sync/PullSync.h"

namespace cutivo {
namespace {

using test::Outcome;

// The reference platform over HTTPS, with an authority and certificates made for the test.
class TlsPlatformTest : public ::testing::Test {
protected:
    // Shared by every test in the suite; deleting it in TearDownTestSuite removes the directory
    // and the certificates in it.
    static inline QTemporaryDir* certificates = nullptr;

    std::unique_ptr<test::TestStore> store;
    std::unique_ptr<test::TestSession> session;
    HandleServerRequestMac handler;
    test::DemoPlatform platform;

    static void SetUpTestSuite() {
        certificates = new QTemporaryDir;
        QProcess script;
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(CUTIVO_SCRIPTS_DIR "/make-test-ca.sh"), certificates->path()});
        // The script gets at most 60000 ms. ADD_FAILURE is non-fatal, so the tests still run after
        // a failed script.
        if (!script.waitForFinished(60000) || script.exitCode() != 0) {
            ADD_FAILURE() << "the test authority could not be made: "
                          << script.readAllStandardError().toStdString();
        }
    }

    static void TearDownTestSuite() {
        delete certificates;
        certificates = nullptr;
    }

    void SetUp() override {
        // Without a session bus there is no Secret Service to hold credentials, so the test is
        // skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "needs the Secret Service of scripts/with-test-services.sh";
        }
        store = std::make_unique<test::TestStore>();
        session = std::make_unique<test::TestSession>(store->context());
        // The client is a shared singleton, so the login state and token left by an earlier test
        // are reset here.
        PlatformClient::shared().setLoggedIn(false);
        PlatformClient::shared().setCsrfToken({});
        // Adds the test authority to the certificates the client trusts, so a certificate it
        // signed, such as server.pem, passes verification.
        PlatformClient::shared().setExtraCaCertificates(
            QSslCertificate::fromPath(certificates->filePath("ca.pem")));
        ServerRequest::setSession(session.get());
        ServerRequest::setServerRequestHandler(&handler);
    }

    void TearDown() override {
        // Removes the extra authority so later suites see the client without it.
        PlatformClient::shared().setExtraCaCertificates({});
        ServerRequest::setServerRequestHandler(nullptr);
        ServerRequest::setSession(nullptr);
        // Clears every account under both services, so credentials stored by one login do not
        // carry into the next test.
        for (const char* service : {"Cutivo User", "Cutivo Service"}) {
            for (const QString& account : SecretStore::accounts(service).names) {
                SecretStore::remove(service, account);
            }
        }
    }

    // Starts the platform with one of the certificates of make-test-ca.sh.
    void startWith(const QString& name) {
        // A failed ASSERT here only leaves this helper; the calling test goes on.
        ASSERT_TRUE(
            platform.start(QStringLiteral(CUTIVO_PLATFORM_EXE),
                           {"--test-hooks", "--tls-cert", certificates->filePath(name + ".pem"),
                            "--tls-key", certificates->filePath(name + ".key")}));
        // Confirms the platform picked up the TLS flags and serves HTTPS, not plain HTTP.
        ASSERT_TRUE(platform.baseUrl.startsWith("https://")) << platform.baseUrl.toStdString();
        PlatformClient::shared().setBaseUrl(QUrl(platform.baseUrl));
    }

    Outcome login() {
        Outcome outcome;
        ServerRequest::authenticateUsingEmail(platform.email, platform.password, false,
                                              outcome.completion());
        // EXPECT rather than ASSERT because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(outcome.wait());
        return outcome;
    }
};

TEST_F(TlsPlatformTest, LoginPullAndUploadWorkWithATrustedCertificate) {
    startWith("server");
    const Outcome signedIn = login();
    ASSERT_TRUE(signedIn.success) << signedIn.content.toString().toStdString();

    Outcome patients;
    PullSync::getFromServerUsersWithRole(PullSync::kPatientRole, patients.completion());
    ASSERT_TRUE(patients.wait());
    ASSERT_TRUE(patients.success) << patients.content.toString().toStdString();
    Patient* patient = nullptr;
    // If more than one patient is owned, the last one in the list is kept.
    for (ManagedObject* record : patients.content.value<QList<ManagedObject*>>()) {
        if (static_cast<Patient*>(record)->permission == Permission::Own) {
            patient = static_cast<Patient*>(record);
        }
    }
    ASSERT_NE(patient, nullptr);

    Outcome archive;
    PullSync::getFromServerMolesForPatient(patient, archive.completion());
    ASSERT_TRUE(archive.wait());
    ASSERT_TRUE(archive.success) << archive.content.toString().toStdString();
    ASSERT_FALSE(patient->moles().isEmpty());
    // The pictures come over the same verified connection.
    const Mole* pulled = patient->moles().first();
    // Thumbnails arrive asynchronously after the pull, so the test polls until each image of the
    // first mole has one.
    ASSERT_TRUE(test::waitUntil([&] {
        for (Image* image : pulled->imagesWithAllTypes()) {
            if (image->thumbnail().isNull()) {
                return false;
            }
        }
        return true;
    }));

    auto* mole = Mole::moleWithBodySite("Back", "over tls", patient, store->context());
    mole->setUuid(SyncEntity::newUuid());
    Outcome upload;
    ServerRequest::postMole(mole, upload.completion());
    ASSERT_TRUE(upload.wait());
    EXPECT_TRUE(upload.success) << upload.content.toString().toStdString();
    // On success the content holds the platform id of the new mole, which must be positive.
    EXPECT_GT(upload.content.toLongLong(), 0);
}

TEST_F(TlsPlatformTest, UntrustedCertificatesAreRefusedWithAClearMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"unknown", "issuer"}, {"wronghost", "host name"}, {"expired", "expired"}};
    for (const auto& [name, reason] : cases) {
        platform.stop();
        startWith(name);
        // Cleared again for each certificate, so the isLoggedIn check cannot rely on state from
        // the previous case.
        PlatformClient::shared().setLoggedIn(false);
        const Outcome signedIn = login();
        EXPECT_FALSE(signedIn.success) << name;
        const QString message = signedIn.content.toString();
        EXPECT_TRUE(message.startsWith("The platform's certificate was refused"))
            << message.toStdString();
        // The reason is matched case-insensitively; for example, "expired" matches a message that
        // says "Expired".
        EXPECT_TRUE(message.contains(QLatin1String(reason), Qt::CaseInsensitive))
            << message.toStdString();
        EXPECT_FALSE(PlatformClient::shared().isLoggedIn()) << name;
    }
}

} // namespace
} // namespace cutivo
