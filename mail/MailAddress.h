#pragma once
// Mail addresses and the recipient list of the mail settings. Whatever reaches a header
// or an SMTP command is checked here first, so that no address or text can end a line
// and add a header or a command of its own.

#include <string>
#include <string_view>
#include <vector>

namespace tx {

// One plain mailbox "local@domain": printable ASCII without blanks, quotes, brackets,
// commas, semicolons or backslashes, exactly one "@" with text on either side.
bool IsValidMailAddress(std::string_view address);

// Text that may stand in a header: valid UTF-8 without control characters (CR and LF
// included; a tab is allowed).
bool IsSafeHeaderText(std::string_view text);

// A header name: printable ASCII without blanks and colons.
bool IsValidHeaderName(std::string_view name);

// The marks of the recipient list: "#" only when errors occurred, "*" switched off.
enum class TRecipientMark { Always, OnErrors, Off };

struct TMailRecipient {
    std::string Address;
    TRecipientMark Mark = TRecipientMark::Always;
};

// The items of the "," separated list, blanks around them trimmed, empty ones dropped.
std::vector<TMailRecipient> ParseRecipients(std::string_view list);
std::string JoinRecipients(const std::vector<TMailRecipient>& recipients);

// The addresses that get a report: none switched off, those marked "#" only after errors.
std::vector<std::string> ReportRecipients(std::string_view list, bool errors);

} // namespace tx
