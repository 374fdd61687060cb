/*
 * Reads back every stored copy of a backup run and compares it with its source file where that
 * still exists. RunVerify builds a TVerifier, runs it and turns its count and the log's error
 * count into an exit code. Run either checks the single archive, mapping each entry name back to a
 * source folder, or walks each source's mirror folder, sending archives and zip copies to
 * CheckArchive, gzip and encrypted copies through a worker thread into a TScratch folder, and
 * plain copies straight to CompareFiles. The stop flag is polled between files and entries, and
 * FChecked counts each copy or entry checked.
 */
#include "engine/VerifyRun.h"

#include "engine/ArchiveReplace.h"
#include "engine/DestinationLayout.h"
#include "formats/ExtFileTools/DecryptThread.h"
#include "formats/ExtFileTools/GUnZipThread.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipRead.h"
#include "platform/Translation.h"
#include "restore/NameMapping.h"
#include "restore/run/StoredFileInfo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tx {

namespace {

// stat follows links, so a link to a regular file counts; a missing source makes callers skip the
// comparison rather than fail.
bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Empty when both files hold the same bytes, else why not.
std::string CompareFiles(const std::string& copy, const std::string& source) {
    std::ifstream a(copy, std::ios::binary);
    std::ifstream b(source, std::ios::binary);
    if (!a || !b)
        return _("could not be read");
    // Both files are read in 1 MiB blocks; a short last block gives a smaller gcount. Differing
    // counts mean differing lengths: a 3 MiB copy against a 2.5 MiB source reads 1 MiB against 0.5
    // MiB in the third round.
    std::vector<char> x(1 << 20), y(1 << 20);
    for (;;) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin()))
            return _("differs from the source file");
        // Both counts zero means both files ended with no difference found.
        if (a.gcount() == 0)
            return {};
    }
}

// The message of a zip failure with what went wrong: the kind of fault, the system's word.
std::string ZipErrorText(const EZipError& e) {
    // Only the low 12 bits of the zip error code go to TransferErrorText; the system message is
    // appended only when the error carries one.
    std::string text = std::string(e.what()) + " (" + TransferErrorText(e.ZipError & 0xFFF) + ")";
    return e.SysErrorMsg.empty() ? text : text + " " + e.SysErrorMsg;
}

// A private folder for expanded copies, removed with its contents at the end.
class TScratch {
public:
    TScratch() {
        const char* tmp = std::getenv("TMPDIR");
        // An unset, empty or relative TMPDIR falls back to /tmp; mkdtemp replaces the six X
        // characters in place and creates the folder for its owner only.
        std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tresorix-XXXXXX";
        // On failure FDir stays empty, which Ok reports and which keeps the destructor from
        // deleting anything.
        if (mkdtemp(pattern.data()))
            FDir = pattern;
    }
    ~TScratch() {
        if (!FDir.empty())
            DeleteDirectoryTree(FDir, true);
    }
    bool Ok() const { return !FDir.empty(); }
    // Every expansion uses this same file name, so each user must remove or overwrite the previous
    // one.
    std::string File() const { return FDir + "/copy"; }

private:
    std::string FDir;
};

class TVerifier {
public:
    TVerifier(const TBackupJobSpec& job, const std::string& runRoot, TEngineLog& log,
              const std::atomic<bool>& stop)
        : FJob(job), FRoot(runRoot), FLog(log), FStop(stop) {}

    void Run() {
        if (FJob.Storage() == TStorage::ZipArchive) {
            // Each entry's folder part is mapped back to a source folder; an entry whose folder
            // maps to none gets an empty name, which CheckEntry takes as nothing to compare.
            CheckArchive(AddPath(FRoot, FJob.ZipName), [&](const std::string& entry) {
                std::string folder =
                    SourceFolderOf(FRoot, FJob, ExtractFileDir(AddPath(FRoot, entry)));
                return folder.empty() ? folder : AddPath(folder, ExtractFileName(entry));
            });
            return;
        }
        for (const auto& source : FJob.Sources)
            Walk(DestinationFolder(FRoot, FJob, source.Source), source.Source);
    }

    int Checked() const { return FChecked; }

private:
    // Walks the mirror 'dest' of the source folder 'source' (once, however many sources
    // lead to it).
    void Walk(const std::string& dest, const std::string& source) {
        // Several sources can share one mirror folder; the set keeps it from being checked and
        // counted twice.
        if (!FWalked.insert(dest).second)
            return;
        DIR* dir = opendir(dest.c_str());
        if (!dir)
            return;
        std::vector<std::string> names;
        while (dirent* e = readdir(dir))
            if (IsRealEntry(e->d_name))
                names.emplace_back(e->d_name);
        closedir(dir);
        for (const auto& name : names) {
            if (FStop)
                return;
            std::string path = AddPath(dest, name);
            // In per-folder archive storage only a folder's archive is checked; every other file
            // there is passed over.
            if (DirectoryExists(path))
                Walk(path, AddPath(source, name));
            else if (FJob.Storage() == TStorage::ZipPerFolder)
                CheckFolderArchive(path, source, name);
            else if (!IsEngineStateFile(name))
                CheckCopy(path, source, name);
        }
    }

    void CheckFolderArchive(const std::string& path, const std::string& source,
                            const std::string& name) {
        if (IsArchiveFileName(name, FJob.ZipName))
            CheckArchive(path, [&](const std::string& entry) { return AddPath(source, entry); });
    }

    void Fail(const std::string& what, const std::string& why) { FLog.Error(what + ": " + why); }

    void CheckCopy(const std::string& stored, const std::string& sourceFolder,
                   const std::string& name) {
        // MapStoredFile gives the source name behind the stored name and how the copy was stored.
        TMappedName mapped = MapStoredFile(stored, name, true, true);
        std::string source = AddPath(sourceFolder, mapped.Name);
        // A zip copy is checked entry by entry, each entry against this one source file whatever
        // its name; FChecked then counts entries, not the copy.
        if (mapped.ZipCompressed) {
            CheckArchive(stored, [&](const std::string&) { return source; });
            return;
        }
        ++FChecked;
        // A plain copy whose source is gone is counted but not read at all.
        if (!mapped.Compressed && !mapped.Encrypted) {
            if (IsFile(source))
                if (std::string why = CompareFiles(stored, source); !why.empty())
                    Fail(stored, why);
            return;
        }
        TScratch scratch;
        if (!scratch.Ok()) {
            Fail(stored, _("no temporary folder"));
            return;
        }
        std::unique_ptr<TEncryption> cipher;
        // Without a job password no cipher is made and the worker gets a null pointer.
        if (mapped.Encrypted && !FJob.Password.empty())
            cipher = std::make_unique<TEncryption>(FJob.Password, FJob.Encrypt, 524288);
        std::unique_ptr<TCopyThread> worker;
        if (mapped.Compressed)
            worker = std::make_unique<TGUnZipThread>(stored, scratch.File(), cipher.get());
        else
            worker = std::make_unique<TDecryptThread>(stored, scratch.File(), cipher.get());
        worker->Start();
        // The worker is polled every 100 ms; on stop it is asked to cancel and the loop still
        // waits for it to end, so the scratch folder is not deleted under a running worker.
        while (!worker->WaitFor(std::chrono::milliseconds(100)))
            if (FStop)
                worker->CancelThread();
        // A stopped check reports nothing, since a cancelled worker's error code is not a fault of
        // the copy.
        if (FStop)
            return;
        // Only a copy that expanded without error is compared; a failure is reported with the
        // worker's code and system message.
        if (uint32_t code = worker->ErrorCode(); code != 0)
            Fail(stored, TransferErrorText(code, stored, worker->SysErrorMsg()));
        else if (IsFile(source))
            if (std::string why = CompareFiles(scratch.File(), source); !why.empty())
                Fail(stored, why);
    }

    // Every file entry of the archive: expanded and checked, compared with the source
    // file 'sourceOf' gives for its name where that exists.
    void CheckArchive(const std::string& path,
                      const std::function<std::string(const std::string&)>& sourceOf) {
        // One scratch folder serves all entries of the archive; each entry's file is removed after
        // use.
        TScratch scratch;
        try {
            // The password goes to the reader only when the job encrypts; otherwise it gets an
            // empty one.
            TZipRead zip(path, FJob.Encrypt > 0 ? FJob.Password : std::string(), FJob.Encrypt);
            zip.ReadDirectory();
            for (const auto& entry : zip.Directory()) {
                if (FStop)
                    return;
                if (!entry.Header.IsDir)
                    CheckEntry(zip, path, entry, sourceOf(entry.Name), scratch);
            }
        } catch (const EZipError& e) {
            Fail(path, ZipErrorText(e));
        }
    }

    void CheckEntry(TZipRead& zip, const std::string& path, const TZipDirEntry& entry,
                    const std::string& source, const TScratch& scratch) {
        ++FChecked;
        try {
            // With a source to compare, the entry is compared directly with it; otherwise it is
            // only extracted, which checks it, and the extracted file is removed at once.
            if (!source.empty() && IsFile(source)) {
                zip.CompareToFile(entry.Header, source);
            } else {
                zip.ExtractToFile(entry.Header, scratch.File(), false);
                unlink(scratch.File().c_str());
            }
        } catch (const EZipError& e) {
            // The partial file is removed on failure too, so the next entry starts without it.
            unlink(scratch.File().c_str());
            Fail(path + ": " + entry.Name, ZipErrorText(e));
        }
    }

    const TBackupJobSpec& FJob;
    std::string FRoot;
    TEngineLog& FLog;
    const std::atomic<bool>& FStop;
    std::set<std::string> FWalked;
    int FChecked = 0;
};

} // namespace

int RunVerify(const TBackupJobSpec& job, const std::string& runRoot, TEngineLog& log,
              const std::atomic<bool>& stop) {
    TVerifier verifier(job, runRoot, log, stop);
    verifier.Run();
    // Stopping takes precedence: an aborted run exits with 5 even if errors were found. A run that
    // found nothing to check logs an error and so exits with 4.
    if (stop)
        log.Error(_("The verification was aborted by the user"));
    else if (verifier.Checked() == 0)
        log.Error(SafeFormat(_("No stored copies found in %s"), {runRoot}));
    // The error count includes any error logged just above.
    log.Info(
        SafeFormat(_("%d copies verified, %d errors"), {verifier.Checked(), log.ErrorCount()}));
    if (stop)
        return 5;
    return log.ErrorCount() > 0 ? 4 : 0;
}

} // namespace tx
