#pragma once
// A restore run: copies what the user chose back to a destination folder, undoing the
// transformations of the backup (gzip, encryption, zip), applying the overwrite rule,
// recreating folders, logging every file and summing up at the end. Runs on the window
// thread; each file's bytes are moved by one worker thread that the run starts and polls,
// but the entries of a zip archive go in batches extracted on two threads.

#include "formats/CBFunctions.h"
#include "restore/DirectoryScan.h"
#include "restore/OverwriteRule.h"
#include "restore/RestorePrompts.h"
#include "restore/TxFileList.h"
#include "restore/run/OpenFolder.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tx {

class TCopyThread;
namespace Internal {
class TDoneSignal;
class TFileQueue;
struct TQueuedFile;
struct TArchiveItem;
struct TArchiveRun;
struct TBatchEntry;
} // namespace Internal
class TEncryption;
class TTextFilter;
class TZipRead;

struct TRestoreOptions {
    TOverwriteSettings Overwrite;
    bool ResetArchive = false;
    bool CreationTime = false;
    bool UnpackGz = false;
    bool UnpackZip = false;
    bool SubDirs = true;
    bool EmptyDirs = false;
    const TTextFilter* Filter = nullptr;
    TBakMode BakMode = bmIgnore;
    std::string BakSuffix = "bak-#";
    double BakDate = 0;
    TScheduleScanOptions Schedule; // its Filter is set from Filter by the run
    // A run into a staging folder (TStagedTarget) names the real destination here: the
    // overwrite rule then looks at the file that the restored one will replace.
    std::string CompareTarget;
};

// One restored file's outcome inside a run.
enum class TFileOutcome { Restored, Failed, Skipped, Cancelled };

// How a stored file is turned back into the file it holds.
enum class TStoredKind { Plain, Gzip, ZipCopy };

class TRestoreRun {
public:
    // caption: the window caption (password and detail dialogs); title: the first log line.
    TRestoreRun(RestorePrompts& prompts, std::string caption, std::string title);
    ~TRestoreRun();
    TRestoreRun(const TRestoreRun&) = delete;
    TRestoreRun& operator=(const TRestoreRun&) = delete;

    TRestoreOptions Options;
    std::string LogFile; // written after every run; empty: not written

    // The four kinds of run. source may name a folder inside a zip archive
    // ("/backup/b.zip/docs") for the whole-directory and selected-files runs.
    void RunWholeDirectory(const std::string& source, const std::string& target);
    void RunSelectedFiles(const std::string& source, const std::vector<std::string>& names,
                          const std::string& target);
    void RunSchedule(const std::string& root, const std::string& target);
    void RunZipArchive(TFileTransferList& list, const std::string& target);

    // The zip-mode list: one archive, or the archives of that name in every folder below
    // the archive's folder. False when the archive is missing or the user cancelled.
    int64_t BufferSize = 4194304; // for reading archive directories
    bool ScanZipArchive(const std::string& archive, TFileTransferList& list);
    bool ScanZipArchivesPerFolder(const std::string& archive, TFileTransferList& list);

    // The stop button during a run, and the pause button.
    void Stop();
    void TogglePause();
    bool Restoring() const { return restoring_; }
    bool RestPaused() const { return paused_; }

    bool OverwriteRule(const std::string& dest, int64_t storedUnix);
    // The same for a stored file, whose time is only read where the rule looks at it.
    bool OverwriteRuleFor(const std::string& dest, const std::string& stored);
    // Records an error that ends the run, for prompts that cannot give what the run asks
    // (an unattended run without the password a file needs).
    void Abort(const std::string& text);

    const std::vector<std::string>& LogList() const { return log_; }
    const std::vector<std::string>& ErrorList() const { return errors_; }
    unsigned ErrorCount() const { return errorCount_; }

private:
    void Begin(const std::string& target);
    void Finish();
    // Serves the window between files (at least every 50 ms) and holds while paused.
    void WaitWhilePaused();
    // The first half of it: serves the window if it has not been served for 50 ms.
    void ServeWindow();
    bool PrepareTarget(bool askNotEmpty);
    // A target inside the source would take in its own output: an error of the run.
    void RefuseTargetInside(const std::string& target);
    void Log(const std::string& line) { log_.push_back(line); }
    void AddFileError(const std::string& head, const std::string& text);
    void LogFileError(const std::string& head, const std::string& text);
    void Summary(unsigned restored, unsigned total);

    // Runs one worker to its end and returns its transfer error code; done wakes the
    // run when the worker has finished. A small file's worker runs on the calling thread.
    uint32_t RunWorker(TCopyThread* worker, Internal::TDoneSignal& done, bool small);
    // Shows the progress of the current file (called on the worker thread).
    TFileProgressEvent ProgressHandler();
    // Restores one stored file (plain, ".gz", ".gze", ".enc" or single-file zip copy)
    // with the password handling; the code of a failure in code. storedSize is the
    // stored file's size (-1 when not known).
    TFileOutcome RestoreStoredFile(const std::string& source, const std::string& dest,
                                   bool compressed, bool zipCopy, bool encrypted,
                                   int64_t storedSize, uint32_t& code);
    // Runs the worker of that kind into dest (through a temporary file).
    uint32_t RunStoredWorker(const std::string& source, const std::string& dest, TStoredKind kind,
                             TEncryption* cipher, bool small);
    // Counts a file's outcome into the run: true when it was restored; a failure is
    // handed to fail; a cancelled password prompt ends the run.
    bool Settle(TFileOutcome outcome, const std::function<void()>& fail);
    // Asks for the password of an encrypted file when none is known. Returns paOk with a
    // usable password (an empty one keeps the file encrypted), paSkip or paCancel.
    TPasswordAnswer EnsurePassword(const std::string& shownName, bool invalid, bool withSkip);

    void CancelWorkers();
    // Creates a folder with its missing parents, remembering those it created.
    // Below the target a link at a folder's name is replaced by the folder; 0 or errno.
    int MakeFolder(const std::string& dir);
    int MakeFoldersBelow(const std::string& root, const std::string& relative);
    // Removes the folders this run created that hold nothing.
    void RemoveEmptyFolders();
    void CopyFolderStamp(const std::string& source, const std::string& dest,
                         const std::string& relative);
    // False when the folder was skipped or could not be read or created.
    bool RestoreFolder(const std::string& source, const std::string& dest,
                       const std::string& relative, unsigned& restored, unsigned& total);
    bool RestoreListedFile(const TFileCopyInfo& info, const std::string& dest);
    bool ScanSchedule(const std::string& root, TFileCopyList& list);
    void RestoreScheduleList(const TFileCopyList& list);
    void ScheduleRestoreFile(const std::string& relative, const TFileCopyInfo& info, int progress,
                             unsigned& restored, int64_t& restoredSize);
    void RestoreSelectedFile(const std::string& source, const std::string& name, unsigned total,
                             unsigned& restored);
    // Whole-directory and selected-files runs from a folder inside an archive; names
    // empty: every file under inner that passes the filter.
    void RestoreFromArchive(const std::string& archive, const std::string& inner,
                            const std::vector<std::string>& names, bool wholeFolder);
    // Opens an archive and reads its directory, asking for the password of encrypted
    // names and again for a wrong one. nullptr on failure, with the error text, or with
    // an empty text when the user cancelled the password prompt.
    std::unique_ptr<TZipRead> ReadArchive(const std::string& archive, int bufSize,
                                          std::string& error);
    // The archive of a zip-mode list entry for the run; a failure is an error of the run.
    std::unique_ptr<TZipRead> OpenListedArchive(const std::string& archive);
    // The entry of a zip-mode list entry in the archive as it is now; -1 when gone.
    static int ListedEntryIndex(const TZipRead& zip, const TFileTransferInfo& info);
    // Extracts one entry with the password handling of encrypted entries.
    TFileOutcome ExtractEntry(TZipRead& zip, int index, const std::string& dest, uint32_t& code,
                              std::string& detail);
    // The name and overwrite checks of an entry to be restored to target + relative
    // (errors logged under errorHead): true with dest when it is to be extracted.
    bool PrepareEntry(const TZipRead& zip, int index, const std::string& relative,
                      const std::string& errorHead, std::string& dest);
    // Counts an extraction's outcome into the run, logging a failure under errorHead.
    bool SettleEntry(TFileOutcome outcome, uint32_t code, const std::string& detail,
                     const std::string& errorHead);
    // The entries of an archive, in batches extracted on two threads where they allow it
    // (RestoreArchiveBatch: the number of entries it took, 0 when the entry n cannot go in
    // a batch), else one at a time (RestoreArchiveEntry). BeginArchiveEntry logs and
    // checks an entry: true with dest when it is to be extracted.
    void RestoreArchiveItems(Internal::TArchiveRun& run);
    bool BeginArchiveEntry(Internal::TArchiveRun& run, const Internal::TArchiveItem& item,
                           std::string& dest);
    void RestoreArchiveEntry(Internal::TArchiveRun& run, size_t n);
    size_t RestoreArchiveBatch(Internal::TArchiveRun& run, size_t n);
    void CountArchiveEntry(Internal::TArchiveRun& run, const Internal::TArchiveItem& item,
                           TFileOutcome outcome, uint32_t code, const std::string& detail);
    void PlanBatchEntry(Internal::TArchiveRun& run, size_t n, Internal::TBatchEntry& entry);
    void SettleBatchEntry(Internal::TArchiveRun& run, Internal::TBatchEntry& entry, bool stopped);
    static int IndexOfEntry(const TZipRead& zip, const std::string& name);
    void RestoreArchiveFolders(TZipRead& zip, const std::string& archive,
                               const std::string& prefix);
    void AddArchiveEntries(const TZipRead& zip, const std::string& relative, bool perFolder,
                           TFileTransferList& list);
    void ScanArchiveFolder(const std::string& dir, const std::string& relative,
                           const std::string& archiveName, TFileTransferList& list,
                           bool& filesFound);

    // Whether dest lies in the target while the existing files are compared in another
    // folder (the staged target's).
    bool Staged(const std::string& dest) const;
    // Whether the overwrite rule has to look at an existing file at dest: not for
    // "Always" in a folder this run made.
    bool LooksForExisting(const std::string& dest) const;
    // Hands a small plain file to the queue when nothing about it needs looking up (its
    // folder made by this run, "Always"): true when queued. Otherwise the caller settles
    // the queued files first, so that this one follows them.
    bool QueueFile(const std::string& dest, Internal::TQueuedFile& file);
    // Shows, logs, renames into place and counts the queued files that have been copied
    // (all: every queued file), in order; a stopped run drops them instead.
    void SettleQueued(bool all, unsigned& restored, int64_t& restoredSize);

    std::vector<std::string> createdDirs_;
    std::string lastFolder_;       // made (or found) by the last MakeFolder
    bool lastFolderMade_ = false;  // lastFolder_ was made by this run
    Internal::TOpenFolder folder_; // the folder the last stored file went to
    std::unique_ptr<Internal::TFileQueue> queue_;
    RestorePrompts& prompts_;
    std::string caption_;
    std::string title_;
    std::string target_;
    bool restoring_ = false;
    bool paused_ = false;
    std::string cryptPwd_; // Windows-1252 bytes, as the cipher takes them
    std::unique_ptr<TEncryption> decryption_;
    TCopyThread* copyThread_ = nullptr;
    // When window events were last handled (while waiting for a worker or between files).
    std::chrono::steady_clock::time_point eventsHandled_{};
    TZipRead* rzip_ = nullptr;
    int keyMode_ = 0;
    std::vector<std::string> log_;
    std::vector<std::string> errors_;
    unsigned errorCount_ = 0;
};

} // namespace tx
