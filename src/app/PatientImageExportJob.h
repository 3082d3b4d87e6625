#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include "app/PatientImageExport.h"

namespace cutivo {

class ManagedObjectContext;

// Runs one export: pictures are decrypted on the main thread one per event-loop turn, while a
// worker thread makes the folders and writes the files in order; at most a few decrypted
// pictures wait for the worker. Reports on the main thread and deletes itself after
// `finished`.
class PatientImageExportJob : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWaitingPictures = 2;

    PatientImageExportJob(ManagedObjectContext& context, PatientImageExport::Plan plan,
                          QString destination);
    ~PatientImageExportJob() override;

    void start();
    int total() const { return static_cast<int>(plan_.entries.size()); }

signals:
    void progressed(int done);
    void finished(cutivo::PatientImageExport::Result result);

private:
    void loadNext();
    void entryWritten(PatientImageExport::Outcome outcome);
    void finish();

    QPointer<ManagedObjectContext> context_;
    PatientImageExport::Plan plan_;
    QString destination_;
    QString patientFolderPath_;
    QThreadPool writer_;
    int next_ = 0;
    int waiting_ = 0;
    int done_ = 0;
    PatientImageExport::Result result_;
};

} // namespace cutivo
