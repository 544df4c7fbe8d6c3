// The application object: process set-up and the main window.
#include <wx/wx.h>
#include "App/MainFrame.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "Effects/Plugins/PluginManager.h"
#include "Engine/Transport/NowPlaying.h"
#include "Engine/Transport/SurfaceListener.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ScannerMode.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include <wx/fileconf.h>
#include <cstdlib>

class MainApp : public wxApp {
public:
    bool OnInit() override
    {
        if (!wxApp::OnInit())
            return false;
        // Artwork, chapter images and icons.
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxJPEGHandler);
        wxImage::AddHandler(new wxGIFHandler);
        // Stored chains find their effects through the plug-in registry.
        PluginManager::InstallHooks();
        MainFrame::ApplyTransportPreferences();
        SetDefault24Bit(ReadStoredDefault24Bit());
        auto* frame = new MainFrame;
        frame->Show();
        // Media keys and the desktop's now-playing display (MPRIS), with the sleep watch.
        EnableRemoteKeys(ReadRemoteKeysPreference());
        // The control surfaces the settings name, once the transport exists.
        MIDI::StartControlSurfaces();
        Bind(wxEVT_IDLE, &MainApp::OnIdle, this);
        return true;
    }

    int OnExit() override
    {
        MIDI::StopControlSurfaces();
        ShutdownRemoteKeys();
        // Running animations hold elements; their timer goes before the dispatcher and the types.
        AnimationTimerImpl::Shutdown();
        DataBindEngine::Destroy();
        Dispatcher::Destroy();
        PluginManager::Get().UnloadModules();
        return wxApp::OnExit();
    }

private:
    // "RemoteKeys" of the user preferences; on unless the user switched it off.
    static bool ReadRemoteKeysPreference()
    {
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(), wxCONFIG_USE_LOCAL_FILE);
        bool on = true;
        preferences.Read("RemoteKeys", &on, true);
        return on;
    }

    // Deferred work queued for the UI thread runs whenever the event loop goes idle.
    void OnIdle(wxIdleEvent& event)
    {
        Dispatcher::Get()->ProcessPending();
        // What progress reports recorded since the last pass reaches the progress display.
        ProcessProgressOnIdle();
        event.Skip();
    }
};

wxIMPLEMENT_APP_NO_MAIN(MainApp);

int main(int argc, char** argv)
{
    if (IsScannerMode(argc, argv)) {
        InitProcessLocale();
        return RunScannerMode(argc, argv);
    }
    // Floating panes, plug-in editors and screen positions need X11 (XWayland on Wayland).
    setenv("GDK_BACKEND", "x11", 0);
    // Numbers in files are written and read with "." whatever the user's language; the user's
    // character type stays for text conversion and case mapping.
    InitProcessLocale();
    return wxEntry(argc, argv);
}
