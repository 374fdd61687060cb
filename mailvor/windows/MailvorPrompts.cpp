#include "mailvor/windows/MailvorPrompts.h"

#include "mailvor/windows/MailvorMain.h"
#include "mailvor/windows/SelectProfileDlg.h"

namespace tx {

void TWindowProfilePrompts::ShowError(const std::string& text) {
    FForm.ShowError(text);
}

void TWindowProfilePrompts::ShowInfo(const std::string& text) {
    FForm.ShowInfo(text);
}

bool TWindowProfilePrompts::ChooseProfile(TProfileList& list, std::string& Name) {
    return FForm.SelectProfileDialog().Execute(FForm.DialogPos(), list, Name);
}

} // namespace tx
