#pragma once

#include <QHash>
#include <QWidget>

#include "ui/BodyPartSelectionController.h"
#include "ui/UploadBodyPartImageDelegate.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace cutivo {

class AppDelegateMac;
class BodyOutlineView;
class ManagedObjectContext;
class Patient;
class PatientProfileHeader;
class ScreenNavigator;
class UploadBodyPartImageVC;

// The patient's body outlines from the front and back, the left and the right, with a button
// per body part and a badge with the number of its photographs. A body part with photographs
// opens their comparison; "Add Image" turns the buttons into a choice of the body part that new
// photographs show, and the import panel below takes them.
class BodyPartSelectionVC : public QWidget, public UploadBodyPartImageDelegate {
    Q_OBJECT
public:
    using Dependencies = BodyPartSelectionController::Dependencies;

    // The platform download, the save and the upload pass of the running program.
    static Dependencies forApplication(AppDelegateMac& app);

    BodyPartSelectionVC(ScreenNavigator& navigator, ManagedObjectContext& context, Patient* patient,
                        Dependencies dependencies, QWidget* parent = nullptr);

    BodyPartSelectionController& controller() { return controller_; }
    Patient* patient() const { return controller_.patient(); }

    BodyOutlineView* frontBackFacingView() const { return frontBack_; }
    BodyOutlineView* leftFacingView() const { return left_; }
    BodyOutlineView* rightFacingView() const { return right_; }
    // The body-part button of a tag, in whichever view holds it.
    QPushButton* bodyPartButton(qint64 tag) const;
    QLabel* countBadge(qint64 tag) const { return badges_.value(tag); }
    PatientProfileHeader* profileHeader() const { return header_; }
    QPushButton* addImageButton() const { return addButton_; }
    QPushButton* moleboxButton() const { return moleboxButton_; }
    QPushButton* backButton() const { return backButton_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* addImageTitle() const { return addTitle_; }
    UploadBodyPartImageVC* uploadPanel() const { return panel_; }
    QScrollArea* scrollArea() const { return scroll_; }

    void bodyPartSelected(qint64 tag);
    void addImageAction();
    void backAction();
    // Recounts from the store and redraws the badges.
    void fetchCounts();

    void didSelectImagesToBeUploaded(int count) override;
    void didSelectDoneWithNSImage(const QList<QImage>& images, const QStringList& metadata,
                                  const QList<QDateTime>& creationDates) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildOutlines();
    void createTagBodyPartMapping();
    void observeNotifications();
    void showPatient();
    void toggleAddImageViews(bool on);
    void addAlphaColorToBodyParts(bool on);
    void leaveAddImageMode();
    void layoutBadges();
    void refreshBadges();
    void refreshStatus();
    void fitOutlines();
    QList<BodyOutlineView*> outlineViews() const;
    BodyOutlineView* viewFor(qint64 tag) const;

    ScreenNavigator& navigator_;
    BodyPartSelectionController controller_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    PatientProfileHeader* header_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* moleboxButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QLabel* addTitle_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* outlines_ = nullptr;
    BodyOutlineView* frontBack_ = nullptr;
    BodyOutlineView* left_ = nullptr;
    BodyOutlineView* right_ = nullptr;
    UploadBodyPartImageVC* panel_ = nullptr;
    QLabel* panelTitle_ = nullptr;
    // "Front", "Back", "Left", "Right" under the outlines.
    QList<QLabel*> captions_;
    QHash<qint64, QLabel*> badges_;
};

} // namespace cutivo
