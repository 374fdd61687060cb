/*
 * Builds a complete mail message text, in MIME form, from TMailMessage. Headers checks every
 * address and header value, encodes non-ASCII text as UTF-8 base64 encoded words, and adds Date
 * and a random Message-ID. BodyPart turns line ends into CR LF and picks 7bit, 8bit or base64.
 * With attachments, the body and each file become parts of a multipart/mixed message with a random
 * boundary. Each refusal throws ESmtpError of type seSmtp, and BuildMimeMessage checks the total
 * size against maxBytes, giving each attachment the room that is left.
 */
#include "mail/MimeMessage.h"

#include "formats/FileErrors.h"
#include "formats/SafeFormat.h"
#include "mail/MailAddress.h"
#include "mail/SmtpAuth.h"
#include "mail/SmtpError.h"
#include "platform/Translation.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace tx {

namespace {

// SMTP's line limit is 998 characters without CR LF; a longer body line switches the body to
// base64.
constexpr size_t kMaxLine = 998;
// 45 bytes encode to exactly 60 base64 characters; with the 12 characters of "=?utf-8?B?" and
// "?=", a word stays at 72, under the 75 allowed.
constexpr size_t kWordBytes = 45; // 60 base64 characters per encoded word
// 76 characters is the MIME maximum for a base64 line.
constexpr size_t kBase64Line = 76;

[[noreturn]] void Refuse(const std::string& message) {
    throw ESmtpError(seSmtp, message);
}

bool IsPlainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Where the UTF-8 character that holds byte i begins.
size_t CharacterStart(const std::string& text, size_t i) {
    // This steps back over continuation bytes (10xxxxxx), so a cut never splits a character.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

std::string EncodedWords(const std::string& text) {
    std::string words;
    for (size_t start = 0; start < text.size();) {
        // Each word takes up to 45 bytes and ends before a character that straddles the cut. The
        // max with start + 1 ensures progress when stepping back reaches start itself.
        size_t end = start + kWordBytes >= text.size()
                         ? text.size()
                         : std::max(CharacterStart(text, start + kWordBytes), start + 1);
        // Every word after the first is joined by CR LF and a blank, which folds the header line.
        words += (words.empty() ? "" : "\r\n ") + std::string("=?utf-8?B?") +
                 Base64Encode(std::string_view(text).substr(start, end - start)) + "?=";
        start = end;
    }
    return words;
}

// A display name as a header phrase: an atom, a quoted string or encoded words.
std::string DisplayName(const std::string& name) {
    // Non-ASCII names, and names over 200 characters, always go as encoded words, which can fold.
    if (!IsPlainAscii(name) || name.size() > 200)
        return EncodedWords(name);
    // Names made only of letters, digits, blanks and atom specials go as they are, such as "Backup
    // Server".
    if (std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) ||
                   std::strchr(" !#$%&'*+-/=?^_`{|}~", c);
        }))
        return name;
    // Other plain names are quoted, with quotes and backslashes escaped: a"b gives "a\"b".
    std::string quoted = "\"";
    for (char c : name)
        quoted += (c == '"' || c == '\\') ? std::string{'\\', c} : std::string{c};
    return quoted + "\"";
}

void CheckAddress(const std::string& address) {
    if (!IsValidMailAddress(address))
        Refuse(SafeFormat(_("Invalid mail address: \"%s\""), {address}));
}

void CheckHeader(const std::string& name, const std::string& value) {
    if (!IsValidHeaderName(name) || !IsSafeHeaderText(value))
        Refuse(SafeFormat(_("Invalid mail header \"%s\""), {name}));
}

std::string AddressList(const std::vector<std::string>& addresses) {
    std::string list;
    for (const auto& address : addresses) {
        CheckAddress(address);
        // Addresses are folded one per line after each comma.
        list += (list.empty() ? "" : ",\r\n ") + address;
    }
    return list;
}

std::string DateHeader(std::time_t date) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&date, &local);
    // tm_gmtoff is in seconds east of UTC: 7200 gives 120 minutes, printed +0200, and -16200 gives
    // -270, printed -0430.
    long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[local.tm_wday], local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

std::string RandomHex(int bytes) {
    unsigned char random[32];
    RAND_bytes(random, bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < bytes; ++i)
        hex.append({kHex[random[i] >> 4], kHex[random[i] & 15]});
    return hex;
}

std::string PriorityHeader(TMailPriority priority) {
    static const char* values[] = {"1 (Highest)", "2 (High)", "3 (Normal)", "4 (Low)",
                                   "5 (Lowest)"};
    // The enum value indexes values, so the enum's order must match the five texts; Normal adds no
    // header.
    return priority == TMailPriority::Normal
               ? std::string()
               : "X-Priority: " + std::string(values[static_cast<int>(priority)]) + "\r\n";
}

std::string Headers(const TMailMessage& message, std::time_t date) {
    CheckAddress(message.FromAddress);
    if (!IsSafeHeaderText(message.FromName))
        Refuse(SafeFormat(_("Invalid mail header \"%s\""), {"From"}));
    if (!IsSafeHeaderText(message.Subject))
        Refuse(SafeFormat(_("Invalid mail header \"%s\""), {"Subject"}));
    std::string from = message.FromName.empty()
                           ? message.FromAddress
                           : DisplayName(message.FromName) + " <" + message.FromAddress + ">";
    // CheckAddress above ensures exactly one '@', so the Message-ID domain is the text after it.
    std::string domain = message.FromAddress.substr(message.FromAddress.find('@') + 1);
    std::string headers = "Date: " + DateHeader(date) + "\r\nFrom: " + from + "\r\n";
    headers += "To: " + AddressList(message.To) + "\r\n";
    if (!message.CC.empty())
        headers += "Cc: " + AddressList(message.CC) + "\r\n";
    headers += "Subject: " + EncodeHeaderText(message.Subject) + "\r\n";
    headers += "Message-ID: <" + RandomHex(16) + "@" + domain + ">\r\n";
    headers += PriorityHeader(message.Priority);
    for (const auto& [name, value] : message.ExtraHeaders) {
        CheckHeader(name, value);
        headers += name + ": " + EncodeHeaderText(value) + "\r\n";
    }
    return headers + "MIME-Version: 1.0\r\n";
}

std::string Base64Lines(std::string_view bytes) {
    std::string encoded = Base64Encode(bytes), lines;
    // The reserve covers the encoded text plus CR LF for each full line and one more.
    lines.reserve(encoded.size() + encoded.size() / kBase64Line * 2 + 2);
    for (size_t i = 0; i < encoded.size(); i += kBase64Line)
        lines.append(encoded, i, kBase64Line).append("\r\n");
    return lines;
}

// The body with CR LF line ends, in 7bit or 8bit when its lines fit, else base64.
std::string BodyPart(const std::string& body) {
    std::string text;
    for (char c : body) {
        // A lone LF becomes CR LF, while an LF already after CR stays as it is: "a\r\nb\nc" gives
        // "a\r\nb\r\nc".
        if (c == '\n' && (text.empty() || text.back() != '\r'))
            text += '\r';
        text += c;
    }
    // A final CR LF is ensured, so the scan below finds an end for every line, including the last.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        text += "\r\n";
    size_t longest = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        // The length excludes the CR LF; a line of 999 characters switches the body to base64.
        longest = std::max(longest, end - start);
        start = end + 2;
    }
    bool ascii = std::all_of(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string head = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: ";
    if (longest > kMaxLine)
        return head + "base64\r\n\r\n" + Base64Lines(body);
    return head + (ascii ? "7bit" : "8bit") + "\r\n\r\n" + text;
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A parameter: quoted when it is plain ASCII, else in the form name*=utf-8''%XX.
std::string Parameter(const std::string& name, const std::string& value) {
    // Plain ASCII without quotes or backslashes is quoted; anything else is percent-encoded per
    // byte, so "ä.log" gives name*=utf-8''%C3%A4.log.
    if (IsPlainAscii(value) && value.find_first_of("\"\\") == std::string::npos)
        return name + "=\"" + value + "\"";
    std::string encoded = name + "*=utf-8''";
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : value)
        if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c))
            encoded += static_cast<char>(c);
        else
            encoded.append({'%', kHex[c >> 4], kHex[c & 15]});
    return encoded;
}

std::string ReadAttachment(const TMailAttachment& attachment, uint64_t room) {
    struct stat info {};
    // Only a regular file passes; a directory reports EISDIR, and a failed stat reports its errno.
    if (stat(attachment.Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        Refuse(
            SafeFormat(_("Cannot read the attachment \"%s\": %s"),
                       {attachment.Path, SystemErrorText(S_ISDIR(info.st_mode) ? EISDIR : errno)}));
    // Base64 needs 4 bytes for every 3, so a 3,000,000-byte file needs 4,000,000 bytes of room.
    // Line breaks are not counted here; the final size check covers them.
    if (static_cast<uint64_t>(info.st_size) / 3 * 4 > room)
        Refuse(SafeFormat(_("The attachment \"%s\" (%s bytes) is too large for the mail"),
                          {attachment.Path, std::to_string(info.st_size)}));
    std::ifstream file(attachment.Path, std::ios::binary);
    std::string data(static_cast<size_t>(info.st_size), '\0');
    // This fails on a short read, or when the file grew after stat, so exactly the size that stat
    // gave is sent.
    if (!file.read(data.data(), info.st_size) || file.peek() != EOF)
        Refuse(SafeFormat(_("Cannot read the attachment \"%s\": %s"),
                          {attachment.Path, SystemErrorText(EIO)}));
    return data;
}

std::string AttachmentPart(const TMailAttachment& attachment, uint64_t room) {
    std::string data = ReadAttachment(attachment, room);
    std::string name = FileName(attachment.Path);
    // A type given in the item wins; otherwise the file's extension decides.
    std::string type = attachment.Type.empty() ? MimeTypeOf(attachment.Path) : attachment.Type;
    // The type must be one printable token without blanks or colons, and the name must be safe
    // header text.
    if (!IsValidHeaderName(type) || !IsSafeHeaderText(name))
        Refuse(SafeFormat(_("Invalid mail header \"%s\""), {"Content-Type"}));
    return "Content-Type: " + type + ";\r\n " + Parameter("name", name) +
           "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n " +
           Parameter("filename", name) + "\r\n\r\n" + Base64Lines(data);
}

} // namespace

TMailAttachment ParseAttachmentItem(const std::string& item) {
    size_t bar = item.find('|');
    // Without a bar, the whole item is the path and the type stays empty.
    if (bar == std::string::npos)
        return {item, {}};
    std::string type = item.substr(bar + 1);
    // A type without a slash gets "application/" in front: "a.dat|pdf" gives the path a.dat and
    // the type application/pdf.
    if (!type.empty() && type.find('/') == std::string::npos)
        type = "application/" + type;
    return {item.substr(0, bar), type};
}

std::string MimeTypeOf(const std::string& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {"txt", "text/plain"},
        {"log", "text/plain"},
        {"csv", "text/csv"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"xml", "application/xml"},
        {"json", "application/json"},
        {"pdf", "application/pdf"},
        {"zip", "application/zip"},
        {"gz", "application/gzip"},
        {"7z", "application/x-7z-compressed"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"}};
    std::string name = FileName(path);
    size_t dot = name.find_last_of('.');
    // Only the part after the last dot of the file name counts, so a dot in a folder name is
    // ignored; "Report.LOG" gives text/plain.
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [ext, type] : kTypes)
        if (extension == ext)
            return type;
    return "application/octet-stream";
}

std::string EncodeHeaderText(const std::string& text) {
    // Plain ASCII of up to 900 characters is kept as it is, which keeps the header line under 998.
    return IsPlainAscii(text) && text.size() <= 900 ? text : EncodedWords(text);
}

std::string BuildMimeMessage(const TMailMessage& message, std::time_t date, uint64_t maxBytes) {
    // The message needs at least one To or CC address.
    if (message.To.empty() && message.CC.empty())
        Refuse(_("The mail has no recipient"));
    std::string text = Headers(message, date);
    if (message.Attachments.empty())
        return text + BodyPart(message.Body);
    // The 24 hex characters of 12 random bytes make a clash with the content unlikely, and "_"
    // never occurs in base64 output.
    std::string boundary = "=_tx_" + RandomHex(12);
    text += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
    text += "This is a multi-part message in MIME format.\r\n";
    text += "--" + boundary + "\r\n" + BodyPart(message.Body);
    for (const auto& attachment : message.Attachments) {
        // Each attachment gets the room left under maxBytes so far, which is 0 once the text is
        // over the limit; an empty file still passes the room check.
        uint64_t room = maxBytes > text.size() ? maxBytes - text.size() : 0;
        text += "\r\n--" + boundary + "\r\n" + AttachmentPart(attachment, room);
    }
    text += "\r\n--" + boundary + "--\r\n";
    // The final check also counts the line breaks and part headers that the room estimates leave
    // out.
    if (text.size() > maxBytes)
        Refuse(SafeFormat(_("The mail (%s bytes) is larger than the limit of %s bytes"),
                          {std::to_string(text.size()), std::to_string(maxBytes)}));
    return text;
}

} // namespace tx
