// The viewing parts and the import panels in real windows, driven by real input.
#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "../model/TestStore.h"
#include "GuiTestSupport.h"
#include "ViewerFixtures.h"
#include "XTestInput.h"
#include "ui/BodyPartImageViewerDelegate.h"
#include "ui/BodyPartImageViewerVC.h"
#include "ui/BusyIndicator.h"
#include "ui/CircleView.h"
#include "ui/FBIUploadImageItem.h"
#include "ui/ImageCarouselDelegate.h"
#include "ui/ImageCarouselVC.h"
#include "ui/ImageViewItem.h"
#include "ui/ImageViewerDelegate.h"
#include "ui/ImageViewerVC.h"
#include "ui/PictureView.h"
#include "ui/UploadBodyPartImageDelegate.h"
#include "ui/UploadBodyPartImageVC.h"
#include "ui/UploadImageDelegate.h"
#include "ui/UploadImageVC.h"

namespace cutivo::testing {
namespace {

// Screenshots of a run at a scale factor carry it in their names.
QString shot(const QString& name) {
    // A ratio of 2 turns "viewer-zoomed-in" into "viewer-zoomed-in@2x"; at ratio 1 the name is
    // unchanged.
    const qreal ratio = qApp->devicePixelRatio();
    return ratio > 1.0 ? QStringLiteral("%1@%2x").arg(name).arg(ratio) : name;
}

bool needsDisplay() {
    // qEnvironmentVariableIsEmpty is true when DISPLAY is unset or empty.
    return qEnvironmentVariableIsEmpty("DISPLAY");
}

// A downloader that never answers (the viewers in these tests hold their pictures).
FullSizeImageDownload::Downloader noDownloads() {
    // The Done callback is dropped, so no download ever completes and a viewer can show only
    // pictures its records already hold.
    return [](ManagedObject*, FullSizeImageDownload::Done) {};
}

// Skips without a display. store is declared before records, so the context that records is built
// from already exists.
class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (needsDisplay()) {
            GTEST_SKIP() << "needs the display of scripts/with-test-services.sh";
        }
    }
    test::TestStore store;
    test::PhotographRecords records{store.context()};
};

// Each didSelectZoom must come after exactly one more willSelectZoom than there were earlier did
// calls, so the two calls pair up around every change.
struct ZoomCounter : ImageViewerDelegate {
    void willSelectZoom(ImageViewerVC&) override { ++will; }
    void didSelectZoom(ImageViewerVC&) override {
        EXPECT_EQ(did + 1, will) << "told before and after each change";
        ++did;
    }
    int will = 0;
    int did = 0;
};

// The image is handed over before show(), so the viewer stays unset until its first layout and
// then shows the picture.
TEST_F(ViewerWindowTest, APictureHandedBeforeTheFirstLayoutShowsAfterIt) {
    Image* image = records.image(test::twoTonePicture({1600, 1200}));
    ImageViewerVC viewer(nullptr, noDownloads());
    ZoomCounter zoomCounter;
    viewer.setDelegate(&zoomCounter);
    viewer.setImageForViewer(image);
    EXPECT_FALSE(viewer.isImageViewerSet());
    viewer.resize(520, 440);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    ASSERT_TRUE(waitFor([&] { return viewer.isImageViewerSet(); }));
    EXPECT_EQ(viewer.imageSize(), QSize(1600, 1200));
    EXPECT_FALSE(viewer.isShowingPlaceholder());
    EXPECT_FALSE(viewer.progressIndicator()->isVisible());
    // Both sides over 1000 pixels start at 0.8, further out on a screen of scale 1.
    const double start = viewer.devicePixelRatioF() == 1.0 ? 1.2 : 0.8;
    EXPECT_NEAR(viewer.zoom().factor(), -start, 1e-9);
    EXPECT_NEAR(viewer.zoomSlider()->value(), -start * ImageViewerVC::kSliderSteps, 1);
    // The view shows that share of the picture in its closer-fitting direction.
    const QSizeF visible =
        QSizeF(viewer.pictureView()->viewport()->size()) / viewer.pictureView()->viewScale();
    EXPECT_NEAR(std::min(visible.width() / 1600, visible.height() / 1200), start, 0.01);
    saveScreenshot(&viewer, shot("viewer-first-layout"));

    // Zoom in with the toolbar: the view shows less of the picture, around the same centre.
    const QPointF centre = QRectF(viewer.pictureView()->viewport()->rect()).center();
    const QPointF before = viewer.convertViewPointToImagePoint(centre);
    const double scaleBefore = viewer.pictureView()->viewScale();
    const int told = zoomCounter.did;
    click(viewer.zoomInButton());
    // One click moves the factor 0.075 toward zero, e.g. from -1.2 to -1.125.
    EXPECT_NEAR(viewer.zoom().factor(), -start + 0.075, 1e-9);
    EXPECT_EQ(zoomCounter.did, told + 1);
    EXPECT_GT(viewer.pictureView()->viewScale(), scaleBefore);
    const QPointF after = viewer.convertViewPointToImagePoint(centre);
    EXPECT_NEAR(after.x(), before.x(), 2.0);
    EXPECT_NEAR(after.y(), before.y(), 2.0);
    // Twenty more clicks would reach -1.125 + 1.5 = 0.375, so the factor is held at -0.2 instead.
    for (int i = 0; i < 20; ++i) {
        click(viewer.zoomInButton());
    }
    EXPECT_DOUBLE_EQ(viewer.zoom().factor(), -0.2);
    // A fifth of the picture's width fills the view (the view is wider than the picture is tall).
    const double visibleWidth =
        viewer.pictureView()->viewport()->width() / viewer.pictureView()->viewScale();
    // At -0.2, at most 0.2 × 1600 + 1 = 321 picture pixels fit across the viewport.
    EXPECT_LE(visibleWidth, 0.2 * 1600 + 1);
    saveScreenshot(&viewer, shot("viewer-zoomed-in"));
    // Reset goes back to the starting factor.
    click(viewer.zoomResetButton());
    EXPECT_NEAR(viewer.zoom().factor(), -start, 1e-9);
}

// Without an image, the laid-out viewer shows its placeholder and disables zoom-in.
TEST_F(ViewerWindowTest, EmptyViewerShowsThePlaceholderAndRotationTurnsThePicture) {
    ImageViewerVC viewer(nullptr, noDownloads());
    viewer.resize(420, 360);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    ASSERT_TRUE(waitFor([&] { return viewer.controller().isLaidOut(); }));
    EXPECT_TRUE(viewer.isShowingPlaceholder());
    EXPECT_FALSE(viewer.isImageViewerSet());
    EXPECT_FALSE(viewer.zoomInButton()->isEnabled());
    saveScreenshot(&viewer, shot("viewer-placeholder"));

    // The viewer is already laid out, so the picture is set at once, without waiting.
    viewer.setImageForViewer(records.image(test::twoTonePicture({400, 200})));
    ASSERT_TRUE(viewer.isImageViewerSet());
    viewer.zoomImageToFit();
    // {200, 100} is the centre of the 400 by 200 picture.
    const QPointF centre = viewer.pictureView()->convertImagePointToViewPoint({200, 100});
    EXPECT_NEAR(viewer.convertViewPointToImagePoint(centre).x(), 200, 1);
    // A quarter turn: the picture point right of the centre now lies below it.
    viewer.setRotationAngle(M_PI / 2);
    // The point 100 pixels right of the centre maps to the same view x and a larger view y, and
    // converting back still gives picture x 300.
    const QPointF right = viewer.pictureView()->convertImagePointToViewPoint({300, 100});
    EXPECT_NEAR(right.x(), centre.x(), 1.0);
    EXPECT_GT(right.y(), centre.y());
    EXPECT_NEAR(viewer.convertViewPointToImagePoint(right).x(), 300, 1.0);
    saveScreenshot(&viewer, shot("viewer-rotated"));
    // cleanup empties the viewer back to the placeholder.
    viewer.cleanup();
    EXPECT_TRUE(viewer.isShowingPlaceholder());
}

// The parent as the molebox does it: a drop lands in the viewer whose area holds the point.
struct DropIntoViewers : ImageCarouselDelegate {
    // drops counts every report; an Image is handed to each viewer whose rectangle, in window
    // coordinates, contains the frame's top-left corner, while a BodyPartImage is only counted.
    QWidget* window = nullptr;
    QList<ImageViewerVC*> viewers;
    int drops = 0;
    void didDropImageAtFrame(const QRect& frame, Image* image) override {
        ++drops;
        for (ImageViewerVC* viewer : viewers) {
            const QRect area(viewer->mapTo(window, QPoint(0, 0)), viewer->size());
            if (area.contains(frame.topLeft())) {
                viewer->setImageForViewer(image);
            }
        }
    }
    void didDropImageAtFrame(const QRect&, BodyPartImage*) override { ++drops; }
};

TEST_F(ViewerWindowTest, AnItemDraggedFromTheCarouselLandsInTheViewerUnderTheDropPoint) {
    // Real pointer input needs XTEST; without it the test is skipped.
    if (!XTestInput::shared().available()) {
        GTEST_SKIP() << "needs the XTEST extension";
    }
    QList<ManagedObject*> images;
    // Solid, distinct colours let the test tell which picture landed by reading one pixel.
    const QList<QColor> colours = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 60, 200)};
    for (const QColor& colour : colours) {
        QImage picture(240, 180, QImage::Format_RGB32);
        picture.fill(colour);
        images << records.image(picture);
    }
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    // These widgets are created with new and become owned by the window once the layouts are
    // attached to it.
    auto* carousel = new ImageCarouselVC;
    auto* left = new ImageViewerVC(nullptr, noDownloads());
    auto* right = new ImageViewerVC(nullptr, noDownloads());
    auto* viewers = new QHBoxLayout;
    viewers->addWidget(left);
    viewers->addWidget(right);
    auto* layout = new QVBoxLayout(&window);
    layout->addLayout(viewers, 1);
    layout->addWidget(carousel);
    DropIntoViewers parent;
    parent.window = &window;
    parent.viewers = {left, right};
    carousel->setDelegate(&parent);
    carousel->setImageList(images);
    window.resize(900, 620);
    window.move(0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(
        waitFor([&] { return left->controller().isLaidOut() && right->controller().isLaidOut(); }));
    ASSERT_EQ(carousel->items().size(), 3);
    saveScreenshot(&window, shot("carousel-before-drag"));

    ImageViewItem* second = carousel->items().at(1);
    const QPoint from = second->mapToGlobal(second->rect().center() - QPoint(0, 20));
    const QPoint to = right->mapToGlobal(right->rect().center());
    bool released = false;
    // The drag runs on a timer and returns at once; released becomes true after the button is let
    // go.
    XTestInput::shared().dragWithPointer(&window, from, to, released);
    // Both conditions are needed: the release, and exactly the one reported drop.
    ASSERT_TRUE(waitFor([&] { return released && parent.drops == 1; }, 10000))
        << "drops seen: " << parent.drops;
    EXPECT_TRUE(right->isImageViewerSet());
    EXPECT_EQ(right->currentImage(), images.at(1));
    // The pixel shows that the viewer holds the second colour's picture.
    EXPECT_EQ(right->imageViewerImage().pixelColor(5, 5), colours.at(1));
    EXPECT_FALSE(left->isImageViewerSet());
    // draggingImage is cleared once the drag ends.
    EXPECT_EQ(carousel->draggingImage(), nullptr);
    saveScreenshot(&window, shot("carousel-after-drop"));

    // Let go over the strip itself, which takes no photograph: nothing is placed anywhere.
    ImageViewItem* first = carousel->items().at(0);
    const QPoint start = first->mapToGlobal(first->rect().center() - QPoint(0, 20));
    // A point 80 pixels in from the carousel's right edge and 40 down, inside the carousel itself.
    const QPoint strip = carousel->mapToGlobal(QPoint(carousel->width() - 80, 40));
    int dragsStarted = 0;
    QObject::connect(first, &ImageViewItem::dragStarted, [&dragsStarted] { ++dragsStarted; });
    bool releasedAgain = false;
    XTestInput::shared().dragWithPointer(&window, start, strip, releasedAgain);
    ASSERT_TRUE(waitFor([&] { return releasedAgain; }, 10000));
    // A predicate that is never true just runs the event loop for 300 ms, letting late drag events
    // arrive before the checks.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(dragsStarted, 1);
    EXPECT_EQ(carousel->draggingImage(), nullptr) << "the drag has ended";
    // The drag did start, but a drop onto the strip reaches no delegate, so the count stays at 1
    // and both viewers are unchanged.
    EXPECT_EQ(parent.drops, 1) << "a drop nothing took is not reported";
    EXPECT_FALSE(left->isImageViewerSet());
    EXPECT_EQ(right->currentImage(), images.at(1));
}

TEST_F(ViewerWindowTest, CarouselArrowsBringTheItemToTheRightEdge) {
    QList<ManagedObject*> images;
    for (int i = 0; i < 12; ++i) {
        images << records.image(test::twoTonePicture({160, 120}));
    }
    ImageCarouselVC carousel;
    carousel.setImageList(images);
    carousel.resize(760, ImageViewItem::kSide);
    carousel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&carousel));
    QScrollBar* bar = carousel.strip()->horizontalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    click(carousel.rightArrow());
    // The first Right gives 9, as in the controller's table.
    EXPECT_EQ(carousel.controller().scrollCount(), 9);
    const int viewport = carousel.strip()->viewport()->width();
    // Item 9's right edge is 10 item sides plus 9 spacings from the strip's start; scrolling by
    // that minus the viewport width puts it at the viewport's right edge.
    const int rightEdgeOfNine = 10 * ImageViewItem::kSide + 9 * ImageCarouselVC::kItemSpacing;
    EXPECT_EQ(bar->value(), rightEdgeOfNine - viewport);
    saveScreenshot(&carousel, shot("carousel-scrolled"));
    click(carousel.leftArrow());
    click(carousel.leftArrow());
    // Two Lefts from 9 give 4; std::max keeps the expected value at 0 when item 4 already fits
    // without scrolling.
    EXPECT_EQ(carousel.controller().scrollCount(), 4);
    EXPECT_EQ(bar->value(),
              std::max(0, 5 * ImageViewItem::kSide + 4 * ImageCarouselVC::kItemSpacing - viewport));
}

// Records the last clicked circle and the size the viewer announces before it sets its picture.
struct CircleClicks : CircleViewDelegate, BodyPartImageViewerDelegate {
    void didClickCircle(CircleView& circle) override { clicked = &circle; }
    void willSetImageWithSize(const QSizeF& size, BodyPartImageViewerVC&) override {
        shownSize = size;
    }
    CircleView* clicked = nullptr;
    QSizeF shownSize;
};

TEST_F(ViewerWindowTest, BodyPartViewerShowsItsDateAndClickableCircles) {
    BodyPartImage* photograph = records.photograph(test::twoTonePicture({1200, 900}));
    BodyPartImageViewerVC viewer(nullptr, noDownloads());
    CircleClicks delegate;
    viewer.setDelegate(&delegate);
    viewer.resize(480, 460);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.setBodyPartImageForViewer(photograph);
    EXPECT_EQ(viewer.dateLabel()->text(),
              BodyPartImageViewerController::dateLabelText(test::fixtureDate()));
    // 1200 by 900 scaled to the 480-pixel width gives 480 by 360 (900 × 480 / 1200).
    EXPECT_EQ(delegate.shownSize, QSizeF(480, 360));
    EXPECT_EQ(viewer.imageViewHeight(), 360);
    // labelHeight is the date label's bottom edge plus 10.
    EXPECT_EQ(viewer.labelHeight(), viewer.dateLabel()->y() + viewer.dateLabel()->height() + 10);
    for (int i = 0; i < 4; ++i) {
        // Four circles at x 40, 130, 220 and 310, each 30 pixels square, all hidden until a count
        // shows them.
        CircleView* circle =
            viewer.addCircleViewAtRect(QRect(40 + 90 * i, 100, 30, 30), 1.0, &delegate);
        EXPECT_FALSE(circle->isVisible()) << "new circles start hidden";
    }
    // A count of 3 shows circles 0 to 2 and leaves circle 3 hidden.
    viewer.showCirclesAboveCount(3);
    EXPECT_EQ(viewer.displayedCircleViews().size(), 3);
    EXPECT_FALSE(viewer.circleViewAtIndex(3)->isVisible());
    CircleView* target = viewer.circleViewAtIndex(1);
    ASSERT_TRUE(target->isVisible());
    // A real click reaches the delegate and selects the circle.
    click(target);
    EXPECT_EQ(delegate.clicked, target);
    EXPECT_TRUE(target->selectedState());
    EXPECT_EQ(viewer.indexOfCircleView(target), 1);
    // An index past the four circles gives nullptr.
    EXPECT_EQ(viewer.circleViewAtIndex(9), nullptr);
    saveScreenshot(&viewer, shot("body-part-viewer"));
    // Toggling twice brings back the visibility the count set, not all circles.
    viewer.toggleCircleViews();
    EXPECT_FALSE(target->isVisible());
    viewer.toggleCircleViews();
    EXPECT_TRUE(target->isVisible());
    EXPECT_FALSE(viewer.circleViewAtIndex(3)->isVisible());
}

// The panels' delegates.
struct PanelDelegate : UploadImageDelegate, UploadBodyPartImageDelegate {
    // Counts cancels and dones and keeps the last Done's arguments; previews collects each
    // announced preview count.
    void didSelectCancel() override { ++cancels; }
    void didSelectDoneWithNSImage(const QList<QImage>& images, int imageType,
                                  const QStringList& metadata,
                                  const QList<QDateTime>& dates) override {
        ++dones;
        delivered = images;
        type = imageType;
        texts = metadata;
        creationDates = dates;
    }
    void didSelectImagesToBeUploaded(int count) override { previews << count; }
    // The body-part panel's Done carries no type, so it is recorded as -1; type starts at -2,
    // telling that apart from no call at all.
    void didSelectDoneWithNSImage(const QList<QImage>& images, const QStringList& metadata,
                                  const QList<QDateTime>& dates) override {
        didSelectDoneWithNSImage(images, -1, metadata, dates);
    }
    int cancels = 0;
    int dones = 0;
    QList<QImage> delivered;
    int type = -2;
    QStringList texts;
    QList<QDateTime> creationDates;
    QList<int> previews;
};

class UploadPanelTest : public ViewerWindowTest {
protected:
    QTemporaryDir files;
    // Three files: a 600 by 400 JPEG with orientation 6, a 300 by 300 PNG and an 800 by 450 JPEG,
    // in that order.
    QStringList threeFiles() {
        return {test::writeFile(files.path(), "one.jpg",
                                test::jpegWithOrientation(test::twoTonePicture({600, 400}), 6)),
                test::writeFile(files.path(), "two.png",
                                test::encoded(test::twoTonePicture({300, 300}), "png")),
                test::writeFile(files.path(), "three.jpeg",
                                test::encoded(test::twoTonePicture({800, 450}), "jpg"))};
    }
    // Builds the panel's Link from a fixed status and a callback that appends each mole it is
    // handed to shown.
    static UploadImageVC::Link linked(int status, QList<Mole*>* shown) {
        return {[status] { return status; }, [shown](Mole* mole) { shown->append(mole); }};
    }
};

TEST_F(UploadPanelTest, ThreeFilesChosenAtOnceGiveThreePreviewsAndDoneHandsThemOver) {
    QList<Mole*> shownOnPhone;
    UploadImageVC panel(nullptr, linked(1, &shownOnPhone));
    PanelDelegate delegate;
    panel.setDelegate(&delegate);
    QString filterAsked = "unset";
    const QStringList paths = threeFiles();
    // The file chooser is replaced so no dialog opens; it records the filter it is asked for and
    // returns the three paths.
    panel.setFileChooser([&](QWidget*, const QString& filter) {
        filterAsked = filter;
        return paths;
    });
    panel.setMole(records.mole);
    panel.resize(900, 720);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(panel.takeImageButton()->isVisible());
    // With status 1 the phone button is visible and passes the panel's mole to the link.
    click(panel.takeImageButton());
    EXPECT_EQ(shownOnPhone, QList<Mole*>{records.mole});

    click(panel.clinicalButton());
    EXPECT_TRUE(filterAsked.isEmpty()) << "the mole panel offers every file";
    ASSERT_TRUE(
        waitFor([&] { return panel.previewItems().size() == 3 && !panel.isReadingFiles(); }));
    EXPECT_TRUE(panel.doneButton()->isEnabled());
    const ImportedImageList& list = panel.images();
    ASSERT_EQ(list.metadataArray().size(), 3);
    const QList<int> widths = {600, 300, 800};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject metadata =
            QJsonDocument::fromJson(list.metadataArray().at(i).toUtf8()).object();
        EXPECT_EQ(metadata.value("ImageWidth").toInt(), widths.at(i));
        // Widths follow the file order, and only the first file, the JPEG with orientation 6,
        // carries an Orientation entry.
        EXPECT_EQ(metadata.contains("Orientation"), i == 0);
    }
    // The turned photograph's preview stands upright.
    EXPECT_GT(list.imageArray().at(0).height(), list.imageArray().at(0).width());
    saveScreenshot(&panel, shot("upload-panel-three-previews"));

    // Removing the second preview with its button keeps the others' own texts.
    click(panel.previewItems().at(1)->removeButton());
    // After index 1 is removed the list closes up, so index 1 now holds the 800-pixel file's
    // metadata.
    ASSERT_TRUE(waitFor([&] { return panel.previewItems().size() == 2; }));
    EXPECT_EQ(QJsonDocument::fromJson(list.metadataArray().at(1).toUtf8())
                  .object()
                  .value("ImageWidth")
                  .toInt(),
              800);

    click(panel.doneButton());
    // Done delivers the two remaining pictures with their texts and dates, then clears the
    // previews as Cancel would and leaves Done enabled.
    EXPECT_EQ(delegate.dones, 1);
    EXPECT_EQ(delegate.type, 1);
    EXPECT_EQ(delegate.delivered.size(), 2);
    EXPECT_EQ(delegate.delivered.at(0).size(), QSize(600, 400)) << "stored as the file holds it";
    EXPECT_EQ(delegate.texts.size(), 2);
    EXPECT_EQ(delegate.creationDates.size(), 2);
    EXPECT_EQ(delegate.cancels, 1) << "Done ends as Cancel does";
    EXPECT_TRUE(panel.previewItems().isEmpty());
    EXPECT_TRUE(panel.doneButton()->isEnabled());
}

// With status 2 the phone button is hidden, and Done with no picture calls neither delegate
// method.
TEST_F(UploadPanelTest, DoneWithNoImageDoesNothingAndThePhoneButtonNeedsALink) {
    QList<Mole*> shownOnPhone;
    UploadImageVC panel(nullptr, linked(2, &shownOnPhone));
    PanelDelegate delegate;
    panel.setDelegate(&delegate);
    panel.setMole(records.mole);
    panel.resize(900, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_FALSE(panel.takeImageButton()->isVisible());
    click(panel.doneButton());
    EXPECT_EQ(delegate.dones, 0);
    EXPECT_EQ(delegate.cancels, 0);
    EXPECT_TRUE(panel.doneButton()->isEnabled());
    saveScreenshot(&panel, shot("upload-panel-empty"));
    click(panel.cancelButton());
    EXPECT_EQ(delegate.cancels, 1);
}

// Files dropped from the file manager: only JPEG and PNG files reach the body-part panel.
TEST_F(UploadPanelTest, BodyPartPanelTakesDroppedPicturesAndSubmits) {
    UploadBodyPartImageVC panel;
    PanelDelegate delegate;
    panel.setDelegate(&delegate);
    panel.resize(900, 720);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QStringList dropped = threeFiles();
    // A text file joins the three pictures and must not become a preview.
    dropped << test::writeFile(files.path(), "notes.txt", "text");
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : dropped) {
        urls << QUrl::fromLocalFile(path);
    }
    data.setUrls(urls);
    const QPoint at = panel.rect().center();
    // The drag-enter must be accepted, since Qt delivers a drop only to a widget that accepted the
    // enter.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &drop);
    ASSERT_TRUE(waitFor([&] { return !delegate.previews.isEmpty(); }));
    // One announcement with the count 3: the text file was left out.
    EXPECT_EQ(delegate.previews, QList<int>{3});
    EXPECT_EQ(panel.previewItems().size(), 3);
    saveScreenshot(&panel, shot("body-part-panel"));
    // Submit hands over all three pictures; resetState then clears the previews and disables
    // Submit again.
    click(panel.submitButton());
    EXPECT_EQ(delegate.dones, 1);
    EXPECT_EQ(delegate.delivered.size(), 3);
    panel.resetState();
    EXPECT_TRUE(panel.previewItems().isEmpty());
    EXPECT_FALSE(panel.submitButton()->isEnabled());
}

} // namespace
} // namespace cutivo::testing
