// What the main window's buttons do: restore runs, previews, the dialogs of the options,
// opening a backed-up file, the log and the file association.

#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/PwdDlg.h"
#include "dialogs/ShellDirDlg.h"
#include "dialogs/ShowMemo.h"
#include "formats/ArchivePath.h"
#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/TextFilter.h"
#include "formats/zip/TZipRead.h"
#include "foundation/FileVersionInfo.h"
#include "platform/Translation.h"
#include "restore/FileAssociation.h"
#include "restore/PreviewList.h"
#include "restore/run/RestoreRun.h"
#include "restore/windows/FilterDlg.h"
#include "restore/windows/FolderFileModel.h"
#include "restore/windows/PreviewDlg.h"
#include "restore/windows/QtDates.h"
#include "restore/windows/RestoreMain.h"
#include "restore/windows/RestoreWindowPrompts.h"
#include "restore/windows/TimeCompareDlg.h"
#include "restore/windows/ZipView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <stdlib.h>

namespace tx {

namespace {

// Index of the zip page in pcMain; pcMainChange uses it for the creation-time option and for
// reading the archive.
constexpr int kZipPage = 1;

// AddHistoryEntry puts the entry into the history, the combo box is rebuilt from the whole
// history, and the entry is then set as the edit text after the rebuild.
void PutOnTop(QComboBox* box, std::vector<std::string>& history, const std::string& entry) {
    AddHistoryEntry(history, entry);
    box->clear();
    for (const std::string& item : history)
        box->addItem(QString::fromStdString(item));
    box->setEditText(QString::fromStdString(entry));
}

// A fresh folder inside the working folder for one opened file.
std::string FreshFolder(const std::string& workDir) {
    // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder; on failure
    // the result is empty.
    std::string pattern = AddPath(workDir, "open-XXXXXX");
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The one file inside a folder, or "".
std::string OnlyFile(const std::string& folder) {
    // Anything but exactly one entry that is not a folder gives "", which OpenResult reports as
    // not found.
    std::vector<TFolderEntry> entries;
    ListFolder(folder, entries);
    return entries.size() == 1 && !entries[0].IsDir ? AddPath(folder, entries[0].Name)
                                                    : std::string();
}

} // namespace

std::string TMainForm::TargetText() const {
    // The text is trimmed and given a trailing delimiter, the same form btTargetClick puts into
    // the history.
    return IncludeTrailingPathDelimiter(cbTarget->currentText().trimmed().toStdString());
}

TRestoreOptions TMainForm::RunOptions() const {
    TRestoreOptions options;
    // The overwrite buttons are checked in order, and omNever applies when neither of the first
    // two is checked.
    options.Overwrite.Mode = rbAlways->isChecked()  ? omAlways
                             : rbOlder->isChecked() ? omOlder
                                                    : omNever;
    options.Overwrite.DeltaTime = FConfig.Timespan;
    options.Overwrite.DstIgnore = FConfig.IgnoreDst;
    options.Overwrite.ReadProtected = cbProtected->isChecked();
    options.ResetArchive = cbResArchive->isChecked();
    // Creation times are never restored on the zip page, where pcMainChange also hides the
    // checkbox.
    options.CreationTime = cbCreationTime->isChecked() && !ZipMode();
    options.UnpackGz = cbGz->isChecked();
    options.UnpackZip = cbZip->isChecked();
    options.SubDirs = cbSubDirs->isChecked();
    options.EmptyDirs = cbEmptyDirs->isChecked();
    // The filter is only pointed to, so FFilter must outlive any run that uses these options.
    options.Filter = FFilter.get();
    options.BakMode = rbBakUse->isChecked()       ? bmInclude
                      : rbBakExclude->isChecked() ? bmExclude
                                                  : bmIgnore;
    options.BakSuffix = edBakSuffix->text().toStdString();
    // Dates are passed as the suite's day numbers, counted from 1899-12-30.
    options.BakDate = FromQDate(dtpBakDate->date());
    options.Schedule.RestDay = FromQDate(dtpRest->date());
    options.Schedule.SubDirMask = edSubDirMask->text().toStdString();
    options.Schedule.DriveMask = edDriveID->text().toStdString();
    return options;
}

std::unique_ptr<TRestoreRun> TMainForm::NewRun() {
    // Each run shares the prompts object and the window texts; the options are read from the
    // controls at the moment the run is created.
    auto run = std::make_unique<TRestoreRun>(*FPrompts, Caption(), Title());
    run->Options = RunOptions();
    run->BufferSize = FConfig.BufferSize;
    return run;
}

void TMainForm::SetRunning(bool running) {
    // While a run is going, the Restore button reads Stop and the tabs are locked, so the mode
    // can't change under the run. Pause always starts unchecked.
    btRestore->setText(running ? QStr(_("Stop")) : QStr(_("Restore")));
    btPause->setEnabled(running);
    btPause->setChecked(false);
    btPause->setText(QStr(_("Pause")));
    btOpen->setEnabled(!running);
    FZipView->SetRunning(running);
    pcMain->tabBar()->setEnabled(!running);
    // The progress label and bar are cleared only when running ends.
    if (!running) {
        laFile->clear();
        pbFile->setValue(0);
    }
}

void TMainForm::btRestoreClick() {
    // While a run is going, this button acts as Stop: the prompts are marked stopped before the
    // run is told to stop.
    if (Running()) {
        FPrompts->SetStopped(true);
        FRun->Stop();
        return;
    }
    const std::string target = TargetText();
    // The target and, outside zip mode, the source folder go to the top of their histories before
    // the run starts.
    PutOnTop(cbTarget, FTargetHistory, target);
    if (!ZipMode())
        PutOnTop(edFolder, FSourceHistory, Folder());
    // FRun is set before running starts, because btPauseClick uses it while the run call below is
    // in progress.
    FRun = NewRun();
    FRun->LogFile = LogFile();
    FPrompts->SetStopped(false);
    SetRunning(true);
    // The zip page restores the archive list that was read. Otherwise the mode buttons pick
    // selected files or the whole directory, and the schedule run is the fallback.
    if (ZipMode())
        FRun->RunZipArchive(FZipList, target);
    else if (rbSelected->isChecked())
        FRun->RunSelectedFiles(Folder(), SelectedNames(), target);
    else if (rbWholeDir->isChecked())
        FRun->RunWholeDirectory(Folder(), target);
    else
        FRun->RunSchedule(Folder(), target);
    // The run is dropped before the controls are enabled again.
    FRun.reset();
    SetRunning(false);
}

void TMainForm::btPauseClick() {
    if (!Running())
        return;
    FRun->TogglePause();
    // The button text follows the run's state after the toggle.
    btPause->setText(FRun->RestPaused() ? QStr(_("Continue")) : QStr(_("Pause")));
}

void TMainForm::btTargetClick() {
    std::string folder = cbTarget->currentText().toStdString();
    SetDirDialogIni(FFolders.IniName, "DirDialog");
    // Only a confirmed choice changes the target, and it gets a trailing delimiter like
    // TargetText.
    if (ShowDirDialog(this, _("Select destination directory"), true, true, false, "", folder))
        PutOnTop(cbTarget, FTargetHistory, IncludeTrailingPathDelimiter(folder));
}

void TMainForm::btTimeCompareClick() {
    TTimeCompareDialog dialog(this);
    dialog.Execute({}, FConfig.Timespan, FConfig.IgnoreDst);
}

void TMainForm::btFilterClick() {
    TFilterDialog dialog(this);
    dialog.LoadFromIni(FFolders.IniName, "FileFilter");
    // The filter is edited in place, and the captions are refreshed only when Execute reports OK.
    if (dialog.Execute({}, QStr(_("Filter for filenames")), QStr(_("Restore files")), true, true,
                       *FFilter))
        UpdateFilterTexts();
}

void TMainForm::btPreviewClick() {
    const std::string source = Folder();
    // The preview scans the source folder right away, so a missing folder is reported first.
    if (!DirectoryExists(source)) {
        ErrorMessage(this, SafeFormat(_("Directory \"%s\" not found!"), {source}));
        return;
    }
    const TRestoreOptions options = RunOptions();
    // The scan uses the same filter, unpacking and backup settings that a whole-directory run
    // would take from RunOptions.
    TDirScanOptions scan{.Filter = FFilter.get(),
                         .UnpackGz = options.UnpackGz,
                         .UnpackZip = options.UnpackZip,
                         .BakMode = options.BakMode,
                         .BakSuffix = options.BakSuffix,
                         .BakDate = options.BakDate};
    const TPreviewList list = WholeDirectoryPreview(source, scan, options.SubDirs);
    // The hint gets the backup date only when backups are included, and 0 otherwise.
    const double day = options.BakMode == bmInclude ? options.BakDate : 0;
    TShowFilePreview preview(this);
    preview.Init(FFolders.IniName);
    // Empty folders are offered only when the empty-directories option is on; otherwise the
    // preview starts with "Only not empty".
    preview.Execute(QStr(_("Files selected for restore")), source, QStr(PreviewHint(list, day)),
                    options.EmptyDirs ? 0 : poNotEmpty, list);
}

void TMainForm::btSchedPreviewClick() {
    const std::string root = Folder();
    TScheduleScanOptions options = RunOptions().Schedule;
    options.Filter = FFilter.get();
    TFileCopyList found;
    // Cleared so that an earlier stop does not end this scan at once.
    FPrompts->SetStopped(false);
    // Stopped polls the prompts so the scan can be cancelled. Found shows the running count and
    // processes events, so the label repaints and clicks get through during the scan.
    const TScanHooks hooks{.Stopped = [this] { return FPrompts->ScanStopped(); },
                           .WaitWhilePaused = {},
                           .Found =
                               [this](size_t n) {
                                   laCounter->setText(QStr(_("Found: ") + std::to_string(n)));
                                   QCoreApplication::processEvents();
                               }};
    ScheduleScan(root, options, hooks, found);
    const TPreviewList list = SchedulePreview(found, root);
    TShowFilePreview preview(this);
    preview.Init(FFolders.IniName);
    // Schedule previews always start with "Only not empty", and the hint uses the rest day.
    preview.Execute(QStr(_("Files selected for restore")), root,
                    QStr(PreviewHint(list, options.RestDay)), poNotEmpty, list);
}

void TMainForm::pcMainChange(int index) {
    UpdateCaption();
    // The creation-time option is hidden on the zip page, and RunOptions ignores it there.
    cbCreationTime->setVisible(index != kZipPage);
    // The archive is read only on the first visit to the zip page. While FZipRead is false, for
    // example after a failed read, each visit tries again.
    if (index != kZipPage || FZipRead)
        return;
    const std::string archive = edZipArchive->currentText().toStdString();
    // A remembered archive that exists is read directly; otherwise the user is asked for one.
    if (FileExists(archive))
        ReadArchive(archive);
    else
        AskForArchive(rbZipDir->isChecked());
}

void TMainForm::ZipKindClick(bool perFolder) {
    // When the file dialog is cancelled, the radio buttons go back to the kind that was set before
    // the click.
    if (!AskForArchive(perFolder))
        (perFolder ? rbSingleZip : rbZipDir)->setChecked(true);
}

bool TMainForm::AskForArchive(bool perFolder) {
    std::string start = ExtractFileDir(edZipArchive->currentText().toStdString());
    // The dialog starts in the last archive's folder, else in the source folder, else in the
    // user's folder.
    if (!DirectoryExists(start))
        start = DirectoryExists(Folder()) ? Folder() : FFolders.UserPath;
    const QString title = perFolder ? QStr(_("Select zip archive in root folder for restore"))
                                    : QStr(_("Select zip archive for restore"));
    // The filter string offers zip archives first and all files second, separated by Qt's ";;".
    const QString file = QFileDialog::getOpenFileName(this, title, QString::fromStdString(start),
                                                      QStr(_("Zip archives")) + " (*.zip);;" +
                                                          QStr(_("all")) + " (*)");
    if (file.isEmpty())
        return false;
    ReadArchive(file.toStdString());
    return true;
}

void TMainForm::ZipArchiveChosen(const QString& text) {
    ReadArchive(text.toStdString());
}

void TMainForm::ReadArchive(const std::string& archive) {
    // The view is detached from FZipList first, because the scan below refills that list.
    FZipView->SetList(nullptr);
    FZipRead = false;
    // An empty name leaves the page empty and marked as not read.
    if (archive.empty())
        return;
    PutOnTop(edZipArchive, FZipHistory, archive);
    // The scan runs as a TRestoreRun held in FRun, with the controls locked by SetRunning until it
    // ends.
    std::unique_ptr<TRestoreRun> scan = NewRun();
    FRun = std::move(scan);
    SetRunning(true);
    // The radio buttons choose between reading one archive and scanning archives folder by folder
    // from it.
    const bool read = rbZipDir->isChecked() ? FRun->ScanZipArchivesPerFolder(archive, FZipList)
                                            : FRun->ScanZipArchive(archive, FZipList);
    FRun.reset();
    SetRunning(false);
    // On failure the partial list is dropped and FZipRead stays false.
    if (!read) {
        FZipList.Clear();
        return;
    }
    FZipRead = true;
    FZipView->SetList(&FZipList);
}

void TMainForm::btOpenClick() {
    const std::vector<std::string> names = SelectedNames();
    // Nothing is opened without a selection or a working folder, and only the first selected name
    // is used.
    if (names.empty() || FWorkDir.empty())
        return;
    const std::string folder = FreshFolder(FWorkDir);
    const std::string name = names.front();
    std::string archive, inner;
    // Inside a zip archive the file is restored with overwrite into the fresh folder, and the
    // single file is then looked for under the inner path below that folder.
    if (SplitArchivePath(Folder(), archive, inner)) {
        TRestoreRun run(*FPrompts, Caption(), Title());
        run.Options.Overwrite.Mode = omAlways;
        run.RunSelectedFiles(Folder(), {name}, IncludeTrailingPathDelimiter(folder));
        OpenResult(OnlyFile(AddPath(folder, inner)));
        return;
    }
    const std::string source = AddPath(Folder(), name);
    // A zip holding more than one file can't be opened as one file, so its file count is shown
    // instead. A result of 0 from ReadZipCopyInfo counts as success.
    if (HasExtension(name, "zip")) {
        TZipCopyInfo info;
        if (ReadZipCopyInfo(source, info) == 0 && info.Count > 1) {
            InfoMessage(this, source + ": " + SafeFormat(_("%u files"), {info.Count}));
            return;
        }
    }
    // Other files are restored with the window's options, but always with overwrite and gz and zip
    // unpacking, so the program opens the unpacked content.
    TRestoreRun run(*FPrompts, Caption(), Title());
    run.Options = RunOptions();
    run.Options.Overwrite.Mode = omAlways;
    run.Options.UnpackGz = true;
    run.Options.UnpackZip = true;
    run.RunSelectedFiles(Folder(), {name}, IncludeTrailingPathDelimiter(folder));
    // The file is opened only when the restore had no errors.
    if (run.ErrorCount() == 0)
        OpenResult(OnlyFile(folder));
}

void TMainForm::OpenZipFile() {
    const int file = FZipView->CurrentFile();
    if (file < 0 || FWorkDir.empty())
        return;
    // Walks back from the chosen file to the nearest ftZipName entry at or before it, which gives
    // the archive that holds it; when there is none, nothing is opened.
    int zipEntry = file;
    while (zipEntry >= 0 && FZipList.GetFileType(zipEntry) != ftZipName)
        --zipEntry;
    if (zipEntry < 0)
        return;
    const std::string archive = FZipList.GetFileTransferInfo(zipEntry).FSource;
    const TFileTransferInfo& info = FZipList.GetFileTransferInfo(file);
    std::string password;
    // An encrypted file needs a password, and cancelling the prompt cancels the open.
    if (info.Encrypted &&
        InputPassword(
            this, Caption(),
            SafeFormat(_("To view encrypted file:\r\n%s\r\nrequires a password!"), {info.FName}),
            false, password) != mrOk)
        return;
    // The file keeps its name inside a fresh folder, so repeated opens don't collide.
    const std::string dest = AddPath(FreshFolder(FWorkDir), info.FName);
    try {
        // The archive is opened with the password, its directory is read, and the entry is
        // extracted by its directory index.
        TZipRead zip(archive, password, 0, static_cast<int>(FConfig.BufferSize));
        zip.ReadDirectory();
        zip.ExtractToFile(static_cast<int>(info.DirIndex), dest, false);
    } catch (const EZipError& e) {
        // A low byte of 11 gets the invalid-password message; other errors show the zip error
        // text.
        if ((e.ZipError & 0xFF) == 11)
            ErrorMessage(this, SafeFormat(_("The password entered for file:\r\n%s\r\nis invalid!"),
                                          {info.FName}));
        else
            ErrorMessage(this, e.what());
        return;
    }
    OpenResult(dest);
}

void TMainForm::OpenResult(const std::string& path) {
    // An empty path, as from OnlyFile, is reported as not found.
    if (path.empty() || !FileExists(path)) {
        ErrorMessage(this, SafeFormat(_("File\r\n\"%s\"\r\nnot found!"), {path}));
        return;
    }
    // The file is handed to the program associated with its type.
    if (!OpenWithProgram(path))
        ErrorMessage(this, _("File name association not found or invalid!"));
}

void TMainForm::btLogClick() {
    const std::string log = LogFile();
    if (!FileExists(log)) {
        ErrorMessage(this, _("Log file not found: ") + log);
        return;
    }
    TPrinterSettings printer;
    // The viewer's print button starts from the default printer settings.
    DefaultPrinterSettings(printer);
    ShowTextFile(Caption(), log, _("Previous section"), _("Next section"), "TxRestore",
                 _("Previous error"), _("Next error"), "  *** ",
                 SafeFormat(_("Log files|*.%s|all|*.*"), {"log"}), DefaultPos, 0, stShow,
                 sbOpen | sbErase | sbPrint | sbSearch | sbSection | sbError | sbFont | sbCodepage,
                 printer);
}

void TMainForm::btInfoClick() {
    const TFileVersionInfo info = GetFileVersionInfo();
    InfoMessage(this, info.InternalName + "\n" + VersionText(info.Version) + "\n" + info.Copyright);
}

void TMainForm::btOptionsClick() {
    // Yes registers the association, No removes it, and Cancel leaves everything as it is.
    const int answer = ConfirmYesNoCancelAt(
        this, DefaultPos,
        _("Associate this program with the gz, gze and enc file extensions\r\nto open packed and "
          "encrypted files created by Tresorix by double-click?"));
    if (answer == mrCancel)
        return;
    // The MIME and desktop definitions come from the program's Qt resources, together with the
    // program's own path.
    QFile mime(":/dist/tresorix-mime.xml");
    QFile desktop(":/dist/txrestore.desktop");
    mime.open(QIODevice::ReadOnly);
    desktop.open(QIODevice::ReadOnly);
    const TAssociationFiles files{mime.readAll().toStdString(), desktop.readAll().toStdString(),
                                  QCoreApplication::applicationFilePath().toStdString()};
    const std::string error = answer == mrYes ? RegisterAssociation(files) : RemoveAssociation();
    if (!error.empty())
        ErrorMessage(this, error);
}

} // namespace tx
