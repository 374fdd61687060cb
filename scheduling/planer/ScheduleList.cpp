/*
 * Reads and writes the planer's settings file and checks schedule values against their ranges. The
 * schedule at list index i is read from and written to section ScheduleSection(i), so the index
 * that FindSchedule returns is also the section that WriteScheduleState updates. ScheduleFault
 * checks stored values before a run, and CheckScheduleEdit checks the dialog's values before they
 * enter the list.
 */
#include "scheduling/planer/ScheduleList.h"

#include "formats/FileUtils.h"
#include "formats/SafeFormat.h"
#include "foundation/FileVersionInfo.h"
#include "foundation/IniFileUtils.h"
#include "platform/TextCase.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cstdio>

namespace tx {

namespace {

constexpr const char* kConfig = "Config";

TSchedTask ReadSchedule(const TMemIniFile& ini, const std::string& section) {
    TSchedTask s;
    // Missing keys give the defaults shown. A section without Name takes the section's own name,
    // and a missing NextCycle reads as 0, not started.
    s.SName = ini.ReadString(section, "Name", section);
    s.Task = ini.ReadString(section, "Task", "");
    s.Cycles = ini.ReadInteger(section, "Cycles", 2);
    s.Steps = ini.ReadInteger(section, "Steps", 7);
    s.FirstDay = ini.ReadInteger(section, "FirstDay", 1);
    s.Diff = ini.ReadBool(section, "Differential", true);
    s.NextCyc = ini.ReadInteger(section, "NextCycle", 0);
    s.LastFull = ini.ReadInteger(section, "LastFull", 0);
    s.LastDay = ini.ReadInteger(section, "LastDay", 0);
    s.Silent = ini.ReadBool(section, "Silent", false);
    return s;
}

void WriteProgress(TMemIniFile& ini, const std::string& section, const TSchedTask& s) {
    ini.WriteInteger(section, "NextCycle", s.NextCyc);
    ini.WriteInteger(section, "LastFull", s.LastFull);
    ini.WriteInteger(section, "LastDay", s.LastDay);
}

void WriteSchedule(TMemIniFile& ini, const std::string& section, const TSchedTask& s) {
    ini.WriteString(section, "Name", s.SName);
    ini.WriteString(section, "Task", s.Task);
    ini.WriteInteger(section, "Cycles", s.Cycles);
    ini.WriteInteger(section, "Steps", s.Steps);
    ini.WriteInteger(section, "FirstDay", s.FirstDay);
    ini.WriteBool(section, "Differential", s.Diff);
    WriteProgress(ini, section, s);
    ini.WriteBool(section, "Silent", s.Silent);
}

} // namespace

std::string ScheduleSection(int index) {
    char name[16];
    // The %02d format gives Sched00 .. Sched98 for list indexes 0 .. 98.
    std::snprintf(name, sizeof name, "Sched%02d", index);
    return name;
}

TPlanerSettings ReadPlanerSettings(const std::string& iniName) {
    const TUnicodeIniFile ini = TUnicodeIniFile::CreateForRead(iniName);
    TPlanerSettings settings;
    settings.Top = ini.ReadInteger(kConfig, "Top", -1);
    settings.Left = ini.ReadInteger(kConfig, "Left", -1);
    settings.JobDir = ini.ReadString(kConfig, "JobDir", "");
    // Count is clamped to 0 .. kMaxSchedules, so a negative Count reads no schedules and a larger
    // one reads only the first 99 sections.
    const int count = std::clamp(ini.ReadInteger(kConfig, "Count", 0), 0, kMaxSchedules);
    for (int i = 0; i < count; ++i)
        settings.Schedules.push_back(ReadSchedule(ini, ScheduleSection(i)));
    return settings;
}

void WritePlanerSettings(const std::string& iniName, const TPlanerSettings& settings) {
    TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(iniName, true);
    const TFileVersionInfo info = GetFileVersionInfo();
    ini.WriteProgramInfo("Program", info.InternalName);
    ini.WriteProgramInfo("Version", info.Version);
    // Schedules past kMaxSchedules are not written. Count records the number actually written, so
    // reading the file back gives exactly those schedules.
    const int count = std::min<int>(static_cast<int>(settings.Schedules.size()), kMaxSchedules);
    ini.WriteInteger(kConfig, "Top", settings.Top);
    ini.WriteInteger(kConfig, "Left", settings.Left);
    ini.WriteString(kConfig, "JobDir", settings.JobDir);
    ini.WriteInteger(kConfig, "Count", count);
    for (int i = 0; i < count; ++i)
        WriteSchedule(ini, ScheduleSection(i), settings.Schedules[static_cast<size_t>(i)]);
    ini.UpdateFile();
}

void WriteScheduleState(const std::string& iniName, int index, const TSchedTask& schedule) {
    TUnicodeIniFile ini = TUnicodeIniFile::CreateForWrite(iniName);
    WriteProgress(ini, ScheduleSection(index), schedule);
    ini.UpdateFile();
}

int FindSchedule(const TSchedules& schedules, std::string_view name) {
    for (size_t i = 0; i < schedules.size(); ++i)
        if (SameText(schedules[i].SName, name))
            return static_cast<int>(i);
    return -1;
}

int MaxTotalSteps(int steps) {
    return steps == 7 ? 693 : 999;
}

std::string ScheduleFault(const TSchedTask& s) {
    // The checks run in order and the first failing one gives the text, so cycles and steps are
    // known to be in range before TotalSteps is compared with the maximum.
    if (s.Cycles < 1 || s.Cycles > 499)
        return SafeFormat(_("Number of cycles out of range (%d)"), {s.Cycles});
    if (s.Steps < 2 || s.Steps > 999)
        return SafeFormat(_("Number of steps out of range (%d)"), {s.Steps});
    if (s.TotalSteps() > MaxTotalSteps(s.Steps))
        return SafeFormat(_("The total number of steps exceeds the maximum of %u!"),
                          {MaxTotalSteps(s.Steps)});
    if (s.Weekly() && (s.FirstDay < 1 || s.FirstDay > 7))
        return SafeFormat(_("Invalid first day of the week (%d)"), {s.FirstDay});
    // NextCyc and LastFull may be 0 (not started, no full backup yet) up to the total: 2 cycles of
    // 7 steps allow 0 .. 14.
    if (s.NextCyc < 0 || s.NextCyc > s.TotalSteps() || s.LastFull < 0 ||
        s.LastFull > s.TotalSteps())
        return SafeFormat(_("Step counter beyond the schedule (%d of %d)"),
                          {s.NextCyc, s.TotalSteps()});
    return {};
}

} // namespace tx

namespace tx {

TEditFault CheckScheduleEdit(const TSchedules& schedules, int ownRow, const TSchedTask& edit) {
    if (edit.SName.empty())
        return {efName, _("Please specify a name for this schedule!")};
    const int same = FindSchedule(schedules, edit.SName);
    // Add passes ownRow -1, so any existing name clashes. Replace ignores a match on its own row,
    // so a change of the name's case alone is accepted.
    if (same >= 0 && same != ownRow)
        return {efName, _("Please select a unique name for this schedule!")};
    if (edit.Task.empty() || !FileExists(edit.Task))
        return {efTask, _("Please select a valid backup task!")};
    const int maximum = MaxTotalSteps(edit.Steps);
    // A weekly schedule points at the cycles field and others at the steps field. For example, 100
    // weekly cycles give 700 steps, which is above 693.
    if (edit.Cycles < 1 || edit.Steps < 2 || edit.TotalSteps() > maximum)
        return {edit.Weekly() ? efCycles : efSteps,
                SafeFormat(_("The total number of steps exceeds the maximum of %u!"),
                           {static_cast<unsigned>(edit.Weekly() ? 693 : 999)})};
    return {};
}

} // namespace tx
