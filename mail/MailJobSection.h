#pragma once
// Section "Mail" of a backup job and its key "SendMail": how Mailvor writes the mail-report
// settings and how Mailvor and the engine read them back.

#include "mail/MailData.h"

#include <string_view>

namespace tx {

class TMemIniFile;

inline constexpr std::string_view kMailSection = "Mail";

// Section "Mail" as the mail settings give it; the caller erased it before.
void WriteMailSection(TMemIniFile& ini, const TMailData& mail);
// The mail settings of section "Mail", with the defaults of missing keys.
TMailData ReadMailSection(const TMemIniFile& ini);
// "SendMail" of section "Global"; none when the server or the recipients are missing.
TMailMode ReadSendMode(const TMemIniFile& ini, const TMailData& mail);

} // namespace tx
