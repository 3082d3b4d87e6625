// Sync against the reference platform: one upload pass of 1,000 due records, then the initial
// download of a generated practice of 50 patients and 2,000 images into an empty store. Run it
// inside scripts/with-test-services.sh (sign-in keeps the login in the key store):
//   build/bench/sync/sync_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "model/TestStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "sync/ChangeTracker.h"
#include "sync/HandleServerRequestMac.h"
#include "sync/InitialDownload.h"
#include "sync/PlatformClient.h"
#include "sync/ServerRequest.h"
#include "sync/SyncSession.h"
#include "sync/UploadPass.h"

using namespace cutivo;

namespace {

constexpr int kPatients = 50;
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
        process.setProgram(QStringLiteral(CUTIVO_PLATFORM_EXE));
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
        timer.restart();
        bool finished = false;
        InitialDownload download(freshSession, [&](Patient* p) { freshSession.patient_ = p; });
        QObject::connect(&download, &InitialDownload::finished, [&](bool) { finished = true; });
        QObject::connect(&download, &InitialDownload::failed, [&](const QString&) { finished = true; });
        download.start();
        waitUntil([&] { return finished; });
        state.counters["download_s"] = static_cast<double>(timer.elapsed()) / 1000.0;
        state.counters["download_requests"] =
            static_cast<double>(PlatformClient::shared().requestsSent() - downloadBefore);
        state.counters["downloaded_images"] = static_cast<double>(fresh.context().count(FetchRequest::all("Image")));
        state.counters["downloaded_patients"] =
            static_cast<double>(fresh.context().count(FetchRequest::all("Patient")));
        ServerRequest::setServerRequestHandler(nullptr);
        ServerRequest::setSession(nullptr);
    }
}
BENCHMARK(BM_UploadPassAndInitialDownload)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
