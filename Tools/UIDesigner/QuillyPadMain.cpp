// qs-quillypad: the markup designer, a developer program of its own.
//
//     qs-quillypad [file]
//
// Opens the designer window; a file named on the command line is opened as the open command
// opens it (by its extension). Messages go to the wx log, shown in the window's message boxes
// and copied to standard error as "<level>: <function>: <message>".
#include "UIDesigner.h"

#include "Foundation/Text/TimeText.h"
#include "UI/Visuals/Graphics/FontCache.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdlib>

namespace {

class FunctionFormatter : public wxLogFormatter {
public:
    wxString Format(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) const override
    {
        const char* name = level <= wxLOG_Error ? "error" : level == wxLOG_Warning ? "warning" : "info";
        return wxString::Format("%s: %s: %s", name, info.func ? info.func : "", message);
    }
};

class QuillyPadApp : public wxApp {
public:
    bool OnInit() override
    {
        InitProcessLocale();
        wxInitAllImageHandlers();
        FontCache::RegisterResourceFont(UString("\"Quilly-Icons-10\""), UString("Quilly-Icons-10.ttf"),
            UString("normal"), UString("normal"));
        auto* copy = new wxLogStderr;
        copy->SetFormatter(new FunctionFormatter);
        new wxLogChain(copy);
        // The designer asks for the exit itself when it closes; preview windows never end the
        // program.
        SetExitOnFrameDelete(false);
        auto* designer = new UIDesigner;
        designer->Show();
        if (argc > 1) {
            wxFileName path(argv[1]);
            path.MakeAbsolute();
            designer->OpenFile(path.GetFullPath());
        }
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(QuillyPadApp);

int main(int argc, char** argv)
{
    setenv("GDK_BACKEND", "x11", 0);
    return wxEntry(argc, argv);
}

// GTK, fontconfig and D-Bus keep caches for the life of the process; leak reports there say
// nothing of ours, so the designer checks memory errors but not leaks, as the gui tests do (and, as
// there, without strict string checks, which make GTK's theme loading quadratic).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
