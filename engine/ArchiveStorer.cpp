#include "engine/ArchiveStorer.h"

#include "engine/DestinationLayout.h"
#include "engine/EntryCompressor.h"
#include "formats/ExtFileStream.h"
#include "formats/FileAttributes.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipWrite.h"
#include "formats/zip/ZipNames.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

namespace tx {

namespace {

std::string TemporaryArchiveName(const std::string& archive) {
    return ChangeExtension(archive, "") + "~txtmp.zip";
}

// Replaces the archive (and its old segments) by the one written under the temporary
// name, segment by segment.
bool CommitArchive(const std::string& temp, const std::string& archive, TEngineLog& log) {
    for (unsigned n = 0; FileExists(SegmentFileName(archive, n)); ++n)
        std::remove(SegmentFileName(archive, n).c_str());
    for (unsigned n = 0; FileExists(SegmentFileName(temp, n)); ++n)
        if (std::rename(SegmentFileName(temp, n).c_str(), SegmentFileName(archive, n).c_str())) {
            log.Error(SafeFormat(_("Could not rename \"%s\""), {SegmentFileName(temp, n)}));
            return false;
        }
    if (std::rename(temp.c_str(), archive.c_str()) != 0) {
        log.Error(SafeFormat(_("Could not rename \"%s\""), {temp}));
        return false;
    }
    return true;
}

void RemoveTemporary(const std::string& temp) {
    for (unsigned n = 0; FileExists(SegmentFileName(temp, n)); ++n)
        std::remove(SegmentFileName(temp, n).c_str());
    std::remove(temp.c_str());
}

TZipEntryOptions EntryOptions(const TCopyTask& task, bool compress) {
    TZipEntryOptions options;
    options.Compress = compress;
    options.DosTime = UnixToDosDateTime(task.File.MTime.tv_sec);
    options.Attr = (task.File.Mode & 0200) ? faArchive : faArchive | faReadOnly;
    options.Mode = task.File.Mode & 07777;
    return options;
}

struct TArchiveSpec {
    std::string Path;
    uint64_t SegmentSize = 0;
    std::vector<const TCopyTask*> Tasks;
    std::vector<std::string> EntryNames;   // one per task
    std::vector<std::string> EmptyFolders; // folder entries to add
};

void AddEntry(TZipWrite& zip, const TArchiveSpec& archive, const TCompressedEntry& entry,
              const TBackupJobSpec& job, TEngineLog& log) {
    const TCopyTask& task = *archive.Tasks[entry.Index];
    const std::string& name = archive.EntryNames[entry.Index];
    if (!entry.Error.empty()) {
        log.Error(task.SourcePath + ": " + entry.Error);
        return;
    }
    if (entry.Deflated) {
        zip.AddDeflated(name, *entry.Data, entry.USize, entry.Crc, EntryOptions(task, true));
    } else {
        TExtFileStream source(task.SourcePath, fmOpenRead | fmShareDenyNone);
        zip.AddStream(name, source, EntryOptions(task, CompressesType(job, task.SourcePath)));
    }
    log.Detail(task.SourcePath + " => " + archive.Path + ":" + name);
}

// Writes one archive; returns the number of files stored.
int WriteArchive(const TBackupJobSpec& job, const TArchiveSpec& archive, unsigned threads,
                 TEngineLog& log, const std::atomic<bool>& stop) {
    std::string temp = TemporaryArchiveName(archive.Path);
    int stored = 0;
    try {
        TZipWrite zip(temp, job.Encrypt > 0 ? job.Password : std::string(), job.Encrypt,
                      job.ZipEncryptNames, archive.SegmentSize);
        TEntryCompressor compressor(
            archive.Tasks, [&](const TCopyTask& t) { return CompressesType(job, t.SourcePath); },
            threads, stop);
        while (auto entry = compressor.Next()) {
            try {
                AddEntry(zip, archive, *entry, job, log);
                stored += entry->Error.empty() ? 1 : 0;
            } catch (const EStreamError& e) {
                log.Error(archive.Tasks[entry->Index]->SourcePath + ": " + e.what());
            }
        }
        for (const auto& folder : archive.EmptyFolders)
            zip.AddDirectory(folder);
        if (stop)
            throw EZipError(_("Terminated by user"), 0);
        zip.Close();
    } catch (const EZipError& e) {
        log.Error(archive.Path + ": " + e.what() + (e.SysErrorMsg.empty() ? "" : " " + e.SysErrorMsg));
        RemoveTemporary(temp);
        return 0;
    }
    return CommitArchive(temp, archive.Path, log) ? stored : 0;
}

// Folders below the run root that hold no file entry, for folder entries.
std::vector<std::string> EmptyFolders(const TCopyPlan& plan, const std::string& runRoot) {
    std::set<std::string> withFiles;
    for (const auto& task : plan.Tasks)
        for (std::string dir = task.DestFolder; dir.size() > runRoot.size();
             dir = ExtractFileDir(dir))
            withFiles.insert(dir);
    std::vector<std::string> empty;
    for (const auto& folder : plan.DestFolders)
        if (!withFiles.count(folder) && folder.size() > runRoot.size())
            empty.push_back(MakeRelativePath(IncludeTrailingPathDelimiter(runRoot), folder));
    return empty;
}

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

} // namespace

int StoreInOneArchive(const TBackupJobSpec& job, const std::string& runRoot, const TCopyPlan& plan,
                      TEngineLog& log, const std::atomic<bool>& stop) {
    TArchiveSpec archive;
    archive.Path = AddPath(runRoot, job.ZipName);
    archive.SegmentSize = static_cast<uint64_t>(job.ZipSplitSize);
    for (const auto& task : plan.Tasks) {
        archive.Tasks.push_back(&task);
        archive.EntryNames.push_back(task.EntryName);
    }
    if (job.EmptyDirs)
        archive.EmptyFolders = EmptyFolders(plan, runRoot);
    return WriteArchive(job, archive, Cores(), log, stop);
}

int StoreInFolderArchives(const TBackupJobSpec& job, const TCopyPlan& plan, TEngineLog& log,
                          const std::atomic<bool>& stop) {
    std::map<std::string, TArchiveSpec> archives;
    for (const auto& task : plan.Tasks) {
        TArchiveSpec& archive = archives[task.DestFolder];
        archive.Path = AddPath(task.DestFolder, job.ZipName);
        archive.Tasks.push_back(&task);
        archive.EntryNames.push_back(ExtractFileName(task.SourcePath));
    }
    if (job.EmptyDirs)
        for (const auto& folder : plan.DestFolders)
            ForceDirectories(folder);
    int stored = 0;
    for (const auto& [folder, archive] : archives) {
        if (stop)
            break;
        if (int rc = ForceDirectories(folder); rc != 0) {
            log.Error(SafeFormat(_("Could not create directory \"%s\""), {folder}));
            continue;
        }
        stored += WriteArchive(job, archive, Cores(), log, stop);
    }
    return stored;
}

} // namespace tx
