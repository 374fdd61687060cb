#pragma once
// The profile logic's questions and messages, answered by the main window's dialogs.

#include "mailvor/ProfilePrompts.h"

namespace tx {

class TMainForm;

class TWindowProfilePrompts : public TProfilePrompts {
public:
    explicit TWindowProfilePrompts(TMainForm& form) : FForm(form) {}

    void ShowError(const std::string& text) override;
    void ShowInfo(const std::string& text) override;
    bool ChooseProfile(TProfileList& list, std::string& Name) override;

private:
    TMainForm& FForm;
};

} // namespace tx
