// The scheduler store end to end: tasks registered, read back, changed, run through the
// real wrapper program, disabled and deleted over a stand-in user manager or crontab;
// missed runs with a set clock; and every refusal leaves the store, the user's other
// units and crontab lines as they were.

#include "formats/SafeFormat.h"
#include "scheduling/CrontabLines.h"
#include "scheduling/SystemdUnits.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/TaskRun.h"
#include "scheduling/TaskStore.h"
#include "scheduling/WinTask.h"
#include "tests/common/TempHome.h"
#include "tests/scheduling/common/FakeUserManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tx {
namespace {

namespace fs = std::filesystem;

// Hour, minute and second default to zero, so At(2026, 1, 1) is midnight at the start of that day.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s});
}

// Members are built in the order they are declared. The paths call Home.Below, Manager takes
// UnitDir and Scheduler takes Service, so Home must stay first and each member must come after
// what it uses.
class TaskStoreTest : public ::testing::Test {
public:
    test::TempHome Home;
    std::string StoreDir = Home.Below(".local/share/Tresorix6/Tasks");
    std::string UnitDir = Home.Below(".config/systemd/user");
    std::string RunLog = Home.Below("runs.log");
    test::FakeUserManager Manager{UnitDir};
    // The third config field names the wrapper program that the crontab lines and the list command
    // below also use.
    std::shared_ptr<TTaskService> Service =
        std::make_shared<TTaskService>(TTaskServiceConfig{{}, {}, TX_BIN_DIR "/tresorix-task"});
    TWinTaskScheduler Scheduler{Service};

    // Every test uses the task folder, so a failed Init stops the test here.
    void SetUp() override { ASSERT_EQ(Scheduler.Init(), kSchedOk); }

    // A task that appends a line to the run log and ends with the exit code; daily at 08:00.
    std::unique_ptr<TWinTask> NewTask(int exitCode, bool runIfMissed = false) {
        auto task = Scheduler.NewTask();
        task->SetDescription("This task was created by Tresorix");
        task->Settings().SetRunIfMissed(runIfMissed);
        task->Settings().SetDisallowOnBatteries(false);
        TWinTaskAction& action = task->NewAction(taExec);
        action.SetApplicationPath("/bin/sh");
        // Each run appends one line "ran" to RunLog and exits with exitCode. Runs() counts those
        // lines, and the exit code comes back as LastResult.
        action.SetArguments(SafeFormat("-c \"echo ran >> '%s'; exit %d\"", {RunLog, exitCode}));
        // The trigger fires daily at 08:00 from 1 January 2026; the clock test below counts missed
        // starts from these 08:00 times.
        task->NewTrigger(ttDaily).SetStartTime(At(2026, 1, 1, 8, 0));
        return task;
    }

    // A missing name records a failure, and the index is clamped to 0 so the lookup never goes on
    // with -1.
    TWinRegisteredTask& Task(const std::string& name) {
        TWinTaskFolder& folder = *Scheduler.TaskFolder();
        const int index = folder.IndexOfTask(name);
        EXPECT_GE(index, 0) << name;
        return folder.Tasks(std::max(index, 0));
    }

    int Runs() const {
        const std::string log = test::ReadBytes(RunLog);
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    // Every file below a folder with its content.
    static std::map<std::string, std::string> Snapshot(const std::string& dir) {
        // Files are keyed by full path and only regular files count. A folder that does not exist
        // sets ec and gives an empty map.
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); ++it)
            if (it->is_regular_file())
                files[it->path().string()] = test::ReadBytes(it->path().string());
        return files;
    }
};

TEST_F(TaskStoreTest, CreateReadChangeRunDisableDelete) {
    TWinTaskFolder& folder = *Scheduler.TaskFolder();
    auto task = NewTask(7);
    // The two empty strings are user and password. The return value is the task's index in the
    // folder, 0 for the first task and -1 on refusal.
    ASSERT_EQ(folder.RegisterTask("Mail backup", *task, "", ""), 0) << folder.ErrorMessage();
    // The space becomes \x20 in the unit names, as systemd-escape writes it.
    const std::string timer = UnitDir + "/tresorix-task-Mail\\x20backup.timer";
    const std::string service = UnitDir + "/tresorix-task-Mail\\x20backup.service";
    EXPECT_TRUE(fs::exists(timer));
    EXPECT_TRUE(Manager.Called("systemctl --user daemon-reload"));
    EXPECT_TRUE(Manager.Called("systemctl --user enable tresorix-task-Mail\\x20backup.timer"));

    // Read back: the stored XML is the definition's.
    TWinRegisteredTask& stored = Task("MAIL BACKUP");
    // The lookup above used upper case and still found this task; the store file keeps the name as
    // first registered.
    EXPECT_EQ(stored.Xml(), test::ReadBytes(StoreDir + "/Mail backup.xml"));
    EXPECT_EQ(stored.Xml(), task->XmlText());
    EXPECT_EQ(stored.Definition().Triggers(0).TriggerString(), "At 08:00 every day");
    EXPECT_EQ(stored.Status(), tsReady);
    EXPECT_EQ(stored.LastResult(), kSchedTaskHasNotRun);
    EXPECT_EQ(stored.LastRunTimeAsString(), "");

    // Change: every second day; the timer stays at the daily superset.
    stored.Definition().Triggers(0).SetDaysInterval(2);
    // Registering under the lower-case name replaces the stored task, and its file keeps the first
    // spelling.
    ASSERT_EQ(folder.RegisterTask("mail backup", stored.Definition(), "", ""), 0);
    EXPECT_NE(test::ReadBytes(StoreDir + "/Mail backup.xml").find("<DaysInterval>2<"),
              std::string::npos);
    EXPECT_NE(test::ReadBytes(timer).find("OnCalendar=*-*-* 08:00:00\n"), std::string::npos);

    // Run: the manager starts the service; the due check lets the requested run pass and
    // the wrapper records the program's exit code.
    Task("Mail backup").Run();
    // This is read right after Run() returns, with no waiting.
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(Task("Mail backup").LastResult(), 7);
    EXPECT_GT(Task("Mail backup").LastRunTime(), At(2026, 1, 1));
    EXPECT_EQ(Task("Mail backup").Status(), tsReady);
    const TSchedCommandResult list =
        RunProgramCaptured({{TX_BIN_DIR "/tresorix-task", "--store", StoreDir, "list"}, {}});
    const std::string lastRun = DateTimeToIsoText(Task("Mail backup").LastRunTime(), false);
    // rfind from position 0 is a starts-with test: the list line begins with name, status, last
    // run time and result, each followed by a tab.
    EXPECT_EQ(list.Output.rfind("Mail backup\tReady\t" + lastRun + "\t7\t", 0), 0u) << list.Output;

    // Disable: the timer goes; a run is refused.
    Task("Mail backup").SetEnabled(false);
    // Disabling removes both unit files and stops the timer through the manager.
    EXPECT_EQ(Task("Mail backup").Status(), tsDisabled);
    EXPECT_FALSE(fs::exists(timer));
    EXPECT_FALSE(fs::exists(service));
    EXPECT_TRUE(
        Manager.Called("systemctl --user disable --now tresorix-task-Mail\\x20backup.timer"));
    // Run() on a disabled task must throw ETaskSchedulerError with kSchedTaskDisabled; returning
    // normally records a failure.
    try {
        Task("Mail backup").Run();
        ADD_FAILURE() << "a disabled task ran";
    } catch (const ETaskSchedulerError& e) {
        EXPECT_EQ(e.Code(), kSchedTaskDisabled);
    }
    EXPECT_EQ(Runs(), 1);

    // Delete.
    EXPECT_TRUE(folder.DeleteTask("Mail backup"));
    EXPECT_EQ(folder.TaskCount(), 0);
    EXPECT_FALSE(fs::exists(StoreDir + "/Mail backup.xml"));
    EXPECT_FALSE(fs::exists(StoreDir + "/Mail backup.state"));
    // fs::is_empty throws for a path that does not exist, so the store folder must still be there,
    // empty.
    EXPECT_TRUE(fs::is_empty(StoreDir));
}

// The wrapper as a crontab line starts it: the run shows as running and can be stopped.
TEST_F(TaskStoreTest, CrontabRunIsRunningUntilStopped) {
    // With the user manager down, Connect falls back to crontab, as the next assertion requires.
    Manager.ManagerRunning = false;
    ASSERT_EQ(Service->Connect(), kSchedOk);
    ASSERT_EQ(Service->Backend(), sbCrontab);
    auto task = NewTask(0);
    // exec makes sleep take the shell's place, so the process that Stop() ends is sleep itself.
    task->Actions(0).SetArguments("-c \"exec sleep 60\"");
    ASSERT_EQ(Scheduler.TaskFolder()->RegisterTask("Long", *task, "", ""), 0);
    Task("Long").Run();
    // This polls at most 200 times 50 ms, 10 s in all, because the status may not yet show running
    // when Run() returns.
    for (int i = 0; i < 200 && Task("Long").Status() != tsRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(Task("Long").Status(), tsRunning);
    EXPECT_EQ(Task("Long").LastResult(), kSchedTaskRunning);
    const TDateTime started = Task("Long").LastRunTime();
    // The unchanged LastRunTime afterwards shows that no second run began.
    EXPECT_EQ(RunStoredTask(StoreDir, "Long"), 0); // a second start while it runs is dropped
    EXPECT_EQ(Task("Long").Status(), tsRunning);
    EXPECT_EQ(Task("Long").LastRunTime(), started);
    Task("Long").Stop();
    for (int i = 0; i < 200 && Task("Long").Status() == tsRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Task("Long").Status(), tsReady);
    // 128 plus the signal number is the shell's status for a process ended by a signal: 143 for
    // SIGTERM on Linux.
    EXPECT_EQ(Task("Long").LastResult(), 128 + SIGTERM);
}

TEST_F(TaskStoreTest, CrontabKeepsForeignLinesByteForByte) {
    Service->SetBackend(sbCrontab);
    // The foreign text holds a CRLF line, percent signs, a blank line, a line that only carries
    // the tresorix-task comment, and a last line with no line break.
    const std::string foreign = "# my jobs\r\n"
                                "*/5 * * * * /usr/bin/fetch --when='%Y' \\%x\n"
                                "\n"
                                "  @daily   backup.sh   # tresorix-task\n"
                                "MAILTO=ann";
    Manager.Crontab = foreign;
    Manager.HasCrontab = true;
    TWinTaskFolder& folder = *Scheduler.TaskFolder();
    auto first = NewTask(0);
    auto second = NewTask(0);
    second->Triggers(0).SetStartTime(At(2026, 1, 1, 21, 45));
    ASSERT_GE(folder.RegisterTask("Nightly", *first, "", ""), 0) << folder.ErrorMessage();
    ASSERT_GE(folder.RegisterTask("Late 100%", *second, "", ""), 0) << folder.ErrorMessage();

    // This is a reference, so each later check sees the crontab as the last write left it.
    const std::string& crontab = Manager.Crontab;
    // The foreign text stays as the prefix, with one line break added because it ended without
    // one.
    EXPECT_EQ(crontab.substr(0, foreign.size() + 1), foreign + "\n");
    // 08:00 becomes minute 0, hour 8, and the run follows the due check through &&, so it happens
    // only when that check succeeds.
    EXPECT_NE(crontab.find("0 8 * * * '" TX_BIN_DIR "/tresorix-task' --store '" + StoreDir +
                           "' due 'Nightly' && "),
              std::string::npos)
        << crontab;
    EXPECT_NE(crontab.find("45 21 * * * "), std::string::npos);
    // Cron turns an unescaped % into a line break, so the name is written with \%.
    EXPECT_NE(crontab.find("'Late 100\\%'"), std::string::npos);
    // find and rfind agree only when the text occurs at most once.
    EXPECT_EQ(crontab.find("\n@reboot "), crontab.rfind("\n@reboot ")); // one catch-up line

    ASSERT_TRUE(folder.DeleteTask("Nightly"));
    EXPECT_EQ(crontab.find("'Nightly'"), std::string::npos);
    EXPECT_NE(crontab.find("'Late 100\\%'"), std::string::npos);
    ASSERT_TRUE(folder.DeleteTask("Late 100%"));
    // With both tasks gone, only the foreign text and its added line break remain.
    EXPECT_EQ(crontab, foreign + "\n"); // cron needs the final line break
}

// Starts that passed while nothing ran: one run at the next start of the computer for a
// task that runs missed starts, and all of them counted.
TEST_F(TaskStoreTest, MissedRunsAreCaughtUpOnceAndCounted) {
    struct TRow {
        bool RunIfMissed;
        int Runs;
    };
    for (const TRow row : {TRow{true, 1}, TRow{false, 0}}) {
        const std::string name = row.RunIfMissed ? "Catch up" : "Let go";
        // The clock starts at 07:00 on 1 March, before that day's 08:00 start, and it is cleared
        // at the end of each row before the delete.
        FixedClock clock({2026, 3, 1, 7, 0, 0});
        SetCurrentClock(&clock);
        const int runsBefore = Runs();
        auto task = NewTask(0, row.RunIfMissed);
        ASSERT_GE(Scheduler.TaskFolder()->RegisterTask(name, *task, "", ""), 0);

        // Only the task that runs missed starts is due at 10:00, two hours after the last start.
        clock.Set({2026, 3, 3, 10, 0, 0}); // 1, 2 and 3 March 08:00 passed
        EXPECT_EQ(IsTaskDue(StoreDir, name), row.RunIfMissed) << name;
        EXPECT_EQ(CatchUpTasks(StoreDir), row.Runs) << name;
        // A second catch-up runs nothing, so missed starts lead to at most one run.
        EXPECT_EQ(CatchUpTasks(StoreDir), 0) << name << ": caught up twice";
        EXPECT_EQ(Runs() - runsBefore, row.Runs) << name;
        // Three missed starts are counted in both rows, whether or not they were run.
        EXPECT_EQ(Task(name).NumberOfMissedRuns(), 3) << name;

        clock.Set({2026, 3, 4, 8, 0, 30}); // on time: due, and no missed start
        EXPECT_TRUE(IsTaskDue(StoreDir, name)) << name;
        EXPECT_EQ(RunStoredTask(StoreDir, name), 0);
        // The run made on time leaves the missed count at 3 and stores the fixed clock's time as
        // LastRunTime.
        EXPECT_EQ(Task(name).NumberOfMissedRuns(), 3) << name;
        EXPECT_EQ(Task(name).LastRunTime(), At(2026, 3, 4, 8, 0, 30)) << name;
        clock.Set({2026, 3, 4, 12, 0, 0});
        EXPECT_FALSE(IsTaskDue(StoreDir, name)) << name;
        EXPECT_EQ(Task(name).NextRunTime(), At(2026, 3, 5, 8, 0)) << name;
        SetCurrentClock(nullptr);
        ASSERT_TRUE(Scheduler.TaskFolder()->DeleteTask(name));
    }
}

// A trigger past its end, or a one-time start that has passed, gets no timer and no line.
TEST_F(TaskStoreTest, EndedTriggersStartNothing) {
    auto task = NewTask(0);
    // The daily trigger ended in 2021 and the added one-time start lies in 2020, so neither has a
    // start ahead.
    task->Triggers(0).SetEndTime(At(2021, 1, 1));
    task->NewTrigger(ttTime).SetStartTime(At(2020, 5, 1, 9, 0));
    TWinTaskFolder& folder = *Scheduler.TaskFolder();
    ASSERT_GE(folder.RegisterTask("Ended", *task, "", ""), 0);
    EXPECT_FALSE(fs::exists(UnitDir + "/tresorix-task-Ended.timer"));
    // NextRunTime is 0 when no trigger has a start ahead.
    EXPECT_EQ(Task("Ended").NextRunTime(), 0);
    Service->SetBackend(sbCrontab);
    ASSERT_GE(folder.RegisterTask("Ended", *task, "", ""), 0);
    // Under crontab the same task writes no line, so the crontab stays empty.
    EXPECT_EQ(Manager.Crontab, "");
    // Moving the end to 2099 brings the 08:00 line back on the next registration.
    task->Triggers(0).SetEndTime(At(2099, 1, 1));
    ASSERT_GE(folder.RegisterTask("Ended", *task, "", ""), 0);
    EXPECT_NE(Manager.Crontab.find("0 8 * * * "), std::string::npos);
}

TEST(TaskNames, EscapedAsSystemdEscapeDoes) {
    for (const char* name : {"Mail backup", "Mailvor-default-release", ".hidden", "Grüße", "a.b_c",
                             "100% sure", "tab-less (1) & more", "x'y"}) {
        // systemd-escape must be installed. Its output ends with a line break, hence the one added
        // on the left.
        const TSchedCommandResult peer = RunProgramCaptured({{"systemd-escape", "--", name}, {}});
        ASSERT_TRUE(peer.Ok()) << peer.Errors;
        EXPECT_EQ(SystemdEscape(name) + "\n", peer.Output) << name;
    }
}

// Names a task cannot have are refused before anything is written or called.
TEST_F(TaskStoreTest, RefusedNamesChangeNothing) {
    const std::string names[] = {"",
                                 "a*b",
                                 "why?",
                                 "<x",
                                 "x>",
                                 "a:b",
                                 "say \"hi\"",
                                 "a/b",
                                 "a\\b",
                                 "a|b",
                                 "tab\tname",
                                 "line\nbreak",
                                 std::string(300, 'x')};
    TWinTaskFolder& folder = *Scheduler.TaskFolder();
    auto task = NewTask(0);
    // Calls made in SetUp are counted first, so only calls from the refused registrations could
    // change the count.
    const size_t calls = Manager.Calls.size();
    for (const std::string& name : names) {
        EXPECT_EQ(folder.RegisterTask(name, *task, "", ""), -1) << name;
        EXPECT_EQ(folder.ErrorCode(), static_cast<uint32_t>(kSchedInvalidName)) << name;
        EXPECT_NE(folder.ErrorMessage().find("characters"), std::string::npos) << name;
    }
    EXPECT_EQ(Manager.Calls.size(), calls);
    // Snapshot lists regular files only, so folders do not count; no file at all may exist below
    // the home.
    EXPECT_TRUE(Snapshot(Home.Path().string()).empty());
}

// Break changes the fixture so that registration fails; Code and Detail are what the folder must
// then report.
struct TFailureRow {
    const char* Name;
    std::function<void(TaskStoreTest&)> Break;
    HResult Code;
    const char* Detail; // part of the folder's error message
};

// A manager that stopped answering, a crontab that is locked or not the user's to change,
// a unit file of the same name that the suite did not write: the task is not stored, and
// the user's other units and crontab lines stay as they were.
TEST_F(TaskStoreTest, FailuresLeaveEverythingAsItWas) {
    const TFailureRow rows[] = {
        {"manager not running", [](TaskStoreTest& t) { t.Manager.ManagerRunning = false; },
         kSchedCommandFailed, "Failed to connect to bus"},
        {"unit not ours",
         [](TaskStoreTest& t) {
             test::WriteBytes(t.UnitDir + "/tresorix-task-Nightly.timer", "[Timer]\n");
         },
         kSchedNotOurs, "tresorix-task-Nightly.timer"},
        {"crontab locked",
         [](TaskStoreTest& t) {
             t.Service->SetBackend(sbCrontab);
             t.Manager.CrontabWriteError = "crontab: cannot lock crontab: Resource busy\n";
         },
         kSchedLockViolation, "cannot lock"},
        {"crontab not allowed",
         [](TaskStoreTest& t) {
             t.Service->SetBackend(sbCrontab);
             t.Manager.CrontabListError =
                 "You (ann) are not allowed to use this program (crontab)\n";
         },
         kSchedAccessDenied, "not allowed"},
    };
    // Each row plants a foreign unit and a two-line crontab, then breaks the fixture. The snapshot
    // is taken after Break, so files the row itself planted belong to the expected state.
    for (const TFailureRow& row : rows) {
        fs::create_directories(UnitDir);
        test::WriteBytes(UnitDir + "/backup.timer", "[Timer]\nOnCalendar=daily\n");
        Manager.Crontab = "MAILTO=ann\n0 1 * * * /usr/bin/other\n";
        Manager.HasCrontab = true;
        row.Break(*this);
        const auto before = Snapshot(Home.Path().string());
        const std::string crontab = Manager.Crontab;
        auto task = NewTask(0);
        TWinTaskFolder& folder = *Scheduler.TaskFolder();
        EXPECT_EQ(folder.RegisterTask("Nightly", *task, "", ""), -1) << row.Name;
        EXPECT_EQ(folder.ErrorCode(), static_cast<uint32_t>(row.Code)) << row.Name;
        EXPECT_NE(folder.ErrorMessage().find(row.Detail), std::string::npos)
            << row.Name << ": " << folder.ErrorMessage();
        EXPECT_EQ(Snapshot(Home.Path().string()), before) << row.Name;
        EXPECT_EQ(Manager.Crontab, crontab) << row.Name;
        EXPECT_EQ(folder.IndexOfTask("Nightly"), -1) << row.Name;
        // The next row starts afresh.
        Manager.ManagerRunning = true;
        Manager.CrontabWriteError.clear();
        Manager.CrontabListError.clear();
        Service->SetBackend(sbSystemd);
        // Removing the unit folder also drops the timer planted by the "unit not ours" row, which
        // would otherwise break the later rows.
        fs::remove_all(UnitDir);
    }
}

TEST_F(TaskStoreTest, DefinitionThatDoesNotParseIsReported) {
    auto task = NewTask(0);
    ASSERT_GE(Scheduler.TaskFolder()->RegisterTask("Good", *task, "", ""), 0);
    // A definition whose XML does not parse is placed beside the good one.
    test::WriteBytes(StoreDir + "/Broken.xml", "<Task><Triggers></Task>");
    const std::string good = test::ReadBytes(StoreDir + "/Good.xml");
    TWinTaskFolder& folder = *Scheduler.TaskFolder();
    EXPECT_EQ(folder.Refresh(), kSchedMalformedXml);
    // The message names the file that did not parse.
    EXPECT_NE(folder.ErrorMessage().find("Broken"), std::string::npos) << folder.ErrorMessage();
    EXPECT_EQ(folder.TaskCount(), 1); // the readable task is listed still
    EXPECT_EQ(folder.IndexOfTask("Good"), 0);
    ASSERT_EQ(folder.RegisterTask("Other", *task, "", ""), 1); // stored beside a broken one
    EXPECT_TRUE(folder.DeleteTask("Other"));
    EXPECT_EQ(test::ReadBytes(StoreDir + "/Good.xml"), good);
    EXPECT_FALSE(IsTaskDue(StoreDir, "Broken"));
    // The broken task is never due, and running it directly ends with 255.
    EXPECT_EQ(RunStoredTask(StoreDir, "Broken"), 255);
}

// Neither backend is available: StartTaskScheduler reports this as its returned status and leaves
// the pointer null.
TEST(TaskScheduler, NoManagerAndNoCronIsAStartStatus) {
    test::TempHome home;
    test::FakeUserManager manager(home.Below(".config/systemd/user"));
    manager.ManagerRunning = false;
    manager.CronInstalled = false;
    std::unique_ptr<TWinTaskScheduler> scheduler;
    const HResult status = StartTaskScheduler(scheduler);
    EXPECT_EQ(status, kSchedServiceNotRunning);
    EXPECT_EQ(scheduler, nullptr);
    EXPECT_NE(TaskSchedulerErrorText(status).find("Neither a systemd user manager nor cron"),
              std::string::npos);
}

} // namespace
} // namespace tx
