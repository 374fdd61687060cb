/*
 * Checks addresses, header text and header names, and parses and joins the recipient list. The
 * three checks reject anything that could end a line or break a header. IsSafeHeaderText also
 * needs well-formed UTF-8, judged by lead bytes and continuation bytes. ParseRecipients splits the
 * list into items that each carry a mark. JoinRecipients writes the marks back as prefixes, and
 * ReportRecipients filters the parsed list by mark and by whether errors occurred.
 */
#include "mail/MailAddress.h"

#include <algorithm>

namespace tx {

namespace {

bool IsAddressChar(unsigned char c) {
    constexpr std::string_view kRefused = " \"(),:;<>[\\]";
    return c > 0x20 && c < 0x7F && kRefused.find(static_cast<char>(c)) == std::string_view::npos;
}

// The length of the UTF-8 sequence that starts with lead, 0 when it starts none.
int SequenceLength(unsigned char lead) {
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF fall through to 0, since they can only start overlong
    // forms or code points above U+10FFFF; a stray continuation byte 0x80 to 0xBF also gives 0.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        int length = SequenceLength(static_cast<unsigned char>(text[i]));
        // A sequence cut off by the end of the text fails before any byte past the end is read; a
        // lone 0xC3 as the last byte needs 2 bytes with only 1 left.
        if (length == 0 || i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    // A text of only blanks and tabs gives an empty view; otherwise the substring runs from the
    // first to the last non-blank character inclusive.
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

bool IsValidMailAddress(std::string_view address) {
    // There must be exactly one '@', neither first nor last: "@b", "a@" and "a@b@c" all fail
    // before the characters are checked.
    size_t at = address.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 >= address.size() ||
        address.find('@', at + 1) != std::string_view::npos)
        return false;
    return std::all_of(address.begin(), address.end(),
                       [](char c) { return IsAddressChar(static_cast<unsigned char>(c)); });
}

bool IsSafeHeaderText(std::string_view text) {
    bool noControl = std::none_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        // Tab is the only control character let through; CR, LF and DEL fail, so no value can
        // start a header line of its own.
        return (u < 0x20 && u != '\t') || u == 0x7F;
    });
    return noControl && IsValidUtf8(text);
}

bool IsValidHeaderName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](char c) { return c > 0x20 && c < 0x7F && c != ':'; });
}

std::vector<TMailRecipient> ParseRecipients(std::string_view list) {
    std::vector<TMailRecipient> recipients;
    // The loop runs while start <= size, so a trailing comma yields a last empty item that is
    // dropped. A find that gives npos is clamped to size, and start = size + 1 then ends the loop.
    for (size_t start = 0; start <= list.size();) {
        size_t end = std::min(list.find(',', start), list.size());
        std::string_view item = Trimmed(list.substr(start, end - start));
        start = end + 1;
        TMailRecipient recipient;
        // Only one mark is read: "#a@b" gives OnErrors and "*a@b" gives Off. Blanks after the mark
        // are trimmed, so "# a@b" gives "a@b", and a lone "#" leaves an empty item that is
        // skipped.
        if (!item.empty() && (item[0] == '#' || item[0] == '*')) {
            recipient.Mark = item[0] == '#' ? TRecipientMark::OnErrors : TRecipientMark::Off;
            item = Trimmed(item.substr(1));
        }
        if (item.empty())
            continue;
        // The address is not checked here; IsValidMailAddress applies where it reaches a header.
        recipient.Address = item;
        recipients.push_back(recipient);
    }
    return recipients;
}

std::string JoinRecipients(const std::vector<TMailRecipient>& recipients) {
    std::string list;
    for (const auto& recipient : recipients) {
        if (!list.empty())
            list += ',';
        // Always gets no prefix, so parsing the joined list gives the same marks back.
        if (recipient.Mark != TRecipientMark::Always)
            list += recipient.Mark == TRecipientMark::OnErrors ? '#' : '*';
        list += recipient.Address;
    }
    return list;
}

std::vector<std::string> ReportRecipients(std::string_view list, bool errors) {
    std::vector<std::string> addresses;
    // Off entries are never returned; OnErrors entries are returned only when errors is true.
    for (const auto& recipient : ParseRecipients(list))
        if (recipient.Mark == TRecipientMark::Always ||
            (errors && recipient.Mark == TRecipientMark::OnErrors))
            addresses.push_back(recipient.Address);
    return addresses;
}

} // namespace tx
