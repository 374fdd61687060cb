#pragma once
// The mail tests' real SMTP server: Debian's aiosmtpd run by /usr/bin/python3 (another
// python3 earlier on PATH may lack Debian's modules) with a self-signed certificate made
// by openssl for 127.0.0.1, and Python's email package reading what it received. Also a
// server that never answers and a port nobody listens on.

#include "tests/common/TempDir.h"
#include "tests/formats/PeerTools.h"

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tx::test {

inline constexpr const char* kPeerUser = "ann";
inline constexpr const char* kPeerPassword = "s3cret-p\xC3\xA4ssword";

class SmtpPeer {
public:
    // mode: "starttls", "implicit" or "closedata"; mechanisms: the AUTH mechanisms offered.
    SmtpPeer(const std::string& folder, const std::string& mode, const std::string& mechanisms,
             int sizeLimit = 0)
        : FFolder(folder) {
        std::filesystem::create_directories(Spool());
        int in[2], out[2];
        if (!MakeCertificate() || pipe(in) != 0 || pipe(out) != 0)
            return;
        std::vector<std::string> args = {"/usr/bin/python3",
                                         std::string(TX_SOURCE_DIR) + "/tests/mail/smtp_peer.py",
                                         "serve",
                                         Spool(),
                                         mode,
                                         mechanisms,
                                         CertFile(),
                                         FFolder + "/key.pem",
                                         std::to_string(sizeLimit)};
        FPid = fork();
        if (FPid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        FInput = in[1];
        FPort = ReadPort(out[0]);
        close(out[0]);
    }
    ~SmtpPeer() {
        if (FInput >= 0)
            close(FInput);
        if (FPid > 0) {
            int status = 0;
            waitpid(FPid, &status, 0);
        }
    }

    // 0 when the server did not start.
    int Port() const { return FPort; }
    std::string CertFile() const { return FFolder + "/cert.pem"; }
    std::string Spool() const { return FFolder + "/spool"; }
    bool Received(int n) const { return std::filesystem::exists(Message(n)); }
    std::string Message(int n) const { return Spool() + "/" + std::to_string(n) + ".eml"; }
    // The envelope of message n: the sender, then each recipient, one per line.
    std::string Envelope(int n) const {
        return ReadBytes(Spool() + "/" + std::to_string(n) + ".env");
    }

    // Message n as Python's email package reads it: a folder with the files subject, body,
    // from, to and attachment-<n>-<name>; empty when it cannot be read.
    std::string Parse(int n) const {
        std::string out = FFolder + "/parsed-" + std::to_string(n);
        std::filesystem::create_directories(out);
        int rc = Shell("/usr/bin/python3 " +
                       Quote(std::string(TX_SOURCE_DIR) + "/tests/mail/smtp_peer.py") + " parse " +
                       Quote(Message(n)) + " " + Quote(out));
        return rc == 0 ? out : std::string();
    }

private:
    bool MakeCertificate() const {
        return Shell("cd " + Quote(FFolder) +
                     " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                     "-nodes -keyout key.pem -out cert.pem -days 2 -subj /CN=mail.test "
                     "-addext subjectAltName=IP:127.0.0.1,DNS:localhost 2>/dev/null") == 0;
    }

    // The port the server announces, read within 20 seconds; 0 when none came.
    static int ReadPort(int fd) {
        std::string text;
        char c;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 20000) == 1 && read(fd, &c, 1) == 1 && c != '\n')
            text += c;
        return text.rfind("PORT ", 0) == 0 ? std::stoi(text.substr(5)) : 0;
    }

    std::string FFolder;
    pid_t FPid = -1;
    int FInput = -1;
    int FPort = 0;
};

// A listening socket that never accepts: the connection is made, no greeting ever comes.
class SilentServer {
public:
    SilentServer() {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(FSocket, 4);
        socklen_t length = sizeof address;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
    }
    ~SilentServer() { close(FSocket); }
    // 0 when the server did not start.
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

// A port on 127.0.0.1 that nobody listens on.
inline int ClosedPort() {
    SilentServer once;
    return once.Port();
}

} // namespace tx::test
