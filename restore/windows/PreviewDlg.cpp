/*
 * Shows a TPreviewList in a table through TPreviewModel, which the dialog owns and refills
 * whenever the folder choice changes. The first character of each list line gives its kind. '*'
 * marks a folder line, whose column 1 shows the text FilesText makes from the line's object. '#'
 * marks an excluded entry, or a not excluded one under poExcludeMeans. Other lines are files,
 * whose '|'-separated fields fill the columns. Init restores position and size from the settings
 * file and the destructor writes them back; Execute fills the labels and the model, sets the
 * folder choice from the option bits and runs the dialog modally.
 */
#include "restore/windows/PreviewDlg.h"

#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "formats/TextFilter.h"
#include "foundation/IniFileUtils.h"
#include "platform/Translation.h"
#include "restore/run/RunTexts.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tx {

namespace {

// Splits at every '|' and keeps empty fields: "a||b" gives {"a", "", "b"}, and a line without '|'
// gives a single part.
std::vector<std::string> SplitLine(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = line.find('|', start)) != std::string::npos; start = end + 1)
        parts.push_back(line.substr(start, end - start));
    parts.push_back(line.substr(start));
    return parts;
}

} // namespace

// The visible lines of a preview list, produced row by row when the view asks.
class TPreviewModel : public QAbstractTableModel {
public:
    TPreviewList FileList;
    // The line index of each shown row, rebuilt by Refill.
    std::vector<int> FileIndex;
    // Switches the header of column 1 from Modified to Created.
    bool ShowCrTm = false;
    // Set from poExcludeMeans; it flips the text shown for '#' lines.
    bool Exclude = false;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(FileIndex.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (section == 0)
            return QStr(_("Name"));
        if (section == 1)
            return ShowCrTm ? QStr(_("Created")) : QStr(_("Modified"));
        return QStr(_("Size"));
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // The row maps to its line. The first character is the kind, and the rest is split into
        // fields with the name first.
        const int line = FileIndex[index.row()];
        const std::string& text = FileList.Lines[line];
        const char kind = text.empty() ? ' ' : text[0];
        if (role == Qt::ForegroundRole) {
            // Folder lines are drawn blue and '#' lines red; file lines keep the view's colour.
            if (kind == '*')
                return QBrush(QColor(0x1f, 0x5f, 0xbf));
            if (kind == '#')
                return QBrush(QColor(0xc0, 0x20, 0x20));
            return {};
        }
        if (role != Qt::DisplayRole)
            return {};
        const std::vector<std::string> parts = SplitLine(text.substr(1));
        if (index.column() == 0)
            return QString::fromStdString(parts[0]);
        // A folder line shows only its FilesText in column 1 and nothing in column 2.
        if (kind == '*')
            return index.column() == 1
                       ? QString::fromStdString(Internal::FilesText(FileList.Objects[line]))
                       : QString();
        if (kind == '#')
            return index.column() == 1 ? (Exclude ? QStr(_("not excluded")) : QStr(_("excluded")))
                                       : QString();
        // For file lines the column number is the field index. When the text after the kind
        // character is "a.txt|x|y", the columns show a.txt, x and y; missing fields show as empty.
        const size_t part = static_cast<size_t>(index.column());
        return part < parts.size() ? QString::fromStdString(parts[part]) : QString();
    }

    // Choice 0 shows all lines, 1 hides '#' lines, and 2 also hides folder lines whose object is
    // 0. The model reset also drops the view's selection.
    void Refill(int choice) {
        beginResetModel();
        FileIndex.clear();
        for (size_t i = 0; i < FileList.Lines.size(); ++i) {
            const std::string& line = FileList.Lines[i];
            if (choice > 0 && line.starts_with('#'))
                continue;
            if (choice > 1 && line.starts_with('*') && FileList.Objects[i] == 0)
                continue;
            FileIndex.push_back(static_cast<int>(i));
        }
        endResetModel();
    }
};

TShowFilePreview::TShowFilePreview(QWidget* parent)
    : QDialog(parent), FModel(std::make_unique<TPreviewModel>()) {
    setObjectName("TShowFilePreview");
    setSizeGripEnabled(true);
    laBase = new QLabel(this);
    laBase->setObjectName("laBase");
    laHint = new QLabel(this);
    laHint->setObjectName("laHint");
    lvPreview = new QTableView(this);
    lvPreview->setObjectName("lvPreview");
    lvPreview->setModel(FModel.get());
    lvPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole-row single selection lets Find mark exactly one line.
    lvPreview->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPreview->verticalHeader()->hide();
    // Rows get a fixed height of the font height plus 4 pixels.
    lvPreview->verticalHeader()->setDefaultSectionSize(lvPreview->fontMetrics().height() + 4);
    lvPreview->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvPreview->setColumnWidth(1, 150);
    lvPreview->setColumnWidth(2, 90);
    lvPreview->setShowGrid(false);
    auto* group = new QGroupBox(QStr(_("Show directories")), this);
    gbDirs = group;
    rbAllDirs = new QRadioButton(QStr(_("All")), group);
    rbAllDirs->setObjectName("rbAllDirs");
    rbSelectedDirs = new QRadioButton(QStr(_("Only selected")), group);
    rbSelectedDirs->setObjectName("rbSelectedDirs");
    rbNotEmpty = new QRadioButton(QStr(_("Only not empty")), group);
    rbNotEmpty->setObjectName("rbNotEmpty");
    auto* dirs = new QHBoxLayout(group);
    for (QRadioButton* button : {rbAllDirs, rbSelectedDirs, rbNotEmpty}) {
        dirs->addWidget(button);
        // Each radio button refills the list, and ShowLines reads which one is checked.
        connect(button, &QRadioButton::clicked, this, &TShowFilePreview::ShowLines);
    }
    edSearch = new QLineEdit(this);
    edSearch->setObjectName("edSearch");
    edSearch->setPlaceholderText(QStr(_("Search for matching file or directory")));
    edSearch->setToolTip(edSearch->placeholderText());
    auto* btFind = new QPushButton(QStr(_("Find")), this);
    btFind->setObjectName("btFind");
    auto* btFindNext = new QPushButton(QStr(_("Find next")), this);
    btFindNext->setObjectName("btFindNext");
    connect(btFind, &QPushButton::clicked, this, [this] { Find(false); });
    connect(btFindNext, &QPushButton::clicked, this, [this] { Find(true); });
    // Enter continues from the last match once there is one; otherwise it starts from the top.
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { Find(FindIndex >= 0); });
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* search = new QHBoxLayout;
    search->addWidget(edSearch, 1);
    search->addWidget(btFind);
    search->addWidget(btFindNext);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(group);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laBase);
    layout->addWidget(lvPreview, 1);
    layout->addWidget(laHint);
    layout->addLayout(search);
    layout->addLayout(bottom);
    resize(640, 480);
}

TShowFilePreview::~TShowFilePreview() {
    // Without Init there is no settings file to write to.
    if (FIniName.empty())
        return;
    // An exception leaving a destructor would end the program, so a write error is shown in a
    // message instead.
    try {
        TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(FIniName);
        ini.WriteInteger("Preview", "Top", y());
        ini.WriteInteger("Preview", "Left", x());
        ini.WriteInteger("Preview", "Height", height());
        ini.WriteInteger("Preview", "Width", width());
        ini.UpdateFile();
    } catch (const EWriteError& e) {
        ErrorMessage(nullptr, e.what());
    }
}

void TShowFilePreview::Init(const std::string& iniName) {
    FIniName = iniName;
    const TUnicodeIniFile ini = TUnicodeIniFile::CreateForRead(iniName);
    const int width = ini.ReadInteger("Preview", "Width", 0);
    const int height = ini.ReadInteger("Preview", "Height", 0);
    // A stored size of 200 by 150 or less, including the 0 default of a missing key, keeps the
    // constructor's 640 by 480.
    if (width > 200 && height > 150)
        resize(width, height);
    const int left = ini.ReadInteger("Preview", "Left", -1);
    const int top = ini.ReadInteger("Preview", "Top", -1);
    // -1 marks a missing stored position, and the default placement then stays.
    if (left >= 0 && top >= 0)
        move(left, top);
}

void TShowFilePreview::ShowLines() {
    // rbNotEmpty is assumed when neither of the other two buttons is checked.
    FModel->Refill(rbAllDirs->isChecked() ? 0 : rbSelectedDirs->isChecked() ? 1 : 2);
    // Row numbers have changed, so the next Find starts at the top.
    FindIndex = -1;
}

std::string TShowFilePreview::RowLine(int row) const {
    return FModel->FileList.Lines[FModel->FileIndex[row]];
}

void TShowFilePreview::Find(bool next) {
    std::string mask = edSearch->text().toStdString();
    // A text without wildcards is searched as a substring: "log" becomes "*log*".
    if (mask.find_first_of("*?") == std::string::npos)
        mask = "*" + mask + "*";
    const int rows = FModel->rowCount({});
    // The mask is matched against the raw line, including the kind character and the '|' fields.
    // Find next starts just after the last match and does not wrap; at the end the message appears
    // and FindIndex keeps the last match.
    for (int row = next ? FindIndex + 1 : 0; row < rows; ++row) {
        if (MatchesMask(RowLine(row), mask)) {
            FindIndex = row;
            lvPreview->selectRow(row);
            lvPreview->scrollTo(FModel->index(row, 0));
            return;
        }
    }
    InfoMessage(this, _("No more matches found!"));
}

void TShowFilePreview::Execute(const QString& title, const std::string& base, const QString& hint,
                               int options, const TPreviewList& list) {
    setWindowTitle(title);
    // The label shows the path shortened by ShortenPathForDisplay with the limit 45, and the
    // tooltip gives the full path.
    laBase->setText(QString::fromStdString(ShortenPathForDisplay(base, 45)));
    laBase->setToolTip(QString::fromStdString(base));
    laHint->setText(hint);
    // The list is copied into the model; the rows refer only to this copy.
    FModel->FileList = list;
    FModel->ShowCrTm = (options & poCreated) != 0;
    FModel->Exclude = (options & poExcludeMeans) != 0;
    gbDirs->setVisible((options & poNoDirChoice) == 0);
    // poNoDirChoice also selects "Only not empty", because the hidden choice can't be changed by
    // the user.
    const bool notEmpty = (options & (poNotEmpty | poNoDirChoice)) != 0;
    rbNotEmpty->setChecked(notEmpty);
    rbSelectedDirs->setChecked(!notEmpty);
    // The model is filled before exec, so the lines are there when the dialog appears.
    ShowLines();
    exec();
}

} // namespace tx
