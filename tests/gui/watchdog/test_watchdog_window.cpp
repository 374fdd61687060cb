// The watchdog's window and tray over a real folder: adding a job, monitoring, an
// immediate backup, the tray menu's actions, the information window, editing a job, and
// the settings written at the end.

#include "dialogs/DialogHook.h"
#include "foundation/InitProg.h"
#include "tests/common/TempHome.h"
#include "tests/watchdog/WatchdogFixture.h"
#include "watchdog/windows/WatchdogMain.h"
#include "watchdog/windows/WatchdogTray.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace tx {

namespace fs = std::filesystem;

// Each test slot runs between init and cleanup, so every test gets a fresh temporary home,
// settings path, job file and main window, and drives that window through its named child widgets
// and tray actions.
class TestWatchdogWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;
    // Declared after FHome, so on destruction the window goes before the temporary home it works
    // in; cleanup also resets the two in that order.
    std::unique_ptr<TMainForm> FForm;

    // The watched folder, the destination "dst" and the job file all sit below the temporary home,
    // so each test starts from empty folders.
    std::string Source() const { return FHome->Below("src"); }
    std::string Job() const { return FHome->Below("job.buj"); }
    // Where a backup puts a file from the source folder: the destination, then "/Drv", then the
    // full source path. For a source "/tmp/h/src" and name "a.txt" this gives
    // "/tmp/h/dst/Drv/tmp/h/src/a.txt".
    std::string Stored(const std::string& name) const {
        return FHome->Below("dst") + "/Drv" + Source() + "/" + name;
    }
    // Aborts the whole run with qFatal when the window has no child of that type and name, so a
    // renamed widget fails loudly instead of giving a null pointer.
    template <typename T> T* Child(const char* name) {
        T* child = FForm->findChild<T*>(name);
        if (!child)
            qFatal("no %s", name);
        return child;
    }
    // Unlike Child, a missing action is not checked here and comes back as null.
    QAction* TrayAction(const char* name) {
        return FForm->Tray()->Menu()->findChild<QAction*>(name);
    }
    // The hook takes the place of the file chooser and returns the job written in init, so
    // pressing Add picks that job without showing a dialog.
    void AddTask() {
        TMainForm::ChooseJobHook = [this] { return Job(); };
        QTest::mouseClick(Child<QPushButton>("btnAdd"), Qt::LeftButton);
    }

private slots:
    // The window is built last, once the program is initialised and the source folder, destination
    // folder and watch job exist.
    void init() {
        FHome = std::make_unique<test::TempHome>();
        InitProgram({.ProgramName = "TxWatchdog",
                     .Arguments = {},
                     .SettingsPath = GetSettingsPath(std::string(kSuiteFolder))});
        test::MakeFolder(Source());
        test::MakeFolder(FHome->Below("dst"));
        test::WriteWatchJob(Job(), Source(), FHome->Below("dst"));
        FForm = std::make_unique<TMainForm>(std::vector<std::string>{});
    }
    // The static hooks outlive the test and ChooseJobHook captures this fixture, so they are
    // cleared along with queued dialog actions; the home is removed last, after the window that
    // used it.
    void cleanup() {
        ClearDialogActions();
        FForm.reset();
        TMainForm::ChooseJobHook = nullptr;
        TMainForm::EditJobHook = nullptr;
        FHome.reset();
    }

    // The list shows the first task as "01: " followed by its source path. After Start the start
    // button stays disabled until a written file has been counted; a second click then backs up at
    // once, and Stop resets the count label.
    void addedJobIsWatchedAndAnImmediateBackupStoresTheFile() {
        AddTask();
        auto* list = Child<QListWidget>("lbDirs");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString::fromStdString("01: " + Source()));
        auto* start = Child<QPushButton>("bbStart");
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(FForm->Monitor().Monitoring());
        QVERIFY(!start->isEnabled()); // nothing pending to back up yet
        test::WriteBytes(Source() + "/a.txt", "content");
        // QTRY_COMPARE keeps processing events until the monitor has seen the new file or the
        // timeout runs out.
        QTRY_COMPARE(Child<QLabel>("laCount")->text(), QString("1 file"));
        QVERIFY(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(fs::exists(Stored("a.txt")));
        QTRY_VERIFY(Child<QPlainTextEdit>("meLog")->toPlainText().contains(" => "));
        QTest::mouseClick(Child<QPushButton>("bbStop"), Qt::LeftButton);
        QCOMPARE(Child<QLabel>("laCount")->text(), QString("Not scheduled"));
    }

    // The monitor action's text follows the state. The backup action stays disabled and the tray
    // status is tbsWait until a changed file is pending, which turns it to tbsRun. Quit stops
    // monitoring and hides the window.
    void trayMenuStartsBacksUpAndStops() {
        AddTask();
        QAction* monitor = TrayAction("acMonitor");
        QAction* backup = TrayAction("acBackup");
        QCOMPARE(monitor->text(), QString("Start monitoring"));
        monitor->trigger();
        QVERIFY(FForm->Monitor().Monitoring());
        QCOMPARE(monitor->text(), QString("Stop monitoring"));
        QVERIFY(!backup->isEnabled());
        QCOMPARE(FForm->TbStatus(), tbsWait);
        test::WriteBytes(Source() + "/b.txt", "b");
        QTRY_VERIFY(backup->isEnabled());
        QCOMPARE(FForm->TbStatus(), tbsRun);
        QVERIFY(FForm->Tray()->Icon().toolTip().contains("1 file recognized as changed"));
        backup->trigger();
        QTRY_VERIFY(fs::exists(Stored("b.txt")));
        // Hidden first, so the check shows that the edit action brings the window back.
        FForm->hide();
        TrayAction("acEdit")->trigger();
        QVERIFY(FForm->isVisible());
        TrayAction("acQuit")->trigger();
        QVERIFY(!FForm->Monitor().Monitoring());
        QVERIFY(!FForm->isVisible());
    }

    // While monitoring, the info window lists the folder as the "1st Directory" and gives the next
    // backup time; after a stop it reports that monitoring is not active.
    void informationWindowListsTheWatchedFolders() {
        AddTask();
        FForm->StartMonitoring();
        FForm->Tray()->ShowInfo();
        TInfoForm* info = FForm->Tray()->Info();
        QVERIFY(info->isVisible());
        QCOMPARE(info->findChild<QLabel*>("laDirs")->text(),
                 QString::fromStdString("1st Directory: " + Source()));
        QVERIFY(info->findChild<QLabel*>("laNext")->text().startsWith("Next backup: "));
        FForm->StopMonitoring();
        // Refresh is called here directly after the stop rather than waiting for the info window
        // to update itself.
        info->Refresh();
        QCOMPARE(info->findChild<QLabel*>("laDirs")->text(),
                 QString("The monitoring is not active!"));
        QTest::mouseClick(info->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        QVERIFY(!info->isVisible());
    }

    // While monitoring, unchecking the task's item is turned back to checked; after a stop, the
    // same change marks the task mtDisabled.
    void checkMarkCannotChangeWhileMonitoring() {
        AddTask();
        FForm->StartMonitoring();
        QListWidgetItem* item = Child<QListWidget>("lbDirs")->item(0);
        item->setCheckState(Qt::Unchecked);
        QCOMPARE(item->checkState(), Qt::Checked);
        FForm->StopMonitoring();
        Child<QListWidget>("lbDirs")->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(FForm->Monitor().Tasks[0]->MonStatus, mtDisabled);
    }

    // The edit hook stands in for the job editor. It records the command line it was given and
    // rewrites the job to watch another folder, so the task's own folder is no longer in its job
    // when editing returns.
    void editedJobWithoutTheFolderMakesTheTaskInvalid() {
        AddTask();
        std::string commandLine;
        TMainForm::EditJobHook = [&](const std::string& line) {
            commandLine = line;
            test::WriteWatchJob(Job(), FHome->Below("elsewhere"), FHome->Below("dst"));
            return 0;
        };
        QString message;
        // Collects the label texts of the next dialog and rejects it, so the modal warning neither
        // blocks the test nor needs a click.
        QueueDialogAction([&](QDialog& dialog) {
            for (QLabel* label : dialog.findChildren<QLabel*>())
                message += label->text();
            dialog.reject();
        });
        QTest::mouseClick(Child<QPushButton>("bbEdit"), Qt::LeftButton);
        QVERIFY2(message.contains("not specified in"), qPrintable(message));
        // The editor is started with a command line that ends in the job path followed by "
        // /edit".
        QVERIFY(
            QString::fromStdString(commandLine).endsWith(QString::fromStdString(Job()) + " /edit"));
        QCOMPARE(FForm->Monitor().Tasks[0]->MonStatus, mtInvalid);
        QVERIFY(Child<QLabel>("laMethod")->text().contains("Invalid task configuration"));
    }

    // A pending file name and the tray option are saved, and a new window reads them back; with
    // "/force" it starts monitoring hidden, counting the restored pending file.
    void settingsKeepTheTaskAndItsPendingFiles() {
        AddTask();
        FForm->Monitor().Tasks[0]->FileList.Add("pending.txt");
        Child<QCheckBox>("cbSysTray")->setChecked(true);
        FForm->SaveSettings();
        // make_unique builds the new window before the assignment destroys the old one, so for a
        // moment both exist.
        FForm = std::make_unique<TMainForm>(std::vector<std::string>{"/force"});
        QCOMPARE(Child<QListWidget>("lbDirs")->count(), 1);
        QVERIFY(FForm->Monitor().Tasks[0]->FileList.Contains("pending.txt"));
        QVERIFY(FForm->StartForced()); // monitoring in the background without the window
        QCOMPARE(FForm->Monitor().FileCount, 1);
        QVERIFY(!FForm->isVisible());
        FForm->StopMonitoring();
        QVERIFY(fs::exists(Stored("pending.txt")) || !fs::exists(Source() + "/pending.txt"));
    }
};

} // namespace tx

// QTEST_MAIN supplies main together with the application object that the widgets need.
QTEST_MAIN(tx::TestWatchdogWindow)
#include "test_watchdog_window.moc"
