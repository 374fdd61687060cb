/*
 * Polls the run's progress record on the GUI thread every kRefreshMs and fills the labels, bar,
 * speed and error fields from each snapshot. ShowFinished stops the polling and shows the outcome.
 * It then either closes the window at once or hands off to CountDown, which ticks once a second
 * through FCloseTimer. A close tried while the run goes on becomes a stop request and is
 * remembered, so the window closes only after ShowFinished; Closed is emitted on the first close
 * that is accepted.
 */
#include "engine/status/StatusWindow.h"

#include "dialogs/DialogTypes.h"
#include "engine/Engine.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tx {

namespace {

// Four refreshes a second.
constexpr int kRefreshMs = 250;
// The speed is averaged over the samples of roughly the last five seconds.
constexpr qint64 kSpeedWindowMs = 5000;
// The bar counts in thousandths of the total.
constexpr int kBarSteps = 1000;

// Sets the object name and returns the same widget, so creating and naming a widget fit in one
// expression.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Translates the English text and converts it to a QString.
QString Text(const char* english) {
    return QStr(_(english));
}

// The English format text is translated first; SafeFormat then puts in the arguments.
QString Format(const char* english, std::initializer_list<FormatArg> args) {
    return QStr(SafeFormat(_(english), args));
}

QString Bytes(int64_t bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString Duration(int64_t seconds) {
    // Hours appear only when nonzero: 3725 seconds give 1:02:05, and 125 seconds give 2:05.
    int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    return h > 0 ? QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(h),
                                     static_cast<long long>(m), static_cast<long long>(s))
                 : QString::asprintf("%lld:%02lld", static_cast<long long>(m),
                                     static_cast<long long>(s));
}

// Finished has no phase text, because ShowFinished puts the outcome in its place.
QString PhaseText(TRunPhase phase) {
    switch (phase) {
    case TRunPhase::Starting:
        return Text("Starting");
    case TRunPhase::Scanning:
        return Text("Scanning the sources");
    case TRunPhase::Copying:
        return Text("Copying files");
    case TRunPhase::Removing:
        return Text("Removing copies whose source is gone");
    case TRunPhase::Restoring:
        return Text("Restoring files");
    case TRunPhase::Finished:
        break;
    }
    return {};
}

// Any exit code not listed here reads as an unexpected error.
QString OutcomeText(int exitCode) {
    switch (exitCode) {
    case exOk:
        return Text("Finished successfully");
    case exJobNotFound:
        return Text("Task not found");
    case exDestination:
        return Text("Destination path not found");
    case exSourceMissing:
        return Text("Source directory not found");
    case exErrors:
        return Text("Finished with errors");
    case exAborted:
        return Text("Stopped before the end");
    case exInvalidJob:
        return Text("Invalid task configuration");
    }
    return Text("Unexpected error");
}

// Other words than the log's summary line, whose text the log keeps in English.
QString SummaryText(const TRunSnapshot& s) {
    // A restore has no copied or unchanged counts, only the number of files it processed.
    if (s.Restore)
        return Format("%d files processed, %d errors", {s.FilesDone, s.Errors});
    QString text =
        Format("%d files copied, %d unchanged, %d errors", {s.Copied, s.Unchanged, s.Errors});
    // The removal line is added only when copies were removed.
    if (s.Removed > 0)
        text += "\n" + Format("%d copies removed whose source is gone", {s.Removed});
    return text;
}

// The default log opener hands the path to the desktop as a local file URL, and returns false when
// that fails.
bool OpenWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

// The progress record is held by reference and must outlive the window.
TStatusWindow::TStatusWindow(const TRunProgress& progress, const std::string& jobName, bool onTop,
                             QWidget* parent)
    : QWidget(parent), FProgress(progress), FJobName(jobName), FOpenLog(OpenWithDesktop) {
    setObjectName("TStatusWindow");
    setWindowTitle(Format("Tresorix - %s", {jobName}));
    if (onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    CreateControls();
    // The clock gives ShowSpeed its time base, counted from the window's creation.
    FClock.start();
    connect(&FRefreshTimer, &QTimer::timeout, this, &TStatusWindow::Refresh);
    connect(&FCloseTimer, &QTimer::timeout, this, &TStatusWindow::CountDown);
    FRefreshTimer.start(kRefreshMs);
    // A first refresh fills the labels before the first timer tick, 250 ms later.
    Refresh();
}

void TStatusWindow::CreateControls() {
    lblJob = Named(new QLabel(QStr(FJobName)), "lblJob");
    QFont bold = lblJob->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblJob->setFont(bold);
    lblPhase = Named(new QLabel, "lblPhase");
    lblFile = Named(new QLabel, "lblFile");
    // An ignored width keeps a long path from widening the window; Refresh elides the text to
    // whatever width the label gets.
    lblFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pbProgress = Named(new QProgressBar, "pbProgress");
    pbProgress->setRange(0, kBarSteps);
    pbProgress->setTextVisible(true);
    lblFiles = Named(new QLabel, "lblFiles");
    lblBytes = Named(new QLabel, "lblBytes");
    lblSpeed = Named(new QLabel, "lblSpeed");
    lblTimeLeft = Named(new QLabel, "lblTimeLeft");
    lblErrors = Named(new QLabel, "lblErrors");
    lblLastError = Named(new QLabel, "lblLastError");
    lblLastError->setWordWrap(true);
    lblLastError->setStyleSheet("color: #c62828");
    lblLastError->hide();
    lblSummary = Named(new QLabel, "lblSummary");
    lblSummary->setWordWrap(true);
    lblSummary->hide();

    auto* grid = new QGridLayout;
    // Columns 1 and 3 hold the values and take the spare width, while the caption columns keep
    // their size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(12);
    grid->addWidget(new QLabel(Text("Files:")), 0, 0);
    grid->addWidget(lblFiles, 0, 1);
    grid->addWidget(new QLabel(Text("Speed:")), 0, 2);
    grid->addWidget(lblSpeed, 0, 3);
    grid->addWidget(new QLabel(Text("Data:")), 1, 0);
    grid->addWidget(lblBytes, 1, 1);
    // The time caption is kept as a member because ShowFinished changes it from time left to time
    // taken.
    lblTimeCaption = Named(new QLabel(Text("Time left:")), "lblTimeCaption");
    grid->addWidget(lblTimeCaption, 1, 2);
    grid->addWidget(lblTimeLeft, 1, 3);
    grid->addWidget(new QLabel(Text("Errors:")), 2, 0);
    grid->addWidget(lblErrors, 2, 1);

    btStop = Named(new QPushButton(Text("Stop")), "btStop");
    btStop->setToolTip(Text("Stops the run; files already copied stay, the file being "
                            "copied is not kept"));
    btLog = Named(new QPushButton(Text("Open log")), "btLog");
    // The log button stays disabled until ShowFinished checks that the log file exists.
    btLog->setEnabled(false);
    btClose = Named(new QPushButton(Text("Close")), "btClose");
    // Close shows only after the run ends; until then a close goes through closeEvent and becomes
    // a stop.
    btClose->hide();
    connect(btStop, &QPushButton::clicked, this, &TStatusWindow::Stop);
    connect(btLog, &QPushButton::clicked, this, &TStatusWindow::OpenLog);
    // Clicking Close goes through closeEvent, as Escape does.
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btLog);
    buttons->addStretch();
    buttons->addWidget(btStop);
    buttons->addWidget(btClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblJob);
    layout->addWidget(lblPhase);
    layout->addWidget(lblFile);
    layout->addWidget(pbProgress);
    layout->addLayout(grid);
    layout->addWidget(lblLastError);
    layout->addWidget(lblSummary);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(520);
}

void TStatusWindow::Refresh() {
    TRunSnapshot s = FProgress.Snapshot();
    // After the end, the outcome stays in the phase label. After a stop request (the Stop button
    // is disabled), the label reads Stopping instead of the phase.
    if (!FFinished)
        lblPhase->setText(btStop->isEnabled() ? PhaseText(s.Phase) : Text("Stopping ..."));
    QString file = QStr(s.CurrentFile);
    // The middle of the path is elided to the label's width, and the tooltip keeps the full path.
    lblFile->setText(fontMetrics().elidedText(file, Qt::ElideMiddle, lblFile->width()));
    lblFile->setToolTip(file);
    ShowCounts(s);
    ShowSpeed(s);
    ShowErrors(s);
    // The log path is taken from each snapshot, so ShowFinished has the latest one after its final
    // refresh.
    FLogPath = QStr(s.LogPath);
}

void TStatusWindow::ShowCounts(const TRunSnapshot& s) {
    QLocale locale;
    if (s.Restore) {
        lblFiles->setText(locale.toString(qint64(s.FilesDone)));
        lblBytes->setText(QStringLiteral("–"));
    } else {
        lblFiles->setText(
            Format("%s of %s", {locale.toString(qint64(s.FilesDone)).toStdString(),
                                locale.toString(qint64(s.FilesTotal)).toStdString()}));
        lblBytes->setText(Format(
            "%s of %s", {Bytes(s.BytesDone).toStdString(), Bytes(s.BytesTotal).toStdString()}));
    }
    // The share comes from bytes, else from files, else it is 0: 300 MB of 1200 MB gives 0.25,
    // which sets the bar to 250 of 1000.
    double part = s.BytesTotal > 0   ? double(s.BytesDone) / double(s.BytesTotal)
                  : s.FilesTotal > 0 ? double(s.FilesDone) / double(s.FilesTotal)
                                     : 0.0;
    // A finished run with all files done shows a full bar, even if BytesDone falls short of
    // BytesTotal.
    if (s.Phase == TRunPhase::Finished && s.FilesDone >= s.FilesTotal)
        part = 1.0;
    // A restore knows no total in advance: the bar only shows that it works.
    pbProgress->setMaximum(s.Restore && s.Phase != TRunPhase::Finished ? 0 : kBarSteps);
    // Qt draws a busy indicator while the maximum is 0.
    pbProgress->setValue(static_cast<int>(part * kBarSteps));
}

void TStatusWindow::ShowSpeed(const TRunSnapshot& s) {
    // Each refresh adds one sample of time and bytes done.
    qint64 now = FClock.elapsed();
    FSamples.emplace_back(now, s.BytesDone);
    // Samples older than five seconds are dropped, but once there are two, at least two stay, so a
    // time span remains.
    while (FSamples.size() > 2 && now - FSamples.front().first > kSpeedWindowMs)
        FSamples.pop_front();
    qint64 span = now - FSamples.front().first;
    // With less than one second of span the speed counts as 0 and shows as a dash. Example: 10 MB
    // more over 2000 ms gives 5 MB/s.
    double perSecond =
        span >= 1000 ? double(s.BytesDone - FSamples.front().second) * 1000.0 / double(span) : 0.0;
    // Speed and time left show only while data moves, in the copy and restore phases.
    bool moving = s.Phase == TRunPhase::Copying || s.Phase == TRunPhase::Restoring;
    lblSpeed->setText(moving && perSecond > 0
                          ? Format("%s/s", {Bytes(static_cast<int64_t>(perSecond)).toStdString()})
                          : QStringLiteral("–"));
    // Time left is the bytes still to do divided by the speed: 100 MB left at 5 MB/s gives 20 s,
    // shown as 0:20.
    lblTimeLeft->setText(
        moving && perSecond > 0
            ? Duration(static_cast<int64_t>(
                  double(std::max<int64_t>(0, s.BytesTotal - s.BytesDone)) / perSecond))
            : QStringLiteral("–"));
}

void TStatusWindow::ShowErrors(const TRunSnapshot& s) {
    lblErrors->setText(QLocale().toString(s.Errors));
    // Any errors turn the count red and bold; zero errors clear the style.
    lblErrors->setStyleSheet(s.Errors > 0 ? "color: #c62828; font-weight: bold" : "");
    // The last-error line shows only when there is a message.
    lblLastError->setVisible(!s.LastError.empty());
    lblLastError->setText(QStr(s.LastError));
}

void TStatusWindow::ShowFinished(int exitCode, int closeAfter) {
    // FFinished is set before the final Refresh, so that Refresh leaves the phase label for the
    // outcome set below, and closeEvent now lets the window close.
    FFinished = true;
    FRefreshTimer.stop();
    Refresh();
    TRunSnapshot s = FProgress.Snapshot();
    lblPhase->setText(OutcomeText(exitCode));
    QFont font = lblPhase->font();
    font.setBold(true);
    lblPhase->setFont(font);
    lblSummary->setText(SummaryText(s));
    lblSummary->show();
    lblSpeed->setText(QStringLiteral("–"));
    lblTimeCaption->setText(Text("Time taken:"));
    // The time taken runs from the run's start time in the snapshot up to now.
    lblTimeLeft->setText(Duration(std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::steady_clock::now() - s.Started)
                                      .count()));
    btStop->hide();
    // The log button works only when a path is known and the file exists.
    btLog->setEnabled(!FLogPath.isEmpty() && QFileInfo::exists(FLogPath));
    btClose->show();
    btClose->setDefault(true);
    btClose->setFocus();
    // A close asked for during the run, or a closeAfter of 0, closes the window now; closeEvent
    // accepts it because FFinished is set.
    if (FCloseWhenFinished || closeAfter == 0) {
        close();
        return;
    }
    // A negative closeAfter also reaches CountDown, which then leaves the plain Close text.
    FSecondsLeft = closeAfter;
    CountDown();
}

void TStatusWindow::CountDown() {
    // With 5, the button reads Close (5), then Close (4) down to Close (1), once a second. The
    // window closes on the sixth call, five seconds after the first. A negative count stops the
    // countdown and restores the plain label.
    if (FSecondsLeft < 0) {
        btClose->setText(Text("Close"));
        FCloseTimer.stop();
        return;
    }
    if (FSecondsLeft == 0) {
        FCloseTimer.stop();
        close();
        return;
    }
    btClose->setText(Format("Close (%d)", {FSecondsLeft}));
    --FSecondsLeft;
    // The timer is started only once; every later tick comes from it.
    if (!FCloseTimer.isActive())
        FCloseTimer.start(1000);
}

void TStatusWindow::Stop() {
    // Refresh reads the disabled button to keep showing Stopping, and closeEvent reads it to avoid
    // asking for a stop twice.
    btStop->setEnabled(false);
    lblPhase->setText(Text("Stopping ..."));
    emit StopRequested();
}

void TStatusWindow::OpenLog() {
    // Someone who looks at the log keeps the window.
    FSecondsLeft = -1;
    // With -1, CountDown stops the timer and resets the button to plain Close.
    CountDown();
    // The log button is enabled only after ShowFinished has stopped polling, so no refresh
    // overwrites this message.
    if (!FOpenLog(FLogPath)) {
        lblLastError->setText(Format("The log could not be opened: %s", {FLogPath.toStdString()}));
        lblLastError->show();
    }
}

void TStatusWindow::closeEvent(QCloseEvent* event) {
    // While the run goes on, the close is refused; FCloseWhenFinished makes ShowFinished close the
    // window at once later.
    if (!FFinished) {
        // Closing a running window stops the run; the window goes when it has ended.
        FCloseWhenFinished = true;
        if (btStop->isEnabled())
            Stop();
        event->ignore();
        return;
    }
    event->accept();
    FCloseTimer.stop();
    // FClosed lets Closed go out only once, however often close is called after the end.
    if (!FClosed) {
        FClosed = true;
        emit Closed();
    }
}

// Escape goes through close, so it follows the same rules as the Close button.
void TStatusWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace tx
