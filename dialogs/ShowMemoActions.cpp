// The log viewer's buttons: search and jumps, open, font, code page, print and delete.

#include "dialogs/FindDlg.h"
#include "dialogs/LogDecoder.h"
#include "dialogs/LogPrinter.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/ShowMemo.h"
#include "dialogs/ShowMemoControls.h"
#include "formats/SafeFormat.h"
#include "platform/AtomicFile.h"
#include "platform/CodePages.h"
#include "platform/Translation.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tx {

namespace {

// "Log files|*.log|all|*.*" as Qt writes filters: "Log files (*.log);;all (*.*)".
QString QtFilter(const QString& filter) {
    // Parts come in pairs of description and pattern: "Text|*.txt;*.log" gives "Text (*.txt
    // *.log)", since Qt separates patterns with spaces. A trailing part without a pair is ignored,
    // and an empty filter gives an empty string.
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters.join(";;");
}

// The document's text as the file holds it: lines joined by "\n", characters unchanged.
QString DocumentText(const QTextDocument& doc) {
    // toRawText keeps characters such as non-breaking spaces that toPlainText would replace; it
    // joins blocks with U+2029, which becomes "\n".
    return doc.toRawText().replace(QChar::ParagraphSeparator, '\n');
}

} // namespace

// Match-case and whole-word options come from the find dialog and apply to typed searches and to
// marker jumps alike.
bool TShowTextDialog::Search(const QString& text, bool down, bool quiet) {
    QTextDocument::FindFlags flags;
    if (findDlg && findDlg->MatchCase())
        flags |= QTextDocument::FindCaseSensitively;
    if (findDlg && findDlg->WholeWord())
        flags |= QTextDocument::FindWholeWords;
    const QTextCursor current = ui->meText->textCursor();
    QTextCursor found;
    if (down) {
        // Downward searches start at the selection's end, so repeating a search passes the match
        // just found.
        found = ui->meText->document()->find(text, current.selectionEnd(), flags);
    } else {
        // Backwards Qt takes matches that begin before the position; one that ends at or
        // before the selection's start begins at most its length earlier.
        const int from = current.selectionStart() - static_cast<int>(text.size()) + 1;
        // Example: a selection starting at 10 and the text "ERR" give from = 8. A from of 0 or
        // less leaves no room for a match before the selection, so nothing is searched.
        if (from > 0)
            found = ui->meText->document()->find(text, from, flags | QTextDocument::FindBackward);
    }
    // An empty text counts as not found; quiet callers report the miss themselves.
    if (found.isNull() || text.isEmpty()) {
        if (!quiet)
            InfoMessage(this, SafeFormat(_("\"%s\" not found!"), {text.toStdString()}));
        return false;
    }
    // The match becomes the selection, so the next downward search starts after it and the next
    // upward one before it.
    ui->meText->setTextCursor(found);
    ui->meText->ensureCursorVisible();
    return true;
}

TFindDialog* TShowTextDialog::FindDialog() {
    // Created once with the viewer as its parent and kept, so its text and options last between
    // searches.
    if (!findDlg) {
        findDlg = new TFindDialog(this);
        connect(findDlg, &TFindDialog::FindNext, this,
                [this] { Search(findDlg->FindText(), findDlg->Down()); });
    }
    return findDlg;
}

void TShowTextDialog::Jump(const QString& marker, bool down, bool section) {
    // A jump fills the find dialog with the marker and the direction, so F3 then repeats the jump.
    FindDialog()->SetFindText(marker);
    findDlg->SetDown(down);
    if (Search(marker, down, true)) {
        ui->stJump->clear();
        // The lines after a section or error start matter more than those before it.
        QScrollBar* bar = ui->meText->verticalScrollBar();
        // Only when the match's line lies below the top visible one does the view move two lines
        // further: a match in block 50 with the top at 30 moves the top to 32.
        if (down && ui->meText->textCursor().blockNumber() > bar->value())
            bar->setValue(bar->value() + 2);
        return;
    }
    QTextCursor cursor = ui->meText->textCursor();
    // With no further match the caret goes to the text's end (down) or its start (up).
    cursor.movePosition(down ? QTextCursor::End : QTextCursor::Start);
    ui->meText->setTextCursor(cursor);
    // The view scrolls to the caret, except on a missed downward error jump, which leaves the view
    // where it is.
    if (section || !down)
        ui->meText->ensureCursorVisible();
    ui->stJump->setText(section ? QStr(_("No further sections!")) : QStr(_("No further errors!")));
}

void TShowTextDialog::SearchClick() {
    FindDialog();
    findDlg->adjustSize();
    // Opens just below the Search button.
    findDlg->move(ui->bbSearch->mapToGlobal(QPoint(0, ui->bbSearch->height())));
    findDlg->show();
    findDlg->raise();
    findDlg->activateWindow();
}

void TShowTextDialog::FindAgain(bool reverse) {
    // With nothing to repeat yet, F3 opens the search instead, if search is offered.
    if (!findDlg || findDlg->FindText().isEmpty()) {
        if (ui->bbSearch->isVisible())
            SearchClick();
        return;
    }
    // reverse flips the dialog's direction: Shift+F3 with downward set searches up.
    Search(findDlg->FindText(), findDlg->Down() != reverse);
}

void TShowTextDialog::OpenClick() {
    // Starts in the folder of the file shown, with the caller's filter turned into Qt's form.
    QFileDialog dialog(this, FTitle, QFileInfo(QString::fromStdString(FTextName)).path(),
                       QtFilter(FFilter));
    dialog.setObjectName("OpenDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancel, or no choice, leaves the current file loaded.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().constFirst();
    // The new file keeps the caption, markers and buttons of the call that opened the window.
    setWindowTitle(FTitle + " [" + file + "]");
    LoadFile(file.toStdString());
}

void TShowTextDialog::FontClick() {
    QFontDialog dialog(ui->meText->font(), this);
    dialog.setObjectName("FontDialog");
    dialog.setOptions(QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QFont font = dialog.selectedFont();
    // The point size is kept from 6 to 24, e.g. 36 becomes 24.
    font.setPointSize(std::clamp(font.pointSize(), 6, 24));
    ui->meText->setFont(font);
}

// The code pages as a list sorted by text, "Automatic" (code page 0) first.
void TShowTextDialog::CodePageClick() {
    // The list is built on first use and kept. As a popup it closes when the user clicks outside
    // it.
    if (!ui->lbCodePage) {
        ui->lbCodePage = new QListWidget(this);
        ui->lbCodePage->setObjectName("lbCodePage");
        ui->lbCodePage->setWindowFlags(Qt::Popup);
        // Sorting by text puts " Automatic" first because of its leading space.
        ui->lbCodePage->setSortingEnabled(true);
        auto add = [this](const QString& text, unsigned codePage) {
            auto* item = new QListWidgetItem(text, ui->lbCodePage);
            item->setData(Qt::UserRole, codePage);
        };
        add(" " + QStr(_("Automatic")), 0);
        for (const TCodePageInfo& info : AvailableCodePages())
            add(QStr(SafeFormat(_("%s - (%u)"), {_(info.Name), info.Number})), info.Number);
        connect(ui->lbCodePage, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            ui->lbCodePage->hide();
            ChooseCodePage(item->data(Qt::UserRole).toUInt());
        });
    }
    // The entry for the code page in use is preselected.
    for (int i = 0; i < ui->lbCodePage->count(); ++i)
        if (ui->lbCodePage->item(i)->data(Qt::UserRole).toUInt() == FCodePage)
            ui->lbCodePage->setCurrentRow(i);
    // As wide as its longest entry plus 40 pixels, as tall as the text area, and opened just under
    // the code-page button.
    ui->lbCodePage->resize(ui->lbCodePage->sizeHintForColumn(0) + 40, ui->meText->height());
    ui->lbCodePage->move(ui->bbCodePage->mapToGlobal(QPoint(0, ui->bbCodePage->height())));
    ui->lbCodePage->show();
}

void TShowTextDialog::ChooseCodePage(unsigned codePage) {
    // The new code page applies to this and later loads; the file is read again from the start.
    FCodePage = codePage;
    LoadFile(FTextName);
}

bool TShowTextDialog::RefuseWhileLoading() {
    // Printing and deleting need the whole text, so they refuse while a load is running.
    if (!Loading())
        return false;
    InfoMessage(this, _("The file is still being loaded."));
    return true;
}

// The selected lines (from the one holding the selection's first character to the one
// holding its last) or all lines.
void TShowTextDialog::PrintClick() {
    // Printing is set while PrintLines runs, so a click that arrives in the meantime does nothing.
    if (loader->Printing || RefuseWhileLoading())
        return;
    const QTextCursor cursor = ui->meText->textCursor();
    const QTextDocument* doc = ui->meText->document();
    int first = 0;
    int count = LineCount();
    if (cursor.hasSelection() &&
        ConfirmMessageAt(this, mapToGlobal(QPoint(200, 100)), _("Print selected lines?"))) {
        // Both ends of the selection are mapped to their blocks: a selection from block 3 into
        // block 7 prints 5 lines starting at block 3.
        first = doc->findBlock(cursor.selectionStart()).blockNumber();
        count = doc->findBlock(cursor.selectionEnd()).blockNumber() - first + 1;
    }
    QPrinter printer(QPrinter::HighResolution);
    // With an empty name, QPrinter's default printer stays selected.
    if (!PrinterSettings.PrtName.empty())
        printer.setPrinterName(QString::fromStdString(PrinterSettings.PrtName));
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("PrintDialog");
    if (dialog.exec() != QDialog::Accepted)
        return;
    loader->Printing = true;
    const bool printed =
        PrintLines(printer, PrinterSettings, FTitle, QString::fromStdString(FTextName), first,
                   count, [doc](int line) { return doc->findBlockByNumber(line).text(); });
    loader->Printing = false;
    if (!printed)
        ErrorMessage(this, SafeFormat(_("Error writing to \"%s\""),
                                      {printer.outputFileName().isEmpty()
                                           ? printer.printerName().toStdString()
                                           : printer.outputFileName().toStdString()}));
}

void TShowTextDialog::DeleteClick(bool toAnsi) {
    if (RefuseWhileLoading())
        return;
    // Del (toAnsi) only ever deletes a selection; the button with nothing selected deletes the
    // file.
    if (ui->meText->textCursor().hasSelection())
        DeleteSelection(toAnsi);
    else if (!toAnsi)
        DeleteTheFile();
}

// Removes the selected text and writes the whole text back: as UTF-8 with a byte-order
// mark, or (the Del key) in the ANSI code page.
void TShowTextDialog::DeleteSelection(bool toAnsi) {
    if (!ConfirmMessageAt(this, mapToGlobal(QPoint(200, 100)), _("Delete selected text?")))
        return;
    QTextCursor cursor = ui->meText->textCursor();
    cursor.removeSelectedText();
    // The whole remaining text is written, not just the change: deleting 3 of 100 lines writes the
    // other 97.
    const std::string text = DocumentText(*ui->meText->document()).toStdString();
    // For the Del key the text is converted with Utf8ToWin1252; otherwise the UTF-8 bytes get the
    // EF BB BF byte-order mark in front.
    const std::string bytes = toAnsi ? Utf8ToWin1252(text) : "\xEF\xBB\xBF" + text;
    // A nonzero result is reported; the shown text stays edited even then.
    if (WriteFileReplacing(FTextName, bytes) != 0)
        ErrorMessage(this, SafeFormat(_("Error writing to \"%s\""), {FTextName}));
}

// Deletes the file after asking; a modal window closes after the question either way.
void TShowTextDialog::DeleteTheFile() {
    if (ConfirmMessageAt(this, mapToGlobal(QPoint(200, 100)),
                         SafeFormat(_("Delete file \"%s\"?"), {FTextName}))) {
        // A file that is already gone counts as deleted, and in that case too the shown text is
        // cleared.
        if (unlink(FTextName.c_str()) == 0 || errno == ENOENT)
            ui->meText->clear();
        else
            ErrorMessage(this, SafeFormat(_("Could not delete file \"%s\""), {FTextName}));
    }
    if (FDlgType == stModal)
        reject();
}

} // namespace tx
