#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

namespace cutivo {

// One preview of an import panel, 260 by 300 points: the picture and its remove button, whose
// tag is 100 plus the preview's index.
class FBIUploadImageItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 300;

    FBIUploadImageItem(const QImage& preview, int tag, QWidget* parent = nullptr);

    int tag() const { return tag_; }
    QPushButton* removeButton() const { return remove_; }

signals:
    void removeRequested(int tag);

private:
    int tag_;
    QLabel* picture_;
    QPushButton* remove_;
};

} // namespace cutivo
