/*
 * Runs an export plan asynchronously. The main thread reads one picture per event-loop turn
 * through loadNext, and a single-thread pool writes the folders and then the files in submission
 * order. waiting_ counts pictures handed to the writer and not yet reported, and keeps them under
 * kMaxWaitingPictures. Each written entry comes back as a queued call to entryWritten, which
 * tallies it, reports progress and then loads more or finishes. finish emits the result and
 * schedules deletion, and the destructor waits for the writer to drain.
 */
#include "app/PatientImageExportJob.h"

#include <QDir>
#include <QTimer>

#include "model/store/ManagedObjectContext.h"

namespace cutivo {

PatientImageExportJob::PatientImageExportJob(ManagedObjectContext& context,
                                             PatientImageExport::Plan plan, QString destination)
    : context_(&context)
    , plan_(std::move(plan))
    , destination_(std::move(destination))
    , patientFolderPath_(QDir(destination_).filePath(plan_.patientFolder)) {
    // One writer keeps the folders ahead of the files and the files in order.
    writer_.setMaxThreadCount(1);
}

PatientImageExportJob::~PatientImageExportJob() {
    writer_.waitForDone();
}

void PatientImageExportJob::start() {
    // The plan and destination are copied into the task so it does not read the job's members from
    // the worker thread.
    writer_.start([plan = plan_, destination = destination_] {
        PatientImageExport::makeFolders(plan, destination);
    });
    // With no entries, finish is queued behind the folder task, so the folders exist before
    // finished is emitted.
    if (total() == 0) {
        writer_.start([this] {
            QMetaObject::invokeMethod(this, &PatientImageExportJob::finish, Qt::QueuedConnection);
        });
        return;
    }
    loadNext();
}

void PatientImageExportJob::loadNext() {
    // Both the timer and entryWritten call loadNext. Once waiting_ reaches 2 the timer chain
    // stops, and the next written entry restarts it.
    if (next_ >= total() || waiting_ >= kMaxWaitingPictures) {
        return;
    }
    PatientImageExport::Entry entry = plan_.entries[next_++];
    // context_ is a QPointer; if the context is gone the picture stays null and the entry is
    // counted as WithoutData.
    if (context_ != nullptr) {
        entry.picture = PatientImageExport::loadPicture(*context_, entry);
    }
    ++waiting_;
    writer_.start([this, entry, folder = patientFolderPath_] {
        const PatientImageExport::Outcome outcome = PatientImageExport::writeEntry(folder, entry);
        QMetaObject::invokeMethod(
            this, [this, outcome] { entryWritten(outcome); }, Qt::QueuedConnection);
    });
    // The next picture is read in a later turn, so the window stays responsive.
    QTimer::singleShot(0, this, &PatientImageExportJob::loadNext);
}

void PatientImageExportJob::entryWritten(PatientImageExport::Outcome outcome) {
    --waiting_;
    result_.add(outcome);
    emit progressed(++done_);
    // done_ counts written entries, not loaded ones, so finish runs only after the last file is
    // written.
    if (done_ == total()) {
        finish();
        return;
    }
    loadNext();
}

void PatientImageExportJob::finish() {
    emit finished(result_);
    deleteLater();
}

} // namespace cutivo
