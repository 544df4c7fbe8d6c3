// qs-ui-probe: runs a markup probe script, from the file named on the command line or from
// standard input, and prints what its commands report. The status is 0, or 1 after the first
// error (an unknown command, id or type, a bad argument); 2 when no display could be opened.
#include "Probe.h"

#include "UI/Visuals/Graphics/FontCache.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

class ProbeApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// A failed wx check is a fault of the probe or of the code it runs: report it, never wait on a
// message box.
void ReportAssert(const wxString& file, int line, const wxString& function, const wxString& condition, const wxString& message)
{
    std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", file.utf8_str().data(), line, function.utf8_str().data(),
        condition.utf8_str().data(), message.utf8_str().data());
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(ProbeApp);

int main(int argc, char** argv)
{
    setenv("GDK_BACKEND", "x11", 0);
    std::setlocale(LC_NUMERIC, "C");
    const std::string script = argc > 1 ? argv[1] : "-";
    if (script == "-h" || script == "--help") {
        std::cout << "usage: qs-ui-probe [script|-]\n";
        return 0;
    }
    std::ifstream file;
    std::string folder;
    if (script != "-") {
        file.open(script);
        if (!file) {
            std::cerr << "qs-ui-probe: cannot open " << script << "\n";
            return 1;
        }
        const size_t slash = script.rfind('/');
        folder = slash == std::string::npos ? "." : script.substr(0, slash);
    }
    int wxArgc = 1;
    char* wxArgv[] = { argv[0], nullptr };
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::cerr << "qs-ui-probe: no display\n";
        return 2;
    }
    std::setlocale(LC_NUMERIC, "C");
    wxSetAssertHandler(ReportAssert);
    wxInitAllImageHandlers();
    // The icons ask for the program's icon font, which the main window registers at start-up.
    FontCache::RegisterResourceFont(UString("\"Quilly-Icons-10\""), UString("Quilly-Icons-10.ttf"),
        UString("normal"), UString("normal"));
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int status;
    {
        Probe probe(std::cout, folder);
        status = probe.Run(script == "-" ? std::cin : file);
    }
    std::cout.flush();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}

// GTK, fontconfig and D-Bus keep caches for the life of the process; leak reports there say
// nothing of ours, so the probe checks memory errors but not leaks, as the gui tests do (and, as
// there, without strict string checks, which make GTK's theme loading quadratic).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
