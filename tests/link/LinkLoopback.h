/*
 * Test fixture that runs a ServerSocketUtil link server on loopback, with a test store, a saved
 * doctor and a session, and starts the nevalo-phone program as a separate process against it using
 * a JSON script of steps. SetUp installs preferences, an announcer that reports publication at
 * once and the session before resetting the server, and TearDown undoes these static settings.
 * runPhone keeps this thread's event loop turning while the phone works, then parses each line of
 * its standard output as a JSON message into a PhoneRun. The free functions build the script's
 * send and wait steps.
 */
#pragma once

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/DataStorage.h"
#include "core/NotificationCenter.h"
#include "link/ServerSocketUtil.h"
#include "model/CoreDataUtil.h"
#include "model/LogCapture.h"
#include "model/TestStore.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"

namespace cutivo::test {

// The doctor's ssid used in the session, and passed to the phone as --doctor-ssid unless a test
// gives its own.
inline constexpr qint64 kDoctorSsid = 7;

// Reports every announcement as published at once.
class InstantAnnouncer : public ServiceAnnouncer {
public:
    void publish(const Service& service) override {
        // Deferred by a zero-delay timer, so the report arrives on the next event loop turn, after
        // publish has returned to its caller.
        QTimer::singleShot(0, [this, service] { reportPublished(service); });
    }
    void stop() override {}
};

// Outcome of one phone process: its exit code (-1 until set, -2 when it was still running at the
// 30-second limit), each JSON line it printed, and its error output.
struct PhoneRun {
    int exitCode = -1;
    QList<QJsonObject> messages;
    QString errors;

    QList<QJsonObject> ofType(const QString& type) const {
        QList<QJsonObject> found;
        for (const auto& message : messages) {
            if (message.value("socketDataType").toString() == type) {
                found.append(message);
            }
        }
        return found;
    }
};

// A link server on loopback with a store and a logged-in doctor, and a way to run
// nevalo-phone against it.
class LinkLoopbackTest : public ::testing::Test {
protected:
    // The preferences and announcer factory are set before reset builds the server, and the doctor
    // is saved before the session names it.
    void SetUp() override {
        ServerSocketUtil::setPreferences(&preferences);
        ServerSocketUtil::setAnnouncerFactory([] { return std::make_unique<InstantAnnouncer>(); });
        doctor = store.context().insert<Doctor>();
        doctor->setSsid(kDoctorSsid);
        doctor->setEmail("doctor@example.com");
        CoreDataUtil::saveContext(store.context());
        ServerSocketUtil::setSession({&store.context(), true, kDoctorSsid, "doctor@example.com"});
        // Phones are served without the doctor's approval unless a test asks for it.
        ServerSocketUtil::setAllowAllPhones(allowAllPhones);
        // reset returns the server that every helper uses; it must be listening or the rest of the
        // test cannot run.
        server = ServerSocketUtil::reset();
        ASSERT_TRUE(server->isListening());
    }
    void TearDown() override {
        // Clears the static settings, so the next test starts with no session, phones needing
        // approval and default peer limits.
        server->stopServerSocketUtil();
        ServerSocketUtil::setSession({});
        ServerSocketUtil::setAllowAllPhones(false);
        SocketUtil::setPeerLimits({});
    }

    // Runs the phone with the steps; the server works on this thread's event loop meanwhile.
    PhoneRun runPhone(const QJsonArray& steps, QStringList arguments = {}) {
        // The script lives in a temporary directory that is removed when runPhone returns, after
        // the phone has exited or been killed.
        QTemporaryDir scriptDir;
        QFile script(scriptDir.filePath("steps.json"));
        script.open(QIODevice::WriteOnly);
        script.write(QJsonDocument(QJsonObject{{"steps", steps}}).toJson());
        script.close();
        QProcess phone;
        arguments << "--host"
                  << "127.0.0.1"
                  << "--port" << QString::number(server->port()) << "--script" << script.fileName();
        // Defaults are added only when the caller did not pass the flag, so a test can override
        // the doctor ssid or the linger time, for example with {"--linger", "800"}.
        if (!arguments.contains("--doctor-ssid")) {
            arguments << "--doctor-ssid" << QString::number(kDoctorSsid);
        }
        if (!arguments.contains("--linger")) {
            arguments << "--linger"
                      << "300";
        }
        // Quits on phone exit or after 30 seconds, whichever comes first; meanwhile this loop also
        // serves the server's sockets.
        QEventLoop loop;
        QObject::connect(&phone, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        phone.start(NEVALO_PHONE_PATH, arguments);
        loop.exec();
        PhoneRun run;
        // A phone still running here hit the time limit; it is recorded as -2 and killed before
        // its output is read.
        run.exitCode = phone.state() == QProcess::NotRunning ? phone.exitCode() : -2;
        if (phone.state() != QProcess::NotRunning) {
            phone.kill();
            phone.waitForFinished();
        }
        // Each non-empty line of standard output is taken as one JSON object; a line that does not
        // parse yields an empty object.
        for (const QByteArray& line : phone.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) {
                run.messages.append(QJsonDocument::fromJson(line).object());
            }
        }
        run.errors = QString::fromUtf8(phone.readAllStandardError());
        spin(100); // answers still queued on the server side
        return run;
    }

    // Runs the event loop for ms milliseconds, so queued timers and socket work get processed.
    static void spin(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Returns null unless exactly one record of T has the uuid.
    template <typename T> T* recordWithUuid(const QString& uuid) {
        const auto found = store.context().fetch({T::kEntityName, "uuid = ?", {uuid}});
        return found.size() == 1 ? static_cast<T*>(found.first()) : nullptr;
    }
    qint64 countOf(const QString& entity) { return store.context().count({entity}); }

    // Inserts a patient the doctor owns through an Own permission; it is not saved, so the caller
    // must save the context.
    Patient* grantedPatient(const QString& uuid, qint64 ssid) {
        auto* patient = store.context().insert<Patient>();
        patient->setUuid(uuid);
        patient->setSsid(ssid);
        patient->setLastModified(QDateTime::currentDateTimeUtc());
        patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
        return patient;
    }

    // Read in SetUp, so a derived fixture must change it before SetUp runs.
    bool allowAllPhones = true;
    TestStore store;
    QTemporaryDir preferencesDir;
    // Declared after preferencesDir, which must exist first because members are built in
    // declaration order.
    DataStorage preferences{preferencesDir.filePath("prefs.ini")};
    Doctor* doctor = nullptr;
    ServerSocketUtil* server = nullptr;
};

// Steps of a script.
inline QJsonObject sendStep(const QJsonObject& message, const QJsonArray& omit = {}) {
    // The "omit" list is added only when it is non-empty.
    QJsonObject step{{"send", message}};
    if (!omit.isEmpty()) {
        step.insert("omit", omit);
    }
    return step;
}
inline QJsonObject waitForStep(const QString& type, int count) {
    // Waits up to 5000 ms for count messages of the given type.
    return {
        {"waitFor", QJsonObject{{"socketDataType", type}, {"count", count}, {"timeout", 5000}}}};
}
inline QJsonObject record(const QString& className, const QJsonObject& data,
                          const QJsonObject& extra = {}) {
    QJsonObject message{{"socketDataType", "object"}, {"class", className}, {"data", data}};
    // Keys in extra are inserted after the defaults, so they can add top-level fields or replace
    // socketDataType, class or data.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        message.insert(it.key(), it.value());
    }
    return message;
}
inline QJsonObject picture(int width, int height, int seed) {
    // Describes a picture by width, height and seed under the "$picture" key.
    return {{"$picture", QJsonObject{{"width", width}, {"height", height}, {"seed", seed}}}};
}

} // namespace cutivo::test
