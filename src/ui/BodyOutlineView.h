#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include "bodymap/qt/BodyMapResources.h"

class QPushButton;

namespace cutivo {

// One body outline of the selection screen: the picture drawn at the view's width (keeping its
// proportions) with a button over each body part at the picture's button rectangles, scaled
// with it. Smaller buttons lie above larger ones, so an arm wins over the torso it overlaps.
class BodyOutlineView : public QWidget {
    Q_OBJECT
public:
    // The property of each button holding its body-part tag.
    static constexpr const char* kTagProperty = "bodyPartTag";

    explicit BodyOutlineView(QWidget* parent = nullptr);

    void setOutline(const QImage& image, const QList<BodyPartButton>& buttons);
    QSize imageSize() const { return image_.size(); }
    // The height the picture takes at a width.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    // Veils the body parts in white (one layer where buttons overlap), all but the one of
    // `clearTag`, while the doctor picks where new photographs go.
    void setVeiled(bool veiled, qint64 clearTag = -1);
    bool isVeiled() const { return veiled_; }

    QList<QPushButton*> buttons() const { return buttons_; }
    QPushButton* buttonForTag(qint64 tag) const;
    static qint64 tagOf(const QPushButton* button);

signals:
    void bodyPartClicked(qint64 tag);
    // The buttons moved to fit a new size.
    void laidOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();
    double scale() const;

    QImage image_;
    QPixmap scaled_;
    QList<BodyPartButton> rects_;
    QList<QPushButton*> buttons_;
    bool veiled_ = false;
    qint64 clearTag_ = -1;
};

} // namespace cutivo
