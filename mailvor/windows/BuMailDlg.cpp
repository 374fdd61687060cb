/*
 * Qt dialog that edits a job's mail settings. EditMailSettings loads the histories from the engine
 * ini and runs Execute, then saves the histories back whether or not the dialog was accepted.
 * Execute fills the controls through ShowSettings and runs the dialog modally. The overridden
 * done() validates entries with CheckEntries before it lets OK close. On acceptance,
 * RememberEntries extends the histories and EnteredSettings rebuilds TMailData. Passwords live
 * only in FPassword and FZipPassword and are shown as circles. Test sends a mail on a worker
 * thread and disables the dialog until TestDone, on the GUI thread, joins it and shows
 * TMailTestDialog.
 */
#include "mailvor/windows/BuMailDlg.h"

#include "dialogs/DialogIcons.h"
#include "dialogs/DialogPlacement.h"
#include "dialogs/DialogTypes.h"
#include "dialogs/MsgDialogs.h"
#include "dialogs/NewPwdDlg.h"
#include "dialogs/PlaceHolderDlg.h"
#include "dialogs/PrinterSettings.h"
#include "dialogs/PwdDlg.h"
#include "dialogs/ShowMemo.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/InitProg.h"
#include "foundation/MemIniFile.h"
#include "mail/MailAddress.h"
#include "mail/TestMail.h"
#include "platform/KnownFolders.h"
#include "platform/Translation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <ctime>

namespace tx {

namespace {

// Checked against the current list count before the file dialog opens.
constexpr int kMaxAttachments = 10;
// Index of "Always (implicit)" in cbSecure. It must follow the item order given in
// CreateServerGroup.
constexpr int kImplicitIndex = 3;
// Index of "Encrypted" in cbZip. It must follow the item order given in CreateContentGroup.
constexpr int kEncryptedIndex = 2;
// One of these circles stands for each character of a masked password.
constexpr QChar kCircle = QChar(0x25CF);

// Returns the same pointer, so construction and naming fit in one expression.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The text and the hint are both translated. An empty hint leaves the button without a tooltip.
QPushButton* Button(QWidget* parent, const char* name, const char* text, const char* hint = "") {
    auto* button = Named(new QPushButton(QStr(_(text)), parent), name);
    if (*hint)
        button->setToolTip(QStr(_(hint)));
    return button;
}

QComboBox* HistoryBox(QWidget* parent, const char* name) {
    auto* box = Named(new QComboBox(parent), name);
    box->setEditable(true);
    // NoInsert keeps typed text out of the drop-down list. The list only ever holds history items
    // set by SetItems.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(24, 'x')));
    return box;
}

QComboBox* ChoiceBox(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = Named(new QComboBox(parent), name);
    for (const char* item : items)
        box->addItem(QStr(_(item)));
    return box;
}

void SetItems(QComboBox* box, const std::vector<std::string>& items, const std::string& text) {
    box->clear();
    for (const auto& item : items)
        box->addItem(QStr(item));
    // The edit text is set after the items, so it shows even when it is not one of them.
    box->setEditText(QStr(text));
}

std::string Text(const QComboBox* box) {
    return box->currentText().trimmed().toStdString();
}

// Uses one circle per UTF-16 unit of the password, so "abc" gives three circles and the password
// itself is never put into the field.
QString Circles(const std::string& password) {
    return QString(static_cast<int>(QString::fromStdString(password).size()), kCircle);
}

// The three recipient marks map onto the tristate check box. Any mark other than Always or
// OnErrors shows as unchecked.
Qt::CheckState StateOf(TRecipientMark mark) {
    return mark == TRecipientMark::Always     ? Qt::Checked
           : mark == TRecipientMark::OnErrors ? Qt::PartiallyChecked
                                              : Qt::Unchecked;
}

// The inverse of StateOf. PartiallyChecked is the "square" the recipient note refers to, and it
// means OnErrors.
TRecipientMark MarkOf(Qt::CheckState state) {
    return state == Qt::Checked            ? TRecipientMark::Always
           : state == Qt::PartiallyChecked ? TRecipientMark::OnErrors
                                           : TRecipientMark::Off;
}

QListWidgetItem* RecipientItem(const QString& address, Qt::CheckState state) {
    auto* item = new QListWidgetItem(address);
    // A user-tristate item cycles through all three states when clicked.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
    item->setCheckState(state);
    return item;
}

} // namespace

TMailDialog::TMailDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TMailDialog");
    setWindowTitle(QStr(_("E-Mail configuration")));
    // The controls must exist before ConnectControls uses their pointers.
    CreateControls();
    ConnectControls();
}

TMailDialog::~TMailDialog() {
    // The worker thread uses this and FTestMailer, so it must finish before the members go away.
    if (FTestThread.joinable())
        FTestThread.join();
}

void TMailDialog::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    lbTask = Named(new QLabel(this), "lbTask");
    layout->addWidget(lbTask);
    auto* when = Named(new QGroupBox(QStr(_("Send mail after action")), this), "gbSendMail");
    auto* whenRow = new QHBoxLayout(when);
    rbMailAlways = Named(new QRadioButton(QStr(_("As specified in list of recipients")), when),
                         "rbMailAlways");
    rbMailError = Named(new QRadioButton(QStr(_("Only on errors")), when), "rbMailError");
    rbMailNever = Named(new QRadioButton(QStr(_("Never")), when), "rbMailNever");
    for (auto* button : {rbMailAlways, rbMailError, rbMailNever})
        whenRow->addWidget(button);
    layout->addWidget(when);
    auto* columns = new QHBoxLayout;
    // The server and recipient groups share the width in a 3:2 ratio.
    columns->addWidget(CreateServerGroup(), 3);
    columns->addWidget(CreateRecipientGroup(), 2);
    layout->addLayout(columns);
    layout->addWidget(CreateContentGroup());
    lbStatus = Named(new QLabel(this), "lbStatus");
    // Hidden until a test mail is sent.
    lbStatus->hide();
    layout->addWidget(lbStatus);
    auto* buttons = new QDialogButtonBox(this);
    btnTest = Button(this, "btnTest", "Test", "Send mail to check settings");
    buttons->addButton(btnTest, QDialogButtonBox::ActionRole);
    buttons->addButton(QStr(_("OK")), QDialogButtonBox::AcceptRole)->setObjectName("btOk");
    buttons->addButton(QStr(_("Cancel")), QDialogButtonBox::RejectRole)->setObjectName("btCancel");
    // QDialog::accept and reject go through done(), which this class overrides to validate entries
    // and to hold the dialog open during a test.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* TMailDialog::CreateServerGroup() {
    auto* group = Named(new QGroupBox(QStr(_("Mail server")), this), "gbServer");
    auto* form = new QFormLayout(group);
    cbSmtp = HistoryBox(group, "cbSmtp");
    form->addRow(QStr(_("SMTP server:")), cbSmtp);
    sePort = Named(new QSpinBox(group), "sePort");
    sePort->setRange(0, 65535);
    form->addRow(QStr(_("Port:")), sePort);
    // The item order matters. EnteredSettings casts the index to TSecTransfer, and kImplicitIndex
    // refers to the last item.
    cbSecure =
        ChoiceBox(group, "cbSecure",
                  {"None", "If available (explicit)", "Require (explicit)", "Always (implicit)"});
    form->addRow(QStr(_("Use secure data connection")), cbSecure);
    cbUser = HistoryBox(group, "cbUser");
    form->addRow(QStr(_("User name:")), cbUser);
    edPassword = Named(new QLineEdit(group), "edPassword");
    // Read-only, so the password can only be changed through btnPassword and is never typed here.
    edPassword->setReadOnly(true);
    edPassword->setMinimumWidth(fontMetrics().horizontalAdvance(QString(20, kCircle)));
    btnPassword = Button(group, "btnPassword", "...", "Enter password");
    // Limits the button to twice its height, which keeps the "..." button small.
    btnPassword->setMaximumWidth(btnPassword->sizeHint().height() * 2);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(edPassword, 1);
    passwordRow->addWidget(btnPassword);
    form->addRow(QStr(_("Password:")), passwordRow);
    cbSender = HistoryBox(group, "cbSender");
    form->addRow(QStr(_("Sender:")), cbSender);
    cbReplyTo = HistoryBox(group, "cbReplyTo");
    form->addRow(QStr(_("Reply to:")), cbReplyTo);
    return group;
}

QWidget* TMailDialog::CreateRecipientGroup() {
    auto* group = Named(new QGroupBox(QStr(_("Recipients")), this), "gbRecipients");
    auto* grid = new QGridLayout(group);
    lvRecipients = Named(new QListWidget(group), "lvRecipients");
    lvRecipients->setMinimumWidth(fontMetrics().horizontalAdvance(QString(26, 'x')));
    grid->addWidget(lvRecipients, 0, 0, 4, 1);
    btnAddRecipient = Button(group, "btnAddRecipient", "Add", "Add recipient");
    btnEditRecipient = Button(group, "btnEditRecipient", "Edit", "Edit recipient");
    btnRemoveRecipient = Button(group, "btnRemoveRecipient", "Remove", "Remove recipient");
    grid->addWidget(btnAddRecipient, 0, 1);
    grid->addWidget(btnEditRecipient, 1, 1);
    grid->addWidget(btnRemoveRecipient, 2, 1);
    auto* note = Named(new QLabel(QStr(_("The recipients marked with a square will receive a "
                                         "mail only in case of errors")),
                                  group),
                       "lbRecipientNote");
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 2);
    return group;
}

QWidget* TMailDialog::CreateContentGroup() {
    auto* group = Named(new QGroupBox(QStr(_("Content")), this), "gbContent");
    auto* grid = new QGridLayout(group);
    cbSubject = HistoryBox(group, "cbSubject");
    btnPlaceholder = Button(group, "btnPlaceholder", "%", "Insert placeholder");
    btnPlaceholder->setMaximumWidth(btnPlaceholder->sizeHint().height() * 2);
    grid->addWidget(new QLabel(QStr(_("Subject:")), group), 0, 0);
    grid->addWidget(cbSubject, 0, 1, 1, 3);
    grid->addWidget(btnPlaceholder, 0, 4);
    // The cbAttachLog indexes 0, 1 and 2 map to mmAlways, mmError and mmNone. The cbZip index is
    // cast to TZipMode.
    cbAttachLog = ChoiceBox(group, "cbAttachLog", {"Always", "Only on errors", "Never"});
    cbZip = ChoiceBox(group, "cbZip", {"No", "Plain text", "Encrypted"});
    edZipPassword = Named(new QLineEdit(group), "edZipPassword");
    edZipPassword->setReadOnly(true);
    grid->addWidget(new QLabel(QStr(_("Attach log file")), group), 1, 0);
    grid->addWidget(cbAttachLog, 1, 1);
    grid->addWidget(new QLabel(QStr(_("Pack as zip file")), group), 1, 2);
    grid->addWidget(cbZip, 1, 3);
    grid->addWidget(edZipPassword, 1, 4);
    lvAttachments = Named(new QListWidget(group), "lvAttachments");
    // Extended selection lets Remove delete several attachments at once.
    lvAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAttachments->setMaximumHeight(fontMetrics().height() * 5);
    grid->addWidget(new QLabel(QStr(_("Other attachments:")), group), 2, 0, Qt::AlignTop);
    grid->addWidget(lvAttachments, 2, 1, 3, 3);
    btnAddAttachments = Button(group, "btnAddAttachments", "Add", "Select files to be attached");
    btnEditAttachment = Button(group, "btnEditAttachment", "Edit", "Edit selected attachment");
    btnRemoveAttachments =
        Button(group, "btnRemoveAttachments", "Remove", "Remove attachments from list");
    grid->addWidget(btnAddAttachments, 2, 4);
    grid->addWidget(btnEditAttachment, 3, 4);
    grid->addWidget(btnRemoveAttachments, 4, 4);
    return group;
}

void TMailDialog::ConnectControls() {
    connect(cbSecure, &QComboBox::currentIndexChanged, this, &TMailDialog::SecureChanged);
    connect(cbZip, &QComboBox::currentIndexChanged, this, &TMailDialog::ZipChanged);
    connect(cbAttachLog, &QComboBox::currentIndexChanged, this,
            [this](int index) { cbZip->setEnabled(index != 2); });
    connect(btnPassword, &QPushButton::clicked, this, &TMailDialog::PasswordClick);
    connect(btnAddRecipient, &QPushButton::clicked, this, &TMailDialog::AddRecipientClick);
    connect(btnEditRecipient, &QPushButton::clicked, this, &TMailDialog::EditRecipientClick);
    // Double-clicking a recipient does the same as the Edit button.
    connect(lvRecipients, &QListWidget::itemDoubleClicked, this, &TMailDialog::EditRecipientClick);
    connect(btnRemoveRecipient, &QPushButton::clicked, this, &TMailDialog::RemoveRecipientClick);
    connect(btnAddAttachments, &QPushButton::clicked, this, &TMailDialog::AddAttachmentsClick);
    connect(btnEditAttachment, &QPushButton::clicked, this, &TMailDialog::EditAttachmentClick);
    connect(btnRemoveAttachments, &QPushButton::clicked, this,
            &TMailDialog::RemoveAttachmentsClick);
    connect(btnPlaceholder, &QPushButton::clicked, this, &TMailDialog::PlaceholderClick);
    connect(btnTest, &QPushButton::clicked, this, &TMailDialog::TestClick);
}

void TMailDialog::LoadHistories(const TMailHistories& histories) {
    // Copied in, edited by RememberEntries, and read back through Histories().
    FHistories = histories;
}

void TMailDialog::ShowSettings(TMailMode mode, const TMailData& mail) {
    (mode == mmAlways  ? rbMailAlways
     : mode == mmError ? rbMailError
                       : rbMailNever)
        ->setChecked(true);
    SetItems(cbSmtp, FHistories.Servers, mail.SMTP);
    SetItems(cbUser, FHistories.Users, mail.Username);
    SetItems(cbSubject, FHistories.Subjects, mail.Subject);
    SetItems(cbSender, FHistories.Addresses, mail.Sender);
    // Sender and reply-to share one address history.
    SetItems(cbReplyTo, FHistories.Addresses, mail.ReplyTo);
    FPassword = mail.Password;
    edPassword->setText(Circles(FPassword));
    FZipPassword = mail.CryptKey;
    edZipPassword->setText(Circles(FZipPassword));
    FCheckCertificate = mail.CheckCertificate;
    // FSecureIndex and FZipIndex are set first and the signals are blocked. This stops
    // SecureChanged from overwriting the loaded port and ZipChanged from asking for a password
    // while the dialog is being filled. The blockers last until the function returns.
    FSecureIndex = mail.SecureMode;
    QSignalBlocker secure(cbSecure), zip(cbZip);
    cbSecure->setCurrentIndex(mail.SecureMode);
    sePort->setValue(mail.Port);
    // Any other log mode selects index 2, which is "Never".
    cbAttachLog->setCurrentIndex(mail.LogMode == mmAlways ? 0 : mail.LogMode == mmError ? 1 : 2);
    FZipIndex = mail.ZipMode;
    cbZip->setCurrentIndex(mail.ZipMode);
    lvRecipients->clear();
    for (const auto& recipient : ParseRecipients(mail.Recipients))
        lvRecipients->addItem(RecipientItem(QStr(recipient.Address), StateOf(recipient.Mark)));
    lvAttachments->clear();
    // Attachments are stored comma-separated, and empty items are skipped, so "a,,b" lists only a
    // and b.
    for (const auto& item : QString::fromStdString(mail.Attachments).split(',', Qt::SkipEmptyParts))
        lvAttachments->addItem(item);
}

TMailMode TMailDialog::EnteredMode() const {
    // If neither "Only on errors" nor "As specified" is checked, the result is mmNone.
    return rbMailError->isChecked() ? mmError : rbMailAlways->isChecked() ? mmAlways : mmNone;
}

TMailData TMailDialog::EnteredSettings() const {
    TMailData mail;
    mail.SMTP = Text(cbSmtp);
    mail.Port = sePort->value();
    mail.Username = Text(cbUser);
    mail.Password = FPassword;
    mail.Sender = Text(cbSender);
    mail.ReplyTo = Text(cbReplyTo);
    std::vector<TMailRecipient> recipients;
    for (int i = 0; i < lvRecipients->count(); ++i) {
        auto* item = lvRecipients->item(i);
        recipients.push_back({item->text().toStdString(), MarkOf(item->checkState())});
    }
    mail.Recipients = JoinRecipients(recipients);
    // Unlike the other fields, the subject is taken untrimmed.
    mail.Subject = cbSubject->currentText().toStdString();
    QStringList attachments;
    for (int i = 0; i < lvAttachments->count(); ++i)
        attachments << lvAttachments->item(i)->text();
    // Joined with commas, the reverse of the split in ShowSettings.
    mail.Attachments = attachments.join(',').toStdString();
    mail.SecureMode = static_cast<TSecTransfer>(cbSecure->currentIndex());
    const TMailMode logModes[] = {mmAlways, mmError, mmNone};
    // The combo box index selects directly from this three-entry table, so the table must match
    // the items of cbAttachLog.
    mail.LogMode = logModes[cbAttachLog->currentIndex()];
    mail.ZipMode = static_cast<TZipMode>(cbZip->currentIndex());
    // The zip password is kept only when "Encrypted" is chosen; otherwise it is stored empty.
    mail.CryptKey = mail.ZipMode == zmEncrypt ? FZipPassword : std::string();
    // No control edits this value, so it passes through from the loaded settings unchanged.
    mail.CheckCertificate = FCheckCertificate;
    return mail;
}

bool TMailDialog::CheckEntries() {
    // Shows the error, moves focus to the faulty field and returns false, so each check can end in
    // a single return.
    auto refuse = [this](const std::string& text, QWidget* field) {
        ErrorMessage(this, text);
        field->setFocus();
        return false;
    };
    if (Text(cbSmtp).empty())
        return refuse(_("Please specify an SMTP server!"), cbSmtp);
    if (Text(cbUser).empty())
        return refuse(_("Please specify a user name!"), cbUser);
    if (lvRecipients->count() == 0) {
        refuse(_("Please specify at least one recipient!"), lvRecipients);
        // With no recipients, the Add recipient dialog opens right after the error.
        AddRecipientClick();
        return false;
    }
    std::string sender = Text(cbSender), replyTo = Text(cbReplyTo);
    // At least one of sender and reply-to must contain '@'. A plain sender name passes when the
    // reply-to holds an address.
    if (sender.find('@') == std::string::npos && replyTo.find('@') == std::string::npos)
        return refuse(_("Please specify a valid reply address!"), cbReplyTo);
    // Whichever of the two contains '@' must also be a valid address.
    for (auto [address, field] : {std::pair{sender, cbSender}, std::pair{replyTo, cbReplyTo}})
        if (address.find('@') != std::string::npos && !IsValidMailAddress(address))
            return refuse(SafeFormat(_("Invalid mail address: \"%s\""), {address}), field);
    if (!IsSafeHeaderText(cbSubject->currentText().toStdString()))
        return refuse(SafeFormat(_("Invalid mail header \"%s\""), {"Subject"}), cbSubject);
    return true;
}

void TMailDialog::RememberEntries() {
    // Each history is capped at its maximum size. Only valid addresses enter the address history.
    AddToMailHistory(FHistories.Servers, Text(cbSmtp), kMaxMailHistory);
    AddToMailHistory(FHistories.Users, Text(cbUser), kMaxMailHistory);
    AddToMailHistory(FHistories.Subjects, cbSubject->currentText().toStdString(), kMaxMailHistory);
    for (const auto& address : {Text(cbSender), Text(cbReplyTo)})
        if (IsValidMailAddress(address))
            AddToMailHistory(FHistories.Addresses, address, kMaxMailAddresses);
}

void TMailDialog::done(int result) {
    if (FTestThread.joinable())
        return; // a test mail is on its way; the dialog stays until it is back
    if (result == QDialog::Accepted && !CheckEntries())
        return;
    QDialog::done(result);
}

bool TMailDialog::Execute(const std::string& Task, TMailMode& Mode, TMailData& MailData) {
    FTask = Task;
    lbTask->setText(QStr(Task));
    ShowSettings(Mode, MailData);
    // This is set here because the cbAttachLog signal only fires when ShowSettings actually
    // changes its index.
    cbZip->setEnabled(cbAttachLog->currentIndex() != 2);
    PlaceDialog(this, DefaultPos, dmMainForm);
    if (exec() != QDialog::Accepted)
        return false;
    // Histories are extended only on acceptance, although EditMailSettings saves them in both
    // cases.
    RememberEntries();
    Mode = EnteredMode();
    MailData = EnteredSettings();
    return true;
}

void TMailDialog::SecureChanged(int index) {
    // Re-selecting the same entry leaves the port alone. Any change sets 465 for implicit and 25
    // otherwise, replacing a custom port: for example, switching to "Require (explicit)" sets 25.
    if (index == FSecureIndex)
        return;
    FSecureIndex = index;
    sePort->setValue(index == kImplicitIndex ? 465 : 25);
}

void TMailDialog::ZipChanged(int index) {
    // A new password is asked for only when "Encrypted" is newly chosen by the user; isVisible()
    // rules out the setup phase. If the input is cancelled, the old password stays and "Encrypted"
    // remains selected.
    if (index == kEncryptedIndex && index != FZipIndex && isVisible()) {
        std::string password = FZipPassword;
        if (InputNewPassword(this, DefaultPos, _("File encryption"), password)) {
            FZipPassword = password;
            edZipPassword->setText(Circles(FZipPassword));
        }
    }
    FZipIndex = index;
    // The zip password field is enabled only for "Encrypted".
    edZipPassword->setEnabled(index == kEncryptedIndex);
}

void TMailDialog::PasswordClick() {
    TPasswordDialog dialog(this);
    QString password;
    // Only an mrOk result replaces the stored password.
    if (dialog.Execute(DefaultPos, QStr(_("SMTP server")), QStr(_("Password:")), false, password) !=
        mrOk)
        return;
    FPassword = password.toStdString();
    edPassword->setText(Circles(FPassword));
}

bool TMailDialog::AskRecipient(const QString& title, QString& address) {
    QInputDialog dialog(this);
    dialog.setObjectName("TRecipientDialog");
    dialog.setWindowTitle(title);
    dialog.setLabelText(QStr(_("Address:")));
    QStringList book;
    for (const auto& item : FHistories.Addresses)
        book << QStr(item);
    dialog.setComboBoxItems(book);
    dialog.setComboBoxEditable(true);
    dialog.setTextValue(address);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The address is trimmed before checking. An invalid one shows an error and returns false, so
    // the add or edit is dropped.
    address = dialog.textValue().trimmed();
    if (IsValidMailAddress(address.toStdString()))
        return true;
    ErrorMessage(this, SafeFormat(_("Invalid mail address: \"%s\""), {address.toStdString()}));
    return false;
}

void TMailDialog::AddRecipientClick() {
    QString address;
    if (AskRecipient(QStr(_("New mail recipient")), address))
        lvRecipients->addItem(RecipientItem(address, Qt::Checked));
}

void TMailDialog::EditRecipientClick() {
    QListWidgetItem* item = lvRecipients->currentItem();
    QString address = item ? item->text() : QString();
    // Without a current item, nothing happens.
    if (item && AskRecipient(QStr(_("Edit mail recipient")), address))
        item->setText(address);
}

void TMailDialog::RemoveRecipientClick() {
    QListWidgetItem* item = lvRecipients->currentItem();
    if (item && ConfirmMessage(this, SafeFormat(_("Remove recipient:\r\n%s\r\nfrom list?"),
                                                {item->text().toStdString()})))
        delete item;
}

void TMailDialog::AddAttachmentsClick() {
    if (lvAttachments->count() >= kMaxAttachments) {
        ErrorMessage(this,
                     SafeFormat(_("The maximum number of attachments is %u!"), {kMaxAttachments}));
        return;
    }
    lvAttachments->addItems(QFileDialog::getOpenFileNames(
        this, QStr(_("Select files to be attached")), QString(), QStr(_("All files")) + " (*)"));
}

void TMailDialog::EditAttachmentClick() {
    QListWidgetItem* item = lvAttachments->currentItem();
    // With no current item, Edit adds a typed path. At the limit, it defers to
    // AddAttachmentsClick, which shows the limit error.
    if (!item && lvAttachments->count() >= kMaxAttachments) {
        AddAttachmentsClick();
        return;
    }
    bool ok = false;
    QString path = QInputDialog::getText(
        this, QStr(item ? _("Edit attachment") : _("Add attachment")), QStr(_("File path:")),
        QLineEdit::Normal, item ? item->text() : QString(), &ok);
    path = path.trimmed();
    // Cancelling or entering a blank path changes nothing.
    if (!ok || path.isEmpty())
        return;
    if (item)
        item->setText(path);
    else
        lvAttachments->addItem(path);
}

void TMailDialog::RemoveAttachmentsClick() {
    if (!lvAttachments->selectedItems().isEmpty() &&
        ConfirmMessage(this, _("Remove selected attachments?")))
        qDeleteAll(lvAttachments->selectedItems());
}

void TMailDialog::PlaceholderClick() {
    // The action is FTask up to its first ':', or the whole of FTask if there is none: "Backup:
    // job" gives "Backup".
    std::string action = FTask.substr(0, FTask.find(':'));
    // The placeholder menu opens just below the button.
    QPoint pos = btnPlaceholder->mapToGlobal(QPoint(0, btnPlaceholder->height()));
    std::string placeholder = InsertPlaceholder(pos, 2, action, this);
    if (!placeholder.empty())
        cbSubject->lineEdit()->insert(QStr(placeholder));
}

void TMailDialog::TestClick() {
    // Only one test runs at a time, and the entries must pass CheckEntries first.
    if (FTestThread.joinable() || !CheckEntries())
        return;
    const TFileVersionInfo version = GetFileVersionInfo();
    // The bitness is derived from the pointer size: 8 bytes gives "64-bit".
    TTestMailSender sender{Startup().ProgramDir, Startup().ProgramName, version.Version,
                           sizeof(void*) == 8 ? "64-bit" : "32-bit", TestMailLogFile()};
    // The test uses the current entries, not the saved settings. The mailer is a member because
    // the worker thread uses it.
    FTestMailer =
        std::make_unique<TmMailer>(TestMailer(EnteredSettings(), sender, std::time(nullptr)));
    // The whole dialog is disabled while sending, and done() also refuses to close it.
    setEnabled(false);
    lbStatus->setText(QStr(_("Checking mail settings")) + ": " + QStr(_("Sending mail")));
    lbStatus->show();
    // The worker only sends. It posts TestDone to the GUI thread with a queued call, because
    // widgets must not be touched from this thread.
    FTestThread = std::thread([this] {
        bool sent = FTestMailer->Send();
        QMetaObject::invokeMethod(
            this, [this, sent] { TestDone(sent); }, Qt::QueuedConnection);
    });
}

void TMailDialog::TestDone(bool sent) {
    // The thread has already posted and is ending. Joining it makes FTestThread non-joinable, so
    // closing and a new test are allowed again.
    FTestThread.join();
    lbStatus->hide();
    setEnabled(true);
    // The result is built before the reset because it reads the mailer's state and log name.
    TMailTestDialog result(this, sent, TestMailResult(*FTestMailer, sent), FTestMailer->LogName());
    FTestMailer.reset();
    result.exec();
}

TMailTestDialog::TMailTestDialog(QWidget* parent, bool sent, const std::string& text,
                                 const std::string& logFile)
    : QDialog(parent) {
    setObjectName("TMailTestDialog");
    setWindowTitle(QStr(_("Mail delivery status")));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = Named(new QLabel(this), "imgStatus");
    icon->setPixmap(DlgIconPixmap(this, sent ? DlgIcon::Information : DlgIcon::Error, 32));
    auto* message = Named(new QLabel(QStr(text), this), "lbResult");
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(message, 1);
    layout->addLayout(row);
    auto* group = Named(new QGroupBox(QStr(_("SMTP communication log")), this), "gbLog");
    auto* logRow = new QHBoxLayout(group);
    auto* show = Button(group, "btnShowLog", "Show");
    auto* erase = Button(group, "btnDeleteLog", "Delete");
    logRow->addWidget(show);
    logRow->addWidget(erase);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btOk");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Show and Delete are enabled only while the log file exists. The check runs again after each
    // delete attempt.
    auto update = [show, erase, logFile] {
        show->setEnabled(FileExists(logFile));
        erase->setEnabled(FileExists(logFile));
    };
    update();
    connect(show, &QPushButton::clicked, this, [logFile] {
        TPrinterSettings printer;
        DefaultPrinterSettings(printer);
        ShowPlainTextFile(_("SMTP communication log"), logFile, DefaultPos, stModal, 0, printer,
                          true);
    });
    connect(erase, &QPushButton::clicked, this, [this, logFile, update] {
        if (ConfirmMessage(this, SafeFormat(_("Delete log file \"%s\"?"), {logFile})))
            std::remove(logFile.c_str());
        update();
    });
}

std::string TestMailLogFile() {
    const TStartupValues& startup = Startup();
    // The folder is chosen in this order: the engine log folder, else the settings folder, else
    // the roaming application data folder.
    std::string folder = !startup.EngineLogDir.empty()  ? startup.EngineLogDir
                         : !startup.SettingsDir.empty() ? startup.SettingsDir
                                                        : KnownFolder(kfRoamingAppData);
    return AddPath(folder, "TxSmtp.log");
}

bool EditMailSettings(QWidget* parent, const std::string& Task, TMailMode& Mode,
                      TMailData& MailData) {
    const std::string& engineIni = Startup().EngineIni;
    TMailDialog dialog(parent);
    dialog.LoadHistories(LoadMailHistories(engineIni));
    bool confirmed = dialog.Execute(Task, Mode, MailData);
    // Histories are saved even when the dialog was cancelled. A write error is shown instead of
    // thrown, and the dialog's result is still returned.
    try {
        SaveMailHistories(engineIni, dialog.Histories());
    } catch (const EWriteError& e) {
        ErrorMessage(parent, e.what());
    }
    return confirmed;
}

} // namespace tx
