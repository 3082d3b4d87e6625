/*
 * Builds and drives the body-part selection screen: a scrolling column with the patient top bar, a
 * status line, three body outlines with captions and count badges, and an upload panel. The
 * constructor builds the widgets, makes one badge per controller entry, counts, and may start a
 * download. Every decision is asked of the controller, and the widgets are then brought in line
 * through `refreshBadges`, `layoutBadges` and `refreshStatus`. Clicks on outline buttons become
 * compare navigation or an upload-site choice. The upload panel reports back through its delegate
 * calls, and viewport resizes and show events refit the outlines.
 */
#include "ui/BodyPartSelectionVC.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppDelegateMac.h"
#include "bodymap/qt/BodyMapResources.h"
#include "bodymap/qt/BodySiteNames.h"
#include "core/DataStorage.h"
#include "core/NamedColors.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "log/Log.h"
#include "model/entities/Patient.h"
#include "sync/PullSync.h"
#include "ui/BodyOutlineView.h"
#include "ui/PatientProfileHeader.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"
#include "ui/UploadBodyPartImageVC.h"

namespace cutivo {

namespace {

using Controller = BodyPartSelectionController;

constexpr int kMargin = 24;
constexpr int kOutlineSpacing = 12;
// Height of the caption strip under the outlines, which `fitOutlines` adds to their height.
constexpr int kCaptionHeight = 28;
// Room under the content for the window's floating link badge.
constexpr int kBottomRoom = 90;

// The alpha is passed through unchanged as the fourth component, for example 45 for the hover fill
// and 160 for its border.
QString rgba(const QColor& color, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

// Body-part buttons: invisible until hovered, and the one chosen for new photographs framed in
// turquoise. The veil of add-image mode is drawn by the outline view.
QString bodyPartStyle(bool selected) {
    const QColor turquoise = NamedColors::turquoiseColor();
    if (selected) {
        return QStringLiteral("QPushButton { background: transparent; border: 2px solid %1;"
                              " border-radius: 6px; }")
            .arg(turquoise.name());
    }
    return QStringLiteral("QPushButton { background: transparent; border: none;"
                          " border-radius: 6px; }"
                          "QPushButton:hover { background: %1; border: 1px solid %2; }")
        .arg(rgba(turquoise, 45), rgba(turquoise, 160));
}

// Produces a white button with a turquoise text and border and a faint turquoise hover, used for
// Molebox.
QPushButton* outlinedButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(TextStyles::mediumFont(14));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1;"
                       " border-radius: 5px; padding: 4px 16px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(NamedColors::turquoiseColor().name(), rgba(NamedColors::turquoiseColor(), 30)));
    return button;
}

} // namespace

// `app` is captured by reference, so it must outlive every controller given these dependencies.
// `now` is left empty, so the controller falls back to UTC now.
BodyPartSelectionVC::Dependencies BodyPartSelectionVC::forApplication(AppDelegateMac& app) {
    Dependencies deps;
    deps.downloadBodyPartImages = [](Patient* patient, std::function<void(bool)> done) {
        // Adapts the pull call's two-argument callback to the controller's one-argument one,
        // dropping the QVariant.
        PullSync::getFromServerBodyPartImagesForPatient(
            patient, [done = std::move(done)](bool success, const QVariant&) { done(success); });
    };
    deps.saveStore = [&app] { return app.saveAction(); };
    deps.startSync = [&app] {
        // Builds without a `syncEntities` service keep the new photographs local and only log it.
        if (app.services().syncEntities) {
            app.services().syncEntities();
        } else {
            LOG_INFO("No upload pass in this build; the photographs stay local");
        }
    };
    return deps;
}

BodyPartSelectionVC::BodyPartSelectionVC(ScreenNavigator& navigator, ManagedObjectContext& context,
                                         Patient* patient, Dependencies dependencies,
                                         QWidget* parent)
    : QWidget(parent)
    , navigator_(navigator)
    , controller_(context, patient, std::move(dependencies)) {
    setObjectName(QStringLiteral("BodyPartSelectionVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BodyPartSelectionVC { background: white; }"));

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("bodyPartContent"));
    content_->setAttribute(Qt::WA_StyledBackground);
    content_->setStyleSheet(QStringLiteral("#bodyPartContent { background: white; }"));
    auto* column = new QVBoxLayout(content_);
    // The large bottom margin is the room reserved under the content for the floating link badge.
    column->setContentsMargins(kMargin, 18, kMargin, kBottomRoom);
    column->setSpacing(12);
    column->addWidget(buildTopBar());

    status_ = new QLabel(content_);
    status_->setObjectName(QStringLiteral("bodyPartStatus"));
    status_->setFont(TextStyles::regularFont(14));
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    status_->setWordWrap(true);
    // Plain text keeps the localized site names from being read as rich text.
    status_->setTextFormat(Qt::PlainText);
    column->addWidget(status_);
    column->addWidget(buildOutlines());

    panel_ = new UploadBodyPartImageVC(content_);
    panel_->setObjectName(QStringLiteral("uploadBodyPartImagePanel"));
    // The panel reports chosen and finished images back through `didSelectImagesToBeUploaded` and
    // `didSelectDoneWithNSImage`.
    panel_->setDelegate(this);
    panel_->setFixedHeight(Controller::kPanelHeight);
    panel_->setAttribute(Qt::WA_StyledBackground);
    panel_->setStyleSheet(
        QStringLiteral("#uploadBodyPartImagePanel { background: %1;"
                       " border: 1px solid %2; }")
            .arg(NamedColors::grayBackgroundColor().name(), NamedColors::lightGrayBorder().name()));
    panel_->hide();
    panelTitle_ = new QLabel(content_);
    panelTitle_->setObjectName(QStringLiteral("uploadPanelTitle"));
    panelTitle_->setFont(TextStyles::mediumFont(15));
    panelTitle_->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    panelTitle_->setWordWrap(true);
    panelTitle_->setTextFormat(Qt::PlainText);
    panelTitle_->hide();
    column->addWidget(panelTitle_);
    column->addWidget(panel_);
    column->addStretch(1);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("bodyPartScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and the horizontal bar is off, so `fitOutlines`
    // must make the outlines fit that width.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    scroll_->setWidget(content_);
    // The filter lets `eventFilter` refit the outlines whenever the viewport is resized.
    scroll_->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    // Order matters here. Badges need the outline views and their buttons from `buildOutlines`,
    // the header needs `buildTopBar`, and counts are taken before the first `refreshBadges` so the
    // badges start with real numbers.
    createTagBodyPartMapping();
    showPatient();
    observeNotifications();
    controller_.fetchCounts();
    QPointer<BodyPartSelectionVC> self(this);
    // The guarded pointer lets a download that finishes after the screen was destroyed do nothing.
    controller_.downloadIfStale([self] {
        if (self != nullptr) {
            self->refreshBadges();
        }
    });
    // Runs right after the download starts, so the status can already report the fetch.
    refreshBadges();
}

QWidget* BodyPartSelectionVC::buildTopBar() {
    auto* bar = new QWidget(content_);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    header_ = new PatientProfileHeader(bar);
    header_->setMinimumWidth(320);
    row->addWidget(header_);

    addTitle_ = new QLabel(tr("Add Body-Part Photographs"), bar);
    addTitle_->setObjectName(QStringLiteral("addImageTitle"));
    addTitle_->setFont(TextStyles::regularFont(24));
    addTitle_->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    addTitle_->hide();
    row->addWidget(addTitle_);
    row->addStretch(1);

    addButton_ = new QPushButton(bar);
    addButton_->setObjectName(QStringLiteral("addImageButton"));
    TextStyles::styleFilledButton(addButton_, tr("Add Image"), Qt::white,
                                  NamedColors::turquoiseColor(), TextStyles::mediumFont(14));
    moleboxButton_ = outlinedButton(tr("Molebox"), QStringLiteral("moleboxButton"), bar);
    backButton_ = new QPushButton(bar);
    backButton_->setObjectName(QStringLiteral("backButton"));
    TextStyles::styleBackButton(backButton_);
    // The three buttons share a height of 40, a minimum width of 110 and vertical centring.
    for (QPushButton* button : {addButton_, moleboxButton_, backButton_}) {
        button->setFixedHeight(40);
        button->setMinimumWidth(110);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    connect(addButton_, &QPushButton::clicked, this, &BodyPartSelectionVC::addImageAction);
    connect(backButton_, &QPushButton::clicked, this, &BodyPartSelectionVC::backAction);
    connect(moleboxButton_, &QPushButton::clicked, this,
            [this] { navigator_.openMolebox(patient()); });
    return bar;
}

QWidget* BodyPartSelectionVC::buildOutlines() {
    outlines_ = new QWidget(content_);
    outlines_->setObjectName(QStringLiteral("bodyOutlines"));
    frontBack_ = new BodyOutlineView(outlines_);
    frontBack_->setObjectName(QStringLiteral("frontBackFacingView"));
    left_ = new BodyOutlineView(outlines_);
    left_->setObjectName(QStringLiteral("leftFacingView"));
    right_ = new BodyOutlineView(outlines_);
    right_->setObjectName(QStringLiteral("rightFacingView"));
    // Pairs each view with its outline kind, so one loop loads the matching gendered outline file
    // and connects the signals.
    const struct {
        BodyOutlineView* view;
        Controller::OutlineView which;
    } views[] = {{frontBack_, Controller::OutlineView::FrontBack},
                 {left_, Controller::OutlineView::Left},
                 {right_, Controller::OutlineView::Right}};
    for (const auto& [view, which] : views) {
        const QString file = controller_.outlineFileName(which);
        view->setOutline(BodyMapResources::bodyOutline(file),
                         BodyMapResources::bodyPartButtons(file));
        connect(view, &BodyOutlineView::bodyPartClicked, this,
                &BodyPartSelectionVC::bodyPartSelected);
        // Each time a view lays out its buttons, the badges are placed again to follow them.
        connect(view, &BodyOutlineView::laidOut, this, &BodyPartSelectionVC::layoutBadges);
    }
    // The front/back view gets two captions, so four labels cover three views. `fitOutlines` pairs
    // them with centres by index, so this order must match the centre order.
    for (const QString& text : {tr("Front"), tr("Back"), tr("Left"), tr("Right")}) {
        auto* caption = new QLabel(text, outlines_);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(TextStyles::regularFont(13));
        caption->setStyleSheet(QStringLiteral("color: grey;"));
        captions_.append(caption);
    }
    // Every button starts in the unselected style, with no veil.
    addAlphaColorToBodyParts(false);
    return outlines_;
}

// One badge per entry, in the view its tag belongs to; the site's name is the buttons' tooltip.
void BodyPartSelectionVC::createTagBodyPartMapping() {
    for (const BodySiteTagMapping& entry : controller_.bodyCountArray()) {
        BodyOutlineView* view = viewFor(entry.bodySiteTag);
        auto* badge = new QLabel(view);
        badge->setObjectName(QStringLiteral("countBadge%1").arg(entry.bodySiteTag));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFont(TextStyles::mediumFont(13));
        // Clicks pass through the badge to the body-part button beneath it.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white;"
                                            " border-radius: %2px; }")
                                 .arg(rgba(NamedColors::darkBlue(), 230))
                                 .arg(Controller::kBadgeSide / 2));
        badge->hide();
        badges_.insert(entry.bodySiteTag, badge);
        if (QPushButton* button = view->buttonForTag(entry.bodySiteTag)) {
            // Entries whose tag has no button still get a badge, which `badgeFrame` places off the
            // view.
            button->setToolTip(BodySiteNames::localizedDescription(entry.bodySiteObj));
        }
    }
}

void BodyPartSelectionVC::observeNotifications() {
    QPointer<BodyPartSelectionVC> self(this);
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(notification::kLocalBodyPartImage), this, [self](const Notification&) {
            if (self == nullptr) {
                return;
            }
            // Auto connection runs the recount directly on the screen's thread, or queues it when
            // the notification arrives from another thread. The second check covers a screen
            // destroyed before the queued call runs.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self != nullptr) {
                        self->fetchCounts();
                    }
                },
                Qt::AutoConnection);
        });
}

void BodyPartSelectionVC::showPatient() {
    Patient* shown = patient();
    // Without a patient the header gets an empty picture, empty texts and gender -1.
    header_->setPatient(shown != nullptr ? shown->pictureThumbnail() : QImage(),
                        controller_.headerName(DataStorage::shared().displayInitials()),
                        controller_.headerDetails(), shown != nullptr ? shown->gender() : -1);
}

QPushButton* BodyPartSelectionVC::bodyPartButton(qint64 tag) const {
    // `viewFor` always returns a view, but the button can be null when that view has no button for
    // the tag.
    return viewFor(tag)->buttonForTag(tag);
}

QList<BodyOutlineView*> BodyPartSelectionVC::outlineViews() const {
    return {frontBack_, left_, right_};
}

BodyOutlineView* BodyPartSelectionVC::viewFor(qint64 tag) const {
    switch (Controller::viewForTag(tag)) {
    case Controller::OutlineView::Left:
        return left_;
    case Controller::OutlineView::Right:
        return right_;
    case Controller::OutlineView::FrontBack:
        break;
    }
    // Front/back also takes every tag below 300.
    return frontBack_;
}

void BodyPartSelectionVC::bodyPartSelected(qint64 tag) {
    const Controller::Selection selection = controller_.bodyPartSelected(tag);
    switch (selection.kind) {
    case Controller::Selection::Kind::UploadSite:
        // First resets every button to the unselected style and re-veils all views, then frames
        // the clicked one, so only one button is ever framed.
        addAlphaColorToBodyParts(true);
        if (QPushButton* button = bodyPartButton(tag)) {
            button->setStyleSheet(bodyPartStyle(true));
            viewFor(tag)->setVeiled(true, tag);
        }
        panel_->show();
        panelTitle_->show();
        // A zero timer defers the scroll until the layout has placed the newly shown panel.
        // `ensureWidgetVisible` then sees its real geometry and keeps `kBottomRoom` below it.
        QTimer::singleShot(0, this, [this] {
            if (panel_->isVisible()) {
                scroll_->ensureWidgetVisible(panel_, 0, kBottomRoom);
            }
        });
        break;
    case Controller::Selection::Kind::OpenCompare:
        // The controller sets `site` for `OpenCompare`, so dereferencing it is valid here.
        navigator_.openBodyPartCompare(patient(), *selection.site);
        break;
    case Controller::Selection::Kind::NoImages:
    case Controller::Selection::Kind::MissingSite:
        break;
    }
    // Runs for every kind, so `NoImages` shows its "no photographs" status and `UploadSite`
    // updates the panel title.
    refreshStatus();
}

void BodyPartSelectionVC::addImageAction() {
    controller_.setAddImageMode(true);
    toggleAddImageViews(true);
}

void BodyPartSelectionVC::backAction() {
    // In add-image mode, Back only leaves the mode and stays on the screen.
    if (controller_.addImageMode()) {
        leaveAddImageMode();
        return;
    }
    navigator_.popCurrentVCAnimated(true);
}

void BodyPartSelectionVC::leaveAddImageMode() {
    controller_.setAddImageMode(false);
    toggleAddImageViews(false);
    // Clears the panel's chosen images and sets it back to the small height for the next time it
    // opens.
    panel_->resetState();
    panel_->setFixedHeight(Controller::kPanelHeight);
    panel_->hide();
    panelTitle_->hide();
}

void BodyPartSelectionVC::toggleAddImageViews(bool on) {
    header_->setVisible(!on);
    addButton_->setVisible(!on);
    addTitle_->setVisible(on);
    // Badges are hidden in add-image mode because `badgeVisible` is false there. Re-applying
    // styles also drops a framed upload button.
    refreshBadges();
    addAlphaColorToBodyParts(on);
}

void BodyPartSelectionVC::addAlphaColorToBodyParts(bool on) {
    for (BodyOutlineView* view : outlineViews()) {
        view->setVeiled(on);
        for (QPushButton* button : view->buttons()) {
            button->setStyleSheet(bodyPartStyle(false));
        }
    }
}

void BodyPartSelectionVC::fetchCounts() {
    controller_.fetchCounts();
    refreshBadges();
}

void BodyPartSelectionVC::refreshBadges() {
    for (const BodySiteTagMapping& entry : controller_.bodyCountArray()) {
        QLabel* badge = badges_.value(entry.bodySiteTag);
        if (badge != nullptr) {
            badge->setText(Controller::badgeText(entry));
        }
    }
    layoutBadges();
    refreshStatus();
}

void BodyPartSelectionVC::layoutBadges() {
    for (const BodySiteTagMapping& entry : controller_.bodyCountArray()) {
        QLabel* badge = badges_.value(entry.bodySiteTag);
        if (badge == nullptr) {
            continue;
        }
        const QPushButton* button = bodyPartButton(entry.bodySiteTag);
        // The text's advance plus 16 of padding. A one-digit count stays under 30, so it gets the
        // round badge, while longer counts widen it to the left.
        const int width = badge->fontMetrics().horizontalAdvance(badge->text()) + 16;
        badge->setGeometry(Controller::badgeFrame(
            button != nullptr ? std::optional<QRect>(button->geometry()) : std::nullopt, width));
        badge->setVisible(controller_.badgeVisible(entry));
        // Raised so the badge draws above the buttons it overlaps.
        badge->raise();
    }
}

void BodyPartSelectionVC::refreshStatus() {
    status_->setText(controller_.statusText());
    // The panel title repeats the status, and it is only visible in add-image mode.
    panelTitle_->setText(controller_.statusText());
}

// The three outlines share one height and fill the width, no larger than their pictures.
void BodyPartSelectionVC::fitOutlines() {
    const QList<BodyOutlineView*> views = outlineViews();
    int pictureWidth = 0;
    int pictureHeight = 0;
    for (BodyOutlineView* view : views) {
        pictureWidth += view->imageSize().width();
        pictureHeight = std::max(pictureHeight, view->imageSize().height());
    }
    // With no pictures loaded there is nothing to scale, and dividing by a zero width is avoided.
    if (pictureWidth == 0) {
        return;
    }
    const int spacing = kOutlineSpacing * (static_cast<int>(views.size()) - 1);
    const int available = scroll_->viewport()->width() - 2 * kMargin - spacing;
    // For example, a viewport of 1200 leaves 1200 - 48 - 24 = 1128. Pictures 1500 wide then give a
    // scale of 0.752. The clamp never enlarges the outlines and never lets them shrink below a
    // tenth.
    const double scale = std::clamp(double(available) / pictureWidth, 0.1, 1.0);
    const int height = static_cast<int>(std::lround(pictureHeight * scale));
    // Centres the scaled row within the available width, never starting left of 0.
    int x = std::max(0, (available - static_cast<int>(std::lround(pictureWidth * scale))) / 2);
    QList<int> centres;
    for (BodyOutlineView* view : views) {
        const int width = static_cast<int>(std::lround(view->imageSize().width() * scale));
        view->setGeometry(x, 0, width, height);
        if (view == frontBack_) {
            // Front and back share one picture, so their captions sit at a quarter and three
            // quarters of its width. The side views get one centred caption each.
            centres << x + width / 4 << x + 3 * width / 4;
        } else {
            centres << x + width / 2;
        }
        x += width + kOutlineSpacing;
    }
    for (int i = 0; i < captions_.size() && i < centres.size(); ++i) {
        // Each caption is a 160-wide box centred on its point, just under the outlines.
        captions_.at(i)->setGeometry(centres.at(i) - 80, height + 2, 160, kCaptionHeight - 4);
    }
    // `outlines_` has no layout, so its fixed height is what gives it room in the column.
    outlines_->setFixedHeight(height + kCaptionHeight);
}

bool BodyPartSelectionVC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        fitOutlines();
    }
    // The event is passed on, so the viewport still handles its resize.
    return QWidget::eventFilter(watched, event);
}

// Back from the comparison, photographs may have been removed there.
void BodyPartSelectionVC::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refits when shown, as the viewport may have a new width since the last resize.
    fitOutlines();
    fetchCounts();
}

void BodyPartSelectionVC::didSelectImagesToBeUploaded(int count) {
    // The panel grows to the large height once more than 3 previews are chosen.
    panel_->setFixedHeight(Controller::panelHeightForCount(count));
}

void BodyPartSelectionVC::didSelectDoneWithNSImage(const QList<QImage>& images,
                                                   const QStringList& metadata,
                                                   const QList<QDateTime>& creationDates) {
    // Storing runs synchronously on this thread, so a wait cursor is shown until it returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Controller::StoreResult result = controller_.storeImages(images, metadata, creationDates);
    QApplication::restoreOverrideCursor();
    // Nothing stored keeps add-image mode and the chosen panel. The refreshed status asks again
    // for a body part if none was chosen.
    if (result.stored == 0) {
        refreshStatus();
        return;
    }
    // The controller has already left add-image mode and recounted. This resets the widgets and
    // the panel to match.
    leaveAddImageMode();
    refreshBadges();
    scroll_->verticalScrollBar()->setValue(0);
    // Saving failed, so an alert is shown.
    if (!result.saved) {
        TextStyles::showErrorAlert(this, tr("The new photographs could not be saved."));
    }
}

} // namespace cutivo
