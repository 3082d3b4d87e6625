/*
 * Starts an image export from the patient list and shows its progress in a window-modal dialog.
 * exportPatient collects the plan on the calling thread and asks for a folder. It then builds a
 * job and a sheet sized to the job's image count, connects the job's progressed and finished
 * signals to the sheet, opens the sheet and starts the job. showResult records the result, fills
 * the bar, shows the Close button and emits exportFinished.
 */
#include "ui/PatientImageExportSheet.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/PatientImageExportJob.h"
#include "core/NamedColors.h"
#include "log/Log.h"
#include "model/entities/Patient.h"
#include "ui/TextStyles.h"

namespace cutivo {

PatientImageExportSheet* PatientImageExportSheet::exportPatient(QWidget* parent, Patient* patient,
                                                                FolderChooser chooser) {
    // A patient without a store context is skipped, since the job is built on that context.
    if (patient == nullptr || patient->context() == nullptr) {
        return nullptr;
    }
    PatientImageExport::Plan plan = PatientImageExport::collect(*patient);
    // Checked before any chooser runs, so a patient without images never sees a folder dialog.
    if (plan.entries.isEmpty()) {
        LOG_INFO("Export images: the patient has no images");
        return nullptr;
    }
    // A supplied chooser is used instead of the dialog; either one returns empty text on cancel.
    const QString folder = chooser ? chooser(parent) : chooseFolder(parent);
    if (folder.isEmpty()) {
        return nullptr;
    }
    auto* job = new PatientImageExportJob(*patient->context(), std::move(plan), folder);
    // The bar's range is the number of plan entries; each progressed count sets the bar's value.
    auto* sheet = new PatientImageExportSheet(parent, job->total());
    connect(job, &PatientImageExportJob::progressed, sheet, &PatientImageExportSheet::showProgress);
    connect(job, &PatientImageExportJob::finished, sheet, &PatientImageExportSheet::showResult);
    sheet->open();
    job->start();
    return sheet;
}

QString PatientImageExportSheet::chooseFolder(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, tr("Select"));
    dialog.setWindowModality(Qt::WindowModal);
    // A cancelled dialog or one with no selection gives empty text, which exportPatient treats as
    // a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

QString PatientImageExportSheet::summaryText(const PatientImageExport::Result& result) {
    // Example: written 3, failed 1, withoutData 0 gives "3 image files were written. 1 could not
    // be written."
    QString text = result.written == 1 ? tr("1 image file was written.")
                                       : tr("%1 image files were written.").arg(result.written);
    if (result.failed > 0) {
        text += QLatin1Char(' ') + tr("%1 could not be written.").arg(result.failed);
    }
    if (result.withoutData > 0) {
        text += QLatin1Char(' ') + tr("%1 had no picture to export.").arg(result.withoutData);
    }
    return text;
}

PatientImageExportSheet::PatientImageExportSheet(QWidget* parent, int total)
    : QDialog(parent)
    , status_(new QLabel(tr("Exporting..."), this))
    , progress_(new QProgressBar(this))
    , close_(new QPushButton(this)) {
    setObjectName(QStringLiteral("PatientImageExportSheet"));
    setWindowTitle(tr("Export Images"));
    setWindowModality(Qt::WindowModal);
    // The sheet is deleted when it closes, so the pointer that exportPatient returns is valid only
    // until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(440);
    setStyleSheet(QStringLiteral("#PatientImageExportSheet { background: white; }"));

    status_->setObjectName(QStringLiteral("exportStatus"));
    status_->setFont(TextStyles::regularFont(17));
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    // %v and %m in the format are the bar's value and maximum: with a total of 5 and a value of 2
    // it reads "2 of 5 images".
    progress_->setRange(0, total);
    progress_->setValue(0);
    progress_->setFormat(tr("%v of %m images"));
    progress_->setTextVisible(true);
    progress_->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid %1; border-radius: 5px; height: 22px;"
                       " text-align: center; color: %2; background: %3; }"
                       "QProgressBar::chunk { background: %4; border-radius: 4px; }")
            .arg(NamedColors::lightGrayBorder().name(), NamedColors::darkBlue().name(),
                 NamedColors::grayBackgroundColor().name(), NamedColors::turquoiseColor().name()));
    TextStyles::styleFilledButton(close_, tr("Close"), Qt::white, NamedColors::turquoiseColor(),
                                  TextStyles::regularFont(16));
    // Close stays hidden until showResult, so the button cannot dismiss the sheet while files are
    // written.
    close_->hide();
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(16);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addWidget(close_, 0, Qt::AlignRight);
}

void PatientImageExportSheet::showProgress(int done) {
    progress_->setValue(done);
}

void PatientImageExportSheet::showResult(const PatientImageExport::Result& result) {
    result_ = result;
    finished_ = true;
    // Filled to the maximum whatever the last progress value received was.
    progress_->setValue(progress_->maximum());
    status_->setText(summaryText(result));
    status_->setFont(TextStyles::regularFont(15));
    close_->show();
    // Resizes to fit the summary, which may wrap onto more lines than "Exporting...".
    adjustSize();
    close_->setFocus();
    emit exportFinished();
}

} // namespace cutivo
