/*
 * Builds the transfer lists a zip restore runs from. ScanZipArchive lists every file of one
 * archive, grouped by folder. ScanZipArchivesPerFolder walks a folder tree and, in each folder,
 * lists the top-level files of the archive of the given name found there. ReadArchive opens an
 * archive and reads its directory, asking for a password when the names are encrypted or
 * decryption fails; the password and key mode it settles stay in cryptPwd_ and keyMode_ for later
 * archives, and each scan clears the password first. AddArchiveEntries turns directory entries
 * into list lines, and SelectNewestPerFolder then leaves only the newest same-named file selected
 * in each folder.
 */
#include "restore/run/RestoreRun.h"
#include "restore/run/RunTexts.h"

#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/zip/TZipRead.h"
#include "platform/Translation.h"
#include "restore/FolderListing.h"

#include <map>
#include <strings.h>
#include <unordered_map>

namespace tx {

using Internal::FilesText;

namespace {

// Within each folder group of the list, of several files of one name (from several
// archives) only the newest stays selected.
void SelectNewestPerFolder(TFileTransferList& list) {
    int start = 0;
    while (start < list.Count()) {
        int end = start + 1;
        while (end < list.Count() && list.GetFileType(end) != ftDir)
            ++end;
        std::map<std::string, int> newest;
        for (int i = start; i < end; ++i) {
            const TFileTransferInfo& e = list.GetFileTransferInfo(i);
            if (e.FType != ftFile)
                continue;
            // Every file is unselected first and the newest per name selected again; with equal
            // stamps the first listed stays, as only a strictly newer stamp replaces it. Example:
            // "a.txt" at stamps 10 then 12 keeps the second.
            list.SetSelected(i, false);
            auto it = newest.find(e.FName);
            if (it == newest.end() ||
                e.FTimeStamp > list.GetFileTransferInfo(it->second).FTimeStamp)
                newest[e.FName] = i;
        }
        for (const auto& [name, index] : newest)
            list.SetSelected(index, true);
        start = end;
    }
}

// Caches each DOS stamp's conversion; try_emplace inserts a placeholder, and only a newly added
// key is converted.
double Converted(std::unordered_map<uint32_t, double>& times, uint32_t dosTime) {
    const auto [it, added] = times.try_emplace(dosTime, 0.0);
    if (added)
        it->second = DosDateTimeToDateTime(dosTime);
    return it->second;
}

} // namespace

// Returns the read archive, or null with error holding the message, or null with error empty when
// a password prompt was cancelled; callers tell cancel from failure by that empty string, which is
// why error is cleared first.
std::unique_ptr<TZipRead> TRestoreRun::ReadArchive(const std::string& archive, int bufSize,
                                                   std::string& error) {
    error.clear();
    int probedMode = 0;
    // A password already held is tried before asking; otherwise the user is asked once and the
    // probed key mode is kept with the answer.
    if (ProbeEncryptedNames(archive, probedMode) && cryptPwd_.empty()) {
        std::string entered;
        std::string prompt = SafeFormat(_("The zip archive \"%s\" \r\nhas encrypted filenames "
                                          "and\r\nrequires a password to read the directory!"),
                                        {ExtractFileName(archive)});
        if (prompts_.AskPassword(caption_, prompt, false, entered) != paOk)
            return nullptr;
        cryptPwd_ = entered;
        keyMode_ = probedMode;
    }
    // Each turn opens the archive with the current password and reads its directory; a decrypt
    // error with a password clears it and asks again with the wrong-password flag set, and any
    // other error ends the loop.
    for (;;) {
        try {
            auto zip = std::make_unique<TZipRead>(archive, cryptPwd_, keyMode_, bufSize);
            zip->SetOnProcessEvents([this] { prompts_.ProcessEvents(); });
            zip->SetOnProgress(ProgressHandler());
            prompts_.ShowStatus(_("File") + ": " + ExtractFileName(archive));
            // The entry being read is shown now and then: once per entry would cost a
            // directory of many entries more than reading it.
            zip->ReadDirectory([this](int index, const std::string& name) {
                // Entries 0, 256, 512 and so on are shown.
                if (index % 256 == 0)
                    prompts_.ShowFile(name);
            });
            return zip;
        } catch (const EZipError& e) {
            if (ErrorKind(e.ZipError) != ekDecrypt || cryptPwd_.empty()) {
                error = TransferErrorText(e.ZipError, archive, e.SysErrorMsg);
                return nullptr;
            }
        }
        cryptPwd_.clear();
        if (EnsurePassword(ExtractFileName(archive), true, false) != paOk)
            return nullptr;
    }
}

// Per folder, only entries at the archive's top level with a nonzero compressed size are taken and
// placed under relative. Otherwise every file entry is taken, and a folder line is added whenever
// an entry's folder differs from the one before. So top-level entries that come first get no
// folder line, and a folder seen again later gets a second line.
void TRestoreRun::AddArchiveEntries(const TZipRead& zip, const std::string& relative,
                                    bool perFolder, TFileTransferList& list) {
    const TZipDirectory& dir = zip.Directory();
    std::string folder;
    // Entries often share a stamp; each stamp is converted once (a conversion asks the
    // time zone rules).
    std::unordered_map<uint32_t, double> times;
    for (size_t i = 0; i < dir.size(); ++i) {
        const TPkHeader& h = dir[i].Header;
        const std::string& name = dir[i].Name;
        if (h.IsDir || (perFolder && (h.CSize == 0 || name.find('/') != std::string::npos)))
            continue;
        std::string entryFolder = perFolder ? relative : ExtractFileDir(name);
        if (!perFolder && entryFolder != folder) {
            folder = entryFolder;
            list.AddAndSelectItem("./" + folder, ftDir, folder, folder, 0, 0, 0);
        }
        // The entry's index is stored so ListedEntryIndex can find it again; general-purpose flag
        // bit 0 marks an encrypted entry and any compression method other than 0 a compressed one.
        TFileTransferInfo info(ftZipFile, name, perFolder ? AddPath(relative, name) : name,
                               Converted(times, h.TimeStamp), h.Attr, static_cast<uint32_t>(i),
                               static_cast<int64_t>(h.USize), static_cast<int64_t>(h.CSize),
                               h.CompMethod != 0, false, (h.GpFlag & 1) != 0, true);
        list.AddItem(ExtractFileName(name), std::move(info));
    }
}

// The list begins with a root line and the archive line. An archive that cannot be read, or whose
// prompt is cancelled, still returns true with just these two lines, so the run reports the error
// when it reopens it. Only a missing file returns false.
bool TRestoreRun::ScanZipArchive(const std::string& archive, TFileTransferList& list) {
    if (!FileExists(archive)) {
        prompts_.ShowError(
            SafeFormat(_("No matching zip archive found in\r\n%s"), {ExtractFileDir(archive)}));
        return false;
    }
    cryptPwd_.clear();
    list.Clear();
    TFileData data;
    GetFileData(archive, data);
    list.AddItem(ExtractFileName(archive), ftRoot, ExtractFileDir(archive), "", 0, 0, 0);
    list.AddItem("./", ftZipName, archive, "",
                 FileTimeToLocalDateTime(data.TimeStamps.LastWriteTime), data.FileSize,
                 data.FileAttr);
    std::string error;
    std::unique_ptr<TZipRead> zip = ReadArchive(archive, static_cast<int>(BufferSize), error);
    if (!zip)
        return true;
    AddArchiveEntries(*zip, "", false, list);
    int files = 0;
    // Counts only lines whose type is ftFile.
    for (int i = 0; i < list.Count(); ++i)
        files += list.GetFileType(i) == ftFile;
    prompts_.ShowStatus(_("Found: ") + FilesText(files));
    return true;
}

// Scans one folder, then recurses into its subfolders with the same list. Each folder gets a
// folder line. The start folder also gets a root line, and other folders a sub-root line only
// until some archive has given files.
void TRestoreRun::ScanArchiveFolder(const std::string& dir, const std::string& relative,
                                    const std::string& archiveName, TFileTransferList& list,
                                    bool& filesFound) {
    if (prompts_.ScanStopped() || IsReparsePoint(dir))
        return;
    TFileData data;
    GetFileData(dir, data);
    double time = FileTimeToLocalDateTime(data.TimeStamps.LastWriteTime);
    if (relative.empty()) {
        list.AddItem(ShortenPathForDisplay(dir, 50), ftRoot, dir, "", time, 0, data.FileAttr);
    } else if (!filesFound) {
        list.AddItem(ShortenPathForDisplay(dir, 50), ftSubRoot, dir, relative, time, 0,
                     data.FileAttr);
    }
    list.AddAndSelectItem("./" + relative, ftDir, relative, relative, time, 0, data.FileAttr);
    prompts_.ShowStatus(_("Directory") + ": " + ShortenPathForDisplay(dir, 75));
    std::vector<TFolderEntry> entries;
    ListFolder(dir, entries);
    for (const TFolderEntry& e : entries) {
        // Only files whose name equals archiveName ignoring case are read; folders, links and
        // engine state files are passed over.
        if (e.IsDir || e.IsLink || IsEngineStateFile(e.Name) ||
            strcasecmp(e.Name.c_str(), archiveName.c_str()) != 0)
            continue;
        std::string path = AddPath(dir, e.Name);
        int index = list.AddItem(e.Name, ftZipName, path, relative, UnixToLocalDateTime(e.MTime),
                                 e.Size, 0);
        std::string error;
        std::unique_ptr<TZipRead> zip = ReadArchive(path, static_cast<int>(BufferSize), error);
        if (!zip && error.empty()) // the password prompt was cancelled
            return;
        if (!zip) // listed on: the run reports it; the folders below are still scanned
            continue;
        int before = list.Count();
        AddArchiveEntries(*zip, relative, true, list);
        // An archive giving no lines is marked empty together with the line before it, which for
        // the first match is the folder line added above.
        if (list.Count() == before) {
            list.SetFileType(index, ftEmpty);
            list.SetFileType(index - 1, ftEmpty);
        } else {
            filesFound = true;
        }
    }
    // A folder line left last means no archive lines followed it, so it is marked empty.
    if (list.GetFileType(list.Count() - 1) == ftDir)
        list.SetFileType(list.Count() - 1, ftEmpty);
    for (const std::string& sub : RealSubFolders(entries))
        ScanArchiveFolder(AddPath(dir, sub), AddPath(relative, sub), archiveName, list, filesFound);
}

// The archive path's folder is the root of the walk and its file name the name looked for; returns
// false when the root is missing or the scan was stopped.
bool TRestoreRun::ScanZipArchivesPerFolder(const std::string& archive, TFileTransferList& list) {
    std::string root = ExtractFileDir(archive);
    if (!DirectoryExists(root)) {
        prompts_.ShowError(SafeFormat(_("No matching zip archive found in\r\n%s"), {root}));
        return false;
    }
    cryptPwd_.clear();
    list.Clear();
    bool filesFound = false;
    ScanArchiveFolder(root, "", ExtractFileName(archive), list, filesFound);
    SelectNewestPerFolder(list);
    return !prompts_.ScanStopped();
}

} // namespace tx
