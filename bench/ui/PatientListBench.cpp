// Patient list speed with 1,000 patients in a store: filling the table (store query, model
// reset, view layout and one paint) and filtering by one more keystroke. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "model/CoreDataFetches.h"
#include "model/LocalStore.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/PatientListController.h"
#include "ui/PatientListModel.h"
#include "ui/PatientListTable.h"

using namespace cutivo;

namespace {

constexpr int kPatients = 1000;

// A store of one doctor with 1,000 own patients, each with a birth date, a last visit and two
// body-part photograph records.
struct PracticeStore {
    // Declared before the store so that it is destroyed after it, since members are destroyed in
    // reverse order and the store lives inside this directory.
    QTemporaryDir dir;
    std::unique_ptr<LocalStore> store;
    Doctor* doctor = nullptr;

    PracticeStore() {
        store = std::make_unique<LocalStore>(
            dir.path(), [] { return std::optional<QString>(QStringLiteral("bench-key")); });
        store->open();
        ManagedObjectContext& context = *store->context();
        doctor = context.insert<Doctor>();
        doctor->setEmail(QStringLiteral("bench@example.org"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Every patient's fields differ by index, so sorting and filtering see 1,000 distinct
        // names, health numbers and dates.
        for (int p = 0; p < kPatients; ++p) {
            auto* patient =
                Patient::patientWithEmail(QStringLiteral("p%1@example.org").arg(p), "", context);
            patient->setFirstName(QStringLiteral("First%1").arg(p));
            patient->setLastName(QStringLiteral("Last%1").arg(p));
            patient->setHealthNo(QStringLiteral("HN-%1").arg(100000 + p));
            patient->setGender(p % 2);
            // Ages run from 20 to 79 years; for example, p = 65 gives 20 + 65 % 60 = 25 years
            // back.
            patient->setBirthDate(now.addDays(-365 * (20 + p % 60)));
            patient->setLastVisitedDate(now.addDays(-(p % 90)));
            // Each patient is owned by the same doctor that dependencies() passes to the fetch
            // below.
            patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
            for (int i = 0; i < 2; ++i) {
                auto* image = context.insert<BodyPartImage>();
                patient->addObject(QStringLiteral("bodyPartImages"), image);
            }
        }
        context.save();
    }

    PatientListController::Dependencies dependencies() {
        PatientListController::Dependencies deps;
        // Captures this, so the returned dependencies rely on the static instance from practice()
        // living until the process ends.
        deps.fetchPatients = [this](int type) {
            return CoreDataFetches::fetchPatientsFromCoreData(*store->context(), doctor, type);
        };
        // Never calls its completion, so only the local store feeds the list.
        deps.platformSearch = [](const QString&, PatientSearch::Completion) {};
        return deps;
    }
};

PracticeStore& practice() {
    // Built on the first call; main makes that call before any benchmark runs, so creating and
    // saving 1,000 patients is never timed.
    static PracticeStore shared;
    return shared;
}

void showTable(PatientListTable& table) {
    table.resize(1400, 760);
    table.show();
    // Lets the show and the first layout finish before a benchmark starts timing.
    QApplication::processEvents();
}

void BM_FillPatientList(benchmark::State& state) {
    PatientListController controller(practice().dependencies());
    PatientListTable table;
    showTable(table);
    for (auto _ : state) {
        controller.reloadFromStore();
        table.patientModel()->setEntries(controller.shownEntries(), false);
        table.doItemsLayout();
        // repaint() paints at once, unlike update(), so the paint falls inside the measured
        // iteration.
        table.viewport()->repaint();
    }
    state.counters["rows"] = table.patientModel()->rowCount();
}
BENCHMARK(BM_FillPatientList)->Unit(benchmark::kMillisecond);

// The field holds "First12" and one more character is typed, as on every keystroke.
void BM_FilterOneKeystroke(benchmark::State& state) {
    PatientListController controller(practice().dependencies());
    controller.reloadFromStore();
    PatientListTable table;
    showTable(table);
    for (auto _ : state) {
        controller.searchTextChanged(QStringLiteral("First12"));
        // The table is brought back to the "First12" results outside the measured time, so each
        // iteration's model reset starts from the same shown rows.
        state.PauseTiming();
        table.patientModel()->setEntries(controller.shownEntries(), false);
        table.viewport()->repaint();
        state.ResumeTiming();
        // Among First0 to First999, "First12" occurs in eleven first names (First12 and First120
        // to First129), and "First123" occurs in one.
        controller.searchTextChanged(QStringLiteral("First123"));
        table.patientModel()->setEntries(controller.shownEntries(), false);
        table.doItemsLayout();
        table.viewport()->repaint();
    }
    // Read after the last iteration, so it counts the rows for "First123".
    state.counters["results"] = static_cast<double>(controller.shownEntries().size());
}
BENCHMARK(BM_FilterOneKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // An explicitly set platform, such as a real display, is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    practice();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
