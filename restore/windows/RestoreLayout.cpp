// The controls of the main window and how they are laid out.

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"
#include "restore/windows/FolderFileModel.h"
#include "restore/windows/RestoreMain.h"
#include "restore/windows/ZipView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace tx {

namespace {

// Creates a widget through a (text, parent) constructor, as the buttons, check boxes and radio
// buttons here have, and sets its object name; text defaults to empty.
template <typename T> T* Make(QWidget* parent, const char* name, const std::string& text = {}) {
    auto* widget = new T(QStr(text), parent);
    widget->setObjectName(name);
    return widget;
}

QComboBox* HistoryBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // NoInsert keeps typed text out of the drop-down list, so the list holds only the history that
    // FillBox loads from the settings.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(kHistoryDropDown);
    // Width follows a minimum of 30 characters rather than the longest entry, so one long path in
    // the history does not widen the window.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(30);
    // A long path does not fit: the whole of it is the tooltip.
    QObject::connect(box, &QComboBox::editTextChanged, box, &QWidget::setToolTip);
    return box;
}

// A small button "…" that opens a choice for the field beside it.
QPushButton* ChoiceButton(QWidget* parent, const char* name, const std::string& hint) {
    auto* button = new QPushButton("…", parent);
    button->setObjectName(name);
    button->setToolTip(QStr(hint));
    // Width is capped at three line heights, e.g. 48 pixels for a 16-pixel font line, so the
    // button stays small beside its field.
    button->setMaximumWidth(button->fontMetrics().height() * 3);
    return button;
}

QDateEdit* DateField(QWidget* parent, const char* name) {
    auto* field = new QDateEdit(parent);
    field->setObjectName(name);
    field->setCalendarPopup(true);
    return field;
}

// Lays widgets side by side without margins, so the row lines up with the fields around it. With
// stretch, a trailing stretch takes the spare width and the widgets keep to the left; the filter
// rows pass false so the read-only field can take that width instead.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets, bool stretch = true) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    if (stretch)
        layout->addStretch();
    return row;
}

} // namespace

// Builds the whole window: the two source tabs fill the space, with the target, status and button
// panels below. ZipMode compares the current tab with kZipPage, so the Directory tab has to stay
// first and the Zip tab second. The constructor runs this before the prompts, settings and
// connections, which all use the fields created here.
void TMainForm::CreateControls() {
    pcMain = new QTabWidget(this);
    pcMain->setObjectName("pcMain");
    pcMain->addTab(CreateDirectoryPage(), QStr(_("Directory")));
    pcMain->addTab(CreateZipPage(), QStr(_("Zip archive")));
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives the tabs all extra height; the panels below keep their natural height.
    layout->addWidget(pcMain, 1);
    layout->addWidget(CreateTargetPanel());
    layout->addWidget(CreateStatusPanel());
    layout->addWidget(CreateButtonPanel());
}

// Puts the folder pane on the left of a splitter and, on the right, the choice of restore mode
// above a stack with one page per mode.
QWidget* TMainForm::CreateDirectoryPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tsDirectory");
    auto* splitter = new QSplitter(page);
    splitter->setObjectName("spDirectory");
    splitter->addWidget(CreateFolderPane());
    auto* right = new QWidget(splitter);
    auto* group = new QGroupBox(QStr(_("Restore from:")), right);
    // The three buttons share the group box as parent, so Qt lets only one of them be checked at a
    // time.
    rbSelected = Make<QRadioButton>(group, "rbSelected", _("selected files"));
    rbWholeDir = Make<QRadioButton>(group, "rbWholeDir", _("whole directory"));
    rbSchedule = Make<QRadioButton>(group, "rbSchedule", _("files from schedule"));
    auto* modes = new QHBoxLayout(group);
    for (QRadioButton* button : {rbSelected, rbWholeDir, rbSchedule})
        modes->addWidget(button);
    modes->addStretch();
    pcRestore = new QStackedWidget(right);
    pcRestore->setObjectName("pcRestore");
    // RestoreModeClick, ShowSettings and FolderChosen select a page by passing the TRestoreMode
    // value as the index, so these pages must be added in the order of the rmSelected, rmWholeDir
    // and rmSchedule values.
    pcRestore->addWidget(CreateSelectedPage());
    pcRestore->addWidget(CreateWholeDirPage());
    pcRestore->addWidget(CreateSchedulePage());
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(group);
    rightLayout->addWidget(pcRestore, 1);
    splitter->addWidget(right);
    // When the window widens, the right side takes the extra width and the folder pane keeps its
    // own.
    splitter->setStretchFactor(1, 1);
    // Starting widths in pixels; Qt spreads any difference by the same ratio, so in a 1000-pixel
    // splitter the panes get about 349 and 651.
    splitter->setSizes({300, 560});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(splitter);
    return page;
}

// Builds the folder pane: a history box for the path, a tree of the file system and the choice of
// unpacking gz or zip files. The directory model has the form as parent, not the pane.
QWidget* TMainForm::CreateFolderPane() {
    auto* pane = new QWidget(this);
    edFolder = HistoryBox(pane, "edFolder");
    FDirModel = new QFileSystemModel(this);
    // Folders only, hidden ones included, without the . and .. entries, so the tree lists no
    // files.
    FDirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    FDirModel->setRootPath("/");
    tvFolders = new QTreeView(pane);
    tvFolders->setObjectName("tvFolders");
    tvFolders->setModel(FDirModel);
    // Only the name column stays; the model's other columns are hidden along with the header.
    for (int column = 1; column < FDirModel->columnCount(); ++column)
        tvFolders->hideColumn(column);
    tvFolders->setHeaderHidden(true);
    // FolderChosen hides this group when the folder lies inside an archive.
    gbUnpack = new QGroupBox(QStr(_("Uncompress:")), pane);
    gbUnpack->setObjectName("gbUnpack");
    cbGz = Make<QCheckBox>(gbUnpack, "cbGz", _("gz/gze"));
    cbZip = Make<QCheckBox>(gbUnpack, "cbZip", _("zip files"));
    auto* unpack = new QHBoxLayout(gbUnpack);
    unpack->addWidget(cbGz);
    unpack->addWidget(cbZip);
    unpack->addStretch();
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edFolder);
    layout->addWidget(tvFolders, 1);
    layout->addWidget(gbUnpack);
    return pane;
}

// Builds the page for restoring chosen files: a sortable table of the folder's entries with
// buttons to open or select them.
QWidget* TMainForm::CreateSelectedPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tsSelected");
    // The file model is owned by the form's unique_ptr, not by a Qt parent; the table only uses it
    // through a raw pointer.
    FFileModel = std::make_unique<TFolderFileModel>();
    lvFolderFiles = new QTableView(page);
    lvFolderFiles->setObjectName("lvFolderFiles");
    lvFolderFiles->setModel(FFileModel.get());
    lvFolderFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFolderFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Clicking a header sorts the list; ListFolderFiles clears the sort indicator after each new
    // listing.
    lvFolderFiles->setSortingEnabled(true);
    lvFolderFiles->setShowGrid(false);
    lvFolderFiles->verticalHeader()->hide();
    // Row height is the font's line height plus 6, e.g. 22 pixels for a 16-pixel line.
    lvFolderFiles->verticalHeader()->setDefaultSectionSize(lvFolderFiles->fontMetrics().height() +
                                                           6);
    // The first column takes the width left over by the two fixed columns of 140 and 90 pixels.
    lvFolderFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvFolderFiles->setColumnWidth(1, 140);
    lvFolderFiles->setColumnWidth(2, 90);
    btOpen = Make<QPushButton>(page, "btOpen", _("Open selected file"));
    auto* btSelectAll = Make<QPushButton>(page, "btSelectAll", _("Select all"));
    auto* btDeselectAll = Make<QPushButton>(page, "btDeselectAll", _("Deselect all"));
    // Select all and Deselect all act on the table directly; btOpen is connected in
    // ConnectControls.
    connect(btSelectAll, &QPushButton::clicked, lvFolderFiles, &QTableView::selectAll);
    connect(btDeselectAll, &QPushButton::clicked, lvFolderFiles, &QTableView::clearSelection);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvFolderFiles, 1);
    layout->addWidget(Row(page, {btOpen, btSelectAll, btDeselectAll}));
    return page;
}

// Builds the page for restoring a whole directory: the file filter, subdirectory switches,
// handling of backup security copies and a preview.
QWidget* TMainForm::CreateWholeDirPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tsWholeDir");
    edFilter = new QLineEdit(page);
    edFilter->setObjectName("edFilter");
    // Read-only: the text is the caption of the current filter, written by UpdateFilterTexts and
    // changed through the Settings button.
    edFilter->setReadOnly(true);
    auto* btFilter = Make<QPushButton>(page, "btFilter", _("Settings"));
    cbEmptyDirs = Make<QCheckBox>(page, "cbEmptyDirs", _("Restore empty subdirectories"));
    cbSubDirs = Make<QCheckBox>(page, "cbSubDirs", _("Include subdirectories"));
    auto* btPreview = Make<QPushButton>(page, "btPreview", _("Preview"));
    gbBakCopies = new QGroupBox(QStr(_("Security copies created on backup")), page);
    gbBakCopies->setObjectName("gbBakCopies");
    // These radio buttons have gbBakCopies as parent, so they are exclusive among themselves and
    // separate from the mode buttons.
    rbBakIgnore = Make<QRadioButton>(gbBakCopies, "rbBakIgnore", _("Ignore"));
    rbBakExclude = Make<QRadioButton>(gbBakCopies, "rbBakExclude", _("Exclude"));
    rbBakUse = Make<QRadioButton>(gbBakCopies, "rbBakUse", _("Include"));
    edBakSuffix = new QLineEdit(gbBakCopies);
    edBakSuffix->setObjectName("edBakSuffix");
    auto* btBakDefault =
        Make<QPushButton>(gbBakCopies, "btBakDefault", _("Use default placeholder"));
    dtpBakDate = DateField(gbBakCopies, "dtpBakDate");
    auto* btBakToday = Make<QPushButton>(gbBakCopies, "btBakToday", _("Set to today"));
    auto* bak = new QFormLayout(gbBakCopies);
    bak->addRow(Row(gbBakCopies, {rbBakIgnore, rbBakExclude, rbBakUse}));
    bak->addRow(QStr(_("Filename suffix")), Row(gbBakCopies, {edBakSuffix, btBakDefault}));
    bak->addRow(QStr(_("Date:")), Row(gbBakCopies, {dtpBakDate, btBakToday}));
    connect(btFilter, &QPushButton::clicked, this, &TMainForm::btFilterClick);
    connect(btPreview, &QPushButton::clicked, this, &TMainForm::btPreviewClick);
    connect(btBakDefault, &QPushButton::clicked, this, [this] { edBakSuffix->setText("bak-#"); });
    connect(btBakToday, &QPushButton::clicked, this,
            [this] { dtpBakDate->setDate(QDate::currentDate()); });
    // toggled fires for the button that turns off as well as the one that turns on, so one change
    // calls UpdateBakControls twice; it reads only the current states, so both calls agree.
    for (QRadioButton* button : {rbBakIgnore, rbBakExclude, rbBakUse})
        connect(button, &QRadioButton::toggled, this, &TMainForm::UpdateBakControls);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStr(_("File filter:")), page));
    // No stretch here, so the filter field takes the row's width beside its button.
    layout->addWidget(Row(page, {edFilter, btFilter}, false));
    layout->addWidget(cbEmptyDirs);
    layout->addWidget(cbSubDirs);
    layout->addWidget(gbBakCopies);
    layout->addWidget(Row(page, {btPreview}));
    layout->addStretch();
    return page;
}

// Builds the page for restoring files from a schedule: a subdirectory mask, a drive identifier,
// the file filter and the restore date.
QWidget* TMainForm::CreateSchedulePage() {
    auto* page = new QWidget(this);
    page->setObjectName("tsSchedule");
    edSubDirMask = new QLineEdit(page);
    edSubDirMask->setObjectName("edSubDirMask");
    edSubDirMask->setPlaceholderText(QStr(_("e.g. \"BD* or ??\"")));
    edDriveID = new QLineEdit(page);
    edDriveID->setObjectName("edDriveID");
    edDriveID->setPlaceholderText(QStr(_("e.g. \"DrvE\"")));
    edSchedFilter = new QLineEdit(page);
    edSchedFilter->setObjectName("edSchedFilter");
    // Shows the same caption as edFilter: both Settings buttons call btFilterClick, and
    // UpdateFilterTexts writes both fields from the one FFilter.
    edSchedFilter->setReadOnly(true);
    auto* btSchedFilter = Make<QPushButton>(page, "btSchedFilter", _("Settings"));
    dtpRest = DateField(page, "dtpRest");
    auto* btRestToday = Make<QPushButton>(page, "btRestToday", _("Set to today"));
    auto* btSchedPreview = Make<QPushButton>(page, "btSchedPreview", _("Preview"));
    connect(btSchedFilter, &QPushButton::clicked, this, &TMainForm::btFilterClick);
    connect(btRestToday, &QPushButton::clicked, this,
            [this] { dtpRest->setDate(QDate::currentDate()); });
    connect(btSchedPreview, &QPushButton::clicked, this, &TMainForm::btSchedPreviewClick);
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStr(_("Scan only matching subdirectories:")), edSubDirMask);
    form->addRow(QStr(_("Only for this drive identifier:")), edDriveID);
    form->addRow(QStr(_("File filter:")), Row(page, {edSchedFilter, btSchedFilter}, false));
    form->addRow(QStr(_("Date:")), Row(page, {dtpRest, btRestToday}));
    form->addRow(Row(page, {btSchedPreview}));
    return page;
}

// Builds the zip tab: the kind of archive source, the archive path with its history, and the
// archive view below.
QWidget* TMainForm::CreateZipPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tsZip");
    rbSingleZip = Make<QRadioButton>(page, "rbSingleZip", _("Single zip archive"));
    rbZipDir = Make<QRadioButton>(page, "rbZipDir", _("Zip archives per directory"));
    edZipArchive = HistoryBox(page, "edZipArchive");
    auto* btZipArchive = ChoiceButton(page, "btZipArchive", _("Select zip archive for restore"));
    FZipView = new TZipView(page);
    // AskForArchive is told whether per-directory archives are chosen, read from rbZipDir at the
    // time of the click.
    connect(btZipArchive, &QPushButton::clicked, this,
            [this] { AskForArchive(rbZipDir->isChecked()); });
    // Layouts made without a parent here are taken over by the page's layout through addLayout.
    auto* archive = new QHBoxLayout;
    archive->addWidget(rbSingleZip);
    archive->addWidget(rbZipDir);
    archive->addWidget(edZipArchive, 1);
    archive->addWidget(btZipArchive);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(archive);
    layout->addWidget(FZipView, 1);
    return page;
}

// Builds the panel shared by both tabs: where to restore to, when to overwrite existing files, and
// the switches for protected files, the archive bit and creation times.
QWidget* TMainForm::CreateTargetPanel() {
    auto* panel = new QWidget(this);
    cbTarget = HistoryBox(panel, "cbTarget");
    auto* btTarget = ChoiceButton(panel, "btTarget", _("Select where to restore files"));
    auto* group = new QGroupBox(QStr(_("Overwrite existing files")), panel);
    rbAlways = Make<QRadioButton>(group, "rbAlways", _("Always"));
    rbNever = Make<QRadioButton>(group, "rbNever", _("Never"));
    rbOlder = Make<QRadioButton>(group, "rbOlder", _("Only older"));
    auto* btTimeCompare =
        ChoiceButton(group, "btTimeCompare", _("Settings for file comparison by timestamp"));
    auto* overwrite = new QHBoxLayout(group);
    // The list is typed as QWidget* because it mixes radio buttons with a push button, and a
    // braced list of mixed pointer types cannot deduce one element type.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{rbAlways, rbNever, rbOlder, btTimeCompare})
        overwrite->addWidget(widget);
    overwrite->addStretch();
    cbProtected = Make<QCheckBox>(panel, "cbProtected", _("Overwrite write-protected files"));
    cbResArchive = Make<QCheckBox>(panel, "cbResArchive", _("Reset archive bit"));
    cbCreationTime = Make<QCheckBox>(panel, "cbCreationTime", _("Restore creation time"));
    connect(btTarget, &QPushButton::clicked, this, &TMainForm::btTargetClick);
    connect(btTimeCompare, &QPushButton::clicked, this, &TMainForm::btTimeCompareClick);
    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(QStr(_("Restore to:")), panel));
    target->addWidget(cbTarget, 1);
    target->addWidget(btTarget);
    auto* switches = new QVBoxLayout;
    switches->addWidget(cbProtected);
    switches->addWidget(cbResArchive);
    switches->addWidget(cbCreationTime);
    auto* options = new QHBoxLayout;
    options->addWidget(group);
    options->addLayout(switches);
    options->addStretch();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(target);
    layout->addLayout(options);
    return panel;
}

// Builds the progress panel; the constructor passes laFile, laCounter and pbFile on to
// TRestoreWindowPrompts.
QWidget* TMainForm::CreateStatusPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("paStatus");
    laFile = new QLabel(panel);
    laFile->setObjectName("laFile");
    laFile->setMinimumWidth(200);
    laCounter = new QLabel(panel);
    laCounter->setObjectName("laCounter");
    pbFile = new QProgressBar(panel);
    pbFile->setObjectName("pbFile");
    // Range 0 to 100, so the bar's value is a percentage.
    pbFile->setRange(0, 100);
    pbFile->setValue(0);
    btPause = new QPushButton(QStr(_("Pause")), panel);
    btPause->setObjectName("btPause");
    btPause->setCheckable(true);
    btPause->setEnabled(false);
    connect(btPause, &QPushButton::clicked, this, &TMainForm::btPauseClick);
    // Row 0 has the file name on the left and the counter on the right; row 1 has the bar across
    // both of those columns and the pause button in a third. Only column 0 stretches.
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(laFile, 0, 0);
    layout->addWidget(laCounter, 0, 1, Qt::AlignRight);
    layout->addWidget(pbFile, 1, 0, 1, 2);
    layout->addWidget(btPause, 1, 2);
    layout->setColumnStretch(0, 1);
    return panel;
}

// Builds the bottom row of commands, with Quit held at the right edge by the stretch before it.
QWidget* TMainForm::CreateButtonPanel() {
    auto* panel = new QWidget(this);
    btRestore = Make<QPushButton>(panel, "btRestore", _("Restore"));
    btRestore->setDefault(true);
    auto* btLog = Make<QPushButton>(panel, "btLog", _("View Restore log"));
    auto* btOptions = Make<QPushButton>(panel, "btOptions", _("File association"));
    btOptions->setToolTip(QStr(_("Set file associations")));
    auto* btInfo = Make<QPushButton>(panel, "btInfo", _("Info about the program"));
    auto* btQuit = Make<QPushButton>(panel, "btQuit", _("Quit program and save settings"));
    connect(btRestore, &QPushButton::clicked, this, &TMainForm::btRestoreClick);
    connect(btLog, &QPushButton::clicked, this, &TMainForm::btLogClick);
    connect(btOptions, &QPushButton::clicked, this, &TMainForm::btOptionsClick);
    connect(btInfo, &QPushButton::clicked, this, &TMainForm::btInfoClick);
    // Quit only asks to close the window; closeEvent then stops a running restore or saves the
    // settings.
    connect(btQuit, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {btRestore, btLog, btOptions, btInfo})
        layout->addWidget(button);
    layout->addStretch();
    layout->addWidget(btQuit);
    return panel;
}

} // namespace tx
