#pragma once
// Everything the backup, restore and move logic asks or tells the user. The main window
// answers with the suite's dialogs, tests with scripted answers.

#include "mailvor/ProfilePrompts.h"

#include <string>
#include <vector>

namespace tx {

// A choice dialog: a question, a row of buttons followed by "Cancel", and optionally one
// check box.
struct TChoice {
    std::string Title;
    std::string Caption;
    std::vector<std::string> Buttons;
    std::string Option;   // the check box's text; empty: no check box
    bool Checked = false; // in: its first state; out: its state when the dialog closed
    int Focus = -1;       // the focused button; -1: "Cancel"
};

class TMailvorPrompts : public TProfilePrompts {
public:
    virtual bool AskYesNo(const std::string& text) = 0;
    // The index of the pressed button; -1 for "Cancel".
    virtual int Choose(TChoice& choice) = 0;
    // The folder dialog opened at 'start', with 'home' as its home folder; false when
    // cancelled, else the chosen folder in 'folder'.
    virtual bool SelectFolder(const std::string& title, const std::string& start,
                              const std::string& home, std::string& folder) = 0;
    // The password dialog for an existing password: true on OK with the entered password
    // as cipher bytes (Windows-1252) in 'pwd'; false when cancelled.
    virtual bool AskPassword(const std::string& title, const std::string& prompt,
                             std::string& pwd) = 0;
    // Asked while a labelled medium is missing: true to look again, false to give up.
    virtual bool RetryMedium(const std::string& message) = 0;
    // Lets the window handle its events while the engine runs or files are moved.
    virtual void ProcessEvents() {}
};

} // namespace tx
