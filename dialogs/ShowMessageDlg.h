#pragma once
// The message dialog: a text with an icon and a fixed set of buttons per message type,
// placed at a screen point, optionally closing by itself after a delay.

#include "dialogs/DialogTypes.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace tx {

class TShowMsgDialog : public QDialog {
    Q_OBJECT

public:
    explicit TShowMsgDialog(QWidget* parent = nullptr);

    // Shows `hint` modally and returns the modal result; an empty text shows nothing and
    // gives 0. Delay (seconds) above 0, or the type mdtCustom, closes the message by itself.
    int Execute(QPoint pos, const QString& hint, int delay, TMsgDialogType dlgType,
                TMsgDlgBtn defaultButton, TDefMonitor monitor);

    // Every automatic-close time is multiplied by this factor (1 unless changed); tests
    // set a small one so that notices close within milliseconds.
    static void SetTimeScale(double factor);
    static double TimeScale();

    // The automatic-close time in milliseconds before scaling (0: the message stays).
    static int CloseDelayMs(const QString& hint, int delay, TMsgDialogType dlgType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void SetupButton(QPushButton* button, const QString& caption, int result, bool isDefault);
    void SetupType(TMsgDialogType dlgType, TMsgDlgBtn defaultButton, double scale);
    void ArrangeControls(TMsgDialogType dlgType, double scale);
    bool HandleKey(int key);

    QLabel* imgIcon;
    QLabel* stInfo;
    QPushButton* btLeft;
    QPushButton* btCenter;
    QPushButton* btClose;
    QTimer* Timer;
    bool RunTimer = false;
};

} // namespace tx
