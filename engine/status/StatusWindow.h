#pragma once
// The engine's status window: what a run is doing (job, phase, current file, files and
// bytes of the total, speed, time left, errors), a Stop button while it runs, and at the
// end the summary, a button that opens the log and a Close button that may count down.
// It reads the run's progress record on the window's thread; the run itself goes on
// elsewhere.

#include "engine/RunProgress.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tx {

class TStatusWindow : public QWidget {
    Q_OBJECT

public:
    TStatusWindow(const TRunProgress& progress, const std::string& jobName, bool onTop,
                  QWidget* parent = nullptr);

    // The run has ended: shows its outcome; closes after 'closeAfter' seconds, or only
    // when the user closes it when that is negative.
    void ShowFinished(int exitCode, int closeAfter);

    // How the log file is opened (the desktop's viewer by default); false when it could
    // not be.
    void SetLogOpener(std::function<bool(const QString&)> opener) { FOpenLog = std::move(opener); }

signals:
    void StopRequested();
    // The window has closed after the run ended.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void Refresh();
    void ShowCounts(const TRunSnapshot& s);
    void ShowSpeed(const TRunSnapshot& s);
    void ShowErrors(const TRunSnapshot& s);
    void CountDown();
    void Stop();
    void OpenLog();

    const TRunProgress& FProgress;
    std::string FJobName;
    bool FFinished = false;
    bool FCloseWhenFinished = false;
    bool FClosed = false;
    int FSecondsLeft = -1;
    QTimer FRefreshTimer;
    QTimer FCloseTimer;
    QElapsedTimer FClock;
    std::deque<std::pair<qint64, int64_t>> FSamples; // (ms, bytes done) of the last seconds
    std::function<bool(const QString&)> FOpenLog;
    QString FLogPath;

    QLabel* lblJob = nullptr;
    QLabel* lblPhase = nullptr;
    QLabel* lblFile = nullptr;
    QLabel* lblFiles = nullptr;
    QLabel* lblBytes = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lblSpeed = nullptr;
    QLabel* lblTimeCaption = nullptr;
    QLabel* lblTimeLeft = nullptr;
    QLabel* lblErrors = nullptr;
    QLabel* lblLastError = nullptr;
    QLabel* lblSummary = nullptr;
    QPushButton* btStop = nullptr;
    QPushButton* btLog = nullptr;
    QPushButton* btClose = nullptr;
};

} // namespace tx
