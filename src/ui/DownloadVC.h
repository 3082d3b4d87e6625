#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace cutivo {

// The initial download screen: the phase, a detail line and a progress bar while the doctor's
// records arrive, and the button that stops the download and opens the main screen. The
// download itself is run by a controller that drives these operations.
class DownloadVC : public QWidget {
    Q_OBJECT
public:
    explicit DownloadVC(QWidget* parent = nullptr);

    void setPhase(const QString& subtitle);
    void setDetail(const QString& detail);
    void setProgressRange(int maximum);
    void advanceProgress();
    void setProgressValue(int value);
    void setStopButtonVisible(bool visible);
    // A failed step: its message under the bar, and a retry when the download can start again.
    void showFailure(const QString& message, bool canRetry);

    QString phase() const;
    QString detail() const;
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* retryButton() const { return retry_; }

signals:
    // The stop button: the controller stops after its current step; the main screen opens.
    void stopRequested();
    void retryRequested();

private:
    QLabel* subtitle_;
    QLabel* detail_;
    QProgressBar* progress_;
    QPushButton* stop_;
    QPushButton* retry_;
};

} // namespace cutivo
