#include "DesktopServices.h"
#include "Foundation/Prompts/Progress.h"

#include <wx/log.h>

#include <atomic>
#include <cstring>
#include <glib.h>
#include <string>
#include <strings.h>

namespace {
std::atomic<bool> s_microphoneGranted { false };
// The progress dialog's result link opens through the desktop's opener.
const bool s_progressLinks
    = (GetProgressHooks().OpenWithSystem = [](const wxString& target) { return OpenWithSystem(UString(target)); }, true);
} // namespace

DesktopHooks& GetDesktopHooks()
{
    static DesktopHooks hooks;
    return hooks;
}

bool IsSafeDocumentUrl(const UString& url)
{
    const char* text = url.c_str();
    for (const char* scheme : {"http:", "https:", "mailto:"})
        if (strncasecmp(text, scheme, strlen(scheme)) == 0)
            return true;
    return false;
}

bool SpawnDetached(const char* const* argv)
{
    if (!argv || !argv[0])
        return false;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child,
    // so nothing is left to wait for; descriptors other than 0 to 2 are not inherited.
    GError* error = nullptr;
    gboolean started = g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
        nullptr, nullptr, &error);
    if (!started) {
        wxLogError("Could not start \"%s\": %s", argv[0], error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    return true;
}

bool OpenWithSystem(const UString& pathOrUrl, bool fromDocument)
{
    if (pathOrUrl.IsEmpty())
        return false;
    if (fromDocument && !IsSafeDocumentUrl(pathOrUrl)) {
        wxLogWarning("Refused to open \"%s\": links in documents may only use http, https or mailto.",
            pathOrUrl.ToWxString());
        return false;
    }
    // xdg-open would take a leading "-" for an option.
    std::string target = pathOrUrl.c_str();
    if (target[0] == '-')
        target = "./" + target;
    const char* argv[] = {"xdg-open", target.c_str(), nullptr};
    bool (*launch)(const char* const*) = GetDesktopHooks().Launch;
    return launch ? launch(argv) : SpawnDetached(argv);
}

void PerformHapticFeedback()
{
}

bool CheckMicrophoneAccess()
{
    s_microphoneGranted.store(true);
    return true;
}

bool IsMicrophoneAccessGranted()
{
    return s_microphoneGranted.load();
}
