/*
 * Dialog for a trigger's advanced settings. The constructor copies the settings, builds the
 * controls and then shows the copy. Settings() reads every control back into a new copy, and
 * ExecuteAdvancedScheduleDialog writes that copy to the caller only after OK. Minute values are
 * shown in hours, minutes or days through MinutesInUnit and LimitInUnit. The unit combos' item
 * order must match those unit values, because combo indices are converted back to units directly.
 */
#include "scheduling/planer/windows/AdvancedScheduleDlg.h"

#include "platform/Translation.h"
#include "scheduling/TaskConversions.h"
#include "scheduling/planer/TriggerValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tx {

namespace {

// Converts the result of _ for an English text into a QString.
QString Tr(const char* english) {
    return QString::fromStdString(_(english));
}

QCheckBox* Box(QWidget* parent, const char* name, const char* text) {
    auto* box = new QCheckBox(Tr(text), parent);
    box->setObjectName(name);
    return box;
}

QComboBox* Units(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* item : items)
        box->addItem(Tr(item));
    return box;
}

QSpinBox* Spin(QWidget* parent, const char* name) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    return spin;
}

// Hours (item 0) or minutes (item 1) of a repetition value.
void ShowMinutes(QSpinBox* spin, QComboBox* unit, int minutes) {
    // E.g. 120 minutes shows 2 hours with maximum 167, and 90 shows 90 minutes with maximum 1439;
    // the maximum is set before the value so the spin box does not clip it.
    const TUnitValue shown = MinutesInUnit(minutes);
    unit->setCurrentIndex(shown.Unit == tuHours ? 0 : 1);
    spin->setMaximum(shown.Maximum);
    spin->setValue(shown.Value);
}

int ReadMinutes(const QSpinBox* spin, const QComboBox* unit) {
    // Reverses ShowMinutes: 2 hours reads back as 120 minutes.
    return unit->currentIndex() == 0 ? spin->value() * 60 : spin->value();
}

QDateTime ToQt(TDateTime value) {
    const LocalDateTime t = DecodeDateTime(value);
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

TDateTime FromQt(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    // Seconds are written as 0, so the stored end time is a whole minute.
    return EncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), 0});
}

} // namespace

TAdvancedScheduleDialog::TAdvancedScheduleDialog(QWidget* parent, const TAdvancedSettings& settings)
    : QDialog(parent), FSettings(settings) {
    setObjectName("TAdvancedScheduleDialog");
    setWindowTitle(Tr("Advanced Schedule Options"));
    // The controls must exist before ShowSettings fills them.
    BuildControls();
    ShowSettings();
}

void TAdvancedScheduleDialog::BuildControls() {
    auto* grid = new QGridLayout;
    cbExpire = Box(this, "cbExpire", "Expire:");
    dtpEnd = new QDateTimeEdit(this);
    dtpEnd->setObjectName("dtpEnd");
    dtpEnd->setCalendarPopup(true);
    grid->addWidget(cbExpire, 0, 0);
    grid->addWidget(dtpEnd, 0, 1, 1, 2);
    cbRepeat = Box(this, "cbRepeat", "Repeat task:");
    speInterval = Spin(this, "speInterval");
    cbxIntervalUnit = Units(this, "cbxIntervalUnit", {"hour(s)", "minute(s)"});
    grid->addWidget(cbRepeat, 1, 0);
    grid->addWidget(speInterval, 1, 1);
    grid->addWidget(cbxIntervalUnit, 1, 2);
    speDuration = Spin(this, "speDuration");
    cbxDurationUnit = Units(this, "cbxDurationUnit", {"hour(s)", "minute(s)"});
    grid->addWidget(new QLabel(Tr("for a duration of:"), this), 2, 0, Qt::AlignRight);
    grid->addWidget(speDuration, 2, 1);
    grid->addWidget(cbxDurationUnit, 2, 2);
    cbStopAtEnd = Box(this, "cbStopAtEnd", "Stop all running tasks at end of repetition duration");
    grid->addWidget(cbStopAtEnd, 3, 0, 1, 3);
    cbLimit = Box(this, "cbLimit", "Stop task if it runs longer than:");
    speLimit = Spin(this, "speLimit");
    cbxLimitUnit = Units(this, "cbxLimitUnit", {"day(s)", "hour(s)", "minute(s)"});
    grid->addWidget(cbLimit, 4, 0);
    grid->addWidget(speLimit, 4, 1);
    grid->addWidget(cbxLimitUnit, 4, 2);
    cbReRun =
        Box(this, "cbReRun", "Run task as soon as possible after a scheduled start is missed");
    cbPowerOnly = Box(this, "cbPowerOnly", "Start the task only if the computer is on AC power");
    cbStopBattery = Box(this, "cbStopBattery", "Stop if the computer switches to battery power");
    cbWakeUp = Box(this, "cbWakeUp", "Wake the computer to run this task");
    cbNetwork = Box(this, "cbNetwork", "Start the task only if a network connection is available");
    int row = 5;
    for (QCheckBox* box : {cbReRun, cbPowerOnly, cbStopBattery, cbWakeUp, cbNetwork})
        grid->addWidget(box, row++, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 80);
    cbStopBattery->setContentsMargins(20, 0, 0, 0);
    // Turning AC power on or off also enables and checks, or disables and clears, the battery
    // option, overwriting its previous state.
    connect(cbPowerOnly, &QCheckBox::toggled, this, [this](bool on) {
        cbStopBattery->setEnabled(on);
        cbStopBattery->setChecked(on);
    });
    // activated fires only on a user choice, so the programmatic setCurrentIndex in ShowSettings
    // keeps the stored value; a user change resets the value to 1 hour or 30 minutes with the
    // matching maximum and step.
    connect(cbxIntervalUnit, &QComboBox::activated, this, [this](int unit) {
        speInterval->setMaximum(unit == 0 ? 167 : 1439);
        speInterval->setSingleStep(unit == 0 ? 1 : 10);
        speInterval->setValue(unit == 0 ? 1 : 30);
    });
    connect(cbxDurationUnit, &QComboBox::activated, this, [this](int unit) {
        speDuration->setMaximum(unit == 0 ? 167 : 1439);
        speDuration->setSingleStep(unit == 0 ? 1 : 10);
        speDuration->setValue(unit == 0 ? 1 : 30);
    });
    connect(cbxLimitUnit, &QComboBox::activated, this, [this](int unit) {
        // Indexed by combo item (days, hours, minutes), the order of TLimitUnit that Settings()
        // casts the index to.
        const int maximum[] = {3650, 167, 1439};
        const int value[] = {3, 6, 30};
        speLimit->setMaximum(maximum[unit]);
        speLimit->setSingleStep(unit == 2 ? 10 : 1);
        speLimit->setValue(value[unit]);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void TAdvancedScheduleDialog::ShowSettings() {
    const TAdvancedSettings& s = FSettings;
    cbExpire->setChecked(s.UseEndDate);
    if (s.UseEndDate)
        dtpEnd->setDateTime(ToQt(s.EndDate));
    else {
        const QDate today = QDate::currentDate();
        // Without an end date the editor proposes noon one year ahead, that is, today plus the
        // days of the current year.
        dtpEnd->setDateTime(QDateTime(today.addDays(today.daysInYear()), QTime(12, 0)));
    }
    cbRepeat->setChecked(s.RepeatTask);
    ShowMinutes(speInterval, cbxIntervalUnit, s.MinutesInterval);
    ShowMinutes(speDuration, cbxDurationUnit, s.MinutesDuration);
    cbStopAtEnd->setChecked(s.StopEndDuration);
    cbLimit->setChecked(s.UseLimit);
    const TLimitValue limit = LimitInUnit(s.MinutesLimit);
    // The TLimitUnit value is used as the combo index directly, e.g. 4320 minutes selects days
    // with value 3.
    cbxLimitUnit->setCurrentIndex(limit.Unit);
    speLimit->setMaximum(limit.Unit == luDays ? 365 : limit.Unit == luHours ? 167 : 1439);
    speLimit->setValue(limit.Value);
    cbReRun->setChecked(s.ReRun);
    cbPowerOnly->setChecked(s.PowerOnly);
    // Set after cbPowerOnly because checking that box fires the toggle handler, which would
    // otherwise overwrite the stored battery state.
    cbStopBattery->setEnabled(s.PowerOnly);
    cbStopBattery->setChecked(s.StopBattery);
    cbWakeUp->setChecked(s.WakeUp);
    cbNetwork->setChecked(s.NetworkOnly);
}

TAdvancedSettings TAdvancedScheduleDialog::Settings() const {
    // Starts from the stored copy, then overwrites each field from its control; the end date is
    // read even when expiry is unchecked.
    TAdvancedSettings s = FSettings;
    s.UseEndDate = cbExpire->isChecked();
    s.EndDate = FromQt(dtpEnd->dateTime());
    s.RepeatTask = cbRepeat->isChecked();
    s.MinutesInterval = ReadMinutes(speInterval, cbxIntervalUnit);
    s.MinutesDuration = ReadMinutes(speDuration, cbxDurationUnit);
    s.StopEndDuration = cbStopAtEnd->isChecked();
    s.UseLimit = cbLimit->isChecked();
    s.MinutesLimit =
        LimitMinutes({static_cast<TLimitUnit>(cbxLimitUnit->currentIndex()), speLimit->value()});
    s.ReRun = cbReRun->isChecked();
    s.PowerOnly = cbPowerOnly->isChecked();
    s.StopBattery = cbStopBattery->isChecked();
    s.WakeUp = cbWakeUp->isChecked();
    s.NetworkOnly = cbNetwork->isChecked();
    return s;
}

bool ExecuteAdvancedScheduleDialog(QWidget* parent, TAdvancedSettings& settings) {
    TAdvancedScheduleDialog dialog(parent, settings);
    // On Cancel 'settings' is left unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.Settings();
    return true;
}

} // namespace tx
