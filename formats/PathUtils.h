#pragma once
// String functions on paths with the native delimiter "/". Paths compare exactly, as
// the Linux file system does.

#include <string>

namespace tx {

constexpr char PathDelim = '/';

// Linux has no extended-length path form: the path as given.
inline const std::string& LongPathName(const std::string& path) {
    return path;
}

// Adds "/" unless present; an empty path stays empty.
std::string IncludeTrailingPathDelimiter(const std::string& path);
// Drops trailing delimiters, but keeps the root "/".
std::string ExcludeTrailingPathDelimiter(const std::string& path);

// The last component and the folder before it ("" when there is none).
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);
// ".gz" of "a/b.tar.gz"; "" without extension. A leading dot marks a hidden name,
// not an extension: ".profile" has none.
std::string ExtractFileExt(const std::string& path);

// Removes the last extension of the last component.
std::string RemoveExtension(const std::string& path);
// Replaces the extension; a leading "." of ext is dropped; an empty ext only removes;
// an empty path stays empty.
std::string ChangeExtension(const std::string& path, const std::string& ext);
// Case-insensitive test of the extension ("gz" or ".gz").
bool HasExtension(const std::string& path, const std::string& ext);

// dir + "/" + name; an empty part gives the other.
std::string AddPath(const std::string& dir, const std::string& name);
// The mask gets ".ext" when it has no "." (and ext is given); an absolute mask or an
// empty dir gives the mask alone, else dir + "/" + mask.
std::string CombineWithMask(const std::string& dir, const std::string& mask,
                            const std::string& ext);

// Fits a path into length characters for display: the longest leading part that ends
// with "/", then "...", then "/" and the last component; when even that does not fit,
// "..." and the last characters.
std::string ShortenPathForDisplay(const std::string& path, size_t length);

// The path without its last component ("/" for an entry of the root).
std::string ParentDirectory(const std::string& path);
// Whether path lies in base or is base (both taken with a trailing delimiter).
bool IsSubPath(const std::string& path, const std::string& base);
// "" when equal; the part below base when path lies under it; else path unchanged.
std::string MakeRelativePath(const std::string& base, const std::string& path);
// An absolute path unchanged; else base + path with "." and ".." resolved
// (path unchanged when ".." would climb above the top).
std::string ExpandRelativePath(const std::string& base, const std::string& path);
// The longest common leading part that ends at a delimiter, or "".
std::string CommonPath(const std::string& a, const std::string& b);
// The path when it is a directory, else its nearest existing ancestor; fallback when
// there is none or the path is empty.
std::string NearestExistingDirectory(const std::string& path, const std::string& fallback);
// The path without its root delimiter: "/home/ann" gives "home/ann".
std::string PathWithoutDrive(const std::string& path);
// False for "." and "..".
bool IsRealEntry(const std::string& name);

} // namespace tx
