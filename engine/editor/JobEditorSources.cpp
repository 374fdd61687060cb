// The tab of the sources: the list of source folders and the filters of the selected one.

#include "engine/editor/JobEditor.h"

#include "dialogs/MsgDialogs.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace tx {

namespace {

QString SourceCaption(const TEditedSource& source) {
    // An empty folder shows a translated placeholder so the row never has blank text; the edSource
    // handler uses the same placeholder when the field is cleared.
    return source.Source.empty() ? QStr(_("(no folder)")) : QStr(source.Source);
}

QListWidgetItem* EditableItem(const std::string& text) {
    auto* item = new QListWidgetItem(QStr(text));
    // The added editable flag lets an entry be changed in place; TakeSource reads the edited text
    // back and drops entries left empty.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

} // namespace

void TJobEditor::ConnectSources() {
    connect(lvSources, &QListWidget::currentRowChanged, this, &TJobEditor::lvSourcesChange);
    connect(lvSources, &QListWidget::itemChanged, this, &TJobEditor::lvSourcesItemChanged);
    connect(bbAddSource, &QPushButton::clicked, this, &TJobEditor::bbAddSourceClick);
    connect(bbRemoveSource, &QPushButton::clicked, this, &TJobEditor::bbRemoveSourceClick);
    connect(bbSourceUp, &QPushButton::clicked, this, [this] { MoveSource(-1); });
    connect(bbSourceDown, &QPushButton::clicked, this, [this] { MoveSource(1); });
    connect(btSource, &QPushButton::clicked, this, &TJobEditor::btSourceClick);
    // textEdited fires only for user typing, not for setText in ShowSource; it retitles the
    // current row at once, while the job gets the folder only when TakeSource runs.
    connect(edSource, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* item = lvSources->item(FCurrent))
            item->setText(text.isEmpty() ? QStr(_("(no folder)")) : text);
    });
    connect(cbxBackupMode, &QComboBox::currentIndexChanged, this, &TJobEditor::cbxBackupModeChange);
    connect(bbAddSubDir, &QPushButton::clicked, this, &TJobEditor::bbAddSubDirClick);
    // Removing the item changes only the list; FJob keeps the sub-folder until TakeSource copies
    // the list back.
    connect(bbRemoveSubDir, &QPushButton::clicked, this,
            [this] { delete lbSubDirs->currentItem(); });
}

void TJobEditor::FillSources() {
    {
        // Blocking signals while the list is rebuilt keeps currentRowChanged from reaching
        // lvSourcesChange, whose TakeSource would write the shown fields into whatever source now
        // sits at FCurrent; ShowSource runs explicitly after the blocker ends.
        const QSignalBlocker blocker(lvSources);
        lvSources->clear();
        for (const TEditedSource& source : FJob.Sources) {
            auto* item = new QListWidgetItem(SourceCaption(source), lvSources);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(source.Enabled ? Qt::Checked : Qt::Unchecked);
        }
        lvSources->setCurrentRow(FCurrent);
    }
    ShowSource(FCurrent);
}

void TJobEditor::ShowSource(int index) {
    FCurrent = index;
    const bool shown = index >= 0 && index < static_cast<int>(FJob.Sources.size());
    // An index out of range, including -1, shows a default source, so the fields are cleared and
    // the group disabled.
    const TEditedSource source = shown ? FJob.Sources[index] : TEditedSource();
    gbSource->setEnabled(shown);
    bbRemoveSource->setEnabled(shown);
    bbSourceUp->setEnabled(shown && index > 0);
    bbSourceDown->setEnabled(shown && index + 1 < static_cast<int>(FJob.Sources.size()));
    edSource->setText(QStr(source.Source));
    edVolume->setText(QStr(source.Volume));
    cbxFilterMode->setCurrentIndex(source.FilterMode);
    edFilter->setText(QStr(source.Filter));
    cbRegular->setChecked(source.Regular);
    {
        // Without blocking, cbxBackupModeChange would run TakeSource and write the half-updated
        // fields into the source being shown.
        const QSignalBlocker blocker(cbxBackupMode);
        cbxBackupMode->setCurrentIndex(source.BackupMode == 0 ? 0 : 1);
    }
    // Any nonzero BackupMode counts as mode 1, e.g. a stored 2 shows the Exclude list.
    edTypes->setText(QStr(source.BackupMode == 0 ? source.Include : source.Exclude));
    cbxIncludeDirs->setCurrentIndex(source.IncludeDirs ? 1 : 0);
    edDirFilter->setText(QStr(source.DirFilter));
    cbDirRegular->setChecked(source.DirRegular);
    lbSubDirs->clear();
    for (const std::string& sub : source.SubDirs)
        lbSubDirs->addItem(EditableItem(sub));
}

// Must run before FCurrent changes or the list is rebuilt, else the shown edits are lost; each
// handler that switches, adds or moves sources calls it first.
void TJobEditor::TakeSource() {
    if (FCurrent < 0 || FCurrent >= static_cast<int>(FJob.Sources.size()))
        return;
    TEditedSource& source = FJob.Sources[FCurrent];
    std::string folder = edSource->text().trimmed().toStdString();
    // A trailing delimiter is dropped except from one-character folders, e.g. "/data/" becomes
    // "/data" but "/" stays.
    source.Source = folder.size() > 1 ? ExcludeTrailingPathDelimiter(folder) : folder;
    source.Volume = edVolume->text().trimmed().toStdString();
    source.FilterMode = cbxFilterMode->currentIndex();
    source.Filter = edFilter->text().trimmed().toStdString();
    source.Regular = cbRegular->isChecked();
    (source.BackupMode == 0 ? source.Include : source.Exclude) =
        edTypes->text().trimmed().toStdString();
    source.IncludeDirs = cbxIncludeDirs->currentIndex() == 1;
    source.DirFilter = edDirFilter->text().trimmed().toStdString();
    source.DirRegular = cbDirRegular->isChecked();
    source.SubDirs.clear();
    for (int i = 0; i < lbSubDirs->count(); ++i) {
        std::string sub = lbSubDirs->item(i)->text().trimmed().toStdString();
        if (!sub.empty())
            source.SubDirs.push_back(sub);
    }
}

void TJobEditor::lvSourcesChange() {
    // The fields still belong to the old FCurrent when the row changes, so they are taken before
    // ShowSource moves FCurrent to the new row, or -1 when none is selected.
    TakeSource();
    ShowSource(lvSources->currentRow());
}

void TJobEditor::lvSourcesItemChanged(QListWidgetItem* item) {
    int row = lvSources->row(item);
    // The check state goes straight into the job; rows and sources share indexes because
    // FillSources builds the list in the order of FJob.Sources.
    if (row >= 0 && row < static_cast<int>(FJob.Sources.size()))
        FJob.Sources[row].Enabled = item->checkState() == Qt::Checked;
}

// The list of types shown belongs to the mode: "Include" for the types taken only,
// "Exclude" for those left out. Both stay in the job.
void TJobEditor::cbxBackupModeChange(int mode) {
    // Taken before BackupMode changes, so the edTypes text is stored under the old mode.
    TakeSource();
    if (FCurrent < 0)
        return;
    TEditedSource& source = FJob.Sources[FCurrent];
    source.BackupMode = mode == 0 ? 0 : 1;
    edTypes->setText(QStr(source.BackupMode == 0 ? source.Include : source.Exclude));
}

void TJobEditor::bbAddSourceClick() {
    std::string folder;
    if (!SelectFolder("Select source directory", {}, folder))
        return;
    TakeSource();
    TEditedSource source;
    source.Source = folder;
    FJob.Sources.push_back(source);
    // The new source becomes current, and FillSources selects and shows it.
    FCurrent = static_cast<int>(FJob.Sources.size()) - 1;
    FillSources();
}

void TJobEditor::bbRemoveSourceClick() {
    if (FCurrent < 0)
        return;
    FJob.Sources.erase(FJob.Sources.begin() + FCurrent);
    // Removing clamps the selection to the last source, e.g. removing index 2 of 3 selects index
    // 1; removing the only source gives -1. The removed source's unsaved edits are dropped without
    // TakeSource.
    FCurrent = std::min(FCurrent, static_cast<int>(FJob.Sources.size()) - 1);
    FillSources();
}

void TJobEditor::MoveSource(int step) {
    const int target = FCurrent + step;
    // Moving the first source up gives target -1 and does nothing; the last source down likewise.
    if (FCurrent < 0 || target < 0 || target >= static_cast<int>(FJob.Sources.size()))
        return;
    TakeSource();
    // The selection follows the moved source to its new position.
    std::swap(FJob.Sources[FCurrent], FJob.Sources[target]);
    FCurrent = target;
    FillSources();
}

void TJobEditor::btSourceClick() {
    std::string folder;
    if (!SelectFolder("Select source directory", edSource->text().toStdString(), folder))
        return;
    edSource->setText(QStr(folder));
    if (QListWidgetItem* item = lvSources->item(FCurrent))
        item->setText(QStr(folder));
}

// A sub-folder is named by its path below the source.
void TJobEditor::bbAddSubDirClick() {
    const std::string source = ExcludeTrailingPathDelimiter(edSource->text().toStdString());
    std::string folder;
    if (!SelectFolder("Select sub-folder", source, folder))
        return;
    // The chosen folder must lie strictly below the source with a "/" right after it; e.g. for
    // source "/data", "/data/music" stores "music", while "/data" itself and "/database/x" are
    // refused.
    if (folder.size() <= source.size() + 1 ||
        folder.compare(0, source.size() + 1, source + "/") != 0) {
        ErrorMessage(this, SafeFormat(_("\"%s\" is not a folder below the source"), {folder}));
        return;
    }
    lbSubDirs->addItem(EditableItem(folder.substr(source.size() + 1)));
}

} // namespace tx
