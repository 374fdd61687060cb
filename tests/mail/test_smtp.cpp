// The mail sender against a real SMTP server on 127.0.0.1 (tests/mail/SmtpPeer.h): every
// way of securing and logging in delivers a message that Python's email package reads back
// with its UTF-8 subject and body and a byte-identical attachment; every failure ends with
// a clear error and nothing delivered.

#include "mail/Mailer.h"
#include "tests/mail/SmtpPeer.h"

#include <gtest/gtest.h>

#include <functional>

namespace tx::test {
namespace {

// Bytes a text transfer would break: CR LF, lone CR and LF, NUL, a line of one dot.
const std::string kAttachment = std::string("line 1\r\n.\r\nbare\rcr\nlf\0nul\xff\xfe end", 32);
// Split after "\x9F" so that the following "e" is not taken into the hex escape; the non-ASCII
// subject tests how the header is encoded.
const std::string kSubject = "Sicherung: Gr\xC3\xB6\xC3\x9F"
                             "e \xE2\x9C\x93 fertig";
// Holds a line of one dot and a line starting with two dots, and both must arrive as written after
// dot-stuffing.
const std::string kBody = "Gr\xC3\xBC\xC3\x9F"
                          "e aus der Sicherung\n.\n..zwei Punkte";

// Shared setup for both parameterised suites: a temporary folder, and a silent server that listens
// for the whole test.
class MailerTest : public ::testing::Test {
public:
    // Sets every field for a successful send to two recipients and writes the attachment again on
    // each call. Tests pass the trust file as "peer/cert.pem", meaning the peer's certificate
    // inside the fixture folder, whose path is also the constructor's last argument.
    TmMailer Mailer(int port, TSecTransfer security, const std::string& trusted) {
        TmMailer mailer("", "", "", trusted, dir.Path().string());
        mailer.Host = "127.0.0.1";
        mailer.Port = port;
        mailer.UseTLS = security;
        mailer.UserId = kPeerUser;
        mailer.Password = kPeerPassword;
        mailer.FromName = "Tresorix";
        mailer.FromAddress = "backup@example.org";
        mailer.Recipients = {"ann@example.org", "ops@example.org"};
        mailer.Subject = kSubject;
        mailer.AddToBody(kBody);
        WriteBytes(dir.File("Protokoll-\xC3\xA4.log"), kAttachment);
        mailer.Attachments = {dir.File("Protokoll-\xC3\xA4.log")};
        // Milliseconds, so 5000 is five seconds; the never-answering case lowers it to 1000 and
        // expects "1 seconds" in the error.
        mailer.TimeoutMs = 5000;
        mailer.SetLogName(dir.File("smtp.log"));
        // Logging is on so each case can find its AUTH line and check that the password never
        // appears.
        mailer.SetLogActive(true);
        return mailer;
    }
    TempDir dir;
    SilentServer silent;
};

// One successful case: the peer's mode and offered mechanisms, the client's security and
// certificate settings, and the AUTH line the log must show.
struct Delivery {
    const char* Name;
    const char* Mode;
    const char* Offered;
    TSecTransfer Security;
    bool Trusted;                   // the client knows the server's certificate
    bool Check;                     // the client checks it
    const char* Logged;             // the AUTH command of the protocol log
    const char* Host = "127.0.0.1"; // a name is checked against the certificate's names
};

class Delivers : public MailerTest, public ::testing::WithParamInterface<Delivery> {};

// The envelope must be the sender followed by each recipient. The body gains one trailing newline
// when read back, and the attachment with its UTF-8 file name must match byte for byte.
TEST_P(Delivers, MessageArrivesWhole) {
    const Delivery& c = GetParam();
    SmtpPeer peer(dir.File("peer"), c.Mode, c.Offered);
    ASSERT_NE(peer.Port(), 0) << "the SMTP peer did not start";
    // Cases without a trusted certificate pass an empty trust path.
    TmMailer mailer = Mailer(peer.Port(), c.Security, c.Trusted ? "peer/cert.pem" : "");
    mailer.CheckCertificate = c.Check;
    mailer.Host = c.Host;
    ASSERT_TRUE(mailer.Send()) << mailer.ErrorText();
    EXPECT_EQ(peer.Envelope(1), "backup@example.org\nann@example.org\nops@example.org\n");
    std::string parsed = peer.Parse(1);
    ASSERT_FALSE(parsed.empty());
    EXPECT_EQ(ReadBytes(parsed + "/subject"), kSubject);
    EXPECT_EQ(ReadBytes(parsed + "/body"), kBody + "\n");
    EXPECT_EQ(ReadBytes(parsed + "/from"), "Tresorix <backup@example.org>");
    EXPECT_EQ(ReadBytes(parsed + "/attachment-0-Protokoll-\xC3\xA4.log"), kAttachment);
    std::string log = ReadBytes(dir.File("smtp.log"));
    EXPECT_NE(log.find(c.Logged), std::string::npos) << log;
    // Searching for the password's ASCII prefix finds it however the non-ASCII rest is encoded.
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "the password reached the log";
}

// Each case is named by its Name field. "AUTH PLAIN ***" expects the PLAIN credentials masked in
// the log, StrongestOffered expects CRAM-SHA1 out of the four offered, and HostNameInCertificate
// connects by "localhost", a name in the certificate's subject alternative names.
INSTANTIATE_TEST_SUITE_P(
    Smtp, Delivers,
    ::testing::Values(
        Delivery{"StartTlsPlain", "starttls", "PLAIN", stRequired, true, true, "AUTH PLAIN ***"},
        Delivery{"StartTlsLogin", "starttls", "LOGIN", stRequired, true, true, "AUTH LOGIN"},
        Delivery{"StartTlsCramMd5", "starttls", "CRAM-MD5", stExplicit, true, true,
                 "AUTH CRAM-MD5"},
        Delivery{"StartTlsCramSha1", "starttls", "CRAM-SHA1", stRequired, true, true,
                 "AUTH CRAM-SHA1"},
        Delivery{"StrongestOffered", "starttls", "LOGIN PLAIN CRAM-MD5 CRAM-SHA1", stRequired, true,
                 true, "AUTH CRAM-SHA1"},
        Delivery{"HostNameInCertificate", "implicit", "PLAIN", stImplicit, true, true,
                 "AUTH PLAIN ***", "localhost"},
        Delivery{"ImplicitTls", "implicit", "PLAIN LOGIN", stImplicit, true, true,
                 "AUTH PLAIN ***"},
        Delivery{"UnverifiedCertificateAccepted", "implicit", "CRAM-MD5", stImplicit, false, false,
                 "AUTH CRAM-MD5"}),
    [](const auto& info) { return std::string(info.param.Name); });

// One failing case: the peer's mode, the client's security, a setup that breaks something, and the
// error type and phrase that must follow.
struct Failure {
    const char* Name;
    const char* Mode; // of the peer
    TSecTransfer Security;
    // Changes the mailer; the port it then talks to, or 0 for the peer's.
    std::function<int(MailerTest&, TmMailer&)> Setup;
    TSendErrorType Type;
    const char* Says;
};

class Fails : public MailerTest, public ::testing::WithParamInterface<Failure> {};

// The peer offers PLAIN and CRAM-SHA1 and limits messages to 2000 bytes. Each case must produce
// exactly one error of the given type containing the given phrase, leave nothing in the spool, and
// write an "Error " line to the protocol log.
TEST_P(Fails, WithClearMessageAndNothingDelivered) {
    const Failure& c = GetParam();
    SmtpPeer peer(dir.File("peer"), c.Mode, "PLAIN CRAM-SHA1", 2000);
    ASSERT_NE(peer.Port(), 0) << "the SMTP peer did not start";
    TmMailer mailer = Mailer(peer.Port(), c.Security, "peer/cert.pem");
    // A nonzero return sends the mailer to that port instead of the peer's.
    int port = c.Setup(*this, mailer);
    mailer.Port = port ? port : peer.Port();
    EXPECT_FALSE(mailer.Send());
    ASSERT_EQ(mailer.ErrorList().size(), 1u);
    EXPECT_EQ(mailer.ErrorList()[0].ErrType, c.Type);
    EXPECT_NE(mailer.ErrorText().find(c.Says), std::string::npos) << mailer.ErrorText();
    EXPECT_FALSE(peer.Received(1));
    EXPECT_NE(ReadBytes(dir.File("smtp.log")).find("Error "), std::string::npos);
}

// Setup that changes nothing, for cases where the peer itself causes the failure.
int Keep(MailerTest&, TmMailer&) {
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Smtp, Fails,
    ::testing::Values(Failure{"RefusedPassword", "starttls", stRequired,
                              [](MailerTest&, TmMailer& m) {
                                  m.Password = "wrong";
                                  return 0;
                              },
                              seSmtp, "Authentication Failed: 535"},
                      Failure{"ServerClosesInData", "closedata", stNone, Keep, seSmtp,
                              "closed the connection"},
                      Failure{"ServerNeverAnswers", "starttls", stRequired,
                              [](MailerTest& t, TmMailer& m) {
                                  m.TimeoutMs = 1000;
                                  // The silent server accepts the connection but never greets, so
                                  // the 1000 ms limit is reported as "1 seconds".
                                  return t.silent.Port();
                              },
                              seSmtp, "did not answer within 1 seconds"},
                      Failure{"CertificateDoesNotVerify", "implicit", stImplicit,
                              [](MailerTest& t, TmMailer& m) {
                                  // A new mailer with no trust file, so the peer's self-signed
                                  // certificate cannot be verified; its port 0 is replaced by the
                                  // peer's after Setup returns 0.
                                  m = t.Mailer(0, stImplicit, "");
                                  return 0;
                              },
                              seSmtp, "certificate was refused"},
                      Failure{"ClosedPort", "starttls", stRequired,
                              [](MailerTest&, TmMailer&) { return ClosedPort(); }, seSmtp,
                              "Could not connect to 127.0.0.1"},
                      Failure{"HostDoesNotResolve", "starttls", stRequired,
                              [](MailerTest&, TmMailer& m) {
                                  // ".invalid" is a reserved top-level domain, so the name never
                                  // resolves.
                                  m.Host = "no-such-host.invalid";
                                  return 0;
                              },
                              seSmtp, "\"no-such-host.invalid\" was not found"},
                      Failure{"LineBreakInRecipient", "starttls", stRequired,
                              [](MailerTest&, TmMailer& m) {
                                  // The CR LF would otherwise start a new header line carrying an
                                  // extra recipient.
                                  m.Recipients = {"ann@example.org\r\nBcc: evil@example.org"};
                                  return 0;
                              },
                              seSmtp, "Invalid mail address"},
                      Failure{"BlankInSender", "starttls", stRequired,
                              [](MailerTest&, TmMailer& m) {
                                  m.FromAddress = "back up@example.org";
                                  return 0;
                              },
                              seSmtp, "Invalid mail address"},
                      Failure{"LineBreakInSubject", "starttls", stRequired,
                              [](MailerTest&, TmMailer& m) {
                                  // The same kind of line break in the subject is refused before
                                  // anything is sent.
                                  m.Subject = "Report\r\nBcc: evil@example.org";
                                  return 0;
                              },
                              seSmtp, "Invalid mail header \"Subject\""},
                      Failure{"AttachmentOverServerLimit", "starttls", stRequired,
                              [](MailerTest& t, TmMailer& m) {
                                  // 3000 bytes exceed the 2000-byte limit that the peer is started
                                  // with in the test body.
                                  WriteBytes(t.dir.File("big.log"), std::string(3000, 'x'));
                                  m.Attachments = {t.dir.File("big.log")};
                                  return 0;
                              },
                              seSmtp, "larger than the mail server accepts (2000 bytes)"},
                      Failure{"MissingAttachment", "starttls", stRequired,
                              [](MailerTest& t, TmMailer& m) {
                                  // "gone.log" is never written, so reading the attachment fails.
                                  m.Attachments = {t.dir.File("gone.log")};
                                  return 0;
                              },
                              seSmtp, "Cannot read the attachment"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tx::test
