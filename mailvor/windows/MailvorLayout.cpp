// The controls of the main window and their arrangement.

#include "mailvor/windows/MailvorMain.h"

#include "dialogs/DialogTypes.h"
#include "platform/Translation.h"

#include <QCheckBox>
#include <QComboBox>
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

namespace tx {

namespace {

// Sets the object name and hands back the same pointer, so a control can be created, named and
// stored in one expression. The names matter: HideUnbuiltControls finds its button by name, and
// the buttons this file does not keep in members can only be found that way.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, std::string_view caption) {
    return Named(new QPushButton(QStr(_(caption)), parent), name);
}

// A small button beside a field, its text given as its hint.
QPushButton* FieldButton(QWidget* parent, const char* name, std::string_view hint,
                         const char* symbol) {
    QPushButton* button = Named(new QPushButton(QString::fromUtf8(symbol), parent), name);
    button->setToolTip(QStr(_(hint)));
    // The width is one and a half times the button's preferred height; a height of 24 gives a
    // width of 36. This keeps the symbol buttons equal and narrow whatever their symbol.
    button->setFixedWidth(button->sizeHint().height() * 3 / 2);
    return button;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, std::string_view caption) {
    return Named(new QCheckBox(QStr(_(caption)), parent), name);
}

// A field's caption that F11 shows as the field's hint.
QLabel* Caption(QWidget* parent, std::string_view text, QWidget* field) {
    // The label is given no object name; it is tied to its field only through the buddy link.
    auto* label = new QLabel(QStr(_(text)), parent);
    label->setBuddy(field);
    return label;
}

QLineEdit* ReadOnlyField(QWidget* parent, const char* name) {
    QLineEdit* field = Named(new QLineEdit(parent), name);
    // The user cannot type here; these fields are filled in code, and the profile is changed only
    // through bbProfile.
    field->setReadOnly(true);
    return field;
}

// A list box with its caption and the button that edits it.
QListWidget* EditableList(QWidget* parent, QVBoxLayout* layout, const char* name,
                          std::string_view caption, const char* editName) {
    // The group carries the caption and holds the list with its Edit button beside it. The group
    // goes into the caller's layout, but the list is returned so the caller can keep it.
    auto* group = new QGroupBox(QStr(_(caption)), parent);
    auto* row = new QHBoxLayout(group);
    QListWidget* list = Named(new QListWidget(group), name);
    row->addWidget(list);
    // Top alignment keeps the button level with the first entry however tall the list grows. The
    // button is not returned, so it is reached only through editName.
    row->addWidget(Button(group, editName, "Edit"), 0, Qt::AlignTop);
    layout->addWidget(group);
    return list;
}

} // namespace

// The tab widget alone gets stretch 1, so it takes any extra height. laStatus is created before
// the button panel but added after it, so the status line sits below the buttons.
// HideUnbuiltControls must come last because it looks up a button that CreateButtonPanel creates.
void TMainForm::CreateControls() {
    setWindowTitle(QStr(_("Backup and restore Thunderbird mail data")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateProfilePanel());
    pcMain = Named(new QTabWidget(this), "pcMain");
    // Backup is added first, so it is index 0, the tab FormShown selects.
    pcMain->addTab(CreateBackupTab(), QStr(_("Backup")));
    pcMain->addTab(CreateOptionsTab(), QStr(_("Options")));
    pcMain->addTab(CreateSelectionsTab(), QStr(_("Selections")));
    pcMain->addTab(CreateRestoreTab(), QStr(_("Restore")));
    layout->addWidget(pcMain, 1);
    laStatus = Named(new QLabel(this), "laStatus");
    // The status text can be selected with the mouse, so it can be copied but not edited.
    laStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(CreateButtonPanel());
    layout->addWidget(laStatus);
    HideUnbuiltControls();
}

QWidget* TMainForm::CreateProfilePanel() {
    // paTop is kept as a member because DialogPos opens dialogs at this panel's top-left corner.
    paTop = Named(new QGroupBox(QStr(_("Backup mail data")), this), "paTop");
    auto* form = new QFormLayout(paTop);
    edMailProfile = ReadOnlyField(paTop, "edMailProfile");
    bbProfile = Button(paTop, "bbProfile", "Select Thunderbird profile");
    // The row layout has no parent; addRow takes it over.
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(edMailProfile, 1);
    profileRow->addWidget(bbProfile);
    form->addRow(Caption(paTop, "Mail profile", edMailProfile), profileRow);
    edMailDir = ReadOnlyField(paTop, "edMailDir");
    form->addRow(Caption(paTop, "Mail directory", edMailDir), edMailDir);
    return paTop;
}

QWidget* TMainForm::CreateBackupTab() {
    auto* page = Named(new QWidget(this), "tsBackup");
    auto* form = new QFormLayout(page);
    edDestDir = Named(new QLineEdit(page), "edDestDir");
    // The symbol is a horizontal ellipsis, the usual sign for "choose…".
    btDest = FieldButton(page, "btDest", "Select backup directory", "\u2026");
    btnVolume = FieldButton(page, "btnVolume", "Use volume name instead of drive letter", "V");
    btnPlaceholder = FieldButton(page, "btnPlaceholder", "Insert placeholder", "%");
    auto* destRow = new QHBoxLayout;
    destRow->addWidget(edDestDir, 1);
    for (QPushButton* button : {btDest, btnVolume, btnPlaceholder})
        destRow->addWidget(button);
    form->addRow(Caption(page, "Backup directory", edDestDir), destRow);
    cbCalendar = CheckBox(page, "cbCalendar", "Include calendar data");
    form->addRow(cbCalendar);
    cbxStatus = Named(new QComboBox(page), "cbxStatus");
    // Entries are added in this order, so each one's position is its index in the combo box.
    // Reordering them changes which choice an index means.
    for (std::string_view item : {"Wait for prompt", "Close automatically", "Not visible",
                                  "Wait only on error", "Not visible except on errors"})
        cbxStatus->addItem(QStr(_(item)));
    form->addRow(Caption(page, "Status window", cbxStatus), cbxStatus);
    reWait = Named(new QSpinBox(page), "reWait");
    // The spin box clamps any value outside 1 to 99 to the nearest bound.
    reWait->setRange(1, 99);
    // Unlike the other captions, this one is named and kept in laWait so that other code can reach
    // it.
    laWait = Named(Caption(page, "Status display time:", reWait), "laWait");
    form->addRow(laWait, reWait);
    cbOnTop = CheckBox(page, "cbOnTop", "Show always on top");
    form->addRow(cbOnTop);
    auto* buttons = new QHBoxLayout;
    // These action buttons are not stored; they are known only by their object names.
    buttons->addWidget(Button(page, "bbBackup", "Start backup"));
    buttons->addWidget(Button(page, "bbShowLog", "Show backup log file"));
    buttons->addWidget(Button(page, "bbShowFiles", "Show files"));
    form->addRow(buttons);
    auto* planning = new QHBoxLayout;
    planning->addWidget(
        Button(page, "bbBackupShortcut", "Create Desktop shortcut to start backup"));
    planning->addWidget(Button(page, "bbWinTask", "Create Windows Scheduled Task"));
    form->addRow(planning);
    return page;
}

QWidget* TMainForm::CreateOptionsTab() {
    auto* page = Named(new QWidget(this), "tsOptions");
    auto* layout = new QVBoxLayout(page);
    gbEncrypt = Named(new QGroupBox(QStr(_("Encrypt files")), page), "gbEncrypt");
    // In a checkable group box, unchecking disables its children. The fixed-password check box and
    // its button are therefore usable only while encryption is on.
    gbEncrypt->setCheckable(true);
    auto* encrypt = new QHBoxLayout(gbEncrypt);
    cbFixPwd = CheckBox(gbEncrypt, "cbFixPwd", "Use fixed password");
    btnCryptPassword = Button(gbEncrypt, "btnCryptPassword", "Enter fixed password for this task");
    encrypt->addWidget(cbFixPwd);
    encrypt->addWidget(btnCryptPassword);
    layout->addWidget(gbEncrypt);
    cbNoCompress = CheckBox(page, "cbNoCompress", "No compression");
    layout->addWidget(cbNoCompress);
    auto* logRow = new QHBoxLayout;
    cbxLogFile = Named(new QComboBox(page), "cbxLogFile");
    // "Short" is index 0 and "Detailed" is index 1.
    cbxLogFile->addItems({QStr(_("Short")), QStr(_("Detailed"))});
    logRow->addWidget(Caption(page, "Log file", cbxLogFile));
    logRow->addWidget(cbxLogFile, 1);
    layout->addLayout(logRow);
    cbSync = CheckBox(page, "cbSync", "Synchronize backup directory");
    cbRecycle = CheckBox(page, "cbRecycle", "Use Recycle Bin");
    layout->addWidget(cbSync);
    layout->addWidget(cbRecycle);
    auto* mailRow = new QHBoxLayout;
    cbMail = CheckBox(page, "cbMail", "Send mail after backup");
    MailBtn = Button(page, "MailBtn", "Edit");
    // The caption "Edit" alone does not say what is edited, so the tooltip does.
    MailBtn->setToolTip(QStr(_("Settings for automatic E-Mail delivery after backup")));
    mailRow->addWidget(cbMail, 1);
    mailRow->addWidget(MailBtn);
    layout->addLayout(mailRow);
    // The stretch keeps the options packed at the top of the page.
    layout->addStretch(1);
    return page;
}

QWidget* TMainForm::CreateSelectionsTab() {
    auto* page = Named(new QWidget(this), "tsSelections");
    auto* layout = new QVBoxLayout(page);
    // The two lists stack vertically, each in its own captioned group with its own Edit button.
    lbExcludedFiles =
        EditableList(page, layout, "lbExcludedFiles", "Excluded files", "bbEditFiles");
    lbExcludedTypes =
        EditableList(page, layout, "lbExcludedTypes", "Excluded file types", "bbEditTypes");
    return page;
}

QWidget* TMainForm::CreateRestoreTab() {
    auto* page = Named(new QWidget(this), "tsRestore");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Button(page, "bbRestore", "Start restore"));
    layout->addWidget(Button(page, "bbMove", "Move mail data"));
    // The stretch keeps both buttons at the top of the page.
    layout->addStretch(1);
    return page;
}

QWidget* TMainForm::CreateButtonPanel() {
    paButtons = Named(new QWidget(this), "paButtons");
    auto* row = new QHBoxLayout(paButtons);
    // With zero margins the panel lines up with the window layout's own edges.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Button(paButtons, "bbInfo", "Info"));
    row->addWidget(Button(paButtons, "bbHelp", "Program help"));
    // The stretch pushes the quit button to the right end of the row.
    row->addStretch(1);
    row->addWidget(Button(paButtons, "bbQuit", "Quit program and save settings"));
    return paButtons;
}

// Controls whose work is not part of the program yet stay out of sight rather than
// offering something that does nothing: the help pages.
void TMainForm::HideUnbuiltControls() {
    // The lookup relies on the name that Button gave in CreateButtonPanel, so it must run after
    // that.
    findChild<QWidget*>("bbHelp")->hide();
}

} // namespace tx
