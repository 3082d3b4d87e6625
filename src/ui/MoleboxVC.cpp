/*
 * Assembles the patient record screen and routes the events of its parts through the
 * MoleboxController. forApplication wires an Environment of callbacks to the running application,
 * the navigator and the platform sync; the constructor builds the profile bar, the scrollable mole
 * list beside the image area, and the hidden compare and live stream overlays. A non-spontaneous
 * show attaches the live stream and loads the moles, refilling the list again when the
 * controller's callback runs; selecting a mole feeds its checkups, carousel and two viewers.
 * Notification handlers are queued onto the widget's thread and skipped once release has run, and
 * release does its cleanup only on its first call.
 */
#include "ui/MoleboxVC.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/AppDelegateMac.h"
#include "core/NamedColors.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/ServerSocketUtil.h"
#include "log/Log.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/PlatformClient.h"
#include "sync/PullSync.h"
#include "ui/AddPatientVC.h"
#include "ui/DiagnosisListVC.h"
#include "ui/ImageCarouselVC.h"
#include "ui/ImageCompareOverlay.h"
#include "ui/ImageViewerVC.h"
#include "ui/LiveStreamDecoder.h"
#include "ui/LiveStreamOverlay.h"
#include "ui/MakeDiagnosisVC.h"
#include "ui/MoleListVC.h"
#include "ui/MoleboxProfileBar.h"
#include "ui/RecordPicture.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// kContentMargin is both the top margin of the scroll content and the margin handed to
// MoleboxController::moleListHeight, so the two stay in step.
constexpr int kMoleListWidth = 440;
constexpr int kViewerHeight = 460;
constexpr int kCarouselHeight = 200;
constexpr int kBottomRoom = 90;
constexpr int kContentMargin = 12;

// Prefers the picture the viewer already holds; otherwise reads the record's stored picture,
// yielding a null QImage when the record has none.
QImage pictureOf(const ImageViewerVC* viewer) {
    if (viewer->isImageViewerSet()) {
        return viewer->imageViewerImage();
    }
    ManagedObject* image = viewer->currentImage();
    return RecordPicture::hasData(image) ? RecordPicture::picture(image) : QImage();
}

// Converts each Image pointer to its ManagedObject base, the type the carousel takes; only
// pointers are copied.
QList<ManagedObject*> asRecords(const QList<Image*>& images) {
    QList<ManagedObject*> records;
    records.reserve(images.size());
    for (Image* image : images) {
        records.append(image);
    }
    return records;
}

} // namespace

// The callbacks capture app and navigator by reference, so both must outlive the returned
// Environment and any screen built from it.
MoleboxVC::Environment MoleboxVC::forApplication(AppDelegateMac& app, ScreenNavigator& navigator,
                                                 Patient* patient) {
    Environment env;
    env.context = app.managedObjectContext();
    env.patient = patient;
    env.doctor = app.currentDoctor(false);
    // Without a current doctor the SSID stays -1, the same as the Environment default.
    env.doctorSsid = env.doctor != nullptr ? env.doctor->ssid() : -1;
    env.platformBase = PlatformClient::shared().baseUrl();
    env.controller.pullMoles = [](Patient* who, MoleboxController::Done done) {
        PullSync::getFromServerMolesForPatient(
            who, [done = std::move(done)](bool success, const QVariant&) {
                if (!success) {
                    LOG_INFO("The platform download of the patient's moles did not succeed");
                }
                done();
            });
    };
    env.controller.pullTemplates = [](auto done) {
        PullSync::getFromServerDiagnosisTemplatesWithCompletion(
            [done = std::move(done)](bool success, const QVariant& content) {
                done(success, content.toString());
            });
    };
    // Does nothing when the application has no syncEntities service set.
    env.controller.pushSync = [&app] {
        if (app.services().syncEntities) {
            app.services().syncEntities();
        }
    };
    env.controller.saveStore = [&app] { return app.saveAction(); };
    env.diagnosis = MakeDiagnosisVC::forApplication(app);
    env.uploadLink = UploadImageVC::Link::application();
    env.openFullBody = [&navigator, patient] { navigator.openBodyPartSelection(patient); };
    env.editProfile = [&app, &navigator, patient] {
        app.setCurrentPatient(patient);
        navigator.pushViewControllerInMain(
            new AddPatientVC(app, navigator, AddPatientVC::Mode::EditPatient), true);
    };
    env.leave = [&navigator] { navigator.popCurrentVCAnimated(true); };
    // When no server instance exists yet, nothing is attached.
    env.attachStream = [](StreamImageDelegate* delegate) {
        if (ServerSocketUtil* server = ServerSocketUtil::existingInstance()) {
            server->setStreamImageDelegate(delegate);
        }
    };
    env.detachStream = [](StreamImageDelegate* delegate) {
        ServerSocketUtil* server = ServerSocketUtil::existingInstance();
        // Clears the delegate only while this screen is still the one registered, so a screen that
        // has already been replaced does not unhook its successor.
        if (server != nullptr && server->streamImageDelegate() == delegate) {
            server->setStreamImageDelegate(nullptr);
        }
    };
    return env;
}

// controller_ is built from env_ members, which works only because env_ is declared before
// controller_ in the class; that member order must stay.
MoleboxVC::MoleboxVC(Environment environment, QWidget* parent)
    : QWidget(parent)
    , env_(std::move(environment))
    , controller_(*env_.context, env_.patient, env_.controller) {
    setObjectName(QStringLiteral("MoleboxVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#MoleboxVC { background: white; }"));

    profileBar_ = new MoleboxProfileBar(this);
    // Without a patient the bar stays empty.
    if (env_.patient != nullptr) {
        profileBar_->setItems(MoleboxController::profileSummary(*env_.patient));
    }
    // Each Environment callback is optional; an empty std::function makes the button do nothing.
    connect(profileBar_, &MoleboxProfileBar::fullBodyClicked, this, [this] {
        if (env_.openFullBody) {
            env_.openFullBody();
        }
    });
    connect(profileBar_, &MoleboxProfileBar::editClicked, this, [this] {
        if (env_.editProfile) {
            env_.editProfile();
        }
    });

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("moleboxScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("moleboxContent"));
    auto* row = new QHBoxLayout(content);
    // The bottom room lets the viewers' zoom controls scroll clear of the floating link badge.
    row->setContentsMargins(16, kContentMargin, 16, kBottomRoom);
    row->setSpacing(16);
    moleList_ = new MoleListVC(*env_.context, env_.patient, env_.doctorSsid, content);
    moleList_->setFixedWidth(kMoleListWidth);
    moleList_->setDelegate(this);
    row->addWidget(moleList_, 0, Qt::AlignTop);
    row->addWidget(buildImageArea(content), 1, Qt::AlignTop);
    scroll_->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(profileBar_);
    layout->addWidget(scroll_, 1);

    // The overlays are children of the screen itself, not of the scroll content, so placeOverlays
    // can stretch them over the whole screen.
    compare_ = new ImageCompareOverlay(this);
    compare_->hide();
    connect(compare_, &ImageCompareOverlay::closeRequested, this, &MoleboxVC::closeCompare);
    stream_ = new LiveStreamOverlay(this);
    stream_->hide();
    // Closing only hides the overlay and clears its frame; the next streamed picture shows it
    // again.
    connect(stream_, &LiveStreamOverlay::closeRequested, this, [this] {
        stream_->hide();
        stream_->clearFrame();
    });
    decoder_ = new LiveStreamDecoder(this);
    // Frames decoded after the overlay was closed are dropped.
    connect(decoder_, &LiveStreamDecoder::frameDecoded, this, [this](const QImage& frame) {
        if (stream_->isVisible()) {
            stream_->showFrame(frame);
        }
    });

    // The connection is kept so editorFocused and release can disconnect this application-wide
    // focus watch.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { editorFocused(now); });
    observeNotifications();
}

MoleboxVC::~MoleboxVC() {
    release();
}

// Stacks, top to bottom, the upload and compare buttons, the upload panel, the carousel, the two
// viewers, the diagnosis list and the editor.
QWidget* MoleboxVC::buildImageArea(QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* buttons = new QHBoxLayout;
    uploadButton_ = new QPushButton(area);
    uploadButton_->setObjectName(QStringLiteral("uploadImageButton"));
    TextStyles::styleFilledButton(uploadButton_, tr("Upload\nImage"), Qt::white,
                                  NamedColors::turquoiseColor(), TextStyles::mediumFont(13));
    uploadButton_->setFixedSize(120, 64);
    // Enabled only once a mole is selected.
    uploadButton_->setEnabled(false);
    compareButton_ = new QPushButton(area);
    compareButton_->setObjectName(QStringLiteral("compareButton"));
    TextStyles::styleFilledButton(compareButton_, QStringLiteral("A|B"), Qt::white,
                                  NamedColors::darkBlue(), TextStyles::mediumFont(16));
    compareButton_->setFixedSize(80, 64);
    // Shown by updateCompareButton only while both viewers hold an image.
    compareButton_->hide();
    buttons->addWidget(uploadButton_);
    buttons->addWidget(compareButton_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(uploadButton_, &QPushButton::clicked, this, &MoleboxVC::showUploadPanel);
    connect(compareButton_, &QPushButton::clicked, this, &MoleboxVC::openCompare);

    upload_ = new UploadImageVC(area, env_.uploadLink);
    upload_->setObjectName(QStringLiteral("uploadImagePanel"));
    upload_->setDelegate(this);
    upload_->setMinimumHeight(420);
    upload_->hide();
    column->addWidget(upload_);

    carousel_ = new ImageCarouselVC(area);
    carousel_->setDelegate(this);
    carousel_->setFixedHeight(kCarouselHeight);
    column->addWidget(carousel_);

    auto* viewers = new QHBoxLayout;
    viewers->setSpacing(12);
    // Index 0 is the left viewer and index 1 the right; the rest of the screen relies on this
    // order.
    for (int side = 0; side < 2; ++side) {
        viewers_[side] = new ImageViewerVC(area, env_.downloader);
        viewers_[side]->setObjectName(side == 0 ? QStringLiteral("leftViewer")
                                                : QStringLiteral("rightViewer"));
        viewers_[side]->setDelegate(this);
        viewers_[side]->setReadsPicturesInBackground(true);
        viewers_[side]->setFixedHeight(kViewerHeight);
        viewers->addWidget(viewers_[side], 1);
    }
    column->addLayout(viewers);

    diagnosisList_ = new DiagnosisListVC(env_.doctorSsid, env_.platformBase, area);
    column->addWidget(diagnosisList_);
    editor_ = new MakeDiagnosisVC(env_.doctor, env_.diagnosis, area);
    editor_->setDelegate(this);
    // The editor starts at its own view height; didUpdateHeight resizes it later.
    editor_->setFixedHeight(editor_->viewHeight());
    column->addWidget(editor_);
    return area;
}

void MoleboxVC::observeNotifications() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Wraps a handler so it runs on the widget's thread: AutoConnection calls it directly when
    // posted from that thread and queues it otherwise. The screen is checked again inside, because
    // it can be destroyed or released before a queued call runs; the notification is captured by
    // copy for that delay.
    const auto onMain = [this](auto handler) {
        return [self = QPointer<MoleboxVC>(this), handler](const Notification& n) {
            if (self == nullptr) {
                return;
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, handler, n] {
                    if (self != nullptr && !self->released_) {
                        handler(n);
                    }
                },
                Qt::AutoConnection);
        };
    };
    // Both names share one handler, which reloads the moles and may select the mole named in
    // userInfo.
    const auto refresh = onMain([this](const Notification& n) { refreshNamed(n.userInfo); });
    center.addObserver(QString::fromLatin1(notification::kMoleboxRefresh), this, refresh);
    center.addObserver(QString::fromLatin1(notification::kLocalMolebox), this, refresh);
    center.addObserver(QString::fromLatin1(notification::kMoleboxRefreshImages), this,
                       onMain([this](const Notification& n) { imageArrived(n.userInfo); }));
    // A finished compare download can make both viewers show an image, so the button is rechecked
    // and an open overlay refilled.
    center.addObserver(QString::fromLatin1(notification::kTwoImageCompareDownload), this,
                       onMain([this](const Notification&) {
                           updateCompareButton();
                           if (isCompareShown()) {
                               fillCompare();
                           }
                       }));
}

// Opening: the moles from the store, the one platform download, the default
// mole.
void MoleboxVC::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restored window; a released screen
    // never reloads.
    if (event->spontaneous() || released_) {
        return; // the window was restored, not the screen opened
    }
    if (env_.attachStream) {
        env_.attachStream(this);
    }
    // Loads the list and selects a default at once; the controller's callback repeats both when it
    // runs.
    createMoleListForPatient();
    selectDefaultMole();
}

void MoleboxVC::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides, such as minimizing, keep the screen receiving live pictures.
    if (!event->spontaneous() && env_.detachStream) {
        env_.detachStream(this);
    }
}

void MoleboxVC::createMoleListForPatient() {
    QPointer<MoleboxVC> self(this);
    // The QPointer guard lets the callback arrive after the screen is gone or released without
    // touching it.
    controller_.createMoleListForPatient([self] {
        if (self == nullptr || self->released_) {
            return;
        }
        self->moleList_->setMoleList(self->controller_.moleList());
        self->selectDefaultMole();
    });
    // Shows the moles the controller holds now, before the callback refreshes them.
    moleList_->setMoleList(controller_.moleList());
}

void MoleboxVC::selectDefaultMole() {
    // The controller receives the list's current selection to choose from; with no mole at all
    // every mole-dependent part is emptied and upload disabled.
    if (Mole* mole = controller_.defaultMole(moleList_->selectedMole())) {
        selectMoleAndUpdateUI(mole);
    } else {
        images_.clear();
        carousel_->setImageList({});
        diagnosisList_->setCheckupList({});
        editor_->setCheckupList({});
        setInitialImageViewerImages(true);
        uploadButton_->setEnabled(false);
    }
}

Mole* MoleboxVC::selectedMole() const {
    // A list selection the controller does not hold counts as no selection.
    Mole* mole = moleList_->selectedMole();
    return controller_.contains(mole) ? mole : nullptr;
}

bool MoleboxVC::selectMole(Mole* mole) {
    if (!controller_.contains(mole)) {
        return false;
    }
    selectMoleAndUpdateUI(mole);
    return true;
}

void MoleboxVC::selectMoleAndUpdateUI(Mole* mole) {
    loadMoleRecords(mole);
    moleList_->setSelectedMole(mole);
    // Passing true lets the viewers be replaced even when they already hold images.
    setInitialImageViewerImages(true);
    uploadButton_->setEnabled(true);
}

void MoleboxVC::loadMoleRecords(Mole* mole) {
    const QList<Checkup*> checkups = controller_.checkupsOf(mole);
    diagnosisList_->setCheckupList(checkups);
    editor_->setCheckupList(checkups);
    images_ = MoleboxController::carouselImages(mole);
    carousel_->setImageList(asRecords(images_));
}

void MoleboxVC::setInitialImageViewerImages(bool override) {
    // An empty choice leaves both viewers as they are; the compare button is updated either way.
    const auto choice =
        MoleboxController::chooseViewerImages(images_, viewers_[0]->currentImage() != nullptr,
                                              viewers_[1]->currentImage() != nullptr, override);
    if (choice) {
        viewers_[0]->setImageForViewer(choice->left);
        viewers_[1]->setImageForViewer(choice->right);
    }
    updateCompareButton();
}

void MoleboxVC::updateCompareButton() {
    compareButton_->setVisible(viewers_[0]->currentImage() != nullptr &&
                               viewers_[1]->currentImage() != nullptr);
}

// Unlike selectMoleAndUpdateUI, this resets both viewers to placeholders, does not set the list's
// selection again, and passes false so chooseViewerImages does not override.
void MoleboxVC::didSelectMole(Mole* mole) {
    if (!controller_.contains(mole)) {
        return;
    }
    viewers_[0]->setDefaultImageViewerPlaceholder();
    viewers_[1]->setDefaultImageViewerPlaceholder();
    uploadButton_->setEnabled(true);
    loadMoleRecords(mole);
    setInitialImageViewerImages(false);
}

// The store is reread, so the list and default selection follow whatever the list changed.
void MoleboxVC::moleListDidModify(const QList<Mole*>&) {
    controller_.reloadMoles();
    moleList_->setMoleList(controller_.moleList());
    selectDefaultMole();
}

void MoleboxVC::moleListDidSelectBack() {
    // Release runs before leaving so no notification or streamed picture reaches the screen while
    // the navigator pops it.
    release();
    if (env_.leave) {
        env_.leave();
    }
}

// Placing or moving a marker: the list column takes the whole visible height, shown from the
// top, so the enlarged map is as large as the screen allows; afterwards its natural height.
void MoleboxVC::moleListDidChangeMapSize(bool enlarged) {
    mapEnlarged_ = enlarged;
    fitMoleListColumn();
    if (enlarged) {
        scroll_->verticalScrollBar()->setValue(0);
    }
}

// When the controller gives no height, the minimum and maximum are reset so the column returns to
// its natural height.
void MoleboxVC::fitMoleListColumn() {
    const std::optional<int> height = MoleboxController::moleListHeight(
        mapEnlarged_, scroll_->viewport()->height(), kContentMargin);
    if (height) {
        moleList_->setFixedHeight(*height);
    } else {
        moleList_->setMinimumHeight(0);
        moleList_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void MoleboxVC::willSelectZoom(ImageViewerVC&) {
    // The position saved before zooming is restored after it, so the zoom's layout change does not
    // move the page.
    controller_.rememberScrollPosition(scroll_->verticalScrollBar()->value());
}

void MoleboxVC::didSelectZoom(ImageViewerVC&) {
    scroll_->verticalScrollBar()->setValue(controller_.scrollPosition());
}

// The frame's top-left is taken in window coordinates; the drop counts only inside the visible
// viewport, and then the first viewer containing the point gets the image.
void MoleboxVC::didDropImageAtFrame(const QRect& frame, Image* image) {
    if (image == nullptr || window() == nullptr) {
        return;
    }
    const QPoint inWindow = frame.topLeft();
    QWidget* viewport = scroll_->viewport();
    const QPoint inViewport = viewport->mapFrom(window(), inWindow);
    if (!viewport->rect().contains(inViewport)) {
        return; // outside the scrollable content
    }
    for (ImageViewerVC* viewer : viewers_) {
        if (viewer->rect().contains(viewer->mapFrom(window(), inWindow))) {
            viewer->setImageForViewer(image);
            break;
        }
    }
    updateCompareButton();
}

// Body-part photographs are ignored here.
void MoleboxVC::didDropImageAtFrame(const QRect&, BodyPartImage*) {
    // Body-part photographs are not shown in the mole viewers.
}

void MoleboxVC::showUploadPanel() {
    Mole* mole = selectedMole();
    if (mole == nullptr) {
        return;
    }
    // Scrolls to the top so the panel, placed above the carousel, is in view.
    scroll_->verticalScrollBar()->setValue(0);
    upload_->setMole(mole);
    upload_->show();
}

void MoleboxVC::didSelectCancel() {
    upload_->hide();
}

void MoleboxVC::didSelectDoneWithNSImage(const QList<QImage>& images, int imageType,
                                         const QStringList& metadata,
                                         const QList<QDateTime>& creationDates) {
    Mole* mole = selectedMole();
    if (mole == nullptr) {
        return;
    }
    // Afterwards the records are reread, the viewers refilled without override, and the list
    // reloaded to reflect the new images.
    controller_.storeUploadedImages(mole, {images, imageType, metadata, creationDates});
    loadMoleRecords(mole);
    setInitialImageViewerImages(false);
    moleList_->reloadTable();
}

void MoleboxVC::didUpdateHeight(int height) {
    // Negative heights are clamped to 0.
    editor_->setFixedHeight(std::max(0, height));
}

void MoleboxVC::didSubmitDiagnosis() {
    if (Mole* mole = selectedMole()) {
        loadMoleRecords(mole);
        setInitialImageViewerImages(false);
        moleList_->reloadTable();
    }
}

void MoleboxVC::editorFocused(QWidget* now) {
    // Only focus landing inside the editor counts; the first such focus pulls the templates and
    // ends the watch.
    if (now == nullptr || !editor_->isAncestorOf(now)) {
        return;
    }
    controller_.pullDiagnosisTemplateOnce();
    disconnect(focusWatch_);
}

void MoleboxVC::openCompare() {
    // Both viewers must hold an image.
    if (viewers_[0]->currentImage() == nullptr || viewers_[1]->currentImage() == nullptr) {
        return;
    }
    // Sized before showing so the overlay covers the current screen.
    placeOverlays();
    compare_->show();
    compare_->raise();
    fillCompare();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(notification::kHideDeviceConnectionStatus));
}

void MoleboxVC::fillCompare() {
    compare_->setImages(pictureOf(viewers_[0]), pictureOf(viewers_[1]));
}

void MoleboxVC::closeCompare() {
    // Reset before hiding, then the device status hidden by openCompare is shown again.
    compare_->reset();
    compare_->hide();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(notification::kShowDeviceConnectionStatus));
}

bool MoleboxVC::isCompareShown() const {
    return compare_->isVisible();
}

bool MoleboxVC::isStreamShown() const {
    return stream_->isVisible();
}

void MoleboxVC::selectTwoImageCompareAndUpdateUIForImage1SSID(qint64 image1Ssid,
                                                              const QString& image1Uuid,
                                                              qint64 image2Ssid,
                                                              const QString& image2Uuid) {
    // The controller resolves each image by SSID and UUID; when it gives no pair, nothing changes.
    const auto pair = controller_.compareImages({image1Ssid, image1Uuid}, {image2Ssid, image2Uuid});
    if (!pair) {
        return;
    }
    viewers_[0]->setImageForViewer(pair->first);
    viewers_[1]->setImageForViewer(pair->second);
    updateCompareButton();
    openCompare();
}

void MoleboxVC::refreshNamed(const QVariantMap& userInfo) {
    controller_.reloadMoles();
    moleList_->setMoleList(controller_.moleList());
    // A mole named in userInfo is selected; otherwise the current selection is kept unless it no
    // longer exists.
    if (Mole* named = controller_.moleNamedBy(userInfo)) {
        selectMoleAndUpdateUI(named);
    } else if (selectedMole() == nullptr) {
        selectDefaultMole();
    }
}

void MoleboxVC::imageArrived(const QVariantMap& userInfo) {
    bool ok = false;
    // A missing or non-numeric imageID skips the carousel reload; the list is reloaded regardless.
    const qint64 imageId = userInfo.value(QStringLiteral("imageID")).toLongLong(&ok);
    if (ok) {
        carousel_->reloadDataIfForImageID(imageId);
    }
    moleList_->reloadTable();
}

void MoleboxVC::streamImageReceived(const QByteArray& encodedPicture) {
    if (released_) {
        return;
    }
    // The first streamed picture shows the overlay; an empty payload only raises it, with nothing
    // decoded.
    if (!stream_->isVisible()) {
        placeOverlays();
        stream_->show();
    }
    stream_->raise();
    if (!encodedPicture.isEmpty()) {
        decoder_->decode(encodedPicture);
    }
}

void MoleboxVC::streamStopped() {
    decoder_->stop();
    stream_->hide();
    stream_->clearFrame();
    // The upload panel closes with the stream.
    upload_->hide();
}

void MoleboxVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
    // A new viewport height changes the enlarged map's column height, so it is refitted only while
    // enlarged.
    if (mapEnlarged_) {
        fitMoleListColumn();
    }
}

void MoleboxVC::placeOverlays() {
    compare_->setGeometry(rect());
    stream_->setGeometry(rect());
}

// Leaving: no more notifications or live pictures, the store objects and
// pictures let go.
void MoleboxVC::release() {
    // The guard makes a second call, such as the destructor's after leaving, do nothing.
    if (released_) {
        return;
    }
    released_ = true;
    // Notifications, the focus watch and the stream delegate go first, so nothing reaches the
    // screen while its parts are emptied.
    NotificationCenter::defaultCenter().removeObservers(this);
    disconnect(focusWatch_);
    if (env_.detachStream) {
        env_.detachStream(this);
    }
    decoder_->stop();
    carousel_->setImageList({});
    viewers_[0]->cleanup();
    viewers_[1]->cleanup();
    images_.clear();
    moleList_->releaseBodyMap();
}

} // namespace cutivo
