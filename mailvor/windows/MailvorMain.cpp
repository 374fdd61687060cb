#include "mailvor/windows/MailvorMain.h"

#include "dialogs/AppStyle.h"
#include "dialogs/MsgDialogs.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/TxUtils.h"
#include "mailvor/ProfileSelection.h"
#include "mailvor/windows/MailvorPrompts.h"
#include "mailvor/windows/SelectProfileDlg.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"
#include "platform/UserInfo.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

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
      FProfiles(ThunderbirdDataDir(HomeFolder())),
      FPrompts(std::make_unique<TWindowProfilePrompts>(*this)) {
    setObjectName("TMainForm");
    CreateControls();
    connect(bbProfile, &QPushButton::clicked, this, &TMainForm::bbProfileClick);
    FFolders.Resolve(FOptions.Settings);
    TxPath = FindEngine();
    ReadSettings();
    const bool darkMode = ReadIniBool(Startup().CfgFile, "Config", "DarkMode", false);
    ApplyAppStyle(UseDarkStyle(FOptions.Dark, darkMode, DesktopPrefersDark()));
    laStatus->setText(QStr(StatusText()));

    ProfFound = FProfiles.ScanProfiles();
    const TProfileList& list = FProfiles.ProfileList();
    MailProfile = FOptions.MailProfile;
    if (MailProfile.empty() && list.IsInList(FSettings.MailProfile))
        MailProfile = list[list.IndexOf(FSettings.MailProfile)].Key;
}

TMainForm::~TMainForm() = default;

TSelectProfileDialog& TMainForm::SelectProfileDialog() {
    if (!FSelectProfileDialog)
        FSelectProfileDialog = new TSelectProfileDialog(this);
    return *FSelectProfileDialog;
}

void TMainForm::ShowError(const std::string& Text) {
    if (isVisible()) {
        ErrorMessageAt(this, FDialogPos, Text);
    } else {
        ErrorMessageAt(nullptr, DefaultPos, GetFileVersionInfo().InternalName + "\n" + Text);
    }
}

void TMainForm::ShowInfo(const std::string& Text) {
    InfoMessageAt(this, FDialogPos, Text);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    // The checks may ask questions and close the window: they run once it is on screen.
    QTimer::singleShot(0, this, &TMainForm::FormShown);
}

void TMainForm::FormShown() {
    FDialogPos = paTop->mapToGlobal(QPoint(0, 0));
    const TPrerequisites prerequisites{ProfFound, TxPath, FFolders.JobDir};
    if (!CheckPrerequisites(prerequisites, *FPrompts) || !SettleProfile())
        close();
}

bool TMainForm::SettleProfile() {
    TProfileList& list = FProfiles.ProfileList();
    if ((MailProfile.empty() || list.NotInList(MailProfile)) &&
        !SelectProfile(list, MailProfile, *FPrompts))
        return false;
    ShowProfile();
    return true;
}

void TMainForm::ShowProfile() {
    const TProfileList& list = FProfiles.ProfileList();
    MailDir = list.GetFullPath(MailProfile);
    edMailDir->setText(QStr(list.GetPathName(MailProfile)));
    edMailProfile->setText(QStr(list.GetProfileName(MailProfile)));
}

void TMainForm::bbProfileClick() {
    if (!FProfiles.ScanProfiles()) {
        ShowError(_("No Thunderbird profiles found!"));
        close();
        return;
    }
    if (SelectProfile(FProfiles.ProfileList(), MailProfile, *FPrompts))
        ShowProfile();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    WriteSettings();
    QWidget::closeEvent(event);
}

void TMainForm::ReadSettings() {
    FSettings.Read(TUnicodeIniFile::CreateForRead(FFolders.IniName));
    if (FSettings.Top && FSettings.Left)
        move(*FSettings.Left, *FSettings.Top);
}

void TMainForm::WriteSettings() {
    FSettings.Top = y();
    FSettings.Left = x();
    // A profile that was never settled leaves the saved one in place.
    if (!MailProfile.empty())
        FSettings.MailProfile = MailProfile;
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
