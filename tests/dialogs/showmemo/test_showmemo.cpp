/*
 * Tests the log viewer by opening files through ShowTextFile, waiting for its LoadFinished signal,
 * pressing its child widgets by object name and then checking the caret block, the status labels,
 * the shown text and the bytes written back to disk. Expected line numbers come from scanning the
 * engine log fixture with LinesWith, not from fixed numbers. Modal dialogs are answered by actions
 * queued beforehand with QueueDialogAction or QueueDialogClick, and cleanup deletes the viewer
 * after every test and requires that no queued action is left unused. Printer and view settings
 * are loaded from a temporary ini file and then reset with empty names.
 */
#include "dialogs/DialogHook.h"
#include "dialogs/FindDlg.h"
#include "dialogs/LogPrinter.h"
#include "dialogs/ShowMemo.h"
#include "foundation/IniFileUtils.h"
#include "tests/common/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {
namespace {

namespace fs = std::filesystem;

// Log fixture used by most tests; LinesWith reads the same file, so its expected caret blocks
// always match what the viewer loads.
const std::string kEngineLog = TX_SOURCE_DIR "/tests/dialogs/showmemo/data/engine-backup.log";
// Every bit of the low eight set, so all button flags in that range are on;
// hiddenButtonsLeaveNoGap passes a smaller set instead.
constexpr TShowDlgButtons kAllButtons = 255;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Binary mode keeps the bytes exact, with no newline translation; the temporary stream is closed
// at the end of the statement, so the data is on disk before the viewer reads it.
void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// The block numbers of the engine log's lines that begin with (or hold) marker.
QList<int> LinesWith(const QString& marker) {
    // Byte-order marks are removed so the first line's text carries no U+FEFF, and splitting on
    // '\n' makes index i the zero-based block number that CaretLine reports for that line.
    const QStringList lines =
        QString::fromUtf8(ReadFile(kEngineLog)).remove(QChar(0xFEFF)).split('\n');
    QList<int> found;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(marker))
            found << i;
    return found;
}

// Opens a file in the program's non-modal viewer, the caret on `line`, and waits until
// every line is shown.
TShowTextDialog* Open(const std::string& file, int line = 1, unsigned codePage = 0,
                      TShowDlgButtons buttons = kAllButtons) {
    // ShowTextFile reuses an existing viewer and keeps its title and buttons (see
    // oneViewerPerProgram), so the old one is deleted to get a window built from this call's
    // arguments.
    if (TShowTextDialog* old = ShowTextDialog())
        delete old;
    // stShow returns at once with a non-modal window; line is one-based here, and 0, -1 or a
    // number past the end put the caret on the last block.
    ShowTextFile("Mailvor - Show log file", file, "Previous section", "Next section", "Tresorix -",
                 "Previous error", "Next error", "  *** ", "Log files|*.log|all|*.*",
                 NoViewSettingsPos, line, stShow, buttons, TPrinterSettings{}, codePage);
    TShowTextDialog* viewer = ShowTextDialog();
    // Reading runs in steps on the event loop, so this waits up to 10 s for LoadFinished; the
    // wait's result is ignored and the tests check the loaded state themselves.
    if (viewer && viewer->Loading()) {
        QSignalSpy finished(viewer, &TShowTextDialog::LoadFinished);
        finished.wait(10000);
    }
    return viewer;
}

QPlainTextEdit* Text(QWidget* viewer) {
    return viewer->findChild<QPlainTextEdit*>("meText");
}

QString Status(QWidget* viewer, const char* field) {
    return viewer->findChild<QLabel*>(field)->text();
}

// On a missing or hidden button QVERIFY2 returns from this helper only; the test is still marked
// failed, but its caller goes on with the next step.
void Click(QWidget* viewer, const char* name) {
    auto* button = viewer->findChild<QAbstractButton*>(name);
    QVERIFY2(button && button->isVisible(), name);
    button->click();
}

// Zero-based, while the line passed to Open and the one shown in stCaret are one-based.
int CaretLine(QWidget* viewer) {
    return Text(viewer)->textCursor().blockNumber();
}

} // namespace

class TestShowMemo : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row; delete on a null viewer does nothing, and
    // a non-zero ClearDialogActions means some dialog a test prepared for never opened.
    void cleanup() {
        delete ShowTextDialog();
        QCOMPARE(ClearDialogActions(), 0);
    }

    // Jumps through a real engine log: three sections, two error lines.
    void jumps_data() {
        // These two counts pin the fixture's shape; every row below relies on three section lines
        // and two error lines.
        const QList<int> sections = LinesWith("Tresorix -");
        const QList<int> errors = LinesWith("  *** ");
        QCOMPARE(sections.size(), 3);
        QCOMPARE(errors.size(), 2);
        // The data rows need the last block number, so the log is opened here once; -1 is left if
        // opening fails.
        const int end = Open(kEngineLog) ? Text(ShowTextDialog())->blockCount() - 1 : -1;
        QTest::addColumn<int>("startLine");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<QString>("status");
        QTest::newRow("next section from the top")
            << 1 << QStringList{"bbNextSection"} << sections[0] << "";
        QTest::newRow("third next section")
            << 1 << QStringList{"bbNextSection", "bbNextSection", "bbNextSection"} << sections[2]
            << "";
        QTest::newRow("beyond the last section: the end")
            << 1 << QStringList(4, "bbNextSection") << end << "No further sections!";
        QTest::newRow("again from the end finds nothing")
            << 1 << QStringList(5, "bbNextSection") << end << "No further sections!";
        QTest::newRow("previous from the end: the last section")
            << -1 << QStringList{"bbPrevSection"} << sections[2] << "";
        // From sections[0] no earlier section exists, so the caret goes to block 0 and the message
        // is shown.
        QTest::newRow("previous before the first: the start")
            << 1 << QStringList{"bbNextSection", "bbPrevSection"} << 0 << "No further sections!";
        QTest::newRow("next error") << 1 << QStringList{"bbNextError"} << errors[0] << "";
        QTest::newRow("second next error")
            << 1 << QStringList{"bbNextError", "bbNextError"} << errors[1] << "";
        QTest::newRow("no third error")
            << 1 << QStringList(3, "bbNextError") << end << "No further errors!";
        QTest::newRow("previous error from the end")
            << -1 << QStringList{"bbPrevError"} << errors[1] << "";
    }
    // A startLine of -1 opens with the caret on the last block, which is where the rows that
    // search backwards begin.
    void jumps() {
        QFETCH(int, startLine);
        QFETCH(QStringList, clicks);
        QFETCH(int, caretLine);
        QFETCH(QString, status);
        TShowTextDialog* viewer = Open(kEngineLog, startLine);
        QVERIFY(viewer && viewer->isVisible());
        for (const QString& name : clicks)
            Click(viewer, name.toLatin1().constData());
        QCOMPARE(CaretLine(viewer), caretLine);
        QCOMPARE(Status(viewer, "stJump"), status);
        // A successful jump leaves the section or error marker selected, so the selection must be
        // one of the two markers.
        if (status.isEmpty())
            QVERIFY(Text(viewer)->textCursor().selectedText() == "Tresorix -" ||
                    Text(viewer)->textCursor().selectedText() == "  *** ");
    }

    // Rows map an opening line to the block the caret should land on; 0, -1 and 9999 all mean the
    // last block.
    void openAtLine_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("line 1: the first line") << 1 << false;
        QTest::newRow("line 3: the third line") << 3 << false;
        QTest::newRow("0: the end") << 0 << true;
        QTest::newRow("-1: the end") << -1 << true;
        QTest::newRow("beyond the lines: the end") << 9999 << true;
    }
    void openAtLine() {
        QFETCH(int, line);
        QFETCH(bool, atEnd);
        TShowTextDialog* viewer = Open(kEngineLog, line);
        const int lines = Text(viewer)->blockCount();
        QCOMPARE(CaretLine(viewer), atEnd ? lines - 1 : line - 1);
        // The label counts from one, so the caret on block 2 of N blocks reads " Line: 3 of N".
        QCOMPARE(Status(viewer, "stCaret"),
                 QString(" Line: %1 of %2").arg(CaretLine(viewer) + 1).arg(lines));
    }

    // F3 repeats the last search downwards and Shift+F3 upwards; from the first match an upward
    // search finds nothing and must leave the caret where it was.
    void searchForwardAndBackward() {
        TShowTextDialog* viewer = Open(kEngineLog, 1);
        const QList<int> copied = LinesWith("notes.txt =>");
        QCOMPARE(copied.size(), 2);
        Click(viewer, "bbSearch");
        auto* find = viewer->findChild<TFindDialog*>("FindDialog");
        QVERIFY(find && find->isVisible());
        find->findChild<QLineEdit*>("edFind")->setText("notes.txt =>");
        find->findChild<QRadioButton*>("rbDown")->setChecked(true);
        Click(find, "bbFindNext");
        QCOMPARE(CaretLine(viewer), copied[0]);
        QTest::keyClick(Text(viewer), Qt::Key_F3);
        QCOMPARE(CaretLine(viewer), copied[1]);
        QTest::keyClick(Text(viewer), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(CaretLine(viewer), copied[0]);
        QString message;
        // The not-found message is modal and opens inside keyClick, so its handler must be queued
        // before the key is pressed.
        QueueDialogAction([&](QDialog& dialog) {
            message = dialog.findChild<QLabel*>("stInfo")->text();
            dialog.reject();
        });
        QTest::keyClick(Text(viewer), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(message, QString("\"notes.txt =>\" not found!"));
        QCOMPARE(CaretLine(viewer), copied[0]);
    }

    // "Müll" written by Windows: one byte 0xFC for the "ü".
    void codePages_data() {
        QTest::addColumn<unsigned>("openWith");
        QTest::addColumn<unsigned>("choose");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<unsigned>("codePage");
        QTest::newRow("OEM shows the wrong letter")
            << 1252u << 437u << false << "M\u207Fll" << 437u;
        QTest::newRow("Windows-1252 chosen") << 437u << 1252u << false << "M\u00FCll" << 1252u;
        // The byte 0xFC is not valid UTF-8, so choosing 65001 raises one warning and the text
        // falls back to Windows-1252, which CodePage() then reports.
        QTest::newRow("UTF-8 does not fit: warning, Windows-1252")
            << 437u << 65001u << true << "M\u00FCll" << 1252u;
        // Automatic shows the Windows-1252 reading, yet CodePage() keeps reporting 0 rather than
        // the page it picked.
        QTest::newRow("automatic: not UTF-8, so Windows-1252")
            << 437u << 0u << false << "M\u00FCll" << 0u;
        QTest::newRow("ISO-8859-15") << 437u << 28605u << false << "M\u00FCll" << 28605u;
    }
    void codePages() {
        QFETCH(unsigned, openWith);
        QFETCH(unsigned, choose);
        QFETCH(bool, warns);
        QFETCH(QString, shown);
        QFETCH(unsigned, codePage);
        test::TempDir dir;
        const std::string file = dir.File("ansi.log");
        // Block 1 holds the error marker followed by the single byte 0xFC, which is the line
        // checked below.
        WriteFile(file, "Tresorix - 1\n  *** M\xFCll\n");
        TShowTextDialog* viewer = Open(file, 1, openWith);
        Click(viewer, "bbCodePage");
        auto* list = viewer->findChild<QListWidget*>("lbCodePage");
        QVERIFY(list && list->isVisible());
        // Item 0 is the automatic entry; the others are matched by the code page number stored in
        // Qt::UserRole.
        QCOMPARE(list->item(0)->text(), QString(" Automatic"));
        QListWidgetItem* item = nullptr;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toUInt() == choose)
                item = list->item(i);
        QVERIFY(item);
        int warnings = 0;
        // A handler is queued only when a warning is expected; the counter proves it opened
        // exactly once.
        if (warns)
            QueueDialogAction([&](QDialog& dialog) {
                ++warnings;
                dialog.reject();
            });
        // The spy exists before the click, so a reload that finishes quickly is still caught.
        QSignalSpy finished(viewer, &TShowTextDialog::LoadFinished);
        emit list->itemClicked(item);
        QVERIFY(finished.wait(5000));
        QCOMPARE(warnings, warns ? 1 : 0);
        QCOMPARE(Text(viewer)->document()->findBlockByNumber(1).text(), "  *** " + shown);
        QCOMPARE(viewer->CodePage(), codePage);
    }

    void printsTheSelectedLines() {
        test::TempDir dir;
        const std::string pdf = dir.File("log.pdf");
        TShowTextDialog* viewer = Open(kEngineLog, 1);
        const QList<int> errors = LinesWith("  *** ");
        // The selection runs from the start of the first error line into the next line by three
        // characters, so it touches exactly two lines.
        QTextCursor cursor(Text(viewer)->document()->findBlockByNumber(errors[0]));
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 3);
        Text(viewer)->setTextCursor(cursor);
        // Queued actions are used in the order dialogs open: first the question about printing the
        // selection, then the print dialog.
        QueueDialogClick("&Yes"); // "Print selected lines?"
        QueueDialogAction([&](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            QVERIFY(print);
            // Output goes to a PDF instead of a printer, and done(Accepted) lets the printing go
            // on as if Print were pressed.
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(QString::fromStdString(pdf));
            print->done(QDialog::Accepted);
        });
        Click(viewer, "bbPrint");
        QVERIFY(fs::exists(pdf));
        QProcess pdftotext;
        // Needs pdftotext on the path; -layout keeps each printed line on one text line so header
        // and body can be searched.
        pdftotext.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
        QVERIFY(pdftotext.waitForFinished(20000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(text.contains("Mailvor - Show log file") && text.contains("Page: 1"),
                 qPrintable(text));
        QVERIFY2(text.contains("File: ") && text.contains("engine-backup.log"), qPrintable(text));
        QVERIFY2(text.contains("prefs.js: Error - Could not open file"), qPrintable(text));
        // The line after the error is printed because the selection reaches into it; the lines
        // before and after the selection must be absent.
        QVERIFY2(text.contains("Inbox =>"), qPrintable(text)); // the line after the error
        QVERIFY2(!text.contains("Destination:"), qPrintable(text));
        QVERIFY2(!text.contains("run.sh =>"), qPrintable(text));
    }

    void deleteFileAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("yes removes the file") << "&Yes" << true;
        QTest::newRow("no keeps it, the modal window closes all the same") << "&No" << false;
    }
    // A modal viewer blocks inside ShowTextFile, so the viewer itself arrives as the first queued
    // dialog and the confirmation question arrives as the second.
    void deleteFileAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, removed);
        test::TempDir dir;
        const std::string file = dir.File("mail.log");
        WriteFile(file, ReadFile(kEngineLog));
        QString question;
        QueueDialogAction([](QDialog& viewer) {
            // QTRY_VERIFY keeps the event loop running until reading ends, so Delete is not
            // pressed on a half-loaded file.
            QTRY_VERIFY(!static_cast<TShowTextDialog&>(viewer).Loading());
            Click(&viewer, "bbDelete");
        });
        QueueDialogAction([&](QDialog& dialog) {
            question = dialog.findChild<QLabel*>("stInfo")->text();
            QAbstractButton* button = FindDialogButton(dialog, answer);
            QVERIFY(button);
            button->click();
        });
        const int result = ShowTextFile("Mail delivery status", file, "", "", "", "", "", "",
                                        "Log files|*.log|all|*.*", NoViewSettingsPos, -1, stModal,
                                        sbOpen | sbErase | sbPrint | sbSearch, TPrinterSettings{});
        // Both answers end with mrCancel, and the modal viewer is freed before ShowTextFile
        // returns.
        QCOMPARE(result, int(mrCancel));
        QCOMPARE(question, QString::fromStdString("Delete file \"" + file + "\"?"));
        QCOMPARE(fs::exists(file), !removed);
        QVERIFY(!ShowTextDialog()); // a modal viewer is freed
    }

    void deleteSelectionWritesTheRestBack() {
        test::TempDir dir;
        const std::string file = dir.File("mail.log");
        WriteFile(file, "one\ntwo\nthree\n");
        TShowTextDialog* viewer = Open(file, 2);
        QTextCursor cursor = Text(viewer)->textCursor();
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        Text(viewer)->setTextCursor(cursor);
        QueueDialogClick("&No");
        Click(viewer, "bbDelete");
        // Answering No must leave the file byte for byte as it was.
        QCOMPARE(ReadFile(file), "one\ntwo\nthree\n");
        QueueDialogClick("&Yes");
        Click(viewer, "bbDelete");
        // After Yes the remaining lines are written back with a UTF-8 byte-order mark in front.
        QCOMPARE(ReadFile(file), "\xEF\xBB\xBFone\nthree\n");
    }

    // The Del key writes the rest back in the ANSI code page.
    void delKeyWritesAnsi() {
        test::TempDir dir;
        const std::string file = dir.File("mail.log");
        // The file holds "Müll" in UTF-8; after the second line is deleted the rest must come back
        // with ü as the single byte 0xFC.
        WriteFile(file, "M\xC3\xBCll\ntwo\n");
        TShowTextDialog* viewer = Open(file, 1);
        QTextCursor cursor(Text(viewer)->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        Text(viewer)->setTextCursor(cursor);
        // The key press is sent while the viewer is the active window and the text has focus, as
        // when a user presses Del.
        QApplication::setActiveWindow(viewer);
        Text(viewer)->setFocus();
        QueueDialogClick("&Yes");
        QTest::keyClick(Text(viewer), Qt::Key_Delete);
        QCOMPARE(ReadFile(file), "M\xFCll\n");
    }

    // Texts that are no log: the window shows what it can and stays usable.
    void badInput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("firstLine");
        // Expected block count is lines + 1 because a final newline leaves an empty last block.
        QTest::addColumn<int>("lines"); // -1: any number
        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary += char(i);
        // Byte 0 is dropped, bytes 1 to 9 begin the first line, and byte 10 ends it, so only those
        // nine characters are compared.
        QTest::newRow("every byte value, zero bytes dropped")
            << binary << QString::fromUtf8("\x01\x02\x03\x04\x05\x06\x07\x08\x09") << -1;
        // 5000 zero bytes leave nothing, so the document has one empty block, like an empty file.
        QTest::newRow("zero bytes only: empty") << QByteArray(5000, '\0') << QString() << 0;
        QTest::newRow("0-byte file") << QByteArray() << QString() << 0;
        // The FF FE mark marks UTF-16 little-endian: "Müll" and a newline, giving one line and two
        // blocks.
        QTest::newRow("UTF-16 with its mark")
            << QByteArray("\xFF\xFEM\0\xFC\0l\0l\0\n\0", 12) << QString("M\u00FCll") << 1;
        // The two bytes of ü lie at offsets 262143 and 262144, on either side of a 256 KiB
        // boundary, and must still decode as one character.
        QTest::newRow("UTF-8 split across reads")
            << QByteArray(256 * 1024 - 1, 'a') + "\xC3\xBC\n"
            << QString(256 * 1024 - 1, 'a') + QChar(0xFC) << 1;
    }
    void badInput() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, firstLine);
        QFETCH(int, lines);
        test::TempDir dir;
        const std::string file = dir.File("odd.log");
        WriteFile(file, bytes.toStdString());
        TShowTextDialog* viewer = Open(file, 1);
        QVERIFY(viewer->isVisible());
        // Only the first line's prefix is compared; an empty expectation compares two empty
        // strings.
        QCOMPARE(Text(viewer)->document()->firstBlock().text().left(firstLine.size()), firstLine);
        if (lines >= 0)
            QCOMPARE(Text(viewer)->blockCount(), lines + 1);
        Click(viewer, "bbNextError"); // still usable
        QCOMPARE(Status(viewer, "stJump"), QString("No further errors!"));
    }

    // The file is deleted after it was shown; reloading then shows an error line as the text and
    // the jump buttons keep working.
    void fileGoneWhileShown() {
        test::TempDir dir;
        const std::string file = dir.File("gone.log");
        WriteFile(file, "Tresorix - 1\n");
        TShowTextDialog* viewer = Open(file, 1);
        fs::remove(file);
        QSignalSpy finished(viewer, &TShowTextDialog::LoadFinished);
        Click(viewer, "bbUpdate");
        QVERIFY(finished.wait(5000));
        QCOMPARE(Text(viewer)->toPlainText(),
                 QString::fromStdString("*** Error loading file: \"" + file + "\""));
        Click(viewer, "bbNextSection"); // still usable
        QCOMPARE(Status(viewer, "stJump"), QString("No further sections!"));
    }

    // A missing file raises a modal message and leaves the viewer hidden; its info text is
    // captured before it is rejected.
    void missingFileShowsNoWindow() {
        QString message;
        QueueDialogAction([&](QDialog& dialog) {
            message = dialog.findChild<QLabel*>("stInfo")->text();
            dialog.reject();
        });
        Open("/nonexistent/mail.log");
        QCOMPARE(message, QString("File: \"/nonexistent/mail.log\" not found!"));
        QVERIFY(!ShowTextDialog()->isVisible());
    }

    // Root reads every file; the reading runs again as the user nobody.
    void unreadableFile() {
        // File permissions do not stop root, so the test runs this same function again in a child
        // with user and group 65534 and checks that the child passed.
        if (geteuid() == 0) {
            // The child's temporary folders lie in a folder that nobody owns.
            QTemporaryDir home(QDir::tempPath() + "/txnobody-XXXXXX");
            // The child's temporary folder must be writable by the ids it runs under.
            QVERIFY(::chown(QFile::encodeName(home.path()).constData(), 65534, 65534) == 0);
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TMPDIR", home.path());
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.setStandardInputFile(QProcess::nullDevice());
            // The function name passed to the test binary makes the child run only this test.
            child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                    QCoreApplication::applicationFilePath(), "unreadableFile"});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            // A child that ran nothing must not pass for one that passed.
            QVERIFY2(child.exitCode() == 0 &&
                         output.contains("PASS   : tx::TestShowMemo::unreadableFile()"),
                     output.constData());
            return;
        }
        test::TempDir dir;
        const std::string file = dir.File("secret.log");
        WriteFile(file, "Tresorix - 1\n");
        ::chmod(file.c_str(), 0);
        TShowTextDialog* viewer = Open(file, 1);
        QVERIFY(viewer->isVisible());
        QCOMPARE(Text(viewer)->toPlainText(),
                 QString::fromStdString("*** Error loading file: \"" + file + "\""));
    }

    // Only regular files are read: a pipe without writer or an endless device would hold
    // the reading forever.
    void notARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a pipe without writer") << "pipe";
        QTest::newRow("an endless device") << "/dev/zero";
    }
    // For the device row, kind is used unchanged as the path; opening must end at once with an
    // error line and no reading left running.
    void notARegularFile() {
        QFETCH(QString, kind);
        test::TempDir dir;
        std::string path = kind.toStdString();
        if (kind == "folder")
            path = dir.Path().string();
        if (kind == "pipe") {
            path = dir.File("pipe.log");
            // A FIFO with no writer is created in the temporary folder.
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        }
        TShowTextDialog* viewer = Open(path, 1);
        QVERIFY(!viewer->Loading());
        QCOMPARE(Text(viewer)->toPlainText(),
                 QString::fromStdString("*** Error loading file: \"" + path + "\""));
    }

    // A 100 MB log: lines appear in many steps while the event loop keeps running, and
    // closing the window stops the reading.
    void largeLogArrivesProgressively() {
        test::TempDir dir;
        const std::string file = dir.File("big.log");
        {
            std::ofstream out(file, std::ios::binary);
            const std::string line(99, 'x');
            for (int i = 0; i < 1000000; ++i)
                out << line << '\n';
        }
        // Open is not used because it waits for the whole file; this test watches the reading
        // while it runs.
        if (TShowTextDialog* old = ShowTextDialog())
            delete old;
        ShowTextFile("Big", file, "", "", "Tresorix -", "", "", "  *** ", "", NoViewSettingsPos, -1,
                     stShow, kAllButtons, TPrinterSettings{});
        TShowTextDialog* viewer = ShowTextDialog();
        QSignalSpy finished(viewer, &TShowTextDialog::LoadFinished);
        QList<int> seen;
        QTimer ticker;
        // Every millisecond the block count is recorded whenever it changed; counts of 1 are
        // skipped because the empty document already has one block.
        connect(&ticker, &QTimer::timeout, this, [&] {
            const int count = Text(viewer)->blockCount();
            if (count > 1 && (seen.isEmpty() || seen.last() != count))
                seen << count;
        });
        ticker.start(1);
        // Waits until three different counts were seen or loading finished, for at most 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 3 || !finished.isEmpty(), 60000);
        QVERIFY2(seen.size() >= 3, "the lines came in one piece");
        // Counts must only grow while lines arrive.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        viewer->close();
        // Closing the window must end the reading at once, without a further event loop pass.
        QVERIFY(!viewer->Loading());
    }

    // Pieces of a printed line on a page 10 characters wide.
    void wrapLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("fits") << "short line" << QStringList{"short line"};
        // "copy the files" is 14 characters, so the first piece ends after the last blank that
        // fits ("copy the ", 9), keeping the blank; "* files now" is 11, so it splits again.
        QTest::newRow("at the last blank that fits")
            << "copy the files now" << QStringList{"copy the ", "* files ", "* now"};
        QTest::newRow("at a path delimiter")
            << "/home/ann/mail/inbox" << QStringList{"/home/ann/", "* mail/", "* inbox"};
        // Pieces are filled to 10 characters: "abcdefghij", then 8 letters after "* ", twice.
        QTest::newRow("no break character: cut by characters")
            << "abcdefghijklmnopqrstuvwxyz"
            << QStringList{"abcdefghij", "* klmnopqr", "* stuvwxyz"};
        // The only blank is at index 12, so "abcdefghijkl " cannot fit; the line is cut after 10
        // characters and the rest "* kl mn" fits.
        QTest::newRow("first part too wide: cut by characters")
            << "abcdefghijkl mn" << QStringList{"abcdefghij", "* kl mn"};
    }
    void wrapLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, pieces);
        QCOMPARE(WrapLine(line, [](const QString& text) { return text.size() <= 10; }), pieces);
    }

    // Margins that leave less room than "* " and one character still print every line,
    // one character at a time.
    void wrapLineOnANarrowPage() {
        const QStringList pieces =
            WrapLine("abc", [](const QString& text) { return text.size() <= 1; });
        QCOMPARE(pieces, (QStringList{"a", "* b", "* c"}));
    }

    void shortenFileName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("shortened");
        QTest::newRow("short enough") << "/home/ann/a.log" << 20 << "/home/ann/a.log";
        // "/home/ann/" (10) plus ".../" (4) plus "mv-test.log" (11) gives exactly 25.
        QTest::newRow("folders give way")
            << "/home/ann/.config/Tresorix6/mv-test.log" << 25 << "/home/ann/.../mv-test.log";
        // Without room for the whole name, "..." is followed by its last 7 characters, so the
        // result is 10 characters long.
        QTest::newRow("no folder") << "averyveryverylongname.log" << 10 << "...ame.log";
        QTest::newRow("file name longer than the room")
            << "/x/averyveryverylongname.log" << 10 << "...ame.log";
    }
    void shortenFileName() {
        QFETCH(QString, name);
        QFETCH(int, max);
        QFETCH(QString, shortened);
        QCOMPARE(ShortenFileName(name, max), shortened);
        // Every row must also respect the limit.
        QVERIFY(ShortenFileName(name, max).size() <= max);
    }

    // Rows give the lines written into [Printer]; missing keys give portrait and a left margin of
    // 200, and an unknown orientation value falls back to portrait.
    void printerSettings_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("leftMargin");
        QTest::newRow("defaults") << "" << int(poPortrait) << 200;
        QTest::newRow("landscape") << "Orientation=1\nLeftMargin=50\n" << int(poLandscape) << 50;
        QTest::newRow("unknown orientation: portrait") << "Orientation=7\n"
                                                       << int(poPortrait) << 200;
    }
    void printerSettings() {
        QFETCH(QString, section);
        QFETCH(int, orientation);
        QFETCH(int, leftMargin);
        test::TempDir dir;
        const std::string ini = dir.File("Mailvor.ini");
        WriteFile(ini, "[Printer]\n" + section.toStdString());
        TPrinterSettings settings;
        // Set to 99 before loading, so the check for 10 below shows the loader overwrote it.
        settings.FontSize = 99;
        LoadPrinterSettings(ini, "Printer", settings);
        QCOMPARE(int(settings.Orientation), orientation);
        QCOMPARE(settings.Margins.Left, leftMargin);
        QCOMPARE(settings.FontSize, 10);
        QCOMPARE(ViewSettingsFile(), ini);
        // Empty names reset the loaded settings, so later tests do not keep this temporary ini,
        // which is deleted with dir.
        LoadPrinterSettings("", "", settings);
    }

    // The window's place and font come from section "View" and go back there when the
    // window is freed.
    void viewSettingsRoundTrip() {
        test::TempDir dir;
        const std::string ini = dir.File("Mailvor.ini");
        WriteFile(ini, "[View]\nLeft=40\nTop=30\nWidth=640\nHeight=400\nFontSize=11\n");
        TPrinterSettings settings;
        LoadPrinterSettings(ini, "Printer", settings);
        // A button set of 0 shows none of the optional buttons; only the window's placement
        // matters here.
        ShowTextFile("Log", kEngineLog, "", "", "", "", "", "", "", DefaultPos, 1, stShow, 0,
                     settings);
        TShowTextDialog* viewer = ShowTextDialog();
        QCOMPARE(viewer->width(), 640);
        QCOMPARE(Text(viewer)->font().pointSize(), 11);
        viewer->resize(700, 420);
        // Deleting the viewer triggers the save, so the ini is read only after this.
        delete viewer;
        const TUnicodeIniFile saved = TUnicodeIniFile::CreateForRead(ini);
        QCOMPARE(saved.ReadInteger("View", "Width", 0), 700);
        QCOMPARE(saved.ReadInteger("View", "FontSize", 0), 11);
        LoadPrinterSettings("", "", settings);
    }

    // The filter string with | separators must reach the file dialog as the two name filters
    // checked below.
    void openAnotherFile() {
        test::TempDir dir;
        const std::string other = dir.File("other.log");
        WriteFile(other, "Tresorix - other\n");
        TShowTextDialog* viewer = Open(kEngineLog, 1);
        QueueDialogAction([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            QVERIFY(files);
            QCOMPARE(files->nameFilters(), (QStringList{"Log files (*.log)", "all (*.*)"}));
            files->selectFile(QString::fromStdString(other));
            // accept is invoked by name through the meta-object system.
            QMetaObject::invokeMethod(files, "accept");
        });
        QSignalSpy finished(viewer, &TShowTextDialog::LoadFinished);
        Click(viewer, "bbOpen");
        QVERIFY(finished.wait(5000));
        QCOMPARE(viewer->TextName(), other);
        // The opened file's path is added in brackets to the title.
        QCOMPARE(viewer->windowTitle(),
                 QString::fromStdString("Mailvor - Show log file [" + other + "]"));
        QCOMPARE(Text(viewer)->document()->firstBlock().text(), QString("Tresorix - other"));
    }

    // A second call reuses the open viewer: it loads the new file but keeps the first title and
    // buttons, so Print stays visible though only sbOpen was asked for.
    void oneViewerPerProgram() {
        test::TempDir dir;
        const std::string second = dir.File("second.log");
        WriteFile(second, "Tresorix - 2\n");
        TShowTextDialog* viewer = Open(kEngineLog, 1);
        const QString caption = viewer->windowTitle();
        ShowTextFile("Another title", second, "", "", "", "", "", "", "", NoViewSettingsPos, 1,
                     stShow, sbOpen, TPrinterSettings{});
        QCOMPARE(ShowTextDialog(), viewer);
        QCOMPARE(viewer->TextName(), second);
        QCOMPARE(viewer->windowTitle(), caption);
        QVERIFY(viewer->findChild<QWidget*>("bbPrint")->isVisible());
    }

    // Hidden buttons must leave no hole: the gap from Open to Update must equal the gap from
    // Update to Search, though the buttons hidden here lie between them.
    void hiddenButtonsLeaveNoGap() {
        TShowTextDialog* viewer = Open(kEngineLog, 1, 0, sbOpen | sbSearch | sbError);
        for (const char* hidden :
             {"bbFont", "bbCodePage", "bbPrint", "bbDelete", "bbPrevSection", "bbNextSection"})
            QVERIFY2(!viewer->findChild<QWidget*>(hidden)->isVisible(), hidden);
        const auto x = [&](const char* name) {
            return viewer->findChild<QWidget*>(name)->geometry().x();
        };
        // Gap is the next button's x minus the previous button's right edge.
        const int gap = x("bbUpdate") - viewer->findChild<QWidget*>("bbOpen")->geometry().right();
        QCOMPARE(x("bbSearch") - viewer->findChild<QWidget*>("bbUpdate")->geometry().right(), gap);
        QVERIFY(x("bbOpen") < x("bbUpdate") && x("bbSearch") < x("bbPrevError"));
    }
};

} // namespace tx

// QTEST_MAIN creates the application and runs the test functions; a function name on the command
// line runs only that one, which the root branch of unreadableFile uses.
QTEST_MAIN(tx::TestShowMemo)
#include "test_showmemo.moc"
