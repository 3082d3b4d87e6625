#pragma once

#include <QObject>

#include "ui/PatientImageExport.h"

namespace cutivo {

// Runs one export's file writing on the thread pool and reports on the main thread. The job
// deletes itself after `finished`.
class PatientImageExportJob : public QObject {
    Q_OBJECT
public:
    // The plan's pictures must already be loaded.
    PatientImageExportJob(PatientImageExport::Plan plan, QString destination);

    void start();
    int total() const { return static_cast<int>(plan_.entries.size()); }

signals:
    void progressed(int done);
    void finished(cutivo::PatientImageExport::Result result);

private:
    PatientImageExport::Plan plan_;
    QString destination_;
};

} // namespace cutivo
