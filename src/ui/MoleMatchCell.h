#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace cutivo {

// One row of the compare screen's table: the crops of one pair (left, right) with the pair's
// change words, on a turquoise highlight while the pair is selected.
class MoleMatchCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 84;

    explicit MoleMatchCell(QWidget* parent = nullptr);

    void setPair(int number, const QPixmap& left, const QPixmap& right, const QString& text,
                 const QColor& kindColour);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColours();

    QLabel* number_ = nullptr;
    QLabel* left_ = nullptr;
    QLabel* right_ = nullptr;
    QLabel* text_ = nullptr;
    bool highlighted_ = false;
    QColor kindColour_;
};

} // namespace cutivo
