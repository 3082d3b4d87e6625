/*
 * Builds a white page for a per-patient screen that this build lacks, stacking at the top the
 * screen's title in large dark blue, the patient's title, and a grey note saying the screen is not
 * available.
 */
#include "ui/PatientPlaceholderVC.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "model/entities/Patient.h"
#include "ui/TextStyles.h"

namespace cutivo {

PatientPlaceholderVC::PatientPlaceholderVC(const QString& screenTitle, Patient* patient,
                                           QWidget* parent)
    : QWidget(parent)
    , screenTitle_(screenTitle)
    , patient_(patient) {
    // The object name matches the id selector in the style sheet, so the white background applies
    // to this widget alone and not to its labels.
    setObjectName(QStringLiteral("PatientPlaceholderVC"));
    // Without this attribute a plain QWidget subclass does not paint a style-sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#PatientPlaceholderVC { background: white; }"));

    auto* title = new QLabel(screenTitle, this);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setFont(TextStyles::regularFont(26));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    // A null patient leaves this label empty instead of dereferencing it.
    auto* name = new QLabel(patient != nullptr ? patient->title() : QString(), this);
    name->setObjectName(QStringLiteral("placeholderPatient"));
    name->setFont(TextStyles::regularFont(20));
    auto* detail = new QLabel(tr("This screen is not part of this build yet."), this);
    detail->setFont(TextStyles::regularFont(15));
    detail->setStyleSheet(QStringLiteral("color: grey;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(name);
    layout->addWidget(detail);
    // The trailing stretch keeps the three labels packed at the top.
    layout->addStretch();
}

} // namespace cutivo
