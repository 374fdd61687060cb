// The texts of mail reports that need no server: the recipient list and its marks, the
// challenge-response answers, dot-stuffing and the checks that keep headers whole.

#include "foundation/MemIniFile.h"
#include "mail/MailAddress.h"
#include "mail/MailJobSection.h"
#include "mail/SmtpAuth.h"
#include "mail/SmtpClient.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

// A leading "#" marks a recipient for error reports and "*" switches one off. Blanks around
// entries are trimmed and empty entries dropped, so five comma fields give three recipients, and
// joining writes them back without spaces.
TEST(RecipientList, MarksAreReadAndWrittenBack) {
    auto recipients = ParseRecipients("#first, *second ,third,,");
    ASSERT_EQ(recipients.size(), 3u);
    EXPECT_EQ(recipients[0].Address, "first");
    EXPECT_EQ(recipients[0].Mark, TRecipientMark::OnErrors);
    EXPECT_EQ(recipients[1].Address, "second");
    EXPECT_EQ(recipients[1].Mark, TRecipientMark::Off);
    EXPECT_EQ(recipients[2].Mark, TRecipientMark::Always);
    EXPECT_EQ(JoinRecipients(recipients), "#first,*second,third");
}

// The second argument says whether the run had errors: "#ops" then receives the report, "*off"
// never does, an unmarked address does in both cases, and the list order is kept.
TEST(RecipientList, ReportGoesToWhomTheMarksSay) {
    const std::string list = "#ops@x.org,*off@x.org,ann@x.org";
    EXPECT_EQ(ReportRecipients(list, false), std::vector<std::string>{"ann@x.org"});
    EXPECT_EQ(ReportRecipients(list, true), (std::vector<std::string>{"ops@x.org", "ann@x.org"}));
    EXPECT_TRUE(ReportRecipients("*off@x.org", true).empty());
}

// Rejected rows cover a CR LF that would add a header, a blank, angle brackets, a missing local or
// domain part, two at signs, a comma list and non-ASCII in the local part.
TEST(MailAddress, OnlyPlainMailboxesPass) {
    struct Row {
        const char* Address;
        bool Valid;
    } rows[] = {{"ann@example.org", true},
                {"a.b+c@x-y.org", true},
                {"ann@example.org\r\nBcc: x@y", false},
                {"ann @example.org", false},
                {"<ann@example.org>", false},
                {"ann@", false},
                {"@example.org", false},
                {"a@b@c", false},
                {"ann,bob@example.org", false},
                {"\xC3\xA4@example.org", false}};
    for (const auto& row : rows)
        EXPECT_EQ(IsValidMailAddress(row.Address), row.Valid) << row.Address;
}

// Tabs and well-formed UTF-8 pass; CR, LF and a UTF-8 lead byte with nothing after it at the end
// fail.
TEST(MailAddress, HeaderTextRefusesLineBreaksAndBrokenUtf8) {
    // The literal is split because "\x9Fe" would be read as a single hex escape that takes in the
    // "e".
    EXPECT_TRUE(IsSafeHeaderText("Gr\xC3\xBC\xC3\x9F"
                                 "e\tund mehr"));
    EXPECT_FALSE(IsSafeHeaderText("Report\nBcc: x@y"));
    EXPECT_FALSE(IsSafeHeaderText("Report\rX"));
    EXPECT_FALSE(IsSafeHeaderText("cut \xC3"));
}

// Mechanisms are matched regardless of case, and CRAM-SHA1 beats CRAM-MD5, which beats PLAIN,
// which beats LOGIN; offering none of these gives None.
TEST(SmtpAuth, StrongestOfferedMechanismWins) {
    EXPECT_EQ(ChooseAuthMechanism("LOGIN PLAIN"), TAuthMechanism::Plain);
    EXPECT_EQ(ChooseAuthMechanism("login cram-md5 PLAIN"), TAuthMechanism::CramMd5);
    EXPECT_EQ(ChooseAuthMechanism("CRAM-MD5 CRAM-SHA1 LOGIN"), TAuthMechanism::CramSha1);
    EXPECT_EQ(ChooseAuthMechanism("XOAUTH2 GSSAPI"), TAuthMechanism::None);
}

// The example exchange of RFC 2195.
TEST(SmtpAuth, CramMd5KnownAnswer) {
    // The answer is the Base64 of the user name, a space and the hex HMAC-MD5 of the challenge
    // keyed with the password, as the decoded form below shows.
    std::string answer = CramAuthAnswer(TAuthMechanism::CramMd5, "tim", "tanstaaftanstaaf",
                                        "<1896.697170952@postoffice.reston.mci.net>");
    EXPECT_EQ(answer, "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
    EXPECT_EQ(Base64Decode(answer), "tim b913a602c7eda7a495b4e6e7334d3890");
    // Input that is not Base64 yields nullopt instead of partially decoded bytes.
    EXPECT_EQ(Base64Decode("not base64!"), std::nullopt);
}

// A line that starts with a dot gets one more dot, while dots elsewhere stay as they are. A
// missing final CRLF is added, and each row ends with the terminating "." line.
TEST(DotStuffing, LinesBeginningWithADotGetAnother) {
    struct Row {
        const char* Message;
        const char* Sent;
    } rows[] = {{"a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n.\r\n"},
                {".x\r\n..y\r\n", "..x\r\n...y\r\n.\r\n"},
                {"no end", "no end\r\n.\r\n"},
                {"a.b\r\n", "a.b\r\n.\r\n"}};
    for (const auto& row : rows)
        EXPECT_EQ(DotStuffed(row.Message), row.Sent) << row.Message;
}

// A job keeps "CheckCert" only when it is off, so that jobs written before it stay the same.
TEST(MailJobSection, CertificateCheckIsOnUnlessTheJobSaysOtherwise) {
    for (bool check : {true, false}) {
        TMemIniFile ini;
        TMailData mail;
        mail.SMTP = "smtp.example.org";
        mail.CheckCertificate = check;
        WriteMailSection(ini, mail);
        EXPECT_EQ(ini.ValueExists(kMailSection, "CheckCert"), !check);
        // Reading back must give the value that was written, so an absent key reads as true.
        EXPECT_EQ(ReadMailSection(ini).CheckCertificate, check);
    }
}

// SendMail 1 means always and 2 means on errors. An empty server, an empty recipient list or an
// unknown number such as 7 gives mmNone.
TEST(MailJobSection, SendModeNeedsServerAndRecipients) {
    struct Row {
        const char* Server;
        const char* Recipients;
        int SendMail;
        TMailMode Mode;
    } rows[] = {{"h", "a@b.org", 1, mmAlways},
                {"h", "a@b.org", 2, mmError},
                {"", "a@b.org", 1, mmNone},
                {"h", "", 2, mmNone},
                {"h", "a@b.org", 7, mmNone}};
    for (const auto& row : rows) {
        TMemIniFile ini;
        ini.WriteInteger("Global", "SendMail", row.SendMail);
        TMailData mail;
        mail.SMTP = row.Server;
        mail.Recipients = row.Recipients;
        EXPECT_EQ(ReadSendMode(ini, mail), row.Mode) << row.SendMail << row.Server;
    }
}

} // namespace
} // namespace tx
