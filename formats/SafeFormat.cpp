#include "formats/SafeFormat.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tx {

namespace {

struct Field {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

std::string WithThousands(const std::string& number) {
    size_t start = number[0] == '-' ? 1 : 0;
    size_t end = number.find('.');
    if (end == std::string::npos)
        end = number.size();
    std::string out = number.substr(end);
    for (size_t i = end, n = 0; i > start; --i, ++n) {
        if (n > 0 && n % 3 == 0)
            out.insert(out.begin(), ',');
        out.insert(out.begin(), number[i - 1]);
    }
    return number.substr(0, start) + out;
}

std::string Pad(std::string text, const Field& field) {
    if (field.width > 0 && static_cast<int>(text.size()) < field.width) {
        bool left = field.flags.find('-') != std::string::npos;
        bool zero = !left && field.flags.find('0') != std::string::npos && field.conversion != 's';
        std::string fill(field.width - text.size(), zero ? '0' : ' ');
        if (left)
            text += fill;
        else if (zero && !text.empty() && text[0] == '-')
            text = "-" + fill + text.substr(1);
        else
            text = fill + text;
    }
    return text;
}

std::string Render(const FormatArg& arg, const Field& field) {
    const auto& v = arg.value();
    char buf[128];
    switch (field.conversion) {
    case 's': {
        if (!std::holds_alternative<std::string>(v))
            throw std::invalid_argument("s");
        std::string s = std::get<std::string>(v);
        if (field.precision >= 0 && static_cast<int>(s.size()) > field.precision)
            s.resize(field.precision);
        return s;
    }
    case 'd':
    case 'u':
    case 'x':
    case 'X': {
        if (!std::holds_alternative<int64_t>(v))
            throw std::invalid_argument("d");
        long long n = std::get<int64_t>(v);
        const char* f = field.conversion == 'x'   ? "%llx"
                        : field.conversion == 'X' ? "%llX"
                                                  : "%lld";
        std::snprintf(buf, sizeof buf, f, n);
        std::string s = buf;
        if (field.precision > static_cast<int>(s.size()))
            s.insert(0, field.precision - s.size(), '0');
        return s;
    }
    default: {
        double d = std::holds_alternative<double>(v)    ? std::get<double>(v)
                   : std::holds_alternative<int64_t>(v) ? static_cast<double>(std::get<int64_t>(v))
                                                        : throw std::invalid_argument("f");
        int prec = field.precision >= 0 ? field.precision : 2;
        char conv = field.conversion == 'n' ? 'f' : field.conversion;
        char f[8] = {'%', '.', '*', conv, 0};
        std::snprintf(buf, sizeof buf, f, prec, d);
        return field.conversion == 'n' ? WithThousands(buf) : std::string(buf);
    }
    }
}

// Parses the conversion after '%' at pos; returns false when it is malformed.
bool ParseField(std::string_view p, size_t& pos, Field& field, int& index) {
    size_t digitsStart = pos;
    while (pos < p.size() && p[pos] >= '0' && p[pos] <= '9')
        ++pos;
    if (pos < p.size() && p[pos] == ':' && pos > digitsStart) {
        index = std::stoi(std::string(p.substr(digitsStart, pos - digitsStart)));
        ++pos;
    } else {
        pos = digitsStart;
    }
    while (pos < p.size() && (p[pos] == '-' || p[pos] == '0'))
        field.flags += p[pos++];
    size_t w = pos;
    while (pos < p.size() && p[pos] >= '0' && p[pos] <= '9')
        ++pos;
    if (pos > w)
        field.width = std::stoi(std::string(p.substr(w, pos - w)));
    if (pos < p.size() && p[pos] == '.') {
        size_t s = ++pos;
        while (pos < p.size() && p[pos] >= '0' && p[pos] <= '9')
            ++pos;
        field.precision = pos > s ? std::stoi(std::string(p.substr(s, pos - s))) : 0;
    }
    if (pos >= p.size())
        return false;
    field.conversion = static_cast<char>(p[pos] | 0x20);
    if (p[pos] == 'X')
        field.conversion = 'X';
    ++pos;
    return std::string_view("sduxXfegn").find(field.conversion) != std::string_view::npos;
}

} // namespace

std::string SafeFormat(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::vector<const FormatArg*> list;
    for (const auto& a : args)
        list.push_back(&a);
    std::string out;
    int next = 0;
    try {
        for (size_t pos = 0; pos < pattern.size();) {
            char c = pattern[pos++];
            if (c != '%') {
                out += c;
                continue;
            }
            if (pos < pattern.size() && pattern[pos] == '%') {
                out += '%';
                ++pos;
                continue;
            }
            Field field;
            int index = -1;
            if (!ParseField(pattern, pos, field, index))
                throw std::invalid_argument("field");
            if (index >= 0)
                next = index;
            if (next >= static_cast<int>(list.size()))
                throw std::out_of_range("args");
            out += Pad(Render(*list[next++], field), field);
        }
    } catch (const std::exception&) {
        return "Format error: " + std::string(pattern);
    }
    return out;
}

} // namespace tx
