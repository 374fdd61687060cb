/*
 * Builds and runs a folder dialog. The constructor makes the tree and file-list models first, then
 * the controls that show them, the context menu, the signal connections and the shortcuts, and
 * sizes the panels from the 96-dpi defaults. Execute sets the options, fills the path box from the
 * history, navigates to the given folder and runs the dialog modally; the answer is the text of
 * the path box. Moves go through SetRoot, which replaces the tree's top folders, and SelectPath,
 * which finds the path's node; a new current node updates the path box, OK, the volume hint and
 * the file list. One dialog per program is kept behind a QPointer and reused by ShowDirDialog.
 */
#include "dialogs/ShellDirDlg.h"

#include "dialogs/DialogPlacement.h"
#include "dialogs/DirDlgFileList.h"
#include "dialogs/DirTreeModel.h"
#include "dialogs/HintKey.h"
#include "formats/ArchivePath.h"
#include "foundation/IniFileUtils.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <sys/statvfs.h>

namespace tx {

namespace {

constexpr int kDirWidth = 300;  // the tree panel at 96 dpi
constexpr int kFileWidth = 480; // the file-list panel at 96 dpi
// The dialog's height at 96 dpi; the constructor scales all three sizes by the screen's factor.
constexpr int kHeight = 480;

// Makes a flat (auto-raised) tool button with the given icon and the translated hint as its
// tooltip.
QToolButton* ToolButton(QWidget* parent, const char* name, const QIcon& icon,
                        std::string_view hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setToolTip(QStr(_(hint)));
    button->setAutoRaise(true);
    return button;
}

// A checkable tool button with the system's icon for that kind of place and the translated caption
// beside it. The icon provider is static, so it is built once and shared by every call.
QToolButton* RootButton(QWidget* parent, const char* name, QAbstractFileIconProvider::IconType icon,
                        std::string_view caption) {
    static const QFileIconProvider icons;
    QToolButton* button = ToolButton(parent, name, icons.icon(icon), caption);
    button->setText(QStr(_(caption)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    return button;
}

// Appends "/" unless the path already ends with one: "/home/a" becomes "/home/a/" and "/" stays
// "/". An empty path becomes "/".
std::string WithDelimiter(std::string path) {
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

} // namespace

TShellDirDialog::TShellDirDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TShellDirDialog");
    setWindowTitle(QStr(_("Select directory")));
    FTreeModel = new TDirTreeModel(this);
    FFileModel = new TDirFileModel(this);
    // The models must exist before CreateControls, because CreatePanels hands them to the views,
    // and the controls before the menu, connections and shortcuts that refer to them.
    CreateControls();
    CreateMenu();
    ConnectControls();
    CreateShortcuts();
    InstallHintKey(this);
    // The 96-dpi sizes become screen sizes here and ApplyPlacement resizes window and splitter to
    // them; LoadFromIni may later replace them with saved ones.
    const double scale = ScreenScale(screen());
    FSettings.DirWidth = Scaled(kDirWidth, scale);
    FSettings.FileWidth = Scaled(kFileWidth, scale);
    FSettings.Height = Scaled(kHeight, scale);
    ApplyPlacement();
}

TShellDirDialog::~TShellDirDialog() = default;

void TShellDirDialog::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateRootButtons());
    // The panels get stretch 1, so they take all height the window gains.
    layout->addWidget(CreatePanels(), 1);
    laMessage = new QLabel(this);
    laMessage->setObjectName("laMessage");
    laMessage->setWordWrap(true);
    laMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Read errors show in red; the label stays hidden until ShowReadError and is hidden again by
    // SetRoot and SelectionChanged.
    laMessage->setStyleSheet("color: #c00000;");
    laMessage->hide();
    layout->addWidget(laMessage);
    layout->addWidget(CreatePathRow());
    auto* buttons = new QHBoxLayout;
    cbxFiles = new QCheckBox(QStr(_("Show files")), this);
    cbxFiles->setObjectName("cbxFiles");
    laVolHint = new QLabel(this);
    laVolHint->setObjectName("laVolHint");
    btbOK = new QPushButton(QStr(_("OK")), this);
    btbOK->setObjectName("btbOK");
    btbOK->setDefault(true);
    btbCancel = new QPushButton(QStr(_("Cancel")), this);
    btbCancel->setObjectName("btbCancel");
    buttons->addWidget(cbxFiles);
    // The volume hint takes the free space between the check box and the buttons, centred.
    buttons->addWidget(laVolHint, 1, Qt::AlignCenter);
    buttons->addWidget(btbOK);
    buttons->addWidget(btbCancel);
    layout->addLayout(buttons);
}

QWidget* TShellDirDialog::CreateRootButtons() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    using TIcon = QAbstractFileIconProvider::IconType;
    spbDesktop = RootButton(bar, "spbDesktop", TIcon::Desktop, "Desktop");
    spbMyFiles = RootButton(bar, "spbMyFiles", TIcon::Folder, "Documents");
    spbComputer = RootButton(bar, "spbComputer", TIcon::Computer, "Computer");
    spbNetwork = RootButton(bar, "spbNetwork", TIcon::Network, "Network");
    // Exclusive, so only one root is checked. Each button's id is its TRootFolder value, which
    // lets idClicked cast the id back and SetRoot find the button by root; the roots array must
    // follow the order of the button list.
    FRootGroup = new QButtonGroup(this);
    FRootGroup->setExclusive(true);
    const TRootFolder roots[] = {rfDesktop, rfPersonal, rfMyComputer, rfNetwork};
    int i = 0;
    for (QToolButton* button : {spbDesktop, spbMyFiles, spbComputer, spbNetwork}) {
        FRootGroup->addButton(button, roots[i++]);
        row->addWidget(button);
    }
    // The computer's volumes are the starting root, matching FRoot's initial value.
    spbComputer->setChecked(true);
    row->addStretch(1);
    QStyle* style = this->style();
    spbHome = ToolButton(bar, "spbHome", style->standardIcon(QStyle::SP_DirHomeIcon),
                         "Go to default folder");
    spbUp = ToolButton(bar, "spbUp", style->standardIcon(QStyle::SP_FileDialogToParent),
                       "One folder up");
    spbNew = ToolButton(bar, "spbNew", style->standardIcon(QStyle::SP_FileDialogNewFolder),
                        "Create new folder");
    for (QToolButton* button : {spbHome, spbUp, spbNew})
        row->addWidget(button);
    return bar;
}

QWidget* TShellDirDialog::CreatePanels() {
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName("Splitter");
    // Neither panel can be dragged down to nothing.
    Splitter->setChildrenCollapsible(false);
    PanelLeft = new QWidget(Splitter);
    PanelLeft->setObjectName("PanelLeft");
    auto* left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(0, 0, 0, 0);
    ShellTreeView = new QTreeView(PanelLeft);
    ShellTreeView->setObjectName("ShellTreeView");
    ShellTreeView->setModel(FTreeModel);
    ShellTreeView->setHeaderHidden(true);
    ShellTreeView->setUniformRowHeights(true);
    ShellTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(ShellTreeView);
    PanelRight = new QWidget(Splitter);
    PanelRight->setObjectName("PanelRight");
    auto* right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    ShellListView = new QTreeView(PanelRight);
    ShellListView->setObjectName("ShellListView");
    ShellListView->setModel(FFileModel);
    ShellListView->setRootIsDecorated(false);
    ShellListView->setUniformRowHeights(true);
    ShellListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellListView->header()->setStretchLastSection(false);
    // Only the name column stretches; the other columns keep the widths FitColumns sets, since the
    // last section no longer stretches.
    ShellListView->header()->setSectionResizeMode(TDirFileModel::colName, QHeaderView::Stretch);
    right->addWidget(ShellListView);
    // Needs ShellListView to exist, as it measures that view's font.
    FitColumns();
    Splitter->addWidget(PanelLeft);
    Splitter->addWidget(PanelRight);
    // When the window grows, the file list takes the extra width and the tree keeps its own.
    Splitter->setStretchFactor(1, 1);
    return Splitter;
}

QWidget* TShellDirDialog::CreatePathRow() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    cbxSelectedDir = new QComboBox(box);
    cbxSelectedDir->setObjectName("cbxSelectedDir");
    cbxSelectedDir->setEditable(true);
    // Typed text is never added to the list; its entries come only from FillHistoryBox.
    cbxSelectedDir->setInsertPolicy(QComboBox::NoInsert);
    cbxSelectedDir->setMaxVisibleItems(static_cast<int>(kDirHistorySize));
    cbxSelectedDir->setToolTip(QStr(_("Directory")));
    cbxSelectedDir->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* label = new QLabel(QStr(_("Directory:")), box);
    label->setBuddy(cbxSelectedDir);
    row->addWidget(label);
    row->addWidget(cbxSelectedDir, 1);
    return box;
}

void TShellDirDialog::ConnectControls() {
    // A root clicked by mouse or shortcut replaces the tree's top folders, then scrolls to and
    // focuses the tree.
    connect(FRootGroup, &QButtonGroup::idClicked, this, [this](int id) {
        SetRoot(static_cast<TRootFolder>(id));
        ShowSelected();
    });
    connect(ShellTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TShellDirDialog::SelectionChanged);
    connect(FTreeModel, &TDirTreeModel::ListingFailed, this, &TShellDirDialog::ShowReadError);
    // textEdited fires only on the user's typing, not on setEditText, so the path box updates made
    // by SelectionChanged do not call back into PathEdited.
    connect(cbxSelectedDir->lineEdit(), &QLineEdit::textEdited, this, &TShellDirDialog::PathEdited);
    // Choosing a history entry navigates to it as if it had been passed to Execute.
    connect(cbxSelectedDir, &QComboBox::activated, this,
            [this](int index) { Navigate(cbxSelectedDir->itemText(index)); });
    connect(cbxFiles, &QCheckBox::clicked, this, &TShellDirDialog::SwitchFileList);
    connect(spbUp, &QToolButton::clicked, this, &TShellDirDialog::spbUpClick);
    connect(spbHome, &QToolButton::clicked, this, &TShellDirDialog::spbHomeClick);
    connect(spbNew, &QToolButton::clicked, this, &TShellDirDialog::spbNewClick);
    connect(ShellTreeView, &QTreeView::customContextMenuRequested, this,
            &TShellDirDialog::TreeMenu);
    connect(btbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TShellDirDialog::Execute(const QString& title, bool hidden, bool fileView, bool zipAsFiles,
                              const std::string& homeDir, std::string& dir) {
    setWindowTitle(title);
    FDefaultDir = homeDir;
    // The tree shows zip archives as folders only when they are not to be files of the file list.
    FShowZip = !zipAsFiles;
    // The options go to the tree model before Navigate, since they decide which folders it holds.
    FTreeModel->SetOptions(hidden, FShowZip);
    // Refreshes the history list; the later Navigate sets the path box text.
    FillHistoryBox();
    Navigate(QString::fromStdString(dir));
    cbxFiles->setVisible(fileView);
    // The check box keeps the saved choice, but the file list only opens when fileView offers it.
    cbxFiles->setChecked(FSettings.Fileview);
    SwitchFileList(fileView && cbxFiles->isChecked());
    PlaceOnScreen();
    spbHome->setVisible(!FDefaultDir.empty());
    spbHome->setToolTip(QStr(_("Default: ") + FDefaultDir));
    // Modal; done saves the settings before exec returns.
    const int result = exec();
    if (result != Accepted)
        return false;
    // The answer comes from the path box, so a typed folder counts even when the tree never
    // selected it.
    dir = WithDelimiter(CurrentPath().toStdString());
    return true;
}

// An empty path goes to the home folder; without one the desktop is shown with nothing
// chosen. A path that is no folder opens the documents folder.
void TShellDirDialog::Navigate(const QString& text) {
    // Typed paths are cleaned first: "/a/b/../c/" becomes "/a/c".
    std::string path = text.isEmpty() ? FDefaultDir : QDir::cleanPath(text).toStdString();
    if (path.empty()) {
        SetRoot(rfDesktop);
        cbxSelectedDir->setEditText({});
        UpdateOk();
        return;
    }
    // Not a folder to the tree model: the documents folder, or the process's working folder when
    // no documents folder is known.
    if (!FTreeModel->IsFolderPath(path)) {
        path = KnownFolder(kfDocuments);
        if (path.empty())
            path = QDir::currentPath().toStdString();
    }
    // Network paths open under the network root, all others under the computer's volumes.
    SetRoot(IsNetworkPath(path) ? rfNetwork : rfMyComputer);
    if (!SelectPath(path))
        cbxSelectedDir->setEditText(QString::fromStdString(path));
    UpdateOk();
}

void TShellDirDialog::SetRoot(TRootFolder root) {
    FRoot = root;
    // setChecked does not emit idClicked, so this cannot loop back into SetRoot.
    FRootGroup->button(root)->setChecked(true);
    FTreeModel->SetTopFolders(TopFoldersOf(root));
    laMessage->hide();
    // The file list is emptied, not refilled; it fills again when a node becomes current.
    FFileModel->Clear();
}

// Returns false when the tree model finds no node for the path. A new current node fires
// currentChanged, and so SelectionChanged, before the node is expanded.
bool TShellDirDialog::SelectPath(const std::string& path) {
    const QModelIndex index = FTreeModel->FindPath(path);
    if (!index.isValid())
        return false;
    ShellTreeView->setCurrentIndex(index);
    ShellTreeView->expand(index);
    ShowSelected();
    return true;
}

void TShellDirDialog::ShowSelected() {
    if (ShellTreeView->currentIndex().isValid())
        ShellTreeView->scrollTo(ShellTreeView->currentIndex());
    ShellTreeView->setFocus();
}

void TShellDirDialog::SelectionChanged() {
    const QModelIndex index = ShellTreeView->currentIndex();
    laMessage->hide();
    if (index.isValid())
        cbxSelectedDir->setEditText(QString::fromStdString(FTreeModel->PathOf(index)));
    // OK here depends only on there being a current node; UpdateOk applies the stricter test on
    // the path box text.
    btbOK->setEnabled(index.isValid());
    UpdateVolumeHint();
    // The file list is only read while its panel is shown.
    if (PanelRight->isVisible())
        ShowFiles();
}

void TShellDirDialog::PathEdited(const QString& text) {
    if (FTreeModel->IsFolderPath(QDir::cleanPath(text).toStdString()))
        SelectPath(QDir::cleanPath(text).toStdString());
    cbxSelectedDir->setEditText(text);
    UpdateOk();
}

QString TShellDirDialog::CurrentPath() const {
    return cbxSelectedDir->currentText();
}

// OK needs non-empty text that the tree model takes for a folder.
void TShellDirDialog::UpdateOk() {
    const QString text = CurrentPath();
    btbOK->setEnabled(!text.isEmpty() &&
                      FTreeModel->IsFolderPath(QDir::cleanPath(text).toStdString()));
}

// The free space of the volume that holds the folder (of an archive: the archive's).
void TShellDirDialog::UpdateVolumeHint() {
    std::string path = QDir::cleanPath(CurrentPath()).toStdString();
    std::string archive, inner;
    if (SplitArchivePath(path, archive, inner))
        path = archive;
    struct statvfs st {};
    if (path.empty() || ::statvfs(path.c_str(), &st) != 0) {
        laVolHint->clear();
        return;
    }
    // Blocks free to unprivileged users times the fragment size, in 64 bits: 1,000,000 blocks of
    // 4096 bytes are 4,096,000,000 bytes, too many for 32 bits.
    const auto free = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
    const auto total = static_cast<int64_t>(st.f_blocks) * static_cast<int64_t>(st.f_frsize);
    laVolHint->setText(ByteSizeString(free) + QStr(_(" free of ")) + ByteSizeString(total));
}

void TShellDirDialog::ShowReadError(const QString& path, const QString& reason) {
    laMessage->setText(QStr(_("Cannot read \"%1\":")).arg(path) + " " + reason);
    laMessage->show();
}

void TShellDirDialog::ShowFiles() {
    // A failed read still lists what could be read; the error goes to the message label.
    TDirListing listing = FTreeModel->FilesOf(ShellTreeView->currentIndex());
    if (!listing.Error.empty())
        ShowReadError(CurrentPath(), QString::fromStdString(listing.Error));
    FFileModel->SetItems(std::move(listing.Items));
}

void TShellDirDialog::SwitchFileList(bool on) {
    // The window width outside the splitter, kept when the window is resized around the panels.
    const int margins = width() - Splitter->width();
    // Uses the tree panel's live width once the dialog is on screen, else the saved width.
    const int dirWidth =
        PanelLeft->width() > 0 && isVisible() ? PanelLeft->width() : FSettings.DirWidth;
    if (on) {
        PanelRight->show();
        ShowFiles();
        Splitter->setSizes({dirWidth, FSettings.FileWidth});
        // The window grows by the handle and the file panel: with margins 18, tree 300, handle 5
        // and file list 480 it becomes 803 wide.
        resize(margins + dirWidth + Splitter->handleWidth() + FSettings.FileWidth, height());
    } else {
        if (PanelRight->isVisible())
            FSettings.FileWidth = PanelRight->width();
        PanelRight->hide();
        FFileModel->Clear();
        resize(margins + dirWidth, height());
    }
    // The choice is saved only while the check box is offered, so a call without fileView keeps
    // the saved one.
    FSettings.Fileview = cbxFiles->isVisible() ? on : FSettings.Fileview;
    UpdateVolumeHint();
    UpdateOk();
}

// Size, type and date get 12, 15 and 17 letter widths (the date at least what a date
// with its time needs); the name takes what they leave.
void TShellDirDialog::FitColumns() {
    const QFontMetrics metrics = ShellListView->fontMetrics();
    const int x = metrics.horizontalAdvance('X');
    // A date with a two-digit day, month and hour, to measure a wide short-format date with its
    // time.
    const QString sample =
        QLocale().toString(QDateTime(QDate(2000, 12, 30), QTime(20, 58)), QLocale::ShortFormat);
    QHeaderView* header = ShellListView->header();
    header->resizeSection(TDirFileModel::colSize, 12 * x);
    header->resizeSection(TDirFileModel::colType, 15 * x);
    // Two letter widths are added to the sample's width as room beside the text.
    header->resizeSection(TDirFileModel::colModified,
                          std::max(17 * x, metrics.horizontalAdvance(sample) + 2 * x));
}

void TShellDirDialog::FillHistoryBox() {
    // clear() also empties the edit text, so the current text is saved and put back.
    const QString text = CurrentPath();
    cbxSelectedDir->clear();
    for (const std::string& entry : FSettings.History)
        cbxSelectedDir->addItem(QString::fromStdString(entry));
    cbxSelectedDir->setEditText(text);
}

void TShellDirDialog::LoadFromIni(const std::string& iniName, const std::string& section) {
    // The names are kept even when the file does not exist yet, so SaveSettings can still write
    // it.
    FIniName = iniName;
    FIniSection = section;
    if (iniName.empty() || section.empty() || !QFileInfo::exists(QString::fromStdString(iniName)))
        return;
    FSettings.Read(TUnicodeIniFile::CreateForRead(iniName), section);
    ApplyPlacement();
}

void TShellDirDialog::ApplyPlacement() {
    // Twice the left margin, for both sides; the file panel is not counted here, as SwitchFileList
    // widens the window when it opens.
    const int margins = 2 * layout()->contentsMargins().left();
    resize(FSettings.DirWidth + margins, FSettings.Height);
    Splitter->setSizes({FSettings.DirWidth, FSettings.FileWidth});
    PlaceOnScreen();
}

// A Top of 0 centres the window on the screen; a saved place is kept inside the screen,
// also when the file list made the window wider.
void TShellDirDialog::PlaceOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The saved top-left corner with the window's current size.
    QRect placed(QPoint(FSettings.Left, FSettings.Top), size());
    if (FSettings.Top == 0)
        placed.moveCenter(area.center());
    move(KeepInWorkArea(placed.topLeft(), size(), area, ScreenScale(screen)));
}

void TShellDirDialog::ResetPosition() {
    // Only moves the window; the place is saved when the dialog closes.
    move(50, 50);
}

// Every way of closing ends here, so the settings are saved on OK and Cancel alike. Only an
// accepted folder enters the history, with the trailing "/" that Execute also returns.
void TShellDirDialog::done(int result) {
    if (result == Accepted) {
        AddToHistory(FSettings.History, WithDelimiter(CurrentPath().toStdString()));
        FillHistoryBox();
    }
    SaveSettings();
    QDialog::done(result);
}

void TShellDirDialog::SaveSettings() {
    FSettings.Top = y();
    FSettings.Left = x();
    FSettings.Height = height();
    FSettings.DirWidth = PanelLeft->width();
    // While the file list is hidden its last width is kept.
    if (PanelRight->isVisible())
        FSettings.FileWidth = PanelRight->width();
    if (FIniName.empty() || FIniSection.empty())
        return;
    try {
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(FIniName);
        FSettings.Write(ini, FIniSection);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // The dialog works on without its saved settings.
    }
}

namespace {

// The settings file and section given before the dialog exists.
struct TDirDialogIni {
    std::string Name;
    std::string Section;
};

TDirDialogIni& DirDialogIni() {
    static TDirDialogIni ini;
    return ini;
}

QPointer<TShellDirDialog>& ProgramDirDialog() {
    // Turns null when the dialog is destroyed, for example with its parent, so the next
    // ShowDirDialog makes a new one.
    static QPointer<TShellDirDialog> dialog;
    return dialog;
}

} // namespace

void SetDirDialogIni(const std::string& iniName, const std::string& section) {
    DirDialogIni() = {iniName, section};
}

bool ShowDirDialog(QWidget* parent, const std::string& title, bool hidden, bool fileView,
                   bool zipAsFiles, const std::string& homeDir, std::string& dir) {
    QPointer<TShellDirDialog>& dialog = ProgramDirDialog();
    if (!dialog) {
        // Parented to the caller's top-level window; the settings are read only when the dialog is
        // made.
        dialog = new TShellDirDialog(parent ? parent->window() : nullptr);
        dialog->LoadFromIni(DirDialogIni().Name, DirDialogIni().Section);
    }
    return dialog->Execute(QStr(title), hidden, fileView, zipAsFiles, homeDir, dir);
}

std::vector<std::string> DirDialogHistory() {
    if (ProgramDirDialog())
        return ProgramDirDialog()->History();
    const TDirDialogIni& ini = DirDialogIni();
    TDirDialogSettings settings;
    // Without a settings file and section this returns the history of default settings.
    if (!ini.Name.empty() && !ini.Section.empty())
        settings.Read(TUnicodeIniFile::CreateForRead(ini.Name), ini.Section);
    return settings.History;
}

bool ShowDirDialog(QWidget* parent, const std::string& title, bool hidden, bool fileView,
                   const std::string& homeDir, std::string& dir) {
    // Zip archives become files of the file list.
    return ShowDirDialog(parent, title, hidden, fileView, true, homeDir, dir);
}

} // namespace tx
