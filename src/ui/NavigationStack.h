#pragma once

#include <QList>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <functional>

namespace cutivo {

// An ordered stack of screens of which only the top one is visible. Pushes slide the new screen
// in from the right; pops slide the top screen out to the right.
class NavigationStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;

    explicit NavigationStack(QWidget* parent = nullptr);

    void setRoot(QWidget* root);
    void push(QWidget* screen, bool animated);
    void pop(bool animated);
    void popToRoot(bool animated);

    QWidget* topScreen() const { return screens_.isEmpty() ? nullptr : screens_.last(); }
    QWidget* rootScreen() const { return screens_.isEmpty() ? nullptr : screens_.first(); }
    int depth() const { return static_cast<int>(screens_.size()); }
    bool isAnimating() const { return animation_ != nullptr; }

signals:
    void topScreenChanged(QWidget* screen);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void finishAnimation();
    void slide(QWidget* screen, QPoint from, QPoint to, std::function<void()> done);
    void removeAbove(int depth, bool animated);
    void showOnly(QWidget* screen);

    QList<QWidget*> screens_;
    QPointer<QPropertyAnimation> animation_;
};

} // namespace cutivo
