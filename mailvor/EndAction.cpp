/*
 * Carries out the power action requested in the options. A log-off, shutdown, power-off or restart
 * takes precedence over standby or hibernate, and at most one of them runs. A non-zero result from
 * the platform call is shown together with its system error text.
 */
#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "mailvor/ForceRun.h"
#include "mailvor/MailvorPrompts.h"
#include "platform/PowerActions.h"
#include "platform/Translation.h"

namespace tx {

namespace {

// Any other mode maps to paNone, which RunEndAction treats as nothing to do.
TPowerAction DownAction(TDownMode mode) {
    switch (mode) {
    case dmLogOff:
        return paLogOff;
    case dmShutdown:
        return paShutdown;
    case dmPowerOff:
        return paPowerOff;
    case dmRestart:
        return paRestart;
    default:
        return paNone;
    }
}

TPowerAction SuspendAction(TSuspendMode mode) {
    switch (mode) {
    case smStandby:
        return paStandby;
    case smHibernate:
        return paHibernate;
    default:
        return paNone;
    }
}

void ShowFailure(const std::string& pattern, int error, TMailvorPrompts& prompts) {
    // The system text for the error code fills the pattern's %s, and the whole message is prefixed
    // with "  *** ".
    prompts.ShowError("  *** " + SafeFormat(pattern, {OsErrorMessage(error)}));
}

} // namespace

void RunEndAction(const TMailvorOptions& options, TMailvorPrompts& prompts) {
    if (TPowerAction down = DownAction(options.LogOffMode); down != paNone) {
        // "lockdown" locks the session first, so it stays locked should the shutdown fail.
        if (options.LockRequested)
            RunPowerAction(paLockScreen);
        if (int rc = RunPowerAction(down))
            ShowFailure(_("Error on shutting down or logging off!\r\n%s"), rc, prompts);
    } else if (TPowerAction suspend = SuspendAction(options.SuspendMode); suspend != paNone) {
        if (int rc = RunPowerAction(suspend))
            ShowFailure(_("Error on suspending system!\r\n%s"), rc, prompts);
    }
}

} // namespace tx
