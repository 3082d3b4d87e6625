// Sync against the reference platform on loopback, each figure beside its limit measured in the
// same run:
// - one upload pass of 1,000 due images, beside a replay of the very same requests by a plain
//   C++ HTTP client (cpp-httplib);
// - the initial download of a practice of 55 patients and 2,060 images into an empty store,
//   beside a replay of the same requests;
// - the first read of 100 stored thumbnails, beside 200 PBKDF2 derivations on 2 threads.
// The replays run on one keep-alive connection.
// Run it inside scripts/with-test-services.sh (sign-in keeps the login in the key store):
//   build/bench/sync/sync_bench
// SYNC_BENCH_PLATFORM=<path of a cutivo-platform> measures against another build of the
// platform.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <httplib.h>
#include <thread>
#include <unistd.h>

#include "model/TestStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/SqliteDatabase.h"
#include "model/transform/ImageToDataTransformer.h"
#include "security/EncryptedData.h"
#include "sync/ChangeTracker.h"
#include "sync/HandleServerRequestMac.h"
#include "sync/InitialDownload.h"
#include "sync/PlatformClient.h"
#include "sync/ServerRequest.h"
#include "sync/SyncSession.h"
#include "sync/UploadPass.h"

using namespace cutivo;

namespace {

constexpr int kPatients = 50; // with the demo practice's 5: 55 patients, 2,060 images
constexpr int kMolesPerPatient = 4;
constexpr int kImagesPerMole = 10; // one checkup per mole: 2,000 images in all

class BenchSession : public SyncSession {
public:
    explicit BenchSession(ManagedObjectContext& context) : context_(context) {}
    ManagedObjectContext* context() override { return &context_; }
    Doctor* currentDoctor() override { return doctor_; }
    void setCurrentDoctor(Doctor* doctor) override { doctor_ = doctor; }
    Patient* currentPatient() override { return patient_; }
    ManagedObjectContext& context_;
    Doctor* doctor_ = nullptr;
    Patient* patient_ = nullptr;
};

// CPU seconds the calling thread has used: on a shared machine the main thread's work shows
// here even when the wall clock mostly measures waiting for a core.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds the whole process has used (every thread).
// The monotonic clock in seconds, to find the download in a profile taken with
// `perf record -k CLOCK_MONOTONIC`.
double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds another process has used (user and system), from /proc; -1 when unknown.
double otherProcessCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold spaces) in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

bool waitUntil(const std::function<bool()>& done, int ms = 600000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

struct Platform {
    QTemporaryDir data;
    QProcess process;
    QString url, email, password;
    bool start() {
        const QByteArray other = qgetenv("SYNC_BENCH_PLATFORM");
        process.setProgram(other.isEmpty() ? QStringLiteral(CUTIVO_PLATFORM_EXE)
                                           : QString::fromLocal8Bit(other));
        process.setArguments({"--port", "0", "--data", data.path(), "--demo"});
        process.start();
        while (email.isEmpty() && process.waitForReadyRead(60000)) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                if (line.startsWith("listening ")) {
                    url = line.mid(10);
                } else if (line.startsWith("demo doctor ")) {
                    email = line.section(' ', 2, 2);
                    password = line.section(' ', 3, 3);
                }
            }
        }
        return !email.isEmpty();
    }
    ~Platform() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

bool login(const Platform& platform) {
    bool done = false;
    bool ok = false;
    ServerRequest::authenticateUsingEmail(platform.email, platform.password, false,
                                          [&](bool success, const QVariant&) {
                                              done = true;
                                              ok = success;
                                          });
    waitUntil([&] { return done; });
    return ok;
}

// One request as the client sent it, enough to send it again with another client.
struct Recorded {
    std::string method;
    std::string target; // path and query
    std::string json;   // JSON body, or empty
    httplib::MultipartFormDataItems parts;
    bool multipart = false;
};

std::string textOf(const QJsonValue& value) {
    if (value.isBool()) {
        return value.toBool() ? "true" : "false";
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', 17).toStdString();
    }
    return value.toString().toStdString();
}

Recorded record(const PlatformClient::SentRequest& sent) {
    Recorded r;
    r.method = sent.method.toStdString();
    r.target = sent.url.path(QUrl::FullyEncoded).toStdString();
    if (sent.url.hasQuery()) {
        r.target += "?" + sent.url.query(QUrl::FullyEncoded).toStdString();
    }
    r.json = sent.jsonBody.toStdString();
    if (sent.call != nullptr && sent.call->form == PlatformCall::Form::Multipart) {
        r.multipart = true;
        for (auto it = sent.call->body.constBegin(); it != sent.call->body.constEnd(); ++it) {
            r.parts.push_back({it.key().toStdString(), textOf(it.value()), "", ""});
        }
        for (auto it = sent.call->params.cbegin(); it != sent.call->params.cend(); ++it) {
            r.parts.push_back(
                {it.key().toStdString(), it.value().toString().toStdString(), "", ""});
        }
        if (!sent.call->fileBytes.isEmpty()) {
            r.parts.push_back({sent.call->filePartName.toStdString(),
                               sent.call->fileBytes.toStdString(), "image.jpg", "image/jpg"});
        }
    }
    return r;
}

// A plain client signed in as the demo doctor: its own session cookie and CSRF token.
struct ReplayClient {
    std::unique_ptr<httplib::Client> http;
    httplib::Headers headers;
    bool signIn(const Platform& platform) {
        const QUrl base(platform.url);
        http = std::make_unique<httplib::Client>(base.host().toStdString(), base.port());
        http->set_keep_alive(true);
        http->set_tcp_nodelay(true);
        const QJsonObject body{{"email", platform.email},
                               {"password", platform.password},
                               {"role", 2},
                               {"oldPassword", ""}};
        const std::string path = base.path().toStdString() + "account/auth_user";
        auto answer = http->Post(path.c_str(), QJsonDocument(body).toJson().toStdString(),
                                 "application/json");
        if (!answer || answer->status != 200) {
            return false;
        }
        std::string cookies;
        std::string csrf;
        for (const auto& [name, value] : answer->headers) {
            if (name != "Set-Cookie") {
                continue;
            }
            const std::string pair = value.substr(0, value.find(';'));
            cookies += (cookies.empty() ? "" : "; ") + pair;
            if (pair.rfind("csrftoken=", 0) == 0) {
                csrf = pair.substr(10);
            }
        }
        headers = {{"Cookie", cookies},
                   {"X-CSRFToken", csrf},
                   {"Accept", "application/json"},
                   {"referer", platform.url.toStdString()}};
        return true;
    }
    bool send(const Recorded& r) {
        auto answer = r.method == "GET" ? http->Get(r.target.c_str(), headers)
                      : r.multipart
                          ? http->Post(r.target.c_str(), headers, r.parts)
                          : http->Post(r.target.c_str(), headers, r.json, "application/json");
        return answer && answer->status >= 200 && answer->status < 500;
    }
};

// Sends the requests again, on `connections` keep-alive connections; seconds, or -1 when a
// request failed.
double replay(const Platform& platform, const std::vector<Recorded>& requests, int connections) {
    std::vector<ReplayClient> clients(static_cast<size_t>(connections));
    for (ReplayClient& client : clients) {
        if (!client.signIn(platform)) {
            return -1;
        }
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (ReplayClient& client : clients) {
        threads.emplace_back([&] {
            for (size_t i = next++; i < requests.size(); i = next++) {
                if (!client.send(requests[i])) {
                    ok = false;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return ok ? static_cast<double>(timer.nsecsElapsed()) / 1e9 : -1;
}

QImage picture(int seed) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(220, 185 + seed % 20, 165));
    QPainter painter(&image);
    painter.setBrush(QColor(60 + seed % 50, 35, 25));
    painter.drawEllipse(QPoint(80, 60), 10 + seed % 8, 9);
    return image;
}

// Uploads a generated practice in passes until nothing is due; measures the first full pass of
// 1,000 due records separately.
void BM_UploadPassAndInitialDownload(benchmark::State& state) {
    for (auto _ : state) {
        Platform platform;
        if (!platform.start()) {
            state.SkipWithError("the platform did not start");
            return;
        }
        PlatformClient::shared().setBaseUrl(QUrl(platform.url));
        test::TestStore upload;
        BenchSession session(upload.context());
        HandleServerRequestMac handler;
        ServerRequest::setSession(&session);
        ServerRequest::setServerRequestHandler(&handler);
        QObject::connect(&upload.context(), &ManagedObjectContext::objectsDidChange,
                         [](const ObjectsChange& change) { ChangeTracker::handleDataModelChange(change); });
        if (!login(platform)) {
            state.SkipWithError("login failed");
            return;
        }
        Doctor* doctor = session.currentDoctor();
        QList<Patient*> patients;
        for (int p = 0; p < kPatients; ++p) {
            auto* patient = Patient::patientWithEmail(QStringLiteral("bench%1@example.org").arg(p), "", upload.context());
            patient->setFirstName(QStringLiteral("Bench%1").arg(p));
            patient->setLastName(QStringLiteral("Patient"));
            patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
            patients << patient;
        }
        upload.context().save();
        upload.context().processPendingChanges();
        UploadPass& pass = UploadPass::shared();
        auto runPass = [&] {
            pass.syncEntities();
            waitUntil([&] { return pass.inFlight() == 0; });
            upload.context().processPendingChanges();
        };
        runPass(); // the patients
        int seed = 0;
        for (Patient* patient : patients) {
            for (int m = 0; m < kMolesPerPatient; ++m) {
                auto* mole = Mole::moleWithBodySite("Back", QString::number(m), patient, upload.context());
                auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, upload.context());
                for (int i = 0; i < kImagesPerMole; ++i) {
                    Image::imageWithNSImage(picture(seed++), QDateTime::currentDateTimeUtc(), "", "", checkup,
                                            i % 2, upload.context());
                }
            }
        }
        upload.context().save();
        upload.context().processPendingChanges();
        runPass(); // moles
        runPass(); // checkups
        // The measured pass: 1,000 due images (the rest follow in the next pass).
        const quint64 requestsBefore = PlatformClient::shared().requestsSent();
        std::vector<Recorded> uploadRequests;
        PlatformClient::shared().setRequestObserver([&](const PlatformClient::SentRequest& sent) {
            uploadRequests.push_back(record(sent));
        });
        QElapsedTimer timer;
        timer.start();
        int answered = 0;
        auto counter = QObject::connect(&pass, &UploadPass::recordAnswered,
                                        [&](bool, const QString&) { ++answered; });
        QList<ManagedObject*> due;
        for (ManagedObject* image : upload.context().fetch({"Image", "synced = 0", {}})) {
            if (due.size() < 1000) {
                due << image;
            }
        }
        for (ManagedObject* image : due) {
            pass.syncEntity(image);
        }
        waitUntil([&] { return pass.inFlight() == 0; });
        QObject::disconnect(counter);
        PlatformClient::shared().setRequestObserver({});
        state.counters["upload_pass_s"] = static_cast<double>(timer.elapsed()) / 1000.0;
        state.counters["upload_requests"] = static_cast<double>(PlatformClient::shared().requestsSent() - requestsBefore);
        state.counters["uploaded"] = answered;
        runPass(); // the remaining images

        // The initial download into an empty store.
        test::TestStore fresh;
        BenchSession freshSession(fresh.context());
        ServerRequest::setSession(&freshSession);
        QObject::connect(&fresh.context(), &ManagedObjectContext::objectsDidChange,
                         [](const ObjectsChange& change) { ChangeTracker::handleDataModelChange(change); });
        if (!login(platform)) {
            state.SkipWithError("second login failed");
            return;
        }
        const quint64 downloadBefore = PlatformClient::shared().requestsSent();
        std::vector<Recorded> downloadRequests;
        PlatformClient::shared().setRequestObserver([&](const PlatformClient::SentRequest& sent) {
            downloadRequests.push_back(record(sent));
        });
        timer.restart();
        const double cpuBefore = threadCpuSeconds();
        const double processCpuBefore = processCpuSeconds();
        const double platformCpuBefore = otherProcessCpuSeconds(platform.process.processId());
        bool finished = false;
        InitialDownload download(freshSession, [&](Patient* p) { freshSession.patient_ = p; });
        QObject::connect(&download, &InitialDownload::finished, [&](bool) { finished = true; });
        QObject::connect(&download, &InitialDownload::failed, [&](const QString&) { finished = true; });
        // Where the download's time goes: the seconds each phase began at.
        QStringList phaseTimes;
        QObject::connect(&download, &InitialDownload::phaseChanged,
                         [&](InitialDownload::Phase phase, const QString&) {
                             phaseTimes << QStringLiteral("%1@%2")
                                               .arg(static_cast<int>(phase))
                                               .arg(static_cast<double>(timer.elapsed()) / 1000.0,
                                                    0, 'f', 2);
                         });
        const double monotonicStart = monotonicSeconds();
        download.start();
        waitUntil([&] { return finished; });
        std::fprintf(stderr, "download window (monotonic s): %.3f,%.3f\n", monotonicStart,
                     monotonicSeconds());
        PlatformClient::shared().setRequestObserver({});
        state.counters["download_s"] = static_cast<double>(timer.elapsed()) / 1000.0;
        state.counters["download_main_cpu_s"] = threadCpuSeconds() - cpuBefore;
        // Every thread of this process, and the platform serving it.
        state.counters["download_cpu_s"] = processCpuSeconds() - processCpuBefore;
        state.counters["download_platform_cpu_s"] =
            otherProcessCpuSeconds(platform.process.processId()) - platformCpuBefore;
        state.counters["download_requests"] =
            static_cast<double>(PlatformClient::shared().requestsSent() - downloadBefore);
        state.counters["downloaded_images"] = static_cast<double>(fresh.context().count(FetchRequest::all("Image")));
        state.counters["downloaded_patients"] =
            static_cast<double>(fresh.context().count(FetchRequest::all("Patient")));
        // The limits: the same requests by a plain client (downloads first: the upload
        // replay adds records to the platform).
        // One keep-alive connection: several at once can wait on the platform's few server
        // threads while the client's idle connections hold them.
        const double replayPlatformCpuBefore =
            otherProcessCpuSeconds(platform.process.processId());
        state.counters["download_replay_s"] = replay(platform, downloadRequests, 1);
        state.counters["download_replay_platform_cpu_s"] =
            otherProcessCpuSeconds(platform.process.processId()) - replayPlatformCpuBefore;
        std::fprintf(stderr,
                     "download_s=%.3f download_replay_s=%.3f download_main_cpu_s=%.3f "
                     "download_cpu_s=%.3f download_platform_cpu_s=%.3f "
                     "replay_platform_cpu_s=%.3f phases(phase@s)=%s\n",
                     state.counters["download_s"].value, state.counters["download_replay_s"].value,
                     state.counters["download_main_cpu_s"].value,
                     state.counters["download_cpu_s"].value,
                     state.counters["download_platform_cpu_s"].value,
                     state.counters["download_replay_platform_cpu_s"].value,
                     qPrintable(phaseTimes.join(QLatin1Char(' '))));
        state.counters["upload_replay_s"] = replay(platform, uploadRequests, 1);
        std::fprintf(stderr, "upload_pass_s=%.3f upload_replay_s=%.3f\n",
                     state.counters["upload_pass_s"].value,
                     state.counters["upload_replay_s"].value);
        ServerRequest::setServerRequestHandler(nullptr);
        ServerRequest::setSession(nullptr);
    }
}
BENCHMARK(BM_UploadPassAndInitialDownload)->Unit(benchmark::kSecond)->Iterations(1);

// The first read of 100 thumbnails in a freshly opened store. Arguments: whether the values were
// written one salt pair per value (as before keys were cached: every value derives its own two
// keys) or one per store session (as now), and whether the reader asks for the 100 at once
// (decrypted side by side) or one after the other.
struct ThumbnailStore {
    test::TestStore store;
    QList<qint64> ids;
    explicit ThumbnailStore(bool perValueSalts) {
        auto& context = store.context();
        auto* checkup = context.insert<Checkup>();
        for (int i = 0; i < 100; ++i) {
            auto* image = Image::imageWithNSImage(picture(i), QDateTime::currentDateTimeUtc(), "",
                                                  "", checkup, 1, context);
            image->createThumbnail();
        }
        context.save();
        for (ManagedObject* image : context.fetch(FetchRequest::all("Image"))) {
            ids << image->objectId();
        }
        if (perValueSalts) {
            // Rewritten the way values were written before: fresh salts for every value.
            SqliteDatabase db;
            db.open(store.store->storePath(), false);
            for (qint64 id : ids) {
                const QByteArray tiff = ImageToDataTransformer::tiffRepresentation(
                    picture(static_cast<int>(id)).scaled(100, 75));
                const auto bytes =
                    EncryptedData::encrypt(tiff, QString::fromLatin1(test::kTestPassword));
                db.execute(QStringLiteral("UPDATE \"Z_Image\" SET thumbnail = ? WHERE id = ?"),
                           {*bytes, id});
            }
        }
    }
};

void BM_FirstRead100Thumbnails(benchmark::State& state) {
    const bool perValueSalts = state.range(0) != 0;
    const bool together = state.range(1) != 0;
    ThumbnailStore fixture(perValueSalts);
    for (auto _ : state) {
        fixture.store.reopen(); // a new session: nothing decrypted, no key derived yet
        auto& context = fixture.store.context();
        QList<ManagedObject*> images;
        for (qint64 id : fixture.ids) {
            images << context.existingObject(id);
        }
        if (together) {
            context.prefetchTransformed(images, QStringLiteral("thumbnail"));
        }
        int read = 0;
        for (ManagedObject* image : images) {
            read += static_cast<Image*>(image)->thumbnail().isNull() ? 0 : 1;
        }
        if (read != 100) {
            state.SkipWithError("thumbnails missing");
        }
    }
}
BENCHMARK(BM_FirstRead100Thumbnails)
    ->ArgNames({"per_value_salts", "together"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The limit beside it: the 200 derivations 100 values with their own salts need, on 2 threads.
void BM_Pbkdf2Derivations200On2Threads(benchmark::State& state) {
    const QString password = QString::fromLatin1(test::kTestPassword);
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 100; ++i) {
                    const QByteArray salt = QByteArray::number(t * 1000 + i).leftJustified(8, 'x');
                    benchmark::DoNotOptimize(EncryptedData::deriveKey(password, salt, 1000));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
}
BENCHMARK(BM_Pbkdf2Derivations200On2Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
