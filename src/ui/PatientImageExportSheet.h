#pragma once

#include <QDialog>
#include <functional>

#include "app/PatientImageExport.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace cutivo {

class Patient;

// The window-modal sheet of an image export: a progress bar over the patient's images while
// the files are written, then how many were written and a button to close it.
class PatientImageExportSheet : public QDialog {
    Q_OBJECT
public:
    // Asks for the destination folder; an empty answer cancels.
    using FolderChooser = std::function<QString(QWidget* parent)>;

    // The "Download Images" action: nothing happens when the patient has no image or the
    // chooser is cancelled; otherwise the sheet opens over `parent` and the export runs. The
    // default chooser is a folders-only file dialog with the button "Select".
    static PatientImageExportSheet* exportPatient(QWidget* parent, Patient* patient,
                                                  FolderChooser chooser = {});
    static QString chooseFolder(QWidget* parent);
    // The closing summary for a result.
    static QString summaryText(const PatientImageExport::Result& result);

    QProgressBar* progressBar() const { return progress_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* closeButton() const { return close_; }
    bool isFinished() const { return finished_; }
    const PatientImageExport::Result& result() const { return result_; }

signals:
    void exportFinished();

private:
    PatientImageExportSheet(QWidget* parent, int total);
    void showProgress(int done);
    void showResult(const PatientImageExport::Result& result);

    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* close_;
    bool finished_ = false;
    PatientImageExport::Result result_;
};

} // namespace cutivo
