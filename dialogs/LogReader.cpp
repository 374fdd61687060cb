#include "dialogs/LogReader.h"

#include "dialogs/LogDecoder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

constexpr size_t kBlockSize = 256 * 1024;
constexpr size_t kMaxQueued = 16;

// Drops zero characters and the "\r" of "\r\n" line ends.
void Clean(std::string& text) {
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            continue;
        text[out++] = c;
    }
    text.resize(out);
}

// What decoding needs to know after the first block: the code page and the mark to skip.
struct TDecodeChoice {
    unsigned CodePage;
    bool Tentative; // no mark and none asked for: UTF-8 while the bytes allow it
    size_t Skip;
};

TDecodeChoice Choose(unsigned asked, std::string_view head) {
    if (asked != 0)
        return {asked, false, ByteOrderMarkLength(asked, head)};
    const TByteOrderMark mark = DetectByteOrderMark(head);
    if (mark.CodePage != 0)
        return {mark.CodePage, false, mark.Length};
    return {kCpUtf8, true, 0};
}

} // namespace

TLogReader::TLogReader(std::string path, unsigned codePage, std::function<void()> notify)
    : FPath(std::move(path)), FNotify(std::move(notify)) {
    FState.CodePage = codePage;
    FWorker = std::thread([this] { Run(); });
}

TLogReader::~TLogReader() {
    {
        std::lock_guard lock(FMutex);
        FCancel = true;
    }
    FRoom.notify_all();
    FWorker.join();
}

bool TLogReader::Take(TLogPiece& piece) {
    std::lock_guard lock(FMutex);
    if (FQueue.empty())
        return false;
    piece = std::move(FQueue.front());
    FQueue.pop_front();
    FRoom.notify_all();
    return true;
}

TLogReadState TLogReader::State() const {
    std::lock_guard lock(FMutex);
    TLogReadState state = FState;
    state.Done = state.Done && FQueue.empty();
    return state;
}

bool TLogReader::Push(TLogPiece piece) {
    bool wasEmpty = false;
    {
        std::unique_lock lock(FMutex);
        FRoom.wait(lock, [this] { return FCancel || FQueue.size() < kMaxQueued; });
        if (FCancel)
            return false;
        wasEmpty = FQueue.empty();
        FQueue.push_back(std::move(piece));
    }
    if (wasEmpty)
        FNotify();
    return true;
}

void TLogReader::Finish(int error) {
    {
        std::lock_guard lock(FMutex);
        FState.Error = error;
        FState.Done = true;
        if (FCancel)
            return;
    }
    FNotify();
}

// Only regular files are read: a pipe would block the worker, a device like /dev/zero
// would never end. Opening does not wait for a pipe's writer.
void TLogReader::Run() {
    const int fd = open(FPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Finish(errno);
        return;
    }
    struct stat st {};
    int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (error == 0 && !S_ISREG(st.st_mode))
        error = EINVAL;
    if (error == 0)
        error = ReadAll(fd);
    close(fd);
    Finish(error);
}

TLogReader::TPass TLogReader::DecodePass(int fd, unsigned asked, bool reset) {
    std::string block(kBlockSize, '\0');
    std::string text;
    std::unique_ptr<TTextDecoder> decoder;
    TDecodeChoice choice{};
    for (bool first = true;; first = false) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {.Error = errno};
        std::string_view bytes(block.data(), static_cast<size_t>(got));
        if (first) {
            choice = Choose(asked, bytes);
            decoder = std::make_unique<TTextDecoder>(choice.CodePage);
            bytes.remove_prefix(std::min(choice.Skip, bytes.size()));
        }
        const bool last = got == 0;
        if (!decoder->Decode(bytes, last, text))
            return {.NotText = true, .Tentative = choice.Tentative};
        Clean(text);
        const size_t end = last ? text.size() : text.rfind('\n') + 1;
        if (end > 0 || reset) {
            if (!Push({reset, text.substr(0, end)}))
                return {};
            reset = false;
            text.erase(0, end);
        }
        if (last)
            return {.CodePage = choice.CodePage};
    }
}

// A file that is not text in the code page asked for (or, asked for none, not UTF-8) is
// read again as Windows-1252, which decodes every byte.
int TLogReader::ReadAll(int fd) {
    TPass pass = DecodePass(fd, FState.CodePage, false);
    if (pass.NotText) {
        {
            std::lock_guard lock(FMutex);
            FState.BadCodePage = !pass.Tentative;
        }
        if (lseek(fd, 0, SEEK_SET) < 0)
            return errno;
        pass = DecodePass(fd, kCpAnsi, true);
    }
    std::lock_guard lock(FMutex);
    FState.CodePage = pass.CodePage;
    return pass.Error;
}

} // namespace tx
