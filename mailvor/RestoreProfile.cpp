/*
 * Runs the restore of the selected profile as one sequence of steps sharing a TRestoreSequence's
 * state. It finds the profile's copy in the backup, settles the target folder and whether to clear
 * it, and gets the password an encrypted copy needs. It then writes the job, waits for Thunderbird
 * to be closed and runs the engine. Every question comes before the job is written, so a cancel at
 * any prompt ends the restore with nothing touched. When the data went to another folder, the
 * settings and profiles.ini are pointed at it.
 */
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/IniFileUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/TxUtils.h"
#include "mailvor/MailvorPrompts.h"
#include "mailvor/ProfileAction.h"
#include "mailvor/ProfileSelection.h"
#include "mailvor/ProfileStorage.h"
#include "mailvor/ProfilesIniUpdate.h"
#include "mailvor/RestoreJob.h"
#include "mailvor/ThunderbirdCheck.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"

namespace tx {

namespace {

class TRestoreSequence {
public:
    TRestoreSequence(TProfileAction& action, TMailvorPrompts& prompts)
        : FAction(action), FSettings(action.Settings), FPrompts(prompts) {}

    bool Run();

private:
    std::string ShownProfile() const {
        return FAction.Profiles.ProfileList().GetProfileName(FSettings.MailProfile);
    }
    std::string NoDataMessage(const std::string& folder) const {
        return SafeFormat(_("No Thunderbird data found in \"%s\"!"), {folder});
    }
    bool FindSource();
    bool SourceFromBackupInfo(const std::string& infoFile);
    bool SelectSource(const std::string& from);
    bool ChooseTarget();
    int AskTarget(const std::string& caption, const std::string& option, int focus);
    bool SelectOtherTarget();
    bool Overlaps(const std::string& folder) const;
    void ShowOverlap(const std::string& folder);
    bool SettlePassword();
    bool RunEngine();

    TProfileAction& FAction;
    TBackupSettings& FSettings;
    TMailvorPrompts& FPrompts;
    std::string FBackupFolder; // the expanded backup folder, with "/"
    std::string FSource;       // the profile's copy in the backup
    TStorageForm FForm = sfNone;
    std::string FTarget;
    bool FClearDest = true;
    bool FOtherTarget = false;
    std::string FPassword; // cipher bytes; empty for a backup that is not encrypted
};

bool TRestoreSequence::Run() {
    std::string mailDir;
    // CheckProfile scans profiles.ini again. The MailDir it yields is stored at once because
    // FindSource compares it with the backup's record and builds the source path from it.
    if (!CheckProfile(FAction.Profiles, FSettings.MailProfile, ShownProfile(), mailDir, FPrompts))
        return false;
    FSettings.MailDir = mailDir;
    // The trailing separator lets the info file's name be appended directly.
    FBackupFolder = IncludeTrailingPathDelimiter(
        ExpandDatePlaceholders(FSettings.RealDir, FSettings.BackupCount));
    if (!FindSource() || !ChooseTarget() || !SettlePassword())
        return false;
    TRestoreJobData job{
        FSource,           FTarget,  FClearDest, FForm, FSettings.LogKind, FAction.Options.LogDir,
        FSettings.DriveId, FPassword};
    if (!WriteRestoreJob(FAction.JobFile, job, FPrompts))
        return false;
    // Closing Thunderbird is asked for last, just before the engine starts; when it stays open,
    // the restore stops with the job already written.
    if (!ThunderbirdClosed(FAction.ProcDir, _("to start the restore!"), _("restore aborted!"),
                           FPrompts))
        return false;
    if (!RunEngine())
        return false;
    // Only a target other than the profile's own folder changes where the profile lives, so only
    // then are the settings and profiles.ini pointed at it.
    if (FOtherTarget) {
        FSettings.MailDir = FTarget;
        FAction.Changed = true;
        UpdateProfilesIni(FAction.Profiles, FSettings.MailProfile, FTarget, FPrompts);
    }
    return true;
}

bool TRestoreSequence::FindSource() {
    const std::string infoFile = FBackupFolder + "bu-profiles.ini";
    if (FileExists(infoFile))
        return SourceFromBackupInfo(infoFile);
    if (!FPrompts.AskYesNo(_("Could not find backup information for selected profile!\r\n"
                             "Select backup directory manually?")))
        return false;
    // Browsing starts from the nearest existing folder of where the info file was expected.
    return SelectSource(infoFile);
}

bool TRestoreSequence::SourceFromBackupInfo(const std::string& infoFile) {
    std::string stored =
        TUnicodeIniFile::CreateForRead(infoFile).ReadString(FSettings.MailProfile, "Path", "");
    // The backup records each profile's folder at backup time. A different current folder means
    // profiles.ini changed since then, so the user must confirm.
    if (ExcludeTrailingPathDelimiter(stored) != ExcludeTrailingPathDelimiter(FSettings.MailDir) &&
        !FPrompts.AskYesNo(SafeFormat(_("Thunderbird configuration was changed since last "
                                        "backup!\r\nRestore data of profile \"%s\" anyway?"),
                                      {ShownProfile()})))
        return false;
    FSource = ProfileBackupFolder(FBackupFolder, FSettings.DriveId, FSettings.MailDir);
    if (!DirectoryExists(FSource)) {
        if (!FPrompts.AskYesNo(SafeFormat(
                _("Could not find backup directory \"%s\"!\r\nRestore from another directory?"),
                {FSource})))
            return false;
        return SelectSource(FSource);
    }
    FForm = FindStorageForm(FSource);
    if (FForm != sfNone)
        return true;
    // Restoring from a folder without mail data would only empty the profile.
    FPrompts.ShowError(NoDataMessage(FSource));
    return SelectSource(FSource);
}

bool TRestoreSequence::SelectSource(const std::string& from) {
    const std::string home = StripPlaceholders(FSettings.RealDir);
    // Only an absolute path can serve as the start; otherwise browsing begins in the backup folder
    // with its placeholders removed.
    std::string start =
        !from.empty() && from[0] == PathDelim ? NearestExistingDirectory(from, home) : home;
    for (;;) {
        std::string folder;
        if (!FPrompts.SelectFolder(_("Select directory from which to restore files"), start, home,
                                   folder))
            return false;
        FForm = FindStorageForm(folder);
        if (FForm != sfNone) {
            FSource = folder;
            return true;
        }
        FPrompts.ShowError(NoDataMessage(folder));
        // After a folder without data, the dialog opens again at that folder; only a cancel leaves
        // the loop.
        start = folder;
    }
}

bool TRestoreSequence::ChooseTarget() {
    FTarget = FSettings.MailDir;
    // A missing profile folder is created so it can be restored into; a nonzero result from
    // ForceDirectories is taken as failure.
    if (!DirectoryExists(FTarget) && ForceDirectories(FTarget) != 0) {
        FPrompts.ShowError(SafeFormat(_("Could not create directory:\r\n\"%s\""), {FTarget}));
        return false;
    }
    // Focus 1 puts the focus on "Continue".
    int answer = AskTarget(SafeFormat(_("Restoring mail data to \"%s\" will overwrite all "
                                        "existing mails of profile \"%s\"!"),
                                      {FTarget, ShownProfile()}),
                           _("Clear mail profile completely prior to restoring"), 1);
    if (answer < 0)
        return false;
    if (answer == 0)
        return SelectOtherTarget();
    // Unlike the other-folder choice, an overlap with the profile's own folder ends the restore
    // instead of asking again.
    if (!Overlaps(FTarget))
        return true;
    ShowOverlap(FTarget);
    return false;
}

// The choice between the target and another folder: -1 stop, 0 another folder, 1 the
// target. Its check box (ticked at first) decides whether the target is cleared first.
int TRestoreSequence::AskTarget(const std::string& caption, const std::string& option, int focus) {
    TChoice choice;
    choice.Title = _("Restore mail data from: ") + FBackupFolder;
    choice.Caption = caption;
    choice.Buttons = {_("Other directory"), _("Continue")};
    choice.Option = option;
    choice.Checked = true;
    choice.Focus = focus;
    int answer = FPrompts.Choose(choice);
    // The check box's state is kept whichever button ends the dialog, even on a cancel.
    FClearDest = choice.Checked;
    return answer;
}

bool TRestoreSequence::SelectOtherTarget() {
    const std::string documents = KnownFolder(kfDocuments);
    std::string start = documents;
    for (;;) {
        std::string folder;
        if (!FPrompts.SelectFolder(_("Select directory to which to restore files"), start,
                                   documents, folder))
            return false;
        start = folder;
        // An empty folder is taken without asking, so FClearDest keeps what the first dialog set.
        // Focus 0 proposes picking yet another folder.
        int answer =
            IsDirectoryEmpty(folder)
                ? 1
                : AskTarget(SafeFormat(_("The selected directory \"%s\" is not empty!"), {folder}),
                            _("Clear directory completely prior to restoring?"), 0);
        if (answer < 0)
            return false;
        // An overlap or the answer "Other directory" opens the folder dialog again, starting at
        // the folder just picked.
        if (answer == 1 && Overlaps(folder)) {
            ShowOverlap(folder);
        } else if (answer == 1) {
            FTarget = ExcludeTrailingPathDelimiter(folder);
            // Picking the profile's own folder, for example "/home/u/p/" for MailDir "/home/u/p",
            // leaves FOtherTarget false, so profiles.ini is not touched.
            FOtherTarget = FTarget != ExcludeTrailingPathDelimiter(FSettings.MailDir);
            return true;
        }
    }
}

// A target inside the backup copy would have the restore overwrite the very files it
// restores from; a target that holds the copy would lose it when it is cleared first.
bool TRestoreSequence::Overlaps(const std::string& folder) const {
    return IsSubPath(folder, FSource) || (FClearDest && IsSubPath(FSource, folder));
}

void TRestoreSequence::ShowOverlap(const std::string& folder) {
    FPrompts.ShowError(_("The source directory is the same as the destination directory") +
                       ":\r\n" + folder);
}

// The engine restores unattended: without the password it would leave the copies of an
// encrypted backup unreadable (and a cleared profile empty). The job's fixed password
// serves; else the user gives it now, before anything is touched.
bool TRestoreSequence::SettlePassword() {
    // A fixed password in the settings wins, and then no question is asked.
    if (FSettings.FixPassword)
        FPassword = FSettings.CryptPwd;
    // The copy itself is checked as well, since it may be encrypted even when the settings do not
    // say so.
    if (!FPassword.empty() || (!FSettings.EncryptFiles && !IsEncryptedCopy(FSource)))
        return true;
    const std::string prompt =
        SafeFormat(_("Password for the encrypted backup of profile \"%s\":"), {ShownProfile()});
    // An empty answer counts as none, so the question repeats until a password is given or the
    // user cancels.
    while (FPassword.empty()) {
        if (!FPrompts.AskPassword(_("Restore mail data from: ") + FBackupFolder, prompt, FPassword))
            return false;
    }
    return true;
}

bool TRestoreSequence::RunEngine() {
    if (FAction.EnginePath.empty()) {
        FPrompts.ShowError(EngineNotFoundMessage());
        return false;
    }
    // The callback lets the window handle its events while the engine runs.
    TEngineResult result = ExecuteEngine(
        EngineCommandLine(FAction.EnginePath, FAction.JobFile, {"hide", "prompt:wait", "restore"}),
        [this] { FPrompts.ProcessEvents(); });
    std::string message = EngineResultMessage(result);
    // An empty message from EngineResultMessage means the engine reported success.
    if (message.empty())
        return true;
    FPrompts.ShowError(message);
    return false;
}

} // namespace

bool RestoreProfile(TProfileAction& action, TMailvorPrompts& prompts) {
    // Each call builds a fresh sequence, so no choice carries over from an earlier restore.
    return TRestoreSequence(action, prompts).Run();
}

} // namespace tx
