/*
 * Restores a chosen list of files from one source folder, or from a folder inside an archive, into
 * the target. RunSelectedFiles checks the source and the selection and prepares the target, then
 * passes each name to RestoreSelectedFile. It stops as soon as restoring_ is cleared.
 * RestoreSelectedFile maps the stored name, refuses names that lead out of the target, applies the
 * overwrite rule and makes the folder. RestoreStoredFile then does the transfer, and Settle
 * decides whether the file counts as restored.
 */
#include "restore/run/RestoreRun.h"

#include "formats/ArchivePath.h"
#include "formats/FileErrors.h"
#include "formats/FileTimes.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "restore/FolderListing.h"
#include "restore/run/PartFile.h"
#include "restore/run/StoredFileInfo.h"

namespace tx {

void TRestoreRun::RunSelectedFiles(const std::string& source, const std::vector<std::string>& names,
                                   const std::string& target) {
    // Begin and Finish enclose every branch below, including the early error messages.
    Begin(target);
    std::string archive, inner;
    // A source inside an archive is split into the archive file and its inner path, and it is not
    // checked as a directory.
    bool inArchive = SplitArchivePath(source, archive, inner);
    if (!inArchive && !DirectoryExists(source)) {
        prompts_.ShowError(SafeFormat(_("Directory \"%s\" not found!"), {source}));
    } else if (names.empty()) {
        prompts_.ShowError(_("No files selected!"));
    } else if (PrepareTarget(false)) {
        restoring_ = true;
        if (inArchive) {
            // Archive sources go to RestoreFromArchive with the selected names and false; no
            // Summary is shown on this path.
            RestoreFromArchive(archive, inner, names, false);
        } else {
            unsigned restored = 0;
            for (const std::string& name : names) {
                // A cancel that arrives during a pause clears restoring_, which is checked before
                // the next file starts.
                WaitWhilePaused();
                if (!restoring_)
                    break;
                RestoreSelectedFile(source, name, static_cast<unsigned>(names.size()), restored);
            }
            // The total is the number of selected names, so skipped, refused or failed files lower
            // only the restored figure.
            Summary(restored, static_cast<unsigned>(names.size()));
        }
    }
    Finish();
}

void TRestoreRun::RestoreSelectedFile(const std::string& source, const std::string& name,
                                      unsigned total, unsigned& restored) {
    // With one file an error goes straight to a message; with several, each error adds a header
    // line and an indented text to errors_, and the run goes on.
    bool single = total == 1;
    std::string path = AddPath(source, name);
    prompts_.ShowFile(name);
    Log(_("Restore: ") + path + _(" to ") + target_);
    auto fail = [&](const std::string& text) {
        Log("  *** " + text);
        ++errorCount_;
        if (single) {
            prompts_.ShowError(text);
        } else {
            errors_.push_back(_("Error restoring file: ") + path);
            errors_.push_back("   " + text);
        }
    };
    // A link is logged and skipped, and it counts neither as restored nor as an error.
    if (IsReparsePoint(path)) {
        Log("   => " + SafeFormat(_("Symbolic link not restored: %s"), {path}));
        return;
    }
    // Copy extensions are mapped away only when the file's header is one of ours; a user's own
    // "x.gz" keeps its name and is copied as it is.
    TMappedName mapped = MapStoredFile(path, name, Options.UnpackGz, Options.UnpackZip);
    TStoredFileInfo stored;
    // A gzip copy takes the name stored in its header; an empty stored name keeps the mapped name.
    if (mapped.Compressed && ExamineGzipCopy(path, stored)) {
        mapped.Encrypted = stored.Encrypted;
        if (!stored.Name.empty())
            mapped.Name = stored.Name;
    } else if (mapped.ZipCompressed) {
        // MapStoredFile keeps ZipCompressed only when the file is not another archive, so any kind
        // other than a single-file copy here is an unreadable copy.
        if (ExamineZipCopy(path, stored) != zkSingleFileCopy) {
            fail(TransferErrorText(esError | ekHeader));
            return;
        }
        mapped.Name = stored.Name;
        mapped.Encrypted = stored.Encrypted;
    }
    // The name comes from inside the stored file: it must not lead out of the target.
    if (!StaysInside(mapped.Name)) {
        fail(SafeFormat(_("Illegal file name \"%s\" refused"), {mapped.Name}));
        return;
    }
    std::string dest = AddPath(target_, mapped.Name);
    // When the overwrite rule refuses, the file is logged and not counted, but it raises no error.
    if (!OverwriteRuleFor(dest, path)) {
        Log("   => " + _("An existing file was not overwritten"));
        return;
    }
    if (MakeFolder(ExtractFileDir(dest)) != 0) {
        fail(TransferErrorText(esError | ekCreateDir));
        return;
    }
    uint32_t code = 0;
    // -1 marks the stored size as unknown, so RestoreStoredFile never runs this file in place as a
    // small one.
    TFileOutcome outcome = RestoreStoredFile(path, dest, mapped.Compressed, mapped.ZipCompressed,
                                             mapped.Encrypted, -1, code);
    // Only a failure calls fail; a cancel clears restoring_ and ends the loop in RunSelectedFiles;
    // a skip neither counts nor errors.
    if (Settle(outcome, [&] { fail(TransferErrorText(code)); })) {
        ++restored;
        prompts_.ShowCounter(SafeFormat(_("%u of %u files restored"), {restored, total}));
    }
}

} // namespace tx
