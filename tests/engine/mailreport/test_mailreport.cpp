// The engine's mail report, end to end: the real engine backs up and mails its report to a
// real SMTP server on 127.0.0.1 (tests/mail/SmtpPeer.h) as the job's send mode and the
// recipients' marks say, with the log attached; a report that cannot go out leaves the
// backup and its exit code as they were and is an error line in the log.

#include "formats/PasswordText.h"
#include "mail/MailJobSection.h"
#include "tests/engine/EngineFixture.h"
#include "tests/mail/SmtpPeer.h"

#include <functional>

namespace tx::test {
namespace {

struct ReportCase {
    const char* Name;
    int SendMail;
    const char* Recipients;
    TMailMode AttachLog;
    TZipMode AsZip;
    bool FailedRun;         // the profile is missing: the run ends with exit code 3
    const char* Envelope;   // what the server received; empty: nothing
    const char* Attachment; // the attached file's name; empty: none
};

class MailReportTest : public EngineTest {
public:
    std::string Below(const std::string& relative) const { return home.Below(relative); }

protected:
    // The job as Mailvor writes it, sending to the peer over STARTTLS.
    void WriteMailJob(int sendMail, const TMailData& mail) {
        WriteBackupJob({{"SendMail", std::to_string(sendMail)}});
        auto ini = TUnicodeIniFile::CreateForWrite(JobFile());
        WriteMailSection(ini, mail);
        ini.UpdateFile();
    }
    TMailData Mail(int port) const {
        TMailData mail;
        mail.SMTP = "127.0.0.1";
        mail.Port = port;
        mail.Username = kPeerUser;
        mail.Password = kPeerPassword;
        mail.Sender = "backup@example.org";
        mail.Recipients = "ann@example.org";
        mail.Subject = "%taskname%: %status%";
        mail.SecureMode = stRequired;
        return mail;
    }
    // The engine trusts the peer's certificate as one of the system's store.
    std::string Trusting(const SmtpPeer& peer) const {
        return "SSL_CERT_FILE=" + Quote(peer.CertFile()) + " ";
    }
};

class MailReport : public MailReportTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(MailReport, GoesOutAsSendModeAndMarksSay) {
    const ReportCase& c = GetParam();
    SmtpPeer peer(home.Below("peer"), "starttls", "CRAM-SHA1");
    ASSERT_NE(peer.Port(), 0) << "the SMTP peer did not start";
    if (!c.FailedRun)
        MakeProfile();
    TMailData mail = Mail(peer.Port());
    mail.Recipients = c.Recipients;
    mail.LogMode = c.AttachLog;
    mail.ZipMode = c.AsZip;
    mail.CryptKey = c.AsZip == zmEncrypt ? "zip secret" : "";
    WriteMailJob(c.SendMail, mail);
    EXPECT_EQ(Engine(Quote(JobFile()), Trusting(peer)), c.FailedRun ? 3 : 0) << lastOutput;
    std::string log = LogText();
    if (!*c.Envelope) {
        EXPECT_FALSE(peer.Received(1));
        EXPECT_EQ(log.find("Mail report"), std::string::npos) << log;
        return;
    }
    ASSERT_TRUE(peer.Received(1)) << log;
    EXPECT_EQ(peer.Envelope(1), c.Envelope);
    std::string parsed = peer.Parse(1);
    ASSERT_FALSE(parsed.empty());
    EXPECT_EQ(ReadBytes(parsed + "/subject"), c.FailedRun ? "mv-test: Source directory not found"
                                                          : "mv-test: Completed successfully");
    EXPECT_NE(ReadBytes(parsed + "/body").find("Tresorix - Backup: " + JobFile()),
              std::string::npos);
    std::string attached = parsed + "/attachment-0-" + c.Attachment;
    EXPECT_EQ(fs::exists(attached), *c.Attachment != 0);
    if (c.AsZip != zmNo) { // AES entries: 7z reads them, unzip does not
        std::string out;
        ASSERT_EQ(Shell("7z x -so -p'zip secret' " + Quote(attached) + " 2>/dev/null", &out), 0);
        if (c.AsZip == zmEncrypt) {
            EXPECT_NE(Shell("7z t -pwrong " + Quote(attached) + " >/dev/null 2>&1"), 0);
        }
        attached = home.Below("unzipped.log");
        WriteBytes(attached, out);
    }
    if (*c.Attachment) {
        // The log as it was when sent; the delivery line follows it.
        std::string sent = ReadBytes(attached);
        ASSERT_EQ(log.compare(0, sent.size(), sent), 0) << log;
        EXPECT_NE(log.find("Mail report sent to", sent.size()), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, MailReport,
    ::testing::Values(
        ReportCase{"FailedRunMailsLogToAllButSwitchedOff", 1,
                   "#ops@example.org,*off@example.org,ann@example.org", mmError, zmNo, true,
                   "backup@example.org\nops@example.org\nann@example.org\n", "mv-test.log"},
        ReportCase{"CleanRunLeavesOutErrorRecipientsAndLog", 1, "#ops@example.org,ann@example.org",
                   mmError, zmNo, false, "backup@example.org\nann@example.org\n", ""},
        ReportCase{"OnErrorsOnlyCleanRunSendsNothing", 2, "ann@example.org", mmAlways, zmNo, false,
                   "", ""},
        ReportCase{"OnErrorsOnlyFailedRun", 2, "#ops@example.org", mmAlways, zmNo, true,
                   "backup@example.org\nops@example.org\n", "mv-test.log"},
        ReportCase{"EveryRecipientSwitchedOffSendsNothing", 1, "*ann@example.org", mmAlways, zmNo,
                   true, "", ""},
        ReportCase{"NeverSendsNothing", 0, "ann@example.org", mmAlways, zmNo, true, "", ""},
        ReportCase{"LogInZipArchive", 1, "ann@example.org", mmAlways, zmYes, false,
                   "backup@example.org\nann@example.org\n", "mv-test.log.zip"},
        ReportCase{"LogInEncryptedZipArchive", 1, "ann@example.org", mmAlways, zmEncrypt, false,
                   "backup@example.org\nann@example.org\n", "mv-test.log.zip"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct BadReport {
    const char* Name;
    std::function<void(TMailData&, MailReportTest&)> Spoil;
    const char* Says;
};

class BadMailSettings : public MailReportTest, public ::testing::WithParamInterface<BadReport> {};

// The backup is made and succeeds whatever becomes of its report.
TEST_P(BadMailSettings, LeaveTheBackupAlone) {
    const BadReport& c = GetParam();
    SmtpPeer peer(home.Below("peer"), "starttls", "PLAIN", 4000);
    ASSERT_NE(peer.Port(), 0) << "the SMTP peer did not start";
    MakeProfile();
    TMailData mail = Mail(peer.Port());
    mail.LogMode = mmAlways;
    c.Spoil(mail, *this);
    WriteMailJob(1, mail);
    EXPECT_EQ(Engine(Quote(JobFile()), Trusting(peer)), 0) << lastOutput;
    EXPECT_TRUE(fs::exists(StoredProfile(Dest()) + "/prefs.js.zip") ||
                fs::exists(StoredProfile(Dest()) + "/prefs.js"));
    EXPECT_FALSE(peer.Received(1));
    std::string log = LogText();
    size_t line = log.find("  *** The mail report could not be sent");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.find(c.Says, line), std::string::npos) << log;
    EXPECT_NE(lastOutput.find("could not be sent"), std::string::npos) << lastOutput;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BadMailSettings,
    ::testing::Values(
        BadReport{"ClosedPort", [](TMailData& m, MailReportTest&) { m.Port = ClosedPort(); },
                  "Could not connect"},
        BadReport{"HostDoesNotResolve",
                  [](TMailData& m, MailReportTest&) { m.SMTP = "no-such-host.invalid"; },
                  "was not found"},
        BadReport{"BlankInRecipient",
                  [](TMailData& m, MailReportTest&) { m.Recipients = "ann @example.org"; },
                  "Invalid mail address"},
        BadReport{"OversizedAttachment",
                  [](TMailData& m, MailReportTest& t) {
                      WriteBytes(t.Below("big.bin"), std::string(6000, 'x'));
                      m.LogMode = mmNone;
                      m.Attachments = t.Below("big.bin");
                  },
                  "larger than the mail server accepts (4000 bytes)"},
        BadReport{"WrongPassword", [](TMailData& m, MailReportTest&) { m.Password = "wrong"; },
                  "Authentication Failed"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tx::test
