/*
 * The body-part compare screen. It builds the header, photo carousel, two photo viewers and a side
 * panel with the Mole Match button, match controls, status line and pair table. It serves as the
 * surface that its BodyPartImageCompareController draws through. Photos dropped from the carousel
 * onto a viewer replace that viewer's photo and drop any match. A match runs on the global thread
 * pool and comes back as a queued call on the application object, then is applied through the
 * controller under its run number. After that the crops are written to the store one per
 * event-loop turn per side and read back. Table cell widgets are made a few per turn.
 */
#include "ui/BodyPartImageCompareVC.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "bridge/MoleMatchRun.h"
#include "core/NamedColors.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "log/Log.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/LandmarkItem.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/BodyPartImageViewerVC.h"
#include "ui/BusyIndicator.h"
#include "ui/ImageCarouselVC.h"
#include "ui/LandmarkItemCache.h"
#include "ui/MoleMatchCell.h"
#include "ui/MoleMatchFloatingView.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

constexpr int kContentHeight = 1600;
constexpr int kViewerContainerHeight = 500;
constexpr int kViewerWidth = 420;
// Each mark is a 30×30 square centred on the mole's point.
constexpr int kCircleHalf = 15;
constexpr int kCarouselHeight = 150;
constexpr int kSidePanelWidth = 400;
// Crops written to the cache per turn of the event loop: each stored picture is encrypted
// with its own derived keys, some milliseconds of work, so the window keeps answering.
constexpr int kCropsPerWrite = 1;
// The floating view opens 20 px right of and 250 px above the mark's top-left, before it is
// clamped into the content.
constexpr QPoint kFloatingOffset(20, -250);
// Row widgets made per turn of the event loop.
constexpr int kCellsPerTurn = 6;

// Scaled to side × ratio device pixels and tagged with the ratio, so it shows at `side` logical
// pixels. At ratio 2 and side 72 the crop fits within 144×144 pixels. A null crop gives a null
// pixmap.
QPixmap rowPixmap(const QImage& crop, int side, qreal ratio) {
    if (crop.isNull()) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(
        crop.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

BodyPartImageCompareVC::BodyPartImageCompareVC(Patient* patient, const BodySite& site,
                                               ScreenNavigator* navigator, QWidget* parent,
                                               FullSizeImageDownload::Downloader downloader)
    : QWidget(parent)
    , controller_(*this)
    , context_(patient != nullptr ? patient->context() : nullptr)
    , patient_(patient)
    , site_(site)
    , navigator_(navigator) {
    setObjectName(QStringLiteral("BodyPartImageCompareVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BodyPartImageCompareVC { background: white; }"));

    // The viewers are made without a parent and are reparented into their container by
    // buildViewers.
    leftViewer_ = new BodyPartImageViewerVC(nullptr, downloader);
    leftViewer_->setObjectName(QStringLiteral("leftImageViewer"));
    rightViewer_ = new BodyPartImageViewerVC(nullptr, downloader);
    rightViewer_->setObjectName(QStringLiteral("rightImageViewer"));
    carousel_ = new ImageCarouselVC;
    carousel_->setFixedHeight(kCarouselHeight);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("compareContent"));
    content_->setMinimumHeight(kContentHeight);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(24);
    columns->addWidget(buildViewers(), 0, Qt::AlignTop);
    columns->addWidget(buildSidePanel(), 1);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(24, 10, 24, 24);
    contentLayout->setSpacing(14);
    contentLayout->addWidget(carousel_);
    contentLayout->addWidget(emptyCarousel_ = new QLabel(content_));
    contentLayout->addLayout(columns, 1);
    emptyCarousel_->setText(tr("There are no photographs of this body site yet."));
    emptyCarousel_->setFont(TextStyles::regularFont(14));
    emptyCarousel_->setStyleSheet(QStringLiteral("color: gray;"));
    emptyCarousel_->hide();

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("compareScrollArea"));
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(content_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(scroll_, 1);

    // A child of the content, so it scrolls with the marks, and its position is in content
    // coordinates.
    floating_ = new MoleMatchFloatingView(content_);
    floating_->hide();

    // Load: the crops of an earlier screen are let go; the carousel follows the store.
    if (context_ != nullptr) {
        LandmarkItemCache::clear(*context_);
    }
    leftViewer_->setDelegate(this);
    rightViewer_->setDelegate(this);
    carousel_->setDelegate(this);
    // Any notification of a locally stored body-part image refetches the carousel. The observer is
    // removed in the destructor.
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(notification::kLocalBodyPartImage), this,
        [this](const Notification&) { fetchBodySiteImages(); });
    // This must come after every widget is built, because clearing the match hides the floating
    // view, removes marks, sets the slider and controls, and reloads the table.
    controller_.abandonMatch();
    fetchBodySiteImages();
}

BodyPartImageCompareVC::~BodyPartImageCompareVC() {
    LOG_DEBUG("DEALLOCED");
    // A run still on its way finds the screen gone and drops its result.
    controller_.abandonMatch();
    leftCroppedImages_.clear();
    rightCroppedImages_.clear();
    NotificationCenter::defaultCenter().removeObservers(this);
}

QWidget* BodyPartImageCompareVC::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("compareHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#compareHeader { background: white; border-bottom: 1px "
                                         "solid %1; }")
                              .arg(NamedColors::lightGrayBorder().name()));
    back_ = new QPushButton(header);
    back_->setObjectName(QStringLiteral("backButton"));
    TextStyles::styleBackButton(back_);
    connect(back_, &QPushButton::clicked, this, [this] {
        if (navigator_ != nullptr) {
            navigator_->popCurrentVCAnimated(true);
        }
    });
    auto* title = new QLabel(header);
    title->setObjectName(QStringLiteral("compareTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(TextStyles::mediumFont(18));
    // trimmed() removes the stray space when one part of the name is empty, e.g. " Smith" becomes
    // "Smith".
    const QString name = patient_ != nullptr ? patient_->value("firstName").toString() + " " +
                                                   patient_->value("lastName").toString()
                                             : QString();
    title->setText(tr("%1 — %2").arg(QString::fromStdString(site_.description()), name.trimmed()));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(30, 10, 30, 10);
    layout->setSpacing(20);
    layout->addWidget(back_);
    layout->addWidget(title, 1);
    return header;
}

QWidget* BodyPartImageCompareVC::buildViewers() {
    auto* container = new QWidget(content_);
    container->setObjectName(QStringLiteral("imageViewerContainer"));
    container->setMinimumHeight(kViewerContainerHeight);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    for (BodyPartImageViewerVC* viewer : {leftViewer_, rightViewer_}) {
        viewer->setParent(container);
        viewer->setFixedWidth(kViewerWidth);
        layout->addWidget(viewer, 0, Qt::AlignTop);
    }
    return container;
}

QWidget* BodyPartImageCompareVC::buildSidePanel() {
    auto* panel = new QWidget(content_);
    panel->setMinimumWidth(kSidePanelWidth);
    buttonContainer_ = new QWidget(panel);
    buttonContainer_->setObjectName(QStringLiteral("moleMatchButtonContainer"));
    moleMatchButton_ = new QPushButton(buttonContainer_);
    moleMatchButton_->setObjectName(QStringLiteral("moleMatchButton"));
    TextStyles::styleFilledButton(moleMatchButton_, tr("Mole Match"), Qt::white,
                                  NamedColors::turquoiseColor(), TextStyles::mediumFont(16));
    connect(moleMatchButton_, &QPushButton::clicked, this, &BodyPartImageCompareVC::beginMoleMatch);
    progress_ = new BusyIndicator(32, buttonContainer_);
    progress_->hide();
    auto* buttonRow = new QHBoxLayout(buttonContainer_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(moleMatchButton_);
    buttonRow->addWidget(progress_);
    buttonRow->addStretch(1);

    status_ = new QLabel(panel);
    status_->setObjectName(QStringLiteral("compareStatus"));
    status_->setWordWrap(true);
    status_->setFont(TextStyles::regularFont(13));
    status_->setStyleSheet(QStringLiteral("color: gray;"));

    table_ = new QTableWidget(panel);
    table_->setObjectName(QStringLiteral("moleMatchTable"));
    table_->setColumnCount(1);
    table_->horizontalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(MoleMatchCell::kRowHeight);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setShowGrid(false);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setMinimumHeight(420);
    connect(table_, &QTableWidget::cellClicked, this,
            [this](int row, int) { selectMoleMatchRow(row); });

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(buttonContainer_);
    layout->addWidget(buildControls());
    layout->addWidget(status_);
    layout->addWidget(table_, 1);
    return panel;
}

QWidget* BodyPartImageCompareVC::buildControls() {
    controls_ = new QWidget(content_);
    controls_->setObjectName(QStringLiteral("moleMatchControlsContainer"));
    controls_->setAttribute(Qt::WA_StyledBackground);
    controls_->setStyleSheet(QStringLiteral("#moleMatchControlsContainer { background: %1; "
                                            "border-radius: 5px; }")
                                 .arg(NamedColors::grayBackgroundColor().name()));
    sliderLabel_ = new QLabel(controls_);
    sliderLabel_->setFont(TextStyles::regularFont(13));
    slider_ = new QSlider(Qt::Horizontal, controls_);
    slider_->setObjectName(QStringLiteral("molesSlider"));
    // A placeholder range until a match result calls setSlider.
    slider_->setRange(0, 1);
    slider_->setValue(0);
    // The slot reads slider_->value() itself. setSlider blocks this signal, so value changes made
    // in code do not come back into the controller.
    connect(slider_, &QSlider::valueChanged, this, &BodyPartImageCompareVC::moleSliderAction);
    showMolesButton_ = new QPushButton(controls_);
    showMolesButton_->setObjectName(QStringLiteral("showMolesButton"));
    TextStyles::styleFilledButton(showMolesButton_, tr("Show Lesions"),
                                  NamedColors::turquoiseColor(), Qt::white,
                                  TextStyles::regularFont(13));
    showMolesButton_->setMinimumWidth(showMolesButton_->sizeHint().width());
    connect(showMolesButton_, &QPushButton::clicked, this, &BodyPartImageCompareVC::toggleLesions);
    filter_ = new QComboBox(controls_);
    filter_->setObjectName(QStringLiteral("changeFilter"));
    filter_->addItem(tr("All pairs"), int(ChangeFilter::All));
    filter_->addItem(tr("New moles"), int(ChangeFilter::New));
    filter_->addItem(tr("Gone moles"), int(ChangeFilter::Gone));
    filter_->addItem(tr("Grown moles"), int(ChangeFilter::Grown));
    connect(filter_, &QComboBox::currentIndexChanged, this, [this] {
        controller_.setFilter(ChangeFilter(filter_->currentData().toInt()));
        // Other filters ignore the slider, so it is disabled while one of them is chosen.
        slider_->setEnabled(controller_.filter() == ChangeFilter::All);
        updateSliderLabel();
    });
    growth_ = new QSpinBox(controls_);
    growth_->setObjectName(QStringLiteral("growthThreshold"));
    // Whole percentages from 5 to 500, handed to the controller divided by 100; the default
    // threshold 0.25 shows as 25.
    growth_->setRange(5, 500);
    growth_->setSingleStep(5);
    growth_->setSuffix(QStringLiteral(" %"));
    growth_->setPrefix(tr("grown by ≥ "));
    growth_->setValue(qRound(BodyPartImageCompareController::kDefaultGrowthThreshold * 100));
    connect(growth_, &QSpinBox::valueChanged, this,
            [this](int value) { controller_.setGrowthThreshold(value / 100.0); });

    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(sliderLabel_);
    sliderRow->addWidget(slider_, 1);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(showMolesButton_);
    filterRow->addStretch(1);
    filterRow->addWidget(filter_);
    filterRow->addWidget(growth_);
    auto* layout = new QVBoxLayout(controls_);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addLayout(sliderRow);
    layout->addLayout(filterRow);
    // Hidden until a finished match calls showMatchControls(true).
    controls_->hide();
    return controls_;
}

// The photographs of the site, newest first.
void BodyPartImageCompareVC::fetchBodySiteImages() {
    if (context_ == nullptr) {
        return;
    }
    QList<ManagedObject*> images;
    for (BodyPartImage* image : LandmarkItemCache::bodySiteImages(*context_, patient_, site_)) {
        images.append(image);
    }
    carousel_->setImageList(images);
    // The grey notice replaces the empty carousel.
    emptyCarousel_->setVisible(images.isEmpty());
    updateStatus();
}

// Only body-part images can be compared, so drops of other images are ignored.
void BodyPartImageCompareVC::didDropImageAtFrame(const QRect&, Image*) {}

// A photograph let go over a viewer replaces its photograph; a match of the photographs shown
// before no longer belongs to them and is let go.
void BodyPartImageCompareVC::didDropImageAtFrame(const QRect& frame, BodyPartImage* bodyPartImage) {
    QWidget* top = window();
    if (bodyPartImage == nullptr || top == nullptr) {
        return;
    }
    // The drop frame's top-left is taken in window coordinates. It must lie in the visible part of
    // the scroll area, so a viewer scrolled out of sight does not take the drop.
    const QPoint point = frame.topLeft();
    const QRect visible(scroll_->viewport()->mapTo(top, QPoint(0, 0)), scroll_->viewport()->size());
    if (!visible.contains(point)) {
        return;
    }
    for (BodyPartImageViewerVC* viewer : {leftViewer_, rightViewer_}) {
        const QRect area(viewer->mapTo(top, QPoint(0, 0)), viewer->size());
        if (area.contains(point)) {
            // The shown match belongs to the photos being replaced, so it is abandoned before the
            // new photo is set.
            if (controller_.isRunning() || controller_.hasResult()) {
                controller_.abandonMatch();
            }
            viewer->setBodyPartImageForViewer(bodyPartImage);
            updateStatus();
            return;
        }
    }
}

void BodyPartImageCompareVC::willSetImageWithSize(const QSizeF& size,
                                                  BodyPartImageViewerVC& shown) {
    // Mark i belongs to pair i. The loop stops at the shorter of the two lists, and the mark is
    // re-centred on the pair's point at the new picture size.
    const bool left = &shown == leftViewer_;
    const auto& pairs = controller_.pairs();
    const QList<CircleView*>& circles = shown.circleViews();
    for (int i = 0; i < circles.size() && i < int(pairs.size()); ++i) {
        const QPointF fraction = left ? pairs[i].reference : pairs[i].moving;
        circles[i]->setGeometry(QRect(qRound(size.width() * fraction.x()) - kCircleHalf,
                                      qRound(size.height() * fraction.y()) - kCircleHalf,
                                      2 * kCircleHalf, 2 * kCircleHalf));
    }
    updateStatus();
}

void BodyPartImageCompareVC::beginMoleMatch() {
    // The pictures are captured by value into the worker, so the worker does not touch the
    // viewers.
    const QImage left = leftViewer_->nsImageOfBodyPartImage();
    const QImage right = rightViewer_->nsImageOfBodyPartImage();
    const bool leftShown = leftViewer_->bodyPartImage() != nullptr && !left.isNull();
    const bool rightShown = rightViewer_->bodyPartImage() != nullptr && !right.isNull();
    const quint64 runId = controller_.beginMoleMatch(leftShown, rightShown);
    if (runId == 0) {
        return;
    }
    runId_ = runId;
    runClock_.start();
    // Crops of the previous run are let go in memory and in the store before the new run writes
    // its own.
    leftCroppedImages_.clear();
    rightCroppedImages_.clear();
    if (context_ != nullptr) {
        LandmarkItemCache::clear(*context_);
    }
    updateStatus();
    // If the screen is destroyed before the result arrives, the QPointer is null and the result is
    // dropped. The queued call on the application object brings finishMoleMatch back to the GUI
    // thread.
    QPointer<BodyPartImageCompareVC> self(this);
    QThreadPool::globalInstance()->start(
        [self, runId, left, right] {
            QElapsedTimer worker;
            worker.start();
            const MoleMatchResult result = MoleMatchRun::run(left, right);
            const double seconds = double(worker.nsecsElapsed()) / 1e9;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, runId, result, seconds] {
                    if (self != nullptr) {
                        self->finishMoleMatch(runId, result, seconds);
                    }
                },
                Qt::QueuedConnection);
        },
        QThread::HighPriority);
}

void BodyPartImageCompareVC::finishMoleMatch(quint64 runId, MoleMatchResult result,
                                             double workerSeconds) {
    QElapsedTimer applying;
    applying.start();
    const double engineSeconds = result.engineSeconds;
    LOG_INFO("Time it Took until main: {}", double(runClock_.nsecsElapsed()) / 1e9);
    // The row pixmaps are keyed by pair index, so they must be emptied before a new set of pairs
    // can reuse those indices.
    leftRowCrops_.clear();
    rightRowCrops_.clear();
    if (!controller_.applyResult(runId, std::move(result))) {
        return;
    }
    lastRunSeconds_ = double(runClock_.nsecsElapsed()) / 1e9;
    lastEngineSeconds_ = engineSeconds;
    lastApplySeconds_ = double(applying.nsecsElapsed()) / 1e9;
    LOG_INFO("Time it Took: {} (worker {}, engine {})", lastRunSeconds_, workerSeconds,
             engineSeconds);
    updateStatus();
    // One write chain per side. Each chain decrements this when its last crop is stored, and the
    // second one to finish triggers the read-back.
    pendingCropWrites_ = 2;
    emit moleMatchFinished();
    // Deferred one turn, so handlers of moleMatchFinished and the first drawing of the marks come
    // before the store work.
    QTimer::singleShot(0, this, [this, runId] {
        cacheCrops(runId, 0, 0);
        cacheCrops(runId, 1, 0);
    });
}

// The crops go to the store a few at a time, each turn saved, so the window keeps answering.
void BodyPartImageCompareVC::cacheCrops(quint64 runId, int side, int from) {
    // A chain stops once a newer run has started or the match was cleared, so stale crops are not
    // written.
    if (runId != runId_ || context_ == nullptr || !controller_.hasResult()) {
        return;
    }
    const QList<QImage>& crops = side == 0 ? controller_.leftCrops() : controller_.rightCrops();
    // With 3 crops on a side the chain writes crop 0, then 1, then 2 on separate turns, then
    // reaches the countdown. With no crops, count is 0 and it reaches the countdown at once.
    const int count = std::min(kCropsPerWrite, int(crops.size()) - from);
    if (count > 0) {
        LandmarkItemCache::store(*context_, side, from, crops.mid(from, count));
    }
    if (from + count < crops.size()) {
        QTimer::singleShot(
            0, this, [this, runId, side, next = from + count] { cacheCrops(runId, side, next); });
        return;
    }
    if (--pendingCropWrites_ == 0) {
        cropsCachedForRun(runId);
    }
}

void BodyPartImageCompareVC::cropsCachedForRun(quint64 runId) {
    if (runId != runId_ || context_ == nullptr) {
        return;
    }
    // The cached crops of both sides are read back from the store for this run.
    leftCroppedImages_ = LandmarkItemCache::side(*context_, 0);
    rightCroppedImages_ = LandmarkItemCache::side(*context_, 1);
}

void BodyPartImageCompareVC::moleSliderAction() {
    // The slider is an integer, so the controller only gets whole values here.
    controller_.moleSliderAction(slider_->value());
    updateSliderLabel();
}

void BodyPartImageCompareVC::toggleLesions() {
    controller_.toggleLesions();
}

void BodyPartImageCompareVC::selectMoleMatchRow(int row) {
    controller_.selectMoleMatchRow(row);
}

int BodyPartImageCompareVC::highlightCircleView(CircleView& circle) {
    // Each viewer reports the mark's position among its marks; the controller decides from the
    // pair of indices.
    return controller_.highlightCircleView(
        {leftViewer_->indexOfCircleView(&circle), rightViewer_->indexOfCircleView(&circle)});
}

bool BodyPartImageCompareVC::isCircleViewFromLeft(const CircleView& circle) const {
    return BodyPartImageCompareController::isCircleViewFromLeft(
        {leftViewer_->indexOfCircleView(&circle), rightViewer_->indexOfCircleView(&circle)});
}

void BodyPartImageCompareVC::didClickCircle(CircleView& circle) {
    controller_.didClickCircle(
        {leftViewer_->indexOfCircleView(&circle), rightViewer_->indexOfCircleView(&circle)});
}

QColor BodyPartImageCompareVC::kindColour(MolePairKind kind) {
    switch (kind) {
    case MolePairKind::New:
        // Orange for new moles and magenta for gone ones, matching the colours named in the status
        // text. Matched pairs and landmarks use turquoise.
        return {255, 140, 0};
    case MolePairKind::Gone:
        return {214, 48, 160};
    case MolePairKind::Landmark:
    case MolePairKind::Mole:
        break;
    }
    return NamedColors::turquoiseColor();
}

BodyPartImageViewerVC* BodyPartImageCompareVC::viewer(CompareSide side) const {
    return side == CompareSide::Left ? leftViewer_ : rightViewer_;
}

QRect BodyPartImageCompareVC::circleFrame(BodyPartImageViewerVC* shown, QPointF fraction) const {
    // x comes from the viewer width, y from the scaled picture height, or from the image view's
    // height when there is no picture yet. With width 420, a scaled height of 630 and fraction
    // (0.5, 0.2), the frame is (195, 111, 30, 30).
    const QSizeF size = BodyPartImageViewerController::scaledSize(
        QSizeF(shown->nsImageOfBodyPartImage().size()), shown->width());
    const double height = size.isEmpty() ? shown->imageViewHeight() : size.height();
    return {qRound(shown->width() * fraction.x()) - kCircleHalf,
            qRound(height * fraction.y()) - kCircleHalf, 2 * kCircleHalf, 2 * kCircleHalf};
}

void BodyPartImageCompareVC::updateSliderLabel() {
    // Under a filter this reads as the filtered count out of all pairs.
    sliderLabel_->setText(tr("Pairs shown: %1 of %2")
                              .arg(controller_.numberOfRows())
                              .arg(controller_.pairs().size()));
}

void BodyPartImageCompareVC::updateStatus() {
    QString text;
    // Checked in order: a run, an empty result, a result, a missing photo, then ready to match.
    if (controller_.isRunning()) {
        text = tr("Matching the moles of both photographs…");
    } else if (controller_.hasResult() && controller_.pairs().empty()) {
        text = tr("No moles were found to match on these photographs.");
    } else if (controller_.hasResult()) {
        int fresh = 0;
        int gone = 0;
        for (const MatchedMolePair& pair : controller_.pairs()) {
            fresh += pair.kind == MolePairKind::New ? 1 : 0;
            gone += pair.kind == MolePairKind::Gone ? 1 : 0;
        }
        text = tr("%1 pairs matched; %2 new and %3 gone moles (orange: new, magenta: gone; a "
                  "dashed ring marks where the mole would be).")
                   .arg(controller_.pairs().size())
                   .arg(fresh)
                   .arg(gone);
    } else if (leftViewer_->bodyPartImage() == nullptr ||
               rightViewer_->bodyPartImage() == nullptr) {
        text = tr("Drag the earlier photograph into the left viewer and the later one into the "
                  "right viewer, then press Mole Match.");
    } else {
        text = tr("Press Mole Match to pair the moles of both photographs.");
    }
    status_->setText(text);
}

// What the controller decides, drawn.

void BodyPartImageCompareVC::setMatchRunning(bool running) {
    moleMatchButton_->setVisible(!running);
    progress_->setVisible(running);
    if (running) {
        progress_->startAnimation();
    } else {
        progress_->stopAnimation();
    }
    if (status_ != nullptr) {
        updateStatus();
    }
}

void BodyPartImageCompareVC::showMatchControls(bool shown) {
    controls_->setVisible(shown);
}

void BodyPartImageCompareVC::removeAllCircles() {
    leftViewer_->removeAllCircleViews();
    rightViewer_->removeAllCircleViews();
}

void BodyPartImageCompareVC::addCircle(CompareSide side, int index, QPointF fraction,
                                       MolePairKind kind) {
    BodyPartImageViewerVC* shown = viewer(side);
    CircleView* circle = shown->addCircleViewAtRect(circleFrame(shown, fraction), 1.0, this);
    circle->setObjectName(QStringLiteral("circle%1").arg(index));
    // A new mole has no counterpart on the earlier (left) photo and a gone one none on the later
    // (right) photo. That side's mark shows where the mole would be, drawn as the predicted style.
    // Matched pairs keep the default style.
    const bool predicted = (kind == MolePairKind::New && side == CompareSide::Left) ||
                           (kind == MolePairKind::Gone && side == CompareSide::Right);
    if (kind == MolePairKind::New || kind == MolePairKind::Gone) {
        circle->setMarkStyle(kindColour(kind), predicted);
    }
}

void BodyPartImageCompareVC::showCircles(const QList<int>& indices) {
    // Both viewers get the same indices, so partners always show and hide together.
    leftViewer_->showCirclesAtIndices(indices);
    rightViewer_->showCirclesAtIndices(indices);
}

void BodyPartImageCompareVC::setCircleSelected(CompareSide side, int index, bool selected) {
    if (CircleView* circle = viewer(side)->circleViewAtIndex(index)) {
        // Only changed when it differs, so a full deselect pass does not restyle every mark.
        if (circle->selectedState() != selected) {
            circle->setSelectedState(selected);
        }
    }
}

void BodyPartImageCompareVC::setSlider(double maximum, double value) {
    // Blocked so setting the range and value does not fire valueChanged back into the controller.
    // int() truncates, e.g. 3.7 shows as 3.
    const QSignalBlocker block(slider_);
    slider_->setRange(0, int(maximum));
    slider_->setValue(int(value));
    updateSliderLabel();
}

void BodyPartImageCompareVC::reloadTable() {
    if (table_ == nullptr) {
        return;
    }
    // Sized now; the cell widgets are filled on a later turn.
    table_->setRowCount(controller_.numberOfRows());
    updateSliderLabel();
    // Filled on the next turn: a finished match first puts its circles on screen.
    scheduleFill();
}

void BodyPartImageCompareVC::scheduleFill() {
    // Several reloads in one turn lead to a single fill.
    if (!fillScheduled_) {
        fillScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            fillScheduled_ = false;
            fillRows();
        });
    }
}

// Rows are filled at once; the widgets of new rows are made a few per turn of the event loop,
// so a long table does not hold up the window.
void BodyPartImageCompareVC::fillRows() {
    const qreal ratio = devicePixelRatioF();
    const int side = 72;
    // Guards against the row count and the controller's shown pairs differing when the deferred
    // fill runs.
    const int rows = std::min(controller_.numberOfRows(), table_->rowCount());
    int made = 0;
    for (int row = 0; row < rows; ++row) {
        const int index = controller_.pairIndexForRow(row);
        // Existing cells are reused and refilled, because the slider or filter can put a different
        // pair on the same row.
        auto* cell = qobject_cast<MoleMatchCell*>(table_->cellWidget(row, 0));
        if (cell == nullptr) {
            // After 6 new cells the fill restarts on a later turn from row 0. Rows that already
            // have cells are only refilled, so each turn adds at most six widgets.
            if (made == kCellsPerTurn) {
                scheduleFill();
                return;
            }
            cell = new MoleMatchCell;
            table_->setCellWidget(row, 0, cell);
            ++made;
        }
        // Row pictures are scaled once, when their row first shows.
        if (!leftRowCrops_.contains(index)) {
            // QList::value gives a null image for a missing crop, which rowPixmap turns into a
            // null pixmap.
            leftRowCrops_.insert(index,
                                 rowPixmap(controller_.leftCrops().value(index), side, ratio));
            rightRowCrops_.insert(index,
                                  rowPixmap(controller_.rightCrops().value(index), side, ratio));
        }
        // Pairs are numbered from 1 in the table.
        cell->setPair(index + 1, leftRowCrops_.value(index), rightRowCrops_.value(index),
                      controller_.changeText(index), kindColour(controller_.pairs()[index].kind));
        cell->setHighlighted(controller_.isRowHighlighted(row));
    }
}

void BodyPartImageCompareVC::scrollToRow(int row) {
    if (row >= 0 && row < table_->rowCount()) {
        table_->scrollTo(table_->model()->index(row, 0));
    }
}

void BodyPartImageCompareVC::showFloatingView(int index, CompareSide side) {
    CircleView* circle = viewer(side)->circleViewAtIndex(index);
    // Without that side's mark the view has nothing to sit beside, so it stays as it is.
    if (circle == nullptr || index < 0 || index >= int(controller_.pairs().size())) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    floating_->setCrops(
        rowPixmap(controller_.leftCrops().value(index), 150, ratio),
        rowPixmap(controller_.rightCrops().value(index), 150, ratio),
        tr("Pair %1 · %2")
            .arg(index + 1)
            .arg(BodyPartImageCompareController::kindText(controller_.pairs()[index].kind)));
    // Example: a mark at content (100, 120) gives origin (120, -130), which is then clamped to y =
    // 0.
    QPoint origin = circle->mapTo(content_, QPoint(0, 0)) + kFloatingOffset;
    // Kept inside the content, so a mark near the top still shows its crops.
    origin.setX(std::clamp(origin.x(), 0, std::max(0, content_->width() - floating_->width())));
    // std::max keeps the upper bound at least 0 when the view is larger than the content, so the
    // clamp range stays valid.
    origin.setY(std::clamp(origin.y(), 0, std::max(0, content_->height() - floating_->height())));
    floating_->move(origin);
    floating_->show();
    floating_->raise();
}

void BodyPartImageCompareVC::hideFloatingView() {
    // Called from clearMatch, which can run when no floating view exists.
    if (floating_ != nullptr) {
        floating_->hide();
    }
}

} // namespace cutivo
