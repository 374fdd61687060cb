// The settings controls of the main window: what they show, and what a change by the
// user does to the settings and the profile's job.

#include "mailvor/windows/MailvorMain.h"

#include "dialogs/NewPwdDlg.h"
#include "dialogs/PlaceHolderDlg.h"
#include "dialogs/ShellDirDlg.h"
#include "dialogs/VolumePrompts.h"
#include "formats/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "mailvor/windows/BuMailDlg.h"
#include "mailvor/windows/ListEditDlg.h"
#include "mailvor/windows/MailvorPrompts.h"
#include "platform/Translation.h"
#include "platform/Volumes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace tx {

namespace {

// clear comes first so the list is replaced rather than added to. SkipEmptyParts makes "a,,b" two
// entries.
void FillList(QListWidget* list, const std::string& items) {
    list->clear();
    list->addItems(QString::fromStdString(items).split(',', Qt::SkipEmptyParts));
}

} // namespace

void TMainForm::ConnectControls() {
    connect(bbProfile, &QPushButton::clicked, this, &TMainForm::bbProfileClick);
    ConnectDestination();
    ConnectOptions();
    ConnectActions();
}

void TMainForm::ConnectDestination() {
    // textEdited fires only for typing, not for setText, so each keystroke resolves the path
    // without asking for a medium. editingFinished resolves the path once more and asks for the
    // medium.
    connect(edDestDir, &QLineEdit::textEdited, this,
            [this](const QString& text) { SetDestination(text.toStdString(), false); });
    connect(edDestDir, &QLineEdit::editingFinished, this,
            [this] { SetDestination(FBackup.DestDir, true); });
    connect(btDest, &QPushButton::clicked, this, &TMainForm::btDestClick);
    connect(btnVolume, &QPushButton::clicked, this, &TMainForm::btnVolumeClick);
    connect(btnPlaceholder, &QPushButton::clicked, this, &TMainForm::btnPlaceholderClick);
}

void TMainForm::ConnectOptions() {
    connect(cbCalendar, &QCheckBox::clicked, this,
            [this](bool on) { FSettings.BackupCalendar = FBackup.BackupCalendar = on; });
    // activated fires only on a choice by the user. UpdateControlStates then shows or hides the
    // seconds field.
    connect(cbxStatus, &QComboBox::activated, this, [this](int index) {
        FSettings.StatusWindow = index;
        UpdateControlStates();
    });
    connect(reWait, &QSpinBox::valueChanged, this,
            [this](int value) { FSettings.WaitTime = value; });
    connect(cbOnTop, &QCheckBox::clicked, this, [this](bool on) { FOnTop = on; });
    connect(gbEncrypt, &QGroupBox::clicked, this, &TMainForm::gbEncryptClick);
    connect(cbFixPwd, &QCheckBox::clicked, this, &TMainForm::cbFixPwdClick);
    connect(btnCryptPassword, &QPushButton::clicked, this, &TMainForm::btnCryptPasswordClick);
    connect(cbNoCompress, &QCheckBox::clicked, this, [this](bool on) { FBackup.Compress = !on; });
    connect(cbxLogFile, &QComboBox::activated, this,
            [this](int index) { FBackup.LogKind = index; });
    connect(cbSync, &QCheckBox::clicked, this, &TMainForm::cbSyncClick);
    connect(cbRecycle, &QCheckBox::clicked, this, [this](bool on) {
        FBackup.UseRecycler = on;
        Changed = true;
    });
    // Checking the box opens the mail dialog at once; Cancel turns the mode back to mmNone. The
    // box then follows the final mode, since the dialog itself can also leave the mode at mmNone.
    connect(cbMail, &QCheckBox::clicked, this, [this](bool on) {
        FBackup.MailMode = on ? mmAlways : mmNone;
        if (on &&
            !EditMailSettings(this, _("Backup mail data"), FBackup.MailMode, FBackup.MailData))
            FBackup.MailMode = mmNone;
        cbMail->setChecked(FBackup.MailMode != mmNone);
        Changed = true;
    });
    connect(MailBtn, &QPushButton::clicked, this, [this] {
        // With the box unchecked, the button acts like a click on the box, which checks it and
        // runs the handler above.
        if (!cbMail->isChecked())
            return cbMail->click();
        if (EditMailSettings(this, _("Backup mail data"), FBackup.MailMode, FBackup.MailData)) {
            cbMail->setChecked(FBackup.MailMode != mmNone);
            Changed = true;
        }
    });
    connect(findChild<QPushButton*>("bbEditFiles"), &QPushButton::clicked, this,
            [this] { EditList(FSettings.ExcludedFiles, FBackup.ExcludedFiles, "Excluded files"); });
    connect(findChild<QPushButton*>("bbEditTypes"), &QPushButton::clicked, this, [this] {
        EditList(FSettings.ExcludedTypes, FBackup.ExcludedTypes, "Excluded file types");
    });
}

// The settings of section "Config" into their controls.
void TMainForm::ShowSettings() {
    edDestDir->setText(QStr(FBackup.DestDir));
    cbCalendar->setChecked(FSettings.BackupCalendar);
    cbxStatus->setCurrentIndex(FSettings.StatusWindow);
    const QSignalBlocker blocker(reWait);
    reWait->setValue(FSettings.WaitTime);
    cbOnTop->setChecked(FOnTop);
    UpdateControlStates();
}

// The settings the profile's job holds into their controls.
void TMainForm::ShowJobSettings() {
    gbEncrypt->setChecked(FBackup.EncryptFiles);
    cbFixPwd->setChecked(FBackup.FixPassword);
    cbNoCompress->setChecked(!FBackup.Compress);
    cbxLogFile->setCurrentIndex(FBackup.LogKind);
    cbSync->setChecked(FBackup.SyncMode != 0);
    cbRecycle->setChecked(FBackup.UseRecycler);
    cbMail->setChecked(FBackup.MailMode != mmNone);
    UpdateControlStates();
}

void TMainForm::ShowExclusions() {
    FillList(lbExcludedFiles, FBackup.ExcludedFiles);
    FillList(lbExcludedTypes, FBackup.ExcludedTypes);
}

void TMainForm::UpdateControlStates() {
    // Only status indices 1 and 3 use a wait time, so the spinner and its label are shown only for
    // them.
    const bool withSeconds = cbxStatus->currentIndex() == 1 || cbxStatus->currentIndex() == 3;
    reWait->setVisible(withSeconds);
    laWait->setVisible(withSeconds);
    // A fixed password can be set only when encryption and the fixed password are both on.
    // Recycling is offered only with sync.
    btnCryptPassword->setEnabled(gbEncrypt->isChecked() && cbFixPwd->isChecked());
    cbRecycle->setEnabled(cbSync->isChecked());
}

// DestDir and BackupDirectory are always overwritten, but Changed is set only when the text
// differs from DestDir.
void TMainForm::SetDestination(const std::string& text, bool askForMedium) {
    if (text != FBackup.DestDir)
        Changed = true;
    FBackup.DestDir = text;
    FSettings.BackupDirectory = text;
    // RealDir is the resolved path. With askForMedium false, MediumPrompt() is used instead of
    // AskForMedium, which asks the user.
    FBackup.RealDir = ResolvedPath(text, askForMedium ? AskForMedium(this) : MediumPrompt());
}

void TMainForm::btDestClick() {
    std::string folder;
    if (!SelectFolderDialog(this, _("Select backup directory"), StripPlaceholders(FBackup.RealDir),
                            {}, folder))
        return;
    edDestDir->setText(QStr(folder));
    SetDestination(folder, false);
    ShowFolderHistory();
}

// The folders last chosen in the folder dialog are offered while the destination is typed.
void TMainForm::ShowFolderHistory() {
    QStringList folders;
    for (const std::string& folder : DirDialogHistory())
        folders << QStr(ExcludeTrailingPathDelimiter(folder));
    // Each pick of a folder replaces the completer; deleting the old one stops them from piling up
    // as children of edDestDir.
    auto* history = new QCompleter(folders, edDestDir);
    history->setObjectName("DestDirHistory");
    delete edDestDir->completer();
    edDestDir->setCompleter(history);
}

void TMainForm::btnVolumeClick() {
    std::string path = SwitchVolumeForm(btnVolume, edDestDir->text().toStdString());
    edDestDir->setText(QStr(path));
    SetDestination(path, true);
}

void TMainForm::btnPlaceholderClick() {
    const QPoint pos = btnPlaceholder->mapToGlobal(QPoint(btnPlaceholder->width(), 0));
    std::string placeholder = InsertPlaceholder(pos, 0, {}, this);
    if (placeholder.empty())
        return;
    const MountedVolume* volume = VolumeOfPath(VolumeSource::System().Mounted(), FBackup.MailDir);
    // %volume% needs the mail folder on a mounted volume that has a label; otherwise nothing is
    // inserted.
    if (placeholder == "%volume%" && (!volume || volume->label.empty())) {
        ShowError(_("Placeholder for volume name is only available for source directories on "
                    "same drive!"));
        return;
    }
    // The placeholder goes in at the cursor, and the whole field is then taken as the destination.
    edDestDir->insert(QStr(placeholder));
    edDestDir->setFocus();
    SetDestination(edDestDir->text().toStdString(), false);
    Changed = true;
}

void TMainForm::gbEncryptClick(bool on) {
    FBackup.EncryptFiles = on;
    // A mode of 0 becomes 1 when encryption is turned on; a mode already chosen is kept.
    if (on && FBackup.CryptMode == 0)
        FBackup.CryptMode = 1;
    Changed = true;
    UpdateControlStates();
}

void TMainForm::cbFixPwdClick(bool on) {
    std::string pwd;
    // Cancelling the prompt unchecks the box and stores no fixed password.
    if (on && !AskPassword(pwd)) {
        cbFixPwd->setChecked(false);
        on = false;
    }
    FBackup.FixPassword = on;
    // Turning the fixed password off also clears the stored password.
    FBackup.CryptPwd = on ? pwd : std::string();
    Changed = true;
    UpdateControlStates();
}

void TMainForm::btnCryptPasswordClick() {
    std::string pwd;
    if (!AskPassword(pwd))
        return;
    FBackup.CryptPwd = pwd;
    Changed = true;
}

// A new fixed password, typed twice: a typing error would leave backups nobody can read.
bool TMainForm::AskPassword(std::string& pwd) {
    return InputNewPassword(this, DefaultPos, _("File encryption"), pwd, true, false, 8);
}

void TMainForm::cbSyncClick(bool on) {
    // Turning sync off also clears recycling, whose box is enabled only while sync is on.
    FBackup.SyncMode = on ? 1 : 0;
    if (!on) {
        cbRecycle->setChecked(false);
        FBackup.UseRecycler = false;
    }
    Changed = true;
    UpdateControlStates();
}

// The dialog edits a copy. On OK both the settings list and the job list take the result and the
// list boxes are refilled; Cancel changes neither list. The caption is translated before it is
// shown.
void TMainForm::EditList(std::string& configList, std::string& jobList, std::string_view caption) {
    std::string list = jobList;
    TListEditDialog dialog(this);
    if (!dialog.Execute(QStr(_(caption)), list))
        return;
    configList = jobList = list;
    ShowExclusions();
    Changed = true;
}

} // namespace tx
