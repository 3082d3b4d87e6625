/*
 * Builds the mole list's widgets: region filter buttons, the mole table, the "Pending Cases"
 * table, the body map and the button row. It redraws them from MoleListController's rows and
 * buttons each time the controller calls onChanged. Clicks go straight to the controller. The
 * controller's body-map operations come back through the nested Map, which reaches the BMViewMac
 * only after startBodyMapOnce has run and before releaseBodyMap has cleared the pointer. Decoded
 * thumbnails are cached per Image until a new list arrives or reloadTable is called.
 */
#include "ui/MoleListVC.h"

#include "core/NamedColors.h"
#include "log/Log.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "ui/MoleListArtwork.h"
#include "ui/MoleListDelegate.h"
#include "ui/MoleListItemDelegate.h"
#include "ui/MoleListMap.h"
#include "ui/RecordPicture.h"
#include "ui/TextStyles.h"
#include "ui/bodymap/BMViewMac.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace cutivo {

namespace {

// In its normal size the map is two fifths of the widget's height, kept between kMinMapHeight and
// kMapHeight (see normalMapHeight).
constexpr int kMapHeight = 340;
constexpr int kMinMapHeight = 160;
constexpr int kMaxPendingRowsShown = 3;
// Thumbnails larger than this are scaled down, then shown in the 48-point box, so a full-size one
// is drawn at ratio 2.
constexpr int kThumbnailPixels = 96;
constexpr int kIconPoints = 24;

// The rows' thumbnails not shown before, read from the store in one go and decrypted side by
// side rather than one by one as each row is drawn.
template <typename Row>
void prefetchRowThumbnails(const QList<Row>& rows, const QHash<Image*, QImage>& shown) {
    // Only images that are not already cached in `shown` are collected, so a redraw with every
    // thumbnail cached asks for nothing new.
    QList<ManagedObject*> missing;
    for (const Row& row : rows) {
        if (row.thumbnailImage != nullptr && !shown.contains(row.thumbnailImage)) {
            missing.append(row.thumbnailImage);
        }
    }
    RecordPicture::prefetchThumbnails(missing);
}

} // namespace

// Forwards the controller's body-map operations to the 3D view and sizes it in the list.
class MoleListVC::Map : public MoleListMap {
public:
    // The Map is owned by its MoleListVC through m_map and keeps only a reference back to it.
    explicit Map(MoleListVC& owner)
        : m_owner(owner) {}

    void updateMarkers() override {
        call([](BMViewMac& v) { v.updateMarkers(); });
    }
    void setTaskMode(int mode) override {
        call([mode](BMViewMac& v) { v.setTaskMode(mode); });
    }
    void selectMarkerAtIndex(int index) override {
        call([index](BMViewMac& v) { v.selectMarkerAtIndex(index); });
    }
    void buttonMarker() override {
        call([](BMViewMac& v) { v.buttonMarker(); });
    }
    void buttonAddMoleZoom() override {
        call([](BMViewMac& v) { v.buttonAddMoleZoom(); });
    }
    void buttonTorso() override {
        call([](BMViewMac& v) { v.buttonTorso(); });
    }
    // Index 7 ("All"), and any index outside 0 to 7, flies to the torso.
    void flyToRegion(int index) override {
        call([index](BMViewMac& v) {
            switch (index) {
            case 0:
                v.buttonHead();
                break;
            case 1:
                v.buttonChest();
                break;
            case 2:
                v.buttonArm();
                break;
            case 3:
                v.buttonTrunk();
                break;
            case 4:
                v.buttonPalm();
                break;
            case 5:
                v.buttonLeg();
                break;
            case 6:
                v.buttonFoot();
                break;
            default:
                v.buttonTorso();
                break;
            }
        });
    }
    // Resizing and releasing are handled by the owner directly, so they work whether or not the 3D
    // view has been started.
    void setEnlarged(bool enlarged) override { m_owner.setMapEnlarged(enlarged); }
    void release() override { m_owner.releaseBodyMap(); }

private:
    // Drops the call when the view has not been started yet or has already been released. This
    // turns the controller's map calls before the first setMoleList, or after Back, into no-ops.
    template <typename F> void call(F&& f) {
        if (m_owner.m_bodyMap != nullptr && m_owner.m_bodyMapStarted) {
            f(*m_owner.m_bodyMap);
        }
    }

    MoleListVC& m_owner;
};

// Same as the full constructor, with the real body-site locator and phone sync as hooks.
MoleListVC::MoleListVC(ManagedObjectContext& context, Patient* patient, qint64 currentDoctorSsid,
                       QWidget* parent)
    : MoleListVC(context, patient, currentDoctorSsid, MoleListController::defaultHooks(), parent) {}

// The controller gets the Map before onChanged is set. The final redraw paints the initial empty
// state, since the lambda only covers later changes.
MoleListVC::MoleListVC(ManagedObjectContext& context, Patient* patient, qint64 currentDoctorSsid,
                       MoleListController::Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::make_unique<MoleListController>(context, patient, currentDoctorSsid,
                                                        std::move(hooks)))
    , m_map(std::make_unique<Map>(*this)) {
    setObjectName(QStringLiteral("moleList"));
    buildLayout();
    m_controller->setMap(m_map.get());
    m_controller->onChanged = [this] { redraw(); };
    redraw();
}

// The controller's callbacks are cut first, so nothing it does while the widget is being torn down
// redraws this widget or reaches the parent's delegate.
MoleListVC::~MoleListVC() {
    m_controller->onChanged = nullptr;
    m_controller->setDelegate(nullptr);
    releaseBodyMap();
}

void MoleListVC::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    m_listArea = new QWidget(this);
    auto* listLayout = new QVBoxLayout(m_listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(6);

    auto* title = new QLabel(tr("MoleBox"), m_listArea);
    title->setFont(TextStyles::boldFont(16));
    listLayout->addWidget(title);

    auto* filters = new QGridLayout();
    filters->setSpacing(4);
    const QStringList regions = MoleListController::bodySiteButtonOrder();
    for (int i = 0; i < regions.size(); ++i) {
        auto* button = new QPushButton(regions.at(i), m_listArea);
        // Buttons are tagged and named 100 + filter index, for example regionFilter107 for index 7
        // ("All").
        button->setObjectName(QStringLiteral("regionFilter%1").arg(100 + i));
        button->setProperty("tag", 100 + i);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The button's position in bodySiteButtonOrder is the filter index passed to applyFilter.
        connect(button, &QPushButton::clicked, this, [this, i] { m_controller->applyFilter(i); });
        // Four buttons per grid row, so eight regions make two rows of four.
        filters->addWidget(button, i / 4, i % 4);
        m_filterButtons.append(button);
    }
    listLayout->addLayout(filters);

    // One delegate object draws both tables; it is parented to this widget.
    auto* rowDelegate = new MoleListItemDelegate(this);
    m_moleTable = new QListWidget(m_listArea);
    m_moleTable->setObjectName(QStringLiteral("moleTable"));
    m_moleTable->setItemDelegate(rowDelegate);
    // Qt's own selection is switched off, because the highlight comes from the controller's
    // row.selected through HighlightRole.
    m_moleTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_moleTable->setUniformItemSizes(true);
    m_moleTable->setMinimumHeight(MoleListItemDelegate::kRowHeight);
    // The clicked item's row is the controller's row index, because redrawMoleTable keeps the
    // items in the same order as rows().
    connect(m_moleTable, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { m_controller->selectRow(index.row()); });
    listLayout->addWidget(m_moleTable, 1);

    m_pendingTitle = new QLabel(tr("Pending Cases"), m_listArea);
    m_pendingTitle->setFont(TextStyles::boldFont(14));
    listLayout->addWidget(m_pendingTitle);
    m_pendingTable = new QListWidget(m_listArea);
    m_pendingTable->setObjectName(QStringLiteral("pendingTable"));
    m_pendingTable->setItemDelegate(rowDelegate);
    m_pendingTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_pendingTable->setUniformItemSizes(true);
    connect(m_pendingTable, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { m_controller->selectPendingCase(index.row()); });
    listLayout->addWidget(m_pendingTable);
    layout->addWidget(m_listArea, 1);

    m_bodyMap = new BMViewMac(this);
    m_bodyMap->setObjectName(QStringLiteral("bodyMap"));
    // This early height() is usually small, so normalMapHeight's lower bound of 160 applies;
    // resizeEvent corrects the height once the widget is laid out.
    m_bodyMap->setFixedHeight(normalMapHeight());
    layout->addWidget(m_bodyMap);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    m_backButton = new QPushButton(tr("Back"), this);
    m_backButton->setObjectName(QStringLiteral("moleListBack"));
    m_addButton = new QPushButton(tr("Add Mole"), this);
    m_addButton->setObjectName(QStringLiteral("addMole"));
    m_relocateButton = new QPushButton(tr("Relocate"), this);
    m_relocateButton->setObjectName(QStringLiteral("relocateMole"));
    m_deleteButton = new QPushButton(tr("Delete"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteMole"));
    for (QPushButton* button : {m_backButton, m_addButton, m_relocateButton, m_deleteButton}) {
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }
    connect(m_backButton, &QPushButton::clicked, this, [this] { m_controller->pressBack(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_controller->pressAddMole(); });
    connect(m_relocateButton, &QPushButton::clicked, this,
            [this] { m_controller->pressRelocate(); });
    // Delete goes through askDelete, which opens the question only when the controller says a mole
    // is selected.
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { askDelete(); });
    layout->addLayout(buttons);
}

void MoleListVC::setDelegate(MoleListDelegate* delegate) {
    m_controller->setDelegate(delegate);
}

// The thumbnail cache is cleared because the new moles may bring new images. The controller
// refreshes its markers through Map before the map is started, so that call is dropped; the
// markers are therefore refreshed here again once startBodyMapOnce has run, but only when the list
// is not empty.
void MoleListVC::setMoleList(const QList<Mole*>& moles) {
    m_thumbnails.clear();
    m_controller->setMoleList(moles);
    startBodyMapOnce();
    if (!moles.isEmpty() && m_bodyMap != nullptr) {
        m_bodyMap->updateMarkers();
    }
}

const QList<Mole*>& MoleListVC::moleList() const {
    return m_controller->moleList();
}

const QList<Mole*>& MoleListVC::filteredMoleList() const {
    return m_controller->filteredMoleList();
}

Mole* MoleListVC::selectedMole() const {
    return m_controller->selectedMole();
}

void MoleListVC::setSelectedMole(Mole* mole) {
    m_controller->setSelectedMole(mole);
}

// Clears both caches, this widget's decoded images and the controller's thumbnail and icon
// choices, so the next redraw reads everything again.
void MoleListVC::reloadTable() {
    m_thumbnails.clear();
    m_controller->forgetRowDetails();
    redraw();
}

// Returns null for an index outside the filter buttons.
QPushButton* MoleListVC::filterButton(int index) const {
    return index >= 0 && index < m_filterButtons.size() ? m_filterButtons.at(index) : nullptr;
}

// Runs at most once: m_bodyMapStarted stays true even after a release. The controller becomes the
// view's delegate before start(), and the view begins in select mode.
void MoleListVC::startBodyMapOnce() {
    if (m_bodyMapStarted || m_bodyMap == nullptr) {
        return;
    }
    m_bodyMapStarted = true;
    m_bodyMap->setDelegate(m_controller.get());
    m_bodyMap->start();
    m_bodyMap->setTaskMode(MoleListController::kTaskSelect);
}

// The view is cleaned up and detached from the controller before being hidden. deleteLater leaves
// the actual deletion to the event loop. Clearing the pointer makes later Map calls and resizes
// skip the map, and a second call, for example from the destructor after Back, returns at once.
void MoleListVC::releaseBodyMap() {
    if (m_bodyMap == nullptr) {
        return;
    }
    m_bodyMap->cleanup();
    m_bodyMap->setDelegate(nullptr);
    m_bodyMap->hide();
    m_bodyMap->deleteLater();
    m_bodyMap = nullptr;
}

// While enlarged, the list area is hidden, and the map may grow from 160 to any height, taking the
// layout's whole stretch. Its current height is saved so that shrinking can restore it.
void MoleListVC::setMapEnlarged(bool enlarged) {
    m_mapEnlarged = enlarged;
    m_listArea->setVisible(!enlarged);
    if (m_bodyMap == nullptr) {
        return;
    }
    auto* box = static_cast<QVBoxLayout*>(layout());
    if (enlarged) {
        m_mapHeightBeforeEnlarging = m_bodyMap->height();
        m_bodyMap->setMinimumHeight(kMinMapHeight);
        m_bodyMap->setMaximumHeight(QWIDGETSIZE_MAX);
        box->setStretchFactor(m_bodyMap, 1);
    } else {
        box->setStretchFactor(m_bodyMap, 0);
        // The height it had: the list's own height is still the enlarged one here, and where
        // the list's height follows its contents (the molebox) it returns to the same size.
        m_bodyMap->setFixedHeight(m_mapHeightBeforeEnlarging > 0 ? m_mapHeightBeforeEnlarging
                                                                 : normalMapHeight());
    }
}

// For example, a 600-high widget gives 240; a 300-high one gives 120, raised to 160; a 1000-high
// one gives 400, capped at 340.
int MoleListVC::normalMapHeight() const {
    return qBound(kMinMapHeight, height() * 2 / 5, kMapHeight);
}

// Only the normal-size map follows the widget's height; while enlarged, the layout stretch sizes
// it.
void MoleListVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_mapEnlarged && m_bodyMap != nullptr) {
        m_bodyMap->setFixedHeight(normalMapHeight());
    }
}

// The question opens without blocking and deletes itself when closed. finished fires for Yes
// (accepted) and for No or closing the window (rejected, so confirmDelete(false) is called). The
// dialog's parent is the window rather than this widget, so the QPointer skips the answer if the
// list is destroyed while the question is open.
void MoleListVC::askDelete() {
    if (!m_controller->pressDelete()) {
        return;
    }
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("deleteMoleSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    auto* text = new QLabel(MoleListController::deleteQuestion(), sheet);
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    layout->addWidget(text);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* no = new QPushButton(tr("No"), sheet);
    no->setObjectName(QStringLiteral("deleteNo"));
    auto* yes = new QPushButton(tr("Yes"), sheet);
    yes->setObjectName(QStringLiteral("deleteYes"));
    row->addWidget(no);
    row->addWidget(yes);
    layout->addLayout(row);
    connect(no, &QPushButton::clicked, sheet, &QDialog::reject);
    connect(yes, &QPushButton::clicked, sheet, &QDialog::accept);
    QPointer<MoleListVC> self(this);
    connect(sheet, &QDialog::finished, this, [self](int result) {
        if (self) {
            self->m_controller->confirmDelete(result == QDialog::Accepted);
        }
    });
    sheet->open();
}

// Every controller change redraws all three parts.
void MoleListVC::redraw() {
    redrawMoleTable();
    redrawPendingTable();
    redrawButtons();
}

// A null image gives a shared placeholder. Results are cached by Image pointer, including the
// placeholder used when an image has no thumbnail, so a failed thumbnail is not retried until the
// cache is cleared. For example, a 200×150 thumbnail becomes 96×72 with ratio 2, which draws as
// 48×36 points.
QImage MoleListVC::thumbnailFor(Image* image) {
    if (image == nullptr) {
        static const QImage placeholder(QStringLiteral(":/ui/icons/patient_placeholder_icon.png"));
        return placeholder;
    }
    auto found = m_thumbnails.constFind(image);
    if (found != m_thumbnails.constEnd()) {
        return *found;
    }
    QImage thumbnail = image->thumbnail();
    if (thumbnail.width() > kThumbnailPixels || thumbnail.height() > kThumbnailPixels) {
        thumbnail = thumbnail.scaled(kThumbnailPixels, kThumbnailPixels, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
    }
    if (thumbnail.isNull()) {
        thumbnail = thumbnailFor(nullptr);
    } else {
        // A ratio of width / 48 makes the thumbnail 48 points wide. The minimum of 1 keeps small
        // thumbnails from being enlarged: a 30-pixel one stays 30 points.
        thumbnail.setDevicePixelRatio(qMax<qreal>(1.0, thumbnail.width() / 48.0));
    }
    m_thumbnails.insert(image, thumbnail);
    return thumbnail;
}

// The thumbnails are prefetched before the loop, so the per-row thumbnailFor calls follow one
// batched fetch.
void MoleListVC::redrawMoleTable() {
    const QList<MoleListRow> rows = m_controller->rows();
    const qreal ratio = devicePixelRatioF();
    prefetchRowThumbnails(rows, m_thumbnails);
    // Items are rebuilt only when the row count changes; otherwise the existing items are
    // rewritten in place.
    if (m_moleTable->count() != rows.size()) {
        m_moleTable->clear();
        for (int i = 0; i < rows.size(); ++i) {
            m_moleTable->addItem(new QListWidgetItem());
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        const MoleListRow& row = rows.at(i);
        QListWidgetItem* item = m_moleTable->item(i);
        item->setText(row.text);
        item->setData(Qt::DecorationRole, thumbnailFor(row.thumbnailImage));
        item->setData(MoleListItemDelegate::IconRole,
                      MoleListArtwork::icon(row.diagnosisIcon, kIconPoints, ratio));
        item->setData(MoleListItemDelegate::HighlightRole,
                      row.selected ? MoleListItemDelegate::Selected : MoleListItemDelegate::None);
    }
    // The checked button mirrors the controller's filter index, so at most one button is checked.
    for (int i = 0; i < m_filterButtons.size(); ++i) {
        m_filterButtons.at(i)->setChecked(i == m_controller->filterIndex());
    }
}

void MoleListVC::redrawPendingTable() {
    const QList<PendingCaseRow> rows = m_controller->pendingCases();
    const qreal ratio = devicePixelRatioF();
    prefetchRowThumbnails(rows, m_thumbnails);
    if (m_pendingTable->count() != rows.size()) {
        m_pendingTable->clear();
        for (int i = 0; i < rows.size(); ++i) {
            m_pendingTable->addItem(new QListWidgetItem());
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        const PendingCaseRow& row = rows.at(i);
        QListWidgetItem* item = m_pendingTable->item(i);
        item->setText(row.text);
        item->setData(Qt::DecorationRole, thumbnailFor(row.thumbnailImage));
        item->setData(MoleListItemDelegate::IconRole,
                      MoleListArtwork::icon(row.icon, kIconPoints, ratio));
        // Pending cases show the thumbnail on the right and the icon on the left.
        item->setData(MoleListItemDelegate::ThumbnailRightRole, true);
        item->setData(MoleListItemDelegate::HighlightRole, row.ofSelectedMole
                                                               ? MoleListItemDelegate::BrandRed
                                                               : MoleListItemDelegate::None);
    }
    // The title and the table are hidden while there are no pending cases.
    const bool empty = rows.isEmpty();
    m_pendingTitle->setVisible(!empty);
    m_pendingTable->setVisible(!empty);
    // Grows with its rows up to a few, then scrolls, so the mole table keeps its room.
    const int shownRows = qMin(int(rows.size()), kMaxPendingRowsShown);
    // For example, 2 rows give 130 points and 5 rows give 190 (three rows shown, the rest scroll);
    // the extra 10 leaves room for the frame.
    m_pendingTable->setFixedHeight(shownRows * MoleListItemDelegate::kRowHeight + 10);
}

void MoleListVC::redrawButtons() {
    const MoleListButtons b = m_controller->buttons();
    m_addButton->setText(b.addTitle);
    m_addButton->setVisible(b.addVisible);
    m_relocateButton->setText(b.relocateTitle);
    m_relocateButton->setVisible(b.relocateVisible);
    m_relocateButton->setEnabled(b.relocateEnabled);
    m_deleteButton->setVisible(b.deleteVisible);
    m_deleteButton->setEnabled(b.deleteEnabled);
    m_backButton->setText(b.backTitle);
    m_backButton->setVisible(b.backVisible);
    // The back arrow is drawn at 16 points for this screen's pixel ratio; otherwise the button
    // shows no icon.
    m_backButton->setIcon(b.backArrow ? QIcon(QPixmap::fromImage(MoleListArtwork::icon(
                                            QStringLiteral("back_arrow"), 16, devicePixelRatioF())))
                                      : QIcon());
}

} // namespace cutivo
