// TxPlaner's windows: the task wizard creating a weekly task for a schedule on a stand-in
// scheduler and reading it back, the schedule window's edits, runs and settings, and the
// desktop-shortcut dialog with the launcher it leads to.

#include "dialogs/DialogHook.h"
#include "platform/Calendar.h"
#include "platform/UserInfo.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/planer/ScheduleList.h"
#include "scheduling/planer/windows/DesktopIconDlg.h"
#include "scheduling/planer/windows/MailvorPlanning.h"
#include "scheduling/planer/windows/PlanerMain.h"
#include "scheduling/planer/windows/TaskSchedDlg.h"
#include "tests/common/TempHome.h"
#include "tests/formats/PeerTools.h"
#include "tests/scheduling/common/FakeUserManager.h"
#include "tests/scheduling/planer/PlanerFakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

namespace tx {

namespace {

// Exercises TxPlaner's windows under QtTest: the task wizard against a scheduler built on a fake
// user manager, the schedule main window with a fake engine, the shortcut dialog, and the window
// and Mailvor launchers. Modal dialogs are driven by actions queued with QueueDialogAction before
// the call that opens them; each action runs on the next dialog, reads or sets controls found by
// objectName, then closes it. Child aborts the whole run when a named control is missing, so a
// renamed widget fails loudly. Each slot gets a fresh temporary home holding a minimal job file,
// and cleanup drops unused dialog actions before removing that home.
template <typename T> T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(name);
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Going through QAbstractButton lets the same helper press push buttons, check boxes and radio
// buttons by name.
void Click(QWidget& parent, const char* name) {
    Child<QAbstractButton>(parent, name)->click();
}

// The text of the next message dialog, which is closed.
void QueueMessageCapture(QString& text) {
    // The text is captured by reference, so the QString must outlive the dialog; every label's
    // text is appended, and reject then closes the dialog.
    QueueDialogAction([&text](QDialog& dialog) {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            text += label->text();
        dialog.reject();
    });
}

} // namespace

class TestTxPlaner : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> FHome;

    // The trailing slash lets Job append the file name directly.
    std::string JobDir() const { return FHome->Below("Documents/Tresorix/"); }
    std::string Job() const { return JobDir() + "mail.buj"; }

private slots:
    // Runs before each slot; the job file holds only an empty [Global] section, which is enough
    // for the tests to use an existing .buj at Job().
    void init() {
        FHome = std::make_unique<test::TempHome>();
        std::filesystem::create_directories(JobDir());
        test::WriteBytes(Job(), "[Global]\n");
    }
    void cleanup() {
        // Cleared first so an action left over by a failing test cannot fire on a dialog of the
        // next one.
        ClearDialogActions();
        FHome.reset();
    }

    void wizardCreatesWeeklyTaskAndReadsItBack() {
        test::FakeUserManager manager(FHome->Below(".config/systemd/user"));
        auto service =
            std::make_shared<TTaskService>(TTaskServiceConfig{{}, {}, "/usr/bin/tresorix-task"});
        // The scheduler must report kSchedOk from Init before the wizard is given it.
        TWinTaskScheduler scheduler(service);
        QCOMPARE(scheduler.Init(), kSchedOk);
        TTaskScheduleDialog wizard;
        wizard.InitTaskScheduler(&scheduler);
        wizard.SetProgramPath("/opt/tx/bin/txplaner");

        QString tasks, user, userPage;
        bool userReadOnly = false;
        // Queued before Execute because Execute runs modally; the action walks three pages: tasks,
        // then the weekly cycle (index 1) every 2 weeks, then the account page.
        QueueDialogAction([&](QDialog& d) {
            tasks = Child<QLineEdit>(d, "edTasks")->text();
            Click(d, "btnNext");
            Child<QComboBox>(d, "rgCycle")->setCurrentIndex(1);
            Child<QSpinBox>(d, "reWeeks")->setValue(2);
            // Boxes 3 and 7 come back below as bits 0x08 and 0x01 of DaysOfWeek, and as "--x---x"
            // when the task is reopened.
            for (int day = 1; day <= 7; ++day)
                Child<QCheckBox>(d, qPrintable(QString("cbWeekday%1").arg(day)))
                    ->setChecked(day == 3 || day == 7);
            Child<QDateEdit>(d, "dtpDate")->setDate(QDate(2026, 12, 14));
            // The saved start is expected at 8:30 with zero seconds, so these 40 seconds carry
            // over into the next minute.
            Child<QTimeEdit>(d, "dtpTime")->setTime(QTime(8, 29, 40));
            Click(d, "btnNext");
            user = Child<QLineEdit>(d, "edUser")->text();
            userReadOnly = Child<QLineEdit>(d, "edUser")->isReadOnly();
            userPage = Child<QStackedWidget>(d, "pcPages")->currentWidget()->objectName();
            Click(d, "btnNext");
        });
        // Index -1 creates a new task; the options string starts with a space.
        QCOMPARE(wizard.Execute(-1, paSchedule, JobDir(), "Mail, daily", " /hide /logmode:1"),
                 static_cast<int>(mrOk));
        // The tasks field shows the name in quotes because it contains a comma and a space.
        QCOMPARE(tasks, QString("\"Mail, daily\""));
        QCOMPARE(userPage, QString("tsAccount"));
        QCOMPARE(user.toStdString(), UserName());
        QVERIFY(userReadOnly);

        TWinTaskFolder& folder = *scheduler.TaskFolder();
        folder.Refresh();
        // The task is stored under the "Schedule-" prefix followed by the schedule name.
        const int index = folder.IndexOfTask("Schedule-Mail, daily");
        QVERIFY(index >= 0);
        // The differently cased name still finds the task, and the wizard numbers tasks from 1,
        // one above the folder index.
        QCOMPARE(wizard.GetUserTask(paSchedule, "mail, DAILY"), index + 1);
        TWinTask& task = folder.Tasks(index).Definition();
        QCOMPARE(task.UserData(), std::string("Schedule-Mail, daily"));
        // The quoted name, then two spaces (the joining one plus the option string's leading
        // space), with /prompt:delay and /wait:3 placed between /hide and /logmode:1.
        QCOMPARE(task.Actions(0).Arguments(),
                 std::string("\"Mail, daily\"  /hide /prompt:delay /wait:3 /logmode:1"));
        QCOMPARE(task.Actions(0).ApplicationPath(), std::string("/opt/tx/bin/txplaner"));
        QCOMPARE(task.TriggerCount(), 1);
        TWinTaskTrigger& trigger = task.Triggers(0);
        QCOMPARE(trigger.TriggerType(), ttWeekly);
        QCOMPARE(trigger.WeeksInterval(), 2);
        QCOMPARE(trigger.DaysOfWeek(), 0x01 | 0x08); // Sunday and Wednesday
        // Packing hour*100+minute turns 08:30 into 830 for one comparison.
        const LocalDateTime start = DecodeDateTime(trigger.StartTime());
        QCOMPARE(start.hour * 100 + start.minute, 830);
        QCOMPARE(start.second, 0);
        QVERIFY(!wizard.GetStatus(index + 1).empty());

        bool hide = false;
        int prompt = -1, wait = 0, logMode = -1, cycle = -1, weeks = 0;
        QString trig, time, weekdays;
        // The second run reopens the saved task with empty options, so every value read here must
        // come from the stored task: hide, prompt index 1, wait 3 and log mode 1 from its
        // arguments.
        QueueDialogAction([&](QDialog& d) {
            hide = Child<QCheckBox>(d, "cbHide")->isChecked();
            prompt = Child<QComboBox>(d, "cbxPrompt")->currentIndex();
            wait = Child<QSpinBox>(d, "reWait")->value();
            logMode = Child<QComboBox>(d, "cbLog")->currentIndex();
            tasks = Child<QLineEdit>(d, "edTasks")->text();
            Click(d, "btnNext");
            cycle = Child<QComboBox>(d, "rgCycle")->currentIndex();
            weeks = Child<QSpinBox>(d, "reWeeks")->value();
            trig = Child<QLabel>(d, "laTrigger")->text();
            time = Child<QTimeEdit>(d, "dtpTime")->time().toString("HH:mm:ss");
            for (int day = 1; day <= 7; ++day)
                weekdays +=
                    Child<QCheckBox>(d, qPrintable(QString("cbWeekday%1").arg(day)))->isChecked()
                        ? "x"
                        : "-";
            // Rejecting makes Execute return mrCancel and leaves the saved task untouched.
            d.reject();
        });
        QCOMPARE(wizard.Execute(index + 1, paSchedule, JobDir(), "Mail, daily", ""),
                 static_cast<int>(mrCancel));
        QVERIFY(hide);
        QCOMPARE(prompt, 1);
        QCOMPARE(wait, 3);
        QCOMPARE(logMode, 1);
        QCOMPARE(tasks, QString("\"Mail, daily\""));
        QCOMPARE(cycle, 1);
        QCOMPARE(weeks, 2);
        QCOMPARE(trig, QString("1st Schedule"));
        QCOMPARE(time, QString("08:30:00"));
        QCOMPARE(weekdays, QString("--x---x"));
    }

    // Cleared weekday boxes save Monday; the last month box cannot be cleared.
    void wizardKeepsOneWeekdayAndOneMonth() {
        test::FakeUserManager manager(FHome->Below(".config/systemd/user"));
        auto service =
            std::make_shared<TTaskService>(TTaskServiceConfig{{}, {}, "/usr/bin/tresorix-task"});
        TWinTaskScheduler scheduler(service);
        QCOMPARE(scheduler.Init(), kSchedOk);
        TTaskScheduleDialog wizard;
        wizard.InitTaskScheduler(&scheduler);
        bool januaryKept = false;
        QueueDialogAction([&](QDialog& d) {
            Click(d, "btnNext");
            // All twelve month boxes are cleared on the schedule page; January is expected to stay
            // checked afterwards.
            for (int month = 1; month <= 12; ++month)
                Child<QCheckBox>(d, qPrintable(QString("cbMonth%1").arg(month)))->setChecked(false);
            januaryKept = Child<QCheckBox>(d, "cbMonth1")->isChecked();
            Child<QComboBox>(d, "rgCycle")->setCurrentIndex(1);
            // With every weekday cleared, the saved trigger is expected to hold only the Monday
            // bit 0x02.
            for (int day = 1; day <= 7; ++day)
                Child<QCheckBox>(d, qPrintable(QString("cbWeekday%1").arg(day)))->setChecked(false);
            // The two Next clicks pass the schedule page and the account page, which finishes the
            // wizard.
            Click(d, "btnNext");
            Click(d, "btnNext");
        });
        QCOMPARE(wizard.Execute(-1, paSchedule, JobDir(), "Weekly", ""), static_cast<int>(mrOk));
        QVERIFY(januaryKept);
        TWinTaskFolder& folder = *scheduler.TaskFolder();
        folder.Refresh();
        const int index = folder.IndexOfTask("Schedule-Weekly");
        QVERIFY(index >= 0);
        QCOMPARE(folder.Tasks(index).Definition().Triggers(0).DaysOfWeek(), 0x02); // Monday
    }

    void wizardWithoutSchedulerSaysSo() {
        // No InitTaskScheduler call is made, so Execute only shows its message and returns
        // mrCancel.
        TTaskScheduleDialog wizard;
        QString text;
        QueueMessageCapture(text);
        QCOMPARE(wizard.Execute(-1, paSchedule, JobDir(), "x", ""), static_cast<int>(mrCancel));
        QVERIFY(text.contains("Scheduled tasks are not available on this computer!"));
    }

    void windowEditsRunsAndSavesSchedules() {
        const std::string ini = FHome->Below("TxPlaner.ini");
        // The fake engine records the commands the window would run instead of starting a real
        // process.
        test::FakeEngine engine;
        {
            // The inner scope closes and destroys the form before ReadPlanerSettings reads the ini
            // file back.
            THauptForm form({.IniName = ini,
                             .JobDir = JobDir(),
                             .EnginePath = "/opt/tx/tresorix",
                             .DefOptions = " /hide /logmode:1"});
            form.SetEngineRunner(&engine);
            QString message;
            QueueMessageCapture(message);
            // Add with an empty name field produces the message instead of a schedule.
            Click(form, "bbAdd");
            QVERIFY(message.contains("Please specify a name for this schedule!"));
            Child<QLineEdit>(form, "edName")->setText("Steps");
            Child<QLineEdit>(form, "edTask")->setText(QString::fromStdString(Job()));
            auto* steps = Child<QSpinBox>(form, "speSteps");
            auto* firstDay = Child<QComboBox>(form, "cbxFirstDay");
            // With 5 steps the first-day box stays disabled at index 0; with 7 it is enabled and
            // set to index 1.
            steps->setValue(5);
            QVERIFY(!firstDay->isEnabled());
            QCOMPARE(firstDay->currentIndex(), 0);
            Click(form, "bbAdd");
            QCOMPARE(form.Schedules().size(), size_t(1));
            QCOMPARE(form.Schedules()[0].FirstDay, 0);

            // "STEPS" is refused against the existing "Steps", so the uniqueness check ignores
            // case.
            Child<QLineEdit>(form, "edName")->setText("STEPS");
            message.clear();
            QueueMessageCapture(message);
            Click(form, "bbAdd");
            QVERIFY(message.contains("Please select a unique name for this schedule!"));
            Child<QLineEdit>(form, "edName")->setText("Weekly");
            steps->setValue(7);
            QVERIFY(firstDay->isEnabled());
            QCOMPARE(firstDay->currentIndex(), 1);
            // With 7 steps, 100 cycles give 700 steps, over 693; 3 cycles give 21 and are
            // accepted.
            Child<QSpinBox>(form, "speCycles")->setValue(100);
            message.clear();
            QueueMessageCapture(message);
            Click(form, "bbAdd");
            QVERIFY(message.contains("The total number of steps exceeds the maximum of 693!"));
            Child<QSpinBox>(form, "speCycles")->setValue(3);
            Click(form, "bbAdd");
            auto* list = Child<QTreeWidget>(form, "lvSchedules");
            QCOMPARE(list->topLevelItemCount(), 2);
            // Column 1 shows only the job's file name, not its folder.
            QCOMPARE(list->topLevelItem(1)->text(1), QString("mail.buj"));
            QCOMPARE(list->topLevelItem(1)->text(6), QString("Incr"));

            list->setCurrentItem(list->topLevelItem(0));
            // This action accepts the confirmation that Start shows; the engine then gets exactly
            // one command with backupdir Bu01F.
            QueueDialogAction([](QDialog& d) { d.accept(); });
            Click(form, "bbStart");
            QCOMPARE(engine.Commands.size(), size_t(1));
            QCOMPARE(engine.Option("backupdir", 0), std::string("Bu01F"));
            form.close();
        }
        const TPlanerSettings saved = ReadPlanerSettings(ini);
        QCOMPARE(saved.Schedules.size(), size_t(2));
        // The run of the first schedule is saved as NextCyc 2.
        QCOMPARE(saved.Schedules[0].NextCyc, 2);
        QCOMPARE(saved.Schedules[1].SName, std::string("Weekly"));
        QCOMPARE(saved.Schedules[1].FirstDay, 1);
        QCOMPARE(saved.Schedules[1].Cycles, 3);
    }

    void shortcutDialogReturnsItsOptions() {
        // Name, schedule, options and a RunAsStat of 0.
        TShortcutRequest request{"TxSched-Daily", "Daily", "/hide /logmode:1", 0};
        bool runAsShown = false, parallelShown = true;
        QueueDialogAction([&](QDialog& d) {
            runAsShown = Child<QCheckBox>(d, "cbRunAs")->isVisible();
            parallelShown = Child<QCheckBox>(d, "cbParallel")->isVisible();
            Child<QCheckBox>(d, "cbRunAs")->setChecked(true);
            // Ticking RunAs yields RunAsStat 1, and the returned options gain " /prompt:delay"
            // ahead of the given ones.
            Click(d, "btnOk");
        });
        QVERIFY(ExecuteDesktopIconDialog(nullptr, "Create desktop shortcut", "Daily", request));
        QVERIFY(runAsShown);
        QVERIFY(!parallelShown);
        QCOMPARE(request.Options, std::string(" /prompt:delay /hide /logmode:1"));
        QCOMPARE(request.RunAsStat, 1);

        TShortcutRequest kept = request;
        // A rejected dialog returns false and leaves the request's options as they were.
        QueueDialogAction([](QDialog& d) { d.reject(); });
        QVERIFY(!ExecuteDesktopIconDialog(nullptr, "x", "a b", kept));
        QCOMPARE(kept.Options, request.Options);
    }

    void windowShortcutWritesAValidLauncher() {
        std::vector<std::vector<std::string>> commands;
        THauptForm form({.IniName = FHome->Below("p.ini"),
                         .JobDir = JobDir(),
                         .DefOptions = " /hide /logmode:1",
                         .ProgramPath = "/opt/tx/bin/txplaner"});
        // The runner stands in for the external command the window would start; it collects each
        // argv and reports success with 0.
        form.SetShortcutRunner([&](const std::vector<std::string>& argv) {
            commands.push_back(argv);
            return 0;
        });
        // From the name "Daily.backup" the proposed shortcut name is "TxSched-Daily", without the
        // part after the dot.
        Child<QLineEdit>(form, "edName")->setText("Daily.backup");
        QString proposed;
        QueueDialogAction([&](QDialog& d) {
            proposed = Child<QLineEdit>(d, "edName")->text();
            Click(d, "btnOk");
        });
        Click(form, "bbShortcut");
        QCOMPARE(proposed, QString("TxSched-Daily"));
        const std::string launcher = FHome->Below("Desktop/TxSched-Daily.desktop");
        std::string out;
        // desktop-file-validate must exit with 0 and print nothing for the launcher to count as
        // valid.
        QCOMPARE(test::Shell("desktop-file-validate " + test::Quote(launcher) + " 2>&1", &out), 0);
        QCOMPARE(out, std::string());
        const std::string text = test::ReadBytes(launcher);
        // The Exec line holds the program path, the schedule name, /prompt:delay before the
        // window's default options, and /interactive at the end.
        QVERIFY2(text.find("Exec=/opt/tx/bin/txplaner Daily.backup /prompt:delay /hide "
                           "/logmode:1 /interactive\n") != std::string::npos,
                 text.c_str());
        // A second copy goes to the applications folder, and the runner is called exactly once.
        QVERIFY(std::filesystem::exists(
            FHome->Below(".local/share/applications/TxSched-Daily.desktop")));
        QCOMPARE(commands.size(), size_t(1));

        // Answered no: the existing launcher stays as it is.
        test::WriteBytes(launcher, "mine");
        QString question;
        // The first action accepts the shortcut dialog; the capture then reads the replace
        // question and rejects it, which answers no.
        QueueDialogAction([](QDialog& d) { d.accept(); });
        QueueMessageCapture(question);
        Click(form, "bbShortcut");
        QVERIFY(question.contains("Replace existing desktop shortcut: TxSched-Daily?"));
        QCOMPARE(test::ReadBytes(launcher), std::string("mine"));
    }

    void mailvorShortcutStartsAnUnattendedBackup() {
        // The options are given without slashes; the Exec line adds them and puts hide right after
        // prompt:delay, ahead of wait:5.
        const TMailvorPlanning planning{
            "x1y2.default",
            JobDir() + "mv-x1y2.default.buj",
            "Thunderbird mail backup: default",
            {"prompt:delay", "wait:5", "status:normal", "hide", "force"},
            JobDir(),
            "/opt/tx/bin/mailvor"};
        bool runAsShown = true;
        QueueDialogAction([&](QDialog& d) {
            runAsShown = Child<QCheckBox>(d, "cbRunAs")->isVisible();
            Click(d, "btnOk");
        });
        CreateMailvorShortcut(nullptr, planning, [](const std::vector<std::string>&) { return 0; });
        // The RunAs box is hidden for this shortcut, unlike the window's shortcut dialog.
        QVERIFY(!runAsShown);
        // The launcher is named "Backup " plus the job file's name without its extension.
        const std::string launcher = FHome->Below("Desktop/Backup mv-x1y2.default.desktop");
        std::string out;
        QCOMPARE(test::Shell("desktop-file-validate " + test::Quote(launcher) + " 2>&1", &out), 0);
        const std::string text = test::ReadBytes(launcher);
        QVERIFY2(text.find("Exec=/opt/tx/bin/mailvor x1y2.default /prompt:delay /hide "
                           "/wait:5 /status:normal /force\n") != std::string::npos,
                 text.c_str());
    }
};

} // namespace tx

// QTEST_MAIN creates the application object and runs every private slot, with init and cleanup
// around each one.
QTEST_MAIN(tx::TestTxPlaner)
#include "test_txplaner.moc"
