#include "formats/PathUtils.h"

#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace tx {

namespace {

size_t NameStart(const std::string& path) {
    size_t slash = path.rfind(PathDelim);
    return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the extension's dot in the last component, or npos.
size_t ExtensionDot(const std::string& path) {
    size_t start = NameStart(path);
    size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > start ? dot : std::string::npos;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (path.empty() || path.back() == PathDelim)
        return path;
    return path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == PathDelim)
        --end;
    return path.substr(0, end);
}

std::string ExtractFileName(const std::string& path) {
    return path.substr(NameStart(path));
}

std::string ExtractFileDir(const std::string& path) {
    size_t start = NameStart(path);
    return start == 0 ? std::string() : ExcludeTrailingPathDelimiter(path.substr(0, start));
}

std::string ExtractFileExt(const std::string& path) {
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string RemoveExtension(const std::string& path) {
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string ChangeExtension(const std::string& path, const std::string& ext) {
    if (path.empty())
        return path;
    std::string bare = RemoveExtension(path);
    std::string e = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
    return e.empty() ? bare : bare + "." + e;
}

bool HasExtension(const std::string& path, const std::string& ext) {
    std::string want = !ext.empty() && ext[0] == '.' ? ext : "." + ext;
    return strcasecmp(ExtractFileExt(path).c_str(), want.c_str()) == 0;
}

std::string AddPath(const std::string& dir, const std::string& name) {
    if (name.empty())
        return dir;
    if (dir.empty())
        return name;
    return IncludeTrailingPathDelimiter(dir) + name;
}

std::string CombineWithMask(const std::string& dir, const std::string& mask,
                            const std::string& ext) {
    std::string m = mask;
    if (m.find('.') == std::string::npos && !ext.empty())
        m += ext[0] == '.' ? ext : "." + ext;
    if (dir.empty() || (!m.empty() && m[0] == PathDelim))
        return m;
    return AddPath(dir, m);
}

std::string ShortenPathForDisplay(const std::string& path, size_t length) {
    if (path.size() <= length || length <= 3)
        return path;
    size_t start = NameStart(path);
    std::string tail = start > 0 ? path.substr(start - 1) : path;
    const std::string dots = "...";
    for (size_t end = start > 0 ? start - 1 : 0; end > 0; --end) {
        if (path[end - 1] != PathDelim)
            continue;
        if (end + dots.size() + tail.size() <= length)
            return path.substr(0, end) + dots + tail;
    }
    return dots + path.substr(path.size() - (length - dots.size()));
}

std::string ParentDirectory(const std::string& path) {
    std::string p = ExcludeTrailingPathDelimiter(path);
    size_t slash = p.rfind(PathDelim);
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string(1, PathDelim) : p.substr(0, slash);
}

bool IsSubPath(const std::string& path, const std::string& base) {
    std::string p = IncludeTrailingPathDelimiter(path);
    std::string b = IncludeTrailingPathDelimiter(base);
    return !b.empty() && p.compare(0, b.size(), b) == 0;
}

std::string MakeRelativePath(const std::string& base, const std::string& path) {
    std::string b = IncludeTrailingPathDelimiter(base);
    if (IncludeTrailingPathDelimiter(path) == b)
        return {};
    if (!b.empty() && path.compare(0, b.size(), b) == 0)
        return path.substr(b.size());
    return path;
}

std::string ExpandRelativePath(const std::string& base, const std::string& path) {
    if (!path.empty() && path[0] == PathDelim)
        return path;
    std::string joined = AddPath(base, path);
    bool absolute = !joined.empty() && joined[0] == PathDelim;
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= joined.size()) {
        size_t next = joined.find(PathDelim, pos);
        if (next == std::string::npos)
            next = joined.size();
        std::string part = joined.substr(pos, next - pos);
        if (part == "..") {
            if (parts.empty())
                return path;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string out = absolute ? std::string(1, PathDelim) : std::string();
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? "/" : "") + parts[i];
    return out;
}

std::string CommonPath(const std::string& a, const std::string& b) {
    std::string x = IncludeTrailingPathDelimiter(a);
    std::string y = IncludeTrailingPathDelimiter(b);
    size_t n = 0;
    while (n < x.size() && n < y.size() && x[n] == y[n])
        ++n;
    size_t slash = x.rfind(PathDelim, n == 0 ? 0 : n - 1);
    return n == 0 || slash == std::string::npos ? std::string() : x.substr(0, slash + 1);
}

std::string NearestExistingDirectory(const std::string& path, const std::string& fallback) {
    std::string p = ExcludeTrailingPathDelimiter(path);
    while (!p.empty()) {
        if (IsDirectory(p))
            return p;
        std::string parent = ParentDirectory(p);
        if (parent == p)
            break;
        p = parent;
    }
    return fallback;
}

std::string PathWithoutDrive(const std::string& path) {
    size_t start = 0;
    while (start < path.size() && path[start] == PathDelim)
        ++start;
    return path.substr(start);
}

bool IsRealEntry(const std::string& name) {
    return name != "." && name != "..";
}

} // namespace tx
