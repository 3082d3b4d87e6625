#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "ui/ImageImportJob.h"
#include "ui/ImportedImageList.h"

class QGridLayout;
class QScrollArea;

namespace cutivo {

class BusyIndicator;
class FBIUploadImageItem;

// What the import panels share: choosing picture files (several, no folders) or dropping them
// from the file manager, reading them off the main thread, and the grid of previews (260 by
// 300 points, 5 apart) with their remove buttons, filled in as the files arrive.
class ImageImportPanel : public QWidget {
    Q_OBJECT
public:
    // Asks for files to import; empty when cancelled. The name filter is empty for any file.
    using FileChooser = std::function<QStringList(QWidget* parent, const QString& nameFilter)>;
    static constexpr int kGridSpacing = 5;

    // The system's file dialog for several existing files.
    static QStringList chooseWithDialog(QWidget* parent, const QString& nameFilter);

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // Opens the chooser and reads the chosen files.
    void chooseFiles();
    // Reads files in order (also those dropped on the panel).
    void addFiles(const QStringList& paths);
    bool isReadingFiles() const { return job_.isBusy(); }

    QList<FBIUploadImageItem*> previewItems() const { return items_; }
    QScrollArea* grid() const { return scroll_; }
    ImageImportJob& job() { return job_; }

signals:
    // A chosen or dropped set of files has been read.
    void filesRead();

protected:
    ImageImportPanel(QString nameFilter, QWidget* parent);
    // The lists the panel fills (owned by the concrete panel).
    virtual ImportedImageList& importedList() = 0;

    // Empties the lists, forgets files still being read and reloads the grid.
    void clearImages();
    void reloadGrid();
    QWidget* gridWidget() const;
    BusyIndicator* readingIndicator() const { return reading_; }
    // The lists changed: a file arrived, a preview was removed, or the files were all read.
    virtual void imagesChanged() {}

    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void fileRead(const ImageFileReader::Result& file);
    void removeImage(int tag);
    void addItem(int index);
    QStringList acceptedPaths(const QList<QUrl>& urls) const;
    int columnCount() const;

    QString nameFilter_;
    QStringList suffixes_;
    FileChooser chooser_ = &ImageImportPanel::chooseWithDialog;
    ImageImportJob job_;
    QScrollArea* scroll_ = nullptr;
    QWidget* gridContent_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    BusyIndicator* reading_ = nullptr;
    QList<FBIUploadImageItem*> items_;
    int columns_ = 0;
};

} // namespace cutivo
