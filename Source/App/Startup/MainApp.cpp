// The application object: start-up (settings, appearance, image formats, the command line, the
// version record, the interface language, the main window), idle work, the system's requests to
// quit, and the release of the process-wide singletons at the end.
#include <wx/wx.h>
#include "App/MainFrame/MainFrame.h"
#include "App/MainFrame/QuitRequests.h"
#include "App/Startup/SingleInstance.h"
#include "App/Startup/Startup.h"
#include "Dialogs/OptionsDialog.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "Effects/Plugins/PluginManager.h"
#include "Engine/Transport/NowPlaying.h"
#include "Engine/Transport/SurfaceListener.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/ProductInfo.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Elements/NamedObjects.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Platform/Appearance.h"
#include "App/Startup/ScannerMode.h"
#include "Transcription/Service/TranscriptionService.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include <wx/fileconf.h>
#include <wx/translation.h>
#include <cstdlib>
#include <memory>

class MainApp : public wxApp {
public:
    ~MainApp() override
    {
        // Running animations hold elements; their timer goes before the dispatcher and the types.
        AnimationTimerImpl::Shutdown();
        DataBindEngine::Destroy();
        Dispatcher::Destroy();
        ClearNamedObjects();
        wxTranslations::Set(nullptr);
    }

    bool OnInit() override
    {
        LogToolkitAssertions();
        // Not the base class's: it would parse the command line as options and refuse "-Export".
        UseXdgFileLayout();
        SetAppName("Quillstone");
        N::Config* config = N::Config::Get(true);
        SetAppearanceMode(ReadAppearanceSetting(config));
        ApplyAppearance();
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(),
            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
        // Artwork, chapter images and icons.
        EnsureImageHandlers();

        const CommandLineRequest request = ReadCommandLine(argc, argv);
        switch (request.kind) {
        case CommandLineRequest::kScanner:
            // main runs the scanner before any display is opened; it never gets here.
            return false;
        case CommandLineRequest::kExport:
            CommandLineExportPath() = request.argument;
            // Unattended: messages go to the standard error, never into a box that waits.
            delete wxLog::SetActiveTarget(new wxLogStderr);
            break;
        case CommandLineRequest::kPublish:
            CommandLinePublish() = true;
            break;
        case CommandLineRequest::kNone:
            break;
        }
        // Messages are shown and also written to the standard error, where a session's log and
        // a terminal see them.
        if (request.kind != CommandLineRequest::kExport && wxLog::GetActiveTarget())
            new wxLogChain(new wxLogStderr);

        // A document or URL for a program already running goes to it, and this run ends.
        m_instance = std::make_unique<SingleInstance>();
        if (m_instance->Claim()) {
            m_instance->Listen();
        } else {
            IsFirstInstance() = false;
            std::vector<std::string> items;
            if (SingleInstance::ItemsToForward(argc, argv, items) && SingleInstance::Send(items)) {
                m_forwarded = true;
                return true;
            }
        }

        if (config) {
            N::Property version(GetProductVersion());
            config->SetValue(UString("Version"), &version);
            config->SetModified();
            // A settings file the user made read-only ends start-up quietly, and stays as it is.
            if (!IsSettingsFileWritable(config->GetFilePath().ToWxString())) {
                config->SetModified(false);
                return false;
            }
        }

        ResourcesFolder() = GetResourcesFolder();
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(ResourcesFolder());
        InitLocale(preferences.Read("Language", wxString()));
        // The preferences set the language up again when it is changed there.
        OptionsDialog::GetHooks().InitLocale = [](const wxString& language) {
            static_cast<MainApp*>(wxTheApp)->InitLocale(language);
        };

        // Stored chains find their effects through the plug-in registry.
        PluginManager::InstallHooks();
        // The frame shows itself, and starts the media keys and the desktop's now-playing
        // display (MPRIS) with the sleep watch when "RemoteKeys" is on.
        auto* frame = new MainFrame;
        SetTopWindow(frame);
        // The control surfaces the settings name, once the transport exists.
        MIDI::StartControlSurfaces();
        m_quitRequests = std::make_unique<QuitRequests>();
        m_quitRequests->Start();
        Bind(wxEVT_IDLE, &MainApp::OnIdle, this);
        return true;
    }

    int OnRun() override
    {
        if (m_forwarded)
            return 0;
        wxApp::OnRun();
        return ProgramExitCode();
    }

    int OnExit() override
    {
        m_instance.reset();
        m_quitRequests.reset();
        MIDI::StopControlSurfaces();
        ShutdownRemoteKeys();
        // A transcription service this run started is told to quit and its block removed.
        TranscriptionService::Get().CloseSharedMemory();
        return wxApp::OnExit();
    }

    void CleanUp() override
    {
        PluginManager::Get().Clear();
        wxApp::CleanUp();
        N::Config::ReleaseAll();
    }

    bool ProcessIdle() override
    {
        // A progress display that pumps events must not re-enter its own update.
        static bool inside = false;
        if (!inside) {
            inside = true;
            ProcessProgressOnIdle();
            inside = false;
        }
        return wxApp::ProcessIdle();
    }

    // Documents and URLs the system hands over once start-up has ended.
    void MacOpenFile(const wxString& path)
    {
        if (auto* frame = dynamic_cast<MainFrame*>(GetTopWindow()))
            frame->OpenDocument(path);
    }
    void MacOpenURL(const wxString& url)
    {
        if (auto* frame = dynamic_cast<MainFrame*>(GetTopWindow()))
            frame->HandleURL(url);
    }

    // Installs the interface language; an empty text takes the system's when it is translated.
    void InitLocale(const wxString& language)
    {
        InstallInterfaceLanguage(language);
    }

private:
    // Deferred work queued for the UI thread runs whenever the event loop goes idle.
    void OnIdle(wxIdleEvent& event)
    {
        RunIdleOperations();
        event.Skip();
    }

    std::unique_ptr<QuitRequests> m_quitRequests;
    // The lock of this home and the socket later launches hand their documents to.
    std::unique_ptr<SingleInstance> m_instance;
    // This run handed its document to the running instance and ends at once.
    bool m_forwarded = false;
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
