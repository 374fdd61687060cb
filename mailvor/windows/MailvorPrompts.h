#pragma once
// The questions and messages of the profile, backup, restore and move logic, answered by
// the main window with the suite's dialogs.

#include "mailvor/MailvorPrompts.h"

class QWidget;

namespace tx {

class TMainForm;

class TWindowPrompts : public TMailvorPrompts {
public:
    explicit TWindowPrompts(TMainForm& form) : FForm(form) {}

    void ShowError(const std::string& text) override;
    void ShowInfo(const std::string& text) override;
    bool ChooseProfile(TProfileList& list, std::string& Name) override;
    bool AskYesNo(const std::string& text) override;
    int Choose(TChoice& choice) override;
    bool SelectFolder(const std::string& title, const std::string& start, const std::string& home,
                      std::string& folder) override;
    bool AskPassword(const std::string& title, const std::string& prompt,
                     std::string& pwd) override;
    bool RetryMedium(const std::string& message) override;
    void ProcessEvents() override;

private:
    TMainForm& FForm;
};

// The program's folder dialog over 'parent', opened at 'start' with 'home' as its home
// folder; false when cancelled, else the chosen folder in 'folder'.
bool SelectFolderDialog(QWidget* parent, const std::string& title, const std::string& start,
                        const std::string& home, std::string& folder);

} // namespace tx
