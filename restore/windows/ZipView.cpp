/*
 * Builds the archive view: a splitter with the folder tree and its buttons on the left, and the
 * file table, selection counter and list buttons on the right. Both models read the same
 * TZipFolderTree. SetList rebuilds that tree from the list and makes a folder current, and each
 * change of the current folder makes NodeSelected refill the file model. Checkbox changes come
 * back through the models' OnToggled callbacks: a folder toggle goes through FTree.ToggleFolder
 * and refreshes both models, a file toggle refreshes the tree model, and both update the counter.
 * An event filter on both views handles F11 and hides file hints when the cursor leaves the table.
 */
#include "restore/windows/ZipView.h"

#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "restore/ByteSizeText.h"
#include "restore/windows/ZipModels.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace tx {

namespace {

// Gives each button an object name next to its translated text, so it can be found by name like
// the other widgets of the view.
QPushButton* Button(QWidget* parent, const char* name, const std::string& text) {
    auto* button = new QPushButton(QStr(text), parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// FTree is declared before the two models in the class, so it is already constructed when each
// model is given its reference to it.
TZipView::TZipView(QWidget* parent)
    : QWidget(parent), FTreeModel(std::make_unique<TZipTreeModel>(FTree)),
      FFileModel(std::make_unique<TZipFileModel>(FTree)) {
    setObjectName("ZipView");
    tvFiles = new QTreeView(this);
    tvFiles->setObjectName("tvFiles");
    tvFiles->setModel(FTreeModel.get());
    tvFiles->setHeaderHidden(true);
    tvFiles->setUniformRowHeights(true);
    lvFiles = new QTableView(this);
    lvFiles->setObjectName("lvFiles");
    lvFiles->setModel(FFileModel.get());
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setSortingEnabled(true);
    lvFiles->setShowGrid(false);
    lvFiles->setMouseTracking(true);
    lvFiles->verticalHeader()->hide();
    // Rows are the font height plus 6 pixels, so a 14 pixel font gives 20 pixel rows.
    lvFiles->verticalHeader()->setDefaultSectionSize(lvFiles->fontMetrics().height() + 6);
    // The name column takes the spare width, and date and size keep fixed widths of 140 and 90
    // pixels.
    lvFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvFiles->setColumnWidth(1, 140);
    lvFiles->setColumnWidth(2, 90);
    // Both views route their events through eventFilter, which takes F11 from either one and the
    // Leave event from the table.
    lvFiles->installEventFilter(this);
    tvFiles->installEventFilter(this);

    auto* btCollapse = Button(this, "btCollapse", _("Show only root directories"));
    auto* btExpand = Button(this, "btExpand", _("Show all directories"));
    auto* btReload = Button(this, "btReload", _("Reload zip archive(s)"));
    auto* btSelectAll = Button(this, "btZipSelectAll", _("Select all"));
    auto* btDeselectAll = Button(this, "btZipDeselectAll", _("Deselect all"));
    btOpenZipFile = Button(this, "btOpenZipFile", _("Open selected file"));
    laSelected = new QLabel(this);
    laSelected->setObjectName("laSelected");
    // As tall as a button, so that both lists end at the same height above their buttons.
    laSelected->setMinimumHeight(btSelectAll->sizeHint().height());

    // The buttons under each list take two rows, so that the window fits a screen 1024
    // pixels wide with the longer texts of other languages too.
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tvFiles, 1);
    auto* treeButtons = new QGridLayout;
    treeButtons->addWidget(btCollapse, 0, 0);
    treeButtons->addWidget(btExpand, 0, 1);
    treeButtons->addWidget(btReload, 1, 0);
    treeButtons->setColumnStretch(2, 1);
    leftLayout->addLayout(treeButtons);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(lvFiles, 1);
    rightLayout->addWidget(laSelected);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(btSelectAll);
    listButtons->addWidget(btDeselectAll);
    listButtons->addStretch();
    listButtons->addWidget(btOpenZipFile);
    rightLayout->addLayout(listButtons);
    spZip = new QSplitter(this);
    spZip->setObjectName("spZip");
    spZip->addWidget(left);
    spZip->addWidget(right);
    spZip->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spZip);

    // The view replaces its selection model when setModel is called, so this connection must come
    // after setModel.
    connect(tvFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { NodeSelected(current); });
    FTreeModel->OnToggled = [this](int node) { FolderToggled(node); };
    // A file checkbox changes only file marks, but the states of the folders above it may change,
    // so the tree is told to repaint and the counter is recounted.
    FFileModel->OnToggled = [this] {
        FTreeModel->StatesChanged();
        UpdateCounter();
    };
    connect(lvFiles, &QTableView::entered, this, &TZipView::ShowFileHint);
    connect(lvFiles, &QTableView::doubleClicked, this, [this] {
        if (OnOpenFile)
            OnOpenFile();
    });
    connect(btCollapse, &QPushButton::clicked, this, [this] {
        // Collapses everything and then opens the roots again, so the first level of folders stays
        // visible.
        tvFiles->collapseAll();
        for (int root : FTree.Roots())
            tvFiles->expand(FTreeModel->IndexOf(root));
    });
    connect(btExpand, &QPushButton::clicked, tvFiles, &QTreeView::expandAll);
    connect(btReload, &QPushButton::clicked, this, [this] {
        if (OnReload)
            OnReload();
    });
    connect(btSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(btDeselectAll, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(btOpenZipFile, &QPushButton::clicked, this, [this] {
        if (OnOpenFile)
            OnOpenFile();
    });
    UpdateCounter();
}

TZipView::~TZipView() = default;

void TZipView::SetList(TFileTransferList* list) {
    FList = list;
    // The file model is emptied before the tree is rebuilt, so that it holds no row indexes into
    // the old list while the tree changes.
    FFileModel->Fill(nullptr, -1);
    if (list)
        FTree.Build(*list, true);
    else
        FTree.Clear();
    FTreeModel->Reset();
    for (int root : FTree.Roots())
        tvFiles->expand(FTreeModel->IndexOf(root));
    // The first folder that holds files is shown, so that the list does not open empty
    // when the archive keeps everything below a few levels of folders.
    int shown = -1;
    // Folders are searched in node order and the loop stops at the first one with files. When no
    // folder has files, the first root is used, and when the tree is empty nothing is made current
    // and the table stays empty.
    for (int node = 0; node < FTree.Count() && shown < 0; ++node)
        if (!FTree.Node(node).Files.empty())
            shown = node;
    if (shown < 0 && !FTree.Roots().empty())
        shown = FTree.Roots().front();
    if (shown >= 0) {
        // Making the folder current fires currentChanged, which makes NodeSelected fill the table.
        tvFiles->setCurrentIndex(FTreeModel->IndexOf(shown));
        tvFiles->scrollTo(FTreeModel->IndexOf(shown));
    }
    UpdateCounter();
}

void TZipView::NodeSelected(const QModelIndex& index) {
    const int node = FTreeModel->NodeOf(index);
    FFileModel->Fill(FList, node);
    // The sort indicator is reset to name ascending to match the order in which Fill sorts the
    // rows.
    lvFiles->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    // Forgets the last hinted file, so the next row the cursor enters starts the hint cycle again.
    LastFileIndex = -1;
}

void TZipView::FolderToggled(int node) {
    // When ToggleFolder refuses, only the message is shown and nothing is refreshed.
    if (!FTree.ToggleFolder(node)) {
        InfoMessage(this, _("Since there are too many subdirectories\r\nonly selection of the "
                            "lowest branch is possible!"));
        return;
    }
    FTreeModel->StatesChanged();
    FFileModel->StatesChanged();
    UpdateCounter();
}

void TZipView::SelectAll(bool selected) {
    // Without a list there is nothing to mark, so the call does nothing.
    if (!FList)
        return;
    FTree.SelectAll(selected);
    FTreeModel->StatesChanged();
    FFileModel->StatesChanged();
    UpdateCounter();
}

int TZipView::CurrentFile() const {
    const QModelIndex current = lvFiles->currentIndex();
    // Table rows are in the shown, sorted order, so the row is mapped back to its index in the
    // list.
    return current.isValid() ? FFileModel->ListIndex(current.row()) : -1;
}

QString TZipView::CounterText() const {
    // Without a list the count is 0. For example, 0 gives "No files selected!", 1 gives the
    // singular text, and 5 gives "5 files selected" followed by the total size in brackets.
    const unsigned count = FList ? FTree.SelectedFiles() : 0;
    std::string text = count == 0   ? _("No files selected!")
                       : count == 1 ? _("1 file selected")
                                    : SafeFormat(_("%u files selected"), {count});
    if (count > 0)
        text += " (" + ByteSizeText(FTree.SelectedSize()) + ")";
    return QStr(text);
}

void TZipView::UpdateCounter() {
    laSelected->setText(CounterText());
}

void TZipView::SetRunning(bool running) {
    // Only the open button depends on the running state; every other control stays usable.
    btOpenZipFile->setEnabled(!running);
}

void TZipView::ShowFileHint(const QModelIndex& index) {
    // The first entry into a file's row only records the file and hides any old hint. The hint
    // appears when the cursor enters another cell of that same row.
    const int file = FFileModel->ListIndex(index.row());
    if (file != LastFileIndex) {
        LastFileIndex = file;
        QToolTip::hideText();
        return;
    }
    // Without a Destination callback the hint shows only the entry's own place.
    const std::string dest = Destination ? Destination().toStdString() : std::string();
    const std::string text =
        _("Restore to: ") + AddPath(dest, FList->GetFileTransferInfo(file).FDest);
    QToolTip::showText(QCursor::pos(), QStr(text), lvFiles);
}

void TZipView::ShowF11Notice() {
    std::string text;
    // A focused table with a current row takes priority. Otherwise the current folder is reported,
    // and with neither of them nothing is shown.
    if (lvFiles->hasFocus() && CurrentFile() >= 0) {
        const int file = CurrentFile();
        text = _("File") + ": " + FList->Strings(file) + " - " +
               (FList->GetSelected(file) ? _("Selected!") : _("Not selected!"));
    } else if (const int node = FTreeModel->NodeOf(tvFiles->currentIndex()); node >= 0) {
        text =
            _("Subdirectory") + ": " + FTree.Caption(node) + " - " +
            (FTree.Node(node).State != nsNone ? _("All files selected!") : _("No files selected!"));
    }
    if (!text.empty())
        ShowHintText(this, text);
}

bool TZipView::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the table resets the last file, so coming back to the same row again needs two
    // entries before its hint appears.
    if (event->type() == QEvent::Leave && watched == lvFiles) {
        LastFileIndex = -1;
        QToolTip::hideText();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F11) {
            ShowF11Notice();
            // Returning true consumes F11, so the view never handles it itself. All other events
            // pass on to the base class.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tx
