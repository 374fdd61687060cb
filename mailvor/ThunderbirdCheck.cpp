/*
 * Asks the user through TMailvorPrompts to close a running Thunderbird before its data is touched.
 * It also supplies the main window caption that titles such questions.
 */
#include "mailvor/ThunderbirdCheck.h"

#include "mailvor/MailvorPrompts.h"
#include "mailvor/ProfileStorage.h"
#include "platform/Translation.h"

namespace tx {

std::string MainCaption() {
    return _("Backup and restore Thunderbird mail data");
}

bool ThunderbirdClosed(const std::string& procDir, const std::string& purpose,
                       const std::string& refusal, TMailvorPrompts& prompts) {
    if (!IsThunderbirdRunning(procDir))
        return true;
    TChoice choice;
    choice.Title = MainCaption();
    choice.Caption =
        _("Please close the running Thunderbird application\r\nand then click \"Continue\" ") +
        purpose;
    choice.Buttons = {_("Continue")};
    // Any negative answer from Choose counts as cancelled.
    if (prompts.Choose(choice) < 0)
        return false;
    // The check runs again because "Continue" can be clicked without closing Thunderbird.
    if (!IsThunderbirdRunning(procDir))
        return true;
    prompts.ShowError(_("Thunderbird is still running - ") + refusal);
    return false;
}

} // namespace tx
