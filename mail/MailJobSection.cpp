/*
 * Converts between TMailData and the "Mail" section of a job, and reads the job's send mode. The
 * password and the archive key are stored through EncryptPasswordText, with a key built per call
 * by BuildTextKey, and read back through DecryptPasswordText. Reading clamps every enum to its
 * range and falls back to defaults for missing keys. Writing emits "CheckCert" only when checking
 * is off and splits the attachments into numbered keys.
 */
#include "mail/MailJobSection.h"

#include "formats/PasswordText.h"
#include "foundation/MemIniFile.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tx {

namespace {

// Only Attachment0 to Attachment9 are read back.
constexpr int kMaxReadAttachments = 10;

// The non-empty items of the "," separated attachment list.
std::vector<std::string> AttachmentItems(const std::string& list) {
    std::vector<std::string> items;
    for (size_t start = 0; start <= list.size();) {
        size_t end = std::min(list.find(',', start), list.size());
        // Empty items between commas are dropped, so "a,,b," gives "a" and "b"; blanks are not
        // trimmed.
        if (end > start)
            items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string ReadAttachments(const TMemIniFile& ini) {
    std::string list;
    for (int n = 0; n < kMaxReadAttachments; ++n) {
        std::string item = ini.ReadString(kMailSection, "Attachment" + std::to_string(n), "");
        // A gap does not end the scan: with Attachment0 missing and Attachment3 set, that item is
        // still read.
        if (item.empty())
            continue;
        list += (list.empty() ? "" : ",") + item;
    }
    return list;
}

template <typename T> T EnumValue(int value, T last, T fallback) {
    // Values outside 0..last fall back; UseTLS=7 gives stNone, and AttachLog=-1 gives mmNone.
    return value < 0 || value > static_cast<int>(last) ? fallback : static_cast<T>(value);
}

} // namespace

void WriteMailSection(TMemIniFile& ini, const TMailData& mail) {
    const std::string key = BuildTextKey();
    const std::vector<std::pair<std::string, std::string>> values = {
        {"SMTP", mail.SMTP},
        {"Port", std::to_string(mail.Port)},
        {"Username", mail.Username},
        {"Password", EncryptPasswordText(key, mail.Password)},
        {"Sender", mail.Sender},
        {"ReplyTo", mail.ReplyTo},
        {"Recipients", mail.Recipients},
        {"Subject", mail.Subject},
        {"UseTLS", std::to_string(mail.SecureMode)},
        {"AttachLog", std::to_string(mail.LogMode)},
        {"AsZip", std::to_string(mail.ZipMode)},
        {"Encrypt", EncryptPasswordText(key, mail.CryptKey)}};
    for (const auto& [name, value] : values)
        ini.WriteString(kMailSection, name, value);
    // The key is written only when false, so a job without "CheckCert" reads back as checking
    // certificates.
    if (!mail.CheckCertificate)
        ini.WriteBool(kMailSection, "CheckCert", false);
    std::vector<std::string> attachments = AttachmentItems(mail.Attachments);
    // Numbering follows the non-empty items, so attachments are stored from Attachment0 with no
    // gaps.
    for (size_t n = 0; n < attachments.size(); ++n)
        ini.WriteString(kMailSection, "Attachment" + std::to_string(n), attachments[n]);
}

TMailData ReadMailSection(const TMemIniFile& ini) {
    const std::string key = BuildTextKey();
    TMailData mail;
    mail.SMTP = ini.ReadString(kMailSection, "SMTP", "");
    mail.Port = ini.ReadInteger(kMailSection, "Port", 25);
    mail.Username = ini.ReadString(kMailSection, "Username", "");
    mail.Password = DecryptPasswordText(key, ini.ReadString(kMailSection, "Password", ""));
    mail.Sender = ini.ReadString(kMailSection, "Sender", "");
    mail.ReplyTo = ini.ReadString(kMailSection, "ReplyTo", "");
    mail.Recipients = ini.ReadString(kMailSection, "Recipients", "");
    mail.Subject = ini.ReadString(kMailSection, "Subject", "");
    mail.SecureMode = EnumValue(ini.ReadInteger(kMailSection, "UseTLS", 0), stImplicit, stNone);
    mail.LogMode = EnumValue(ini.ReadInteger(kMailSection, "AttachLog", 0), mmError, mmNone);
    // SendLog counts only when AttachLog gave no mode.
    if (mail.LogMode == mmNone && ini.ReadBool(kMailSection, "SendLog", false))
        mail.LogMode = mmAlways;
    mail.CryptKey = DecryptPasswordText(key, ini.ReadString(kMailSection, "Encrypt", ""));
    mail.ZipMode = EnumValue(ini.ReadInteger(kMailSection, "AsZip", 0), zmEncrypt, zmNo);
    // An encrypted archive without a password becomes a plain zip archive.
    if (mail.ZipMode == zmEncrypt && mail.CryptKey.empty())
        mail.ZipMode = zmYes;
    mail.CheckCertificate = ini.ReadBool(kMailSection, "CheckCert", true);
    mail.Attachments = ReadAttachments(ini);
    return mail;
}

TMailMode ReadSendMode(const TMemIniFile& ini, const TMailData& mail) {
    int mode = ini.ReadInteger("Global", "SendMail", 0);
    // A mode outside 0..2, or a missing server or recipient list, means no mail. The mail argument
    // should come from ReadMailSection of the same file.
    if (mail.SMTP.empty() || mail.Recipients.empty() || mode < mmNone || mode > mmError)
        return mmNone;
    return static_cast<TMailMode>(mode);
}

} // namespace tx
