/*
 * Lets the user choose or drop picture files, hands them to an ImageImportJob that reads them off
 * the main thread, and shows each file that arrives as a preview in a grid whose column count
 * follows the viewport width. The constructor connects the job's two signals. Each file read is
 * appended to the concrete panel's importedList() and gets a preview. The job's finished signal
 * hides the busy indicator and emits filesRead. Preview tags come from list indices, so any
 * removal or column change rebuilds the whole grid.
 */
#include "ui/ImageImportPanel.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollArea>

#include "ui/AppVersion.h"
#include "ui/BusyIndicator.h"
#include "ui/FBIUploadImageItem.h"

namespace cutivo {

ImageImportPanel::ImageImportPanel(QString nameFilter, QWidget* parent)
    : QWidget(parent)
    , nameFilter_(std::move(nameFilter)) {
    setAcceptDrops(true);
    // Takes the extension from each "*.ext" pattern in the filter, so "Images (*.png *.JPG)" gives
    // png and jpg. A filter without such patterns leaves suffixes_ empty, and acceptedPaths then
    // takes any file.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    for (const auto& match : pattern.globalMatch(nameFilter_)) {
        suffixes_ << match.captured(1).toLower();
    }
    job_.setAppVersion(AppVersion::shortVersionString());
    connect(&job_, &ImageImportJob::imageRead, this, &ImageImportPanel::fileRead);
    // imagesChanged is called once more here, after the last file, so subclasses see the final
    // state along with filesRead.
    connect(&job_, &ImageImportJob::finished, this, [this] {
        reading_->stopAnimation();
        reading_->hide();
        imagesChanged();
        emit filesRead();
    });
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("previewGrid"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below gives the scroll area ownership of it.
    gridContent_ = new QWidget;
    gridLayout_ = new QGridLayout(gridContent_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(kGridSpacing);
    gridLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setWidget(gridContent_);
    reading_ = new BusyIndicator(28, this);
    reading_->setObjectName(QStringLiteral("readingIndicator"));
    reading_->hide();
}

QStringList ImageImportPanel::chooseWithDialog(QWidget* parent, const QString& nameFilter) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!nameFilter.isEmpty()) {
        dialog.setNameFilter(nameFilter);
    }
    dialog.setWindowModality(Qt::WindowModal);
    // A cancelled dialog gives an empty list, which addFiles ignores.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QWidget* ImageImportPanel::gridWidget() const {
    return scroll_;
}

void ImageImportPanel::chooseFiles() {
    // Without a chooser the list is empty, so nothing happens.
    const QStringList paths = chooser_ ? chooser_(this, nameFilter_) : QStringList();
    addFiles(paths);
}

void ImageImportPanel::addFiles(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    // The pixel ratio is read on each call, so previews match the screen the panel is on when the
    // files are added.
    job_.setPreviewWidth(FBIUploadImageItem::kWidth, devicePixelRatioF());
    job_.addFiles(paths);
    reading_->startAnimation();
    reading_->raise();
}

void ImageImportPanel::fileRead(const ImageFileReader::Result& file) {
    importedList().append(file);
    // If the viewport width changed the column count since the last layout, every item is rebuilt
    // in the new columns. Otherwise only the new file is placed.
    if (columns_ != columnCount()) {
        reloadGrid();
    } else {
        addItem(importedList().count() - 1); // the grid grows by one; the others stay
    }
    imagesChanged();
}

void ImageImportPanel::removeImage(int tag) {
    // The grid is rebuilt only when a tag matched, because the tags of the items after the removed
    // one must be renumbered.
    if (importedList().removeWithTag(tag)) {
        reloadGrid();
        imagesChanged();
    }
}

void ImageImportPanel::clearImages() {
    // The pending reads are cancelled first so that results still in flight are not appended to
    // the emptied list.
    job_.cancelPending();
    reading_->stopAnimation();
    reading_->hide();
    importedList().clear();
    reloadGrid();
}

int ImageImportPanel::columnCount() const {
    const int width = scroll_->viewport()->width();
    // Adding one spacing covers the missing gap after the last column. Width 800 gives (800 + 5) /
    // (260 + 5) = 3 columns. A viewport narrower than one item still gets 1 column.
    return std::max(1, (width + kGridSpacing) / (FBIUploadImageItem::kWidth + kGridSpacing));
}

void ImageImportPanel::reloadGrid() {
    for (FBIUploadImageItem* item : items_) {
        gridLayout_->removeWidget(item);
        item->hide();
        // Deleted later, not at once, for the reason given; hidden now so it no longer shows.
        item->deleteLater(); // a remove button may be inside its own click
    }
    items_.clear();
    // Recorded so fileRead and resizeEvent can tell when the columns no longer fit.
    columns_ = columnCount();
    for (int i = 0; i < importedList().count(); ++i) {
        addItem(i);
    }
}

void ImageImportPanel::addItem(int index) {
    // The tag is kRemoveTagBase plus the list index. Index 4 with 3 columns goes to row 1, column
    // 1.
    auto* item = new FBIUploadImageItem(importedList().imageArray().at(index),
                                        ImportedImageList::kRemoveTagBase + index, gridContent_);
    connect(item, &FBIUploadImageItem::removeRequested, this, &ImageImportPanel::removeImage);
    gridLayout_->addWidget(item, index / columns_, index % columns_);
    items_.append(item);
}

void ImageImportPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the indicator in the top right corner, 8 points from each edge, at any size.
    reading_->move(width() - reading_->width() - 8, 8);
    if (columnCount() != columns_) {
        reloadGrid();
    }
}

QStringList ImageImportPanel::acceptedPaths(const QList<QUrl>& urls) const {
    QStringList paths;
    for (const QUrl& url : urls) {
        const QFileInfo info(url.toLocalFile());
        if (!url.isLocalFile() || !info.isFile()) {
            continue; // folders and remote places are not imported
        }
        if (!suffixes_.isEmpty() && !suffixes_.contains(info.suffix().toLower())) {
            continue;
        }
        paths << info.filePath();
    }
    return paths;
}

void ImageImportPanel::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only if at least one URL passes acceptedPaths, so a drag of folders
    // only is refused.
    if (event->mimeData()->hasUrls() && !acceptedPaths(event->mimeData()->urls()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void ImageImportPanel::dropEvent(QDropEvent* event) {
    // Filtered again because the drop may differ from what dragEnterEvent checked.
    const QStringList paths = acceptedPaths(event->mimeData()->urls());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    addFiles(paths);
}

} // namespace cutivo
