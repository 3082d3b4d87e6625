#pragma once

#include <QList>
#include <QWidget>
#include <array>
#include <functional>

#include "ui/MakeDiagnosisController.h"

class QCompleter;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace cutivo {

class AppDelegateMac;
class DiagnosisTypeButton;
class MakeDiagnosisDelegate;

// The diagnosis editor of the molebox: the "Clinical" and "Pathology" tabs, the questionnaire
// answers above them and Submit. Shows what its controller decides and forwards the input.
class MakeDiagnosisVC : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPopupDelayMs = 1000;

    // Absent `confirm` and `showError` dependencies become this panel's own alerts.
    MakeDiagnosisVC(Doctor* currentDoctor, MakeDiagnosisController::Dependencies dependencies,
                    QWidget* parent = nullptr);
    // The store, the platform and the phone link of the running application.
    static MakeDiagnosisController::Dependencies forApplication(AppDelegateMac& app);

    void setDelegate(MakeDiagnosisDelegate* delegate) { delegate_ = delegate; }
    void setCheckupList(const QList<Checkup*>& checkups);
    int viewHeight() const;
    // Replaces the file chooser of "Add Attachment" (tests).
    void setAttachmentChooser(std::function<QStringList(QWidget*)> chooser) {
        chooseFiles_ = std::move(chooser);
    }
    MakeDiagnosisController& controller() { return controller_; }

private:
    using Field = MakeDiagnosisController::Field;
    // The diagnosis fields, notes and error label of one tab.
    struct TabFields {
        std::array<QLineEdit*, 3> fields{};
        std::array<QWidget*, 3> fieldRows{};
        std::array<QPushButton*, 3> addButtons{};
        std::array<QCompleter*, 3> completers{};
        QPlainTextEdit* notes = nullptr;
        QLabel* error = nullptr;
    };

    QWidget* buildTabBar();
    QWidget* buildQuestionnaire();
    QWidget* buildClinicalTab();
    QWidget* buildPathologyTab();
    void buildDiagnosisFields(TabFields& tab, QVBoxLayout* layout, const QString& prefix);
    QLabel* sectionLabel(const QString& text);
    QPushButton* submitButton(const QString& name);

    TabFields& activeTab();
    void showModel();
    void rebuildActionButtons();
    void styleVisitButtons();
    void updateRows();
    void showNotes();
    void refreshTypeSelection();
    void rebuildAttachmentRows();
    void reportHeight();
    void reloadQuestionnaire();

    void fieldEdited(Field field, const QString& text);
    void resultsArrived(Field field);
    void resultChosen(Field field, int row);
    void typeChosen(int type);
    void choiceMade(int type, int choice);
    void addAttachments();
    void submit();

    MakeDiagnosisController controller_;
    MakeDiagnosisDelegate* delegate_ = nullptr;
    std::function<QStringList(QWidget*)> chooseFiles_;
    QList<Checkup*> checkups_;
    bool willFirePopup_ = false;
    bool showingNotes_ = false;

    QPushButton* clinicalTab_ = nullptr;
    QPushButton* pathologyTab_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* questionnaire_ = nullptr;
    QVBoxLayout* questionnaireRows_ = nullptr;
    int questionnaireHeight_ = 10;
    QPushButton* clinicalVisit_ = nullptr;
    QPushButton* teleVisit_ = nullptr;
    TabFields clinical_;
    TabFields pathology_;
    DiagnosisTypeButton* referralButton_ = nullptr;
    DiagnosisTypeButton* followUpButton_ = nullptr;
    QVBoxLayout* actionLayout_ = nullptr;
    QList<DiagnosisTypeButton*> actionButtons_;
    QDateTimeEdit* biopsyDate_ = nullptr;
    QDateTimeEdit* resultDate_ = nullptr;
    QVBoxLayout* attachmentRows_ = nullptr;
};

} // namespace cutivo
