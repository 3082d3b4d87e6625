#pragma once

#include <QList>
#include <QWidget>

#include "ui/MoleboxController.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace cutivo {

// The patient summary at the top of the molebox: six items, each a title over a value, then
// "Full Body" and "Edit".
class MoleboxProfileBar : public QWidget {
    Q_OBJECT
public:
    explicit MoleboxProfileBar(QWidget* parent = nullptr);

    void setItems(const QList<MoleboxController::ProfileItem>& items);
    QStringList titles() const;
    QStringList values() const;
    QPushButton* fullBodyButton() const { return fullBody_; }
    QPushButton* editButton() const { return edit_; }

signals:
    void fullBodyClicked();
    void editClicked();

private:
    QHBoxLayout* items_ = nullptr;
    QList<QLabel*> titles_;
    QList<QLabel*> values_;
    QPushButton* fullBody_ = nullptr;
    QPushButton* edit_ = nullptr;
};

} // namespace cutivo
