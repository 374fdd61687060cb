// Start, settings and close of the main window, and the directory mode's folder and file
// list.

#include "restore/windows/RestoreMain.h"

#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "formats/ArchivePath.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/TextFilter.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniFileUtils.h"
#include "platform/Translation.h"
#include "restore/ArchiveListing.h"
#include "restore/run/RestoreRun.h"
#include "restore/windows/FilterDlg.h"
#include "restore/windows/FolderFileModel.h"
#include "restore/windows/QtDates.h"
#include "restore/windows/RestoreWindowPrompts.h"
#include "restore/windows/ZipView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <filesystem>

namespace tx {

namespace {

// Indexes of the pcMain tabs, in the order CreateControls adds them.
constexpr int kDirPage = 0;
constexpr int kZipPage = 1;

// Replaces the box's items with the history, then sets the edit text on its own, so the shown
// value need not be one of the items.
void FillBox(QComboBox* box, const std::vector<std::string>& history, const std::string& text) {
    box->clear();
    for (const std::string& entry : history)
        box->addItem(QString::fromStdString(entry));
    box->setEditText(QString::fromStdString(text));
}

// Dates are stored in the settings as whole day numbers; DateOf maps zero or less to today, so a
// date never saved shows today.
int DayOf(const QDate& date) {
    return static_cast<int>(FromQDate(date));
}

QDate DateOf(int day) {
    return day > 0 ? DayToQDate(day) : QDate::currentDate();
}

// Logical dots per inch of the window's screen, or 96 when it has none.
int ScreenDpi(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    return screen ? static_cast<int>(screen->logicalDotsPerInch()) : 96;
}

} // namespace

// Opens a file with the program the desktop associates with it, returning false when that fails.
// Being a static std::function, it can be replaced for every form.
std::function<bool(const std::string&)> TMainForm::OpenWithProgram = [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
};

TMainForm::TMainForm(const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent), FFilter(std::make_unique<TTextFilter>(true, true)) {
    setObjectName("TMainForm");
    // Resolved first, since ReadSettings and WriteSettings use FFolders.IniName.
    FFolders.Resolve({});
    // Read before ReadSettings, which lets the command line's mode, source and archive override
    // the saved ones.
    FCommandLine = ParseRestoreCommandLine(arguments);
    FStart = ResolveRestoreStart(FCommandLine);
    CreateControls();
    // The prompts need the status labels and bar, so they are made after CreateControls.
    FPrompts = std::make_unique<TRestoreWindowPrompts>(this, laFile, laCounter, pbFile);
    ReadSettings();
    ShowSettings();
    // ShowSettings fills the widgets before this, so none of the handlers connected here see that
    // filling.
    ConnectControls();
    FWorkDir = AddPath(QDir::tempPath().toStdString(), "TxRest");
    std::error_code error;
    std::filesystem::create_directories(FWorkDir, error);
    // A work folder that cannot be made leaves FWorkDir empty, which closeEvent takes as nothing
    // to clean up.
    if (error)
        FWorkDir.clear();
    UpdateCaption();
}

TMainForm::~TMainForm() = default;

std::string TMainForm::Caption() const {
    const TFileVersionInfo info = GetFileVersionInfo();
    const std::string bits = sizeof(void*) == 8 ? _(" - 64-bit") : _(" - 32-bit");
    // The caption names the current tab's source, so it differs between the directory and zip
    // tabs.
    return (ZipMode() ? _("Restore files from zip archive") : _("Restore files from backup")) +
           bits + " (" + info.Version + ")";
}

std::string TMainForm::Title() const {
    const std::string bits = sizeof(void*) == 8 ? _(" - 64-bit") : _(" - 32-bit");
    return "TxRestore" + bits + " (" + GetFileVersionInfo().Version + ")";
}

void TMainForm::UpdateCaption() {
    setWindowTitle(QStr(Caption()));
}

bool TMainForm::ZipMode() const {
    return pcMain->currentIndex() == kZipPage;
}

// The log sits beside the settings file, with the same path and the extension changed to log.
std::string TMainForm::LogFile() const {
    return ChangeExtension(FFolders.IniName, "log");
}

std::string TMainForm::Folder() const {
    return edFolder->currentText().toStdString();
}

void TMainForm::ReadSettings() {
    const TUnicodeIniFile ini = TUnicodeIniFile::CreateForRead(FFolders.IniName);
    FConfig.Read(ini, FFolders.UserPath);
    FSourceHistory = ReadHistory(ini, "Source");
    FZipHistory = ReadHistory(ini, "ZipArchives");
    FTargetHistory = ReadHistory(ini, "Destination");
    // FilterMode packs the mode in its low three bits and the regular-expression switch in the bit
    // of value 8; e.g. 10 gives mode 2 with regular expressions on.
    FFilter->SetMode(static_cast<TFilterMode>(FConfig.FilterMode & 7));
    FFilter->SetRegular((FConfig.FilterMode & 8) != 0);
    // An empty filter or *.* means every file and is replaced by the filter's own match-all text.
    const std::string filter =
        FConfig.Filter.empty() || FConfig.Filter == "*.*" ? FFilter->MatchAll() : FConfig.Filter;
    // A stored filter that SetFilter rejects does not stop the start: filtering is turned off
    // instead.
    try {
        FFilter->SetFilter(filter);
    } catch (const EFilterError&) {
        FFilter->SetMode(fmOff);
    }
    // A plain * matches everything, so it turns filtering off as well.
    if (!FFilter->Regular() && filter == "*")
        FFilter->SetMode(fmOff);
    // Command-line choices override the saved mode, source and last archive; since TakeSettings
    // reads the widgets back, they are saved on close.
    if (FCommandLine.Mode)
        FConfig.Mode = *FCommandLine.Mode;
    if (!FStart.Source.empty())
        FConfig.Source = FStart.Source;
    if (!FStart.Archive.empty())
        FConfig.LastZipArchive = FStart.Archive;
}

void TMainForm::ShowSettings() {
    // The saved size is used only when both sides are positive and it was saved at the current
    // screen's dpi; e.g. a size saved at 144 dpi falls back to 900 by 680 on a 96-dpi screen.
    if (FConfig.Width > 0 && FConfig.Height > 0 && FConfig.PixelsPerInch == ScreenDpi(this))
        resize(FConfig.Width, FConfig.Height);
    else
        resize(900, 680);
    if (FConfig.Left >= 0 && FConfig.Top >= 0)
        move(FConfig.Left, FConfig.Top);
    FillBox(edFolder, FSourceHistory, FConfig.Source);
    FillBox(cbTarget, FTargetHistory, FConfig.Target);
    FillBox(edZipArchive, FZipHistory, FConfig.LastZipArchive);
    // Unpack is a bit set: 1 for gz, 2 for zip and 4 for restoring creation times.
    cbGz->setChecked(FConfig.Unpack & 1);
    cbZip->setChecked(FConfig.Unpack & 2);
    cbCreationTime->setChecked(FConfig.Unpack & 4);
    cbProtected->setChecked(FConfig.ReadProtected);
    cbResArchive->setChecked(FConfig.ArchiveBit);
    cbSubDirs->setChecked(FConfig.SubDirs);
    cbEmptyDirs->setChecked(FConfig.EmptyDirs);
    // The overwrite choice is not among the settings; every start begins with Never.
    rbNever->setChecked(true);
    (FConfig.BakCopies == bmInclude   ? rbBakUse
     : FConfig.BakCopies == bmExclude ? rbBakExclude
                                      : rbBakIgnore)
        ->setChecked(true);
    edBakSuffix->setText(QString::fromStdString(FConfig.BakSuffix));
    dtpBakDate->setDate(DateOf(FConfig.BakDate));
    dtpRest->setDate(DateOf(FConfig.RestoreDate));
    edSubDirMask->setText(QString::fromStdString(FConfig.SubDirMask));
    edDriveID->setText(QString::fromStdString(FConfig.DriveID));
    (FConfig.ZipDir ? rbZipDir : rbSingleZip)->setChecked(true);
    UpdateFilterTexts();
    UpdateBakControls();
    std::string archive, inner;
    const bool inArchive = SplitArchivePath(FConfig.Source, archive, inner);
    // Restoring from a schedule does not work inside an archive, so a saved schedule mode with an
    // archive source opens in whole-directory mode.
    const TRestoreMode mode = FConfig.Mode == rmSchedule && inArchive ? rmWholeDir : FConfig.Mode;
    (mode == rmSelected   ? rbSelected
     : mode == rmWholeDir ? rbWholeDir
                          : rbSchedule)
        ->setChecked(true);
    // The mode doubles as the index of its page in pcRestore.
    pcRestore->setCurrentIndex(mode);
}

// Copies the window's geometry and the controls' states back into FConfig, packing the bits the
// way ReadSettings and ShowSettings unpack them.
void TMainForm::TakeSettings() {
    FConfig.Left = x();
    FConfig.Top = y();
    FConfig.Width = width();
    FConfig.Height = height();
    FConfig.PixelsPerInch = ScreenDpi(this);
    const QList<int> sizes = FZipView->Splitter()->sizes();
    // Split keeps the second pane's share of the zip view's splitter and is taken only when there
    // are exactly two panes; showEvent turns it back into pixels with SplitPixels.
    if (sizes.size() == 2)
        FConfig.Split = SplitText(sizes[1], sizes[0] + sizes[1]);
    FConfig.Source = Folder();
    FConfig.Target = cbTarget->currentText().toStdString();
    FConfig.Mode = rbSelected->isChecked()   ? rmSelected
                   : rbWholeDir->isChecked() ? rmWholeDir
                                             : rmSchedule;
    FConfig.ReadProtected = cbProtected->isChecked();
    FConfig.ArchiveBit = cbResArchive->isChecked();
    FConfig.Unpack = (cbGz->isChecked() ? 1 : 0) | (cbZip->isChecked() ? 2 : 0) |
                     (cbCreationTime->isChecked() ? 4 : 0);
    FConfig.SubDirs = cbSubDirs->isChecked();
    FConfig.EmptyDirs = cbEmptyDirs->isChecked();
    FConfig.BakCopies = rbBakUse->isChecked()       ? bmInclude
                        : rbBakExclude->isChecked() ? bmExclude
                                                    : bmIgnore;
    FConfig.BakSuffix = edBakSuffix->text().toStdString();
    FConfig.BakDate = DayOf(dtpBakDate->date());
    FConfig.RestoreDate = DayOf(dtpRest->date());
    FConfig.SubDirMask = edSubDirMask->text().toStdString();
    FConfig.DriveID = edDriveID->text().toStdString();
    FConfig.FilterMode = FFilter->Mode() | (FFilter->Regular() ? 8 : 0);
    FConfig.Filter = FFilter->Filter();
    FConfig.ZipDir = rbZipDir->isChecked();
    FConfig.LastZipArchive = edZipArchive->currentText().toStdString();
}

// A failed write is shown in a message box and does not stop the caller; closeEvent goes on
// closing either way.
void TMainForm::WriteSettings() {
    TakeSettings();
    try {
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(FFolders.IniName);
        FConfig.Write(ini);
        WriteHistory(ini, "Source", FSourceHistory);
        WriteHistory(ini, "ZipArchives", FZipHistory);
        WriteHistory(ini, "Destination", FTargetHistory);
        const TFileVersionInfo info = GetFileVersionInfo();
        ini.WriteProgramInfo("Program", info.InternalName);
        ini.WriteProgramInfo("Version", info.Version);
        ini.UpdateFile();
    } catch (const EWriteError& e) {
        ErrorMessage(this, e.what());
    }
}

// Both filter fields show the caption of the one FFilter.
void TMainForm::UpdateFilterTexts() {
    const QString text = QStr(FilterCaption(*FFilter));
    edFilter->setText(text);
    edSchedFilter->setText(text);
}

// Ignore disables both fields, Exclude enables only the suffix, and Include enables the suffix and
// the date.
void TMainForm::UpdateBakControls() {
    edBakSuffix->setEnabled(!rbBakIgnore->isChecked());
    dtpBakDate->setEnabled(rbBakUse->isChecked());
}

void TMainForm::ConnectFolderTree() {
    connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // FRevealing marks selections made by RevealFolder; SetFolder already calls
                // FolderChosen itself, so reacting here would run it twice. A selection by the
                // user ends the revealing and lists that folder.
                if (FRevealing)
                    return;
                FRevealFolder.clear();
                FolderChosen(FDirModel->filePath(current).toStdString());
            });
    // The tree reads folders in the background and sorts them after: each change of the
    // model may move the chosen folder's row, so it is shown again soon after, until the
    // user moves in the tree.
    auto* reveal = new QTimer(this);
    // Single-shot with zero delay: several model signals in one pass restart the same timer, so
    // RevealFolder runs once after they are handled.
    reveal->setSingleShot(true);
    connect(reveal, &QTimer::timeout, this, &TMainForm::RevealFolder);
    const auto revealSoon = [this, reveal] {
        if (!FRevealFolder.isEmpty())
            reveal->start(0);
    };
    connect(FDirModel, &QFileSystemModel::directoryLoaded, this, revealSoon);
    connect(FDirModel, &QAbstractItemModel::rowsInserted, this, revealSoon);
    connect(FDirModel, &QAbstractItemModel::layoutChanged, this, revealSoon);
    // Scrolling, expanding or collapsing by the user stops the revealing; expansions made while
    // FRevealing is set, as scrollTo can make, do not count.
    const auto userMoved = [this] {
        if (!FRevealing)
            FRevealFolder.clear();
    };
    connect(tvFolders->verticalScrollBar(), &QScrollBar::actionTriggered, this, userMoved);
    connect(tvFolders, &QTreeView::expanded, this, userMoved);
    connect(tvFolders, &QTreeView::collapsed, this, userMoved);
}

void TMainForm::ConnectControls() {
    ConnectFolderTree();
    // activated fires when the user picks an entry from the list; typed text is taken when Enter
    // is pressed.
    connect(edFolder, &QComboBox::activated, this,
            [this](int index) { SetFolder(edFolder->itemText(index).toStdString()); });
    connect(edFolder->lineEdit(), &QLineEdit::returnPressed, this, [this] { SetFolder(Folder()); });
    connect(rbSelected, &QRadioButton::clicked, this, [this] { RestoreModeClick(rmSelected); });
    connect(rbWholeDir, &QRadioButton::clicked, this, [this] { RestoreModeClick(rmWholeDir); });
    connect(rbSchedule, &QRadioButton::clicked, this, [this] { RestoreModeClick(rmSchedule); });
    connect(cbZip, &QCheckBox::clicked, this, &TMainForm::ListFolderFiles);
    connect(lvFolderFiles, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { FileDoubleClicked(index.row()); });
    connect(btOpen, &QPushButton::clicked, this, &TMainForm::btOpenClick);
    connect(pcMain, &QTabWidget::currentChanged, this, &TMainForm::pcMainChange);
    connect(rbSingleZip, &QRadioButton::clicked, this, [this] { ZipKindClick(false); });
    connect(rbZipDir, &QRadioButton::clicked, this, [this] { ZipKindClick(true); });
    connect(edZipArchive, &QComboBox::activated, this,
            [this](int index) { ZipArchiveChosen(edZipArchive->itemText(index)); });
    connect(edZipArchive->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { ZipArchiveChosen(edZipArchive->currentText()); });
    // The zip view reads the target path and asks for opening and reloading through these
    // callbacks.
    FZipView->Destination = [this] { return cbTarget->currentText(); };
    FZipView->OnOpenFile = [this] { OpenZipFile(); };
    FZipView->OnReload = [this] { ReadArchive(edZipArchive->currentText().toStdString()); };
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The rest runs on the first show only, when the layout has given the zip view's splitter its
    // width.
    if (FShownOnce)
        return;
    FShownOnce = true;
    const int panel = FZipView->Splitter()->width();
    // The list pane gets its saved share of the width and the first pane the rest.
    const int list = SplitPixels(FConfig.Split, panel);
    FZipView->Splitter()->setSizes({panel - list, list});
    SetFolder(FConfig.Source);
    // Files named on the command line are marked after SetFolder has listed the folder.
    MarkFiles(FStart.Marked);
    if (FStart.Zip)
        pcMain->setCurrentIndex(kZipPage);
    raise();
    activateWindow();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // While a restore runs, closing only asks it to stop and the window stays open.
    if (Running()) {
        FRun->Stop();
        event->ignore();
        return;
    }
    WriteSettings();
    // Empties the temporary work folder but keeps the folder itself; failures go into error
    // instead of throwing.
    if (!FWorkDir.empty()) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(FWorkDir, error))
            std::filesystem::remove_all(entry.path(), error);
    }
    QWidget::closeEvent(event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Ctrl+A selects and Ctrl+N clears all entries of the list on the current tab.
    if (ctrl && (event->key() == Qt::Key_A || event->key() == Qt::Key_N)) {
        const bool all = event->key() == Qt::Key_A;
        if (ZipMode())
            FZipView->SelectAll(all);
        else if (all)
            lvFolderFiles->selectAll();
        else
            lvFolderFiles->clearSelection();
        return;
    }
    if (event->key() == Qt::Key_F5) {
        if (ZipMode())
            ReadArchive(edZipArchive->currentText().toStdString());
        else
            SetFolder(Folder());
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::SetFolder(const std::string& path) {
    std::string archive, inner;
    const bool inArchive = SplitArchivePath(path, archive, inner);
    // Archive paths are not in the file system tree, so they leave nothing to reveal.
    FRevealFolder = inArchive ? QString() : QString::fromStdString(path);
    // Reveals now and, while FRevealFolder stays set, again after later model changes;
    // FolderChosen then lists the folder.
    RevealFolder();
    FolderChosen(path);
}

void TMainForm::RevealFolder() {
    const QModelIndex index = FDirModel->index(FRevealFolder);
    // A folder the model has not loaded yet gives an invalid index; a later model signal retries
    // through the timer.
    if (FRevealFolder.isEmpty() || !index.isValid())
        return;
    FRevealing = true;
    tvFolders->setCurrentIndex(index);
    tvFolders->scrollTo(index, QAbstractItemView::PositionAtCenter);
    FRevealing = false;
}

void TMainForm::FolderChosen(const std::string& path) {
    edFolder->setEditText(QString::fromStdString(path));
    std::string archive, inner;
    const bool inArchive = SplitArchivePath(path, archive, inner);
    // Inside an archive the unpack, subdirectory and security-copy options are hidden, and
    // schedule mode falls back to whole directory.
    gbUnpack->setVisible(!inArchive);
    cbSubDirs->setVisible(!inArchive);
    gbBakCopies->setVisible(!inArchive);
    if (inArchive && rbSchedule->isChecked()) {
        rbWholeDir->setChecked(true);
        pcRestore->setCurrentIndex(rmWholeDir);
    }
    // ListFolderFiles reads the path back from edFolder, which was just set above.
    ListFolderFiles();
}

void TMainForm::ListFolderFiles() {
    const std::string path = Folder();
    std::string archive, inner;
    // Archive folders are listed from the archive. For a plain folder the model reads the entries,
    // and gz unpacking is switched on exactly when some entry ends in gz or gze; e.g. a.txt and
    // b.gz check it, overriding the saved choice.
    if (SplitArchivePath(path, archive, inner)) {
        std::vector<TFolderEntry> entries;
        ListArchiveFolder(archive, inner, entries);
        FFileModel->SetEntries(std::move(entries), true);
    } else {
        FFileModel->ListFiles(path);
        bool gz = false;
        for (int row = 0; row < FFileModel->rowCount({}) && !gz; ++row)
            gz = HasExtension(FFileModel->Entry(row).Name, "gz") ||
                 HasExtension(FFileModel->Entry(row).Name, "gze");
        cbGz->setChecked(gz);
    }
    // Index -1 clears the sort indicator, so the new list is shown in the order the model gives
    // it.
    lvFolderFiles->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void TMainForm::MarkFiles(const std::vector<std::string>& names) {
    // Marks only in selected-files mode; names not in the list are skipped, and any earlier
    // selection is cleared.
    if (names.empty() || !rbSelected->isChecked())
        return;
    QItemSelectionModel* selection = lvFolderFiles->selectionModel();
    selection->clearSelection();
    for (const std::string& name : names)
        if (const int row = FFileModel->Row(name); row >= 0)
            selection->select(FFileModel->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<std::string> TMainForm::SelectedNames() const {
    std::vector<std::string> names;
    for (const QModelIndex& index : lvFolderFiles->selectionModel()->selectedRows())
        if (!FFileModel->Entry(index.row()).IsDir)
            names.push_back(FFileModel->Entry(index.row()).Name);
    return names;
}

void TMainForm::FileDoubleClicked(int row) {
    const TFolderEntry& entry = FFileModel->Entry(row);
    // A zip file is entered like a folder unless zip unpacking is ticked; other files go to
    // btOpenClick.
    const bool browseZip = !cbZip->isChecked() && HasExtension(entry.Name, "zip");
    if (entry.IsDir || browseZip) {
        SetFolder(AddPath(Folder(), entry.Name));
        return;
    }
    btOpenClick();
}

void TMainForm::RestoreModeClick(TRestoreMode mode) {
    std::string archive, inner;
    // A schedule cannot restore from an archive folder, so the user is told and whole-directory
    // mode is set instead.
    if (mode == rmSchedule && SplitArchivePath(Folder(), archive, inner)) {
        InfoMessage(this, _("Zip archives are not supported to restore files from schedule!"));
        rbWholeDir->setChecked(true);
        mode = rmWholeDir;
    }
    pcRestore->setCurrentIndex(mode);
}

} // namespace tx
