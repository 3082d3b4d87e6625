#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

#include "link/StreamImageDelegate.h"
#include "ui/FullSizeImageDownload.h"
#include "ui/ImageCarouselDelegate.h"
#include "ui/ImageViewerDelegate.h"
#include "ui/MakeDiagnosisController.h"
#include "ui/MakeDiagnosisDelegate.h"
#include "ui/MoleListDelegate.h"
#include "ui/MoleboxController.h"
#include "ui/UploadImageDelegate.h"
#include "ui/UploadImageVC.h"

class QPushButton;
class QScrollArea;

namespace cutivo {

class AppDelegateMac;
class DiagnosisListVC;
class Doctor;
class ImageCarouselVC;
class ImageCompareOverlay;
class ImageViewerVC;
class LiveStreamDecoder;
class LiveStreamOverlay;
class MakeDiagnosisVC;
class ManagedObjectContext;
class MoleListVC;
class MoleboxProfileBar;
class ScreenNavigator;

// The record screen of the current patient: the profile summary, the mole list
// with the body map, and for the selected mole its carousel, two image viewers,
// the upload panel, the diagnoses and the diagnosis editor; the side-by-side
// compare and the phone's live camera as overlays. The parent of every part and
// their delegate; decisions are the controller's.
class MoleboxVC : public QWidget,
                  private MoleListDelegate,
                  private ImageViewerDelegate,
                  private ImageCarouselDelegate,
                  private UploadImageDelegate,
                  private MakeDiagnosisDelegate,
                  private StreamImageDelegate {
    Q_OBJECT
public:
    // What the screen is given: the store and records, the outside steps, and
    // where its buttons lead.
    struct Environment {
        ManagedObjectContext* context = nullptr;
        Patient* patient = nullptr;
        Doctor* doctor = nullptr;
        qint64 doctorSsid = -1;
        QUrl platformBase;
        MoleboxController::Dependencies controller;
        MakeDiagnosisController::Dependencies diagnosis;
        FullSizeImageDownload::Downloader downloader = FullSizeImageDownload::platform();
        UploadImageVC::Link uploadLink;
        std::function<void()> openFullBody;
        std::function<void()> editProfile;
        std::function<void()> leave;
        // Makes the screen the receiver of the phone's live pictures, or stops it
        // being one.
        std::function<void(StreamImageDelegate*)> attachStream;
        std::function<void(StreamImageDelegate*)> detachStream;
    };

    explicit MoleboxVC(Environment environment, QWidget* parent = nullptr);
    ~MoleboxVC() override;

    // The molebox of the running application for the patient.
    static Environment forApplication(AppDelegateMac& app, ScreenNavigator& navigator,
                                      Patient* patient);

    Patient* patient() const { return controller_.patient(); }
    MoleboxController& controller() { return controller_; }

    // The mole of the phone's or the window's request, when it is listed here.
    bool selectMole(Mole* mole);
    // The compare the phone asked for; nothing when either image is not this
    // patient's.
    void selectTwoImageCompareAndUpdateUIForImage1SSID(qint64 image1Ssid, const QString& image1Uuid,
                                                       qint64 image2Ssid,
                                                       const QString& image2Uuid);
    void openCompare();
    void closeCompare();
    bool isCompareShown() const;
    bool isStreamShown() const;

    // The parts, for window tests.
    MoleboxProfileBar* profileBar() const { return profileBar_; }
    MoleListVC* moleListVC() const { return moleList_; }
    ImageViewerVC* leftViewer() const { return viewers_[0]; }
    ImageViewerVC* rightViewer() const { return viewers_[1]; }
    ImageCarouselVC* carousel() const { return carousel_; }
    UploadImageVC* uploadPanel() const { return upload_; }
    DiagnosisListVC* diagnosisList() const { return diagnosisList_; }
    MakeDiagnosisVC* diagnosisEditor() const { return editor_; }
    QPushButton* uploadButton() const { return uploadButton_; }
    QPushButton* compareButton() const { return compareButton_; }
    ImageCompareOverlay* compareOverlay() const { return compare_; }
    LiveStreamOverlay* streamOverlay() const { return stream_; }
    QScrollArea* scrollArea() const { return scroll_; }
    Mole* selectedMole() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Mole list.
    void didSelectMole(Mole* mole) override;
    void moleListDidModify(const QList<Mole*>& moleList) override;
    void moleListDidSelectBack() override;
    void moleListDidChangeMapSize(bool enlarged) override;
    // Viewers and carousel.
    void willSelectZoom(ImageViewerVC& viewer) override;
    void didSelectZoom(ImageViewerVC& viewer) override;
    void didDropImageAtFrame(const QRect& frame, Image* image) override;
    void didDropImageAtFrame(const QRect& frame, BodyPartImage* bodyPartImage) override;
    // Upload panel.
    void didSelectCancel() override;
    void didSelectDoneWithNSImage(const QList<QImage>& images, int imageType,
                                  const QStringList& metadata,
                                  const QList<QDateTime>& creationDates) override;
    // Diagnosis editor.
    void didUpdateHeight(int height) override;
    void didSubmitDiagnosis() override;
    // Live stream.
    void streamImageReceived(const QByteArray& encodedPicture) override;
    void streamStopped() override;

    QWidget* buildImageArea(QWidget* parent);
    void observeNotifications();
    void createMoleListForPatient();
    void selectDefaultMole();
    void selectMoleAndUpdateUI(Mole* mole);
    void loadMoleRecords(Mole* mole);
    void setInitialImageViewerImages(bool override);
    void updateCompareButton();
    void showUploadPanel();
    void refreshNamed(const QVariantMap& userInfo);
    void imageArrived(const QVariantMap& userInfo);
    void fillCompare();
    void editorFocused(QWidget* now);
    void placeOverlays();
    // Gives the mole list column the height the controller decides for the map's size.
    void fitMoleListColumn();
    void release();

    Environment env_;
    MoleboxController controller_;
    QList<Image*> images_; // the selected mole's, newest first
    bool released_ = false;
    bool mapEnlarged_ = false;

    MoleboxProfileBar* profileBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MoleListVC* moleList_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
    QPushButton* compareButton_ = nullptr;
    UploadImageVC* upload_ = nullptr;
    ImageCarouselVC* carousel_ = nullptr;
    ImageViewerVC* viewers_[2] = {nullptr, nullptr};
    DiagnosisListVC* diagnosisList_ = nullptr;
    MakeDiagnosisVC* editor_ = nullptr;
    ImageCompareOverlay* compare_ = nullptr;
    LiveStreamOverlay* stream_ = nullptr;
    LiveStreamDecoder* decoder_ = nullptr;
    QMetaObject::Connection focusWatch_;
};

} // namespace cutivo
