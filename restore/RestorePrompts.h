#pragma once
// Everything a restore run or scan asks or tells the user. The window implements it with
// its dialogs and status controls; tests implement it with scripted answers.

#include <string>
#include <vector>

namespace tx {

enum TPasswordAnswer { paOk = 1, paCancel = 2, paSkip = 6 };

class RestorePrompts {
public:
    virtual ~RestorePrompts() = default;

    // The password dialog (caption, prompt text, whether "Skip" is offered); on paOk the
    // entered password is in password as the cipher takes it (Windows-1252 bytes, as the
    // password dialogs return it and password texts hold it).
    virtual TPasswordAnswer AskPassword(const std::string& caption, const std::string& prompt,
                                        bool withSkip, std::string& password) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    // The detail dialog of a run with errors.
    virtual void ShowErrorDetails(const std::string& title, const std::string& text,
                                  const std::vector<std::string>& details) = 0;

    // Status of a running restore or scan; the window shows them, tests may ignore them.
    virtual void ShowFile(const std::string& /*name*/) {}
    virtual void ShowCounter(const std::string& /*text*/) {}
    virtual void ShowStatus(const std::string& /*text*/) {}
    // Progress of the current file; called on the worker thread while a file is moved,
    // so the window hands it to its own thread.
    virtual void SetProgress(int /*percent*/) {}
    // True once the user pressed the stop button of the status window during a scan.
    virtual bool ScanStopped() { return false; }
    // Lets the window handle pending events (its stop and pause buttons among them).
    virtual void ProcessEvents() {}
};

} // namespace tx
