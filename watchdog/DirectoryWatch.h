#pragma once
// TDirectoryWatch reports the changes below one folder on the owner's thread: every file
// or folder added, removed, modified or renamed, as the watcher's identifier, the kind of
// change and the name relative to the watched folder ("sub/name.txt"). The watching runs
// on a TDirWatchThread; its records reach the owner through the event queue, in order.
// After Stop returns no further event of this watcher is delivered.

#include "watchdog/DirWatchThread.h"
#include "watchdog/EventQueue.h"

#include <functional>
#include <memory>
#include <string>

namespace tx {

class TDirectoryWatch;

using TFileChangeNotifyEvent = std::function<void(
    TDirectoryWatch& sender, int chgNotId, TWatchAction action, const std::string& fileName)>;
using TOnError =
    std::function<void(TDirectoryWatch& sender, int errorCode, const std::string& message)>;

class TDirectoryWatch {
public:
    TDirectoryWatch(int AId, TEventQueue& queue);
    virtual ~TDirectoryWatch();
    TDirectoryWatch(const TDirectoryWatch&) = delete;
    TDirectoryWatch& operator=(const TDirectoryWatch&) = delete;

    const std::string& Directory() const { return FDirectory; }
    // Trimmed; another name (letter case counts, as in the file system) restarts a
    // running watcher.
    void SetDirectory(const std::string& value);
    bool WatchSubTree() const { return FWatchSubTree; }
    void SetWatchSubTree(bool value);
    TWatchOptions WatchOptions() const { return FWatchOptions; }
    void SetWatchOptions(TWatchOptions value);
    TWatchActions WatchActions() const { return FWatchActions; }
    void SetWatchActions(TWatchActions value);
    size_t BufferSize() const { return FBufferSize; }
    void SetBufferSize(size_t records) { FBufferSize = records; }
    // Caps the number of watched folders below the system's limit (0: the system's).
    void SetWatchLimit(size_t folders) { FWatchLimit = folders; }
    int Id() const { return FId; }

    void SetOnNotify(TFileChangeNotifyEvent handler) { FOnNotify = std::move(handler); }
    void SetOnChange(std::function<void(TDirectoryWatch&)> handler) {
        FOnChange = std::move(handler);
    }
    void SetOnError(TOnError handler) { FOnError = std::move(handler); }

    // Raises EWatchError "Please specify a directory to watch" for an empty folder and the
    // thread's error when the folder cannot be watched; does nothing when running.
    void Start();
    void Stop();
    bool Running() const { return FWatchThread != nullptr; }
    // The next batch of changes is lost, as in a queue overflow (error 1022).
    void DropNextBatch();

protected:
    virtual void DoChange();
    virtual void DoNotify(TWatchAction action, const std::string& fileName);

private:
    void Restart();
    void Receive(const TWatchRecord& record);

    TWatchOptions FWatchOptions = kAllWatchOptions;
    TWatchActions FWatchActions = kAllWatchActions;
    bool FWatchSubTree = true;
    std::unique_ptr<TDirWatchThread> FWatchThread;
    int FId;
    size_t FBufferSize = 32;
    size_t FWatchLimit = 0;
    TEventQueue& FQueue;
    std::string FDirectory;
    // Shared with the records in the queue; cleared by Stop so that none is delivered.
    std::shared_ptr<bool> FLive;
    std::function<void(TDirectoryWatch&)> FOnChange;
    TFileChangeNotifyEvent FOnNotify;
    TOnError FOnError;
};

} // namespace tx
