#include "restore/run/ArchiveBatch.h"
#include "restore/run/RestoreRun.h"

#include "formats/FileErrors.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipRead.h"
#include "platform/Translation.h"

#include <utility>

namespace tx {

using Internal::TArchiveItem;
using Internal::TArchiveRun;
using Internal::TBatchEntry;
using Internal::TPartFile;
namespace {

// A batch is small enough for pause and stop to be seen soon after they are asked for;
// a large entry goes alone and shows its own progress.
constexpr size_t kBatchEntries = 64;
constexpr uint64_t kBatchBytes = 32 << 20;
constexpr uint64_t kBatchEntryBytes = 4 << 20;

struct TBatchShape {
    size_t Entries = 0;
    uint64_t Bytes = 0;
    int KeyMode = -1; // of the encrypted entries; -1 while there is none
    std::set<std::string> Files;
};

// Whether the entry n joins the batch: entries of an unsplit archive, not too large,
// encrypted only with the password that has decrypted an entry already and all with one
// key strength, and never into (or as) a folder whose name a file of the batch takes.
bool Joins(const TArchiveRun& run, size_t n, const std::string& password, TBatchShape& shape) {
    if (!run.Zip || shape.Entries >= kBatchEntries || shape.Bytes >= kBatchBytes ||
        run.Zip->NumberOfSegments() > 0)
        return false;
    const TArchiveItem& item = run.Items[n];
    const std::string& name = item.Relative;
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1))
        if (shape.Files.count(name.substr(0, slash)))
            return false;
    if (item.Folder && shape.Files.count(name))
        return false;
    if (!item.Folder && item.Index >= 0) {
        const TPkHeader& h = run.Zip->Directory()[item.Index].Header;
        if (h.IsDir || h.USize > kBatchEntryBytes)
            return false;
        if (run.Zip->IsEncrypted(item.Index)) {
            if (password.empty() || password != run.Proven ||
                (shape.KeyMode >= 0 && shape.KeyMode != h.EncMode))
                return false;
            shape.KeyMode = h.EncMode;
        }
        shape.Files.insert(name);
        shape.Bytes += h.USize;
    }
    ++shape.Entries;
    return true;
}

// While a batch runs on two threads the archive's workers neither serve the window nor
// report progress: the run serves the window between entries and counts the batch.
class TBatchHooks {
public:
    TBatchHooks(TZipRead& zip, TZipRead*& running, std::function<void()> serve)
        : zip_(zip), running_(running), serve_(std::move(serve)), progress_(zip.OnProgress()) {
        zip_.SetOnProgress({});
        zip_.SetOnProcessEvents({});
        running_ = &zip_;
    }
    ~TBatchHooks() {
        running_ = nullptr;
        zip_.SetOnProcessEvents(serve_);
        zip_.SetOnProgress(progress_);
    }
    TBatchHooks(const TBatchHooks&) = delete;
    TBatchHooks& operator=(const TBatchHooks&) = delete;

private:
    TZipRead& zip_;
    TZipRead*& running_;
    std::function<void()> serve_;
    TFileProgressEvent progress_;
};

} // namespace

bool TRestoreRun::BeginArchiveEntry(TArchiveRun& run, const TArchiveItem& item, std::string& dest) {
    Log("  ->  " + _("Restore: ") + item.Shown + _(" to ") + target_);
    if (item.Index < 0) {
        LogFileError(item.Head, TransferErrorText(esError | ekNotFound));
        return false;
    }
    if (!run.Taken.insert(item.Relative).second) {
        LogFileError(item.Head,
                     SafeFormat(_("Another entry was restored as \"%s\""), {item.Relative}));
        return false;
    }
    return PrepareEntry(*run.Zip, item.Index, item.Relative, item.Head, dest);
}

void TRestoreRun::CountArchiveEntry(TArchiveRun& run, const TArchiveItem& item,
                                    TFileOutcome outcome, uint32_t code,
                                    const std::string& detail) {
    if (outcome == TFileOutcome::Restored && run.Zip->IsEncrypted(item.Index))
        run.Proven = cryptPwd_;
    if (!SettleEntry(outcome, code, detail, item.Head))
        return;
    ++run.Restored;
    prompts_.ShowCounter(run.Numbered
                             ? SafeFormat(_("%u of %u files restored"), {run.Restored, run.Total()})
                             : SafeFormat(_("%u files restored"), {run.Restored}));
}

void TRestoreRun::RestoreArchiveEntry(TArchiveRun& run, size_t n) {
    const TArchiveItem& item = run.Items[n];
    if (item.Folder) {
        MakeFolder(AddPath(target_, item.Relative));
        return;
    }
    prompts_.ShowFile(item.Shown);
    std::string dest;
    if (!BeginArchiveEntry(run, item, dest))
        return;
    uint32_t code = 0;
    std::string detail;
    TFileOutcome outcome = ExtractEntry(*run.Zip, item.Index, dest, code, detail);
    CountArchiveEntry(run, item, outcome, code, detail);
}

void TRestoreRun::RestoreArchiveItems(TArchiveRun& run) {
    for (size_t n = 0; n < run.Items.size() && restoring_;) {
        WaitWhilePaused();
        if (!restoring_)
            break;
        size_t taken = RestoreArchiveBatch(run, n);
        if (taken == 0) {
            RestoreArchiveEntry(run, n);
            taken = 1;
        }
        n += taken;
    }
}

void TRestoreRun::PlanBatchEntry(TArchiveRun& run, size_t n, TBatchEntry& entry) {
    entry.Item = &run.Items[n];
    if (entry.Item->Folder) {
        MakeFolder(AddPath(target_, entry.Item->Relative));
        return;
    }
    // The checks log into the entry, whose lines wait for its turn.
    auto swapLog = [&] {
        std::swap(log_, entry.Log);
        std::swap(errors_, entry.Errors);
        std::swap(errorCount_, entry.ErrorCount);
    };
    swapLog();
    const bool extract = BeginArchiveEntry(run, *entry.Item, entry.Dest);
    swapLog();
    if (!extract)
        return;
    entry.Part = std::make_unique<TPartFile>(entry.Dest);
    entry.Code = entry.Part->Error();
    entry.Reported = entry.Code != 0;
}

void TRestoreRun::SettleBatchEntry(TArchiveRun& run, TBatchEntry& entry, bool stopped) {
    if (entry.Item->Folder)
        return;
    prompts_.ShowFile(entry.Item->Shown);
    log_.insert(log_.end(), entry.Log.begin(), entry.Log.end());
    errors_.insert(errors_.end(), entry.Errors.begin(), entry.Errors.end());
    errorCount_ += entry.ErrorCount;
    if (!entry.Part)
        return;
    if (entry.Code == 0)
        entry.Code = entry.Part->Commit();
    entry.Part.reset();
    TFileOutcome outcome = entry.Code == 0 ? TFileOutcome::Restored : TFileOutcome::Failed;
    // Another password may open this entry: it is asked for as for an entry alone.
    const int index = entry.Item->Index;
    if (outcome == TFileOutcome::Failed && !stopped && run.Zip->IsEncrypted(index) &&
        ErrorKind(entry.Code) == ekDecrypt) {
        entry.Detail.clear();
        outcome = ExtractEntry(*run.Zip, index, entry.Dest, entry.Code, entry.Detail);
    }
    CountArchiveEntry(run, *entry.Item, outcome, entry.Code, entry.Detail);
}

size_t TRestoreRun::RestoreArchiveBatch(TArchiveRun& run, size_t n) {
    TBatchShape shape;
    std::vector<TBatchEntry> batch;
    batch.reserve(kBatchEntries);
    for (size_t i = n; i < run.Total() && Joins(run, i, cryptPwd_, shape); ++i)
        PlanBatchEntry(run, i, batch.emplace_back());
    std::vector<TZipExtractJob> jobs;
    std::vector<TBatchEntry*> owners;
    for (TBatchEntry& entry : batch)
        if (!entry.Reported) {
            jobs.push_back({entry.Item->Index, entry.Part->Name(), true});
            owners.push_back(&entry);
        }
    if (!jobs.empty()) {
        TBatchHooks hooks(*run.Zip, rzip_, [this] { prompts_.ProcessEvents(); });
        if (shape.KeyMode >= 0)
            run.Zip->InitEncryption(cryptPwd_, shape.KeyMode);
        size_t reported = 0;
        run.Zip->ExtractFiles(jobs, Options.ResetArchive, [&](size_t job, const EZipError* error) {
            TBatchEntry& entry = *owners[job];
            entry.Reported = true;
            if (error) {
                entry.Code = error->ZipError;
                entry.Detail = error->SysErrorMsg;
            }
            prompts_.SetProgress(static_cast<int>(++reported * 100 / jobs.size()));
            ServeWindow();
        });
    }
    // After a stop the entries extracted still count; those never begun are left out.
    const bool stopped = !restoring_;
    for (TBatchEntry& entry : batch) {
        if (!entry.Reported || (!stopped && !restoring_))
            break;
        SettleBatchEntry(run, entry, stopped);
    }
    return batch.size();
}

} // namespace tx
