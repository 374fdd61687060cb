// With the German catalog loaded, each shared dialog shows no English caption, label or
// button text: every text the catalog translates must appear translated.

#include "dialogs/DialogHook.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/NewPwdDlg.h"
#include "dialogs/PlaceHolderDlg.h"
#include "dialogs/PwdDlg.h"
#include "dialogs/SelectDlg.h"
#include "dialogs/ShowMemo.h"
#include "dialogs/ToolkitTranslation.h"
#include "foundation/InitProg.h"
#include "platform/Translation.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>

namespace tx {
namespace {

// The English texts that the catalog gives another text, without their '&'.
QSet<QString> TranslatedEnglish() {
    // When the file cannot be read, the set is empty, and initTestCase then fails on its size
    // check.
    QFile po(TX_SOURCE_DIR "/po/de/Dialogs.po");
    if (!po.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(po.readAll());
    // The first capture needs at least one character, so an entry with an empty msgid never
    // matches, and '.' never crosses a line, so only one-line msgid and msgstr pairs are read.
    static const QRegularExpression entry("msgid \"(.+)\"\\nmsgstr \"(.*)\"");
    QSet<QString> english;
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // An entry whose translation is the same as its English text is left out, so that text in
        // a dialog is not reported as untranslated.
        if (m.captured(1) != m.captured(2))
            english << m.captured(1).remove('&').replace("\\\"", "\"").trimmed();
    }
    return english;
}

// Every caption, label, group title, tab and button text of the window.
QStringList Texts(QWidget& window) {
    // The window title counts too, and so does every button's tooltip.
    QStringList texts{window.windowTitle()};
    for (auto* w : window.findChildren<QAbstractButton*>())
        texts << w->text() << w->toolTip();
    for (auto* w : window.findChildren<QLabel*>())
        texts << w->text();
    for (auto* w : window.findChildren<QGroupBox*>())
        texts << w->title();
    for (auto* w : window.findChildren<QTabWidget*>())
        for (int i = 0; i < w->count(); ++i)
            texts << w->tabText(i);
    return texts;
}

QStringList EnglishIn(QWidget& window) {
    // The catalog file is parsed once per program run and kept for every later call.
    static const QSet<QString> english = TranslatedEnglish();
    QStringList found;
    // Each text is taken by value, so removing the '&' does not change what Texts returned; a hit
    // is reported with its '&' still in it.
    for (QString text : Texts(window))
        if (english.contains(text.remove('&').trimmed()))
            found << text;
    return found;
}

} // namespace

class TestCatalogDe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Without this lower bound, an empty or unread catalog would let every dialog test pass.
        QVERIFY(TranslatedEnglish().size() > 100);
        // The expected result is 1 for the single catalog named.
        QCOMPARE(LoadCatalogs(TX_BIN_DIR "/../share/locale", "de", {"Dialogs"}), 1);
    }
    // A non-zero count means a queued dialog action was never used, so a dialog the test expected
    // never opened.
    void cleanup() { QCOMPARE(ClearDialogActions(), 0); }

    // Every program loads the shared dialogs' catalog at start-up, whatever else it names.
    void startUpLoadsTheDialogsCatalog() {
        // The German language comes only from the "/lang:de" argument, and no catalog is loaded by
        // name here.
        InitProgram(
            {"TxRestore", {"/lang:de"}, "/nonexistent/Tresorix6", "Tresorix.cfg", {}, TX_BIN_DIR});
        // The translation keeps the '&' accelerator marker.
        QCOMPARE(QStr(_("&Close")), QString("&Schließen"));
        QCOMPARE(LoadCatalogs(TX_BIN_DIR "/../share/locale", "de", {"Dialogs"}), 1);
    }

    // Qt's standard buttons, which the windows of the programs use, follow the language too.
    void standardButtonsFollowTheLanguage() {
        InitProgram(
            {"TxRestore", {"/lang:de"}, "/nonexistent/Tresorix6", "Tresorix.cfg", {}, TX_BIN_DIR});
        // This call is what makes Qt's own standard button texts German, as the comparisons below
        // check after removing the '&'.
        InstallToolkitTranslation();
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QString("Abbrechen"));
        QCOMPARE(box.button(QDialogButtonBox::Close)->text().remove('&'), QString("Schließen"));
    }

    void modalDialogs_data() {
        QTest::addColumn<int>("which");
        const char* names[] = {"information",   "warning",  "error",          "confirm",
                               "confirm error", "retry",    "confirm/cancel", "yes/no/cancel",
                               "choice",        "password", "new password",   "placeholders"};
        // Twelve rows, one per name; the row number alone picks the dialog below.
        for (int i = 0; i < 12; ++i)
            QTest::newRow(names[i]) << i;
    }
    void modalDialogs() {
        QFETCH(int, which);
        QStringList english;
        int seen = 0;
        // The action runs once the dialog is open; rejecting it makes the blocking call return.
        QueueDialogAction([&](QDialog& dialog) {
            ++seen;
            english = EnglishIn(dialog);
            dialog.reject();
        });
        std::string pwd;
        // Rows 0 to 7 are turned into eight consecutive TMsgDialogType values starting at
        // mdtInformation.
        if (which < 8)
            ExecuteMsgDialog(nullptr, DefaultPos, "Text", 0,
                             static_cast<TMsgDialogType>(mdtInformation + which));
        else if (which == 8)
            ExecuteChoiceDialog(nullptr, "Title", "Question", mtConfirmation, 0, {"A", "B"});
        else if (which == 9)
            InputPassword(nullptr, "Title", "Prompt", true, pwd);
        else if (which == 10)
            InputNewPassword(nullptr, DefaultPos, "Title", pwd);
        else
            InsertPlaceholder(DefaultPos, 0, "Backup");
        // A count of exactly 1 proves that the dialog opened and was checked.
        QCOMPARE(seen, 1);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(" | ")));
    }

    void logViewerAndItsFindDialog() {
        const QString log = QDir::temp().filePath("catalog_de.log");
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The line begins with "Tresorix -", the marker passed below as the viewer's section
        // start.
        file.write("Tresorix - 1\n");
        file.close();
        ShowTextFile("Titel", log.toStdString(), _("Previous section"), _("Next section"),
                     "Tresorix -", _("Previous error"), _("Next error"), "  *** ", "",
                     NoViewSettingsPos, 1, stShow, 255, TPrinterSettings{});
        TShowTextDialog* viewer = ShowTextDialog();
        QVERIFY(viewer);
        // The viewer loads the file in the background, so the check waits until loading has
        // finished.
        QTRY_VERIFY(!viewer->Loading());
        QStringList english = EnglishIn(*viewer);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(" | ")));
        // Clicking the search button opens the find window, whose texts are checked next.
        viewer->findChild<QAbstractButton*>("bbSearch")->click();
        QWidget* find = viewer->findChild<QWidget*>("FindDialog");
        QVERIFY(find);
        english = EnglishIn(*find);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(" | ")));
        // The viewer stays open after ShowTextFile returns, so the test deletes it itself.
        delete viewer;
        QFile::remove(log);
    }
};

} // namespace tx

QTEST_MAIN(tx::TestCatalogDe)
#include "test_catalog_de.moc"
