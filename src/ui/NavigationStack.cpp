/*
 * Keeps a list of screen widgets parented to this widget and shows only the last one. setRoot,
 * push, pop and popToRoot each call finishAnimation first, so a running slide completes before the
 * list changes, and only the latest slide is tracked in animation_. push appends a screen and
 * slides it in over the one below. removeAbove takes screens off the end and slides only the old
 * top out, deleting it once the slide ends. Each change emits topScreenChanged with the new top,
 * and resizeEvent keeps every screen at the stack's size.
 */
#include "ui/NavigationStack.h"

#include <QPropertyAnimation>
#include <QResizeEvent>

namespace cutivo {

NavigationStack::NavigationStack(QWidget* parent)
    : QWidget(parent) {}

void NavigationStack::setRoot(QWidget* root) {
    finishAnimation();
    // Previous screens are deleted at once here, whereas removeAbove defers deletion with
    // deleteLater.
    qDeleteAll(screens_);
    screens_ = {root};
    root->setParent(this);
    showOnly(root);
    emit topScreenChanged(root);
}

void NavigationStack::push(QWidget* screen, bool animated) {
    finishAnimation();
    QWidget* below = topScreen();
    screen->setParent(this);
    screen->setGeometry(rect());
    screens_.append(screen);
    screen->show();
    screen->raise();
    // With no screen below, as on a first push onto an empty stack, there is nothing to slide
    // over, so the screen appears at once; otherwise it moves from x = width() to 0 and the one
    // below is hidden when the slide ends.
    if (animated && below != nullptr) {
        slide(screen, QPoint(width(), 0), QPoint(0, 0), [this, screen] { showOnly(screen); });
    } else {
        showOnly(screen);
    }
    emit topScreenChanged(screen);
}

void NavigationStack::pop(bool animated) {
    // pop keeps index depth() - 2: with 3 screens it keeps indices 0 and 1; with 1 screen keep is
    // -1 and nothing happens.
    removeAbove(depth() - 2, animated);
}

void NavigationStack::popToRoot(bool animated) {
    removeAbove(0, animated);
}

// Keeps the screens up to index `keep` and removes the rest; only the top one slides out.
void NavigationStack::removeAbove(int keep, bool animated) {
    finishAnimation();
    // There is nothing to remove when keep is negative or is already the top index, as for
    // popToRoot on a one-screen stack (keep 0 = depth() - 1).
    if (keep < 0 || keep >= depth() - 1) {
        return;
    }
    // The old top is set aside so it can slide out; the screens between it and index keep are
    // deleted without animation.
    QWidget* leaving = screens_.takeLast();
    while (depth() > keep + 1) {
        screens_.takeLast()->deleteLater();
    }
    QWidget* top = topScreen();
    top->setGeometry(rect());
    top->show();
    if (animated) {
        // Raised so the leaving screen stays drawn over the revealed top while it slides away.
        leaving->raise();
        slide(leaving, QPoint(0, 0), QPoint(width(), 0), [leaving] { leaving->deleteLater(); });
    } else {
        leaving->hide();
        leaving->deleteLater();
    }
    emit topScreenChanged(top);
}

void NavigationStack::slide(QWidget* screen, QPoint from, QPoint to, std::function<void()> done) {
    auto* animation = new QPropertyAnimation(screen, "pos", this);
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    screen->move(from);
    connect(animation, &QPropertyAnimation::finished, this, [this, animation, done] {
        animation->deleteLater();
        animation_ = nullptr;
        done();
    });
    animation_ = animation;
    animation->start();
}

// Jumps a running slide to its end, so every operation starts from a settled stack.
void NavigationStack::finishAnimation() {
    if (animation_ != nullptr) {
        // Jumping to the end normally stops the animation and emits finished, whose handler clears
        // animation_. The second check forces stop and finished only when that did not happen, so
        // done is not run twice.
        animation_->setCurrentTime(animation_->totalDuration());
        if (animation_ != nullptr) {
            animation_->stop();
            emit animation_->finished();
        }
    }
}

void NavigationStack::showOnly(QWidget* screen) {
    for (QWidget* each : std::as_const(screens_)) {
        if (each == screen) {
            each->setGeometry(rect());
            each->show();
        } else {
            each->hide();
        }
    }
}

void NavigationStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* screen : std::as_const(screens_)) {
        // Only sizes change here; positions are left to the running slide, if any.
        screen->resize(event->size());
    }
}

} // namespace cutivo
