/*
 * Writes and reads the mail section of a job. The password and the encryption key are stored
 * encrypted with the key from BuildTextKey and decrypted on reading. The attachment list is split
 * into numbered Attachment keys on writing and joined back with commas on reading. Enum values
 * read out of range fall back to a default.
 */
#include "formats/PasswordText.h"
#include "mailvor/JobSections.h"

#include <algorithm>

namespace tx::Internal {

namespace {

constexpr int kMaxReadAttachments = 10;

// The non-empty items of the "," separated attachment list.
std::vector<std::string> AttachmentItems(const std::string& list) {
    std::vector<std::string> items;
    // The loop runs while start equals the size, so a final item is still taken, and empty items
    // are skipped. Example: "a,,b" yields "a" (end 1), nothing at start 2 (end 2), then "b" (end
    // 4).
    for (size_t start = 0; start <= list.size();) {
        size_t end = std::min(list.find(',', start), list.size());
        if (end > start)
            items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string ReadAttachments(const TMemIniFile& ini) {
    std::string list;
    // Only Attachment0 to Attachment9 are read; empty or missing keys among them are skipped.
    for (int n = 0; n < kMaxReadAttachments; ++n) {
        std::string item = ini.ReadString(kMail, "Attachment" + std::to_string(n), "");
        if (item.empty())
            continue;
        list += (list.empty() ? "" : ",") + item;
    }
    return list;
}

template <typename T> T EnumValue(int value, T last, T fallback) {
    // Any value below 0 or above 'last' gives 'fallback', so 'last' must be the highest member for
    // every valid value to survive.
    return value < 0 || value > static_cast<int>(last) ? fallback : static_cast<T>(value);
}

} // namespace

void WriteValues(TMemIniFile& ini, std::string_view section, const TJobValues& values) {
    for (const auto& [key, value] : values)
        ini.WriteString(section, key, value);
}

void WriteMailSection(TMemIniFile& ini, const TMailData& mail) {
    const std::string key = BuildTextKey();
    WriteValues(ini, kMail,
                {{"SMTP", mail.SMTP},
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
                 {"Encrypt", EncryptPasswordText(key, mail.CryptKey)}});
    std::vector<std::string> attachments = AttachmentItems(mail.Attachments);
    for (size_t n = 0; n < attachments.size(); ++n)
        ini.WriteString(kMail, "Attachment" + std::to_string(n), attachments[n]);
}

TMailData ReadMailSection(const TMemIniFile& ini) {
    const std::string key = BuildTextKey();
    TMailData mail;
    mail.SMTP = ini.ReadString(kMail, "SMTP", "");
    mail.Port = ini.ReadInteger(kMail, "Port", 25);
    mail.Username = ini.ReadString(kMail, "Username", "");
    mail.Password = DecryptPasswordText(key, ini.ReadString(kMail, "Password", ""));
    mail.Sender = ini.ReadString(kMail, "Sender", "");
    mail.ReplyTo = ini.ReadString(kMail, "ReplyTo", "");
    mail.Recipients = ini.ReadString(kMail, "Recipients", "");
    mail.Subject = ini.ReadString(kMail, "Subject", "");
    mail.SecureMode = EnumValue(ini.ReadInteger(kMail, "UseTLS", 0), stImplicit, stNone);
    mail.LogMode = EnumValue(ini.ReadInteger(kMail, "AttachLog", 0), mmError, mmNone);
    // If AttachLog yields mmNone, a true SendLog key still turns attaching the log on, as
    // mmAlways.
    if (mail.LogMode == mmNone && ini.ReadBool(kMail, "SendLog", false))
        mail.LogMode = mmAlways;
    // The key is read before ZipMode because the check below depends on it.
    mail.CryptKey = DecryptPasswordText(key, ini.ReadString(kMail, "Encrypt", ""));
    mail.ZipMode = EnumValue(ini.ReadInteger(kMail, "AsZip", 0), zmEncrypt, zmNo);
    // An encrypted zip needs a key; without one the mode falls back to zmYes.
    if (mail.ZipMode == zmEncrypt && mail.CryptKey.empty())
        mail.ZipMode = zmYes;
    mail.Attachments = ReadAttachments(ini);
    return mail;
}

} // namespace tx::Internal
