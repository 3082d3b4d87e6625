/*
 * End-to-end discovery check. A real server publishes its service, and an external phone program
 * is given only the four-digit pairing code read from the same preferences. The program must find
 * the service and print its name, port and type as JSON on its first output line. The test is
 * skipped unless CUTIVO_TEST_AVAHI is set.
 */
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/DataStorage.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/PairingCode.h"
#include "link/ServerSocketUtil.h"

namespace cutivo {
namespace {

// Needs the avahi-daemon on loopback that scripts/with-test-services.sh starts.
TEST(LinkDiscoveryTest, PhoneFindsTheDesktopByItsPairingCode) {
    if (qEnvironmentVariableIsEmpty("CUTIVO_TEST_AVAHI")) {
        GTEST_SKIP() << "no avahi-daemon (run under scripts/with-test-services.sh as root)";
    }
    QTemporaryDir dir;
    DataStorage preferences(dir.filePath("prefs.ini"));
    ServerSocketUtil::setPreferences(&preferences);
    // Clears any announcer factory an earlier test installed before the server is reset.
    ServerSocketUtil::setAnnouncerFactory({});
    ServerSocketUtil* server = ServerSocketUtil::reset();
    ASSERT_TRUE(server->isListening());

    QEventLoop published;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(
        notification::kServerSocketChanged, &owner, [&](const Notification&) {
            if (server->serverSocketStatus() == ServerSocketUtil::Published) {
                published.quit();
            }
        });
    // Bounds the wait: the loop quits on Published or after 10 s, and the assertion below tells
    // which one happened.
    QTimer::singleShot(10000, &published, &QEventLoop::quit);
    published.exec();
    ASSERT_EQ(server->serverSocketStatus(), ServerSocketUtil::Published);

    QProcess phone;
    QEventLoop finished;
    QObject::connect(&phone, &QProcess::finished, &finished, &QEventLoop::quit);
    // The program's own 8 s search timeout fits inside the 20 s wait below, so a failed search
    // ends with an exit code rather than a hung test.
    phone.start(NEVALO_PHONE_PATH,
                {"--code", QString::number(PairingCode::getFourDigitCode(preferences)), "--timeout",
                 "8000", "--linger", "200"});
    QTimer::singleShot(20000, &finished, &QEventLoop::quit);
    finished.exec();
    ASSERT_EQ(phone.exitCode(), 0) << phone.readAllStandardError().toStdString();
    // Only the first line of standard output is parsed; anything printed after it is ignored.
    const auto found =
        QJsonDocument::fromJson(phone.readAllStandardOutput().split('\n').first()).object();
    EXPECT_EQ(found.value("found").toString(), "Nevalo TV app");
    EXPECT_EQ(found.value("port").toInt(), server->port());
    EXPECT_EQ(found.value("type").toString(), server->serviceType());
    server->stopServerSocketUtil();
}

} // namespace
} // namespace cutivo
