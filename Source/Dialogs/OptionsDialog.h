// OptionsDialog: the "Preferences" dialog, a property sheet with the pages "Audio", "Interface"
// and "Advanced". It shows the audio devices and their channel pairs, the recording defaults,
// the appearance and language, the editing and transport habits, the station profile and the
// integration switches; nothing is applied before OK. OK writes every changed value to its
// process-wide variable and to its stored place: the program settings ("Audio"/"Defaults" and
// "Interface"/"Defaults" of N::Config), the user preferences (the file configuration of
// "Quillstone"), or the device catalogue. The main window then reads the public fields. Also
// the part that start-up needs: which interface languages the program can show.
#pragma once

#include <wx/propdlg.h>

class wxCheckBox;
class wxChoice;
class wxRadioBox;
class wxTextCtrl;

class OptionsDialog : public wxPropertySheetDialog {
public:
    // Window ids of the controls.
    enum {
        kOutputDeviceId = 243,
        kInputDeviceId = 244,
        kOutputChannelsId = 245,
        kInputChannelsId = 246,
        kKeepAudioRunningId = 248,
        kDefaultRateId = 249,
        kBitResolutionId = 250,
        kTempFolderId = 251,
        kTempFolderButtonId = 252,
        kOneKeyEditId = 253,
        kAutoTrackHeightId = 254,
        kPreRollId = 256,
        kLoopPlayId = 257,
        kRecPrerollId = 258,
        kRewindOnStopId = 259,
        kThemeId = 260,
        kLanguageId = 261,
        kRecordModeId = 262,
        kNetworkId = 263,
        kAutoLevelId = 264,
        kStationProfileId = 265,
        kHiResChaptersId = 266,
        kRemoteKeysId = 267,
        kClipGainId = 268,
    };

    // What the dialog needs of the application, which sits above it.
    struct Hooks {
        // Sets up the interface language again (empty: the system's).
        void (*InitLocale)(const wxString& language) = nullptr;
    };
    static Hooks& GetHooks();

    // The configured rate for new sessions, the current session's rate, and the page: 0 opens
    // on the Audio page, anything else on the Interface page.
    OptionsDialog(wxWindow* parent, int defaultSampleRate, int currentSampleRate, int page);

    // Sets the seven check boxes of the variables; the caller sets m_oneKeyEdit and m_network
    // first.
    void InitCheckBoxes();

    // True for no language (wxLANGUAGE_DEFAULT) and for English and its regional variants (the
    // message ids are English); otherwise whether the resources folder holds a translation
    // named after the language's canonical name up to its first "_":
    // <ResourcesFolder>/<name>/LC_MESSAGES/Quillstone.mo. The folder is listed on the first
    // call and the list kept; names compare case-sensitively.
    static bool IsLanguageAvailable(int language);
    // Drops the kept list, so that the next call lists the resources folder again.
    static void ForgetLanguageList();

    // The pre-roll time OK takes from the text: a decimal integer from 500 to 20000, anything
    // else 3000.
    static int ParsePreRollTime(const wxString& text);

    int GetDefaultSampleRate() const { return m_defaultSampleRate; }

    // Set by the caller before showing; after OK the check boxes' states.
    bool m_oneKeyEdit = false;
    bool m_network = false;
    // After OK: the interface language changed, "Automatic track height" changed.
    bool m_languageChanged = false;
    bool m_trackHeightChanged = false;

private:
    wxWindow* CreateAudioPage(wxWindow* book);
    wxWindow* CreateInterfacePage(wxWindow* book);
    wxWindow* CreateAdvancedPage(wxWindow* book);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSelectTempFolder(wxCommandEvent& event);
    void FillOutputChannels(wxCommandEvent& event);
    void FillInputChannels(wxCommandEvent& event);
    // Fills a channel choice for the chosen device of a direction (1 output, 2 input); the
    // device's channel count, or -1 when the catalogue does not have it.
    int FillChannels(wxChoice* device, wxChoice* channels, int direction, int& selection);

    int m_currentSampleRate;
    int m_defaultSampleRate;
    wxString m_outputDevice;
    wxString m_inputDevice;
    int m_language = 0;
    int m_profile = -1;
    int m_outputChannels = -1;
    int m_inputChannels = -1;

    wxChoice* m_outputChoice = nullptr;
    wxChoice* m_inputChoice = nullptr;
    wxChoice* m_outputChannelChoice = nullptr;
    wxChoice* m_inputChannelChoice = nullptr;
    wxCheckBox* m_keepRunningBox = nullptr; // only when shown
    wxRadioBox* m_recordModeBox = nullptr;
    wxChoice* m_bitsChoice = nullptr;
    wxChoice* m_rateChoice = nullptr;
    wxTextCtrl* m_tempFolderText = nullptr;
    wxChoice* m_themeChoice = nullptr;
    wxChoice* m_languageChoice = nullptr;
    wxCheckBox* m_oneKeyEditBox = nullptr;
    wxCheckBox* m_autoTrackHeightBox = nullptr;
    wxCheckBox* m_clipGainBox = nullptr;
    wxCheckBox* m_networkBox = nullptr;
    wxTextCtrl* m_preRollText = nullptr;
    wxCheckBox* m_loopPlayBox = nullptr;
    wxCheckBox* m_recPrerollBox = nullptr;
    wxCheckBox* m_rewindOnStopBox = nullptr;
    wxChoice* m_profileChoice = nullptr;
    wxCheckBox* m_autoLevelBox = nullptr;
    wxCheckBox* m_hiResChaptersBox = nullptr;
    wxCheckBox* m_remoteKeysBox = nullptr;

    wxDECLARE_EVENT_TABLE();
};
