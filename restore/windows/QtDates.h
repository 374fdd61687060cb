#pragma once
// The suite's local date-time values (days since 1899-12-30, local time) shown as Qt
// dates and back.

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace tx {

inline QDateTime ToQDateTime(double value, Qt::TimeSpec zone = Qt::LocalTime) {
    const double days = std::floor(value);
    const auto msecs = static_cast<int>(std::llround((value - days) * 86400000.0));
    return QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)),
                     QTime::fromMSecsSinceStartOfDay(std::min(msecs, 86399999)), zone);
}

inline double FromQDate(const QDate& date) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

inline QDate DayToQDate(int day) {
    return QDate(1899, 12, 30).addDays(day);
}

// The short date-and-time form of the system, "???" for a value out of range. The value is
// a wall-clock time already: it is formatted as it stands, without a time zone lookup.
QString ShortDateTime(double value);

} // namespace tx
