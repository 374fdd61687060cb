#pragma once
// A mail as MIME text: a UTF-8 plain-text body, attachments in base64, non-ASCII header
// texts as RFC 2047 encoded words and non-ASCII file names as RFC 2231 parameters. Lines
// end with CR LF; the text is not yet dot-stuffed. Every address and header text is
// checked first (no CR, LF or other control characters can reach a header).

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace tx {

struct TMailAttachment {
    std::string Path;
    std::string Type; // a MIME type; empty: from the file name
};

enum class TMailPriority { Highest, High, Normal, Low, Lowest };

struct TMailMessage {
    std::string FromName; // display name, may be empty
    std::string FromAddress;
    std::vector<std::string> To;
    std::vector<std::string> CC;
    std::string Subject;
    std::string Body; // UTF-8 text, lines ended by LF or CR LF
    std::vector<std::pair<std::string, std::string>> ExtraHeaders;
    std::vector<TMailAttachment> Attachments;
    TMailPriority Priority = TMailPriority::Normal;
};

// An item of the attachment list: a path, optionally "|" and a type; a type without "/"
// gets "application/" in front.
TMailAttachment ParseAttachmentItem(const std::string& item);

// The MIME type of a file by its extension; "application/octet-stream" when unknown.
std::string MimeTypeOf(const std::string& path);

// Text fit for a header: as it is when it is printable ASCII, else encoded words.
std::string EncodeHeaderText(const std::string& text);

// The message text, at most maxBytes long. Throws ESmtpError (seSmtp) with the reason
// when an address or header is invalid, an attachment cannot be read or the message would
// be larger than maxBytes.
std::string BuildMimeMessage(const TMailMessage& message, std::time_t date, uint64_t maxBytes);

} // namespace tx
