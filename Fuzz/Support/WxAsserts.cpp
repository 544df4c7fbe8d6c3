// Linked into every fuzz target: a wxWidgets assertion is a crash to the fuzzer, not a line on
// the console, so misuse of wx on a strange input is found and kept as a test case.
#include <wx/debug.h>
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

const bool s_installed = (wxSetAssertHandler(AbortOnAssert), true);

} // namespace
