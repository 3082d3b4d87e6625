/*
 * Shows a white screen with a title and a detail label in place of the patient list. openPatient
 * logs the request and rewrites the detail label with the patient's title, and detail() reads the
 * label back.
 */
#include "ui/PatientListPlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "log/Log.h"
#include "model/entities/Patient.h"
#include "ui/TextStyles.h"

namespace cutivo {

PatientListPlaceholder::PatientListPlaceholder(QWidget* parent)
    : PatientListScreen(parent) {
    // The object name is what the stylesheet selector matches, and WA_StyledBackground makes the
    // widget actually paint that background.
    setObjectName(QStringLiteral("PatientListPlaceholder"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#PatientListPlaceholder { background: white; }"));
    auto* title = new QLabel(tr("Patients"), this);
    title->setFont(TextStyles::regularFont(24));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    detail_ = new QLabel(tr("Patient list (placeholder): the list of patients is not part of "
                            "this build yet."),
                         this);
    detail_->setFont(TextStyles::regularFont(16));
    detail_->setStyleSheet(QStringLiteral("color: grey;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(detail_);
    layout->addStretch();
}

void PatientListPlaceholder::openPatient(Patient* patient) {
    // A null patient gives an empty name, so the label still changes but names no one.
    const QString name = patient != nullptr ? patient->title() : QString();
    LOG_INFO("Patient list placeholder asked to open a patient");
    detail_->setText(tr("Patient list (placeholder): would open %1.").arg(name));
}

QString PatientListPlaceholder::detail() const {
    return detail_->text();
}

} // namespace cutivo
