// What start-up reads before the main window exists, kept apart from the application object so
// that tests run each rule on its own: the command line, the appearance setting, whether the
// settings file may be written, the interface language; and the process-wide values they set.
#pragma once

#include <wx/string.h>

namespace N {
class Config;
}

// The output path given with "-Export"; while it is not empty the main window exports the
// start-up session once and then closes the program.
wxString& CommandLineExportPath();
// Set by "-Publish": the main window issues the Publish command once after start-up.
bool& CommandLinePublish();

struct CommandLineRequest {
    enum Kind {
        kNone, // start normally
        kScanner, // "-VST" and one module path: scan that module, no window
        kExport, // <session> "-Export" <output>
        kPublish, // <session> "-Publish" ...
    };
    Kind kind = kNone;
    wxString argument; // the module path (kScanner) or the output path (kExport)
};
// The first row that applies, comparing exactly and case-sensitively (argument 0 is the
// program): exactly 3 arguments with "-VST" first; exactly 4 with "-Export" second; 3 or more
// with "-Publish" second; else nothing.
CommandLineRequest ReadCommandLine(int argc, const char* const* argv);

// "Theme" of the settings group "Interface"/"Defaults": exactly "Light" 1, exactly "Dark" 2,
// anything else (or none, or no settings) 0, following the system.
int ReadAppearanceSetting(N::Config* config);

// False when the settings file exists and may not be written: the process may not write it, or
// no one may (no write bit at all), which even an administrator's run leaves alone.
bool IsSettingsFileWritable(const wxString& path);

// From here on a failed toolkit assertion is written to the log at debug level (the standard
// error, never a box) instead of showing the toolkit's assertion dialog.
void LogToolkitAssertions();

// The application's idle pass over the UI operation queue: the queued operations of priority 2
// and up run, unless the main window has started closing.
void RunIdleOperations();

// The eleven interface languages, in the order the preferences list them.
struct InterfaceLanguage {
    const char* canonicalName;
    const char* localeName; // null when the language has none of its own
    const char* description;
    const char* nativeDescription;
    bool rightToLeft;
};
const InterfaceLanguage* GetInterfaceLanguages(size_t* count);
// The wx language of one of the eleven, found by canonical name, locale name or description
// (any case); wxLANGUAGE_UNKNOWN for any other text.
int FindInterfaceLanguage(const wxString& text);
// The system's language when it is one of the eleven (a regional variant counts as its
// language): the environment's preferred language, else wxLocale::GetSystemLanguage; else
// wxLANGUAGE_UNKNOWN.
int GetSystemInterfaceLanguage();
// The language whose catalogue the interface loads for the "Language" preference: the named
// one of the eleven, or for an empty text the system's when the resources folder holds its
// translation; wxLANGUAGE_UNKNOWN for none and for English (the message ids are English).
int ChooseInterfaceLanguage(const wxString& preference);
// Installs the interface language of the preference: drops the installed translations, then,
// for a language to load, installs the "Quillstone" catalogue (message ids English) of
// <ResourcesFolder>/<lang>/LC_MESSAGES. The process locale stays as it is (numbers "C"), so no
// locale of the system needs to exist. True when a language was installed.
bool InstallInterfaceLanguage(const wxString& preference);
