/*
 * Builds and drives the diagnosis editor widget: a questionnaire strip, a tab bar, and a stacked
 * clinical and pathology page, each with three diagnosis line edits with completers, notes, an
 * error label and a submit button. Each input is forwarded to MakeDiagnosisController, and the
 * widgets are then redrawn from its state through showModel, updateRows, refreshTypeSelection and
 * showNotes. The height given to the delegate is the controller's content height plus the
 * questionnaire's estimated height, reported again after the checkup list, the tab, the
 * attachments or a submit change it. forApplication connects the controller's dependencies to the
 * application's store, server requests and sync.
 */
#include "ui/MakeDiagnosisVC.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>

#include "app/AppDelegateMac.h"
#include "clinical/BiopsyTypeVocabulary.h"
#include "clinical/DiagnosisTypeVocabulary.h"
#include "clinical/FollowUpIntervalVocabulary.h"
#include "core/NamedColors.h"
#include "log/Log.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/QuestionAnswer.h"
#include "sync/PullSync.h"
#include "sync/UploadPass.h"
#include "ui/DiagnosisTypeButton.h"
#include "ui/MakeDiagnosisDelegate.h"
#include "ui/MakeDiagnosisQueries.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// Counted in the height when no answer is pending, even though the questionnaire widget is hidden
// then.
constexpr int kQuestionnaireHiddenHeight = 10;
// Starting height of a shown questionnaire, before any answer rows are added.
constexpr int kQuestionnaireHeaderHeight = 60;
// Width used only to estimate the answers' text heights; the labels themselves are laid out by the
// layout.
constexpr int kQuestionnaireTextWidth = 500;

// QColor::name gives the "#rrggbb" form that the style sheets below take.
QString hexOf(const QColor& color) {
    return color.name();
}

// The placeholder comes first, so the vocabulary value i sits at item i + 1, which is why the
// controller takes the selected index minus 1; for example item 3 gives interval 2.
QStringList intervalItems() {
    QStringList items{QObject::tr("Interval")};
    // Listing stops at the first value the vocabulary rejects.
    for (qint64 i = 0; FollowUpIntervalVocabulary::isInterval(i); ++i) {
        items.append(FollowUpIntervalVocabulary::displayText(i));
    }
    return items;
}

// Same layout as the interval list: placeholder at item 0, biopsy type i at item i + 1.
QStringList biopsyItems() {
    QStringList items{QObject::tr("Select a Type")};
    for (qint64 i = 0; BiopsyTypeVocabulary::isBiopsyType(i); ++i) {
        items.append(BiopsyTypeVocabulary::displayText(i));
    }
    return items;
}

// The height of a text laid out at a width in the regular 16-point font.
int textHeight(const QString& text, int width) {
    // The rectangle is far taller than any answer, so only the width limits the layout and the
    // word-wrapped height comes back unclipped.
    const QFontMetrics metrics(TextStyles::regularFont(16));
    return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

} // namespace

// Leaves `confirm` and `showError` unset; the constructor fills those with dialogs parented to the
// editor. The lambdas hold `app` by reference, so the application object has to outlive the
// controller.
MakeDiagnosisController::Dependencies MakeDiagnosisVC::forApplication(AppDelegateMac& app) {
    MakeDiagnosisController::Dependencies deps;
    deps.searchDiagnosisNames = [](const QString& keyword,
                                   MakeDiagnosisController::Completion done) {
        ServerRequest::searchForDiagnosisTypeWithKeyword(keyword, std::move(done));
    };
    deps.networkDoctors = [&app]() -> QList<Doctor*> {
        ManagedObjectContext* context = app.managedObjectContext();
        return context ? MakeDiagnosisQueries::networkDoctors(*context, app.currentDoctor(false))
                       : QList<Doctor*>{};
    };
    deps.saveStore = [&app] { return app.saveAction(); };
    deps.uploadDiagnosis = [](Diagnosis* diagnosis) {
        // Only success is logged; a failed upload is not reported here.
        UploadPass::shared().syncEntity(diagnosis, [](bool success, const QVariant&) {
            if (success) {
                LOG_INFO("Successful submission");
            }
        });
    };
    deps.syncPhone = [&app] {
        // The sync service may be unset, so it is checked before being called.
        if (app.services().syncEntities) {
            app.services().syncEntities();
        }
    };
    deps.refreshNetwork = [](std::function<void()> done) {
        // The success flag is ignored: `done` runs whether or not the pull worked, so the store is
        // saved and the doctors reloaded either way.
        PullSync::getFromServerNetworkConnectionsWithCompletion(
            [done = std::move(done)](bool, const QVariant&) { done(); });
    };
    return deps;
}

MakeDiagnosisVC::MakeDiagnosisVC(Doctor* currentDoctor,
                                 MakeDiagnosisController::Dependencies dependencies,
                                 QWidget* parent)
    : QWidget(parent)
    , controller_(currentDoctor, [this, &dependencies] {
        if (!dependencies.confirm) {
            dependencies.confirm = [this](const QString& title, const QString& text) {
                // The title also serves as the box text; the question itself goes into the
                // informative text.
                QMessageBox box(QMessageBox::Question, title, title, QMessageBox::NoButton, this);
                box.setInformativeText(text);
                QPushButton* yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
                QPushButton* no = box.addButton(tr("No"), QMessageBox::NoRole);
                // "No" is the default, so pressing Enter keeps the current notes.
                box.setDefaultButton(no);
                box.exec();
                // Closing the box without pressing "Yes" counts as "No".
                return box.clickedButton() == yes;
            };
        }
        if (!dependencies.showError) {
            dependencies.showError = [this](const QString& message) {
                TextStyles::showErrorAlert(this, message);
            };
        }
        return std::move(dependencies);
    }()) {
    // The object name scopes the style-sheet selector to this widget, and WA_StyledBackground lets
    // a plain QWidget paint the style-sheet background.
    setObjectName(QStringLiteral("makeDiagnosis"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#makeDiagnosis { background: %1; }")
                      .arg(hexOf(NamedColors::grayBackgroundColor())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(buildQuestionnaire());
    layout->addWidget(buildTabBar());
    // Page 0 is clinical and page 1 pathology; showModel, rebuildActionButtons and
    // rebuildAttachmentRows rely on that order.
    stack_ = new QStackedWidget(this);
    stack_->addWidget(buildClinicalTab());
    stack_->addWidget(buildPathologyTab());
    layout->addWidget(stack_, 1);

    // The callbacks are set only after all widgets exist, because each of them touches widgets.
    controller_.onResultsChanged = [this](Field field) { resultsArrived(field); };
    controller_.onSubmitted = [this](Diagnosis*) {
        if (delegate_ != nullptr) {
            delegate_->didSubmitDiagnosis();
        }
    };
    controller_.onDoctorsChanged = [this] {
        referralButton_->setItems(controller_.referralDoctorItems());
    };
    // Fills the referral list now; onDoctorsChanged fills it again once refreshNetwork has
    // reloaded the doctors.
    referralButton_->setItems(controller_.referralDoctorItems());
    // Started after onDoctorsChanged is set, so the reload after the network pull reaches the
    // referral button.
    controller_.refreshNetwork();
    // The file dialog sits behind `chooseFiles_`, which addAttachments calls; a cancelled dialog
    // gives an empty list.
    chooseFiles_ = [](QWidget* parentWidget) {
        return QFileDialog::getOpenFileNames(parentWidget, tr("Add Attachment"), QString(),
                                             tr("Images (*.jpg *.jpeg *.png)"));
    };
    // Draws the controller's starting state into the widgets built above.
    showModel();
}

QWidget* MakeDiagnosisVC::buildTabBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    clinicalTab_ = new QPushButton(tr("Clinical"), bar);
    clinicalTab_->setObjectName(QStringLiteral("clinicalTab"));
    pathologyTab_ = new QPushButton(tr("Pathology"), bar);
    pathologyTab_->setObjectName(QStringLiteral("pathologyTab"));
    for (QPushButton* tab : {clinicalTab_, pathologyTab_}) {
        tab->setFont(TextStyles::mediumFont(15));
        tab->setMinimumHeight(36);
        tab->setCursor(Qt::PointingHandCursor);
        row->addWidget(tab, 1);
    }
    // Changing the tab resets the composition, so the page is redrawn, and the height is reported
    // again because the two tabs have different heights.
    connect(clinicalTab_, &QPushButton::clicked, this, [this] {
        controller_.selectClinicalTab();
        showModel();
        reportHeight();
    });
    connect(pathologyTab_, &QPushButton::clicked, this, [this] {
        controller_.selectPathologyTab();
        showModel();
        reportHeight();
    });
    return bar;
}

QWidget* MakeDiagnosisVC::buildQuestionnaire() {
    questionnaire_ = new QWidget(this);
    questionnaire_->setObjectName(QStringLiteral("questionnaire"));
    questionnaireRows_ = new QVBoxLayout(questionnaire_);
    questionnaireRows_->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until reloadQuestionnaire finds pending answers.
    questionnaire_->hide();
    return questionnaire_;
}

QLabel* MakeDiagnosisVC::sectionLabel(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setFont(TextStyles::boldFont(15));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(hexOf(NamedColors::darkBlue())));
    return label;
}

QPushButton* MakeDiagnosisVC::submitButton(const QString& name) {
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    TextStyles::styleFilledButton(button, tr("Submit"), Qt::white, NamedColors::turquoiseColor(),
                                  TextStyles::mediumFont(15));
    button->setMinimumHeight(38);
    connect(button, &QPushButton::clicked, this, &MakeDiagnosisVC::submit);
    return button;
}

// Builds the three diagnosis rows of one tab. Only the secondary and tertiary rows get an add
// button and an "X", and updateRows touches only those two rows.
void MakeDiagnosisVC::buildDiagnosisFields(TabFields& tab, QVBoxLayout* layout,
                                           const QString& prefix) {
    const std::array<QString, 3> addTexts{QString(), tr("+ Add Secondary Diagnosis"),
                                          tr("+ Add Tertitary Diagnosis")};
    const std::array<QString, 3> names{QStringLiteral("Primary"), QStringLiteral("Secondary"),
                                       QStringLiteral("Tertiary")};
    for (int i = 0; i < 3; ++i) {
        const auto field = static_cast<Field>(i);
        if (i > 0) {
            auto* add = new QPushButton(addTexts[i], this);
            add->setObjectName(prefix + QStringLiteral("Add") + names[i]);
            add->setFlat(true);
            add->setFont(TextStyles::regularFont(14));
            add->setCursor(Qt::PointingHandCursor);
            add->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; text-align: left; border: none; }")
                    .arg(hexOf(NamedColors::turquoiseColor())));
            tab.addButtons[i] = add;
            layout->addWidget(add);
            // The handler uses activeTab() rather than `tab`; the clicked button belongs to the
            // page that is on screen, and activeTab() returns that page.
            connect(add, &QPushButton::clicked, this, [this, field] {
                controller_.openRow(field);
                updateRows();
                activeTab().fields[static_cast<int>(field)]->setFocus();
            });
        }
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(row);
        edit->setObjectName(prefix + names[i] + QStringLiteral("Field"));
        edit->setFont(TextStyles::regularFont(15));
        edit->setMinimumHeight(32);
        edit->setPlaceholderText(i == 0 ? tr("Primary diagnosis") : QString());
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; "
                                           "border-radius: 3px; padding: 2px 6px; }")
                                .arg(hexOf(NamedColors::lightGrayBorder())));
        rowLayout->addWidget(edit, 1);
        if (i > 0) {
            auto* close = new QToolButton(row);
            close->setObjectName(prefix + QStringLiteral("Close") + names[i]);
            close->setText(QStringLiteral("X"));
            close->setCursor(Qt::PointingHandCursor);
            rowLayout->addWidget(close);
            connect(close, &QToolButton::clicked, this, [this, field] {
                controller_.closeRow(field);
                // clear() does not emit textEdited, so the cleared text does not start a search;
                // the controller was already told through closeRow.
                activeTab().fields[static_cast<int>(field)]->clear();
                updateRows();
            });
        }
        // The list model starts empty; resultsArrived fills it with the controller's result names.
        // Unfiltered popup completion shows every name the server returned without filtering by
        // the typed prefix.
        auto* completer = new QCompleter(new QStringListModel(this), this);
        completer->setWidget(edit);
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->popup()->setObjectName(prefix + names[i] + QStringLiteral("Choices"));
        connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
                [this, completer, field](const QModelIndex& index) {
                    const auto* proxy =
                        qobject_cast<QAbstractProxyModel*>(completer->completionModel());
                    resultChosen(field, proxy ? proxy->mapToSource(index).row() : index.row());
                });
        // textEdited fires only for the doctor's typing, so the setText calls in showModel and
        // resultChosen do not start a new search.
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { fieldEdited(field, text); });
        tab.fields[i] = edit;
        tab.fieldRows[i] = row;
        tab.completers[i] = completer;
        layout->addWidget(row);
    }
}

QWidget* MakeDiagnosisVC::buildClinicalTab() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("clinicalPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(6);
    layout->addWidget(sectionLabel(tr("Visit Type")));
    auto* visits = new QHBoxLayout();
    clinicalVisit_ = new QPushButton(tr("Clinical Diagnosis (In-Office)"), page);
    clinicalVisit_->setObjectName(QStringLiteral("clinicalVisit"));
    teleVisit_ = new QPushButton(tr("Tele-Consult (eTriage)"), page);
    teleVisit_->setObjectName(QStringLiteral("teleVisit"));
    for (QPushButton* button : {clinicalVisit_, teleVisit_}) {
        button->setMinimumHeight(34);
        button->setFont(TextStyles::regularFont(14));
        button->setCursor(Qt::PointingHandCursor);
        visits->addWidget(button, 1);
    }
    layout->addLayout(visits);
    connect(clinicalVisit_, &QPushButton::clicked, this, [this] {
        controller_.selectClinicalVisit();
        showModel();
    });
    connect(teleVisit_, &QPushButton::clicked, this, [this] {
        controller_.selectTeleVisit();
        showModel();
    });

    layout->addWidget(sectionLabel(tr("Diagnosis")));
    buildDiagnosisFields(clinical_, layout, QStringLiteral("clinical"));

    layout->addWidget(sectionLabel(tr("Action")));
    // The referral and follow-up buttons stay for the life of the page; the other action buttons
    // are rebuilt into `actionLayout_` whenever the visit type changes.
    referralButton_ = new DiagnosisTypeButton(DiagnosisTypeVocabulary::Referral,
                                              {tr("Select a Doctor")}, true, page);
    layout->addWidget(referralButton_);
    connect(referralButton_, &DiagnosisTypeButton::titleClicked, this,
            &MakeDiagnosisVC::typeChosen);
    connect(referralButton_, &DiagnosisTypeButton::choiceMade, this, &MakeDiagnosisVC::choiceMade);
    actionLayout_ = new QVBoxLayout();
    actionLayout_->setSpacing(4);
    layout->addLayout(actionLayout_);

    layout->addWidget(sectionLabel(tr("Follow Up")));
    followUpButton_ =
        new DiagnosisTypeButton(DiagnosisTypeVocabulary::FollowUp, intervalItems(), false, page);
    layout->addWidget(followUpButton_);
    connect(followUpButton_, &DiagnosisTypeButton::choiceMade, this, &MakeDiagnosisVC::choiceMade);

    layout->addWidget(sectionLabel(tr("Notes")));
    clinical_.notes = new QPlainTextEdit(page);
    clinical_.notes->setObjectName(QStringLiteral("clinicalNotes"));
    layout->addWidget(clinical_.notes, 1);
    clinical_.error = new QLabel(page);
    clinical_.error->hide();
    layout->addWidget(clinical_.error);
    layout->addWidget(submitButton(QStringLiteral("clinicalSubmit")));
    return page;
}

QWidget* MakeDiagnosisVC::buildPathologyTab() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pathologyPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(6);
    layout->addWidget(sectionLabel(tr("Diagnosis")));
    buildDiagnosisFields(pathology_, layout, QStringLiteral("pathology"));

    auto* dates = new QHBoxLayout();
    // Each date column has a title and a calendar picker that starts at the current date and time.
    const auto addDate = [this, page, dates](const QString& title, const QString& name) {
        auto* column = new QVBoxLayout();
        column->addWidget(sectionLabel(title));
        auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), page);
        picker->setObjectName(name);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        column->addWidget(picker);
        dates->addLayout(column, 1);
        return picker;
    };
    biopsyDate_ = addDate(tr("Biopsy / Excision Date"), QStringLiteral("biopsyDate"));
    resultDate_ = addDate(tr("Result Date"), QStringLiteral("resultDate"));
    layout->addLayout(dates);
    // Dates are stored in UTC, whatever the picker's local time is.
    connect(biopsyDate_, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& date) { controller_.setBiopsyDate(date.toUTC()); });
    connect(resultDate_, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& date) { controller_.setResultDate(date.toUTC()); });

    layout->addWidget(sectionLabel(tr("Notes")));
    pathology_.notes = new QPlainTextEdit(page);
    pathology_.notes->setObjectName(QStringLiteral("pathologyNotes"));
    layout->addWidget(pathology_.notes, 1);

    layout->addWidget(sectionLabel(tr("Attachments (jpg, png)")));
    auto* add = new QPushButton(tr("Add Attachment"), page);
    add->setObjectName(QStringLiteral("addAttachment"));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &MakeDiagnosisVC::addAttachments);
    layout->addWidget(add, 0, Qt::AlignLeft);
    attachmentRows_ = new QVBoxLayout();
    attachmentRows_->setSpacing(2);
    layout->addLayout(attachmentRows_);
    pathology_.error = new QLabel(page);
    pathology_.error->hide();
    layout->addWidget(pathology_.error);
    layout->addWidget(submitButton(QStringLiteral("pathologySubmit")));

    // Both tabs' notes are styled here because buildClinicalTab has already run by this point; the
    // null check covers a call order where it has not.
    for (QPlainTextEdit* notes : {clinical_.notes, pathology_.notes}) {
        if (notes == nullptr) {
            continue;
        }
        notes->setFont(TextStyles::regularFont(14));
        notes->setMinimumHeight(110);
        notes->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: white; border: 1px solid %1; }")
                .arg(hexOf(NamedColors::lightGrayBorder())));
        connect(notes, &QPlainTextEdit::textChanged, this, [this, notes] {
            // showNotes sets `showingNotes_` while it writes the saved notes, so that write is not
            // taken back as the doctor's edit.
            if (!showingNotes_) {
                controller_.setNotes(notes->toPlainText());
            }
        });
    }
    return page;
}

MakeDiagnosisVC::TabFields& MakeDiagnosisVC::activeTab() {
    // Follows the controller's visit type; the pathology page is active exactly when the visit
    // type is 2.
    return controller_.isPathology() ? pathology_ : clinical_;
}

void MakeDiagnosisVC::setCheckupList(const QList<Checkup*>& checkups) {
    // The list is kept so that reloadQuestionnaire can look up the pending answers again.
    checkups_ = checkups;
    controller_.setCheckupList(checkups);
    reloadQuestionnaire();
    reportHeight();
}

int MakeDiagnosisVC::viewHeight() const {
    return controller_.contentHeight() + questionnaireHeight_;
}

void MakeDiagnosisVC::reportHeight() {
    if (delegate_ != nullptr) {
        delegate_->didUpdateHeight(viewHeight());
    }
}

void MakeDiagnosisVC::reloadQuestionnaire() {
    // Every earlier row is taken out and deleted before the new answers are laid out.
    while (QLayoutItem* item = questionnaireRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<QuestionAnswer*> answers = MakeDiagnosisQueries::pendingAnswers(checkups_);
    questionnaire_->setVisible(!answers.isEmpty());
    if (answers.isEmpty()) {
        questionnaireHeight_ = kQuestionnaireHiddenHeight;
        return;
    }
    auto* header = new QLabel(tr("Submission Questionnaire Answers"), questionnaire_);
    header->setFont(TextStyles::boldFont(16));
    questionnaireRows_->addWidget(header);
    int height = kQuestionnaireHeaderHeight;
    for (const QuestionAnswer* answer : answers) {
        auto* row = new QLabel(questionnaire_);
        row->setWordWrap(true);
        row->setText(TextStyles::attributedTitle(answer->questionText(), answer->answerText(),
                                                 NamedColors::darkBlue(), Qt::darkGray,
                                                 TextStyles::regularFont(16)));
        questionnaireRows_->addWidget(row);
        // Each answer adds its question's and answer's wrapped heights plus 25 for spacing. For
        // example, one answer whose two texts each lay out 20 high gives 60 + 20 + 20 + 25 = 125.
        height += textHeight(answer->questionText(), kQuestionnaireTextWidth) +
                  textHeight(answer->answerText(), kQuestionnaireTextWidth) + 20 + 5;
    }
    questionnaireHeight_ = height;
}

void MakeDiagnosisVC::styleVisitButtons() {
    // Visit type 0 is the tele-consult; every other value draws the in-office button as chosen.
    const bool tele = controller_.model().visitType() == 0;
    const auto style = [](QPushButton* button, bool chosen) {
        const QColor turquoise = NamedColors::turquoiseColor();
        button->setStyleSheet(
            chosen ? QStringLiteral(
                         "QPushButton { background: %1; color: white; border: 1px solid %1; "
                         "border-radius: 4px; padding: 4px 10px; }")
                         .arg(hexOf(turquoise))
                   : QStringLiteral(
                         "QPushButton { background: white; color: %1; border: 1px solid %1; "
                         "border-radius: 4px; padding: 4px 10px; }")
                         .arg(hexOf(turquoise)));
    };
    style(clinicalVisit_, !tele);
    style(teleVisit_, tele);
}

// Deletes the previous action buttons and creates one for each type offered for the visit type,
// apart from follow-up and referral, which have fixed buttons. A type whose control is the biopsy
// drop-down gets the biopsy list; the buttons belong to the clinical page.
void MakeDiagnosisVC::rebuildActionButtons() {
    qDeleteAll(actionButtons_);
    actionButtons_.clear();
    const int visitType = controller_.model().visitType();
    for (const int type : DiagnosisTypeVocabulary::offeredTypes(visitType)) {
        if (type == DiagnosisTypeVocabulary::FollowUp ||
            type == DiagnosisTypeVocabulary::Referral) {
            continue;
        }
        const bool biopsyChooser = DiagnosisTypeVocabulary::control(type, visitType) ==
                                   DiagnosisTypeVocabulary::Control::BiopsyTypeDropDown;
        auto* button = new DiagnosisTypeButton(type, biopsyChooser ? biopsyItems() : QStringList{},
                                               true, stack_->widget(0));
        connect(button, &DiagnosisTypeButton::titleClicked, this, &MakeDiagnosisVC::typeChosen);
        connect(button, &DiagnosisTypeButton::choiceMade, this, &MakeDiagnosisVC::choiceMade);
        actionLayout_->addWidget(button);
        actionButtons_.append(button);
    }
}

// Redraws everything from the controller after a reset: tab styles, the clinical-only widgets, the
// visible page, the field texts, the error label, the type selection, the notes and the rows.
void MakeDiagnosisVC::showModel() {
    const bool pathology = controller_.isPathology();
    const QString active =
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px "
                       "solid %2; border-bottom: none; }")
            .arg(hexOf(NamedColors::darkBlue()), hexOf(NamedColors::lightGrayBorder()));
    const QString inactive =
        QStringLiteral("QPushButton { background: transparent; color: %1; "
                       "border: none; border-bottom: 1px solid %2; }")
            .arg(hexOf(NamedColors::darkBlue()), hexOf(NamedColors::lightGrayBorder()));
    clinicalTab_->setStyleSheet(pathology ? inactive : active);
    pathologyTab_->setStyleSheet(pathology ? active : inactive);
    // The clinical-only widgets are left as they are while the pathology tab is shown; they are
    // rebuilt when the clinical tab is drawn again.
    if (!pathology) {
        styleVisitButtons();
        rebuildActionButtons();
        // The drop-downs go back to their placeholders, matching the reset composition.
        referralButton_->resetChoice();
        followUpButton_->resetChoice();
    }
    stack_->setCurrentIndex(pathology ? 1 : 0);
    TabFields& tab = activeTab();
    for (int i = 0; i < 3; ++i) {
        // setText does not emit textEdited, so restoring the texts starts no search.
        tab.fields[i]->setText(controller_.fieldText(static_cast<Field>(i)));
    }
    tab.error->hide();
    refreshTypeSelection();
    showNotes();
    updateRows();
}

void MakeDiagnosisVC::updateRows() {
    TabFields& tab = activeTab();
    // Row 0 is always shown, so only the secondary and tertiary rows switch between the add button
    // and the field.
    for (int i = 1; i < 3; ++i) {
        const auto state = controller_.rowState(static_cast<Field>(i));
        tab.addButtons[i]->setVisible(state == MakeDiagnosisController::RowState::AddButton);
        tab.fieldRows[i]->setVisible(state == MakeDiagnosisController::RowState::FieldShown);
    }
}

void MakeDiagnosisVC::showNotes() {
    QPlainTextEdit* notes = activeTab().notes;
    // When the text already matches, nothing is written, which leaves the editor's cursor and undo
    // history as they are.
    if (notes->toPlainText() == controller_.model().savedNotes()) {
        return;
    }
    showingNotes_ = true;
    notes->setPlainText(controller_.model().savedNotes());
    showingNotes_ = false;
}

void MakeDiagnosisVC::refreshTypeSelection() {
    const int selected = controller_.selectedTypeButton();
    referralButton_->setSelected(selected == DiagnosisTypeVocabulary::Referral);
    for (DiagnosisTypeButton* button : actionButtons_) {
        button->setSelected(button->type() == selected);
    }
}

void MakeDiagnosisVC::fieldEdited(Field field, const QString& text) {
    // The rows are redrawn after each edit because the row states can change with the field texts.
    controller_.fieldTextChanged(field, text);
    updateRows();
}

void MakeDiagnosisVC::resultsArrived(Field field) {
    QCompleter* completer = activeTab().completers[static_cast<int>(field)];
    // The names are replaced each time results arrive, even when a popup is already scheduled.
    if (auto* names = qobject_cast<QStringListModel*>(completer->model())) {
        names->setStringList(controller_.resultNames(field));
    }
    // Answers that arrive within kPopupDelayMs of each other schedule only one popup; it reads the
    // completer when it fires, so it shows the latest names.
    if (willFirePopup_) {
        return;
    }
    willFirePopup_ = true;
    // The completer is the timer's context, so the popup is dropped if the completer is gone. The
    // popup is also skipped when the field is hidden or the list is empty.
    QTimer::singleShot(kPopupDelayMs, completer, [completer] {
        if (completer->widget() != nullptr && completer->widget()->isVisible() &&
            completer->completionCount() > 0) {
            completer->complete();
        }
    });
    // Clears the flag after the same delay, so the next burst of answers can schedule a new popup.
    QTimer::singleShot(kPopupDelayMs, this, [this] { willFirePopup_ = false; });
}

void MakeDiagnosisVC::resultChosen(Field field, int row) {
    // chooseResult rejects an index past the list, and then nothing is redrawn.
    if (controller_.chooseResult(field, row)) {
        activeTab().fields[static_cast<int>(field)]->setText(controller_.fieldText(field));
        updateRows();
    }
}

void MakeDiagnosisVC::typeChosen(int type) {
    // False means the doctor kept the current notes; the selection and notes then stay as drawn.
    if (controller_.chooseType(type)) {
        refreshTypeSelection();
        showNotes();
    }
}

void MakeDiagnosisVC::choiceMade(int type, int choice) {
    // Routes a drop-down choice by the type of its button; any other type returns without a
    // redraw.
    switch (type) {
    case DiagnosisTypeVocabulary::FollowUp:
        controller_.chooseInterval(choice);
        break;
    case DiagnosisTypeVocabulary::BiopsyExcision:
        controller_.chooseBiopsyType(choice);
        break;
    case DiagnosisTypeVocabulary::Referral:
        if (!controller_.chooseReferralDoctor(choice)) {
            // "No": the drop-down goes back to the doctor the composition still names.
            const int kept = static_cast<int>(
                controller_.doctors().indexOf(controller_.model().referralDoctor()));
            // The combo box's signals are blocked while its index is restored.
            const QSignalBlocker blocker(referralButton_->dropDown());
            referralButton_->dropDown()->setCurrentIndex(kept + 1);
        }
        break;
    default:
        return;
    }
    refreshTypeSelection();
    showNotes();
}

void MakeDiagnosisVC::addAttachments() {
    if (!chooseFiles_) {
        return;
    }
    // The number of files added is not used; the rows are rebuilt from the controller's list,
    // which leaves out unreadable files.
    controller_.addAttachmentFiles(chooseFiles_(this));
    rebuildAttachmentRows();
    reportHeight();
}

void MakeDiagnosisVC::rebuildAttachmentRows() {
    // All rows are rebuilt from the controller's list, so each row's captured index `i` matches
    // its position in that list.
    while (QLayoutItem* item = attachmentRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList names = controller_.attachmentNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* row = new QWidget(stack_->widget(1));
        // Fixed at kAttachmentRowHeight minus 4.
        row->setFixedHeight(MakeDiagnosisController::kAttachmentRowHeight - 4);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 0, 4, 0);
        auto* name = new QLabel(names[i], row);
        name->setFont(TextStyles::regularFont(14));
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removeAttachment%1").arg(i));
        remove->setText(QStringLiteral("✕"));
        remove->setCursor(Qt::PointingHandCursor);
        layout->addWidget(name, 1);
        layout->addWidget(remove);
        // Removing rebuilds the rows at once, so the remaining rows get new indices before the
        // next click.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            controller_.removeAttachment(i);
            rebuildAttachmentRows();
            reportHeight();
        });
        attachmentRows_->addWidget(row);
    }
}

void MakeDiagnosisVC::submit() {
    // A null result means a check failed and showError has already shown why; the form is left as
    // it was so the doctor can correct it.
    if (controller_.submit() == nullptr) {
        return;
    }
    // After a successful submit the controller has reset the composition, so the attachments, the
    // page and the height are redrawn from it.
    rebuildAttachmentRows();
    showModel();
    reportHeight();
}

} // namespace cutivo
