#include "mailvor/windows/MailvorMain.h"

#include "dialogs/AppStyle.h"
#include "dialogs/HintKey.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/ShellDirDlg.h"
#include "dialogs/VolumePrompts.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PlaceHolders.h"
#include "foundation/TxUtils.h"
#include "mailvor/BackupJob.h"
#include "mailvor/ForceRun.h"
#include "mailvor/JobNames.h"
#include "mailvor/ProfileSelection.h"
#include "mailvor/UnattendedPrompts.h"
#include "mailvor/windows/MailvorPrompts.h"
#include "mailvor/windows/SelectProfileDlg.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"
#include "platform/UserInfo.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

namespace tx {

namespace {

// The program's name, bitness, version and the user, as the status line shows them.
std::string StatusText() {
    const TFileVersionInfo info = GetFileVersionInfo();
    const std::string bits = sizeof(void*) == 8 ? _(" - 64-bit") : _(" - 32-bit");
    return info.InternalName + bits + " (" + VersionText(info.Version) + ")\n" + _("User name: ") +
           UserName();
}

} // namespace

TMainForm::TMainForm(const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent), FOptions(ParseMailvorOptions(arguments)),
      FProfiles(ThunderbirdDataDir(HomeFolder())) {
    setObjectName("TMainForm");
    CreateControls();
    ConnectControls();
    InstallHintKey(this);
    FFolders.Resolve(FOptions.Settings);
    SetDirDialogIni(FFolders.IniName, "Directories");
    ShowFolderHistory();
    if (FOptions.Force) {
        auto unattended = std::make_unique<TUnattendedPrompts>(UnattendedLogPath(FOptions));
        FUnattended = unattended.get();
        FPrompts = std::move(unattended);
    } else {
        FPrompts = std::make_unique<TWindowPrompts>(*this);
    }
    TxPath = FindEngine();
    ReadSettings();
    const bool darkMode = ReadIniBool(Startup().CfgFile, "Config", "DarkMode", false);
    ApplyAppStyle(UseDarkStyle(FOptions.Dark, darkMode, DesktopPrefersDark()));
    laStatus->setText(QStr(StatusText()));
    FBackup.DriveId = DefaultDriveId(Startup().LangCode);

    ProfFound = FProfiles.ScanProfiles();
    const TProfileList& list = FProfiles.ProfileList();
    FBackup.MailProfile = FOptions.MailProfile;
    // An unattended run without a profile backs up the default one.
    if (FBackup.MailProfile.empty() && !FOptions.Force && list.IsInList(FSettings.MailProfile))
        FBackup.MailProfile = list[list.IndexOf(FSettings.MailProfile)].Key;
}

TMainForm::~TMainForm() = default;

TSelectProfileDialog& TMainForm::SelectProfileDialog() {
    if (!FSelectProfileDialog)
        FSelectProfileDialog = new TSelectProfileDialog(this);
    return *FSelectProfileDialog;
}

void TMainForm::ShowError(const std::string& Text) {
    if (isVisible()) {
        ErrorMessageAt(this, DialogPos(), Text);
    } else {
        ErrorMessageAt(nullptr, DefaultPos, GetFileVersionInfo().InternalName + "\n" + Text);
    }
}

void TMainForm::ShowInfo(const std::string& Text) {
    InfoMessageAt(this, DialogPos(), Text);
}

QPoint TMainForm::DialogPos() const {
    if (!isVisible() || !windowHandle() || !windowHandle()->isExposed())
        return DefaultPos;
    return paTop->mapToGlobal(QPoint(0, 0));
}

std::optional<int> TMainForm::CheckForce(bool otherInstance) {
    if (!FUnattended)
        return std::nullopt;
    TStatusSettings status{FSettings.StatusWindow, FSettings.WaitTime, FOnTop};
    TForceRun run{FProfiles, FBackup, FOptions, {ProfFound, TxPath, FFolders.JobDir}, status};
    run.OtherInstance = otherInstance;
    tx::CheckForce(run, *FUnattended);
    return FUnattended->Failed() ? 1 : 0;
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    PlaceWindow();
    // The checks may ask questions and close the window: they run once it is on screen.
    QTimer::singleShot(0, this, &TMainForm::StartWhenPlaced);
}

// The desktop places a new window some time after it was shown; the first questions wait
// for that (a second at most), so that they open over the window.
void TMainForm::StartWhenPlaced() {
    constexpr int kWaitMs = 20;
    if (windowHandle() && !windowHandle()->isExposed() && ++FPlacementWaits < 1000 / kWaitMs) {
        QTimer::singleShot(kWaitMs, this, &TMainForm::StartWhenPlaced);
        return;
    }
    FormShown();
}

// The saved position is that of the window's contents, without the frame the desktop adds,
// and it is restored as such. On the first start, or when the saved place lies on no screen
// any more (a monitor was removed), the window opens in the middle of the screen.
void TMainForm::PlaceWindow() {
    QRect placed(QPoint(), size());
    const QPoint saved(FSettings.Left.value_or(-1), FSettings.Top.value_or(-1));
    if (FSettings.Top && FSettings.Left && QGuiApplication::screenAt(saved)) {
        placed.moveTopLeft(saved);
    } else if (const QScreen* screen = this->screen()) {
        placed.moveCenter(screen->availableGeometry().center());
    }
    setGeometry(placed);
}

void TMainForm::FormShown() {
    const TPrerequisites prerequisites{ProfFound, TxPath, FFolders.JobDir};
    if (!CheckPrerequisites(prerequisites, *FPrompts) || !SettleDestination() || !SettleProfile()) {
        close();
        return;
    }
    ShowExclusions();
    pcMain->setCurrentIndex(0);
    LoadJob();
}

// Without a backup folder the program cannot work: the user names one or it ends.
bool TMainForm::SettleDestination() {
    if (!FBackup.DestDir.empty())
        return true;
    std::string folder;
    if (!SelectFolderDialog(this, _("Select destination directory"), KnownFolder(kfDocuments), {},
                            folder))
        return false;
    SetDestination(folder, false);
    edDestDir->setText(QStr(folder));
    ShowFolderHistory();
    return true;
}

bool TMainForm::SettleProfile() {
    TProfileList& list = FProfiles.ProfileList();
    if ((FBackup.MailProfile.empty() || list.NotInList(FBackup.MailProfile)) &&
        !SelectProfile(list, FBackup.MailProfile, *FPrompts))
        return false;
    ShowProfile();
    return true;
}

void TMainForm::ShowProfile() {
    const TProfileList& list = FProfiles.ProfileList();
    FBackup.MailDir = list.GetFullPath(FBackup.MailProfile);
    edMailDir->setText(QStr(list.GetPathName(FBackup.MailProfile)));
    edMailProfile->setText(QStr(list.GetProfileName(FBackup.MailProfile)));
}

// The profile's job settings into the window; a profile without a job keeps those shown.
void TMainForm::LoadJob() {
    ReadBackupJob(BackupJobName(), FBackup);
    ShowJobSettings();
    Changed = false;
}

void TMainForm::bbProfileClick() {
    if (!FProfiles.ScanProfiles()) {
        ShowError(_("No Thunderbird profiles found!"));
        close();
        return;
    }
    if (SelectProfile(FProfiles.ProfileList(), FBackup.MailProfile, *FPrompts)) {
        ShowProfile();
        LoadJob();
    }
}

std::string TMainForm::BackupJobName() const {
    return BuTaskName(FFolders.JobDir, FBackup.MailProfile);
}

std::string TMainForm::RestoreJobName() const {
    return ReTaskName(FFolders.JobDir, FBackup.MailProfile);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The engine or a move is still at work: the window stays until it is done.
    if (FBusy) {
        event->ignore();
        return;
    }
    WriteSettings();
    QWidget::closeEvent(event);
}

void TMainForm::ReadSettings() {
    FSettings.Read(TUnicodeIniFile::CreateForRead(FFolders.IniName));
    FBackup.DestDir = FSettings.BackupDirectory;
    FBackup.RealDir = ResolvedPath(FBackup.DestDir, [this](const std::string& message) {
        return FPrompts->RetryMedium(message);
    });
    FBackup.BackupCalendar = FSettings.BackupCalendar;
    FBackup.ExcludedFiles = FSettings.ExcludedFiles;
    FBackup.ExcludedTypes = FSettings.ExcludedTypes;
    ShowSettings();
}

void TMainForm::WriteSettings() {
    FSettings.Top = geometry().y();
    FSettings.Left = geometry().x();
    // A profile that was never settled leaves the saved one in place.
    if (!FBackup.MailProfile.empty())
        FSettings.MailProfile = FBackup.MailProfile;
    TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(FFolders.IniName);
    const TFileVersionInfo info = GetFileVersionInfo();
    ini.WriteProgramInfo("Program", info.InternalName);
    ini.WriteProgramInfo("Version", info.Version);
    FSettings.Write(ini);
    try {
        ini.UpdateFile();
    } catch (const EWriteError& error) {
        ShowError(error.what());
    }
}

} // namespace tx
