#pragma once
// Entry names as zip stores them (code page 437 or UTF-8) and the names of the
// segment files of a split archive.

#include <cstdint>
#include <string>
#include <string_view>

namespace tx {

// Code page 437 name bytes to UTF-8. The two control bytes that code page 437 shows as
// pilcrow and section sign (0x14, 0x15) become those characters.
std::string DecodeOemName(std::string_view bytes);

// The stored name with "/" as delimiter. With flag bit 11 the bytes are UTF-8 (code page
// 437 when they are no valid UTF-8). Without it, an archive made on a system whose names
// are in code page 437 (oemHost) has code page 437 names, in which a backslash is a
// delimiter too; an archive made on another system (Unix) has the bytes of that system's
// names, kept as they are, backslashes included. With stripDrive a leading drive ("C:/",
// "//server/share/") and leading delimiters are removed.
std::string DecodeZipName(std::string_view bytes, uint16_t flags, bool stripDrive,
                          bool oemHost = true);

// The name of a local header, which does not tell the system it was made on: UTF-8 with
// flag bit 11 or when the bytes are valid UTF-8, else code page 437; backslashes become "/".
std::string DecodeLocalZipName(std::string_view bytes, uint16_t flags);

// Whether the "version made by" field names a system with code-page-437 names
// (MS-DOS, OS/2, NTFS, VFAT).
bool IsOemHost(uint16_t madeBy);

// The bytes to store for a UTF-8 name and whether flag bit 11 is needed: code page 437
// when every character is below U+0100 and has a printable form there (not U+0080 to
// U+009F, not the section sign or the pilcrow), else UTF-8.
std::string EncodeZipName(std::string_view utf8, bool& isUtf8);

// Segment n (from 0) of a split archive: the archive name with its extension replaced
// by "z" and n + 1 in at least two digits (b.zip: b.z01, b.z02, ...).
std::string SegmentFileName(const std::string& zipName, unsigned segment);

} // namespace tx
