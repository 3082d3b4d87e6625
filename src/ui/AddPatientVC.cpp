/*
 * Builds the patient profile screen as a scrollable white card of labelled rows, with Delete,
 * Cancel and Save in the header, and shapes it for one mode. The constructor builds the form and
 * the buttons before `applyMode`, which sets the mode's texts, hides rows, marks required labels
 * and fills the widgets through `showFields`. `fields` reads the widgets back into a
 * `PatientProfileForm::Fields`, which `saveAction` turns into a profile for
 * `PatientProfileWriter`. After a successful save, a timer pops this screen and opens the molebox
 * for the saved patient. Tab and Backtab in the line edits are intercepted to walk `focusOrder_`,
 * skipping disabled or hidden fields.
 */
#include "ui/AddPatientVC.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppDelegateMac.h"
#include "app/PatientProfileWriter.h"
#include "core/DataStorage.h"
#include "core/NamedColors.h"
#include "log/Log.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "ui/BusyIndicator.h"
#include "ui/ButtonToggleView.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// Pixel widths: the label column, each boxed field (the date parts are narrowed afterwards), and
// the card's maximum.
constexpr int kLabelWidth = 300;
constexpr int kFieldWidth = 480;
constexpr int kCardWidth = 900;
constexpr int kLabelPointSize = 16;

// A stored value outside the vocabulary shows as "-".
int validIndex(const QComboBox& box, int index) {
    // For example, with five items a stored index of 7 or -1 both become 0.
    return index >= 0 && index < box.count() ? index : 0;
}

} // namespace

AddPatientVC::AddPatientVC(AppDelegateMac& app, ScreenNavigator& navigator, Mode mode,
                           QWidget* parent)
    : QWidget(parent)
    , app_(app)
    , navigator_(navigator)
    , mode_(mode) {
    // `applyMode` dereferences the current patient in edit mode, so an edit request with no
    // patient falls back to a new one here, before anything reads `mode_`.
    if (mode_ == Mode::EditPatient && app_.currentPatient() == nullptr) {
        LOG_WARNING("Edit profile without a current patient: adding a new patient");
        mode_ = Mode::NewPatient;
    }
    setObjectName(QStringLiteral("AddPatientVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#AddPatientVC { background: %1; }")
                      .arg(NamedColors::grayBackgroundColor().name()));

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("profileTitle"));
    title_->setFont(TextStyles::regularFont(26));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Only the viewport is made see-through: a style sheet reaching the scroll bars would
    // replace their native drawing.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // `buildForm` creates every form widget that `applyMode` touches.
    scroll->setWidget(buildForm());
    scroll->setMaximumWidth(kCardWidth + 24);

    // The buttons sit in the header, clear of the floating link badge at the bottom.
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(buildButtons());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 20);
    layout->setSpacing(16);
    layout->addLayout(header);
    // Once the scroll area reaches its maximum width, the zero-stretch spacer takes the rest of
    // the row, so the card stays at the left.
    auto* body = new QHBoxLayout;
    body->addWidget(scroll, 1);
    body->addStretch(0);
    layout->addLayout(body, 1);

    // Runs last, because it needs the form rows, the labels and the Save and Delete buttons to
    // exist.
    applyMode();
}

QWidget* AddPatientVC::buildForm() {
    auto* page = new QWidget;
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new QWidget;
    card->setMaximumWidth(kCardWidth);
    // The card is top-aligned so a short form does not stretch vertically inside the scroll area.
    pageLayout->addWidget(card, 1, Qt::AlignTop);
    pageLayout->addStretch(0);
    card->setObjectName(QStringLiteral("profileCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#profileCard { background: white; border: 1px solid %1;"
                                       " border-radius: 8px; }")
                            .arg(NamedColors::lightGrayBorder().name()));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(32, 24, 32, 24);
    rows->setSpacing(10);

    formType_ = new QComboBox;
    formType_->addItems(PatientProfileForm::formTypeTexts());
    auto* formTypeBox = new QWidget;
    TextStyles::styleContainerView(formTypeBox, formType_, QString(), TextStyles::regularFont(16));
    formTypeBox->setFixedWidth(kFieldWidth);
    // The row is kept so `applyMode` can show it only for a new patient.
    formTypeRow_ = addRow(rows, rowLabel(QString()), formTypeBox);

    // `lineEdit` overwrites this out-parameter on every call with the new field's wrapper, which
    // is added to a row straight away.
    QWidget* box = nullptr;
    email_ = lineEdit(QString(), &box);
    emailLabel_ = rowLabel(QString());
    addRow(rows, emailLabel_, box);
    firstName_ = lineEdit(QString(), &box);
    firstNameLabel_ = rowLabel(QString());
    addRow(rows, firstNameLabel_, box);
    lastName_ = lineEdit(QString(), &box);
    lastNameLabel_ = rowLabel(QString());
    addRow(rows, lastNameLabel_, box);
    healthId_ = lineEdit(QString(), &box);
    healthIdLabel_ = rowLabel(QString());
    // Rows collected in `patientRows_` are hidden in the doctor profile, which keeps only the
    // e-mail and name rows.
    patientRows_ << addRow(rows, healthIdLabel_, box);
    phone_ = lineEdit(QString(), &box);
    patientRows_ << addRow(rows, rowLabel(tr("Phone Number")), box);

    auto* birth = new QWidget;
    auto* birthLayout = new QHBoxLayout(birth);
    birthLayout->setContentsMargins(0, 0, 0, 0);
    birthLayout->setSpacing(8);
    // Each entry pairs the member to fill with its placeholder, so one loop builds all three date
    // boxes.
    const std::pair<QLineEdit**, const char*> dateParts[] = {
        {&year_, "YYYY"}, {&month_, "MM"}, {&day_, "DD"}};
    for (const auto& [field, placeholder] : dateParts) {
        *field = lineEdit(QString::fromLatin1(placeholder), &box);
        // This replaces the `kFieldWidth` set by `lineEdit`: the year box is 110 pixels wide,
        // month and day are 80.
        box->setFixedWidth(field == &year_ ? 110 : 80);
        birthLayout->addWidget(box);
    }
    // These caps match the placeholders: four digits for the year, two each for month and day.
    year_->setMaxLength(4);
    month_->setMaxLength(2);
    day_->setMaxLength(2);
    birthLayout->addStretch(1);
    patientRows_ << addRow(rows, rowLabel(tr("Date of Birth")), birth);

    gender_ = new ButtonToggleView(tr("Male"), tr("Female"));
    patientRows_ << addRow(rows, rowLabel(tr("Gender")), gender_);

    auto* ethnicityColumn = new QWidget;
    auto* ethnicityLayout = new QVBoxLayout(ethnicityColumn);
    ethnicityLayout->setContentsMargins(0, 0, 0, 0);
    ethnicityLayout->setSpacing(8);
    ethnicity_ = new QComboBox;
    ethnicity_->addItems(PatientProfileForm::ethnicityTexts());
    auto* ethnicityBox = new QWidget;
    TextStyles::styleContainerView(ethnicityBox, ethnicity_, QString(),
                                   TextStyles::regularFont(16));
    ethnicityLayout->addWidget(ethnicityBox);
    // The free-text box sits under the ethnicity list; `ethnicityChosen` enables it only for the
    // "other" choice.
    ethnicityOther_ = lineEdit(tr("Other type of ethnicity"), &box);
    ethnicityLayout->addWidget(box);
    ethnicityColumn->setFixedWidth(kFieldWidth);
    patientRows_ << addRow(rows, rowLabel(tr("Ethnicity")), ethnicityColumn);

    skinType_ = new QComboBox;
    skinType_->addItems(PatientProfileForm::skinTypeTexts());
    auto* skinBox = new QWidget;
    TextStyles::styleContainerView(skinBox, skinType_, QString(), TextStyles::regularFont(16));
    skinBox->setFixedWidth(kFieldWidth);
    patientRows_ << addRow(rows, rowLabel(tr("Skin Type")), skinBox);

    cancerHistory_ = new ButtonToggleView(tr("Yes"), tr("No"));
    patientRows_ << addRow(rows, rowLabel(tr("Melanoma Patient Hx")), cancerHistory_);
    familyCancerHistory_ = new ButtonToggleView(tr("Yes"), tr("No"));
    patientRows_ << addRow(rows, rowLabel(tr("Melanoma Family Hx")), familyCancerHistory_);
    nonMelanomaHistory_ = new ButtonToggleView(tr("Yes"), tr("No"));
    patientRows_ << addRow(rows, rowLabel(tr("Non-Melanoma Patient Hx")), nonMelanomaHistory_);
    invitation_ = new ButtonToggleView(tr("Yes"), tr("No"));
    // Kept separately because the invitation is offered only when a new patient is added.
    invitationRow_ =
        addRow(rows, rowLabel(tr("Invite patient to share and access images?")), invitation_);
    rows->addStretch(1);

    // Tab follows this list, not the on-screen order: the names and Health ID come before e-mail.
    focusOrder_ = {firstName_, lastName_, healthId_, email_,         phone_,
                   year_,      month_,    day_,      ethnicityOther_};
    for (QLineEdit* field : focusOrder_) {
        // The filter lets `eventFilter` take over Tab and Backtab on these fields.
        field->installEventFilter(this);
    }
    // Changing the form type re-marks the required labels at once, with the new index as the form
    // type.
    connect(formType_, &QComboBox::currentIndexChanged, this, &AddPatientVC::markRequired);
    connect(ethnicity_, &QComboBox::currentIndexChanged, this, &AddPatientVC::ethnicityChosen);
    for (QComboBox* box : {formType_, ethnicity_, skinType_}) {
        // A styled combo box loses the platform arrow, so the drop-down part is styled too.
        box->setStyleSheet(
            QStringLiteral("QComboBox { background: white; color: %1; border: none;"
                           " padding: 4px 6px; }"
                           " QComboBox::drop-down { subcontrol-origin: padding;"
                           " subcontrol-position: center right; width: 22px; border: none; }"
                           " QComboBox::down-arrow { image: url(:/ui/icons/chevron_down.png);"
                           " width: 12px; height: 12px; }")
                .arg(NamedColors::darkBlue().name()));
    }
    return page;
}

QWidget* AddPatientVC::buildButtons() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    save_ = new QPushButton(bar);
    save_->setObjectName(QStringLiteral("saveButton"));
    TextStyles::styleFilledButton(save_, QString(), Qt::white, NamedColors::turquoiseColor(),
                                  TextStyles::regularFont(18));
    delete_ = new QPushButton(bar);
    delete_->setObjectName(QStringLiteral("deleteButton"));
    TextStyles::styleFilledButton(delete_, tr("Delete Patient"), Qt::white,
                                  NamedColors::redNevaloColor(), TextStyles::regularFont(18));
    cancel_ = new QPushButton(bar);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    TextStyles::styleFilledButton(cancel_, tr("Cancel"), NamedColors::darkBlue(),
                                  NamedColors::lighterSelectionGray(), TextStyles::regularFont(18));
    // The spinner stays hidden until a save starts; then it takes the place of Save and Delete.
    busy_ = new BusyIndicator(36, bar);
    busy_->hide();
    layout->addWidget(busy_);
    layout->addWidget(delete_);
    layout->addWidget(cancel_);
    layout->addWidget(save_);

    // Cancel leaves without saving anything; typed values are simply discarded with the screen.
    connect(cancel_, &QPushButton::clicked, this,
            [this] { navigator_.popCurrentVCAnimated(true); });
    connect(save_, &QPushButton::clicked, this, &AddPatientVC::saveAction);
    connect(delete_, &QPushButton::clicked, this, &AddPatientVC::deleteAction);
    return bar;
}

// Returns the bare field and, through `container`, the fixed-width styled box around it; the box
// is what goes into a row.
QLineEdit* AddPatientVC::lineEdit(const QString& placeholder, QWidget** container) {
    auto* field = new QLineEdit;
    *container = new QWidget;
    TextStyles::styleContainerView(*container, field, placeholder);
    (*container)->setFixedWidth(kFieldWidth);
    return field;
}

// Rich text, so that the markup from `TextStyles::attributedText` is rendered and not shown
// literally.
QLabel* AddPatientVC::rowLabel(const QString& text) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setText(TextStyles::attributedText(text, NamedColors::darkBlue(),
                                              TextStyles::regularFont(kLabelPointSize)));
    label->setFixedWidth(kLabelWidth);
    label->setWordWrap(true);
    // Level with the text inside the boxed fields.
    label->setContentsMargins(0, 10, 0, 0);
    return label;
}

// Returns the row widget so callers can keep it and hide the whole row by mode.
QWidget* AddPatientVC::addRow(QVBoxLayout* layout, QLabel* label, QWidget* control) {
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);
    rowLayout->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
    rowLayout->addWidget(control, 0, Qt::AlignLeft);
    rowLayout->addStretch(1);
    layout->addWidget(row);
    return row;
}

void AddPatientVC::applyMode() {
    // Title, Save caption and e-mail label come from `PatientProfileForm` for the current mode.
    const PatientProfileForm::Texts texts = PatientProfileForm::textsFor(mode_);
    title_->setText(texts.title);
    save_->setText(texts.saveButton);
    emailLabel_->setText(TextStyles::attributedText(texts.emailLabel, NamedColors::darkBlue(),
                                                    TextStyles::regularFont(kLabelPointSize)));
    // Form type and invitation only apply to a new patient, Delete only to an existing one, and
    // the doctor profile has no patient rows and no Save.
    formTypeRow_->setVisible(mode_ == Mode::NewPatient);
    invitationRow_->setVisible(mode_ == Mode::NewPatient);
    delete_->setVisible(mode_ == Mode::EditPatient);
    for (QWidget* row : patientRows_) {
        row->setVisible(mode_ != Mode::DoctorProfile);
    }
    save_->setVisible(mode_ != Mode::DoctorProfile);
    // Outside new-patient mode, -1 makes `markRequired` use default marks, not those of a form
    // type.
    markRequired(mode_ == Mode::NewPatient ? formType_->currentIndex() : -1);

    switch (mode_) {
    case Mode::NewPatient:
        // Empty default fields put a new patient's form in a blank state, with both lists back at
        // index 0.
        showFields({});
        break;
    case Mode::EditPatient:
        showFields(PatientProfileForm::fieldsFrom(*app_.currentPatient()));
        break;
    case Mode::DoctorProfile:
        if (Doctor* doctor = app_.currentDoctor(false)) {
            // Fills the names and e-mail from the signed-in doctor; without one the fields stay
            // empty and only a warning is logged.
            showFields(PatientProfileForm::fieldsFromUser(*doctor));
        } else {
            LOG_WARNING("Doctor profile without a signed-in doctor");
        }
        // The doctor's names and e-mail are shown but cannot be edited or reached with focus.
        for (QLineEdit* field : {firstName_, lastName_, email_}) {
            field->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
        }
        break;
    }
}

void AddPatientVC::showFields(const PatientProfileForm::Fields& fields) {
    email_->setText(fields.email);
    firstName_->setText(fields.firstName);
    lastName_->setText(fields.lastName);
    healthId_->setText(fields.healthId);
    phone_->setText(fields.phone);
    year_->setText(fields.year);
    month_->setText(fields.month);
    day_->setText(fields.day);
    gender_->setSelectedIndex(fields.gender);
    // Stored indices outside a list's range fall back to item 0 instead of leaving the box with no
    // selection.
    ethnicity_->setCurrentIndex(validIndex(*ethnicity_, fields.ethnicityIndex));
    // Called directly because `setCurrentIndex` does not signal when the index is unchanged, so
    // the "other" box's enabled state could otherwise go stale.
    ethnicityChosen(ethnicity_->currentIndex());
    // Runs after `ethnicityChosen`, replacing the text it kept with the stored value as filtered
    // for the chosen index.
    ethnicityOther_->setText(PatientProfileForm::ethnicityOtherAfterChoice(
        ethnicity_->currentIndex(), fields.ethnicityOther));
    skinType_->setCurrentIndex(validIndex(*skinType_, fields.skinTypeIndex));
    cancerHistory_->setSelectedIndex(fields.cancerHistory);
    familyCancerHistory_->setSelectedIndex(fields.familyCancerHistory);
    nonMelanomaHistory_->setSelectedIndex(fields.nonMelanomaCancerHistory);
}

// Reads the widgets as they are, with no checks; validation is left to `PatientProfileForm` and
// the writer.
PatientProfileForm::Fields AddPatientVC::fields() const {
    PatientProfileForm::Fields fields;
    fields.email = email_->text();
    fields.firstName = firstName_->text();
    fields.lastName = lastName_->text();
    fields.healthId = healthId_->text();
    fields.phone = phone_->text();
    fields.year = year_->text();
    fields.month = month_->text();
    fields.day = day_->text();
    fields.gender = gender_->selectedIndex();
    fields.ethnicityIndex = ethnicity_->currentIndex();
    fields.ethnicityOther = ethnicityOther_->text();
    fields.skinTypeIndex = skinType_->currentIndex();
    fields.cancerHistory = cancerHistory_->selectedIndex();
    fields.familyCancerHistory = familyCancerHistory_->selectedIndex();
    fields.nonMelanomaCancerHistory = nonMelanomaHistory_->selectedIndex();
    return fields;
}

void AddPatientVC::markRequired(int formType) {
    PatientProfileForm::RequiredMarks marks;
    // Negative means no form type applies, which leaves the default-constructed marks.
    if (formType >= 0) {
        // Assumes the combo items are in the same order as `FormType`, since the index is cast
        // directly.
        marks = PatientProfileForm::requiredMarksFor(
            static_cast<PatientProfileForm::FormType>(formType));
    }
    const QFont font = TextStyles::regularFont(kLabelPointSize);
    auto label = [&](const QString& text, bool required) {
        return required ? TextStyles::attributedRequiredText(text, NamedColors::darkBlue(), font)
                        : TextStyles::attributedText(text, NamedColors::darkBlue(), font);
    };
    // Both name labels share one `names` mark; the e-mail label is not re-marked here.
    firstNameLabel_->setText(label(tr("First Name"), marks.names));
    lastNameLabel_->setText(label(tr("Last Name"), marks.names));
    healthIdLabel_->setText(label(tr("Health ID"), marks.healthId));
}

void AddPatientVC::ethnicityChosen(int index) {
    // Any index that `PatientProfileForm` does not treat as "other" disables the free-text box.
    const bool other = PatientProfileForm::isOtherEthnicityIndex(index);
    ethnicityOther_->setEnabled(other);
    // The current text passes through `ethnicityOtherAfterChoice`, so the box's content follows
    // the new choice.
    ethnicityOther_->setText(
        PatientProfileForm::ethnicityOtherAfterChoice(index, ethnicityOther_->text()));
}

bool AddPatientVC::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* field = qobject_cast<QLineEdit*>(watched);
        // Only Tab and Backtab on a line edit are taken over; every other key and event goes to
        // the base class.
        if (field != nullptr && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
            moveFocus(field, key == Qt::Key_Tab);
            // Returning true consumes the key, so Qt's own focus chain does not move focus a
            // second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Walks `focusOrder_` as a ring. For example, with nine fields, Tab from `ethnicityOther_` (index
// 8) gives (8 + 1) % 9 = 0, `firstName_`; Backtab from `email_` (index 3) gives (3 + 8) % 9 = 2,
// `healthId_`.
void AddPatientVC::moveFocus(QLineEdit* from, bool forward) {
    const qsizetype count = focusOrder_.size();
    const qsizetype start = focusOrder_.indexOf(from);
    // At most count - 1 steps, so the starting field is never chosen again; if no field qualifies,
    // focus stays where it was.
    for (qsizetype step = 1; step < count; ++step) {
        const qsizetype index = (start + (forward ? step : count - step)) % count;
        QLineEdit* next = focusOrder_[index];
        // Skips fields that are disabled, such as the unused "other" box, and those in rows hidden
        // by the mode.
        if (next->isEnabled() && next->isVisibleTo(this)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void AddPatientVC::saveAction() {
    ManagedObjectContext* context = app_.managedObjectContext();
    // Without an open store nothing changes on screen and the form stays as typed.
    if (context == nullptr) {
        LOG_ERROR("Save patient: the store is not open");
        return;
    }
    // Hiding Save and Delete while the spinner shows means the buttons cannot be pressed again
    // during the save or the delay after it.
    save_->hide();
    delete_->hide();
    busy_->show();
    busy_->startAnimation();
    PatientProfileWriter writer(*context, DataStorage::shared());
    // Null unless editing, so a new-patient save creates a patient rather than changing the
    // current one.
    Patient* editing = mode_ == Mode::EditPatient ? app_.currentPatient() : nullptr;
    SaveFailure failure = SaveFailure::None;
    // The returned patient is stored even when `failure` is set; it is used only on the success
    // path.
    patientToGoTo_ = writer.save(editing, PatientProfileForm::profileFrom(fields()),
                                 app_.currentDoctor(false), invitation_->selectedIndex() == 1,
                                 &failure);
    // On failure Save returns, and Delete returns only in edit mode, matching `applyMode`.
    if (failure != SaveFailure::None) {
        // The form stays with what was typed; the window says why nothing was saved.
        busy_->stopAnimation();
        busy_->hide();
        save_->show();
        delete_->setVisible(mode_ == Mode::EditPatient);
        return;
    }
    // With `this` as context, the timer is dropped if the screen is destroyed before it fires.
    QTimer::singleShot(kOpenMoleboxDelayMs, this, [this] {
        // Both members are read into locals before the pop, so nothing of this object is read
        // after it.
        ScreenNavigator& navigator = navigator_;
        Patient* patient = patientToGoTo_;
        navigator.popCurrentVCAnimated(false);
        navigator.openMolebox(patient);
    });
}

void AddPatientVC::deleteAction() {
    ManagedObjectContext* context = app_.managedObjectContext();
    // Without a store the screen stays open and nothing is removed.
    if (context == nullptr) {
        LOG_ERROR("Delete patient: the store is not open");
        return;
    }
    Patient* patient = app_.currentPatient();
    PatientProfileWriter writer(*context, DataStorage::shared());
    // The current patient is cleared only if the writer reports that the removal worked.
    if (writer.remove(patient)) {
        app_.setCurrentPatient(nullptr);
    }
    // The screen returns to the root whether or not the removal succeeded.
    navigator_.popToRootVC(true);
}

} // namespace cutivo
