#pragma once
// What the profile logic needs from the user: messages and the choice among profiles.
// The main window answers with its dialogs, tests with scripted answers.

#include "mailvor/ProfileList.h"

#include <string>

namespace tx {

class TProfilePrompts {
public:
    virtual ~TProfilePrompts() = default;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowInfo(const std::string& text) = 0;
    // Lets the user pick a profile; Name is the proposed key in and the chosen key out.
    // False when the user cancelled.
    virtual bool ChooseProfile(TProfileList& list, std::string& Name) = 0;
};

} // namespace tx
