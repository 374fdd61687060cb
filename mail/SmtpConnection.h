#pragma once
// One TCP connection to a mail server, plain or TLS (OpenSSL), with a time-out on the
// name lookup, the connect and every read and write. Failures throw ESmtpError (seSmtp)
// with a text that names the cause. Writing to a connection the server closed never
// raises SIGPIPE.

#include <string>
#include <string_view>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace tx {

struct TTlsOptions {
    // Certificates trusted besides the system's store (files that do not exist are
    // skipped); the store itself follows OpenSSL's SSL_CERT_FILE and SSL_CERT_DIR.
    std::vector<std::string> CaFiles;
    // A client certificate, used when both files exist; KeyPassword unlocks the key.
    std::string CertFile;
    std::string KeyFile;
    std::string KeyPassword;
    // Off only for a server whose certificate is known not to verify.
    bool CheckCertificate = true;
};

class TSmtpConnection {
public:
    explicit TSmtpConnection(int timeoutMs);
    ~TSmtpConnection();
    TSmtpConnection(const TSmtpConnection&) = delete;
    TSmtpConnection& operator=(const TSmtpConnection&) = delete;

    void Connect(const std::string& host, int port);
    // Turns the connection into TLS; the server's certificate must name host.
    void StartTls(const std::string& host, const TTlsOptions& options);
    bool Secure() const { return FSsl != nullptr; }

    // One line without its CR LF; lines longer than 64 KiB are refused.
    std::string ReadLine();
    void Write(std::string_view data);

private:
    void WaitFor(short events);
    size_t Receive(char* buffer, size_t size);
    size_t Send(const char* data, size_t size);
    void Handshake(const std::string& host);

    int FTimeoutMs;
    int FSocket = -1;
    SSL_CTX* FContext = nullptr;
    SSL* FSsl = nullptr;
    std::string FBuffer;
};

} // namespace tx
