#include "mailvor/windows/MailvorPrompts.h"

#include "dialogs/MsgDialogs.h"
#include "dialogs/PwdDlg.h"
#include "dialogs/SelectDlg.h"
#include "dialogs/VolumePrompts.h"
#include "mailvor/windows/MailvorMain.h"
#include "mailvor/windows/SelectProfileDlg.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QUrl>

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
    if (answer < 0)
        return -1;
    if (!choice.Option.empty())
        choice.Checked = (answer & kChoiceOptionBit) != 0;
    return answer & ~kChoiceOptionBit;
}

bool TWindowPrompts::SelectFolder(const std::string& title, const std::string& start,
                                  const std::string& home, std::string& folder) {
    return SelectFolderDialog(&FForm, title, start, home, folder);
}

bool TWindowPrompts::AskPassword(const std::string& title, const std::string& prompt,
                                 std::string& pwd) {
    return InputPassword(&FForm, title, prompt, false, pwd) == mrOk;
}

bool TWindowPrompts::RetryMedium(const std::string& message) {
    return AskForMedium(&FForm)(message);
}

void TWindowPrompts::ProcessEvents() {
    QCoreApplication::processEvents();
}

bool SelectFolderDialog(QWidget* parent, const std::string& title, const std::string& start,
                        const std::string& home, std::string& folder) {
    QFileDialog dialog(parent, QString::fromStdString(title), QString::fromStdString(start));
    dialog.setObjectName("SelectFolderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!home.empty()) {
        QList<QUrl> places = dialog.sidebarUrls();
        places.prepend(QUrl::fromLocalFile(QString::fromStdString(home)));
        dialog.setSidebarUrls(places);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().constFirst().toStdString();
    return !folder.empty();
}

} // namespace tx
