#include "mail/SmtpClient.h"

#include "formats/SafeFormat.h"
#include "mail/MailAddress.h"
#include "mail/SmtpAuth.h"
#include "mail/SmtpError.h"
#include "mail/SmtpLog.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tx {

namespace {

// One server reply: the code of its last line and the text of every line.
struct TReply {
    int Code = 0;
    std::vector<std::string> Lines; // the text of each line, without its code

    // The default second code of 0 lets a one-code check compare against one real code only;
    // Recipient passes 250 and 251.
    bool Is(int first, int second = 0) const { return Code == first || Code == second; }
    // Joins code and lines with blanks, for example "550 no such user" for a single line, so the
    // text can be put into an error message.
    std::string Text() const {
        std::string text = std::to_string(Code);
        for (const auto& line : Lines)
            text += " " + line;
        return text;
    }
};

// Server texts go into messages: their control characters are dropped.
std::string Printable(std::string text) {
    // The cast makes bytes of 0x80 and above count as large, so UTF-8 text is kept while CR, LF,
    // tab and other control bytes are removed.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
               text.end());
    return text;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class TSmtpSession {
public:
    TSmtpSession(const TSmtpSettings& settings, TSmtpLog& log)
        : FSettings(settings), FLog(log), FConnection(settings.TimeoutMs) {}

    void Open();
    void LogIn();
    void Deliver(const TSmtpEnvelope& envelope, std::string_view message);
    void Quit();

private:
    TReply Read();
    // Sends a command line; logged is what the log shows instead when the line is secret.
    TReply Command(const std::string& line, const std::string& logged = {});
    TReply Expect(const std::string& line, int code, const std::string& logged = {});
    void Hello();
    bool Offers(const std::string& keyword) const { return FExtensions.count(keyword) > 0; }
    TReply Authenticate(TAuthMechanism mechanism);
    void Recipient(const std::string& address);

    const TSmtpSettings& FSettings;
    TSmtpLog& FLog;
    TSmtpConnection FConnection;
    // Filled by Hello and emptied by it on each call, so after STARTTLS only the extensions
    // announced over TLS are in effect.
    std::map<std::string, std::string> FExtensions; // upper-case keyword -> parameters
};

TReply TSmtpSession::Read() {
    TReply reply;
    for (;;) {
        std::string line = FConnection.ReadLine();
        FLog.Received(line);
        // A reply line needs three digits, then nothing, a blank, or "-" for a line that is
        // continued.
        if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, IsDigit) ||
            (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            throw ESmtpError(
                seSmtp, SafeFormat(_("Invalid reply of the mail server: %s"), {Printable(line)}));
        // Each line overwrites the code, so the code of the final line is the one kept.
        reply.Code = std::stoi(line.substr(0, 3));
        // The text starts after the fourth character; "250" or "250-" alone give an empty line.
        reply.Lines.push_back(Printable(line.size() > 4 ? line.substr(4) : std::string()));
        // For example, "250-host", "250-SIZE 1000" and "250 8BITMIME" give code 250 with three
        // lines, and only the third line ends the loop.
        if (line.size() == 3 || line[3] == ' ')
            return reply;
    }
}

TReply TSmtpSession::Command(const std::string& line, const std::string& logged) {
    FLog.Sent(logged.empty() ? line : logged);
    FConnection.Write(line + "\r\n");
    return Read();
}

TReply TSmtpSession::Expect(const std::string& line, int code, const std::string& logged) {
    TReply reply = Command(line, logged);
    if (!reply.Is(code))
        throw ESmtpError(seSmtp, reply.Text());
    return reply;
}

void TSmtpSession::Hello() {
    FExtensions.clear();
    TReply reply = Command("EHLO " + FSettings.HeloName);
    if (!reply.Is(250)) {
        // A server without EHLO gets HELO. FExtensions then stays empty, so no STARTTLS, AUTH,
        // SIZE or 8BITMIME is used.
        Expect("HELO " + FSettings.HeloName, 250);
        return;
    }
    // The first line greets; each further one names an extension and its parameters.
    for (size_t i = 1; i < reply.Lines.size(); ++i) {
        const std::string& line = reply.Lines[i];
        size_t blank = std::min(line.find(' '), line.size());
        // "SIZE 1000" maps to "SIZE" and "1000". "8BITMIME" has no blank, so the min clamps the
        // start to the size and the parameters are empty.
        FExtensions[Upper(line.substr(0, blank))] = line.substr(std::min(blank + 1, line.size()));
    }
}

void TSmtpSession::Open() {
    // The name goes onto the EHLO line, so control characters and blanks are refused before any
    // connection is made.
    if (!IsSafeHeaderText(FSettings.HeloName) || FSettings.HeloName.find(' ') != std::string::npos)
        throw ESmtpError(seSmtp, SafeFormat(_("Invalid HELO name \"%s\""), {FSettings.HeloName}));
    FLog.Status(SafeFormat(_("Connecting to %s:%u"), {FSettings.Host, FSettings.Port}));
    FConnection.Connect(FSettings.Host, FSettings.Port);
    // With implicit TLS the handshake comes before the greeting; every other mode reads the
    // greeting over the bare socket.
    if (FSettings.Security == stImplicit)
        FConnection.StartTls(FSettings.Host, FSettings.Tls);
    TReply greeting = Read();
    if (!greeting.Is(220))
        throw ESmtpError(seSmtp, greeting.Text());
    Hello();
    // stExplicit goes on unencrypted when STARTTLS is missing; only stRequired throws seNoSecure.
    if (FSettings.Security != stExplicit && FSettings.Security != stRequired)
        return;
    if (!Offers("STARTTLS")) {
        if (FSettings.Security == stRequired)
            throw ESmtpError(seNoSecure, _("The mail server offers no secure connection "
                                           "(STARTTLS)"));
        return;
    }
    Expect("STARTTLS", 220);
    FConnection.StartTls(FSettings.Host, FSettings.Tls);
    FLog.Status(_("Secure connection established"));
    // The server's extensions may differ under TLS, so they are asked for again.
    Hello();
}

TReply TSmtpSession::Authenticate(TAuthMechanism mechanism) {
    const std::string& user = FSettings.User;
    const std::string& password = FSettings.Password;
    const std::string hidden = "***";
    switch (mechanism) {
    case TAuthMechanism::Plain:
        // PLAIN sends its answer on the command line itself; the log shows "***" in its place.
        return Command("AUTH PLAIN " + PlainAuthAnswer(user, password), "AUTH PLAIN " + hidden);
    case TAuthMechanism::Login: {
        TReply reply = Command("AUTH LOGIN");
        // LOGIN asks for user and password with two 334 replies. The first reply that is not 334
        // is returned as it is, so LogIn reports it.
        if (reply.Is(334))
            reply = Command(Base64Encode(user), hidden);
        return reply.Is(334) ? Command(Base64Encode(password), hidden) : reply;
    }
    case TAuthMechanism::CramMd5:
    case TAuthMechanism::CramSha1: {
        TReply reply = Command("AUTH " + std::string(AuthMechanismName(mechanism)));
        if (!reply.Is(334))
            return reply;
        // A 334 reply has at least one line, and that line holds the base64 challenge.
        auto challenge = Base64Decode(reply.Lines.front());
        if (!challenge)
            return Command("*");
        return Command(CramAuthAnswer(mechanism, user, password, *challenge), hidden);
    }
    case TAuthMechanism::None:
        break;
    }
    // A default reply with code 0. LogIn never calls this for None, because it throws first.
    return {};
}

void TSmtpSession::LogIn() {
    // Without both user and password no AUTH is attempted, and the server decides whether it
    // accepts the mail without one.
    if (FSettings.User.empty() || FSettings.Password.empty())
        return;
    auto offered = FExtensions.find("AUTH");
    TAuthMechanism mechanism =
        ChooseAuthMechanism(offered == FExtensions.end() ? "" : offered->second);
    if (mechanism == TAuthMechanism::None)
        throw ESmtpError(seSmtp, _("Authentication Failed") + ": " +
                                     _("the mail server offers none of LOGIN, PLAIN, "
                                       "CRAM-MD5 and CRAM-SHA1"));
    TReply reply = Authenticate(mechanism);
    if (!reply.Is(235))
        throw ESmtpError(seSmtp, _("Authentication Failed") + ": " + reply.Text());
}

void TSmtpSession::Recipient(const std::string& address) {
    if (!IsValidMailAddress(address))
        throw ESmtpError(seFailedRecipient,
                         SafeFormat(_("Invalid mail address: \"%s\""), {Printable(address)}));
    // The address was checked above before it was put into the command line.
    TReply reply = Command("RCPT TO:<" + address + ">");
    if (!reply.Is(250, 251))
        throw ESmtpError(seFailedRecipient, address + ": " + reply.Text());
}

void TSmtpSession::Deliver(const TSmtpEnvelope& envelope, std::string_view message) {
    if (!IsValidMailAddress(envelope.From))
        throw ESmtpError(seSmtp,
                         SafeFormat(_("Invalid mail address: \"%s\""), {Printable(envelope.From)}));
    std::string from = "MAIL FROM:<" + envelope.From + ">";
    if (auto size = FExtensions.find("SIZE"); size != FExtensions.end()) {
        // A missing or non-numeric value reads as 0, which means the server states no limit. With
        // "SIZE 1000", a message of 1200 bytes throws and one of 800 bytes adds " SIZE=800".
        unsigned long long limit = std::strtoull(size->second.c_str(), nullptr, 10);
        if (limit > 0 && message.size() > limit)
            throw ESmtpError(seSmtp,
                             SafeFormat(_("The mail (%s bytes) is larger than the mail server "
                                          "accepts (%s bytes)"),
                                        {std::to_string(message.size()), std::to_string(limit)}));
        from += " SIZE=" + std::to_string(message.size());
    }
    if (Offers("8BITMIME"))
        from += " BODY=8BITMIME";
    Expect(from, 250);
    for (const auto& address : envelope.Recipients)
        Recipient(address);
    // 354 invites the data. The data that follows ends with the "." line from DotStuffed.
    Expect("DATA", 354);
    std::string data = DotStuffed(message);
    // Only the size goes to the log, never the message text.
    FLog.Sent(SafeFormat(_("<message of %s bytes>"), {std::to_string(data.size())}));
    FConnection.Write(data);
    // The server's verdict on the whole message comes as one more reply after the final "." line.
    TReply accepted = Read();
    if (!accepted.Is(250))
        throw ESmtpError(seSmtp, accepted.Text());
}

void TSmtpSession::Quit() {
    try {
        // Any ESmtpError is swallowed here, so a failed QUIT never undoes a delivery that has
        // already been reported.
        Command("QUIT");
    } catch (const ESmtpError&) {
        // The mail is delivered; a server that hangs up without a goodbye is no error.
    }
}

} // namespace

std::string DotStuffed(std::string_view message) {
    std::string data;
    // A guess at the extra room for added dots and the ending; the string grows past it when
    // needed.
    data.reserve(message.size() + message.size() / 64 + 8);
    bool lineStart = true;
    for (char c : message) {
        // A "." that opens a line, including the very first one, is doubled: "a\r\n.b" becomes
        // "a\r\n..b\r\n.\r\n".
        if (lineStart && c == '.')
            data += '.';
        data += c;
        lineStart = c == '\n';
    }
    // A message whose last line has no LF gets CR LF, so the final "." stands on a line of its
    // own. An empty message becomes just ".\r\n".
    if (!data.empty() && !lineStart)
        data += "\r\n";
    return data + ".\r\n";
}

void SendSmtp(const TSmtpSettings& settings, const TSmtpEnvelope& envelope,
              std::string_view message, TSmtpLog& log) {
    // Checked before any connection is made.
    if (envelope.Recipients.empty())
        throw ESmtpError(seSmtp, _("The mail has no recipient"));
    TSmtpSession session(settings, log);
    session.Open();
    session.LogIn();
    session.Deliver(envelope, message);
    log.Status(_("Mail delivered"));
    // Quit comes after the status line, since its failures are swallowed and cannot change the
    // outcome.
    session.Quit();
}

} // namespace tx
