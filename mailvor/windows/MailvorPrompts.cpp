/*
 * Carries out the main window's prompts with real dialogs at the window. Each TWindowPrompts
 * method passes its request to TMainForm or to a dialog function, placing the dialog at DialogPos
 * where one is given. The main window holds this object as its TMailvorPrompts and uses
 * TUnattendedPrompts instead in a "force" run. SelectFolderDialog is a free function that
 * SettleDestination also calls directly.
 */
#include "mailvor/windows/MailvorPrompts.h"

#include "dialogs/MsgDialogs.h"
#include "dialogs/PwdDlg.h"
#include "dialogs/SelectDlg.h"
#include "dialogs/ShellDirDlg.h"
#include "dialogs/VolumePrompts.h"
#include "formats/PathUtils.h"
#include "mailvor/windows/MailvorMain.h"
#include "mailvor/windows/SelectProfileDlg.h"

#include <QCoreApplication>

namespace tx {

void TWindowPrompts::ShowError(const std::string& text) {
    FForm.ShowError(text);
}

void TWindowPrompts::ShowInfo(const std::string& text) {
    FForm.ShowInfo(text);
}

bool TWindowPrompts::ChooseProfile(TProfileList& list, std::string& Name) {
    return FForm.SelectProfileDialog().Execute(FForm.DialogPos(), list, Name);
}

bool TWindowPrompts::AskYesNo(const std::string& text) {
    return ConfirmMessageAt(&FForm, FForm.DialogPos(), text);
}

int TWindowPrompts::Choose(TChoice& choice) {
    std::vector<DlgText> buttons(choice.Buttons.begin(), choice.Buttons.end());
    // The low byte names the focused button; one beyond the buttons is "Cancel".
    int preSelection = choice.Focus < 0 ? static_cast<int>(buttons.size()) : choice.Focus;
    if (choice.Checked)
        preSelection |= kChoiceOptionBit;
    int answer = ExecuteChoiceDialog(&FForm, choice.Title, choice.Caption, mtConfirmation, 0,
                                     buttons, choice.Option, 0, preSelection);
    // Any negative answer becomes -1, and choice.Checked is left as it was.
    if (answer < 0)
        return -1;
    // The check box state is read back only when an option text was given.
    if (!choice.Option.empty())
        choice.Checked = (answer & kChoiceOptionBit) != 0;
    // The option bit is masked off, so only the button index is returned.
    return answer & ~kChoiceOptionBit;
}

bool TWindowPrompts::SelectFolder(const std::string& title, const std::string& start,
                                  const std::string& home, std::string& folder) {
    return SelectFolderDialog(&FForm, title, start, home, folder);
}

bool TWindowPrompts::AskPassword(const std::string& title, const std::string& prompt,
                                 std::string& pwd) {
    // Only mrOk counts as an entered password.
    return InputPassword(&FForm, title, prompt, false, pwd) == mrOk;
}

bool TWindowPrompts::RetryMedium(const std::string& message) {
    // AskForMedium returns a callable, which is called at once with the message.
    return AskForMedium(&FForm)(message);
}

void TWindowPrompts::ProcessEvents() {
    // Lets the window repaint and handle its events while long work runs.
    QCoreApplication::processEvents();
}

// Hidden folders are offered (Thunderbird keeps its profiles in one), zip archives are
// files. The folder is given without its trailing "/", as jobs and settings store it.
bool SelectFolderDialog(QWidget* parent, const std::string& title, const std::string& start,
                        const std::string& home, std::string& folder) {
    // The dialog opens at 'start'; if it is cancelled, 'folder' keeps its value.
    std::string chosen = start;
    if (!ShowDirDialog(parent, title, true, true, home, chosen))
        return false;
    // "C:/Backup/" becomes "C:/Backup".
    folder = ExcludeTrailingPathDelimiter(chosen);
    return true;
}

} // namespace tx
