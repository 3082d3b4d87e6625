#pragma once

#include <QWidget>

#include "app/StartupProblem.h"

class QLabel;
class QPushButton;

namespace cutivo {

// The screen shown when start-up stops: what happened to the store or its key, in plain words.
// For a lost key it offers to import the key from a file or to set the store aside and start
// afresh; always to quit.
class StoreProblemVC : public QWidget {
    Q_OBJECT
public:
    StoreProblemVC(StartupProblem problem, const QString& message, QWidget* parent = nullptr);

    // The headline of a problem: a lost key and a different key read differently.
    static QString titleFor(StartupProblem problem);

    StartupProblem problem() const { return problem_; }
    QString message() const;
    // Absent (null) unless the problem is a lost key.
    QPushButton* importButton() const { return import_; }
    QPushButton* startAfreshButton() const { return afresh_; }
    QPushButton* quitButton() const { return quit_; }

signals:
    void importRequested();
    void startAfreshRequested();
    void quitRequested();

private:
    StartupProblem problem_;
    QLabel* message_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* afresh_ = nullptr;
    QPushButton* quit_ = nullptr;
};

} // namespace cutivo
