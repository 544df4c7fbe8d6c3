// Linked into every fuzz target. The process starts as the program does (its locale), and a
// wxWidgets assertion is a crash to the fuzzer, not a line on the console, so misuse of wx on a
// strange input is found and kept as a test case.
#include "Foundation/Text/TimeText.h"

#include <wx/debug.h>
#include <wx/strconv.h>
#include <wx/string.h>

#include <cstdio>
#include <cstdlib>

namespace {

void AbortOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
    const wxString& message)
{
    fprintf(stderr, "%s:%d: wxWidgets assertion \"%s\" in %s: %s\n", file.utf8_str().data(), line,
        condition.utf8_str().data(), function.utf8_str().data(), message.utf8_str().data());
    abort();
}

// wxWidgets finds its wide-character iconv name once, testing it on the first conversion it is
// asked for; when that is one such as UTF-7 the test fails and leaks its handles (a one-off in
// wx, not in our code). A plain 8-bit conversion first keeps that out of the leak reports.
void FindIconvNameFirst()
{
    wxCSConv("ISO-8859-2").IsOk();
}

const bool s_started = (InitProcessLocale(), FindIconvNameFirst(), wxSetAssertHandler(AbortOnAssert), true);

} // namespace
