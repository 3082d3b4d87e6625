#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

namespace cutivo {

class ScreenNavigator;
struct UiServices;

// The phones the doctor allowed on the link, each of which can be removed: a removed phone is
// asked about again the next time it connects.
class AllowedPhonesVC : public QWidget {
    Q_OBJECT
public:
    AllowedPhonesVC(ScreenNavigator& navigator, UiServices& services, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* backButton() const { return back_; }

private:
    void reload();
    void removeSelected();

    UiServices& services_;
    QListWidget* list_;
    QPushButton* remove_;
    QPushButton* back_;
};

} // namespace cutivo
