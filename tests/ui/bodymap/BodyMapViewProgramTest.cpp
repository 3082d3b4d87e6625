// bodymap-view as a newcomer or a script uses it: markers from a file, commands on standard
// input, delegate calls as JSON lines on standard output.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the program with the given arguments, forwarding its stderr to the test's own so stdout
// carries only the JSON lines. The destructor kills a process still running and waits up to 5 s.
class ViewerProcess {
public:
    explicit ViewerProcess(const QStringList& arguments) {
        m_process.setProgram(QStringLiteral(BODYMAP_VIEW_EXE));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~ViewerProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Each command is one line, ended with a newline.
    void send(const QByteArray& line) { m_process.write(line + "\n"); }

    // The next line whose field has that value, within the time.
    std::optional<QJsonObject> waitFor(const QString& field, const QString& value,
                                       int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            while (m_process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
                m_seen.push_back(line);
                if (line[field].toString() == value)
                    return line;
            }
            // Polls in steps of 200 ms and gives up early once nothing more is ready and the
            // process has exited.
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning)
                return std::nullopt;
        }
        return std::nullopt;
    }

    QProcess& process() { return m_process; }
    const std::vector<QJsonObject>& seen() const { return m_seen; }

private:
    QProcess m_process;
    std::vector<QJsonObject> m_seen;
};

TEST(BodyMapViewProgram, clicksAMarkerPlacesOneAndSavesAScreenshot) {
    QTemporaryDir dir;
    const QString markers = dir.filePath("markers.json");
    QFile file(markers);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One marker on the map's chest, one on the back; placed on the body by the program.
    file.write(R"({"markers": [{"point2D": [259, 340, 1]}, {"point2D": [230, 420, 1]},
                               {"point2D": [280, 380, -1]}]})");
    file.close();
    ViewerProcess viewer({"--markers", markers, "--size", "640x480"});
    const auto started = viewer.waitFor("event", "started");
    ASSERT_TRUE(started);
    // The started event reports whether OpenGL came up and which model was loaded.
    ASSERT_TRUE((*started)["opengl"].toBool());
    EXPECT_EQ((*started)["model"].toInt(), 1);

    // "wait" asks for an idle event, and the test clicks only after it arrives.
    viewer.send("wait");
    ASSERT_TRUE(viewer.waitFor("event", "idle"));
    viewer.send("click-marker 1");
    const auto selected = viewer.waitFor("call", "didSelectMarkerAtIndex");
    ASSERT_TRUE(selected);
    EXPECT_EQ((*selected)["index"].toInt(), 1);

    // Relocate mode keeps the selection: a click on the chest moves marker 1 there.
    viewer.send("mode 2");
    viewer.send("click-marker 0");
    const auto replaced = viewer.waitFor("call", "didReplaceMarkerAtIndex");
    ASSERT_TRUE(replaced);
    EXPECT_EQ((*replaced)["index"].toInt(), 1);
    // State 1 is the selected state, as JsonLineDelegate sets it on selection.
    EXPECT_EQ((*replaced)["marker"].toObject()["state"].toInt(), 1);

    const QString shot = QStringLiteral(CUTIVO_SCREENSHOT_DIR "/bodymap_view_program.png");
    QDir().mkpath(QStringLiteral(CUTIVO_SCREENSHOT_DIR));
    viewer.send(("screenshot " + shot).toUtf8());
    const auto saved = viewer.waitFor("event", "screenshot");
    ASSERT_TRUE(saved);
    EXPECT_TRUE((*saved)["saved"].toBool());

    // An unknown command argument yields an error event but the program keeps reading; quit then
    // ends it with code 0.
    viewer.send("fly nowhere");
    EXPECT_TRUE(viewer.waitFor("event", "error"));
    viewer.send("quit");
    ASSERT_TRUE(viewer.process().waitForFinished(20000));
    EXPECT_EQ(viewer.process().exitCode(), 0);
}

TEST(BodyMapViewProgram, aBadMarkerFileStopsItWithAnError) {
    QTemporaryDir dir;
    const QString markers = dir.filePath("markers.json");
    QFile file(markers);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1e300 is outside float range, so the file is refused and the program exits with code 2
    // instead of starting.
    file.write(R"({"markers": [{"position": [0, 0, 1e300]}]})");
    file.close();
    ViewerProcess viewer({"--markers", markers});
    ASSERT_TRUE(viewer.process().waitForFinished(20000));
    EXPECT_EQ(viewer.process().exitCode(), 2);
}

} // namespace
