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

// The stored name as UTF-8 with "/" as delimiter: UTF-8 with flag bit 11 (falling back
// to code page 437 when the bytes are no valid UTF-8), else code page 437 when the
// archive was made on a system whose names are in that code page (oemHost), else UTF-8
// when the bytes are valid UTF-8 (as zip tools on Unix store names). Backslashes become
// "/". With stripDrive a leading drive ("C:/", "//server/share/") and leading delimiters
// are removed.
std::string DecodeZipName(std::string_view bytes, uint16_t flags, bool stripDrive,
                          bool oemHost = true);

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
