#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace cutivo {

// The floating view of the compare screen: both crops of one pair side by side, a close
// button "X" and an "Add Current Mole" button that stays hidden.
class MoleMatchFloatingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 344;
    static constexpr int kHeight = 194;

    explicit MoleMatchFloatingView(QWidget* parent = nullptr);

    void setCrops(const QPixmap& left, const QPixmap& right, const QString& title);
    QPushButton* closeButton() const { return close_; }
    QPushButton* addCurrentMoleButton() const { return addMole_; }
    QString title() const;

private:
    QLabel* title_ = nullptr;
    QLabel* left_ = nullptr;
    QLabel* right_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* addMole_ = nullptr;
};

} // namespace cutivo
