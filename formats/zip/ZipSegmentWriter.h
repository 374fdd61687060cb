#pragma once
// The output of an archive writer: one file, or segments of a fixed size named as the
// reader expects (name.z01, name.z02, ..., the last one renamed to the archive name).
// Records that must not be split are written after EnsureRoom. Files are created 0600 and
// never through a link: a link (or a file with other names) at a name fails the writing.

#include "formats/Streams.h"

#include <memory>
#include <string>

namespace tx::Internal {

class TSegmentWriter : public TStream {
public:
    // SegmentSize 0: one file; else at least 65,536 bytes per segment.
    TSegmentWriter(std::string ZipName, uint64_t SegmentSize);
    ~TSegmentWriter() override;

    size_t Read(void* Buffer, size_t Count) override;
    // Writes across segment ends; raises EStreamError on a failure.
    size_t Write(const void* Buffer, size_t Count) override;
    // Only the position can be asked (Seek(0, soCurrent)): position within the segment.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t Size) override;

    // Starts a new segment unless n bytes still fit into the present one.
    void EnsureRoom(uint64_t n);
    uint32_t Segment() const { return FSegment; }
    uint64_t InSegment() const { return FPos; }

    // Remembers where a local header starts so that Patch can reach it later.
    void MarkHeader();
    // Overwrites bytes at offset Pos from the marked header.
    void Patch(uint64_t Pos, const std::string& Bytes);

    // Closes the last segment and gives it the archive name.
    void Finish();

private:
    std::string CurrentName() const;
    void NextSegment();

    std::string FZipName;
    uint64_t FSegSize;
    uint32_t FSegment = 0;
    uint64_t FPos = 0;
    std::unique_ptr<THandleStream> FOut;
    std::unique_ptr<THandleStream> FMarked; // the marked header's segment when it is closed
    uint32_t FMarkSegment = 0;
    uint64_t FMarkPos = 0;
    bool FFinished = false;
};

} // namespace tx::Internal
