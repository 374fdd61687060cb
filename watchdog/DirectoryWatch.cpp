/*
 * Owns one TDirWatchThread and delivers its records on the owner's thread. Each record is posted
 * to the event queue wrapped in a closure that checks a shared live flag before calling Receive.
 * Stop destroys the thread, then clears the flag, so records still queued from it are dropped.
 * Setters that change a watched setting restart a running thread; every start, stop and change is
 * announced through DoChange.
 */
#include "watchdog/DirectoryWatch.h"

#include "platform/Translation.h"

namespace tx {

namespace {

// A value of only blanks yields an empty name, which Start rejects.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

TDirectoryWatch::TDirectoryWatch(int AId, TEventQueue& queue) : FId(AId), FQueue(queue) {}

// The change handler is cleared first, so Stop does not call out to an owner that is being
// destroyed.
TDirectoryWatch::~TDirectoryWatch() {
    FOnChange = nullptr;
    Stop();
}

void TDirectoryWatch::SetDirectory(const std::string& value) {
    std::string directory = Trimmed(value);
    if (directory == FDirectory)
        return;
    FDirectory = std::move(directory);
    Restart();
}

void TDirectoryWatch::SetWatchSubTree(bool value) {
    if (value == FWatchSubTree)
        return;
    FWatchSubTree = value;
    Restart();
}

void TDirectoryWatch::SetWatchOptions(TWatchOptions value) {
    if (value == FWatchOptions)
        return;
    FWatchOptions = value;
    Restart();
}

void TDirectoryWatch::SetWatchActions(TWatchActions value) {
    if (value == FWatchActions)
        return;
    FWatchActions = value;
    Restart();
}

// A stopped watcher only takes the new setting; DoChange runs in both cases.
void TDirectoryWatch::Restart() {
    if (Running()) {
        Stop();
        Start();
    }
    DoChange();
}

void TDirectoryWatch::Start() {
    if (FDirectory.empty())
        throw EWatchError(_("Please specify a directory to watch"));
    if (Running())
        return;
    auto live = std::make_shared<bool>(true);
    auto post = [this, live, &queue = FQueue](TWatchRecord record) {
        queue.Post([this, live, record = std::move(record)] {
            if (*live)
                Receive(record);
        });
    };
    // The constructor may throw EWatchError, in which case FLive is never set and the watcher
    // stays stopped.
    FWatchThread = std::make_unique<TDirWatchThread>(FDirectory, post, FBufferSize, FWatchOptions,
                                                     FWatchSubTree, FWatchLimit);
    FLive = std::move(live);
    DoChange();
}

void TDirectoryWatch::Stop() {
    if (!Running())
        return;
    // Resetting the thread joins it, so no post can follow. Then the flag is cleared for the
    // closures already queued.
    FWatchThread.reset();
    *FLive = false;
    FLive.reset();
    DoChange();
}

void TDirectoryWatch::DropNextBatch() {
    if (FWatchThread)
        FWatchThread->DropNextBatch();
}

void TDirectoryWatch::Receive(const TWatchRecord& record) {
    if (!record.IsError)
        DoNotify(record.Action, record.Text);
    else if (FOnError)
        FOnError(*this, record.ErrorCode, record.Text);
}

void TDirectoryWatch::DoChange() {
    if (FOnChange)
        FOnChange(*this);
}

void TDirectoryWatch::DoNotify(TWatchAction action, const std::string& fileName) {
    if (FOnNotify && FWatchActions.Contains(action))
        FOnNotify(*this, FId, action, fileName);
}

} // namespace tx
