/*
 * Converts a task definition to a TXmlNode tree and back. Writing builds nodes with Add and
 * serializes them with WriteXml; reading parses with ParseXml and walks the children by name.
 * Numeric codes for triggers, actions, logon types and instance policies map to element names or
 * text through the tables and switch functions here. Bit masks for days, weeks and months become
 * lists of child elements. Empty text fields are left out on write; booleans are always written,
 * and on read a missing element takes a fallback chosen per field.
 */
#include "scheduling/TaskXml.h"

#include "scheduling/XmlLite.h"

#include <array>
#include <cstdlib>

namespace tx {

namespace {

// The index is the bit number in DaysOfWeek: bit 0 is Sunday and bit 6 is Saturday. Reading and
// writing use the same order.
constexpr std::array kDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                               "Thursday", "Friday", "Saturday"};
// Bit 0 of MonthsOfYear is January, up to bit 11 for December.
constexpr std::array kMonthNames{"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};
// The position in this list is the LogonType value. Writing takes the value modulo 7, and reading
// maps unknown text to 0.
constexpr std::array kLogonTypes{"None",
                                 "Password",
                                 "S4U",
                                 "InteractiveToken",
                                 "Group",
                                 "ServiceAccount",
                                 "InteractiveTokenOrPassword"};
// The position is the MultipleInstancesPolicy value. Writing keeps only the low two bits, and
// reading maps unknown text to 2.
constexpr std::array kInstancePolicies{"Parallel", "Queue", "IgnoreNew", "StopExisting"};
constexpr const char* kNamespace = "http://schemas.microsoft.com/windows/2004/02/mit/task";

// Types 2 to 5 share one element and are told apart by their schedule child, which TriggerTypeOf
// reads back. Type 10 and any other value not listed fall to "CustomTrigger".
const char* TriggerElement(int type) {
    switch (type) {
    case 0:
        return "EventTrigger";
    case 1:
        return "TimeTrigger";
    case 2:
    case 3:
    case 4:
    case 5:
        return "CalendarTrigger";
    case 6:
        return "IdleTrigger";
    case 7:
        return "RegistrationTrigger";
    case 8:
        return "BootTrigger";
    case 9:
        return "LogonTrigger";
    case 11:
        return "SessionStateChangeTrigger";
    default:
        return "CustomTrigger";
    }
}

// Any type other than 5, 6 and 7 is written as an Exec element.
const char* ActionElement(int type) {
    switch (type) {
    case 5:
        return "ComHandler";
    case 6:
        return "SendEmail";
    case 7:
        return "ShowMessage";
    default:
        return "Exec";
    }
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

// Leaves the element out when the text is empty, so no empty element is written.
void AddIf(TXmlNode& node, const char* name, const std::string& text) {
    if (!text.empty())
        node.Add(name, text);
}

// One empty element per set bit, named after the bit ("<Monday />").
template <size_t N>
void AddBits(TXmlNode& parent, const char* listName, uint32_t bits,
             const std::array<const char*, N>& names) {
    // The list element is added even when no bit is set, so an empty mask gives an empty list. For
    // example, DaysOfWeek 0x22 adds Monday and Friday.
    TXmlNode& list = parent.Add(listName);
    for (size_t i = 0; i < N; ++i)
        if (bits & (1u << i))
            list.Add(names[i]);
}

// Bit i gives an item with the text i+1, so bits 0x5 give "1" and "3". When last is set, a further
// "Last" item is added after the numbers.
void AddNumbers(TXmlNode& parent, const char* listName, const char* itemName, uint32_t bits,
                int count, bool last) {
    TXmlNode& list = parent.Add(listName);
    for (int i = 0; i < count; ++i)
        if (bits & (1u << i))
            list.Add(itemName, std::to_string(i + 1));
    if (last)
        list.Add(itemName, "Last");
}

// Adds the schedule child that matches type 2 (by day), 3 (by week), 4 (by month) or 5 (by day of
// week in a month). Other types get no schedule child.
void WriteSchedule(TXmlNode& node, const TTriggerObj& t) {
    switch (t.Type) {
    case 2:
        node.Add("ScheduleByDay").Add("DaysInterval", std::to_string(t.DaysInterval));
        break;
    case 3: {
        TXmlNode& week = node.Add("ScheduleByWeek");
        week.Add("WeeksInterval", std::to_string(t.WeeksInterval));
        AddBits(week, "DaysOfWeek", static_cast<uint32_t>(t.DaysOfWeek), kDayNames);
        break;
    }
    case 4: {
        TXmlNode& month = node.Add("ScheduleByMonth");
        AddNumbers(month, "DaysOfMonth", "Day", t.DaysOfMonth, 31, t.RunOnLastDayOfMonth);
        AddBits(month, "Months", static_cast<uint32_t>(t.MonthsOfYear), kMonthNames);
        break;
    }
    case 5: {
        TXmlNode& dow = node.Add("ScheduleByMonthDayOfWeek");
        // Only the low four bits are numbered weeks 1 to 4. Bit 0x10 or RunOnLastWeekOfMonth adds
        // "Last". For example, WeeksOfMonth 0x13 gives Week 1, Week 2 and Last.
        AddNumbers(dow, "Weeks", "Week", static_cast<uint32_t>(t.WeeksOfMonth) & 0xF, 4,
                   t.RunOnLastWeekOfMonth || (t.WeeksOfMonth & 0x10));
        AddBits(dow, "DaysOfWeek", static_cast<uint32_t>(t.DaysOfWeek), kDayNames);
        AddBits(dow, "Months", static_cast<uint32_t>(t.MonthsOfYear), kMonthNames);
        break;
    }
    default:
        break;
    }
}

void WriteTrigger(TXmlNode& triggers, const TTriggerObj& t) {
    TXmlNode& node = triggers.Add(TriggerElement(t.Type));
    if (!t.Id.empty())
        node.Attributes.emplace_back("id", t.Id);
    // Repetition is written only when an interval is set. StopAtDurationEnd is then always
    // present, so reading it back never needs its fallback.
    if (!t.RepInterval.empty()) {
        TXmlNode& repetition = node.Add("Repetition");
        repetition.Add("Interval", t.RepInterval);
        AddIf(repetition, "Duration", t.RepDuration);
        repetition.Add("StopAtDurationEnd", Bool(t.StopAtDurationEnd));
    }
    AddIf(node, "StartBoundary", t.StartBoundary);
    AddIf(node, "EndBoundary", t.EndBoundary);
    AddIf(node, "ExecutionTimeLimit", t.ExecutionTimeLimit);
    node.Add("Enabled", Bool(t.Enabled));
    if (t.Type == 0)
        AddIf(node, "Subscription", t.Subscription);
    if (t.Type == 9)
        AddIf(node, "UserId", t.UserId);
    // Delay is written only for types 0, 7, 8 and 9, and RandomDelay only for types 1 to 5. For
    // any other type the field is dropped even when it is set.
    if (t.Type == 0 || t.Type == 7 || t.Type == 8 || t.Type == 9)
        AddIf(node, "Delay", t.Delay);
    if (t.Type >= 1 && t.Type <= 5)
        AddIf(node, "RandomDelay", t.RandomDelay);
    WriteSchedule(node, t);
}

void WriteSettings(TXmlNode& root, const TSettingsObj& s) {
    TXmlNode& node = root.Add("Settings");
    // Masking with 3 keeps the index inside the four-entry table for any value.
    node.Add("MultipleInstancesPolicy",
             kInstancePolicies[static_cast<size_t>(s.MultipleInstancesPolicy) & 3]);
    node.Add("DisallowStartIfOnBatteries", Bool(s.DisallowStartIfOnBatteries));
    node.Add("StopIfGoingOnBatteries", Bool(s.StopIfGoingOnBatteries));
    node.Add("AllowHardTerminate", Bool(s.AllowHardTerminate));
    node.Add("StartWhenAvailable", Bool(s.StartWhenAvailable));
    node.Add("RunOnlyIfNetworkAvailable", Bool(s.RunOnlyIfNetworkAvailable));
    TXmlNode& idle = node.Add("IdleSettings");
    AddIf(idle, "Duration", s.Idle.IdleDuration);
    AddIf(idle, "WaitTimeout", s.Idle.WaitTimeout);
    idle.Add("StopOnIdleEnd", Bool(s.Idle.StopOnIdleEnd));
    idle.Add("RestartOnIdle", Bool(s.Idle.RestartOnIdle));
    node.Add("AllowStartOnDemand", Bool(s.AllowDemandStart));
    node.Add("Enabled", Bool(s.Enabled));
    node.Add("Hidden", Bool(s.Hidden));
    node.Add("RunOnlyIfIdle", Bool(s.RunOnlyIfIdle));
    node.Add("WakeToRun", Bool(s.WakeToRun));
    AddIf(node, "ExecutionTimeLimit", s.ExecutionTimeLimit);
    AddIf(node, "DeleteExpiredTaskAfter", s.DeleteExpiredTaskAfter);
    node.Add("Priority", std::to_string(s.Priority));
    // RestartOnFailure appears only when a count or an interval is set. A definition with neither
    // writes no such element and reads back with whatever TSettingsObj starts with.
    if (s.RestartCount > 0 || !s.RestartInterval.empty()) {
        TXmlNode& restart = node.Add("RestartOnFailure");
        AddIf(restart, "Interval", s.RestartInterval);
        restart.Add("Count", std::to_string(s.RestartCount));
    }
}

// --- reading ---

bool ReadBool(const TXmlNode& node, const char* name, bool fallback) {
    // Only "true" and "1" count as true. Any other text, including "True", reads as false, and a
    // missing element gives fallback.
    const TXmlNode* child = node.Child(name);
    if (!child)
        return fallback;
    return child->Text == "true" || child->Text == "1";
}

int ReadInt(const TXmlNode& node, const char* name, int fallback) {
    const TXmlNode* child = node.Child(name);
    // Text that is not a number reads as 0 through atoi, not as fallback.
    return child ? std::atoi(child->Text.c_str()) : fallback;
}

template <size_t N> int IndexOf(const std::array<const char*, N>& names, const std::string& text) {
    for (size_t i = 0; i < N; ++i)
        if (text == names[i])
            return static_cast<int>(i);
    return -1;
}

template <size_t N>
uint32_t ReadBits(const TXmlNode* list, const std::array<const char*, N>& names) {
    uint32_t bits = 0;
    // Names that are not in the table are ignored, and a missing list gives 0.
    if (list)
        for (const auto& item : list->Children)
            if (int index = IndexOf(names, item->Name); index >= 0)
                bits |= 1u << index;
    return bits;
}

// Numbered items ("1" .. count) and "Last".
uint32_t ReadNumbers(const TXmlNode* list, int count, bool& last) {
    // last is only ever set to true here and never cleared, so the caller's value stays when no
    // "Last" item appears.
    uint32_t bits = 0;
    if (!list)
        return 0;
    for (const auto& item : list->Children) {
        if (item->Text == "Last") {
            last = true;
            continue;
        }
        const int n = std::atoi(item->Text.c_str());
        // Numbers outside 1..count are dropped, including non-numeric text, which atoi reads as 0.
        // For example, "3" sets bit 2.
        if (n >= 1 && n <= count)
            bits |= 1u << (n - 1);
    }
    return bits;
}

int TriggerTypeOf(const TXmlNode& node) {
    static const std::array<const char*, 12> elements{"EventTrigger",
                                                      "TimeTrigger",
                                                      "",
                                                      "",
                                                      "",
                                                      "",
                                                      "IdleTrigger",
                                                      "RegistrationTrigger",
                                                      "BootTrigger",
                                                      "LogonTrigger",
                                                      "",
                                                      "SessionStateChangeTrigger"};
    // A CalendarTrigger maps back to 3, 4 or 5 by which schedule child it holds, checked in that
    // order, and to 2 when it holds none of them.
    if (node.Name == "CalendarTrigger") {
        if (node.Child("ScheduleByWeek"))
            return 3;
        if (node.Child("ScheduleByMonth"))
            return 4;
        if (node.Child("ScheduleByMonthDayOfWeek"))
            return 5;
        return 2;
    }
    // Other elements map to their position in the table, which matches TriggerElement. An unknown
    // name gives 12.
    const int index = IndexOf(elements, node.Name);
    return index >= 0 ? index : 12;
}

// Each schedule child that is present is read on its own, so a trigger holding several of them
// takes fields from all. DaysOfWeek and MonthsOfYear can each be set twice, and the later block
// wins.
void ReadSchedule(const TXmlNode& node, TTriggerObj& t) {
    if (const TXmlNode* day = node.Child("ScheduleByDay"))
        t.DaysInterval = ReadInt(*day, "DaysInterval", 1);
    if (const TXmlNode* week = node.Child("ScheduleByWeek")) {
        t.WeeksInterval = ReadInt(*week, "WeeksInterval", 1);
        t.DaysOfWeek = static_cast<int>(ReadBits(week->Child("DaysOfWeek"), kDayNames));
    }
    if (const TXmlNode* month = node.Child("ScheduleByMonth")) {
        t.DaysOfMonth = ReadNumbers(month->Child("DaysOfMonth"), 31, t.RunOnLastDayOfMonth);
        t.MonthsOfYear = static_cast<int>(ReadBits(month->Child("Months"), kMonthNames));
    }
    if (const TXmlNode* dow = node.Child("ScheduleByMonthDayOfWeek")) {
        t.WeeksOfMonth =
            static_cast<int>(ReadNumbers(dow->Child("Weeks"), 4, t.RunOnLastWeekOfMonth));
        // Mirrors WriteSchedule: the "Last" week is kept both as the flag and as bit 0x10 of
        // WeeksOfMonth.
        if (t.RunOnLastWeekOfMonth)
            t.WeeksOfMonth |= 0x10;
        t.DaysOfWeek = static_cast<int>(ReadBits(dow->Child("DaysOfWeek"), kDayNames));
        t.MonthsOfYear = static_cast<int>(ReadBits(dow->Child("Months"), kMonthNames));
    }
}

std::shared_ptr<TTriggerObj> ReadTrigger(const TXmlNode& node) {
    auto t = std::make_shared<TTriggerObj>();
    t->Type = TriggerTypeOf(node);
    t->Id = node.Attribute("id");
    // A trigger without an Enabled element counts as enabled.
    t->Enabled = ReadBool(node, "Enabled", true);
    t->StartBoundary = node.ChildText("StartBoundary");
    t->EndBoundary = node.ChildText("EndBoundary");
    t->ExecutionTimeLimit = node.ChildText("ExecutionTimeLimit");
    if (const TXmlNode* repetition = node.Child("Repetition")) {
        t->RepInterval = repetition->ChildText("Interval");
        t->RepDuration = repetition->ChildText("Duration");
        t->StopAtDurationEnd = ReadBool(*repetition, "StopAtDurationEnd", false);
    }
    t->RandomDelay = node.ChildText("RandomDelay");
    t->Delay = node.ChildText("Delay");
    t->UserId = node.ChildText("UserId");
    t->Subscription = node.ChildText("Subscription");
    ReadSchedule(node, *t);
    return t;
}

void ReadSettings(const TXmlNode& node, TSettingsObj& s) {
    const int policy = IndexOf(kInstancePolicies, node.ChildText("MultipleInstancesPolicy"));
    s.MultipleInstancesPolicy = policy >= 0 ? policy : 2;
    s.DisallowStartIfOnBatteries = ReadBool(node, "DisallowStartIfOnBatteries", true);
    s.StopIfGoingOnBatteries = ReadBool(node, "StopIfGoingOnBatteries", true);
    s.AllowHardTerminate = ReadBool(node, "AllowHardTerminate", true);
    s.StartWhenAvailable = ReadBool(node, "StartWhenAvailable", false);
    s.RunOnlyIfNetworkAvailable = ReadBool(node, "RunOnlyIfNetworkAvailable", false);
    if (const TXmlNode* idle = node.Child("IdleSettings")) {
        s.Idle.IdleDuration = idle->ChildText("Duration");
        s.Idle.WaitTimeout = idle->ChildText("WaitTimeout");
        s.Idle.StopOnIdleEnd = ReadBool(*idle, "StopOnIdleEnd", true);
        s.Idle.RestartOnIdle = ReadBool(*idle, "RestartOnIdle", false);
    }
    s.AllowDemandStart = ReadBool(node, "AllowStartOnDemand", true);
    s.Enabled = ReadBool(node, "Enabled", true);
    s.Hidden = ReadBool(node, "Hidden", false);
    s.RunOnlyIfIdle = ReadBool(node, "RunOnlyIfIdle", false);
    s.WakeToRun = ReadBool(node, "WakeToRun", false);
    // A missing ExecutionTimeLimit reads as "PT72H". The other text settings are read through
    // ChildText without a fallback.
    s.ExecutionTimeLimit = node.ChildText("ExecutionTimeLimit", "PT72H");
    s.DeleteExpiredTaskAfter = node.ChildText("DeleteExpiredTaskAfter");
    s.Priority = ReadInt(node, "Priority", 7);
    if (const TXmlNode* restart = node.Child("RestartOnFailure")) {
        s.RestartInterval = restart->ChildText("Interval");
        s.RestartCount = ReadInt(*restart, "Count", 0);
    }
}

std::shared_ptr<TActionObj> ReadAction(const TXmlNode& node) {
    auto a = std::make_shared<TActionObj>();
    // Elements other than these three, Exec included, leave Type at the value TActionObj sets.
    if (node.Name == "ComHandler")
        a->Type = 5;
    else if (node.Name == "SendEmail")
        a->Type = 6;
    else if (node.Name == "ShowMessage")
        a->Type = 7;
    a->Id = node.Attribute("id");
    // Only Command, Arguments and WorkingDirectory are read, the same three fields DefinitionToXml
    // writes for each action.
    a->Path = node.ChildText("Command");
    a->Arguments = node.ChildText("Arguments");
    a->WorkingDirectory = node.ChildText("WorkingDirectory");
    return a;
}

// Turns "1.N" into N, so "1.4" gives 4. Text shorter than three characters, or not starting with
// "1.", gives 2, and "1.x" gives 0 through atoi.
int VersionToCompatibility(const std::string& version) {
    if (version.size() < 3 || version.compare(0, 2, "1.") != 0)
        return 2;
    return std::atoi(version.c_str() + 2);
}

} // namespace

std::string DefinitionToXml(const TTaskDefinition& d) {
    TXmlNode root;
    root.Name = "Task";
    // The version is built as "1." plus Compatibility, the form VersionToCompatibility parses
    // back.
    root.Attributes.emplace_back("version", "1." + std::to_string(d.Settings.Compatibility));
    root.Attributes.emplace_back("xmlns", kNamespace);
    TXmlNode& info = root.Add("RegistrationInfo");
    AddIf(info, "Date", d.Date);
    AddIf(info, "Author", d.Author);
    AddIf(info, "Description", d.Description);
    AddIf(info, "Documentation", d.Documentation);
    TXmlNode& triggers = root.Add("Triggers");
    for (const auto& trigger : d.Triggers)
        WriteTrigger(triggers, *trigger);
    TXmlNode& principal = root.Add("Principals").Add("Principal");
    // An empty PrincipalId is written as "Author", so it reads back as "Author" and not as empty.
    principal.Attributes.emplace_back("id", d.PrincipalId.empty() ? "Author" : d.PrincipalId);
    AddIf(principal, "UserId", d.UserId);
    AddIf(principal, "GroupId", d.GroupId);
    AddIf(principal, "DisplayName", d.DisplayName);
    // Taking LogonType modulo 7 keeps the index inside the table. For example, a value of 8 writes
    // "Password".
    principal.Add("LogonType", kLogonTypes[static_cast<size_t>(d.LogonType) % 7]);
    principal.Add("RunLevel", d.HighestRunLevel ? "HighestAvailable" : "LeastPrivilege");
    WriteSettings(root, d.Settings);
    AddIf(root, "Data", d.Data);
    TXmlNode& actions = root.Add("Actions");
    // Context is always "Author", whatever PrincipalId holds, and XmlToDefinition does not read it
    // back.
    actions.Attributes.emplace_back("Context", "Author");
    for (const auto& action : d.Actions) {
        TXmlNode& node = actions.Add(ActionElement(action->Type));
        if (!action->Id.empty())
            node.Attributes.emplace_back("id", action->Id);
        AddIf(node, "Command", action->Path);
        AddIf(node, "Arguments", action->Arguments);
        AddIf(node, "WorkingDirectory", action->WorkingDirectory);
    }
    return WriteXml(root);
}

HResult XmlToDefinition(const std::string& xml, TTaskDefinition& definition, std::string& detail) {
    auto root = ParseXml(xml, detail);
    if (!root)
        return kSchedMalformedXml;
    if (root->Name != "Task") {
        detail = "the root element is not Task";
        return kSchedMalformedXml;
    }
    // The definition is built in a local and moved out only at the end, so any early return leaves
    // the caller's definition as it was.
    TTaskDefinition d;
    // ReadSettings does not touch Compatibility, so this value survives the Settings step below.
    d.Settings.Compatibility = VersionToCompatibility(root->Attribute("version"));
    if (const TXmlNode* info = root->Child("RegistrationInfo")) {
        d.Date = info->ChildText("Date");
        d.Author = info->ChildText("Author");
        d.Description = info->ChildText("Description");
        d.Documentation = info->ChildText("Documentation");
    }
    if (const TXmlNode* triggers = root->Child("Triggers"))
        for (const auto& node : triggers->Children)
            d.Triggers.push_back(ReadTrigger(*node));
    const TXmlNode* principals = root->Child("Principals");
    // Only the one Principal that Child finds is read.
    if (const TXmlNode* principal = principals ? principals->Child("Principal") : nullptr) {
        d.PrincipalId = principal->Attribute("id");
        d.UserId = principal->ChildText("UserId");
        d.GroupId = principal->ChildText("GroupId");
        d.DisplayName = principal->ChildText("DisplayName");
        const int logon = IndexOf(kLogonTypes, principal->ChildText("LogonType"));
        d.LogonType = logon >= 0 ? logon : 0;
        // Any RunLevel other than "HighestAvailable", or none at all, reads as least privilege.
        d.HighestRunLevel = principal->ChildText("RunLevel") == "HighestAvailable";
    }
    // Without a Settings element, the settings keep the defaults of TSettingsObj, not the
    // fallbacks inside ReadSettings.
    if (const TXmlNode* settings = root->Child("Settings"))
        ReadSettings(*settings, d.Settings);
    d.Data = root->ChildText("Data");
    if (const TXmlNode* actions = root->Child("Actions"))
        for (const auto& node : actions->Children)
            d.Actions.push_back(ReadAction(*node));
    definition = std::move(d);
    return kSchedOk;
}

} // namespace tx
