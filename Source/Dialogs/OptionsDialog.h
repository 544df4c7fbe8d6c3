// OptionsDialog: the preferences dialog. So far the part that start-up needs as well: which
// interface languages the program can show, read from the translations of the resources folder.
#pragma once

class OptionsDialog {
public:
    // True for no language (wxLANGUAGE_DEFAULT) and for English and its regional variants (the
    // message ids are English); otherwise whether the resources folder holds a translation
    // named after the language's canonical name up to its first "_":
    // <ResourcesFolder>/<name>/LC_MESSAGES/Quillstone.mo. The folder is listed on the first
    // call and the list kept; names compare case-sensitively.
    static bool IsLanguageAvailable(int language);
    // Drops the kept list, so that the next call lists the resources folder again.
    static void ForgetLanguageList();
};
