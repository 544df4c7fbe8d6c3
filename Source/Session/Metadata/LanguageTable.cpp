#include "Session/Metadata/LanguageTable.h"

#include <wx/choice.h>
#include <wx/intl.h>

#include <cstdint>
#include <iterator>

namespace {

struct Language {
    const char* name;
    const char* code;
};

const Language kLanguages[] = {
    { "Afrikaans", "af" },
    { "Albanian", "sq" },
    { "Amharic", "am" },
    { "Arabic - Algeria", "ar-dz" },
    { "Arabic - Bahrain", "ar-bh" },
    { "Arabic - Egypt", "ar-eg" },
    { "Arabic - Iraq", "ar-iq" },
    { "Arabic - Jordan", "ar-jo" },
    { "Arabic - Kuwait", "ar-kw" },
    { "Arabic - Lebanon", "ar-lb" },
    { "Arabic - Libya", "ar-ly" },
    { "Arabic - Morocco", "ar-ma" },
    { "Arabic - Oman", "ar-om" },
    { "Arabic - Qatar", "ar-qa" },
    { "Arabic - Saudi Arabia", "ar-sa" },
    { "Arabic - Syria", "ar-sy" },
    { "Arabic - Tunisia", "ar-tn" },
    { "Arabic - United Arab Emirates", "ar-ae" },
    { "Arabic - Yemen", "ar-ye" },
    { "Armenian", "hy" },
    { "Assamese", "as" },
    { "Azeri", "az" },
    { "Basque", "eu" },
    { "Belarusian", "be" },
    { "Bengali - Bangladesh", "bn" },
    { "Bengali - India", "bn" },
    { "Bosnian", "bs" },
    { "Bulgarian", "bg" },
    { "Burmese", "my" },
    { "Catalan", "ca" },
    { "Chinese - China", "zh-cn" },
    { "Chinese - Hong Kong SAR", "zh-hk" },
    { "Chinese - Macau SAR", "zh-mo" },
    { "Chinese - Singapore", "zh-sg" },
    { "Chinese - Taiwan", "zh-tw" },
    { "Croatian", "hr" },
    { "Czech", "cs" },
    { "Danish", "da" },
    { "Divehi", "dv" },
    { "Dutch", "nl" },
    { "Dutch - Belgium", "nl-be" },
    { "Dutch - Netherlands", "nl-nl" },
    { "English", "en" },
    { "English - Australia", "en-au" },
    { "English - Belize", "en-bz" },
    { "English - Canada", "en-ca" },
    { "English - Caribbean", "en-cb" },
    { "English - Great Britain", "en-gb" },
    { "English - India", "en-in" },
    { "English - Ireland", "en-ie" },
    { "English - Jamaica", "en-jm" },
    { "English - New Zealand", "en-nz" },
    { "English - Phillippines", "en-ph" },
    { "English - Southern Africa", "en-za" },
    { "English - Trinidad", "en-tt" },
    { "English - United States", "en-us" },
    { "Estonian", "et" },
    { "Faroese", "fo" },
    { "Farsi - Persian", "fa" },
    { "Finnish", "fi" },
    { "French", "fr" },
    { "French - France", "fr-fr" },
    { "French - Belgium", "fr-be" },
    { "French - Canada", "fr-ca" },
    { "French - Luxembourg", "fr-lu" },
    { "French - Switzerland", "fr-ch" },
    { "FYRO Macedonia", "mk" },
    { "Gaelic - Ireland", "gd-ie" },
    { "Gaelic - Scotland", "gd" },
    { "Galician", "gl" },
    { "Georgian", "ka" },
    { "German", "de" },
    { "German - Germany", "de-de" },
    { "German - Austria", "de-at" },
    { "German - Liechtenstein", "de-li" },
    { "German - Luxembourg", "de-lu" },
    { "German - Switzerland", "de-ch" },
    { "Greek", "el" },
    { "Guarani - Paraguay", "gn" },
    { "Gujarati", "gu" },
    { "Hebrew", "he" },
    { "Hindi", "hi" },
    { "Hungarian", "hu" },
    { "Icelandic", "is" },
    { "Indonesian", "id" },
    { "Italian", "it" },
    { "Italian - Switzerland", "it-ch" },
    { "Japanese", "ja" },
    { "Kalaallisut", "kl" },
    { "Kannada", "kn" },
    { "Kashmiri", "ks" },
    { "Kazakh", "kk" },
    { "Khmer", "km" },
    { "Korean", "ko" },
    { "Lao", "lo" },
    { "Latin", "la" },
    { "Latvian", "lv" },
    { "Lithuanian", "lt" },
    { "Malay - Brunei", "ms-bn" },
    { "Malay - Malaysia", "ms-my" },
    { "Malayalam", "ml" },
    { "Maltese", "mt" },
    { "Maori", "mi" },
    { "Marathi", "mr" },
    { "Mongolian", "mn" },
    { "Mongolian", "mn" },
    { "Nepali", "ne" },
    { "Norwegian", "no" },
    { "Norwegian - Bokm\xC3\xA5l", "nb" },
    { "Norwegian - Nynorsk", "nn" },
    { "Oriya", "or" },
    { "Papiamento", "pap" },
    { "Polish", "pl" },
    { "Portuguese", "pt" },
    { "Portuguese - Brazil", "pt-br" },
    { "Portuguese - Portugal", "pt-pt" },
    { "Punjabi", "pa" },
    { "Raeto-Romance", "rm" },
    { "Romanian", "ro" },
    { "Russian", "ru" },
    { "Sanskrit", "sa" },
    { "Serbian", "sr" },
    { "Setsuana", "tn" },
    { "Sindhi", "sd" },
    { "Sinhala; Sinhalese", "si" },
    { "Slovak", "sk" },
    { "Slovenian", "sl" },
    { "Somali", "so" },
    { "Sorbian", "sb" },
    { "Spanish", "es" },
    { "Spanish - Argentina", "es-ar" },
    { "Spanish - Bolivia", "es-bo" },
    { "Spanish - Chile", "es-cl" },
    { "Spanish - Colombia", "es-co" },
    { "Spanish - Costa Rica", "es-cr" },
    { "Spanish - Dominican Republic", "es-do" },
    { "Spanish - Ecuador", "es-ec" },
    { "Spanish - El Salvador", "es-sv" },
    { "Spanish - Guatemala", "es-gt" },
    { "Spanish - Honduras", "es-hn" },
    { "Spanish - Mexico", "es-mx" },
    { "Spanish - Nicaragua", "es-ni" },
    { "Spanish - Panama", "es-pa" },
    { "Spanish - Paraguay", "es-py" },
    { "Spanish - Peru", "es-pe" },
    { "Spanish - Puerto Rico", "es-pr" },
    { "Spanish - Uruguay", "es-uy" },
    { "Spanish - Venezuela", "es-ve" },
    { "Swahili", "sw" },
    { "Swedish", "sv" },
    { "Swedish - Finland", "sv-fi" },
    { "Tajik", "tg" },
    { "Tamil", "ta" },
    { "Tatar", "tt" },
    { "Telugu", "te" },
    { "Thai", "th" },
    { "Tibetan", "bo" },
    { "Tsonga", "ts" },
    { "Turkish", "tr" },
    { "Turkmen", "tk" },
    { "Ukrainian", "uk" },
    { "Urdu", "ur" },
    { "Uzbek", "uz" },
    { "Vietnamese", "vi" },
    { "Welsh", "cy" },
    { "Xhosa", "xh" },
    { "Yiddish", "yi" },
    { "Zulu", "zu" },
};
static_assert(std::size(kLanguages) == kLanguageCount);

} // namespace

void FillLanguageChoice(wxChoice* choice)
{
    if (!choice)
        return;
    choice->Freeze();
    for (size_t i = 0; i < kLanguageCount; ++i)
        choice->Append(wxGetTranslation(wxString::FromUTF8(kLanguages[i].name)),
            reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)));
    choice->Thaw();
}

int FindLanguage(const UString& code)
{
    if (code.Length() < 2)
        return -1;
    for (size_t i = 0; i < kLanguageCount; ++i)
        if (code.IsSameAsNoCase(kLanguages[i].code))
            return int(i);
    const UString prefix = code.Left(2).Lower();
    for (size_t i = 0; i < kLanguageCount; ++i)
        if (UString(kLanguages[i].code).StartsWith(prefix.c_str()))
            return int(i);
    return -2;
}

UString GetLanguageCode(int index)
{
    if (index < 0 || size_t(index) >= kLanguageCount)
        return UString();
    return UString(kLanguages[index].code);
}
