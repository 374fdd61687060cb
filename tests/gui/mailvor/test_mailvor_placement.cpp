// Where Mailvor's window and dialogs open, the list of a profile's files, and a later start
// that brings the running window to the front. Offscreen windows have a frame of their
// own, so a position that counts the frame differs from one that does not.

#include "dialogs/DialogHook.h"
#include "dialogs/ShowMessageDlg.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "mailvor/windows/MailvorMain.h"
#include "mailvor/windows/SingleInstance.h"
#include "tests/common/TempHome.h"
#include "tests/gui/mailvor/WindowDialogs.h"

#include <QLocalServer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <future>
#include <memory>

namespace tx {

using test::FieldText;

namespace {

// What a modal dialog showed and where, recorded when it opens; then it is closed.
struct TPlacedDialog {
    // The dialog's objectName, which each test compares with the dialog it expects, such as
    // "ShowMsgDialog" or "TFileListDialog".
    QString Name;
    QString Title;
    // The caption or info label's text, or the whole file list when the dialog has a "meFiles"
    // editor.
    QString Text;
    // Frame geometry, taken while the dialog is still open, so it shows where the dialog first
    // appeared.
    QRect Frame;
};

// Queues one action for the next modal dialog; `seen` is captured by reference, so the caller must
// keep it alive until that dialog has opened. Rejecting the dialog lets the code that opened it
// continue.
void RecordNextDialog(TPlacedDialog& seen) {
    QueueDialogAction([&seen](QDialog& dialog) {
        test::TSeenDialog info;
        test::RecordDialog(info, dialog);
        seen.Name = dialog.objectName();
        seen.Title = dialog.windowTitle();
        seen.Text = info.Text;
        // A file list replaces the label text, so `Text` always holds what the dialog mainly
        // showed.
        if (auto* files = dialog.findChild<QPlainTextEdit*>("meFiles"))
            seen.Text = files->toPlainText();
        seen.Frame = dialog.frameGeometry();
        // Rejected rather than accepted, so the window takes no further step that another dialog
        // would have to answer.
        dialog.reject();
    });
}

} // namespace

// Each test runs in a fresh temporary home built by init(); cleanup() fails the test if any queued
// dialog action was never used.
class TestMailvorPlacement : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;
    // PATH as it was before init() prepended the test's bin folder; cleanup() restores it.
    QByteArray FOldPath;

    // The settings file that InitProgram's "Tresorix6/" settings path leads to inside the
    // temporary home.
    std::string IniName() const { return FHome->Below(".config/Tresorix6/Mailvor.ini"); }
    std::string ProfileDir() const { return FHome->Below("mail/solo"); }

    // With no position, no Left/Top keys are written, which is the "first start" case; a position
    // writes both keys.
    void WriteConfig(std::optional<QPoint> position) const {
        std::filesystem::create_directories(FHome->Below(".config/Tresorix6"));
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(IniName());
        ini.WriteString("Config", "BackupDirectory", FHome->Below("backup"));
        if (position) {
            ini.WriteInteger("Config", "Left", position->x());
            ini.WriteInteger("Config", "Top", position->y());
        }
        ini.UpdateFile();
    }

    // Starts the window on the single profile; the profile's announcement is recorded.
    std::unique_ptr<TMainForm> StartWindow(TPlacedDialog* announced) const {
        if (announced)
            RecordNextDialog(*announced);
        // The form gets no command-line arguments, so it starts on the profile from profiles.ini
        // and the saved config.
        auto form = std::make_unique<TMainForm>(std::vector<std::string>{});
        form->show();
        // The QTRY macro returns from the function it is in when it fails, so it is wrapped in a
        // void lambda; on failure the form is still returned and the failure is recorded for the
        // test.
        [&] { QTRY_COMPARE(FieldText(*form, "edMailProfile"), QString("Default user")); }();
        return form;
    }

private slots:
    // Set once for every test in the class, before any window or message dialog exists.
    void initTestCase() { TShowMsgDialog::SetTimeScale(0.01); }

    void init() {
        FHome = std::make_unique<test::TempHome>();
        const std::string bin = FHome->Below("bin");
        std::filesystem::create_directories(bin);
        test::WriteBytes(bin + "/tresorix", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(bin + "/tresorix", std::filesystem::perms::owner_all);
        FOldPath = qgetenv("PATH");
        // Prepended so that this script is found before any real engine on the system.
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + FOldPath);
        InitProgram({.ProgramName = "Mailvor", .SettingsPath = "Tresorix6/"});
        std::filesystem::create_directories(ProfileDir());
        std::filesystem::create_directories(FHome->Below(".thunderbird"));
        // A single profile with an absolute path; the tests expect the window to name it "Default
        // user".
        test::WriteBytes(FHome->Below(".thunderbird/profiles.ini"),
                         "[Profile0]\nName=solo\nIsRelative=0\nPath=" + ProfileDir() + "\n\n");
    }

    void cleanup() {
        // Counted before the home is removed, but compared last: QCOMPARE returns on failure, and
        // PATH and the home must still be restored.
        const int unused = ClearDialogActions();
        qputenv("PATH", FOldPath);
        FHome.reset();
        QCOMPARE(unused, 0);
    }

    void positionComesBackWhereItWasSaved() {
        const QPoint saved(61, 47);
        WriteConfig(saved);
        // Two starts against the same config, so the second start reads whatever the first one
        // saved when it closed.
        for (int start = 0; start < 2; ++start) {
            // The first start announces the single profile; the second takes the saved one.
            TPlacedDialog announced;
            std::unique_ptr<TMainForm> form = StartWindow(start == 0 ? &announced : nullptr);
            QCOMPARE(form->geometry().topLeft(), saved);
            // The saved point is the client area's corner, not the frame's; with a frame, the two
            // corners differ.
            QVERIFY(form->frameGeometry().topLeft() != saved); // offscreen windows have a frame
            form->close();
            // Read after close, so this checks what closing wrote back. Saving the frame's corner
            // instead would shift the window by the frame size on every start.
            TUnicodeIniFile ini = TUnicodeIniFile::CreateForRead(IniName());
            QCOMPARE(
                QPoint(ini.ReadInteger("Config", "Left", -1), ini.ReadInteger("Config", "Top", -1)),
                saved);
        }
    }

    void withoutUsablePlaceOpensInTheMiddleWithDialogsOverIt_data() {
        QTest::addColumn<std::optional<QPoint>>("saved");
        QTest::newRow("first start") << std::optional<QPoint>();
        // Far outside any offscreen screen, so the saved place must be ignored.
        QTest::newRow("saved place on no screen") << std::optional<QPoint>(QPoint(9000, 7000));
    }

    void withoutUsablePlaceOpensInTheMiddleWithDialogsOverIt() {
        QFETCH(std::optional<QPoint>, saved);
        WriteConfig(saved);
        TPlacedDialog announced;
        std::unique_ptr<TMainForm> form = StartWindow(&announced);
        const QRect work = form->screen()->availableGeometry();
        // The gap between the frame's centre and the work area's centre. Up to 4 pixels in total
        // is allowed for rounding: (2,-2) gives 4 and passes, (3,2) gives 5 and fails.
        const QPoint offCentre = form->frameGeometry().center() - work.center();
        QVERIFY2(offCentre.manhattanLength() <= 4,
                 qPrintable(QString::number(offCentre.x()) + "," + QString::number(offCentre.y())));
        QCOMPARE(announced.Name, QString("ShowMsgDialog"));
        // The announcement must open over the window, not elsewhere on the screen.
        QVERIFY(form->frameGeometry().contains(announced.Frame.topLeft()));
        form->close();
    }

    void dialogsFollowTheWindowWhenItMoves() {
        WriteConfig(QPoint(0, 0));
        TPlacedDialog announced;
        std::unique_ptr<TMainForm> form = StartWindow(&announced);
        // Saved at 0,0, so a dialog placed over the window opens near the top.
        QVERIFY(announced.Frame.top() < 100);
        const QRect work = form->screen()->availableGeometry();
        // The window is moved to the bottom-right of the work area, so a dialog placed at its
        // corner could spill off screen.
        form->move(work.right() - form->frameGeometry().width(),
                   work.bottom() - form->frameGeometry().height());
        std::filesystem::remove_all(ProfileDir()); // "Show files" then reports an error
        TPlacedDialog error;
        RecordNextDialog(error);
        form->findChild<QPushButton*>("bbShowFiles")->click();
        QCOMPARE(error.Name, QString("ShowMsgDialog"));
        QVERIFY2(form->frameGeometry().contains(error.Frame.topLeft()),
                 qPrintable(QString("dialog at %1,%2").arg(error.Frame.x()).arg(error.Frame.y())));
        // The dialog must stay fully inside the work area even though the window sits in the
        // corner.
        QVERIFY(work.contains(error.Frame));
        form->close();
    }

    void showFilesListsTheProfile() {
        WriteConfig(std::nullopt);
        std::filesystem::create_directories(ProfileDir() + "/Mail/Local Folders");
        std::filesystem::create_directories(ProfileDir() + "/extensions");
        // 12345 bytes here plus the 5 bytes of "mail\n" below give the 12350 in the total line;
        // the two directories are not counted in "Files: 2".
        test::WriteBytes(ProfileDir() + "/prefs.js", std::string(12345, 'p'));
        test::WriteBytes(ProfileDir() + "/Mail/Local Folders/Inbox", "mail\n");
        TPlacedDialog announced;
        std::unique_ptr<TMainForm> form = StartWindow(&announced);
        TPlacedDialog viewer;
        RecordNextDialog(viewer);
        form->findChild<QPushButton*>("bbShowFiles")->click();
        QCOMPARE(viewer.Name, QString("TFileListDialog"));
        QCOMPARE(viewer.Title, QString("Mail profile: Default user"));
        const QStringList lines = viewer.Text.split('\n');
        // Returns the first line ending in two spaces and the name, or an empty string, so a
        // missing entry fails the contains checks below.
        const auto line = [&](const QString& name) {
            for (const QString& l : lines)
                if (l.endsWith("  " + name))
                    return l;
            return QString();
        };
        // The default locale, because the list writes sizes with its group separators, for example
        // "12,345" in English.
        const QLocale locale;
        QVERIFY2(line("prefs.js").contains(" " + locale.toString(12345) + " "),
                 qPrintable(viewer.Text));
        QVERIFY2(line("Mail/Local Folders/Inbox").contains(" 5 "), qPrintable(viewer.Text));
        // Directories are listed with a trailing slash.
        QVERIFY2(!line("extensions/").isEmpty(), qPrintable(viewer.Text));
        QCOMPARE(lines.last(), "Files: 2   Bytes: " + locale.toString(12350));
        form->close();
    }

    void laterStartBringsTheWindowToTheFront() {
        WriteConfig(std::nullopt);
        TPlacedDialog announced;
        std::unique_ptr<TMainForm> form = StartWindow(&announced);
        form->showMinimized();
        QTRY_VERIFY(form->isMinimized());
        const std::string socket = FHome->Below("Mailvor.socket");
        // Nothing is listening on the socket yet, so there is no running instance to show.
        QVERIFY(!ShowRunningInstance(socket));
        QLocalServer server;
        ListenForLaterStarts(server, socket, *form);
        // Run on another thread because the server answers only while the main thread processes
        // events; the QTRY loops below keep those events going.
        std::future<bool> answered =
            std::async(std::launch::async, [&] { return ShowRunningInstance(socket); });
        QTRY_VERIFY(!form->isMinimized());
        // Waits with a zero timeout, so this only polls and lets QTRY keep the event loop running
        // between tries.
        QTRY_VERIFY(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(answered.get());
        form->close();
    }
};

} // namespace tx

QTEST_MAIN(tx::TestMailvorPlacement)
#include "test_mailvor_placement.moc"
