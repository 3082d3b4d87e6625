#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QPushButton;

namespace cutivo {

// A diagnosis-type control: a title button with the type's icon and text, and for some types a
// drop-down whose first item means none. Drawn light grey when selected, white otherwise.
class DiagnosisTypeButton : public QWidget {
    Q_OBJECT
public:
    // `items` empty: no drop-down. `showTitle` false draws the icon alone.
    DiagnosisTypeButton(int type, const QStringList& items, bool showTitle = true,
                        QWidget* parent = nullptr);

    int type() const { return type_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // Replaces the drop-down's items and shows the first.
    void setItems(const QStringList& items);
    void resetChoice();
    QPushButton* titleButton() const { return title_; }
    QComboBox* dropDown() const { return dropDown_; }

signals:
    void titleClicked(int type);
    // The drop-down's selected index minus 1.
    void choiceMade(int type, int choice);

private:
    int type_;
    bool selected_ = false;
    QPushButton* title_ = nullptr;
    QComboBox* dropDown_ = nullptr;
};

} // namespace cutivo
