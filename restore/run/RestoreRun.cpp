/*
 * Holds the run-wide steps shared by every kind of restore run. Begin resets the log, errors and
 * folder memory before a run, and Finish releases the queue, folder, password and cipher
 * afterwards, then writes the log file. In between, the run logic uses the overwrite checks, error
 * recording, window serving and password prompt. The overwrite checks depend on target_ and on
 * lastFolder_ and lastFolderMade_, which MakeFolder records.
 */
#include "restore/run/RestoreRun.h"
#include "restore/run/FileQueue.h"
#include "restore/run/PartFile.h"
#include "restore/run/RunTexts.h"

#include "formats/AesLib.h"
#include "formats/FileAttributes.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace tx {

using Internal::ErrorsText;
namespace {

// Uses the locale's date and time formats (%x %X) for the log's start line.
std::string NowText() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char buf[64];
    strftime(buf, sizeof buf, "%x %X", &local);
    return buf;
}

} // namespace

TRestoreRun::TRestoreRun(RestorePrompts& prompts, std::string caption, std::string title)
    : prompts_(prompts), caption_(std::move(caption)), title_(std::move(title)) {}

TRestoreRun::~TRestoreRun() = default;

void TRestoreRun::Begin(const std::string& target) {
    log_.clear();
    errors_.clear();
    errorCount_ = 0;
    Log(title_);
    Log("  ==> " + _("Start: ") + NowText());
    // The trailing delimiter lets Staged test dest by plain prefix and cut the relative part at
    // target_.size().
    target_ = IncludeTrailingPathDelimiter(target);
    createdDirs_.clear();
    lastFolder_.clear();
    lastFolderMade_ = false;
    paused_ = false;
    eventsHandled_ = std::chrono::steady_clock::now();
}

void TRestoreRun::Finish() {
    // Queued files hold their folder through Hold, so closing folder_ afterwards does not pull the
    // folder from under them.
    queue_.reset();
    folder_.Close();
    restoring_ = false;
    paused_ = false;
    // Clearing the password means the next run asks for it again.
    cryptPwd_.clear();
    decryption_.reset();
    // The whole log is written at the end of each run, replacing the file; only the write is
    // checked.
    if (!LogFile.empty()) {
        std::ofstream out(LogFile, std::ios::binary | std::ios::trunc);
        for (const std::string& line : log_)
            out << line << '\n';
        if (!out)
            prompts_.ShowError(SafeFormat(_("Error writing to \"%s\""), {LogFile}));
    }
    prompts_.ShowFile("");
    prompts_.SetProgress(0);
}

void TRestoreRun::Stop() {
    restoring_ = false;
    paused_ = false;
    CancelWorkers();
}

void TRestoreRun::RefuseTargetInside(const std::string& target) {
    std::string text =
        SafeFormat(_("The destination directory lies inside the source directory: %s"), {target});
    Log("  *** " + text);
    ++errorCount_;
    errors_.push_back(text);
    prompts_.ShowError(text);
}

void TRestoreRun::Abort(const std::string& text) {
    Log("  *** " + text);
    ++errorCount_;
    errors_.push_back(text);
    restoring_ = false;
}

void TRestoreRun::ServeWindow() {
    auto now = std::chrono::steady_clock::now();
    // Events are handled at most once per 50 ms, so calling this for every small file costs
    // little.
    if (now - eventsHandled_ >= std::chrono::milliseconds(50)) {
        prompts_.ProcessEvents();
        eventsHandled_ = now;
    }
}

void TRestoreRun::WaitWhilePaused() {
    // Files that each take less than the worker's wait never serve the window themselves:
    // it is served here between files, so that pause and stop are seen in any run.
    ServeWindow();
    // Stop clears restoring_, which also ends the pause loop.
    while (paused_ && restoring_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        prompts_.ProcessEvents();
    }
}

bool TRestoreRun::OverwriteRule(const std::string& dest, int64_t storedUnix) {
    // When nothing needs looking up, the file is always overwritten.
    if (!LooksForExisting(dest))
        return true;
    // Example: with target_ "/stage/" and dest "/stage/a/b.txt", the file compared is
    // CompareTarget joined with "a/b.txt".
    std::string existing =
        Staged(dest) ? AddPath(Options.CompareTarget, dest.substr(target_.size())) : dest;
    return tx::OverwriteRule(Options.Overwrite, existing, storedUnix);
}

bool TRestoreRun::Staged(const std::string& dest) const {
    return !Options.CompareTarget.empty() && dest.compare(0, target_.size(), target_) == 0;
}

bool TRestoreRun::LooksForExisting(const std::string& dest) const {
    // "Always" only looks for the existing file to clear its read-only attribute before it
    // is replaced; in a folder this run made, there is none of the user's to look for.
    return Options.Overwrite.Mode != omAlways || Staged(dest) || !lastFolderMade_ ||
           ExcludeTrailingPathDelimiter(ExtractFileDir(dest)) != lastFolder_;
}

bool TRestoreRun::OverwriteRuleFor(const std::string& dest, const std::string& stored) {
    bool timed = Options.Overwrite.Mode == omOlder;
    // The stored file is only read for "Older"; every other mode gets 0.
    return OverwriteRule(dest, timed ? Internal::StoredFileTime(stored) : 0);
}

bool TRestoreRun::PrepareTarget(bool askNotEmpty) {
    struct stat st {};
    // A missing target is created after a yes; an existing one is only checked for contents when
    // askNotEmpty is set.
    if (stat(target_.c_str(), &st) != 0) {
        if (!prompts_.AskYesNo(_("Destination directory not found - create?")))
            return false;
        if (MakeFolder(target_) != 0) {
            prompts_.ShowError(TransferErrorText(esError | ekCreateDir));
            return false;
        }
        return true;
    }
    if (askNotEmpty && !IsDirectoryEmpty(target_))
        return prompts_.AskYesNo(_("Destination directory not empty - start restore anyway?"));
    return true;
}

void TRestoreRun::AddFileError(const std::string& head, const std::string& text) {
    // errorCount_ counts the file once, while errors_ gets two lines: the head and the indented
    // text.
    ++errorCount_;
    errors_.push_back(head);
    errors_.push_back("   " + text);
}

void TRestoreRun::LogFileError(const std::string& head, const std::string& text) {
    Log("  *** " + text);
    AddFileError(head, text);
}

void TRestoreRun::Summary(unsigned restored, unsigned total) {
    Log(SafeFormat(_("%u of %u files restored"), {restored, total}) + " (" +
        ErrorsText(errorCount_) + ")");
    if (errorCount_ == 0)
        prompts_.ShowInformation(SafeFormat(_("%u of %u files restored"), {restored, total}));
    else if (!errors_.empty()) // a single file's error was shown already
        prompts_.ShowErrorDetails(
            caption_, SafeFormat(_("%u files copied - %u errors"), {restored, errorCount_}),
            errors_);
}

TPasswordAnswer TRestoreRun::EnsurePassword(const std::string& shownName, bool invalid,
                                            bool withSkip) {
    // A known password is reused for every file until one proves invalid. An empty answer is
    // stored, but being empty it leads to another prompt for the next file.
    if (!cryptPwd_.empty() && !invalid)
        return paOk;
    std::string prompt =
        invalid ? SafeFormat(_("The password entered for\r\n%s\r\nis invalid! Please try again!"),
                             {shownName})
                : SafeFormat(_("To restore encrypted file:\r\n%s\r\nrequires a password!"),
                             {ShortenPathForDisplay(shownName, 50)});
    std::string entered;
    TPasswordAnswer answer = prompts_.AskPassword(caption_, prompt, withSkip, entered);
    if (answer == paOk)
        cryptPwd_ = entered;
    return answer;
}

} // namespace tx
