/*
 * Moves a profile's mail folder to a folder the user picks and points profiles.ini at it. Run asks
 * for confirmation, requires Thunderbird to be closed, proposes Documents/Mail (creating it if
 * needed) and lets the user choose. It then removes an unused proposal, checks and creates the
 * target, moves the files with MoveFolder while keeping the window responsive, and on success
 * records the new folder. FProposed and FProposalCreated carry the proposal from ProposeFolder to
 * DropProposal.
 */
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "mailvor/FolderMove.h"
#include "mailvor/MailvorPrompts.h"
#include "mailvor/ProfileAction.h"
#include "mailvor/ProfilesIniUpdate.h"
#include "mailvor/ThunderbirdCheck.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"

#include <cerrno>
#include <unistd.h>

namespace tx {

namespace {

class TProfileMove {
public:
    TProfileMove(TProfileAction& action, TMailvorPrompts& prompts)
        : FAction(action), FMailDir(ExcludeTrailingPathDelimiter(action.Settings.MailDir)),
          FPrompts(prompts) {}

    bool Run();

private:
    void ProposeFolder();
    void DropProposal(const std::string& chosen);
    bool PrepareTarget(const std::string& folder);
    void ShowMoveError(const std::string& folder, int error);
    void Finish(const std::string& folder);

    TProfileAction& FAction;
    const std::string FMailDir;
    TMailvorPrompts& FPrompts;
    std::string FProposed;
    bool FProposalCreated = false;
};

bool TProfileMove::Run() {
    if (!FPrompts.AskYesNo(_("Move mail data of the selected profile to a different location?")))
        return false;
    if (!ThunderbirdClosed(FAction.ProcDir, _("to move mail data!"), _("cannot move mail data!"),
                           FPrompts))
        return false;
    ProposeFolder();
    std::string folder;
    bool chosen = FPrompts.SelectFolder(_("Select new mail folder"), FProposed,
                                        FAction.Profiles.MvApp() + "Profiles", folder);
    // The choice is trimmed before DropProposal and PrepareTarget compare it with other paths.
    folder = ExcludeTrailingPathDelimiter(folder);
    // This runs on cancel too, so an empty proposal created here does not stay behind.
    DropProposal(chosen ? folder : std::string());
    if (!chosen || !PrepareTarget(folder))
        return false;
    // MoveFolder returns 0 or an errno; on failure the source is still complete and the target
    // holds what it held before.
    int rc = MoveFolder(FMailDir, folder, [this] { FPrompts.ProcessEvents(); });
    if (rc != 0) {
        ShowMoveError(folder, rc);
        return false;
    }
    Finish(folder);
    return true;
}

void TProfileMove::ProposeFolder() {
    const std::string documents = KnownFolder(kfDocuments);
    FProposed = AddPath(documents, "Mail");
    // If the profile already lives in Documents/Mail, Documents itself is proposed instead.
    if (FProposed == FMailDir)
        FProposed = documents;
    if (!DirectoryExists(FProposed)) {
        // Only a folder created here is marked, so DropProposal never removes one that existed
        // before; if creation fails, Documents is proposed.
        FProposalCreated = ForceDirectories(FProposed) == 0;
        if (!FProposalCreated)
            FProposed = documents;
    }
}

// A proposed folder created here and not chosen goes again while it is empty.
void TProfileMove::DropProposal(const std::string& chosen) {
    if (FProposalCreated && chosen != FProposed && IsDirectoryEmpty(FProposed))
        ::rmdir(FProposed.c_str());
}

bool TProfileMove::PrepareTarget(const std::string& folder) {
    // Moving the profile into a folder of its own would copy it into itself.
    if (IsSubPath(folder, FMailDir) && folder != FMailDir) {
        ShowMoveError(folder, EINVAL);
        return false;
    }
    // A folder typed in the dialog that does not exist yet is created here, before the move.
    if (ForceDirectories(folder) != 0) {
        FPrompts.ShowError(SafeFormat(_("Could not create directory:\r\n\"%s\""), {folder}));
        return false;
    }
    if (folder == FMailDir) {
        FPrompts.ShowError(_("The source directory is the same as the destination directory") +
                           ":\r\n" + folder);
        return false;
    }
    return true;
}

void TProfileMove::ShowMoveError(const std::string& folder, int error) {
    FPrompts.ShowError(
        SafeFormat(_("Error moving mail data from \"%s\"\r\nto \"%s\""), {FMailDir, folder}) +
        "\r\n" + OsErrorMessage(error));
}

void TProfileMove::Finish(const std::string& folder) {
    // The old mail folder is created again, since MoveFolder leaves the source gone.
    ForceDirectories(FMailDir);
    TBackupSettings& settings = FAction.Settings;
    settings.MailDir = folder;
    FAction.Changed = true;
    // If profiles.ini was updated, the message shows the path as the profile list now gives it;
    // otherwise it shows the chosen folder.
    bool updated = UpdateProfilesIni(FAction.Profiles, settings.MailProfile, folder, FPrompts);
    std::string shown =
        updated ? FAction.Profiles.ProfileList().GetPathName(settings.MailProfile) : folder;
    FPrompts.ShowInfo(SafeFormat(_("Mail data successfully moved to:\r\n\"%s\""), {shown}));
}

} // namespace

bool MoveProfile(TProfileAction& action, TMailvorPrompts& prompts) {
    return TProfileMove(action, prompts).Run();
}

} // namespace tx
