/*
 * Stands in for the user in tests of the backup, restore and move logic. Each prompt takes its
 * answer from the front of a queue that the test fills beforehand. Every prompt except
 * ChooseProfile appends a line to Log, so a test can check both the answers used and the order in
 * which prompts came. When a queue is empty, the prompt records a non-fatal gtest failure and
 * answers as if cancelled. ChooseProfile is always a test failure here, and RetryMedium always
 * declines.
 */
#pragma once
// Scripted answers for the backup, restore and move logic, with a record of everything
// it asked and told, in order.

#include "mailvor/MailvorPrompts.h"

#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tx::test {

class ScriptedMailvorPrompts : public TMailvorPrompts {
public:
    // One scripted answer to Choose: the button index to return and, optionally, the check box
    // state to write back into the offered choice.
    struct TAnswer {
        int Button;                  // -1: "Cancel"
        std::optional<bool> Checked; // the check box's state when closing; none: untouched
    };

    std::deque<bool> YesNo;
    std::deque<TAnswer> Choices;
    std::deque<std::optional<std::string>> Folders;   // nullopt: the dialog is cancelled
    std::deque<std::optional<std::string>> Passwords; // nullopt: the dialog is cancelled
    std::vector<std::string> Errors;
    std::vector<std::string> Infos;
    // Copies of every choice as the code offered it, taken before a scripted Checked value is
    // applied.
    std::vector<TChoice> Offered;
    // The start folder of each folder dialog, in call order.
    std::vector<std::string> FolderStarts;
    std::vector<std::string> Log; // one line per prompt: its kind and text

    void ShowError(const std::string& text) override {
        Errors.push_back(text);
        Log.push_back("error: " + text);
    }
    void ShowInfo(const std::string& text) override {
        Infos.push_back(text);
        Log.push_back("info: " + text);
    }
    bool ChooseProfile(TProfileList&, std::string&) override {
        ADD_FAILURE() << "unexpected profile choice";
        return false;
    }
    bool AskYesNo(const std::string& text) override {
        // Logged before the queue is checked, so an unexpected question still shows in Log.
        Log.push_back("ask: " + text);
        if (YesNo.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        bool answer = YesNo.front();
        YesNo.pop_front();
        return answer;
    }
    int Choose(TChoice& choice) override {
        Offered.push_back(choice);
        Log.push_back("choose: " + choice.Caption);
        if (Choices.empty()) {
            ADD_FAILURE() << "unexpected choice: " << choice.Caption;
            return -1;
        }
        TAnswer answer = Choices.front();
        Choices.pop_front();
        // Writing into the caller's choice is how a test ticks or clears the box.
        if (answer.Checked)
            choice.Checked = *answer.Checked;
        return answer.Button;
    }
    bool SelectFolder(const std::string& title, const std::string& start, const std::string&,
                      std::string& folder) override {
        Log.push_back("folder: " + title);
        FolderStarts.push_back(start);
        if (Folders.empty()) {
            ADD_FAILURE() << "unexpected folder dialog: " << title;
            return false;
        }
        std::optional<std::string> answer = Folders.front();
        Folders.pop_front();
        // On cancel the caller's folder string is left as it was; AskPassword treats pwd the same
        // way.
        if (answer)
            folder = *answer;
        return answer.has_value();
    }
    bool AskPassword(const std::string& title, const std::string& prompt,
                     std::string& pwd) override {
        Log.push_back("password: " + title + " / " + prompt);
        if (Passwords.empty()) {
            ADD_FAILURE() << "unexpected password dialog: " << prompt;
            return false;
        }
        std::optional<std::string> answer = Passwords.front();
        Passwords.pop_front();
        if (answer)
            pwd = *answer;
        return answer.has_value();
    }
    bool RetryMedium(const std::string& message) override {
        Log.push_back("medium: " + message);
        // Declining means the code under test never waits for a medium to be inserted.
        return false;
    }
};

} // namespace tx::test
