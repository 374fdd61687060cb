#pragma once
// The dialog "E-Mail configuration": the mail-report settings of a backup job (server,
// login, sender, recipients with their marks, security, the attached log, subject and
// further attachments), with the histories and the address book of the engine's settings
// file, and a test mail sent from here with the settings as entered.

#include "mail/MailData.h"
#include "mail/MailHistories.h"

#include <QDialog>

#include <memory>
#include <string>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tx {

class TmMailer;

class TMailDialog : public QDialog {
    Q_OBJECT

public:
    explicit TMailDialog(QWidget* parent = nullptr);
    ~TMailDialog() override; // waits for a test mail still on its way

    void LoadHistories(const TMailHistories& histories);
    const TMailHistories& Histories() const { return FHistories; }

    // Shows Task at the top, Mode and MailData in the fields; on OK both take what was
    // entered. True for OK.
    bool Execute(const std::string& Task, TMailMode& Mode, TMailData& MailData);

protected:
    void done(int result) override;

private:
    void CreateControls();
    QWidget* CreateServerGroup();
    QWidget* CreateRecipientGroup();
    QWidget* CreateContentGroup();
    void ConnectControls();
    void ShowSettings(TMailMode mode, const TMailData& mail);
    TMailData EnteredSettings() const;
    TMailMode EnteredMode() const;
    // The checks of OK and of the test mail; the first failing one says why.
    bool CheckEntries();
    void RememberEntries();

    void SecureChanged(int index);
    void ZipChanged(int index);
    void PasswordClick();
    bool AskRecipient(const QString& title, QString& address);
    void AddRecipientClick();
    void EditRecipientClick();
    void RemoveRecipientClick();
    void AddAttachmentsClick();
    void EditAttachmentClick();
    void RemoveAttachmentsClick();
    void PlaceholderClick();
    void TestClick();
    void TestDone(bool sent);

    QLabel* lbTask;
    QRadioButton* rbMailAlways;
    QRadioButton* rbMailError;
    QRadioButton* rbMailNever;
    QComboBox* cbSmtp;
    QSpinBox* sePort;
    QComboBox* cbUser;
    QLineEdit* edPassword;
    QPushButton* btnPassword;
    QComboBox* cbSender;
    QComboBox* cbReplyTo;
    QListWidget* lvRecipients;
    QPushButton* btnAddRecipient;
    QPushButton* btnEditRecipient;
    QPushButton* btnRemoveRecipient;
    QComboBox* cbSecure;
    QComboBox* cbAttachLog;
    QComboBox* cbZip;
    QLineEdit* edZipPassword;
    QComboBox* cbSubject;
    QPushButton* btnPlaceholder;
    QListWidget* lvAttachments;
    QPushButton* btnAddAttachments;
    QPushButton* btnEditAttachment;
    QPushButton* btnRemoveAttachments;
    QPushButton* btnTest;
    QLabel* lbStatus;

    std::string FTask;
    std::string FPassword;
    std::string FZipPassword;
    bool FCheckCertificate = true;
    int FSecureIndex = 0;
    int FZipIndex = 0;
    TMailHistories FHistories;
    std::unique_ptr<TmMailer> FTestMailer;
    std::thread FTestThread;
};

// The window "Mail delivery status": how the test mail went, and the protocol log.
class TMailTestDialog : public QDialog {
    Q_OBJECT

public:
    TMailTestDialog(QWidget* parent, bool sent, const std::string& text,
                    const std::string& logFile);
};

// Creates the dialog with the histories and address book of the engine's settings file,
// runs it and writes the lists back; true when confirmed, with Mode and MailData updated.
bool EditMailSettings(QWidget* parent, const std::string& Task, TMailMode& Mode,
                      TMailData& MailData);

// The protocol log of test mails: "TxSmtp.log" in the engine's log folder, else the
// settings folder, else the roaming application-data folder.
std::string TestMailLogFile();

} // namespace tx
