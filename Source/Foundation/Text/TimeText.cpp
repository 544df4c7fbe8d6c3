#include "TimeText.h"
#include "UString.h"

#include <wx/intl.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <string>
#include <strings.h>
#include <sys/time.h>

namespace {

// Number and time texts are ASCII: narrowed by a plain copy rather than through the C library's
// converter, which is most of the cost of reading a number from a document. Other text takes the
// converter as before.
std::string NarrowNumberText(const wxString& wide)
{
    const size_t length = wide.length();
    const wchar_t* chars = wide.wc_str();
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        if (chars[i] <= 0 || chars[i] >= 128)
            return wide.ToStdString();
        text[i] = char(chars[i]);
    }
    return text;
}

} // namespace

wxString FormatMilliseconds(int ms)
{
    int seconds = ms / 1000 % 60;
    int minutes = ms / 60000 % 60;
    int hours = ms / 3600000;
    int fraction = ms % 1000;
    if (ms >= 3600000 || ms <= -3600000)
        return wxString::Format("%d:%02d:%02d.%03d", hours, minutes, seconds, fraction);
    if (minutes != 0)
        return wxString::Format("%02d:%02d.%03d", minutes, seconds, fraction);
    return wxString::Format("%02d.%03d", seconds, fraction);
}

int ParseMilliseconds(const wxString& wide)
{
    return wide.empty() ? 0 : ParseMillisecondsUtf8(NarrowNumberText(wide));
}

int ParseInteger(const wxString& wide)
{
    return ParseIntegerUtf8(NarrowNumberText(wide));
}

double ParseDouble(const wxString& wide)
{
    return ParseDoubleUtf8(NarrowNumberText(wide));
}

int ParseMillisecondsUtf8(std::string_view view)
{
    // The C library's readers stop at the terminator a string gives.
    const std::string_view text = view.substr(0, view.find('\0'));
    if (text.empty())
        return 0;
    const size_t length = text.size();
    // atol of at most count bytes from a position, read from a terminated copy on the stack
    // (a time is read for every region and envelope point: no allocation).
    auto read = [&text, length](size_t from, size_t count) -> long {
        char piece[24];
        const size_t n = std::min(count, length - from);
        if (n >= sizeof piece)
            return atol(std::string(text.substr(from, n)).c_str());
        std::memcpy(piece, text.data() + from, n);
        piece[n] = '\0';
        return atol(piece);
    };

    long fraction = 0;
    size_t end = length; // where the fraction's "." stands, or the end
    size_t dot = text.rfind('.');
    if (dot != std::string_view::npos && dot != 0) {
        end = dot;
        size_t digits = length - dot - 1;
        if (digits <= 5) {
            fraction = read(dot + 1, 3);
        } else {
            fraction = (read(dot + 1, 6) + 500) / 1000;
        }
    }
    // Fields combine in wrapping 64-bit arithmetic: absurd texts give some value, never undefined
    // behaviour.
    const uint64_t whole = uint64_t(read(0, length));
    size_t colon = end == 0 ? std::string_view::npos : text.rfind(':', end - 1);
    if (colon == std::string_view::npos)
        return int(whole * 1000 + uint64_t(fraction));
    uint64_t seconds = uint64_t(read(colon + 1, 2));
    size_t earlier = colon == 0 ? std::string_view::npos : text.rfind(':', colon - 1);
    if (earlier == std::string_view::npos)
        return int(whole * 60000 + seconds * 1000 + uint64_t(fraction));
    uint64_t minutes = uint64_t(read(earlier + 1, 2));
    return int(whole * 3600000 + minutes * 60000 + seconds * 1000 + uint64_t(fraction));
}

int ParseIntegerUtf8(std::string_view view)
{
    const std::string text(view.substr(0, view.find('\0')));
    size_t x = text.find('x');
    if (x != std::string::npos)
        return int(strtol(text.c_str() + x + 1, nullptr, 16));
    return int(strtol(text.c_str(), nullptr, 10));
}

double ParseDoubleUtf8(std::string_view view)
{
    std::string text(view.substr(0, view.find('\0')));
    size_t comma = text.find(',');
    if (comma != std::string::npos && comma > 0)
        for (char& c : text)
            if (c == ',')
                c = '.';
    CLocaleScope scope;
    char* end = nullptr;
    errno = 0;
    double value = strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE)
        return 0.0;
    return value;
}

namespace {

thread_local unsigned t_localeNesting = 0;

// The thread's locale with numbers and times switched to "C", made once per thread and freed
// when the thread ends.
struct ThreadNumericLocale {
    locale_t locale = nullptr;
    ThreadNumericLocale()
    {
        locale_t base = duplocale(LC_GLOBAL_LOCALE);
        if (base && !(locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "C", base)))
            freelocale(base);
    }
    ~ThreadNumericLocale()
    {
        if (locale)
            freelocale(locale);
    }
};

locale_t NumericCLocale()
{
    thread_local ThreadNumericLocale numeric;
    return numeric.locale;
}

} // namespace

CLocaleScope::CLocaleScope()
{
    if (t_localeNesting++ == 0) {
        if (locale_t numeric = NumericCLocale())
            m_saved = uselocale(numeric);
    }
}

CLocaleScope::~CLocaleScope()
{
    --t_localeNesting;
    if (m_saved)
        uselocale(m_saved);
}

void InitProcessLocale()
{
    setlocale(LC_ALL, "");
    // Text is UTF-8 everywhere the program meets it (file names, documents, the toolkit). Under
    // the plain "C" locale of a bare system, conversions of such text would fail and case
    // mapping would stop at ASCII, so character types then come from "C.UTF-8".
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || (strcasecmp(codeset, "UTF-8") != 0 && strcasecmp(codeset, "utf8") != 0))
        setlocale(LC_CTYPE, "C.UTF-8");
    setlocale(LC_NUMERIC, "C");
    setlocale(LC_TIME, "C");
}

namespace {

wxDateTime FirstOfMonth(int year, int month)
{
    // Months count from 1; 0 reads as January, as do values outside the year.
    if (month < 1 || month > 12)
        month = 1;
    return wxDateTime(1, wxDateTime::Month(month - 1), year, 0, 0, 0, 0);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool ParseDateYMD(wxDateTime& date, const wxString& text)
{
    wxDateTime parsed;
    wxString::const_iterator end;
    if (!parsed.ParseFormat(text, "%Y-%m-%d", wxDefaultDateTime, &end) || end != text.end())
        return false;
    date = parsed;
    return true;
}

wxDateTime ParseDate(const UString& text)
{
    size_t length = text.Length();
    const char* s = text.c_str();
    if ((length == 4 || length == 7) && (s[0] == '2' || (s[0] == '1' && s[1] == '9')) && IsDigit(s[2])
        && IsDigit(s[3])) {
        int year = atoi(std::string(s, 4).c_str());
        int month = length == 7 ? atoi(s + 5) : 1;
        return FirstOfMonth(year, month);
    }
    wxString wide = text.ToWxString();
    wxDateTime date;
    wxString::const_iterator end;
    if (date.ParseRfc822Date(wide, &end))
        return date;
    if (ParseDateYMD(date, wide))
        return date;
    if (date.ParseFormat(wide, "%Y-%m-%dT%H:%M:%S", wxDefaultDateTime, &end) && end == wide.end())
        return date;
    return wxDateTime::Now();
}

wxString FormatDateRFC822(const wxDateTime& date)
{
    return date.Format("%a, %d %b %Y %H:%M:%S %z");
}

wxString FormatDateLocale(const wxDateTime& date)
{
    return date.Format("%x");
}

wxString FormatDateYMD(const wxDateTime& date)
{
    return date.Format("%Y-%m-%d");
}

wxString FormatRelativeDate(const wxDateTime& date)
{
    wxDateTime today = wxDateTime::Now().ResetTime();
    long days = long((date - today).GetMilliseconds().GetValue() / (24LL * 3600 * 1000));
    if (days == -1)
        return _("Yesterday");
    if (days == 0)
        return _("Today");
    return FormatDateLocale(date);
}

int64_t GetCurrentTimeTicks()
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return wxDateTime(local).GetValue().GetValue();
}

uint32_t GetSystemTimeMs()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec / 1000000));
}

uint32_t GetTimeMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec / 1000000));
}
