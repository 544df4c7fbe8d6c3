/*
 * Runs the plug-in scan as a console process and turns its result into the exit status.
 * RunScannerMode reads argv[2] unchecked, so call it only after IsScannerMode has returned true.
 */
#include "App/Startup/ScannerMode.h"

#include "App/Startup/Startup.h"
#include "Effects/Plugins/PluginManager.h"
#include "Foundation/Files/FileHelpers.h"

#include <wx/app.h>
#include <wx/init.h>

bool IsScannerMode(int argc, char** argv)
{
    return ReadCommandLine(argc, argv).kind == CommandLineRequest::kScanner;
}

int RunScannerMode(int argc, char** argv)
{
    // The base library only: no GUI application object, so no display is opened.
    wxApp::SetInitializerFunction(nullptr);
    // Lives until the return, so the library stays up throughout the scan.
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
        return 1;
    UseXdgFileLayout();
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->SetAppName(wxString("Quillstone") + " - " + "VST Scanner");
    return ScanPlugins(UString(argv[2])) ? 0 : 1;
}
