#pragma once
// Reads and decodes a text file on a worker thread in pieces of whole lines, for the log
// viewer to show as they are ready. Zero characters are dropped, line ends become "\n".
// No Qt.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tx {

struct TLogPiece {
    bool Reset = false; // drop what was shown before: the file is decoded again
    std::string Text;   // UTF-8, whole lines each ending in "\n" (the last may not)
};

struct TLogReadState {
    bool Done = false;
    int Error = 0;            // errno of opening or reading; 0 when the file was read
    bool BadCodePage = false; // the bytes were not text in the code page asked for
    unsigned CodePage = 0;    // the code page the text was decoded with
};

class TLogReader {
public:
    // Starts reading. codePage 0: by the byte-order mark, else UTF-8 when valid, else
    // Windows-1252. A code page the bytes do not fit falls back to Windows-1252. notify
    // runs on the worker when a piece arrives in an empty queue and when reading ends.
    TLogReader(std::string path, unsigned codePage, std::function<void()> notify);
    ~TLogReader(); // stops the worker and waits for it
    TLogReader(const TLogReader&) = delete;
    TLogReader& operator=(const TLogReader&) = delete;

    // Moves the oldest ready piece into piece; false when none is ready.
    bool Take(TLogPiece& piece);
    // Whether reading has ended and every piece was taken, and how it ended.
    TLogReadState State() const;

private:
    struct TPass {
        int Error = 0;
        bool NotText = false;
        bool Tentative = false; // the code page was a guess, not asked for
        unsigned CodePage = 0;
    };

    void Run();
    int ReadAll(int fd);
    TPass DecodePass(int fd, unsigned asked, bool reset);
    bool Push(TLogPiece piece);
    void Finish(int error);

    const std::string FPath;
    std::function<void()> FNotify;
    mutable std::mutex FMutex;
    std::condition_variable FRoom;
    std::deque<TLogPiece> FQueue;
    TLogReadState FState;
    bool FCancel = false;
    std::thread FWorker;
};

} // namespace tx
