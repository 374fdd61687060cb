// The wizard's schedule page: its defaults, a trigger read into it, and written back.

#include "scheduling/planer/windows/TaskSchedDlg.h"

#include "dialogs/MsgDialogs.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/planer/TriggerValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <cmath>

namespace tx {

namespace {

// TDateTime values count days, so a span in seconds is divided by this to become a day fraction;
// 86399 seconds gives 86399/86400, one second before midnight.
constexpr double kSecondsPerDay = 86400.0;

// Packs the check states into a mask with bit i for row i; with rows 0 and 2 checked the result is
// 1 + 4 = 5, and an empty or unchecked list gives 0.
int ListBits(const QListWidget* list) {
    int bits = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            bits |= 1 << i;
    return bits;
}

// Reverse of ListBits: row i is checked exactly when bit i is set, so a mask of 1 checks only the
// first row; bits past the last row are ignored.
void ShowListBits(QListWidget* list, int64_t bits) {
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState((bits >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// A positive delay is split by DelayInUnit into unit, value and maximum, with the box checked.
// Otherwise the box is cleared and 30 is shown in tuSeconds with a maximum of 599. The unit is set
// first because the step and tooltip read it, and the maximum is set before the value so the value
// is not clamped to the old range.
void TTaskScheduleDialog::ShowDelay(QCheckBox* box, QSpinBox* spin, QComboBox* unit,
                                    int64_t seconds) {
    const TUnitValue shown = DelayInUnit(static_cast<int>(seconds));
    box->setChecked(seconds > 0);
    unit->setCurrentIndex(seconds > 0 ? shown.Unit : tuSeconds);
    spin->setMaximum(seconds > 0 ? shown.Maximum : 599);
    spin->setSingleStep(UnitStep(static_cast<TTimeUnit>(unit->currentIndex())));
    spin->setValue(seconds > 0 ? shown.Value : 30);
    spin->setToolTip(QString::fromStdString(_("Number of ")) + unit->currentText());
}

// Unchecked means no delay (0). Otherwise the spin value is widened to 64 bits and multiplied by
// the unit's UnitSeconds, so 5 in a unit worth 60 seconds gives 300.
int64_t TTaskScheduleDialog::ReadDelay(const QCheckBox* box, const QSpinBox* spin,
                                       const QComboBox* unit) const {
    return box->isChecked()
               ? int64_t{spin->value()} * UnitSeconds(static_cast<TTimeUnit>(unit->currentIndex()))
               : 0;
}

// Puts every page control into its default state. FillFromTrigger starts from this, so fields a
// trigger kind does not set never keep values from a previously shown trigger.
void TTaskScheduleDialog::ResetControls() {
    const LocalDateTime now = DecodeDateTime(NowDateTime());
    cbEnabled->setChecked(true);
    dtpDate->setDate(QDate(now.year, now.month, now.day));
    dtpTime->setTime(QTime(now.hour, now.minute, now.second));
    rbEveryDay->setChecked(true);
    reDays->setValue(2);
    reDays->setEnabled(false);
    AdvSet = TAdvancedSettings{};
    AdvSet.EndDate = NowDateTime();
    ActErr = 0;
    // ShowDelay checks the box for any positive delay, so the box is cleared afterwards: the
    // 30-second default is offered but not applied.
    ShowDelay(cbRandom, reRandom, cbxRandomUnit, 30);
    cbRandom->setChecked(false);
    cbActivate->setChecked(true);
    ShowDelay(cbDelay, reDelay, cbxDelayUnit, 30);
    cbDelay->setChecked(false);
    reWeeks->setValue(1);
    for (int day = 0; day < 7; ++day)
        cbWeekday[day]->setChecked(day == 0);
    rbDays->setChecked(true);
    clbDays->setEnabled(true);
    clbWeeks->setEnabled(false);
    clbWeekdays->setEnabled(false);
    // A mask of 1 checks only the first entry of each monthly list.
    ShowListBits(clbDays, 1);
    ShowListBits(clbWeeks, 1);
    ShowListBits(clbWeekdays, 1);
    for (QCheckBox* box : cbMonth)
        box->setChecked(true);
    wut = kDefaultWakeQuery;
    rgCycle->setCurrentIndex(0);
}

// Reads the edited trigger; false (after telling the user) for kinds the editor cannot show.
bool TTaskScheduleDialog::FillFromTrigger() {
    ResetControls();
    // A negative index stands for a trigger not yet created; the defaults stay as they are.
    if (FTrigger < 0) {
        laTrigger->setText(QString::fromStdString(_("New schedule")));
        return true;
    }
    TWinTaskTrigger& t = FTaskDef->Triggers(FTrigger);
    laTrigger->setText(QString::fromStdString(TriggerOrdinal(FTrigger + 1) + _("Schedule")));
    const TWinTaskTriggerType kind = t.TriggerType();
    // Only these kinds have a page in the editor; a logon trigger counts only when it names a
    // user.
    const bool known = kind == ttEvent || kind == ttTime || kind == ttDaily || kind == ttWeekly ||
                       kind == ttMonthly || kind == ttMonthlyDow ||
                       (kind == ttLogon && !t.LogonUserId().empty());
    if (!known) {
        ErrorMessage(this, SafeFormat(_("The trigger mode \"%s\" is not supported by Tresorix.\r\n"
                                        "Please use the Windows Task Scheduler for editing!"),
                                      {t.TriggerTypeAsString()}));
        return false;
    }
    const TDateTime now = NowDateTime();
    // A missing start (0 or less) is replaced by the current time cut down to the minute: with
    // 1440 minutes a day, floor(now * 1440) / 1440 drops the seconds.
    const TDateTime start = t.StartTime() > 0 ? t.StartTime() : std::floor(now * 1440.0) / 1440.0;
    const LocalDateTime s = DecodeDateTime(start);
    dtpDate->setDate(QDate(s.year, s.month, s.day));
    dtpTime->setTime(QTime(s.hour, s.minute, s.second));
    cbEnabled->setChecked(t.Enabled());
    // An end time counts only when it lies in the future, and is then moved to the last second of
    // its day. Otherwise UseEndDate stays false and the end date becomes the task's date plus 366
    // days less one second.
    AdvSet.UseEndDate = t.EndTime() > now;
    AdvSet.EndDate = AdvSet.UseEndDate ? std::floor(t.EndTime()) + 86399.0 / kSecondsPerDay
                                       : FTaskDef->Date() + 366.0 - 1.0 / kSecondsPerDay;
    AdvSet.RepeatTask = t.Interval() != 0;
    if (AdvSet.RepeatTask) {
        // Seconds become whole minutes by truncation: 150 seconds shows as 2.
        AdvSet.MinutesInterval = static_cast<int>(t.Interval() / 60);
        AdvSet.MinutesDuration = static_cast<int>(t.Duration() / 60);
    }
    AdvSet.StopEndDuration = t.StopAtDurationEnd();
    AdvSet.UseLimit = t.ExecutionTimeLimit() != 0;
    if (AdvSet.UseLimit)
        AdvSet.MinutesLimit = static_cast<int>(t.ExecutionTimeLimit() / 60);
    // Cycle page indices are 0 daily, 1 weekly, 2 monthly, 3 ttTime, 4 logon and 5 event, the same
    // mapping ChosenKind reads back.
    switch (kind) {
    case ttEvent:
        rgCycle->setCurrentIndex(5);
        wut = t.Subscription();
        // A positive start time sets the activate box; SaveTriggerKind writes a start of 0 when
        // the box is cleared.
        cbActivate->setChecked(t.StartTime() > 0);
        ShowDelay(cbDelay, reDelay, cbxDelayUnit, t.Delay());
        break;
    case ttTime:
        rgCycle->setCurrentIndex(3);
        ShowDelay(cbRandom, reRandom, cbxRandomUnit, t.RandomDelay());
        break;
    case ttDaily:
        rgCycle->setCurrentIndex(0);
        (t.DaysInterval() <= 1 ? rbEveryDay : rbEvery)->setChecked(true);
        if (t.DaysInterval() > 1)
            reDays->setValue(t.DaysInterval());
        break;
    case ttWeekly:
        rgCycle->setCurrentIndex(1);
        reWeeks->setValue(t.WeeksInterval());
        for (int day = 0; day < 7; ++day)
            cbWeekday[day]->setChecked((SundayFirstToMondayFirst(t.DaysOfWeek()) >> day) & 1);
        break;
    case ttMonthly:
    case ttMonthlyDow:
        rgCycle->setCurrentIndex(2);
        (kind == ttMonthly ? rbDays : rbOn)->setChecked(true);
        // Passing through uint32_t keeps a set top bit from being sign-extended into the upper
        // half of the 64-bit mask.
        ShowListBits(clbDays, static_cast<uint32_t>(t.DaysOfMonth()));
        ShowListBits(clbWeeks, t.WeeksOfMonth());
        ShowListBits(clbWeekdays, SundayFirstToMondayFirst(t.DaysOfWeek()));
        for (int month = 0; month < 12; ++month)
            cbMonth[month]->setChecked((t.MonthsOfYear() >> month) & 1);
        break;
    // Only ttLogon gets here, because unknown kinds returned earlier.
    default:
        rgCycle->setCurrentIndex(4);
        cbActivate->setChecked(t.StartTime() > 0);
        ShowDelay(cbDelay, reDelay, cbxDelayUnit, t.Delay());
        laLogonUser->setText(QString::fromStdString(t.LogonUserId()));
        break;
    }
    return true;
}

// Index 2 splits by radio button: rbDays gives ttMonthly, otherwise ttMonthlyDow; every index
// above 4 falls back to ttEvent.
TWinTaskTriggerType TTaskScheduleDialog::ChosenKind() const {
    switch (rgCycle->currentIndex()) {
    case 0:
        return ttDaily;
    case 1:
        return ttWeekly;
    case 2:
        return rbDays->isChecked() ? ttMonthly : ttMonthlyDow;
    case 3:
        return ttTime;
    case 4:
        return ttLogon;
    default:
        return ttEvent;
    }
}

void TTaskScheduleDialog::SaveTrigger() {
    const TWinTaskTriggerType kind = ChosenKind();
    // A change of kind deletes the old trigger and appends a new one at the end. If the deletion
    // fails, the error is shown and the existing trigger is written in place.
    if (FTrigger >= 0 && FTaskDef->Triggers(FTrigger).TriggerType() != kind) {
        if (FTaskDef->DeleteTrigger(FTrigger))
            FTrigger = -1;
        else
            ErrorMessage(this, SafeFormat(_("Could not delete trigger (%u)\r\nTask: "),
                                          {static_cast<unsigned>(FTrigger + 1)}) +
                                   FTaskName);
    }
    if (FTrigger < 0) {
        FTaskDef->NewTrigger(kind);
        FTrigger = FTaskDef->TriggerCount() - 1;
    }
    SaveTriggerKind(FTaskDef->Triggers(FTrigger), kind);
}

void TTaskScheduleDialog::SaveTriggerKind(TWinTaskTrigger& t, TWinTaskTriggerType kind) {
    const QDate date = dtpDate->date();
    const QTime time = dtpTime->time();
    // The start is the chosen date at midnight plus the time of day in seconds, passed through
    // RoundToMinute and converted to a day fraction.
    const TDateTime start = EncodeDateTime({date.year(), date.month(), date.day(), 0, 0, 0}) +
                            RoundToMinute(time.msecsSinceStartOfDay() / 1000) / kSecondsPerDay;
    t.SetEnabled(cbEnabled->isChecked());
    // No end date is stored as 0. An end not after the start is moved to one minute past it, so a
    // 10:00 start with a 9:00 end on that day ends at 10:01.
    t.SetEndTime(!AdvSet.UseEndDate       ? 0
                 : AdvSet.EndDate > start ? AdvSet.EndDate
                                          : start + 60.0 / kSecondsPerDay);
    t.SetStopAtDurationEnd(AdvSet.StopEndDuration);
    t.SetDuration(AdvSet.RepeatTask ? AdvSet.MinutesDuration * 60 : 0);
    t.SetInterval(AdvSet.RepeatTask ? AdvSet.MinutesInterval * 60 : 0);
    t.SetExecutionTimeLimit(AdvSet.UseLimit ? AdvSet.MinutesLimit * 60 : 0);
    // Bit day stands for cbWeekday[day] and bit month for cbMonth[month], mirroring
    // FillFromTrigger.
    int weekdays = 0;
    for (int day = 0; day < 7; ++day)
        weekdays |= cbWeekday[day]->isChecked() ? 1 << day : 0;
    int months = 0;
    for (int month = 0; month < 12; ++month)
        months |= cbMonth[month]->isChecked() ? 1 << month : 0;
    const bool event = kind == ttEvent || kind == ttLogon;
    // Only event and logon triggers may go without a start time; every other kind always gets the
    // start from the page.
    t.SetStartTime(event && !cbActivate->isChecked() ? 0 : start);
    switch (kind) {
    case ttTime:
        t.SetRandomDelay(ReadDelay(cbRandom, reRandom, cbxRandomUnit));
        break;
    case ttDaily:
        t.SetDaysInterval(rbEveryDay->isChecked() ? 1 : reDays->value());
        break;
    case ttWeekly:
        t.SetWeeksInterval(reWeeks->value());
        // An empty selection falls back to a mask of 1, the first checkbox or list row, so the
        // weekly and monthly kinds always keep at least one day, week and month.
        t.SetDaysOfWeek(MondayFirstToSundayFirst(weekdays != 0 ? weekdays : 1));
        break;
    case ttMonthly:
        t.SetDaysOfMonth(ListBits(clbDays) != 0 ? ListBits(clbDays) : 1);
        t.SetMonthsOfYear(months != 0 ? months : 1);
        break;
    case ttMonthlyDow:
        t.SetWeeksOfMonth(ListBits(clbWeeks) != 0 ? ListBits(clbWeeks) : 1);
        t.SetDaysOfWeek(
            MondayFirstToSundayFirst(ListBits(clbWeekdays) != 0 ? ListBits(clbWeekdays) : 1));
        t.SetMonthsOfYear(months != 0 ? months : 1);
        break;
    case ttEvent:
        t.SetSubscription(wut);
        t.SetDelay(ReadDelay(cbDelay, reDelay, cbxDelayUnit));
        break;
    default:
        t.SetLogonUserId(edUser->text().toStdString());
        t.SetDelay(ReadDelay(cbDelay, reDelay, cbxDelayUnit));
        break;
    }
}

} // namespace tx
