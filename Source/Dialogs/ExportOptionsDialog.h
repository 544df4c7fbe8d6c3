// ExportOptionsDialog: "Export Options", the editor of one export format's encoder presets
// (channels, AAC profile, bit rate, sample rate, loudness target and the format's switches). It
// edits the presets of the export-format list in place, adds, renames, deletes and resets them,
// and on OK with "Save configuration" stores the preset under "Encoders"/<format>/<preset> of
// the settings; "Set as Default" makes the format and preset the defaults of the export mode.
// Cancel puts the presets back as they were at opening.
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <memory>
#include <vector>

class EncoderPreset;
class ExportFormat;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxStaticText;

class ExportOptionsDialog : public wxDialog {
public:
    static constexpr int kPresetCombo = 5999;
    static constexpr int kProfileChoice = 6000;
    static constexpr int kBitrateChoice = 6001;
    static constexpr int kSamplerateChoice = 6002;
    static constexpr int kChannelsChoice = 6003;
    static constexpr int kLoudnessChoice = 6004;
    static constexpr int kSetDefaultBox = 6005;

    // The loudness targets of the Loudness choice's items 1 to 5 (item 0: none).
    static constexpr int kLoudnessTargets[] = { -14, -16, -18, -23, -24 };

    ExportOptionsDialog(wxWindow* parent, int format, int preset, bool selection, bool loudnessAllowed);
    ~ExportOptionsDialog() override;

    // Fills the controls for the preset: from the preset with reset, else from the controls as
    // the user left them (the bit rates offered follow channels, profile and rate).
    void UpdateControls(int format, int preset, bool reset);
    // The controls into the current preset; with writeSettings and "Save configuration" or
    // "Set as Default", into the settings too.
    void Apply(bool writeSettings = true);
    bool AddPreset();
    void DeletePreset();
    void ResetPreset();

    // The preset being edited; after OK the one the export dialog takes.
    int GetCurrentPreset() const { return m_preset; }

    // The bit rates (kbps) offered for a format (its id and key), channels, AAC profile and
    // rate: the effective rate picks the MP3 and AAC-LC lists, the preset's own rate (0: no
    // conversion) the AAC-HE list. Empty for a format without a bit rate.
    static std::vector<int> OfferedBitRates(
        unsigned id, bool mono, bool highEfficiency, unsigned rate, unsigned effectiveRate);
    // The entry of the list nearest to kbps (the first or last beyond them); 0 for no list.
    static int NearestBitRate(const std::vector<int>& list, int kbps);

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnSamplerate(wxCommandEvent& event);
    void OnPreset(wxCommandEvent& event);
    void OnSetDefault(wxCommandEvent& event);

    // Ends a modal run with the result, or hides a dialog shown without one.
    void End(int result);
    EncoderPreset* CurrentPreset() const;
    bool IsMp3() const;
    bool IsAac() const;
    bool IsAacOrVideo() const;
    bool IsOpus() const;
    bool HasFlagsBox() const;
    // The number at the start of a choice's selected item, -1 when nothing is selected.
    static int SelectedNumber(const wxChoice* choice);

    int m_format;
    int m_preset;
    int m_presetAtOpening;
    int m_addedPreset = -1;
    bool m_selection;
    wxComboBox* m_presetCombo = nullptr;
    wxChoice* m_profile = nullptr;
    wxChoice* m_bitrate = nullptr;
    wxChoice* m_samplerate = nullptr;
    wxChoice* m_loudness = nullptr;
    wxChoice* m_channels = nullptr;
    wxCheckBox* m_broadcastWave = nullptr;
    wxCheckBox* m_addChapters = nullptr;
    wxCheckBox* m_wideOrbit = nullptr;
    wxCheckBox* m_24Bit = nullptr;
    wxCheckBox* m_saveConfiguration = nullptr;
    wxCheckBox* m_setDefault = nullptr;
    wxStaticText* m_samplerateLabel = nullptr;
    wxString m_typedName;
    ExportFormat* m_record = nullptr;
    std::vector<std::unique_ptr<EncoderPreset>> m_backup;
    std::vector<std::unique_ptr<EncoderPreset>> m_removed;

    wxDECLARE_EVENT_TABLE();
};
