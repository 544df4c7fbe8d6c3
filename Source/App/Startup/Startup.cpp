/*
 * Holds the start-up steps the application object calls: reading the command line, the appearance
 * and settings checks, idle work and the interface language. InstallInterfaceLanguage asks
 * ChooseInterfaceLanguage, which looks up either the stated preference or the system's language in
 * kLanguages. Along that path wxLANGUAGE_UNKNOWN means that no translation is installed and the
 * texts stay English. The export path and publish flag are process-wide values, changed through
 * the references their functions return.
 */
#include "App/Startup/Startup.h"

#include "App/MainFrame/MainFrame.h"
#include "Dialogs/OptionsDialog.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Platform/SystemInfo.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

wxString& CommandLineExportPath()
{
    static wxString path;
    return path;
}

bool& CommandLinePublish()
{
    static bool publish = false;
    return publish;
}

// Replaces the toolkit's own handler, so a failed assertion is logged and the program goes on
// without a dialog.
void LogToolkitAssertions()
{
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                           const wxString& message) {
        wxLogDebug("Assertion \"%s\" failed in %s (%s:%d): %s", condition, function, file, line, message);
    });
}

// The switches count only at fixed places, with argv[0] included in argc: "-VST" comes first,
// "-Export" and "-Publish" second, after a document. Export needs exactly four arguments, while
// publish allows more after it. Anything else leaves the kind as CommandLineRequest sets it.
CommandLineRequest ReadCommandLine(int argc, const char* const* argv)
{
    CommandLineRequest request;
    auto is = [&](int index, const char* text) { return index < argc && argv[index] && std::strcmp(argv[index], text) == 0; };
    if (argc == 3 && is(1, "-VST")) {
        request.kind = CommandLineRequest::kScanner;
        request.argument = wxString::FromUTF8(argv[2]);
    } else if (argc == 4 && is(2, "-Export")) {
        request.kind = CommandLineRequest::kExport;
        request.argument = wxString::FromUTF8(argv[3]);
    } else if (argc >= 3 && is(2, "-Publish")) {
        request.kind = CommandLineRequest::kPublish;
    }
    return request;
}

// Gives 1 for "Light" and 2 for "Dark"; a missing config, element or value and any other text give
// 0.
int ReadAppearanceSetting(N::Config* config)
{
    N::Element* defaults = config ? config->FindElement(UString("Interface"), UString("Defaults")) : nullptr;
    N::Property* theme = defaults ? defaults->GetValue(UString("Theme")) : nullptr;
    if (!theme)
        return 0;
    const UString text = N::Property::ToString(theme);
    if (text == "Light")
        return 1;
    if (text == "Dark")
        return 2;
    return 0;
}

bool IsSettingsFileWritable(const wxString& path)
{
    const wxScopedCharBuffer name = path.utf8_str();
    struct stat info;
    // A file that does not exist yet counts as writable, so a first run is not stopped.
    if (stat(name.data(), &info) != 0)
        return true;
    if (access(name.data(), W_OK) != 0)
        return false;
    // access lets root write whatever the mode says, so the write bits are tested too: 0444 has
    // none and gives false.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Once the main frame is closing, queued work is no longer run.
void RunIdleOperations()
{
    if (!MainFrameClosing())
        Dispatcher::Get()->ProcessPending();
}

namespace {

// Searches take the first row that matches. Some texts are split in two because a hex escape takes
// in every hex digit after it: the "e" after \x8d would otherwise become part of the escape.
const InterfaceLanguage kLanguages[] = {
    { "ar", "ar_SA", "Arabic", "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9", true },
    { "en", "en_GB", "English", "English", false },
    { "cs_CZ", nullptr, "Czech", "\xc4\x8d" "e\xc5\xa1tina (\xc4\x8c" "esko)", false },
    { "da", "da_DK", "Danish", "dansk", false },
    { "nl", "nl_NL", "Dutch", "Nederlands", false },
    { "fi", "fi_FI", "Finnish", "suomi", false },
    { "fr", "fr_FR", "French", "fran\xc3\xa7" "ais", false },
    { "de", "de_DE", "German", "Deutsch", false },
    { "it", "it_IT", "Italian", "italiano", false },
    { "es", "es_ES", "Spanish", "espa\xc3\xb1ol", false },
    { "sv", "sv_SE", "Swedish", "svenska", false },
};

// The toolkit's language of a table row: by its canonical name, else its locale name.
int ToolkitLanguage(const InterfaceLanguage& language)
{
    for (const char* name : { language.canonicalName, language.localeName }) {
        if (!name)
            continue;
        if (const wxLanguageInfo* info = wxLocale::FindLanguageInfo(name))
            return info->Language;
    }
    return wxLANGUAGE_UNKNOWN;
}

// BeforeFirst gives the whole text when there is no underscore, so "en" and "en_GB" both match.
bool IsEnglish(int language)
{
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(language);
    return info && info->CanonicalName.BeforeFirst('_') == "en";
}

} // namespace

const InterfaceLanguage* GetInterfaceLanguages(size_t* count)
{
    if (count)
        *count = std::size(kLanguages);
    return kLanguages;
}

// Ignores case and accepts any of three names of a row, so "DE" and "de_de" both find German.
int FindInterfaceLanguage(const wxString& text)
{
    if (text.empty())
        return wxLANGUAGE_UNKNOWN;
    for (const InterfaceLanguage& language : kLanguages) {
        for (const char* name : { language.canonicalName, language.localeName, language.description }) {
            if (name && text.IsSameAs(wxString::FromUTF8(name), false))
                return ToolkitLanguage(language);
        }
    }
    return wxLANGUAGE_UNKNOWN;
}

int GetSystemInterfaceLanguage()
{
    // The environment's first preferred language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): the
    // toolkit's own answer is unknown whenever that locale is not generated on the system.
    wxString base = wxString::FromUTF8(FindPreferredLanguage().c_str()).BeforeFirst('-');
    if (base.empty()) {
        if (const wxLanguageInfo* info = wxLocale::GetLanguageInfo(wxLocale::GetSystemLanguage()))
            base = info->CanonicalName.BeforeFirst('_');
    }
    if (base.empty())
        return wxLANGUAGE_UNKNOWN;
    for (const InterfaceLanguage& language : kLanguages) {
        // The row's name is cut as well, so "cs" finds "cs_CZ". A preferred "de-AT" has become
        // "de" above and finds German; the region plays no part.
        if (base == wxString(language.canonicalName).BeforeFirst('_'))
            return ToolkitLanguage(language);
    }
    return wxLANGUAGE_UNKNOWN;
}

// A stated preference is taken without asking whether its catalogue is available, and one that
// matches no row does not fall back to the system's language. The system's language is used only
// when it is available. English becomes wxLANGUAGE_UNKNOWN because it needs no catalogue.
int ChooseInterfaceLanguage(const wxString& preference)
{
    int language = wxLANGUAGE_UNKNOWN;
    if (!preference.empty())
        language = FindInterfaceLanguage(preference);
    else {
        language = GetSystemInterfaceLanguage();
        if (language != wxLANGUAGE_UNKNOWN && !OptionsDialog::IsLanguageAvailable(language))
            language = wxLANGUAGE_UNKNOWN;
    }
    if (language == wxLANGUAGE_UNKNOWN || IsEnglish(language))
        return wxLANGUAGE_UNKNOWN;
    return language;
}

bool InstallInterfaceLanguage(const wxString& preference)
{
    // Clears the previous language first, so a change back to English, which returns false below,
    // does not leave the old translation in place.
    wxTranslations::Set(nullptr);
    const int language = ChooseInterfaceLanguage(preference);
    if (language == wxLANGUAGE_UNKNOWN)
        return false;
    auto* translations = new wxTranslations;
    translations->SetLanguage(wxLanguage(language));
    // Without a catalogue for the language the texts stay English; nothing is reported.
    translations->AddCatalog("Quillstone", wxLANGUAGE_ENGLISH);
    // The toolkit takes ownership here and deletes the object at the next Set.
    wxTranslations::Set(translations);
    return true;
}
