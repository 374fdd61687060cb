/*
 * Builds and runs one modal message box, reused across calls. Execute sets the text, SetupType
 * picks the visible buttons with their captions and results, CloseDelayMs decides whether the box
 * closes by itself, ArrangeControls lays the widgets out by hand from font metrics, and then the
 * box is placed and run with exec. The single-shot Timer starts in showEvent only when RunTimer is
 * set, and it stops when the dialog finishes. Key presses on the dialog and on each child pass
 * through eventFilter to HandleKey. The time scale is one value shared by every instance.
 */
#include "dialogs/ShowMessageDlg.h"

#include "dialogs/DialogIcons.h"
#include "dialogs/DialogPlacement.h"
#include "platform/Translation.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tx {

namespace {

// Process-wide and shared by every dialog; Execute reads it when it sets the interval, so a change
// affects only later calls.
double g_timeScale = 1.0;

// The two confirm types that report a failure get the error icon; mdtCustom gets None, which hides
// the icon.
DlgIcon IconOf(TMsgDialogType dlgType) {
    switch (dlgType) {
    case mdtInformation:
        return DlgIcon::Information;
    case mdtWarning:
        return DlgIcon::Warning;
    case mdtError:
    case mdtConfirmError:
    case mdtConfirmRetry:
        return DlgIcon::Error;
    case mdtConfirm:
    case mdtConfirmCancel:
    case mdtConfirmYesNo:
        return DlgIcon::Question;
    case mdtCustom:
        break;
    }
    return DlgIcon::None;
}

// None falls through to the same caption as Information, so a custom message is titled like an
// information box.
QString CaptionOf(DlgIcon icon) {
    switch (icon) {
    case DlgIcon::Warning:
        return QStr(_("Warning"));
    case DlgIcon::Error:
        return QStr(_("Error"));
    case DlgIcon::Question:
        return QStr(_("Confirm"));
    case DlgIcon::Information:
    case DlgIcon::None:
        break;
    }
    return QStr(_("Information"));
}

// mrOk shares the Yes glyph because the Yes button of mdtConfirmError returns mrOk; mrCancel and
// any other result get the cancel glyph.
QStyle::StandardPixmap GlyphOf(int result) {
    switch (result) {
    case mrYes:
    case mrOk:
        return QStyle::SP_DialogYesButton;
    case mrNo:
        return QStyle::SP_DialogNoButton;
    case mrRetry:
        return QStyle::SP_BrowserReload;
    default:
        return QStyle::SP_DialogCancelButton;
    }
}

} // namespace

TShowMsgDialog::TShowMsgDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), imgIcon(new QLabel(this)),
      stInfo(new QLabel(this)), btLeft(new QPushButton(this)), btCenter(new QPushButton(this)),
      btClose(new QPushButton(this)), Timer(new QTimer(this)) {
    setObjectName("ShowMsgDialog");
    imgIcon->setObjectName("imgIcon");
    stInfo->setObjectName("stInfo");
    stInfo->setTextFormat(Qt::PlainText);
    stInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text label can take focus, and showEvent gives it focus, so no button has focus when the
    // box opens and HandleKey's Return branch clicks nothing until the user moves focus.
    stInfo->setFocusPolicy(Qt::StrongFocus);
    stInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btLeft->setObjectName("btLeft");
    btCenter->setObjectName("btCenter");
    btClose->setObjectName("btClose");
    Timer->setObjectName("Timer");
    Timer->setSingleShot(true);
    // Only a starting value; Execute sets the interval again before every exec.
    Timer->setInterval(5000);
    connect(Timer, &QTimer::timeout, this, [this] { done(mrCancel); });
    // A box closed early by a button or key must not let a pending timeout call done later.
    connect(this, &QDialog::finished, Timer, &QTimer::stop);
    // Key events reach the focused widget first, so the dialog and each child are filtered to
    // catch keys wherever focus is.
    for (QWidget* w :
         std::initializer_list<QWidget*>{this, imgIcon, stInfo, btLeft, btCenter, btClose}) {
        w->installEventFilter(this);
    }
}

void TShowMsgDialog::SetTimeScale(double factor) {
    g_timeScale = factor;
}

double TShowMsgDialog::TimeScale() {
    return g_timeScale;
}

// Example: delay 3 gives 3000; delay 0 with mdtCustom and a 10-character hint gives 2000 + 1200 =
// 3200; a delay of 0 or less with any other type gives 0, so the box stays.
int TShowMsgDialog::CloseDelayMs(const QString& hint, int delay, TMsgDialogType dlgType) {
    if (delay > 0) {
        return delay * 1000;
    }
    if (dlgType == mdtCustom) {
        return 2000 + 120 * static_cast<int>(hint.length());
    }
    return 0;
}

int TShowMsgDialog::Execute(QPoint pos, const QString& hint, int delay, TMsgDialogType dlgType,
                            TMsgDlgBtn defaultButton, TDefMonitor monitor) {
    if (hint.isEmpty()) {
        return mrNone;
    }
    // The scale of the screen chosen for pos sizes the icon, the margins and the minimum button
    // size.
    const double scale = ScreenScale(DialogScreen(pos, parentWidget(), monitor));
    // CRLF becomes LF so that ArrangeControls, which splits on '\n', does not measure trailing
    // carriage returns.
    stInfo->setText(QString(hint).replace("\r\n", "\n"));
    SetupType(dlgType, defaultButton, scale);
    const int closeMs = CloseDelayMs(hint, delay, dlgType);
    RunTimer = closeMs > 0;
    // Scaling is floored at 1 ms, e.g. 3200 ms at scale 0.0001 gives 1 rather than 0. With closeMs
    // 0 the interval is 1, but RunTimer is false, so the timer never starts.
    Timer->setInterval(std::max(1, static_cast<int>(std::lround(closeMs * g_timeScale))));
    // A timed box is always titled Information, even with the error icon of mdtError.
    setWindowTitle(RunTimer ? QStr(_("Information")) : CaptionOf(IconOf(dlgType)));
    // Layout comes after SetupType because the button captions set their size hints; placement
    // comes after layout so the fixed size is known.
    ArrangeControls(dlgType, scale);
    PlaceDialog(this, pos, monitor);
    const int result = exec();
    Timer->stop();
    return result;
}

void TShowMsgDialog::SetupButton(QPushButton* button, const QString& caption, int result,
                                 bool isDefault) {
    button->setText(caption);
    button->setIcon(style()->standardIcon(GlyphOf(result)));
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    button->setVisible(true);
    // Removes the clicked handler from an earlier Execute, so one click calls done once, with this
    // call's result.
    button->disconnect(this);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
}

void TShowMsgDialog::SetupType(TMsgDialogType dlgType, TMsgDlgBtn defaultButton, double scale) {
    // Every call starts from the same state (side buttons hidden, Close returning mrCancel)
    // because the dialog may be reused for different types.
    btLeft->hide();
    btCenter->hide();
    SetupButton(btClose, QStr(_("&Close")), mrCancel, false);
    const QString yes = QStr(_("&Yes"));
    const QString cancel = QStr(_("Cancel"));
    const bool byYes = defaultButton == mbYes;
    switch (dlgType) {
    case mdtInformation:
    case mdtWarning:
    case mdtError:
        btClose->setDefault(true);
        break;
    case mdtConfirm:
        SetupButton(btCenter, yes, mrYes, byYes);
        SetupButton(btClose, QStr(_("&No")), mrNo, defaultButton == mbNo);
        break;
    case mdtConfirmError:
        SetupButton(btCenter, yes, mrOk, byYes);
        SetupButton(btClose, cancel, mrCancel, false);
        break;
    case mdtConfirmRetry:
        SetupButton(btCenter, QStr(_("&Retry")), mrRetry, defaultButton == mbRetry);
        SetupButton(btClose, cancel, mrCancel, false);
        break;
    case mdtConfirmCancel:
        SetupButton(btCenter, yes, mrYes, byYes);
        SetupButton(btClose, cancel, mrCancel, false);
        break;
    case mdtConfirmYesNo:
        SetupButton(btLeft, yes, mrYes, byYes);
        SetupButton(btCenter, QStr(_("&No")), mrNo, defaultButton == mbNo);
        SetupButton(btClose, cancel, mrCancel, false);
        break;
    case mdtCustom:
        // mdtCustom shows no button at all; CloseDelayMs always gives it a positive time, and keys
        // can still close it.
        btClose->hide();
        break;
    }
    const DlgIcon icon = IconOf(dlgType);
    imgIcon->setVisible(icon != DlgIcon::None);
    const int size = Scaled(32, scale);
    imgIcon->setPixmap(DlgIconPixmap(this, icon, size));
}

void TShowMsgDialog::ArrangeControls(TMsgDialogType dlgType, double scale) {
    const int s = Scaled(10, scale);
    const int iconSize = Scaled(32, scale);
    const QFontMetrics fm = stInfo->fontMetrics();
    const QStringList lines = stInfo->text().split('\n');
    int textWidth = 0;
    for (const QString& line : lines) {
        textWidth = std::max(textWidth, fm.horizontalAdvance(line));
    }
    int textHeight = static_cast<int>(lines.size()) * fm.lineSpacing();
    int buttonWidth = Scaled(75, scale);
    int buttonHeight = Scaled(25, scale);
    // All three buttons, hidden ones included, share the largest size hint, so buttons line up at
    // one width.
    for (const QPushButton* b : {btLeft, btCenter, btClose}) {
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
        buttonHeight = std::max(buttonHeight, b->sizeHint().height());
    }
    // Two button widths are reserved even when only Close shows, so short texts still leave room
    // for the buttons.
    const int buttonsAcross = dlgType == mdtConfirmYesNo ? 3 : 2;
    const bool custom = dlgType == mdtCustom;
    const int top = s;
    const int left = custom ? s : 2 * s + iconSize;
    textWidth = std::max(textWidth, buttonsAcross * buttonWidth);
    textHeight = std::max(textHeight, custom ? 2 * top : top + iconSize);
    // Example with s 10, icon 32, buttons 75 by 25 and a 300-pixel text: left 52, width 20 + 52 +
    // 300 = 372, Close at x 287, the next button at 202.
    const int width = 2 * top + left + textWidth;
    const int height = textHeight + 3 * s + buttonHeight;
    imgIcon->setGeometry(s, s, iconSize, iconSize);
    stInfo->setGeometry(left, top, textWidth, textHeight);
    int x = width - s - buttonWidth;
    // Buttons are placed right to left from Close; hidden ones get a position too.
    for (QPushButton* b : {btClose, btCenter, btLeft}) {
        b->setGeometry(x, height - s - buttonHeight, buttonWidth, buttonHeight);
        x -= s + buttonWidth;
    }
    setFixedSize(width, height);
}

bool TShowMsgDialog::HandleKey(int key) {
    // F11, or any key while a timed box shows, closes with mrCancel.
    if (key == Qt::Key_F11 || RunTimer) {
        done(mrCancel);
        return true;
    }
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focused) {
        focused->click();
        return true;
    }
    // Escape clicks Close when it is visible, so it returns Close's result (mrNo in mdtConfirm);
    // otherwise it gives mrCancel.
    if (key == Qt::Key_Escape) {
        if (btClose->isVisible()) {
            btClose->click();
        } else {
            done(mrCancel);
        }
        return true;
    }
    return false;
}

bool TShowMsgDialog::eventFilter(QObject* watched, QEvent* event) {
    // Returning HandleKey's result swallows the keys it handled and passes every other key on.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        return HandleKey(static_cast<QKeyEvent*>(event)->key());
    }
    return QDialog::eventFilter(watched, event);
}

void TShowMsgDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    stInfo->setFocus();
    // The countdown starts only once the window shows, not during layout or placement.
    if (RunTimer) {
        Timer->start();
    }
}

// Closing the window gives mrCancel rather than QDialog's own rejected code.
void TShowMsgDialog::reject() {
    done(mrCancel);
}

} // namespace tx
