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
#include "restore/run/PartFile.h"

#include <set>

namespace tx {

using Internal::CopiedText;
using Internal::ErrorsText;
using Internal::TPartFile;
namespace {

constexpr int RunBufferSize = 524288;

} // namespace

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
        TPartFile part(dest);
        rzip_ = &zip;
        try {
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
        if (!encrypted || ErrorKind(code) != ekDecrypt || cryptPwd_.empty())
            return TFileOutcome::Failed;
        cryptPwd_.clear();
        invalid = true;
    }
}

bool TRestoreRun::RestoreEntry(TZipRead& zip, int index, const std::string& relative,
                               const std::string& errorHead) {
    if (!StaysInside(relative)) {
        LogFileError(errorHead, SafeFormat(_("Illegal file name \"%s\" refused"), {relative}));
        return false;
    }
    std::string dest = AddPath(target_, relative);
    const TPkHeader& header = zip.Directory()[index].Header;
    if (MakeFolder(ExtractFileDir(dest)) != 0) {
        LogFileError(errorHead, TransferErrorText(esError | ekCreateDir));
        return false;
    }
    if (!OverwriteRule(dest, DosDateTimeToUnix(header.TimeStamp))) {
        Log("   => " + _("An existing file was not overwritten"));
        return false;
    }
    uint32_t code = 0;
    std::string detail;
    TFileOutcome outcome = ExtractEntry(zip, index, dest, code, detail);
    return Settle(outcome, [&] {
        Log("  *** " + TransferErrorText(code));
        AddFileError(errorHead, detail.empty() ? TransferErrorText(code) : detail);
    });
}

void TRestoreRun::RestoreFromArchive(const std::string& archive, const std::string& inner,
                                     const std::vector<std::string>& names, bool wholeFolder) {
    std::string error;
    std::unique_ptr<TZipRead> zip = ReadArchive(archive, RunBufferSize, error);
    unsigned restored = 0, total = 0;
    if (!zip) {
        if (error.empty()) // the password prompt was cancelled
            return;
        LogFileError(_("Error restoring file: ") + archive, error);
        Summary(restored, static_cast<unsigned>(names.size()));
        return;
    }
    Log(_("Restore files from zip archive") + ": " + archive);
    std::string prefix = inner.empty() ? "" : inner + "/";
    const TZipDirectory& dir = zip->Directory();
    std::vector<int> chosen;
    if (wholeFolder) {
        for (size_t i = 0; i < dir.size(); ++i)
            if (!dir[i].Header.IsDir && dir[i].Name.compare(0, prefix.size(), prefix) == 0 &&
                (!Options.Filter || Options.Filter->MatchesFilter(ExtractFileName(dir[i].Name))))
                chosen.push_back(static_cast<int>(i));
    }
    total = static_cast<unsigned>(wholeFolder ? chosen.size() : names.size());
    std::set<std::string> taken; // two entries never restore to one name unnoticed
    for (size_t n = 0; n < total && restoring_; ++n) {
        WaitWhilePaused();
        if (!restoring_)
            break;
        std::string name = wholeFolder ? dir[chosen[n]].Name : prefix + names[n];
        prompts_.ShowFile(name);
        Log("  ->  " + _("Restore: ") + name + _(" to ") + target_);
        std::string head = _("Error restoring file: ") + archive + ":" + name;
        int index = wholeFolder ? chosen[n] : IndexOfEntry(*zip, name);
        if (index < 0) {
            LogFileError(head, TransferErrorText(esError | ekNotFound));
            continue;
        }
        if (!taken.insert(name).second) {
            LogFileError(head, SafeFormat(_("Another entry was restored as \"%s\""), {name}));
            continue;
        }
        if (RestoreEntry(*zip, index, name, head))
            prompts_.ShowCounter(SafeFormat(_("%u of %u files restored"), {++restored, total}));
    }
    if (wholeFolder && restoring_)
        RestoreArchiveFolders(*zip, archive, prefix);
    Summary(restored, total);
}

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

void TRestoreRun::RunZipArchive(TFileTransferList& list, const std::string& target) {
    Begin(target);
    restoring_ = true;
    std::unique_ptr<TZipRead> zip;
    unsigned restored = 0;
    std::set<std::string> taken; // two entries never restore to one name unnoticed
    for (int i = 0; i < list.Count() && restoring_; ++i) {
        WaitWhilePaused();
        if (!restoring_)
            break;
        const TFileTransferInfo& info = list.GetFileTransferInfo(i);
        if (info.FType == ftZipName) {
            zip.reset();
            zip = OpenListedArchive(info.FSource);
        } else if (info.IsSelected && IsDirType(info.FType, true) && StaysInside(info.FDest)) {
            MakeFolder(AddPath(target_, info.FDest));
        } else if (info.IsSelected && info.FType == ftFile && zip) {
            prompts_.ShowFile(info.FSource);
            Log("  ->  " + _("Restore: ") + info.FSource + _(" to ") + target_);
            std::string head = _("Error restoring file: ") + info.FName;
            int index = ListedEntryIndex(*zip, info);
            if (index < 0)
                LogFileError(head, TransferErrorText(esError | ekNotFound));
            else if (!taken.insert(info.FDest).second)
                LogFileError(head,
                             SafeFormat(_("Another entry was restored as \"%s\""), {info.FDest}));
            else if (RestoreEntry(*zip, index, info.FDest, head))
                prompts_.ShowCounter(SafeFormat(_("%u files restored"), {++restored}));
        }
    }
    zip.reset();
    Log(CopiedText(restored) + " (" + ErrorsText(errorCount_) + ")");
    if (errorCount_ == 0)
        prompts_.ShowInformation(CopiedText(restored));
    else
        prompts_.ShowErrorDetails(
            caption_, SafeFormat(_("%u files copied - %u errors"), {restored, errorCount_}),
            errors_);
    Finish();
}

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
    if (info.DirIndex < dir.size() && dir[info.DirIndex].Name == info.FSource)
        return static_cast<int>(info.DirIndex);
    return IndexOfEntry(zip, info.FSource);
}

} // namespace tx
