/*
 * Runs monitoring on the owner's thread. Start checks each task and gives each enabled one a
 * directory watcher whose events fill the task's FileList through Queue, while FileCount tracks
 * the total. Tick counts TimeCount down and calls BackupRun at zero or on InstantBackup.
 * StartBackup hands a list to a backup thread whose log lines and end return through the event
 * queue, guarded by the shared FLive flag. Stop waits for the running backups by delivering those
 * queued events.
 */
#include "watchdog/Monitor.h"

#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Clock.h"
#include "platform/Translation.h"
#include "watchdog/BackupThread.h"
#include "watchdog/DestinationCheck.h"

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace tx {

namespace {

namespace fs = std::filesystem;

std::string TwoDigits(int id) {
    return NumberedKey("", static_cast<size_t>(id), 2);
}

bool IsExistingFolder(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a link to a folder is treated as a file.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Modification time in 100 ns units (the precision copies keep); -1 when missing.
int64_t WriteTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    // Seconds and nanoseconds become 100 ns units: 2 s plus 750 ns gives 20000007.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
}

int64_t ToWriteTime(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(moment.time_since_epoch()).count() / 100;
}

} // namespace

TMonitor::TMonitor(TEventQueue& queue, TMonitorHost& host) : FQueue(queue), FHost(host) {}

TMonitor::~TMonitor() {
    *FLive = false;
    Tasks.clear();
}

bool TMonitor::BackupRunning() const {
    for (const auto& task : Tasks)
        if (task->BuThread)
            return true;
    return false;
}

void TMonitor::AddLog(const std::string& line) {
    FHost.ShowLogLine(line);
    FLog.Append(line);
}

std::string TMonitor::TaskLine(size_t index) const {
    return TwoDigits(static_cast<int>(index + 1)) + ": " + Tasks[index]->Dir;
}

std::string TMonitor::StampedError(int id, const std::string& text) const {
    return "  *** " + FormatSystemTime("%x %X") + " - " + TwoDigits(id) + ": " + text;
}

void TMonitor::CheckTask(TMonTask& task) {
    auto invalid = [&](const std::string& line) {
        AddLog(line);
        task.MonStatus = mtInvalid;
    };
    // The cheap file-system checks run first; ReadTaskSettings is reached only for a usable job
    // and may still mark the task invalid.
    if (!FileExists(task.BuTask))
        invalid(_("Task not found") + ": " + task.BuTask);
    else if (!DirectoryExists(task.Dir))
        invalid(SafeFormat(_("Directory \"%s\" not found!"), {task.Dir}));
    else if (CheckJob(task.BuTask) != jcUsable)
        invalid(SafeFormat(_("The backup task \"%s\" has invalid settings!"), {task.BuTask}));
    else
        ReadTaskSettings(task, Defaults, [this](const std::string& line) { AddLog(line); });
}

void TMonitor::SetTaskEnabled(TMonTask& task, bool enabled) {
    task.MonStatus = enabled ? mtEnabled : mtDisabled;
    if (!enabled) {
        // FileCount holds only the lists of watched tasks, so it is reduced only when a watcher
        // exists.
        if (task.DirWatch)
            FileCount -= static_cast<int>(task.FileList.Count());
        task.FileList.Clear();
        task.ErrCount = 0;
    }
}

std::string TMonitor::Start(int interval) {
    for (auto& task : Tasks)
        if (task->MonStatus == mtEnabled)
            CheckTask(*task);
    bool anyChecked = false;
    // Invalid tasks count as chosen too, so monitoring starts even if only some tasks pass the
    // check; only enabled ones get a watcher.
    for (auto& task : Tasks)
        anyChecked = anyChecked || task->MonStatus != mtDisabled;
    if (!anyChecked)
        return _("Please specify at least one directory to be monitored!");
    FileCount = 0;
    // With interval -1, TimeCount starts at -1 and Tick never reaches zero, so backups run only on
    // InstantBackup.
    BuInterval = TimeCount = interval;
    const auto now = std::chrono::system_clock::now();
    for (size_t i = 0; i < Tasks.size(); ++i) {
        TMonTask& task = *Tasks[i];
        if (task.MonStatus != mtEnabled || !DirectoryExists(task.Dir))
            continue;
        FileCount += static_cast<int>(task.FileList.Count());
        task.WatchedSince = now;
        auto watch = std::make_unique<TDirectoryWatch>(static_cast<int>(i + 1), FQueue);
        watch->SetDirectory(task.Dir);
        watch->SetWatchOptions(task.Watches);
        watch->SetWatchLimit(WatchLimit);
        watch->SetOnNotify([this](TDirectoryWatch&, int id, TWatchAction action,
                                  const std::string& name) { OnNotify(id, action, name); });
        watch->SetOnError([this](TDirectoryWatch& sender, int code, const std::string& text) {
            OnWatchError(sender.Id(), code, text);
        });
        try {
            watch->Start();
            // The task owns the watcher only once it has started, so a failed start leaves
            // DirWatch empty and RunStatus reports off.
            task.DirWatch = std::move(watch);
        } catch (const EWatchError& e) {
            AddLog(StampedError(static_cast<int>(i + 1), e.what()));
        }
    }
    FMonitoring = true;
    FHost.StateChanged();
    return {};
}

void TMonitor::Stop(const std::function<void()>& idle) {
    for (auto& task : Tasks)
        if (task->DirWatch)
            task->DirWatch->Stop();
    if (FileCount > 0)
        BackupRun();
    while (BackupRunning()) {
        if (idle)
            idle();
        // BackupFinished arrives as a queued event, so the queue must be delivered here or
        // BackupRunning would stay true forever.
        FQueue.Deliver();
        if (BackupRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FLog.Close();
    for (auto& task : Tasks)
        task->DirWatch.reset();
    FMonitoring = false;
    FHost.StateChanged();
}

void TMonitor::Tick() {
    FHost.StateChanged();
    // With BuInterval 1800, TimeCount goes 1800, 1799 and on down to 1; the tick that reaches 0
    // resets it to 1800 and runs a backup.
    if (TimeCount > 0)
        --TimeCount;
    if (TimeCount == 0) {
        TimeCount = BuInterval;
        BackupRun();
        InstantBackup = false;
        // After a timed run the warning needs more than three failed runs; after an instant run
        // any failure warns.
        CheckWarning(3);
    } else if (InstantBackup) {
        BackupRun();
        InstantBackup = false;
        CheckWarning(0);
    }
}

void TMonitor::BackupRun() {
    bool pending = false;
    for (auto& task : Tasks)
        pending = pending || (task->MonStatus == mtEnabled && !task->FileList.Empty());
    if (pending) {
        // The log file opens only when some enabled task has files pending; settings are saved on
        // every call.
        if (WriteLog)
            FLog.Open(LogDir);
        for (size_t i = 0; i < Tasks.size(); ++i)
            if (Tasks[i]->MonStatus == mtEnabled && !Tasks[i]->FileList.Empty())
                StartBackup(i, *Tasks[i]);
    }
    FHost.SaveSettings();
    FHost.StateChanged();
}

void TMonitor::StartBackup(size_t index, TMonTask& task) {
    const int id = static_cast<int>(index + 1);
    if (task.BuThread)
        return; // the files wait for the next run, so no file is copied twice at once
    const TDestinationState dest = CheckDestination(task.DestDir);
    // An unavailable destination keeps the files in the list for the next run and adds one error
    // for CheckWarning.
    if (!dest.Available) {
        AddLog(StampedError(id, SafeFormat(_("Drive \"%s\" not ready!"), {dest.Drive})));
        ++task.ErrCount;
        return;
    }
    // The list moves into InFlight before the thread starts, so settings saved while it runs still
    // hold the names.
    task.InFlight = task.FileList.Items();
    FileCount -= static_cast<int>(task.FileList.Count());
    task.FileList.Clear();
    task.ErrCount = 0;
    TBackupOrder order{.Id = id,
                       .Dest = dest.Resolved,
                       .Base = task.Dir,
                       .Drv = task.DrvId,
                       .NoComp = task.NoCompCommaText,
                       .Compress = task.Compress,
                       .Retain = task.RetainBak};
    // The callbacks only post work to the queue, so AddLog and BackupFinished run on the owner's
    // thread; the copied 'live' flag drops them once the monitor is destroyed.
    auto live = FLive;
    TMonTask* owner = &task;
    task.BuThread = std::make_unique<TBackupThread>(
        std::move(order), task.InFlight,
        [this, live](const std::string& line) {
            FQueue.Post([this, live, line] {
                if (*live)
                    AddLog(line);
            });
        },
        [this, live, owner] {
            FQueue.Post([this, live, owner] {
                if (*live)
                    BackupFinished(*owner);
            });
        });
}

void TMonitor::BackupFinished(TMonTask& task) {
    task.BuThread.reset();
    task.InFlight.clear();
    if (!BackupRunning())
        FLog.Close();
    FHost.SaveSettings();
    FHost.StateChanged();
}

void TMonitor::CheckWarning(int threshold) {
    const TMonTask* worst = nullptr;
    size_t index = 0;
    for (size_t i = 0; i < Tasks.size(); ++i) {
        const TMonTask& task = *Tasks[i];
        // Picks the enabled task with the highest ErrCount; on a tie, the first one in the list is
        // kept.
        if (task.MonStatus == mtEnabled && (!worst || task.ErrCount > worst->ErrCount)) {
            worst = &task;
            index = i;
        }
    }
    if (!worst || worst->ErrCount <= threshold)
        return;
    std::string text = SafeFormat(_("Backup destination \"%s\" not available!"), {worst->DestDir}) +
                       "\n" + SafeFormat(_("Monitored directory \"%s\""), {TaskLine(index)}) + "\n";
    if (threshold > 0)
        text +=
            SafeFormat(_("This was the case with the last %u backups."), {worst->ErrCount}) + "\n";
    FHost.ShowWarning(text + _("Please check that the backup medium is connected correctly!"));
}

TMonTask* TMonitor::TaskOf(int id) {
    if (id < 1 || static_cast<size_t>(id) > Tasks.size())
        return nullptr;
    return Tasks[static_cast<size_t>(id - 1)].get();
}

void TMonitor::Queue(TMonTask& task, const std::string& name) {
    // Contains is tried first to skip the filter for names already queued; FileCount grows only
    // when Add actually inserted.
    if (!task.FileList.Contains(name) && task.MonFilter.Passes(name) && task.FileList.Add(name))
        ++FileCount;
}

void TMonitor::OnNotify(int id, TWatchAction action, const std::string& name) {
    TMonTask* task = TaskOf(id);
    if (!task || IsExistingFolder(AddPath(task->Dir, name)))
        return;
    // A removed or renamed-away file leaves the list; every other action queues the name.
    if (action == waRemoved || action == waRenamedOld) {
        if (task->FileList.Remove(name))
            --FileCount;
    } else {
        Queue(*task, name);
    }
}

void TMonitor::OnWatchError(int id, int code, const std::string& message) {
    AddLog(StampedError(id, message));
    // Only the kErrNotifyEnumDir error triggers a rescan; other errors are only logged.
    if (TMonTask* task = TaskOf(id); task && code == kErrNotifyEnumDir)
        Rescan(id, *task);
    FHost.StateChanged();
}

void TMonitor::Rescan(int id, TMonTask& task) {
    // Starts 2 s (20000000 units) before monitoring began, widening the window of files considered
    // changed.
    const int64_t since = ToWriteTime(task.WatchedSince) - 20000000;
    const TDestinationState dest = CheckDestination(task.DestDir);
    // This order only locates stored copies; no backup is started with it.
    const TBackupOrder order{.Dest = dest.Resolved,
                             .Base = task.Dir,
                             .Drv = task.DrvId,
                             .NoComp = task.NoCompCommaText,
                             .Compress = task.Compress};
    TMatchList noComp(true);
    noComp.SetCommaText(order.NoComp);
    size_t queued = 0;
    std::error_code ec;
    const fs::path base(task.Dir);
    for (fs::recursive_directory_iterator
             it(base, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = it->path().lexically_relative(base).string();
        const int64_t changed = WriteTime(it->path().string());
        // Files last written before that moment are skipped; a file whose time cannot be read (-1)
        // is queued.
        if (changed < since && changed >= 0)
            continue;
        // A stored copy with the same write time means the change was already backed up; with no
        // reachable destination, every recent file is queued.
        if (dest.Available && WriteTime(StoredFileOf(order, noComp, name).Final()) == changed)
            continue;
        const size_t before = task.FileList.Count();
        Queue(task, name);
        // Counts only names that Queue actually added, not those already listed or filtered out.
        queued += task.FileList.Count() - before;
    }
    AddLog(FormatSystemTime("%x %X") + " - " + TwoDigits(id) + ": " +
           SafeFormat(_("Changes below \"%s\" were lost; %u changed files were queued again"),
                      {task.Dir, queued}));
}

} // namespace tx
