#pragma once
// The widgets of the log viewer and its reading state, shared by the files of
// TShowTextDialog.

#include "dialogs/LogReader.h"
#include "dialogs/ShowMemo.h"

#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tx {

struct TShowTextDialog::Controls {
    QPlainTextEdit* meText;
    QPushButton* bbOpen;
    QPushButton* bbUpdate;
    QPushButton* bbFont;
    QPushButton* bbCodePage;
    QPushButton* bbPrint;
    QPushButton* bbDelete;
    QPushButton* bbSearch;
    QToolButton* bbPrevSection;
    QToolButton* bbNextSection;
    QToolButton* bbPrevError;
    QToolButton* bbNextError;
    QPushButton* bbClose;
    QLabel* stCaret;                   // " Line: %u of %u"
    QLabel* stJump;                    // the result of the last section or error jump
    QListWidget* lbCodePage = nullptr; // the code page drop-down, made on first use
};

struct TShowTextDialog::Loader {
    std::unique_ptr<TLogReader> Reader;
    bool Scheduled = false;
    bool Printing = false;
};

} // namespace tx
