/*
 * A dialog that edits one backup job file. The constructor builds and connects the controls, loads
 * the file into FJob, keeping FSaved as the unchanged copy and FOpenError for a file that cannot
 * be edited, and shows it; TakeJob copies the controls back into FJob. Save checks the split size,
 * writes the job into a freshly read copy of the file so the engine's reader can judge it, and
 * only then writes the file itself; reject asks about unsaved changes by comparing FJob with
 * FSaved. Changes to storage, sync and destination controls refresh the enabled states and the two
 * explanatory labels.
 */
#include "engine/editor/JobEditor.h"

#include "dialogs/MsgDialogs.h"
#include "dialogs/NewPwdDlg.h"
#include "dialogs/PlaceHolderDlg.h"
#include "dialogs/ShellDirDlg.h"
#include "dialogs/VolumePrompts.h"
#include "engine/DestinationLayout.h"
#include "engine/JobSpec.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniFileUtils.h"
#include "platform/Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <unistd.h>

namespace tx {

namespace {

// The placeholder lists of the insertion dialog for a destination and for a log name.
constexpr int kDatePlaceholders = 0;
constexpr int kLogPlaceholders = 5;

// Why an existing job file cannot be edited without losing what it holds; empty if it can.
std::string ReadableJobError(const std::string& jobFile, const TMemIniFile& ini) {
    // A file that does not exist yet is a new job and can be edited.
    if (!FileExists(jobFile))
        return {};
    if (::access(jobFile.c_str(), R_OK) != 0)
        return SafeFormat(_("Error reading task \"%s\""), {jobFile});
    if (!ini.LoadError().empty())
        return ini.LoadError();
    // A file with a Restore section but no Global one is refused as not a backup job.
    if (!ini.SectionExists("Global") && ini.SectionExists("Restore"))
        return SafeFormat(_("\"%s\" is not a backup task"), {jobFile});
    return {};
}

std::string Text(const QLineEdit* field) {
    return field->text().trimmed().toStdString();
}

std::string JoinMasks(const std::vector<std::string>& masks) {
    std::string text;
    for (const std::string& mask : masks)
        text += (text.empty() ? "" : ",") + mask;
    return text;
}

void InsertPlaceholderInto(QWidget* parent, QPushButton* button, int kind, QLineEdit* field) {
    // The placeholder menu opens at the button's right edge.
    const QPoint pos = button->mapToGlobal(QPoint(button->width(), 0));
    std::string placeholder = InsertPlaceholder(pos, kind, {}, parent);
    if (placeholder.empty())
        return;
    field->insert(QStr(placeholder));
    field->setFocus();
}

} // namespace

TJobEditor::TJobEditor(const std::string& jobFile, QWidget* parent)
    : QDialog(parent), FJobFile(jobFile) {
    setObjectName("JobEditor");
    setWindowTitle(QStr(SafeFormat(_("Backup task %s"), {ExtractFileName(jobFile)})));
    CreateControls();
    Connect();
    Load();
    ShowJob();
}

void TJobEditor::Load() {
    auto ini = TUnicodeIniFile::CreateForRead(FJobFile);
    // The error is only kept here; it keeps reject from offering to save over a file that could
    // not be read.
    FOpenError = ReadableJobError(FJobFile, ini);
    FJob = ReadEditedJob(ini);
    // FSaved is the state that Changed counts as unchanged.
    FSaved = FJob;
    // FCurrent is -1 when the job has no sources.
    FCurrent = FJob.Sources.empty() ? -1 : 0;
}

void TJobEditor::Connect() {
    ConnectSources();
    connect(btDest, &QPushButton::clicked, this, &TJobEditor::btDestClick);
    connect(btnPlaceholder, &QPushButton::clicked, this, &TJobEditor::btnPlaceholderClick);
    connect(btnVolume, &QPushButton::clicked, this, &TJobEditor::btnVolumeClick);
    connect(btnLogPlaceholder, &QPushButton::clicked, this, &TJobEditor::btnLogPlaceholderClick);
    connect(cbFixPwd, &QCheckBox::clicked, this, &TJobEditor::cbFixPwdClick);
    connect(btnCryptPassword, &QPushButton::clicked, this, &TJobEditor::btnCryptPasswordClick);
    for (QCheckBox* box : {cbCompress, cbCompressAsZip, cbSync})
        connect(box, &QCheckBox::toggled, this, &TJobEditor::UpdateControlStates);
    connect(gbEncrypt, &QGroupBox::toggled, this, &TJobEditor::UpdateControlStates);
    connect(cbxZipArchive, &QComboBox::currentIndexChanged, this, &TJobEditor::UpdateControlStates);
    for (QLineEdit* field : {edDestination, edDriveId, edSource})
        connect(field, &QLineEdit::textChanged, this, &TJobEditor::UpdateDestinationText);
    connect(cbxDestMode, &QComboBox::currentIndexChanged, this, &TJobEditor::UpdateDestinationText);
    // The dialog closes only after a successful save; on failure it stays open with the error
    // shown.
    connect(bbSave, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TJobEditor::ShowJob() {
    edDestination->setText(QStr(FJob.Destination));
    edDriveId->setText(QStr(FJob.DriveId));
    // Stored values outside a combo box's choices are clamped; an Encrypt of 0 leaves the group
    // unchecked with the first cipher selected.
    cbxDestMode->setCurrentIndex(std::clamp(FJob.DestMode, 0, 1));
    cbCompress->setChecked(FJob.Compress);
    cbCompressAsZip->setChecked(FJob.CompressAsZip);
    edNoCompTypes->setText(FJob.NoCompTypes == "#" ? QString() : QStr(FJob.NoCompTypes));
    cbxZipArchive->setCurrentIndex(std::clamp(FJob.ZipArchive, 0, 2));
    edZipName->setText(QStr(FJob.ZipName));
    edZipSplitSize->setText(QStr(SizeText(FJob.ZipSplitSize)));
    cbZipEncryptNames->setChecked(FJob.ZipEncryptNames);
    gbEncrypt->setChecked(FJob.Encrypt > 0);
    cbxEncrypt->setCurrentIndex(std::max(FJob.Encrypt, 1) - 1);
    // The fixed-password box shows as on only when a password is actually stored.
    cbFixPwd->setChecked(FJob.FixPassword && !FJob.Password.empty());
    cbxLogFile->setCurrentIndex(std::clamp(FJob.LogFile, 0, 2));
    edLogName->setText(QStr(FJob.LogName));
    cbSync->setChecked(FJob.SyncMode);
    cbRecycle->setChecked(FJob.SyncMode && FJob.UseRecycler);
    cbEmptyDirs->setChecked(FJob.EmptyDirs);
    seTimespan->setValue(FJob.Timespan);
    cbIgnoreDst->setChecked(FJob.IgnoreDst);
    // SendMail, AttachLog and AsZip were already kept in 0 to 2 by ReadEditedJob.
    cbxSendMail->setCurrentIndex(FJob.SendMail);
    cbxAttachLog->setCurrentIndex(FJob.AttachLog);
    cbxAsZip->setCurrentIndex(FJob.AsZip);
    edNote->setText(QStr(FJob.Note));
    edDirMasks->setText(QStr(JoinMasks(FJob.GlobalMasks)));
    // The sources, password text, enabled states and example text are set last, once every control
    // holds its value.
    FillSources();
    UpdatePasswordText();
    UpdateControlStates();
    UpdateDestinationText();
}

void TJobEditor::TakeJob() {
    // The selected source's fields are taken first, so they are part of FJob before it is compared
    // or written.
    TakeSource();
    FJob.Destination = Text(edDestination);
    FJob.DriveId = Text(edDriveId);
    FJob.DestMode = cbxDestMode->currentIndex();
    FJob.Compress = cbCompress->isChecked();
    FJob.CompressAsZip = cbCompressAsZip->isChecked();
    // An emptied list is written as "#", which every reader takes as no types at all.
    std::string noComp = Text(edNoCompTypes);
    // Clearing a list that was set stores "#"; a list that was empty stays empty, and ShowJob
    // shows "#" as an empty field.
    FJob.NoCompTypes = !noComp.empty() || FJob.NoCompTypes.empty() ? noComp : "#";
    FJob.ZipArchive = cbxZipArchive->currentIndex();
    FJob.ZipName = Text(edZipName);
    FJob.ZipEncryptNames = cbZipEncryptNames->isChecked();
    // Encrypt is the combo index plus one, and 0 when the group is off.
    FJob.Encrypt = gbEncrypt->isChecked() ? cbxEncrypt->currentIndex() + 1 : 0;
    FJob.FixPassword = cbFixPwd->isChecked();
    FJob.LogFile = cbxLogFile->currentIndex();
    FJob.LogName = Text(edLogName);
    FJob.SyncMode = cbSync->isChecked();
    FJob.UseRecycler = cbRecycle->isChecked();
    FJob.EmptyDirs = cbEmptyDirs->isChecked();
    FJob.Timespan = seTimespan->value();
    FJob.IgnoreDst = cbIgnoreDst->isChecked();
    FJob.SendMail = cbxSendMail->currentIndex();
    FJob.AttachLog = cbxAttachLog->currentIndex();
    FJob.AsZip = cbxAsZip->currentIndex();
    FJob.Note = edNote->text().toStdString();
    FJob.GlobalMasks = SplitList(Text(edDirMasks), ',');
}

bool TJobEditor::Save() {
    TakeJob();
    // The split size is checked before anything is written; a bad text switches to the tab at
    // index 2 and focuses the field.
    const int64_t splitSize = ParseSizeText(Text(edZipSplitSize));
    if (splitSize < 0) {
        pcJob->setCurrentIndex(2);
        edZipSplitSize->setFocus();
        ErrorMessage(this, SafeFormat(_("Invalid size \"%s\""), {Text(edZipSplitSize)}));
        return false;
    }
    FJob.ZipSplitSize = splitSize;
    // The file is read again: keys the engine changed since it was opened stay current.
    auto check = TUnicodeIniFile::CreateForRead(FJobFile);
    std::string why = ReadableJobError(FJobFile, check);
    if (why.empty()) {
        // The job is written into this read copy only to be checked; nothing is saved if the file
        // cannot be read or the engine would refuse it.
        WriteEditedJob(FJob, check);
        why = CheckEditedJob(check);
    }
    if (!why.empty()) {
        ErrorMessage(this, SafeFormat(_("The task was not saved: %s"), {why}));
        return false;
    }
    // Only after the check passes is the file opened for writing and the job written into it, with
    // the program's name and version.
    auto ini = TUnicodeIniFile::CreateForWrite(FJobFile);
    WriteEditedJob(FJob, ini);
    ini.WriteProgramInfo("Program", "Tresorix");
    ini.WriteProgramInfo("Version", GetFileVersionInfo().Version);
    try {
        ini.UpdateFile();
    } catch (const EWriteError&) {
        ErrorMessage(this, SafeFormat(_("Error saving task \"%s\"!"), {FJobFile}));
        return false;
    }
    // After saving, each source's Origin becomes its new section number and the password counts as
    // stored, so a second save neither moves sections again nor rewrites the password key.
    FJob.PasswordChanged = false;
    for (size_t i = 0; i < FJob.Sources.size(); ++i)
        FJob.Sources[i].Origin = static_cast<int>(i);
    FSaved = FJob;
    return true;
}

bool TJobEditor::Changed() {
    TakeJob();
    // The split size is compared separately because TakeJob does not read it; a text that does not
    // parse gives -1 and so counts as a change.
    return !(FJob == FSaved) || ParseSizeText(Text(edZipSplitSize)) != FSaved.ZipSplitSize;
}

void TJobEditor::reject() {
    // A file that could not be opened for editing closes without asking. Cancel keeps the dialog
    // open, and so does Yes when the save fails; No discards the changes.
    if (FOpenError.empty() && Changed()) {
        int answer = ConfirmYesNoCancelAt(this, DefaultPos, _("Save the changes of the task?"));
        if (answer == mrCancel || (answer == mrYes && !Save()))
            return;
    }
    QDialog::reject();
}

void TJobEditor::UpdateControlStates() {
    // Turning sync off also clears the recycler box, so TakeJob never stores the recycler without
    // sync.
    cbRecycle->setEnabled(cbSync->isChecked());
    if (!cbSync->isChecked())
        cbRecycle->setChecked(false);
    edNoCompTypes->setEnabled(cbCompress->isChecked());
    gbZip->setEnabled(cbCompressAsZip->isChecked());
    // Archive choice 0 needs no name; the split size and encrypted names apply only to choice 1.
    const int archive = cbxZipArchive->currentIndex();
    edZipName->setEnabled(archive != 0);
    edZipSplitSize->setEnabled(archive == 1);
    cbZipEncryptNames->setEnabled(archive == 1);
    btnCryptPassword->setEnabled(cbFixPwd->isChecked());
    UpdateStorageText();
}

void TJobEditor::UpdateStorageText() {
    // A default spec with only the three storage settings taken from the controls gives the
    // storage kind the engine would use.
    TBackupJobSpec shown;
    shown.Compress = cbCompress->isChecked();
    shown.CompressAsZip = cbCompressAsZip->isChecked();
    shown.ZipArchive = cbxZipArchive->currentIndex();
    const char* text = "";
    switch (shown.Storage()) {
    case TStorage::Plain:
        text = "Every file is stored as a plain copy.";
        break;
    case TStorage::Gzip:
        text = "Every file is stored as a gzip copy (.gz).";
        break;
    case TStorage::ZipCopy:
        text = "Every file is stored in a zip file of its own (.zip).";
        break;
    case TStorage::ZipArchive:
        text = "All files are stored in one zip archive.";
        break;
    case TStorage::ZipPerFolder:
        text = "The files of every folder are stored in one zip archive in that folder.";
        break;
    }
    // The English texts above are translated when shown.
    lblStorage->setText(QStr(_(text)));
}

// Where the engine puts the selected source, today.
void TJobEditor::UpdateDestinationText() {
    TBackupJobSpec shown;
    shown.DriveId = Text(edDriveId);
    shown.DestMode = cbxDestMode->currentIndex();
    const std::string source = Text(edSource);
    const std::string dest = ExcludeTrailingPathDelimiter(
        ExpandDestination(ResolvedPath(Text(edDestination), {}), Text(edVolume), 1));
    if (source.empty() || dest.empty()) {
        lblDestination->clear();
        return;
    }
    lblDestination->setText(
        QStr(SafeFormat(_("Example: the source \"%s\" is backed up into \"%s\"."),
                        {source, DestinationFolder(dest, shown, source)})));
}

bool TJobEditor::SelectFolder(std::string_view title, const std::string& start,
                              std::string& folder) {
    std::string chosen = start;
    // A cancelled dialog leaves 'folder' untouched; a chosen one is stored without its trailing
    // delimiter.
    if (!ShowDirDialog(this, _(title), true, true, {}, chosen))
        return false;
    folder = ExcludeTrailingPathDelimiter(chosen);
    return true;
}

void TJobEditor::btDestClick() {
    // Placeholders are stripped from the start folder so the dialog opens at a real path.
    std::string start = StripPlaceholders(ResolvedPath(Text(edDestination), {}));
    std::string folder;
    if (SelectFolder("Select backup directory", start, folder))
        edDestination->setText(QStr(folder));
}

void TJobEditor::btnPlaceholderClick() {
    InsertPlaceholderInto(this, btnPlaceholder, kDatePlaceholders, edDestination);
}

void TJobEditor::btnVolumeClick() {
    edDestination->setText(QStr(SwitchVolumeForm(btnVolume, Text(edDestination))));
}

void TJobEditor::btnLogPlaceholderClick() {
    InsertPlaceholderInto(this, btnLogPlaceholder, kLogPlaceholders, edLogName);
}

void TJobEditor::cbFixPwdClick(bool on) {
    // Checking the box requires setting a password; a cancelled or empty one unchecks it again.
    if (on && !AskPassword())
        cbFixPwd->setChecked(false);
    UpdateControlStates();
}

void TJobEditor::btnCryptPasswordClick() {
    AskPassword();
}

// A new fixed password, typed twice: a typing error would leave backups nobody can read.
// An empty one is none, and the password is then asked for at every run.
bool TJobEditor::AskPassword() {
    std::string pwd;
    // A cancelled dialog changes nothing; a confirmed one replaces the password and marks it
    // changed even when empty, so the next save writes the empty value.
    if (!InputNewPassword(this, DefaultPos, _("File encryption"), pwd, true, false, 8))
        return false;
    FJob.Password = pwd;
    FJob.PasswordChanged = true;
    if (pwd.empty())
        cbFixPwd->setChecked(false);
    UpdatePasswordText();
    return !pwd.empty();
}

void TJobEditor::UpdatePasswordText() {
    lblPassword->setText(QStr(FJob.Password.empty() ? _("No fixed password is set.")
                                                    : _("A fixed password is set.")));
}

} // namespace tx
