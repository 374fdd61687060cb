/*
 * Reads a backup job's ini file to decide whether the watchdog can serve it and to fill a monitor
 * task's settings from it. CheckJob tests existence, readability, parsing and the global section
 * in that order, and can also list the job's existing source folders. ReadTaskSettings finds the
 * task's folder among the job's numbered Dir sections and copies the destination, layout and
 * compression settings. It then builds the file, extension and folder filters from that section
 * through ReadFilters, ReadFileFilter and ReadSubDirs.
 */
#include "watchdog/JobCheck.h"

#include "formats/FileErrors.h"
#include "formats/FileUtils.h"
#include "formats/PathUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/MemIniFile.h"
#include "platform/Translation.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tx {

namespace {

constexpr const char* kGlobal = "Global";

std::string DirSection(int index) {
    // DirSection(5) gives "Dir005"; the index is the source's position as SourceValues returns it.
    return NumberedKey("Dir", static_cast<size_t>(index), 3);
}

// 0 when the file can be read, else errno.
int ReadableError(const std::string& path) {
    // Opening for reading tests access with the process's own rights; errno is taken before the
    // descriptor is closed, since only the error matters.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

bool UsableGlobals(const TMemIniFile& ini) {
    const std::string dest = ini.ReadString(kGlobal, "Destination", "");
    const int destMode = ini.ReadInteger(kGlobal, "DestMode", 0);
    // A job is usable only with FtpBackup off, DestMode 0 or 1, Encrypt 0 and a destination that
    // does not match the mask "*%*%*"; a non-empty destination gets its trailing delimiter before
    // that test.
    return !ini.ReadBool(kGlobal, "FtpBackup", false) && (destMode == 0 || destMode == 1) &&
           ini.ReadInteger(kGlobal, "Encrypt", 0) == 0 &&
           !MatchesMask(dest.empty() ? dest : IncludeTrailingPathDelimiter(dest), "*%*%*");
}

// The "Source" values of the job's folder sections, by position (empty when absent).
std::vector<std::string> SourceValues(const TMemIniFile& ini) {
    std::vector<std::string> values;
    // DirCount sets how many sections are read; a missing section yields an empty string, so
    // positions stay aligned with section numbers.
    const int count = ini.ReadInteger(kGlobal, "DirCount", 0);
    for (int n = 0; n < count; ++n)
        values.push_back(ini.ReadString(DirSection(n), "Source", ""));
    return values;
}

std::string Unquoted(std::string text) {
    // Strips one pair of surrounding double quotes, so "\"a b\"" becomes "a b"; a lone quote or
    // unbalanced quotes are kept.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

void ReadFileFilter(const TMemIniFile& ini, const std::string& section, TTextFilter& filter) {
    filter.SetRegular(ini.ReadBool(section, "Regular", false));
    filter.SetMode(static_cast<TFilterMode>(ini.ReadInteger(section, "FilterMode", 0)));
    std::string text = ini.ReadString(section, "Filter", filter.MatchAll());
    if (text == "*.*")
        text = filter.MatchAll();
    try {
        filter.SetFilter(text);
    } catch (const EFilterError&) {
        // The filter falls back to passing everything, as for a job the engine reads.
    }
    // A plain "*" passes every name, so the filter is switched off instead of being evaluated for
    // each file.
    if (!filter.Regular() && text == "*")
        filter.SetMode(fmOff);
}

void ReadSubDirs(const TMemIniFile& ini, const std::string& section, TMonFilter& filter) {
    filter.IncludeSubDirs = ini.ReadBool(section, "IncludeDirs", false);
    filter.SubDirList.Clear();
    const int count = ini.ReadInteger(section, "SubCount", 0);
    for (int n = 0; n < count; ++n) {
        std::string entry =
            Unquoted(ini.ReadString(section, NumberedKey("SubDir", static_cast<size_t>(n), 3), ""));
        for (char& c : entry)
            if (c == '\\')
                c = '/';
        if (!entry.empty())
            filter.SubDirList.Add(entry);
    }
    std::string dirFilter = ini.ReadString(section, "DirFilter", "");
    filter.SubDirFilter.SetMode(dirFilter.empty() ? fmOff : fmInclude);
    if (dirFilter.empty())
        return;
    // A leading '#' marks a regular expression unless it is doubled: "#a,b" becomes the regular
    // "a|b", while "##x" stays plain and keeps one '#' as "#x".
    const bool regular = dirFilter.size() >= 2 && dirFilter[0] == '#' && dirFilter[1] != '#';
    if (dirFilter[0] == '#')
        dirFilter.erase(0, 1);
    // Commas separate alternatives, so "tmp,cache" becomes "tmp|cache".
    for (char& c : dirFilter)
        if (c == ',')
            c = '|';
    filter.SubDirFilter.SetRegular(regular);
    try {
        filter.SubDirFilter.SetFilter(dirFilter);
    } catch (const EFilterError&) {
        // An unusable folder filter passes every folder.
    }
}

void ReadFilters(const TMemIniFile& ini, const std::string& section, TMonFilter& filter) {
    ReadFileFilter(ini, section, filter.FileFilter);
    // BackupMode 0 makes the extension list an include list read from "Include"; any other value
    // reads "Exclude" as an exclude list.
    filter.IncludeExts = ini.ReadInteger(section, "BackupMode", 0) == 0;
    filter.ExtList.Clear();
    filter.ExtList.SetCommaText(
        ini.ReadString(section, filter.IncludeExts ? "Include" : "Exclude", ""));
    ReadSubDirs(ini, section, filter);
}

} // namespace

std::string NumberedKey(std::string_view prefix, size_t n, size_t digits) {
    std::string number = std::to_string(n);
    // Pads with zeros up to 'digits' characters but never truncates: (7, 3) gives "007", and
    // (1234, 3) gives "1234".
    if (number.size() < digits)
        number.insert(0, digits - number.size(), '0');
    return std::string(prefix) + number;
}

std::string BuiltInNoCompress() {
    return "7z,ace,arc,arj,bz2,cab,docx,epub,gif,gz,gze,jpeg,jpg,lha,lzh,mp3,mp4,mpg,odg,odp,"
           "ods,odt,otp,ots,ott,pdf,png,pptx,rar,webm,webp,xlsm,xlsx,xpi,zip,zipx";
}

TJobCheck CheckJob(const std::string& job, std::vector<std::string>* sources) {
    if (!FileExists(job))
        return jcMissing;
    if (ReadableError(job) != 0)
        return jcUnreadable;
    const TMemIniFile ini(job);
    if (!ini.LoadError().empty())
        return jcUnreadable;
    if (!UsableGlobals(ini))
        return jcInvalid;
    if (!sources)
        return jcUsable;
    sources->clear();
    for (const std::string& source : SourceValues(ini))
        if (!source.empty() && DirectoryExists(source))
            sources->push_back(source);
    // Usable needs DirCount above 0; how many names went into 'sources' does not change the
    // result.
    return ini.ReadInteger(kGlobal, "DirCount", 0) > 0 ? jcUsable : jcInvalid;
}

std::string JobCheckMessage(TJobCheck check, const std::string& job) {
    switch (check) {
    case jcInvalid:
        return SafeFormat(_("The backup task \"%s\" has invalid settings!"), {job}) + "\n" +
               _("The following conditions must be met for TxWatchdog:") + "\n" +
               _("Backup method") + ": " + _("Separate files") + " - " +
               _("Separate directories for drives") + "\n" + _("or") + " " +
               _("Original full directory structure") + ", " +
               _("no FTP, no encryption, no placeholders");
    case jcMissing:
        return _("Task file not found") + ": " + job;
    case jcUnreadable:
        return _("Error reading from backup task") + ": " + job;
    case jcUsable:
        break;
    }
    return {};
}

bool ReadTaskSettings(TMonTask& task, const TTaskDefaults& defaults, const TLogLine& log) {
    auto invalid = [&task, &log](const std::string& line) {
        log(line);
        task.MonStatus = mtInvalid;
        return false;
    };
    // A missing job reports ENOENT through the same path as an unreadable one, so both log the
    // system's error text.
    if (const int code = FileExists(task.BuTask) ? ReadableError(task.BuTask) : ENOENT)
        return invalid(task.BuTask + ": " + SystemErrorText(code));
    const TMemIniFile ini(task.BuTask);
    const std::vector<std::string> sources = SourceValues(ini);
    int position = -1;
    // The first source equal to the task's folder wins, compared without trailing delimiters
    // ("/data/" matches "/data"); its position selects the Dir section for the filters.
    for (size_t n = 0; n < sources.size() && position < 0; ++n)
        if (ExcludeTrailingPathDelimiter(sources[n]) == ExcludeTrailingPathDelimiter(task.Dir))
            position = static_cast<int>(n);
    if (position < 0)
        return invalid(
            SafeFormat(_("Directory \"%s\" not specified in %s!"), {task.Dir, task.BuTask}));
    if (!DirectoryExists(task.Dir))
        return invalid(SafeFormat(_("Directory \"%s\" not found!"), {task.Dir}));
    const std::string dest = ini.ReadString(kGlobal, "Destination", "");
    task.DestDir = dest.empty() ? dest : IncludeTrailingPathDelimiter(dest);
    task.DestMode = ini.ReadInteger(kGlobal, "DestMode", 0);
    task.DrvId = task.DestMode != 0 ? "" : ini.ReadString(kGlobal, "DriveId", defaults.DriveId);
    // Compress is 0 for off, 1 for on and 2 for on as zip; CompressAsZip matters only when
    // Compress is set.
    task.Compress = !ini.ReadBool(kGlobal, "Compress", false)       ? 0
                    : ini.ReadBool(kGlobal, "CompressAsZip", false) ? 2
                                                                    : 1;
    const std::string noComp = ini.ReadString(kGlobal, "NoCompTypes", "");
    // NoCompTypes "#" means an empty list, an absent or empty value means the program default, and
    // anything else is used as written.
    task.NoCompCommaText = noComp == "#" ? "" : noComp.empty() ? defaults.NoCompress : noComp;
    ReadFilters(ini, DirSection(position), task.MonFilter);
    // A task that was invalid becomes enabled again once its settings are read; a disabled task
    // stays disabled.
    if (task.MonStatus == mtInvalid)
        task.MonStatus = mtEnabled;
    return true;
}

} // namespace tx
