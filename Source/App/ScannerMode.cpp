#include "ScannerMode.h"

#include "Effects/Plugins/PluginManager.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstring>

bool IsScannerMode(int argc, char** argv)
{
    return argc == 3 && std::strcmp(argv[1], "-VST") == 0;
}

int RunScannerMode(int argc, char** argv)
{
    // The base library only: no GUI application object, so no display is opened.
    wxApp::SetInitializerFunction(nullptr);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
        return 1;
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->SetAppName(wxString("Quillstone") + " - " + "VST Scanner");
    return ScanPlugins(UString(argv[2])) ? 0 : 1;
}
