#pragma once
// The answers of an unattended run: nobody is there to read a message or answer a question.
// Every message and every question goes to the run's log file, to the system log (ident
// "Mailvor") and to standard error; questions get the answer that changes nothing, and
// any error makes the run a failure.

#include "mailvor/MailvorOptions.h"
#include "mailvor/MailvorPrompts.h"

#include <string>

namespace tx {

class TUnattendedPrompts : public TMailvorPrompts {
public:
    // Messages are appended to 'logFile' (created 0600; empty: no file).
    explicit TUnattendedPrompts(std::string logFile);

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

    // True once an error was reported or a question went unanswered.
    bool Failed() const { return FFailed; }
    const std::string& LogFile() const { return FLogFile; }

private:
    void Record(bool error, const std::string& text);

    std::string FLogFile;
    bool FFailed = false;
};

// The log file of unattended runs: "Mailvor.log" in the folder of the option "logdir",
// else in the folder where relative job logs lie.
std::string UnattendedLogPath(const TMailvorOptions& options);

} // namespace tx
