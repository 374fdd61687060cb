#pragma once
// Values shared by the suite's dialogs: modal results, message types, the default-button
// argument, the monitor choice, and the text type their functions take.

#include <QString>

#include <string>
#include <string_view>

namespace tx {

// The results a modal dialog returns.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// Button layouts of the message dialog.
enum TMsgDialogType {
    mdtInformation,
    mdtWarning,
    mdtError,
    mdtConfirm,
    mdtConfirmError,
    mdtConfirmRetry,
    mdtConfirmCancel,
    mdtConfirmYesNo,
    mdtCustom,
};

// Icon kinds of the choice dialog.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The default-button argument; only mbYes, mbNo and mbRetry select a default button.
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose,
};

// Which monitor a dialog belongs to when it has no window to centre on.
enum TDefMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };

// Font styles of the choice dialog's question, combined with |.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A dialog text given as UTF-8 (std::string, a literal, tx::_()) or as a QString.
class DlgText {
public:
    DlgText(const QString& text) : text_(text) {}
    DlgText(const char* utf8) : text_(QString::fromUtf8(utf8)) {}
    DlgText(const std::string& utf8) : text_(QString::fromStdString(utf8)) {}
    DlgText(std::string_view utf8)
        : text_(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))) {}

    const QString& str() const { return text_; }

private:
    QString text_;
};

// A UTF-8 text (usually a translation from tx::_()) as a QString.
inline QString QStr(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace tx
