#include "restore/windows/QtDates.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace tx {
namespace {

// One part of a time format: a number (hour, minute or second, one or two digits), the
// AM/PM text or a literal text.
struct TTimePart {
    char Kind; // 'h' hour of 12 or 24, 'H' hour of 24, 'm', 's', 'A' AM/PM, 'L' literal
    int Width = 1;
    QString Text; // of 'L'; of 'A' whether it is upper ("A") or lower case ("a")
};

// The parts of a time format of only hours, minutes, seconds, AM/PM and literal texts;
// false for any other format.
bool ParseTimeFormat(const QString& format, std::vector<TTimePart>& parts) {
    parts.clear();
    if (format.contains(QStringLiteral("''")))
        return false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            if (close < 0)
                return false;
            parts.push_back({'L', 1, format.mid(i + 1, close - i - 1)});
            i = close + 1;
            continue;
        }
        const char kind = c.toLatin1();
        if (kind == 'h' || kind == 'H' || kind == 'm' || kind == 's') {
            if (run > 2)
                return false;
            parts.push_back({kind, static_cast<int>(run)});
        } else if ((kind == 'A' || kind == 'a') && run == 1) {
            const bool withP = i + 1 < format.size() && format[i + 1].toLower() == u'p';
            if (withP && format[i + 1] != (kind == 'A' ? u'P' : u'p'))
                return false;
            parts.push_back({'A', 1, QString(c)});
            run += withP;
        } else if (c.isLetter()) {
            return false;
        } else {
            parts.push_back({'L', 1, format.mid(i, run)});
        }
        i += run;
    }
    return true;
}

class TShortTexts {
public:
    QString Format(const QDateTime& time) {
        const QLocale locale;
        if (FDateFormat.isEmpty() || locale != FLocale || FDays.size() > 4096)
            Reset(locale);
        auto day = FDays.find(time.date().toJulianDay());
        if (day == FDays.end())
            day =
                FDays.insert(time.date().toJulianDay(), locale.toString(time.date(), FDateFormat));
        return *day + u' ' + TimeText(locale, time.time());
    }

private:
    void Reset(const QLocale& locale) {
        FLocale = locale;
        FDateFormat = locale.dateFormat(QLocale::ShortFormat);
        FTimeFormat = locale.timeFormat(QLocale::ShortFormat);
        FOwnTimes = locale.zeroDigit() == u"0" && ParseTimeFormat(FTimeFormat, FTimeParts);
        FAmPm = {locale.amText(), locale.pmText()};
        FDays.clear();
    }

    QString TimeText(const QLocale& locale, const QTime& time) const {
        if (!FOwnTimes)
            return locale.toString(time, FTimeFormat);
        const bool twelve = std::any_of(FTimeParts.begin(), FTimeParts.end(),
                                        [](const TTimePart& p) { return p.Kind == 'A'; });
        QString text;
        text.reserve(16);
        for (const TTimePart& part : FTimeParts) {
            int number = 0;
            switch (part.Kind) {
            case 'L':
                text += part.Text;
                continue;
            case 'A': {
                const QString& ampm = FAmPm[time.hour() < 12 ? 0 : 1];
                text += part.Text == u"A" ? ampm.toUpper() : ampm.toLower();
                continue;
            }
            case 'h':
                number = twelve ? (time.hour() + 11) % 12 + 1 : time.hour();
                break;
            case 'H':
                number = time.hour();
                break;
            case 'm':
                number = time.minute();
                break;
            default:
                number = time.second();
            }
            if (number >= 10 || part.Width == 2)
                text += QChar(u'0' + number / 10);
            text += QChar(u'0' + number % 10);
        }
        return text;
    }

    QLocale FLocale = QLocale::c();
    QString FDateFormat;
    QString FTimeFormat;
    bool FOwnTimes = false;
    std::vector<TTimePart> FTimeParts;
    std::array<QString, 2> FAmPm;
    QHash<qint64, QString> FDays; // date texts of recent days
};

} // namespace

// Long lists show many of these: the locale's formats are asked for once while the locale
// stays the same, the date texts of recent days are kept, and times of plain numeric
// formats are written here rather than by the locale.
QString ShortDateTime(double value) {
    if (value < -657434 || value > 2958465)
        return QStringLiteral("???");
    const QDateTime time = ToQDateTime(value, Qt::UTC);
    if (!time.isValid())
        return QStringLiteral("???");
    static TShortTexts texts;
    return texts.Format(time);
}

} // namespace tx
