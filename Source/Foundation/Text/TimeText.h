// Text forms of session times, numbers and dates, the number-locale scope and millisecond clocks.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>
#include <cstdint>
#include <locale.h>
#include <string_view>

class UString;

// Session time text: "%d:%02d:%02d.%03d" from one hour, "%02d:%02d.%03d" from one minute, else
// "%02d.%03d". The reader also takes six fraction digits (microseconds, rounded).
wxString FormatMilliseconds(int ms);
int ParseMilliseconds(const wxString& text);

// Decimal, or hexadecimal after the first "x"; C library rules, truncated to 32 bits.
int ParseInteger(const wxString& text);
// Takes a "," after the first character as the decimal point; 0.0 when nothing can be read.
double ParseDouble(const wxString& text);
// The same readings of UTF-8 text (a document's attribute values as the parser gives them).
int ParseMillisecondsUtf8(std::string_view text);
int ParseIntegerUtf8(std::string_view text);
double ParseDoubleUtf8(std::string_view text);

// Makes number and time formatting of the calling thread use the "C" locale while it lives;
// only the outermost scope of a thread switches. Character types stay the user's. The process
// itself is set to "C" for numbers and times at start-up (InitProcessLocale).
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_saved = nullptr;
};

// Start-up locale: the user's locale for character types (C.UTF-8 when the user's is not a
// UTF-8 one), "C" for numbers and times.
void InitProcessLocale();

wxDateTime ParseDate(const UString& text);
bool ParseDateYMD(wxDateTime& date, const wxString& text);
wxString FormatDateRFC822(const wxDateTime& date);
wxString FormatRelativeDate(const wxDateTime& date);
wxString FormatDateLocale(const wxDateTime& date);
wxString FormatDateYMD(const wxDateTime& date);

// The current local date-time as its millisecond value.
int64_t GetCurrentTimeTicks();
// Wrapping 32-bit millisecond clocks; intervals are differences of two readings.
uint32_t GetSystemTimeMs();
uint32_t GetTimeMs();
