#pragma once

#include <QWidget>

class QPushButton;

namespace cutivo {

// Two joined buttons of which at most one is chosen: `selectedIndex` is -1 until one is
// pressed, 1 for the left half ("Male", "Yes") and 0 for the right half ("Female", "No").
class ButtonToggleView : public QWidget {
    Q_OBJECT
public:
    ButtonToggleView(const QString& leftText, const QString& rightText, QWidget* parent = nullptr);

    int selectedIndex() const { return selectedIndex_; }
    // 1 or 0 highlights that half; anything else leaves both unhighlighted.
    void setSelectedIndex(int index);

    QPushButton* leftButton() const { return left_; }
    QPushButton* rightButton() const { return right_; }

signals:
    void selectedIndexChanged(int index);

private:
    void choose(int index);
    void restyle();

    QPushButton* left_;
    QPushButton* right_;
    int selectedIndex_ = -1;
};

} // namespace cutivo
