// The controls of the job editor and their arrangement.

#include "engine/editor/JobEditor.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace tx {

namespace {

// Sets the object name and returns the same widget, so a control can be created, named and
// assigned to its member in one expression; the names given match the members they are stored in,
// e.g. "lvSources".
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Only the caption goes through translation; the object name stays the untranslated identifier.
QPushButton* Button(const char* name, std::string_view caption) {
    return Named(new QPushButton(QStr(_(caption))), name);
}

// A small button beside a field, its text given as its hint.
QPushButton* FieldButton(const char* name, std::string_view hint, const char* symbol) {
    QPushButton* button = Named(new QPushButton(QString::fromUtf8(symbol)), name);
    button->setToolTip(QStr(_(hint)));
    // The width is one and a half times the button's preferred height; e.g. a preferred height of
    // 24 gives a fixed width of 36, so the symbol buttons stay small beside their field instead of
    // sharing its stretch.
    button->setFixedWidth(button->sizeHint().height() * 3 / 2);
    return button;
}

QCheckBox* CheckBox(const char* name, std::string_view caption) {
    return Named(new QCheckBox(QStr(_(caption))), name);
}

// Items are added in the order given, so an item's index is its position in the list; ShowSource
// and TakeSource pass FilterMode and IncludeDirs straight through as these indexes, so reordering
// the items changes what a stored value means.
QComboBox* Combo(const char* name, std::initializer_list<std::string_view> items) {
    QComboBox* combo = Named(new QComboBox, name);
    for (std::string_view item : items)
        combo->addItem(QStr(_(item)));
    return combo;
}

QLineEdit* Field(const char* name, std::string_view hint = {}) {
    QLineEdit* field = Named(new QLineEdit, name);
    // An empty hint leaves the placeholder unset rather than translating an empty string.
    if (!hint.empty())
        field->setPlaceholderText(QStr(_(hint)));
    return field;
}

// Widgets side by side; fields and lists take the width left, or the row ends in space.
QWidget* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Records whether any widget took the spare width; e.g. Row({cbSync, cbRecycle}) has no field,
    // so a stretch is appended and both boxes stay at the left, while Row({edSource, btSource})
    // lets the field grow and the button keep its size.
    bool stretched = false;
    for (QWidget* widget : widgets) {
        // qobject_cast yields null for any other type, so only line edits and list widgets get
        // stretch factor 1; combos, check boxes, buttons, labels and spin boxes keep 0.
        const bool grows = qobject_cast<QLineEdit*>(widget) || qobject_cast<QListWidget*>(widget);
        layout->addWidget(widget, grows ? 1 : 0);
        stretched = stretched || grows;
    }
    if (!stretched)
        layout->addStretch();
    return row;
}

QFormLayout* Form(QWidget* parent) {
    auto* form = new QFormLayout(parent);
    // Fields take the full width of the form's field column; a form made with a null parent is
    // nested afterwards with addLayout, as the sources and options tabs do.
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

void AddRow(QFormLayout* form, std::string_view caption, QWidget* field) {
    form->addRow(QStr(_(caption)), field);
}

} // namespace

QWidget* TJobEditor::CreateSourcesTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    lvSources = Named(new QListWidget, "lvSources");
    lvSources->setToolTip(QStr(_("Folders to back up; unchecked ones are skipped")));
    // The list and its button column get stretch factor 1 in the page, so extra height goes to the
    // source list while the details group below keeps its natural height.
    top->addWidget(lvSources, 1);
    auto* buttons = new QVBoxLayout;
    bbAddSource = Button("bbAddSource", "Add ...");
    bbRemoveSource = Button("bbRemoveSource", "Remove");
    bbSourceUp = Button("bbSourceUp", "Up");
    bbSourceDown = Button("bbSourceDown", "Down");
    for (QPushButton* button : {bbAddSource, bbRemoveSource, bbSourceUp, bbSourceDown})
        buttons->addWidget(button);
    // The stretch keeps the four buttons together at the top of their column.
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top, 1);
    layout->addWidget(CreateSourceDetails());
    // The masks row sits below the details group, outside it, because it applies to all sources
    // and stays enabled when no source is selected.
    auto* masks = Form(nullptr);
    edDirMasks = Field("edDirMasks", "Masks separated by commas, e.g. *cache*,temp");
    AddRow(masks, "Folders left out of every source:", edDirMasks);
    layout->addLayout(masks);
    return page;
}

QWidget* TJobEditor::CreateSourceDetails() {
    gbSource = Named(new QGroupBox(QStr(_("Selected source"))), "gbSource");
    // Every detail control is a child of gbSource, so ShowSource disabling the group greys all of
    // them at once when no source is selected.
    auto* form = Form(gbSource);
    edSource = Field("edSource");
    btSource = FieldButton("btSource", "Select source directory", "...");
    AddRow(form, "Folder:", Row({edSource, btSource}));
    edVolume = Field("edVolume", "Used for the placeholder %volume%");
    AddRow(form, "Volume name:", edVolume);
    cbxFilterMode =
        Combo("cbxFilterMode", {"All files", "Only files matching", "All files except"});
    edFilter = Field("edFilter", "Masks separated by |, e.g. *.txt|*.doc");
    cbRegular = CheckBox("cbRegular", "Regular expression");
    AddRow(form, "Files:", Row({cbxFilterMode, edFilter, cbRegular}));
    // Index 0 means the Include list is shown in edTypes, index 1 the Exclude list; a change here
    // swaps the text through cbxBackupModeChange.
    cbxBackupMode = Combo("cbxBackupMode", {"Only these types:", "All types except:"});
    edTypes = Field("edTypes", "File extensions separated by commas, e.g. tmp,bak");
    AddRow(form, "File types:", Row({cbxBackupMode, edTypes}));
    cbxIncludeDirs = Combo("cbxIncludeDirs", {"Leave out", "Take only"});
    edDirFilter = Field("edDirFilter", "Masks separated by |, e.g. temp|cache*");
    cbDirRegular = CheckBox("cbDirRegular", "Regular expression");
    AddRow(form, "Folders:", Row({cbxIncludeDirs, edDirFilter, cbDirRegular}));
    lbSubDirs = Named(new QListWidget, "lbSubDirs");
    // A fixed height of four text lines keeps the sub-folder list from taking space from the
    // source list; with a 15-pixel line height it is 60 pixels high.
    lbSubDirs->setFixedHeight(lbSubDirs->fontMetrics().height() * 4);
    lbSubDirs->setToolTip(QStr(_("Sub-folders below the source, left out or taken only as "
                                 "chosen for the folders; double-click to edit")));
    // The two buttons go in one plain widget with zero margins so Row places them as a single
    // column; the column gets no stretch, so the list takes the width.
    auto* subButtons = new QWidget;
    auto* column = new QVBoxLayout(subButtons);
    column->setContentsMargins(0, 0, 0, 0);
    bbAddSubDir = Button("bbAddSubDir", "Add ...");
    bbRemoveSubDir = Button("bbRemoveSubDir", "Remove");
    column->addWidget(bbAddSubDir);
    column->addWidget(bbRemoveSubDir);
    column->addStretch();
    AddRow(form, "Sub-folders:", Row({lbSubDirs, subButtons}));
    return gbSource;
}

QWidget* TJobEditor::CreateDestinationTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStr(_("Destination")));
    auto* form = Form(group);
    edDestination = Field("edDestination", "Folder, placeholders and volume names allowed");
    btDest = FieldButton("btDest", "Select backup directory", "...");
    btnPlaceholder = FieldButton("btnPlaceholder", "Insert placeholder", "%");
    btnVolume = FieldButton("btnVolume", "Use volume name instead of drive letter", ":");
    // Three symbol buttons follow the field; only the field grows, so the buttons stay packed at
    // its right end.
    AddRow(form, "Backup directory:", Row({edDestination, btDest, btnPlaceholder, btnVolume}));
    cbxDestMode =
        Combo("cbxDestMode", {"Below a folder for the drive", "Directly in the backup directory"});
    AddRow(form, "Place the sources:", cbxDestMode);
    edDriveId = Field("edDriveId");
    edDriveId->setToolTip(QStr(_("Name of the folder that stands for the drive; a \"?\" "
                                 "stands for the drive letter")));
    AddRow(form, "Drive folder:", edDriveId);
    layout->addWidget(group);
    lblDestination = Named(new QLabel, "lblDestination");
    // Word wrap keeps a long path from widening the window, and mouse selection lets the shown
    // text be copied.
    lblDestination->setWordWrap(true);
    lblDestination->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblDestination);
    auto* copy = new QGroupBox(QStr(_("Copying")));
    auto* copyForm = Form(copy);
    cbSync = CheckBox("cbSync", "Synchronize backup directory");
    cbRecycle = CheckBox("cbRecycle", "Use Recycle Bin");
    cbEmptyDirs = CheckBox("cbEmptyDirs", "Create empty folders too");
    copyForm->addRow(Row({cbSync, cbRecycle}));
    copyForm->addRow(cbEmptyDirs);
    seTimespan = Named(new QSpinBox, "seTimespan");
    // The tolerance runs from 0 to 3600 seconds, at most one hour; the suffix is the translated
    // unit with a leading space.
    seTimespan->setRange(0, 3600);
    seTimespan->setSuffix(QStr(" " + _("s")));
    cbIgnoreDst = CheckBox("cbIgnoreDst", "Ignore a difference of exactly one hour");
    AddRow(copyForm, "Tolerance of file times:", Row({seTimespan, cbIgnoreDst}));
    layout->addWidget(copy);
    layout->addStretch();
    return page;
}

QWidget* TJobEditor::CreateStorageTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStr(_("Compression")));
    auto* form = Form(group);
    cbCompress = CheckBox("cbCompress", "Compress files");
    cbCompressAsZip = CheckBox("cbCompressAsZip", "Zip format instead of gzip");
    form->addRow(cbCompress);
    form->addRow(cbCompressAsZip);
    edNoCompTypes = Field("edNoCompTypes", "File extensions separated by commas");
    AddRow(form, "Do not compress:", edNoCompTypes);
    layout->addWidget(group);
    gbZip = Named(new QGroupBox(QStr(_("Zip archives"))), "gbZip");
    auto* zip = Form(gbZip);
    // The three archive modes are stored by index like the other combos, so their order matters.
    cbxZipArchive =
        Combo("cbxZipArchive", {"One zip file for every file", "One archive for the whole backup",
                                "One archive in every folder"});
    AddRow(zip, "Archives:", cbxZipArchive);
    edZipName = Field("edZipName", "backup.zip");
    AddRow(zip, "Archive name:", edZipName);
    edZipSplitSize = Field("edZipSplitSize", "0: not split; e.g. 650M or 4G");
    AddRow(zip, "Split into parts of:", edZipSplitSize);
    cbZipEncryptNames = CheckBox("cbZipEncryptNames", "Encrypt the names of the files too");
    zip->addRow(cbZipEncryptNames);
    layout->addWidget(gbZip);
    lblStorage = Named(new QLabel, "lblStorage");
    lblStorage->setWordWrap(true);
    layout->addWidget(lblStorage);
    layout->addStretch();
    return page;
}

QWidget* TJobEditor::CreateEncryptionTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    gbEncrypt = Named(new QGroupBox(QStr(_("Encrypt files"))), "gbEncrypt");
    // A checkable group disables all its children while unchecked, so method, fixed-password box,
    // button and note are greyed together.
    gbEncrypt->setCheckable(true);
    auto* form = Form(gbEncrypt);
    cbxEncrypt = Combo("cbxEncrypt", {"AES 128 bit", "AES 192 bit", "AES 256 bit"});
    AddRow(form, "Method:", cbxEncrypt);
    cbFixPwd = CheckBox("cbFixPwd", "Use fixed password");
    form->addRow(cbFixPwd);
    btnCryptPassword = Button("btnCryptPassword", "Enter fixed password for this task");
    lblPassword = Named(new QLabel, "lblPassword");
    // Neither a label nor a button grows, so this row ends in stretch and both stay at the left.
    form->addRow(Row({lblPassword, btnCryptPassword}));
    auto* note = new QLabel(QStr(_("Without a fixed password the password is asked for at "
                                   "the start of every backup; unattended backups need one.")));
    note->setWordWrap(true);
    form->addRow(note);
    layout->addWidget(gbEncrypt);
    layout->addStretch();
    return page;
}

QWidget* TJobEditor::CreateOptionsTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* log = new QGroupBox(QStr(_("Log")));
    auto* logForm = Form(log);
    cbxLogFile =
        Combo("cbxLogFile", {"No log", "Short log (errors and summary)", "Long log (every file)"});
    AddRow(logForm, "Kind:", cbxLogFile);
    edLogName = Field("edLogName", "Empty: the task's name in the log folder");
    btnLogPlaceholder = FieldButton("btnLogPlaceholder", "Insert placeholder", "%");
    AddRow(logForm, "Log file:", Row({edLogName, btnLogPlaceholder}));
    layout->addWidget(log);

    auto* mail = new QGroupBox(QStr(_("Mail report")));
    auto* mailForm = Form(mail);
    cbxSendMail = Combo("cbxSendMail", {"Never", "Always", "Only after errors"});
    AddRow(mailForm, "Send a report:", cbxSendMail);
    cbxAttachLog = Combo("cbxAttachLog", {"Never", "Always", "Only after errors"});
    AddRow(mailForm, "Attach the log:", cbxAttachLog);
    cbxAsZip = Combo("cbxAsZip", {"No", "Yes", "Yes, encrypted"});
    AddRow(mailForm, "Log as zip archive:", cbxAsZip);
    layout->addWidget(mail);

    // A separate parentless form puts the description below the two groups with its own label
    // column.
    auto* noteForm = Form(nullptr);
    edNote = Field("edNote");
    AddRow(noteForm, "Description:", edNote);
    layout->addLayout(noteForm);
    layout->addStretch();
    return page;
}

void TJobEditor::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    pcJob = Named(new QTabWidget, "pcJob");
    // The order of these calls fixes the tab indexes, Sources at 0 through Options at 4.
    pcJob->addTab(CreateSourcesTab(), QStr(_("Sources")));
    pcJob->addTab(CreateDestinationTab(), QStr(_("Destination")));
    pcJob->addTab(CreateStorageTab(), QStr(_("Storage")));
    pcJob->addTab(CreateEncryptionTab(), QStr(_("Encryption")));
    pcJob->addTab(CreateOptionsTab(), QStr(_("Options")));
    layout->addWidget(pcJob);
    auto* buttons = new QDialogButtonBox;
    bbSave = Button("bbSave", "Save");
    bbCancel = Button("bbCancel", "Cancel");
    // Making Save the default button lets Enter in a field press it.
    bbSave->setDefault(true);
    // The roles place the buttons in the platform's order within the box.
    buttons->addButton(bbSave, QDialogButtonBox::AcceptRole);
    buttons->addButton(bbCancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
}

} // namespace tx
