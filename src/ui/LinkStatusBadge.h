#pragma once

#include <QTimer>
#include <QWidget>

#include "ui/LinkStatusModel.h"

class QLabel;

namespace cutivo {

// The menu bar's badge that tells whether a phone is linked: widened with its text after every
// change, shrunk to its coloured indicator when the shrink timer fires.
class LinkStatusBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit LinkStatusBadge(QWidget* parent = nullptr);

    LinkStatusModel& model() { return model_; }
    // Redraws from the model; `restartTimer` (re)starts the shrink timer.
    void refresh(bool restartTimer);
    // The status text, its lines as the model gives them (empty while shrunk).
    QString text() const;
    QTimer& shrinkTimer() { return shrinkTimer_; }

signals:
    void resized();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    LinkStatusModel model_;
    QLabel* text_;
    QTimer shrinkTimer_;
};

} // namespace cutivo
