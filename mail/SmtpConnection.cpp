/*
 * Gives the SMTP session a socket connection with a time-out on every wait, plain or under TLS.
 * Connect looks up the host with getaddrinfo_a and tries each address with a non-blocking connect.
 * StartTls may follow and sets FContext and FSsl, after which Receive and Send go through OpenSSL
 * instead of recv and send. ReadLine buffers received bytes in FBuffer and splits off one line per
 * call. Write loops over Send until all data is out. Every wait goes through WaitFor with
 * FTimeoutMs, and failures are thrown as ESmtpError; the destructor shuts down TLS and closes the
 * socket.
 */
#include "mail/SmtpConnection.h"

#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/SafeFormat.h"
#include "mail/SmtpError.h"
#include "platform/Translation.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tx {

namespace {

// ReadLine gives up once more than this much is buffered without an LF.
constexpr size_t kMaxLine = 64 * 1024;

[[noreturn]] void Fail(const std::string& message) {
    throw ESmtpError(seSmtp, message);
}

// OpenSSL's reason for the last failure, and the certificate's when it did not verify.
std::string TlsReason(SSL* ssl) {
    // ERR_get_error takes the earliest queued error; the rest of the queue is cleared so later
    // failures do not report it.
    char text[256] = "";
    if (unsigned long code = ERR_get_error(); code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    // A failed certificate check takes precedence over the queued text, since it names the cause
    // the user can act on.
    if (ssl && SSL_get_verify_result(ssl) != X509_V_OK)
        return SafeFormat(_("the server's certificate was refused: %s"),
                          {X509_verify_cert_error_string(SSL_get_verify_result(ssl))});
    return *text ? text : _("the connection was closed during the handshake");
}

// While alive, a SIGPIPE raised by this thread stays pending and is then taken away,
// so that a write to a closed connection fails with EPIPE instead of ending the program.
class TSigPipeGuard {
public:
    TSigPipeGuard() {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Records whether a SIGPIPE was already pending, so the destructor only takes away one
        // raised while the guard lived.
        FWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
    }
    ~TSigPipeGuard() {
        sigset_t pending;
        sigpending(&pending);
        if (!FWasPending && sigismember(&pending, SIGPIPE) == 1) {
            timespec none{};
            // A zero time-out dequeues the pending SIGPIPE without waiting, before the old mask is
            // restored and could deliver it.
            sigtimedwait(&FPipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }

private:
    sigset_t FPipe{}, FOld{};
    bool FWasPending = false;
};

// The addresses of host, looked up within timeoutMs (a lookup still running then is
// left to finish on its own; its record is kept for it).
addrinfo* LookUp(const std::string& host, int port, int timeoutMs) {
    // The request, hints and strings live on the heap because an asynchronous lookup that cannot
    // be cancelled keeps using them.
    auto* request = new gaicb{};
    auto* hints = new addrinfo{};
    hints->ai_socktype = SOCK_STREAM;
    std::string* strings = new std::string[2]{host, std::to_string(port)};
    request->ar_name = strings[0].c_str();
    request->ar_service = strings[1].c_str();
    request->ar_request = hints;
    gaicb* list[] = {request};
    int rc = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (rc == 0) {
        // The time-out in seconds and nanoseconds: 1500 ms gives {1, 500000000}.
        timespec wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        while ((rc = gai_error(request)) == EAI_INPROGRESS)
            if (gai_suspend(list, 1, &wait) == EAI_AGAIN)
                break;
        rc = gai_error(request);
        // If cancelling fails the lookup is still running, so this throws without freeing the
        // records it uses.
        if (rc == EAI_INPROGRESS && gai_cancel(request) != EAI_CANCELED)
            Fail(SafeFormat(_("The name lookup of \"%s\" timed out"), {host}));
    }
    // The result list goes to the caller, which frees it with freeaddrinfo.
    addrinfo* result = rc == 0 ? request->ar_result : nullptr;
    delete[] strings;
    delete hints;
    delete request;
    // A lookup that was cancelled after the time-out also reports a time-out, now after its
    // records were freed.
    if (rc == EAI_INPROGRESS || rc == EAI_CANCELED)
        Fail(SafeFormat(_("The name lookup of \"%s\" timed out"), {host}));
    if (rc != 0)
        Fail(SafeFormat(_("The mail server \"%s\" was not found: %s"), {host, gai_strerror(rc)}));
    return result;
}

// A connected socket to one of the addresses, or -1 with the reason in error.
int ConnectTo(const addrinfo* address, int timeoutMs, int& error) {
    // Non-blocking, so the connect below can be bounded by timeoutMs; close-on-exec keeps the
    // socket out of child processes.
    int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                    address->ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0)
        return fd;
    error = errno;
    // EINPROGRESS means the connect continues in the background. Writability then signals the end,
    // and SO_ERROR gives its outcome, 0 for success.
    if (error == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready = poll(&p, 1, timeoutMs);
        socklen_t length = sizeof error;
        if (ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return fd;
        // A poll that ran out becomes ETIMEDOUT; otherwise the error holds the socket's or poll's
        // reason.
        error = ready == 0 ? ETIMEDOUT : error;
    }
    close(fd);
    return -1;
}

int KeyPassword(char* buffer, int size, int, void* userData) {
    const auto* password = static_cast<const std::string*>(userData);
    // Copies at most size bytes and returns the count, so no terminating NUL is written.
    int length = std::min<int>(size, static_cast<int>(password->size()));
    std::memcpy(buffer, password->data(), static_cast<size_t>(length));
    return length;
}

SSL_CTX* CreateContext(const TTlsOptions& options) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        throw ESmtpError(seNoSecure, _("Error creating SSL session."));
    // Protocol versions older than TLS 1.2 are refused.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(context);
    // The system's default CA store is used; each listed CA file that exists is added to it, and
    // missing ones are skipped.
    for (const auto& file : options.CaFiles)
        if (FileExists(file))
            SSL_CTX_load_verify_locations(context, file.c_str(), nullptr);
    // With CheckCertificate off the server's certificate is not verified, so TlsReason then never
    // reports a refused certificate.
    SSL_CTX_set_verify(context, options.CheckCertificate ? SSL_VERIFY_PEER : SSL_VERIFY_NONE,
                       nullptr);
    // A client certificate is sent only when both the certificate file and the key file exist;
    // KeyPassword supplies the key's password while the key file is read.
    if (FileExists(options.CertFile) && FileExists(options.KeyFile)) {
        SSL_CTX_set_default_passwd_cb(context, KeyPassword);
        SSL_CTX_set_default_passwd_cb_userdata(context,
                                               const_cast<std::string*>(&options.KeyPassword));
        if (SSL_CTX_use_certificate_chain_file(context, options.CertFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, options.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            std::string reason = TlsReason(nullptr);
            // The context is freed before throwing, since no TSmtpConnection holds it yet.
            SSL_CTX_free(context);
            throw ESmtpError(seNoSecure, _("Error creating SSL session.") + " " + reason);
        }
    }
    return context;
}

} // namespace

TSmtpConnection::TSmtpConnection(int timeoutMs) : FTimeoutMs(timeoutMs) {}

TSmtpConnection::~TSmtpConnection() {
    if (FSsl) {
        // Sends the TLS close notification; its result is not checked, since the connection is
        // ending anyway.
        SSL_shutdown(FSsl);
        SSL_free(FSsl);
    }
    if (FContext)
        SSL_CTX_free(FContext);
    if (FSocket >= 0)
        close(FSocket);
}

void TSmtpConnection::Connect(const std::string& host, int port) {
    addrinfo* addresses = LookUp(host, port, FTimeoutMs);
    int error = 0;
    // Addresses are tried in the order the lookup gives them, each with the full time-out. The
    // loop stops at the first that connects, and error keeps the last failure's reason.
    for (addrinfo* a = addresses; a && FSocket < 0; a = a->ai_next)
        FSocket = ConnectTo(a, FTimeoutMs, error);
    freeaddrinfo(addresses);
    if (FSocket < 0)
        Fail(SafeFormat(_("Could not connect to %s:%u: %s"), {host, port, SystemErrorText(error)}));
}

void TSmtpConnection::StartTls(const std::string& host, const TTlsOptions& options) {
    FContext = CreateContext(options);
    FSsl = SSL_new(FContext);
    if (!FSsl || SSL_set_fd(FSsl, FSocket) != 1)
        throw ESmtpError(seNoSecure, _("Error creating SSL session."));
    in6_addr ip{};
    // in6_addr is large enough for an IPv4 address too, so one buffer serves both checks.
    bool literal =
        inet_pton(AF_INET, host.c_str(), &ip) == 1 || inet_pton(AF_INET6, host.c_str(), &ip) == 1;
    // An address literal is checked against the certificate's IP entries and is sent without SNI,
    // which takes host names only.
    if (literal)
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl), host.c_str());
    else {
        SSL_set_tlsext_host_name(FSsl, host.c_str());
        // Sets the name the certificate must carry, which the peer check enforces when
        // verification is on.
        SSL_set1_host(FSsl, host.c_str());
    }
    Handshake(host);
}

void TSmtpConnection::Handshake(const std::string& host) {
    // The handshake writes, so a server that hangs up could raise SIGPIPE; the guard keeps that
    // from ending the program.
    TSigPipeGuard guard;
    for (;;) {
        int rc = SSL_connect(FSsl);
        if (rc == 1)
            return;
        int error = SSL_get_error(FSsl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
        else
            Fail(SafeFormat(_("No secure connection to %s: %s"), {host, TlsReason(FSsl)}));
    }
}

void TSmtpConnection::WaitFor(short events) {
    pollfd p{FSocket, events, 0};
    int ready;
    // A poll interrupted by a signal is retried, each time with the full time-out again.
    while ((ready = poll(&p, 1, FTimeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready == 0)
        Fail(SafeFormat(_("The mail server did not answer within %u seconds"),
                        {(FTimeoutMs + 999) / 1000}));
    if (ready < 0)
        Fail(SystemErrorText(errno));
}

size_t TSmtpConnection::Receive(char* buffer, size_t size) {
    TSigPipeGuard guard; // TLS may write while it reads
    for (;;) {
        if (FSsl) {
            int rc = SSL_read(FSsl, buffer, static_cast<int>(size));
            if (rc > 0)
                return static_cast<size_t>(rc);
            int error = SSL_get_error(FSsl, rc);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
                continue;
            }
            // A clean TLS close or an EOF without one counts as a closed connection and ends in
            // the message below; other errors report OpenSSL's reason.
            if (error != SSL_ERROR_ZERO_RETURN && error != SSL_ERROR_SYSCALL)
                Fail(TlsReason(nullptr));
        } else {
            ssize_t rc = recv(FSocket, buffer, size, 0);
            if (rc > 0)
                return static_cast<size_t>(rc);
            // EAGAIN means no data yet on the non-blocking socket, so this waits for readability
            // and tries again.
            if (rc < 0 && (errno == EAGAIN || errno == EINTR)) {
                WaitFor(POLLIN);
                continue;
            }
            // A reset is reported like a normal close; recv returning 0 also falls through to the
            // message below.
            if (rc < 0 && errno != ECONNRESET)
                Fail(SystemErrorText(errno));
        }
        Fail(_("The mail server closed the connection"));
    }
}

std::string TSmtpConnection::ReadLine() {
    size_t end;
    while ((end = FBuffer.find('\n')) == std::string::npos) {
        // The limit is checked before each read, so the buffer can exceed kMaxLine by up to one
        // chunk before this fails.
        if (FBuffer.size() > kMaxLine)
            Fail(_("The mail server sent a line that is too long"));
        char chunk[4096];
        FBuffer.append(chunk, Receive(chunk, sizeof chunk));
    }
    // Bytes after the LF stay in FBuffer for the next call, so several lines received in one chunk
    // are handed out one by one.
    std::string line = FBuffer.substr(0, end);
    FBuffer.erase(0, end + 1);
    // A trailing CR is removed, so both CR LF and a bare LF end a line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

size_t TSmtpConnection::Send(const char* data, size_t size) {
    for (;;) {
        if (FSsl) {
            // SSL_write takes an int count, so at most 1 MiB is offered per call; Write calls
            // again for the rest.
            int rc = SSL_write(FSsl, data, static_cast<int>(std::min<size_t>(size, 1 << 20)));
            if (rc > 0)
                return static_cast<size_t>(rc);
            int error = SSL_get_error(FSsl, rc);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
                continue;
            }
        } else {
            // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising
            // SIGPIPE.
            ssize_t rc = send(FSocket, data, size, MSG_NOSIGNAL);
            if (rc >= 0)
                return static_cast<size_t>(rc);
            if (errno == EAGAIN || errno == EINTR) {
                WaitFor(POLLOUT);
                continue;
            }
        }
        // Any other TLS or socket error is reported as a closed connection.
        Fail(_("The mail server closed the connection"));
    }
}

void TSmtpConnection::Write(std::string_view data) {
    // TLS writes go through OpenSSL, where MSG_NOSIGNAL does not apply; the guard covers a SIGPIPE
    // they raise.
    TSigPipeGuard guard;
    while (!data.empty())
        data.remove_prefix(Send(data.data(), data.size()));
}

} // namespace tx
