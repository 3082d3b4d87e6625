#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

namespace cutivo {

class ManagedObject;
class ManagedObjectContext;

// The strip of the image carousel, free of widgets: its items (each an `Image` or a
// `BodyPartImage`, in the order given), the arrow rules with `scrollCount`, and the item
// labels. Items are kept by object id, so a record the store let go of is simply skipped.
class ImageCarouselController {
public:
    static constexpr int kFirstScrollCount = 5;
    static constexpr int kArrowStep = 4;

    // Replaces the list; the previous list's records are let go.
    void setImageList(const QList<ManagedObject*>& images);
    // Whether the list holds that object (then the strip reloads).
    bool reloadDataIfForImageID(qint64 objectId) const;

    // The arrows: the index of the item to bring to the strip's right edge; none when empty.
    std::optional<int> scrollRight();
    std::optional<int> scrollLeft();
    int scrollCount() const { return scrollCount_; }

    int count() const { return static_cast<int>(imageIds_.size()); }
    ManagedObject* imageAt(int index) const;
    QList<qint64> imageIds() const { return imageIds_; }

    // The grey label under an item: an image's date in the medium style; a body-part
    // photograph's date and time on two lines.
    static QString labelText(const ManagedObject* image);

private:
    QList<qint64> imageIds_;
    QPointer<ManagedObjectContext> context_;
    int scrollCount_ = kFirstScrollCount;
};

} // namespace cutivo
