// The scheduled task list on a store of three TxPlaner tasks and one Mailvor task, over
// crontab kept by a stand-in (so runs start the real wrapper, detached): what the rows and
// details show, run, enable and disable, delete, pick for editing, and a run started from
// outside that the list picks up by itself.

#include "dialogs/DialogHook.h"
#include "dialogs/DialogTypes.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/Translation.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/windows/SelSchedTaskDlg.h"
#include "tests/common/TempHome.h"
#include "tests/scheduling/common/FakeUserManager.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

namespace tx {

namespace {

// The seconds are always zero; hour and minute default to midnight.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0) {
    return EncodeDateTime({y, mo, d, h, mi, 0});
}

// What the list showed, read while it is open.
struct TShown {
    // The rows are in the list's displayed order, so the sort order is part of what is compared.
    QStringList Rows; // "name | status | last run | next run"
    // This holds the group box title and the status label, joined by a newline.
    QString Details;
    QStringList Schedule;
    // This is the text of the laBackend label; the first test expects it to end with the crontab
    // backend's name.
    QString Backend;
    // -100 differs from every result and index the tests expect, so a value that was never set
    // shows up.
    int Result = -100;
    int TaskIndex = -100;
    int TriggerIndex = -100;
};

// Each top-level row's four columns are joined with " | "; empty columns still get their
// separators, as in "Schedule-Monthly | Disabled | Not yet run | ".
QStringList Rows(TSelectSchedTaskDialog& dialog) {
    QStringList rows;
    auto* list = dialog.findChild<QTreeWidget*>("lvTasks");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2) + " | " +
                    item->text(3);
    }
    return rows;
}

// The name column must match exactly; when no row has that name, the result is null.
QTreeWidgetItem* Row(TSelectSchedTaskDialog& dialog, const QString& name) {
    auto* list = dialog.findChild<QTreeWidget*>("lvTasks");
    const auto found = list->findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
}

// For a name that no row has, Row gives null and the list is left with no current item.
void Select(TSelectSchedTaskDialog& dialog, const QString& name) {
    dialog.findChild<QTreeWidget*>("lvTasks")->setCurrentItem(Row(dialog, name));
}

// qFatal ends the whole test program at once, so a renamed widget fails plainly instead of through
// a null pointer later.
template <typename T> T* Find(TSelectSchedTaskDialog& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(name);
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// The screenshot script sets TX_SCREENSHOT_DIR (and TX_SCREENSHOT_LANG for the German
// texts); the list is then saved as tasklist-<lang>.png.
void SaveScreenshot(QWidget& window) {
    // Without TX_SCREENSHOT_DIR nothing is saved and no time is spent waiting.
    const QString dir = qEnvironmentVariable("TX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // The wait gives the window time to paint before it is grabbed.
    QTest::qWait(200);
    const QString lang = qEnvironmentVariable("TX_SCREENSHOT_LANG", "en");
    window.grab().save(dir + "/tasklist-" + lang + ".png");
}

} // namespace

// Each test starts with four tasks registered through TWinTaskScheduler in a store below a fresh
// home, with crontab as backend; Open shows the list through SelectScheduledTask, drives it from a
// queued dialog action and hands back what it showed and returned.
class TestTaskList : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;
    std::unique_ptr<test::FakeUserManager> FManager;
    std::unique_ptr<TWinTaskScheduler> FScheduler;
    // The txplaner script appends to this file, one line of arguments per run.
    std::string FLog;

    // This store is passed to tresorix-task when a run is started from outside the list.
    std::string StoreDir() const { return FHome->Below(".local/share/Tresorix6/Tasks"); }

    // A program named txplaner that logs its arguments and ends with exit code 3, or
    // sleeps when asked to.
    std::string WriteProgram(const char* name) {
        const std::string path = FHome->Below(name);
        test::WriteBytes(path, "#!/bin/sh\n[ \"$1\" = sleep ] && exec sleep 60\necho \"$@\" >> '" +
                                   FLog + "'\nexit 3\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // The arguments default to the task's name, so a line in FLog tells which task ran.
    void AddTask(const std::string& name, const std::string& program, bool enabled,
                 const std::function<void(TWinTask&)>& triggers, const std::string& args = "") {
        auto task = FScheduler->NewTask();
        task->SetDescription("This task was created by Tresorix");
        task->SetAuthor("ann");
        task->SetUserId("ann");
        task->Settings().SetDisallowOnBatteries(false);
        TWinTaskAction& action = task->NewAction(taExec);
        action.SetApplicationPath(program);
        action.SetArguments(args.empty() ? name : args);
        triggers(*task);
        TWinTaskFolder& folder = *FScheduler->TaskFolder();
        const int index = folder.RegisterTask(name, *task, "", "");
        // A failing QVERIFY returns only from this helper, but the failure is still recorded for
        // the running test.
        QVERIFY(index >= 0);
        // The task is disabled after registering, on the registered copy found by the returned
        // index.
        if (!enabled)
            folder.Tasks(index).SetEnabled(false);
    }

    // Opens the list filtered for txplaner, runs 'steps' while it is shown, then closes it
    // with the button named 'close' (none: the steps close it).
    TShown Open(const std::function<void(TSelectSchedTaskDialog&)>& steps,
                const char* close = "btClose", const char* filter = "txplaner") {
        TShown shown;
        QueueDialogAction([&shown, steps, close](QDialog& d) {
            auto& dialog = static_cast<TSelectSchedTaskDialog&>(d);
            shown.Rows = Rows(dialog);
            shown.Details = Find<QGroupBox>(dialog, "gbDetails")->title() + "\n" +
                            Find<QLabel>(dialog, "laStatus")->text();
            auto* schedule = Find<QListWidget>(dialog, "lbSchedule");
            for (int i = 0; i < schedule->count(); ++i)
                shown.Schedule << schedule->item(i)->text();
            shown.Backend = Find<QLabel>(dialog, "laBackend")->text();
            steps(dialog);
            if (close && dialog.isVisible())
                Find<QPushButton>(dialog, close)->click();
        });
        int taskIndex = -100, triggerIndex = -100;
        shown.Result =
            SelectScheduledTask("TxPlaner", *FScheduler, filter, triggerIndex, taskIndex);
        shown.TaskIndex = taskIndex;
        shown.TriggerIndex = triggerIndex;
        // This drops answers that the steps queued but no dialog used; their count is not checked
        // here.
        ClearDialogActions();
        return shown;
    }

private slots:
    void initTestCase() {
        // With TX_SCREENSHOT_LANG set, the translated texts of both catalogs are loaded, so the
        // screenshot shows that language.
        const std::string lang = qEnvironmentVariable("TX_SCREENSHOT_LANG").toStdString();
        if (!lang.empty())
            LoadCatalogs(TX_BIN_DIR "/../share/locale", lang, {"Scheduling", "Dialogs"});
    }

    void init() {
        FHome = std::make_unique<test::TempHome>();
        // FakeUserManager is given the home's systemd user folder.
        FManager = std::make_unique<test::FakeUserManager>(FHome->Below(".config/systemd/user"));
        FManager->ManagerRunning = false; // crontab answers
        FLog = FHome->Below("runs.log");
        auto service =
            std::make_shared<TTaskService>(TTaskServiceConfig{{}, {}, TX_BIN_DIR "/tresorix-task"});
        FScheduler = std::make_unique<TWinTaskScheduler>(service);
        // Init must report kSchedOk before any task is registered below.
        QCOMPARE(FScheduler->Init(), kSchedOk);
        const std::string txplaner = WriteProgram("txplaner");
        // Its start time is what the row later shows as its next run.
        AddTask("Schedule-Weekdays", txplaner, true, [](TWinTask& t) {
            TWinTaskTrigger& weekly = t.NewTrigger(ttWeekly);
            weekly.SetStartTime(At(2030, 1, 7, 20, 0));
            weekly.SetDaysOfWeek(0x3E);
        });
        AddTask("Schedule-Monthly", txplaner, false, [](TWinTask& t) {
            TWinTaskTrigger& monthly = t.NewTrigger(ttMonthly);
            monthly.SetStartTime(At(2030, 1, 1, 3, 0));
            monthly.SetDaysOfMonth(1);
            monthly.SetMonthsOfYear(4095);
            t.NewTrigger(ttDaily).SetStartTime(At(2030, 1, 1, 12, 0));
            t.NewTrigger(ttTime).SetStartTime(At(2030, 6, 1, 9, 30));
        });
        // A logon trigger has no time, so its next run reads "on logon".
        AddTask("Schedule-Logon", txplaner, true, [](TWinTask& t) { t.NewTrigger(ttLogon); });
        // This is not a txplaner task, so the default filter hides it; only the "mailvor" filter
        // shows it.
        AddTask("Mailvor-default", "/usr/bin/mailvor", true,
                [](TWinTask& t) { t.NewTrigger(ttDaily).SetStartTime(At(2030, 1, 1, 8, 0)); });
    }

    // Teardown runs in reverse order of creation in init.
    void cleanup() {
        FScheduler.reset();
        FManager.reset();
        FHome.reset();
    }

    void listsTheProgramsTasksWithTheirStatus() {
        const TShown shown = Open([](TSelectSchedTaskDialog& dialog) { SaveScreenshot(dialog); });
        QCOMPARE(shown.Result, int(mrCancel));
        // The rows come sorted by name, and the disabled task has no next run.
        QCOMPARE(shown.Rows,
                 QStringList({"Schedule-Logon | Ready | Not yet run | on logon",
                              "Schedule-Monthly | Disabled | Not yet run | ",
                              "Schedule-Weekdays | Ready | Not yet run | 01/07/30 20:00:00"}));
        // The first row is current when the list opens, so the details describe Schedule-Logon,
        // which has no times yet.
        QCOMPARE(shown.Details, QString("Properties of task: Schedule-Logon\nStatus: Ready\n"
                                        "Last run time: \nNext run time: "));
        QCOMPARE(shown.Schedule.size(), 1);
        QVERIFY(shown.Schedule[0].startsWith("1: At logon of ann, starting at "));
        QVERIFY(shown.Backend.endsWith("crontab"));
    }

    // No close button is named: Escape closes the list itself and gives the same result as
    // btClose.
    void escapeGivesCancel() {
        const TShown shown =
            Open([](TSelectSchedTaskDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
                 nullptr);
        QCOMPARE(shown.Result, int(mrCancel));
    }

    void noTaskOfTheProgramGivesNo() {
        bool shown = false;
        // For a filter that no task matches, the list returns mrNo without opening, so this action
        // must never run.
        QueueDialogAction([&shown](QDialog& dialog) {
            shown = true;
            dialog.reject();
        });
        int task = -100, trigger = -100;
        QCOMPARE(SelectScheduledTask("TxPlaner", *FScheduler, "nothing", trigger, task), int(mrNo));
        ClearDialogActions();
        QVERIFY(!shown);
    }

    void runRecordsTheExitCode() {
        const TShown shown = Open([](TSelectSchedTaskDialog& dialog) {
            Select(dialog, "Schedule-Weekdays");
            QCOMPARE(Find<QPushButton>(dialog, "btRun")->toolTip(), QString("Run task"));
            // This answers the confirmation that Run asks for.
            QueueDialogClick("&Yes");
            Find<QPushButton>(dialog, "btRun")->click();
            // The detached run ends by itself; the list's timer shows its result.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    QTreeWidgetItem* row = Row(dialog, "Schedule-Weekdays");
                    return row && row->text(2) != "Not yet run" && row->text(1) == "Ready" &&
                           !row->toolTip(0).isEmpty();
                },
                10000));
            // The tooltip carries the exit code of the script, which always exits with 3.
            QVERIFY(Row(dialog, "Schedule-Weekdays")->toolTip(0).contains("exit code 3"));
        });
        // Exactly one line with the task's name means the script ran once, with its default
        // arguments.
        QCOMPARE(test::ReadBytes(FLog), std::string("Schedule-Weekdays\n"));
        QCOMPARE(shown.Result, int(mrCancel));
    }

    void enabledSwitchDisablesAndEnables() {
        Open([](TSelectSchedTaskDialog& dialog) {
            Select(dialog, "Schedule-Monthly");
            auto* enabled = Find<QCheckBox>(dialog, "swEnabled");
            // The task is disabled at start, so Run stays off until the switch turns the task on.
            QVERIFY(!enabled->isChecked());
            QVERIFY(!Find<QPushButton>(dialog, "btRun")->isEnabled());
            enabled->click();
            QCOMPARE(Row(dialog, "Schedule-Monthly")->text(1), QString("Ready"));
            QVERIFY(Find<QPushButton>(dialog, "btRun")->isEnabled());
            Find<QCheckBox>(dialog, "swEnabled")->click();
            QCOMPARE(Row(dialog, "Schedule-Monthly")->text(1), QString("Disabled"));
        });
        // One line for each enabled timed task, none for the disabled one.
        QVERIFY(FManager->Crontab.find("'Schedule-Weekdays'") != std::string::npos);
        QVERIFY(FManager->Crontab.find("'Schedule-Monthly'") == std::string::npos);
    }

    void editReturnsTheTaskAndTrigger() {
        TShown shown = Open(
            [](TSelectSchedTaskDialog& dialog) {
                Select(dialog, "Schedule-Monthly");
                // Row 2 is the third trigger of Schedule-Monthly.
                Find<QListWidget>(dialog, "lbSchedule")->setCurrentRow(2);
            },
            "btEdit");
        QCOMPARE(shown.Result, int(mrOk));
        // TaskIndex is an index into the scheduler's task folder.
        QCOMPARE(FScheduler->TaskFolder()->Tasks(shown.TaskIndex).TaskName(),
                 std::string("Schedule-Monthly"));
        QCOMPARE(shown.TriggerIndex, 2);
        shown = Open([](TSelectSchedTaskDialog& dialog) { Select(dialog, "Schedule-Monthly"); },
                     "btEdit");
        QCOMPARE(shown.TriggerIndex, 0); // no trigger line chosen
    }

    void deletingTheOnlyTaskClosesWithYes() {
        const TShown shown = Open(
            [](TSelectSchedTaskDialog& dialog) {
                QueueDialogClick("&Yes");
                Find<QPushButton>(dialog, "btDelete")->click();
            },
            nullptr, "mailvor");
        QCOMPARE(shown.Result, int(mrYes));
        QCOMPARE(FScheduler->TaskFolder()->IndexOfTask("Mailvor-default"), -1);
        // The three txplaner tasks remain.
        QCOMPARE(FScheduler->TaskFolder()->TaskCount(), 3);
    }

    void runStartedFromOutsideShowsAsRunning() {
        TWinTaskFolder& folder = *FScheduler->TaskFolder();
        TWinTask& task = folder.Tasks(folder.IndexOfTask("Schedule-Weekdays")).Definition();
        // With "sleep", the script keeps running, so the run can be seen and then stopped.
        task.Actions(0).SetArguments("sleep");
        auto copy = FScheduler->NewTask();
        // The edited definition is copied through its XML into a new task and registered under the
        // same name, so the store that tresorix-task reads below holds the sleep argument.
        copy->SetXmlText(task.XmlText());
        QVERIFY(folder.RegisterTask("Schedule-Weekdays", *copy, "", "") >= 0);
        Open([this](TSelectSchedTaskDialog& dialog) {
            Select(dialog, "Schedule-Weekdays");
            pid_t pid = 0;
            // The run is started outside the list, which must notice it on its own within 10
            // seconds.
            QCOMPARE(StartProgram(QuoteArgument(TX_BIN_DIR "/tresorix-task") + " --store " +
                                      QuoteArgument(StoreDir()) + " run Schedule-Weekdays",
                                  pid),
                     0);
            QVERIFY(QTest::qWaitFor(
                [&] { return Row(dialog, "Schedule-Weekdays")->text(1) == "Running"; }, 10000));
            // The task is selected again so the buttons follow its running state.
            Select(dialog, "Schedule-Weekdays");
            QCOMPARE(Find<QPushButton>(dialog, "btRun")->toolTip(), QString("Stop task"));
            QueueDialogClick("&Yes");
            // Once answered with Yes, the stop ends the run of the started process.
            Find<QPushButton>(dialog, "btRun")->click();
            int exitCode = 0;
            QCOMPARE(WaitForProgram(
                         pid, [] {}, exitCode),
                     0);
            // The value is 128 plus the signal number, so the run ended by SIGTERM.
            QCOMPARE(exitCode, 128 + SIGTERM);
            QVERIFY(QTest::qWaitFor(
                [&] { return Row(dialog, "Schedule-Weekdays")->text(1) == "Ready"; }, 10000));
        });
    }

    void sortingByHeader() {
        Open([](TSelectSchedTaskDialog& dialog) {
            auto* list = Find<QTreeWidget>(dialog, "lvTasks");
            emit list->header()->sectionClicked(0); // the sort column: reversed
            // The list opens sorted by name ascending, so reversing it puts Schedule-Weekdays
            // first.
            QCOMPARE(list->topLevelItem(0)->text(0), QString("Schedule-Weekdays"));
            // Another column: reversed at first, so the earliest (no time) come first.
            emit list->header()->sectionClicked(3);
            // Schedule-Weekdays, the only row with a time, is last after this click and first
            // after the next one.
            QCOMPARE(list->topLevelItem(2)->text(0), QString("Schedule-Weekdays"));
            emit list->header()->sectionClicked(3);
            QCOMPARE(list->topLevelItem(0)->text(0), QString("Schedule-Weekdays"));
        });
    }
};

} // namespace tx

QTEST_MAIN(tx::TestTaskList)
#include "test_tasklist.moc"
