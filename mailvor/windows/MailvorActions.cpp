// The work the main window starts: the backup, the restore and the move of the profile,
// the list of the profile's files, the program information and quitting.

#include "mailvor/windows/MailvorMain.h"

#include "dialogs/MsgDialogs.h"
#include "dialogs/ShowMemo.h"
#include "formats/FileUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/PlaceHolders.h"
#include "foundation/TxUtils.h"
#include "mailvor/BackupJob.h"
#include "mailvor/BackupRun.h"
#include "mailvor/ProfileAction.h"
#include "mailvor/windows/FileListDlg.h"
#include "mailvor/windows/MailvorPrompts.h"
#include "platform/Translation.h"
#include "scheduling/planer/windows/MailvorPlanning.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>

#include <optional>

namespace tx {

namespace {

std::string Bitness() {
    // The pointer size is that of this build, not of the system it runs on.
    return sizeof(void*) == 8 ? _(" - 64-bit") : _(" - 32-bit");
}

// A program's version and the date of its file.
std::string VersionAndDate(const QString& file) {
    // The date is the file's last-modified date in the locale's short format.
    const QDate date = QFileInfo(file).lastModified().date();
    return VersionText(GetFileVersionInfo().Version) + " (" +
           QLocale().toString(date, QLocale::ShortFormat).toStdString() + ")";
}

} // namespace

void TMainForm::ConnectActions() {
    // Buttons are found by object name, so each name here must match the objectName of a child
    // button of the window.
    const std::pair<const char*, void (TMainForm::*)()> handlers[] = {
        {"bbBackup", &TMainForm::bbBackupClick},   {"bbRestore", &TMainForm::bbRestoreClick},
        {"bbMove", &TMainForm::bbMoveClick},       {"bbShowFiles", &TMainForm::bbShowFilesClick},
        {"bbShowLog", &TMainForm::bbShowLogClick}, {"bbInfo", &TMainForm::bbInfoClick},
        {"bbQuit", &TMainForm::bbQuitClick}};
    for (const auto& [name, handler] : handlers)
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this, handler);
    // The shortcut and the scheduled task run the profile's job as it is written now.
    const auto planning = [this]() -> std::optional<TMailvorPlanning> {
        if (FBackup.DestDir.empty()) {
            FPrompts->ShowError(_("Destination") + ": " + _("No directory specified!"));
            return std::nullopt;
        }
        if (!WriteBackupJob(BackupJobName(), FBackup, FOptions, false, *FPrompts))
            return std::nullopt;
        return TMailvorPlanning{
            FBackup.MailProfile,
            BackupJobName(),
            _("Thunderbird mail backup") + ": " +
                FProfiles.ProfileList().DisplayName(FBackup.MailProfile),
            StatusOptions({FSettings.StatusWindow, FSettings.WaitTime, FOnTop}, FOptions, false),
            FFolders.JobDir,
            QCoreApplication::applicationFilePath().toStdString()};
    };
    connect(findChild<QPushButton*>("bbBackupShortcut"), &QPushButton::clicked, this,
            [this, planning] {
                if (const auto p = planning())
                    CreateMailvorShortcut(this, *p);
            });
    connect(findChild<QPushButton*>("bbWinTask"), &QPushButton::clicked, this, [this, planning] {
        if (const auto p = planning())
            PlanMailvorTask(this, *p);
    });
}

// The work runs synchronously. While it runs, the top panel, the main tabs and the button panel
// are disabled and FBusy is set.
void TMainForm::RunBusy(const std::string& status, const std::function<void()>& work) {
    // Gives the window back when the work ends, also by an exception.
    class TBusy {
    public:
        explicit TBusy(TMainForm& form) : FForm(form), FShown(form.laStatus->text()) { Set(true); }
        ~TBusy() {
            FForm.laStatus->setText(FShown);
            Set(false);
        }

    private:
        void Set(bool busy) {
            for (QWidget* panel :
                 {FForm.paTop, static_cast<QWidget*>(FForm.pcMain), FForm.paButtons})
                panel->setEnabled(!busy);
            FForm.FBusy = busy;
        }
        TMainForm& FForm;
        const QString FShown;
    } busy(*this);
    laStatus->setText(QStr(status));
    work();
}

void TMainForm::bbBackupClick() {
    const TBackupRun run{BackupJobName(), TxPath,
                         TStatusSettings{FSettings.StatusWindow, FSettings.WaitTime, FOnTop},
                         false};
    // The lambda sets this by reference; it is read only after RunBusy returns.
    bool succeeded = false;
    RunBusy(_("Backup is running, please wait ..."),
            [&] { succeeded = RunBackup(run, FBackup, FOptions, *FPrompts); });
    // The job was written for the run.
    if (succeeded)
        Changed = false;
}

void TMainForm::bbRestoreClick() {
    // The action can set Changed when the profile gets a new folder. ProfileActionDone runs after
    // RunBusy has enabled the controls again.
    TProfileAction action{FProfiles, FBackup, FOptions, RestoreJobName(), TxPath};
    RunBusy(_("Restore is running, please wait ..."), [&] { RestoreProfile(action, *FPrompts); });
    ProfileActionDone(action.Changed);
}

void TMainForm::bbMoveClick() {
    TProfileAction action{FProfiles, FBackup, FOptions, RestoreJobName(), TxPath};
    RunBusy(_("Moving mail data, please wait ..."), [&] { MoveProfile(action, *FPrompts); });
    ProfileActionDone(action.Changed);
}

// A profile that got a new folder shows it, and its job names it when next written.
void TMainForm::ProfileActionDone(bool changed) {
    if (!changed)
        return;
    Changed = true;
    edMailDir->setText(QStr(FProfiles.ProfileList().GetPathName(FBackup.MailProfile)));
}

void TMainForm::bbShowFilesClick() {
    const QString title = QStr(_("Mail profile") + ": ") + edMailProfile->text();
    TFileListDialog viewer(this);
    // An empty mail folder gives the error without opening the viewer; a folder that cannot be
    // listed gives the same message.
    if (FBackup.MailDir.empty() || !viewer.Execute(title, FBackup.MailDir))
        ShowError(SafeFormat(_("Error accessing directory: \"%s\""), {FBackup.MailDir}));
}

// The log of the profile's backup job in the program's log viewer, with jumps between the
// engine's runs and its error lines.
void TMainForm::bbShowLogClick() {
    // An empty path is reported as well, with no name after the message.
    const std::string log = JobLogPath(BackupJobName());
    if (log.empty() || !FileExists(log)) {
        ShowError(_("Log file not found: ") + log);
        return;
    }
    TPrinterSettings printer;
    DefaultPrinterSettings(printer);
    // The strings "Tresorix -" and "  *** " are the line starts the viewer jumps between for the
    // section and error buttons.
    ShowTextFile(
        GetFileVersionInfo().InternalName + " - " + _("Show log file"), log, _("Previous section"),
        _("Next section"), "Tresorix -", _("Previous error"), _("Next error"), "  *** ",
        SafeFormat(_("Log files|*.%s|all|*.*"), {"log"}), DialogPos(), 0, stShow,
        sbOpen | sbErase | sbPrint | sbSearch | sbSection | sbError | sbFont | sbCodepage, printer);
}

void TMainForm::bbInfoClick() {
    // The engine's name, bitness, version and date are added only when TxPath is set.
    std::string text = GetFileVersionInfo().InternalName + Bitness() + "\n" +
                       VersionAndDate(QCoreApplication::applicationFilePath());
    if (!TxPath.empty())
        text += "\n\n" + _("Part of program package:") + "\n" + std::string(kEngineName) +
                Bitness() + "\n" + VersionAndDate(QStr(TxPath));
    auto* button = findChild<QPushButton*>("bbInfo");
    // The message is placed at the top-right corner of the Info button, in screen coordinates.
    InfoMessageAt(this, button->mapToGlobal(QPoint(button->width(), 0)), text);
}

void TMainForm::bbQuitClick() {
    // The job is written only when Changed is set; if the write fails, Changed stays true. The
    // window closes either way.
    if (Changed && WriteBackupJob(BackupJobName(), FBackup, FOptions, false, *FPrompts))
        Changed = false;
    close();
}

} // namespace tx
