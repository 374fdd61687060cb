#pragma once
// The protocol log: the SMTP conversation as it went, one line per command and reply,
// each with its time and direction ("Sent", "Recv", "Stat" for events, "Error"). The
// credentials of the login are never written, and the message itself only by its size.
// The file is appended to and readable by its owner only.

#include <cstdio>
#include <string>
#include <string_view>

namespace tx {

class TSmtpLog {
public:
    // An empty path keeps no log.
    explicit TSmtpLog(const std::string& path);
    ~TSmtpLog();
    TSmtpLog(const TSmtpLog&) = delete;
    TSmtpLog& operator=(const TSmtpLog&) = delete;

    void Sent(std::string_view line) { Write("Sent", line); }
    void Received(std::string_view line) { Write("Recv", line); }
    void Status(std::string_view line) { Write("Stat", line); }
    void Error(std::string_view line) { Write("Error", line); }

private:
    void Write(std::string_view kind, std::string_view line);

    std::FILE* FFile = nullptr;
};

} // namespace tx
