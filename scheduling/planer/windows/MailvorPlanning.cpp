/*
 * Offers two ways to start a Mailvor backup for one mail profile: a desktop shortcut and a Windows
 * scheduled task. Both pass the profile key first, followed by the options from TMailvorPlanning.
 * OptionText joins those options into switch text for the task's command line, while the shortcut
 * path splits the edited option text back into separate arguments. PlanMailvorTask first looks for
 * an existing task for the profile and lets the user run, edit or remove it before the wizard
 * opens.
 */
#include "scheduling/planer/windows/MailvorPlanning.h"

#include "dialogs/MsgDialogs.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/CommandLine.h"
#include "platform/Translation.h"
#include "scheduling/WinTask.h"
#include "scheduling/planer/OptionWords.h"
#include "scheduling/planer/windows/DesktopIconDlg.h"
#include "scheduling/planer/windows/TaskSchedDlg.h"

#include <QInputDialog>

#include <cstring>

namespace tx {

namespace {

// Concatenates SwitchText of each option in order; an empty list gives an empty string.
std::string OptionText(const std::vector<std::string>& options) {
    std::string text;
    for (const std::string& option : options)
        text += SwitchText(option);
    return text;
}

// "Run", "Edit" or "Remove" for an existing task; -1 when the choice was cancelled.
int ChooseTaskAction(QWidget* parent, const std::string& profile, const std::string& status) {
    const QStringList actions = {QString::fromStdString(_("Run")),
                                 QString::fromStdString(_("Edit")),
                                 QString::fromStdString(_("Remove"))};
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QString::fromStdString(_("Scheduled task for mail profile: ") + profile),
        QString::fromStdString(status), actions, 1, false, &ok);
    // The list is not editable, so a confirmed choice is one of the three entries, with index 0, 1
    // or 2. The preselected entry, index 1, is Edit.
    return ok ? static_cast<int>(actions.indexOf(chosen)) : -1;
}

} // namespace

void CreateMailvorShortcut(QWidget* parent, const TMailvorPlanning& p,
                           const TShortcutCommandRunner& runner) {
    // The shortcut name comes from the job file, so without one nothing is shown. For example, a
    // job "C:\Jobs\Default.buj" gives "Backup Default".
    if (p.JobName.empty())
        return;
    TShortcutRequest request{"Backup " + RemoveExtension(ExtractFileName(p.JobName)), p.Description,
                             OptionText(p.Options), -1};
    if (!ExecuteDesktopIconDialog(parent, _("Create Desktop shortcut to start backup"),
                                  p.ProfileKey, request))
        return;
    // Asks before overwriting an existing shortcut file; answering no leaves it unchanged.
    if (FileExists(DesktopShortcutPath(request.Shortcut)) &&
        !ConfirmMessage(
            parent, SafeFormat(_("Replace existing desktop shortcut \"%s\"?"), {request.Shortcut})))
        return;
    TShortcut shortcut{.Name = request.Shortcut,
                       .Target = p.ProgramPath,
                       .Arguments = {p.ProfileKey},
                       .Description = request.Description,
                       .WorkingDir = p.JobDir,
                       .Icon = "mailvor"};
    // The dialog returns the options as one string, which is split into separate arguments placed
    // after the profile key.
    for (const std::string& option : SplitCommandLine(request.Options))
        shortcut.Arguments.push_back(option);
    // A non-zero result is treated as an errno value for strerror.
    if (const int error = CreateDesktopShortcut(shortcut, runner); error != 0)
        ErrorMessage(parent, _("Error creating desktop shortcut!") + "\r\n" + std::strerror(error));
}

void PlanMailvorTask(QWidget* parent, const TMailvorPlanning& p) {
    std::unique_ptr<TWinTaskScheduler> scheduler;
    // A negative HResult means the scheduler could not be started, and nothing else is done.
    if (const HResult status = StartTaskScheduler(scheduler); status < 0) {
        ErrorMessage(parent, TaskSchedulerErrorText(status));
        return;
    }
    TTaskScheduleDialog wizard(parent);
    wizard.InitTaskScheduler(scheduler.get());
    wizard.SetProgramPath(p.ProgramPath);
    const int task = wizard.GetUserTask(paMailvor, p.ProfileKey);
    // A positive task means the profile already has one. Run (0), Remove (2) and a cancelled
    // choice (-1) all end here, and only Edit (1) falls through to the wizard with that task.
    if (task > 0) {
        const int action = ChooseTaskAction(parent, p.ProfileKey, wizard.GetStatus(task));
        if (action == 0)
            wizard.RunTask(task);
        else if (action == 2)
            wizard.DeleteTask(task);
        if (action != 1)
            return;
    }
    const std::string arguments = QuoteEntry(p.ProfileKey) + OptionText(p.Options);
    // The wizard is shown again for as long as it returns mrRetry; -1 stands for a new task when
    // none exists.
    while (wizard.Execute(task > 0 ? task : -1, paMailvor, p.JobDir, p.ProfileKey, arguments) ==
           mrRetry) {
    }
}

} // namespace tx
