#include "ui/PatientImageExportJob.h"

#include <QThreadPool>

namespace cutivo {

PatientImageExportJob::PatientImageExportJob(PatientImageExport::Plan plan, QString destination)
    : plan_(std::move(plan))
    , destination_(std::move(destination)) {}

void PatientImageExportJob::start() {
    // The job outlives the worker: it is deleted by the last call the worker queues.
    QThreadPool::globalInstance()->start([this] {
        const PatientImageExport::Result result =
            PatientImageExport::write(plan_, destination_, [this](int done) {
                QMetaObject::invokeMethod(
                    this, [this, done] { emit progressed(done); }, Qt::QueuedConnection);
            });
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                emit finished(result);
                deleteLater();
            },
            Qt::QueuedConnection);
    });
}

} // namespace cutivo
