/*
 * Restores entries of zip archives into the target folder, either a chosen set from one archive
 * (RestoreFromArchive) or a scanned transfer list in which each archive line is followed by its
 * files and folders (RunZipArchive). Both gather items into a TArchiveRun and hand it to
 * RestoreArchiveItems. PrepareEntry, ExtractEntry and SettleEntry are the per-entry steps: they
 * check the path, write the file and record the outcome. The password in cryptPwd_ is shared by
 * every entry and archive of a run and is cleared only when decryption fails with it, and
 * restoring_ going false stops the run between archives.
 */
#include "restore/run/RestoreRun.h"
#include "restore/run/RunTexts.h"

#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/TextFilter.h"
#include "formats/zip/TZipRead.h"
#include "platform/Translation.h"
#include "restore/run/ArchiveBatch.h"
#include "restore/run/PartFile.h"

namespace tx {

using Internal::CopiedText;
using Internal::ErrorsText;
using Internal::TArchiveRun;
using Internal::TPartFile;
namespace {

constexpr int RunBufferSize = 524288;

} // namespace

// Loops until the entry is written or the loop gives up. Each turn asks for a password when the
// entry is encrypted, extracts into a TPartFile and takes the commit result or the zip error as
// code. A decrypt failure with a password in hand clears it and goes round again with invalid set,
// so the next prompt can tell a wrong password from a first request.
TFileOutcome TRestoreRun::ExtractEntry(TZipRead& zip, int index, const std::string& dest,
                                       uint32_t& code, std::string& detail) {
    const TPkHeader& header = zip.Directory()[index].Header;
    bool encrypted = zip.IsEncrypted(index);
    bool invalid = false;
    for (;;) {
        if (encrypted) {
            TPasswordAnswer answer = EnsurePassword(zip.Filename(index), invalid, true);
            if (answer == paCancel)
                return TFileOutcome::Cancelled;
            if (answer == paSkip)
                return TFileOutcome::Skipped;
            zip.InitEncryption(cryptPwd_, header.EncMode);
        }
        // rzip_ points at the archive only while an entry is being extracted and is reset right
        // after the try block.
        TPartFile part(dest);
        rzip_ = &zip;
        try {
            // Extraction is only tried when the part file could be opened; the code is taken from
            // Commit either way.
            if (part.Error() == 0)
                zip.ExtractToFile(index, part.Name(), Options.ResetArchive);
            code = part.Commit();
        } catch (const EZipError& e) {
            code = e.ZipError;
            detail = e.SysErrorMsg;
        }
        rzip_ = nullptr;
        if (code == 0)
            return TFileOutcome::Restored;
        // Any other error, an unencrypted entry, or no password to blame ends the entry as failed.
        if (!encrypted || ErrorKind(code) != ekDecrypt || cryptPwd_.empty())
            return TFileOutcome::Failed;
        cryptPwd_.clear();
        invalid = true;
    }
}

// Returns false, having logged why, when the entry's path would leave the target folder, its
// folder cannot be created or the overwrite rule keeps an existing file; dest is set as soon as
// the path is accepted.
bool TRestoreRun::PrepareEntry(const TZipRead& zip, int index, const std::string& relative,
                               const std::string& errorHead, std::string& dest) {
    if (!StaysInside(relative)) {
        LogFileError(errorHead, SafeFormat(_("Illegal file name \"%s\" refused"), {relative}));
        return false;
    }
    dest = AddPath(target_, relative);
    const TPkHeader& header = zip.Directory()[index].Header;
    if (MakeFolder(ExtractFileDir(dest)) != 0) {
        LogFileError(errorHead, TransferErrorText(esError | ekCreateDir));
        return false;
    }
    // The entry's DOS stamp is converted to Unix time so the overwrite rule can compare it with
    // the existing file.
    if (!OverwriteRule(dest, DosDateTimeToUnix(header.TimeStamp))) {
        Log("   => " + _("An existing file was not overwritten"));
        return false;
    }
    return true;
}

bool TRestoreRun::SettleEntry(TFileOutcome outcome, uint32_t code, const std::string& detail,
                              const std::string& errorHead) {
    // Settle gets the outcome and a lambda that logs the code and records the error, preferring
    // the archive's own message over the generic code text when there is one.
    return Settle(outcome, [&] {
        Log("  *** " + TransferErrorText(code));
        AddFileError(errorHead, detail.empty() ? TransferErrorText(code) : detail);
    });
}

void TRestoreRun::RestoreFromArchive(const std::string& archive, const std::string& inner,
                                     const std::vector<std::string>& names, bool wholeFolder) {
    std::string error;
    std::unique_ptr<TZipRead> zip = ReadArchive(archive, RunBufferSize, error);
    if (!zip) {
        if (error.empty()) // the password prompt was cancelled
            return;
        LogFileError(_("Error restoring file: ") + archive, error);
        // A read error counts every named entry as not restored.
        Summary(0, static_cast<unsigned>(names.size()));
        return;
    }
    Log(_("Restore files from zip archive") + ": " + archive);
    // For inner "docs" the prefix is "docs/", so the name "a.txt" names the entry "docs/a.txt"; an
    // empty inner gives an empty prefix, which every entry name starts with.
    std::string prefix = inner.empty() ? "" : inner + "/";
    const TZipDirectory& dir = zip->Directory();
    TArchiveRun run;
    run.Zip = zip.get();
    auto add = [&](const std::string& name, int index) {
        run.Items.push_back(
            {name, name, _("Error restoring file: ") + archive + ":" + name, index});
    };
    // A whole folder takes every file entry under the prefix whose file name passes the filter, if
    // one is set; named entries are looked up and keep -1 when the archive lacks them.
    if (wholeFolder) {
        for (size_t i = 0; i < dir.size(); ++i)
            if (!dir[i].Header.IsDir && dir[i].Name.compare(0, prefix.size(), prefix) == 0 &&
                (!Options.Filter || Options.Filter->MatchesFilter(ExtractFileName(dir[i].Name))))
                add(dir[i].Name, static_cast<int>(i));
    } else {
        for (const std::string& name : names)
            add(prefix + name, IndexOfEntry(*zip, prefix + name));
    }
    RestoreArchiveItems(run);
    // Folder stamps and attributes are set after the files, since writing files into a folder
    // changes its last write time; a stopped run skips them.
    if (wholeFolder && restoring_)
        RestoreArchiveFolders(*zip, archive, prefix);
    Summary(run.Restored, run.Total());
}

// Linear search for the first entry whose stored name equals name exactly; -1 when none does.
int TRestoreRun::IndexOfEntry(const TZipRead& zip, const std::string& name) {
    const TZipDirectory& dir = zip.Directory();
    for (size_t i = 0; i < dir.size(); ++i)
        if (dir[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

void TRestoreRun::RestoreArchiveFolders(TZipRead& zip, const std::string& archive,
                                        const std::string& prefix) {
    for (const TZipDirEntry& e : zip.Directory()) {
        // The trailing delimiter is removed so the entry names a folder path; an entry that is
        // only a delimiter becomes empty and is skipped.
        std::string name = ExcludeTrailingPathDelimiter(e.Name);
        if (!e.Header.IsDir || e.Name.compare(0, prefix.size(), prefix) != 0 || name.empty())
            continue;
        std::string head = _("Error restoring directory: ") + archive + ":" + e.Name;
        if (!StaysInside(name)) {
            LogFileError(head, SafeFormat(_("Illegal file name \"%s\" refused"), {name}));
            continue;
        }
        std::string dest = AddPath(target_, name);
        uint32_t code = 0;
        // Create, stamp, then attributes: the first failing step decides the logged code and the
        // later steps are not tried. faDirectory is added to the stored attributes.
        if (MakeFolder(dest) != 0)
            code = esError | ekCreateDir;
        else if (SetFileLastWriteDosTime(dest, e.Header.TimeStamp) != 0)
            code = esError | ekTimestamp;
        else if (SetFileAttr(dest, e.Header.Attr | faDirectory) != 0)
            code = esError | ekAttributes;
        if (code)
            LogFileError(head, TransferErrorText(code));
    }
}

// Walks the list once: an archive line closes the previous archive and opens the next, and the
// lines up to the following archive line become that archive's items. Only Items and Proven are
// reset per archive; the same run is read for the restored count at the end.
void TRestoreRun::RunZipArchive(TFileTransferList& list, const std::string& target) {
    Begin(target);
    restoring_ = true;
    std::unique_ptr<TZipRead> zip;
    TArchiveRun run;
    run.Numbered = false;
    for (int i = 0; i < list.Count() && restoring_;) {
        // A pause can end with the run stopped, so restoring_ is checked again after it.
        WaitWhilePaused();
        if (!restoring_)
            break;
        if (list.GetFileTransferInfo(i).FType == ftZipName) {
            // The previous archive is closed before the next one is opened, so at most one archive
            // is held at a time.
            zip.reset();
            zip = OpenListedArchive(list.GetFileTransferInfo(i++).FSource);
            if (!restoring_)
                break;
        }
        // The archive's files and folders up to the next archive in the list.
        run.Items.clear();
        for (; i < list.Count() && list.GetFileTransferInfo(i).FType != ftZipName; ++i) {
            const TFileTransferInfo& item = list.GetFileTransferInfo(i);
            // Selected folder lines are queued with index -1 when their path stays inside the
            // target; selected file lines need an open archive, so an archive that failed to open
            // loses its files but keeps its folders.
            if (item.IsSelected && IsDirType(item.FType, true) && StaysInside(item.FDest))
                run.Items.push_back({{}, item.FDest, {}, -1, true});
            else if (item.IsSelected && item.FType == ftFile && zip)
                run.Items.push_back({item.FSource, item.FDest,
                                     _("Error restoring file: ") + item.FName,
                                     ListedEntryIndex(*zip, item), false});
        }
        run.Zip = zip.get();
        run.Proven.clear();
        RestoreArchiveItems(run);
    }
    zip.reset();
    const unsigned restored = run.Restored;
    Log(CopiedText(restored) + " (" + ErrorsText(errorCount_) + ")");
    // With no errors a plain message is shown, else the error dialog with the counts and the error
    // lines.
    if (errorCount_ == 0)
        prompts_.ShowInformation(CopiedText(restored));
    else
        prompts_.ShowErrorDetails(
            caption_, SafeFormat(_("%u files copied - %u errors"), {restored, errorCount_}),
            errors_);
    Finish();
}

// Returns the opened archive or null; a null return while restoring_ is still true means the
// archive could not be read and its error was logged.
std::unique_ptr<TZipRead> TRestoreRun::OpenListedArchive(const std::string& archive) {
    std::string error;
    std::unique_ptr<TZipRead> zip = ReadArchive(archive, RunBufferSize, error);
    if (zip)
        Log(_("Restore files from zip archive") + ": " + archive);
    else if (error.empty()) // the password prompt was cancelled
        restoring_ = false;
    else // the files of this archive are left out, the run goes on with the next one
        LogFileError(_("Error restoring file: ") + archive, error);
    return zip;
}

int TRestoreRun::ListedEntryIndex(const TZipRead& zip, const TFileTransferInfo& info) {
    // The archive may have changed since it was listed: the index must still name the
    // entry, else the entry is looked up by its name.
    const TZipDirectory& dir = zip.Directory();
    // The stored index is trusted only when it is in range and the entry there still has the
    // listed name; the fallback lookup gives -1 when the entry is gone.
    if (info.DirIndex < dir.size() && dir[info.DirIndex].Name == info.FSource)
        return static_cast<int>(info.DirIndex);
    return IndexOfEntry(zip, info.FSource);
}

} // namespace tx
