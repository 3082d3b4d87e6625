#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../sync/PlatformFixture.h"

namespace cutivo {
namespace {

// The headless program against the reference platform, as a newcomer would run it.
class HeadlessSyncTest : public test::PlatformTest {
protected:
    QTemporaryDir data;

    // Runs cutivo --headless with the arguments; returns exit code and standard output.
    std::pair<int, QString> run(QStringList arguments, const QByteArray& input = {}) {
        QProcess process;
        process.setProgram(QStringLiteral(CUTIVO_EXE));
        arguments << "--headless" << "--data-dir" << data.path() << "--base-url" << baseUrl;
        process.setArguments(arguments);
        process.start();
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    }
};

TEST_F(HeadlessSyncTest, LoginThenSyncOnceFillsAnEmptyStore) {
    auto [code, output] = run({"--print-first-screen"});
    EXPECT_EQ(output, "login");

    std::tie(code, output) = run({"--login", email, "--password-stdin"}, "wrong\n");
    EXPECT_NE(code, 0);
    std::tie(code, output) = run({"--login", email, "--password-stdin"}, password.toUtf8() + "\n");
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(run({"--print-first-screen"}).second, "download");

    std::tie(code, output) = run({"--sync-once"});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.startsWith("sync: signed in; 5 patients pulled")) << output.toStdString();
    EXPECT_EQ(run({"--print-first-screen"}).second, "main");
    EXPECT_EQ(run({"--list-patients"}).second.split('\n').size(), 5);
}

} // namespace
} // namespace cutivo
