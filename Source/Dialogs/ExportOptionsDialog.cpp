/*
 * Edits the encoder presets of one export format directly in the shared format list and, on
 * request, stores them in the settings. UpdateControls carries a preset into the controls and
 * Apply carries the controls back, both working on the index m_preset. OnPreset reads a pick in
 * the combo box by its position as a switch, an add, a delete or a reset, so the box and the
 * record's presets must stay in step. Adding, deleting and resetting change the list before OK, so
 * OnCancel rebuilds the presets from copies taken by the constructor.
 */
#include "Dialogs/ExportOptionsDialog.h"

#include "AudioFiles/Export/ExportFormat.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Data/Config.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Preset flags beyond the named export flags: no chapters.
constexpr uint32_t kNoChapters = 0x10000;

// Bit rates in kbps. Keep the lists ascending: OfferedBitRates drops the last entry as the
// highest, and NearestBitRate settles ties by order.
const std::vector<int> kHigh = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
const std::vector<int> kLow = { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
const std::vector<int> kLowest = { 8, 16, 24, 32, 40, 48, 56, 64 };
const std::vector<int> kMp2 = { 128, 160, 192, 224, 256, 320, 384 };
const std::vector<int> kOpusMono = { 12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256 };
const std::vector<int> kOpusStereo = { 20, 24, 32, 40, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 };
const std::vector<int> kHeMonoHigh = { 16, 24, 32, 40 };
const std::vector<int> kHeMonoLow = { 12, 16, 24, 32 };
const std::vector<int> kHeStereoHigh = { 32, 40, 48, 56, 64, 80 };
const std::vector<int> kHeStereoLow = { 24, 32, 40, 48, 56, 64 };

// Sample rates in Hz. The choice puts "No conversion" in front of them, so its item 0 stands for
// rate 0 and the first rate is item 1.
const std::vector<int> kAllRates = { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
const std::vector<int> kMpegRates = { 32000, 44100, 48000 };
const std::vector<int> kAacRates = { 16000, 22050, 24000, 32000, 44100, 48000 };

bool IsMpegFormat(unsigned id) { return id == ExportFormats::kMpeg; }
bool IsAacOrVideoFormat(unsigned id) { return id == ExportFormats::kAac || id == ExportFormats::kVideoId; }

// A preset's key in the settings (its key up to the first blank).
UString GroupKey(const EncoderPreset& preset) { return preset.GetKey(); }

// A copy that keeps the preset's own file type too (the copy constructor leaves it out).
std::unique_ptr<EncoderPreset> FullCopy(const EncoderPreset& preset)
{
    auto copy = std::make_unique<EncoderPreset>(preset);
    copy->m_filter = preset.m_filter;
    return copy;
}

void SelectText(wxChoice* choice, const wxString& text)
{
    // The match is case-sensitive. Text that is not in the list yields wxNOT_FOUND, which clears
    // the selection.
    const int index = choice->FindString(text, true);
    choice->SetSelection(index);
}

} // namespace

// The bit rate and loudness choices have no handler: no other control depends on them, and their
// selection is read when needed.
wxBEGIN_EVENT_TABLE(ExportOptionsDialog, wxDialog)
    EVT_BUTTON(wxID_OK, ExportOptionsDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, ExportOptionsDialog::OnCancel)
    EVT_CHOICE(ExportOptionsDialog::kProfileChoice, ExportOptionsDialog::OnChoice)
    EVT_CHOICE(ExportOptionsDialog::kChannelsChoice, ExportOptionsDialog::OnChoice)
    EVT_CHOICE(ExportOptionsDialog::kSamplerateChoice, ExportOptionsDialog::OnSamplerate)
    EVT_COMBOBOX(ExportOptionsDialog::kPresetCombo, ExportOptionsDialog::OnPreset)
    EVT_CHECKBOX(ExportOptionsDialog::kSetDefaultBox, ExportOptionsDialog::OnSetDefault)
wxEND_EVENT_TABLE()

std::vector<int> ExportOptionsDialog::OfferedBitRates(
    unsigned id, bool mono, bool highEfficiency, unsigned rate, unsigned effectiveRate)
{
    if (IsMpegFormat(id))
        return kMp2;
    // For example 44100 Hz offers kHigh, 22050 Hz kLow and 11025 Hz kLowest.
    if (id == ExportFormats::kMp3)
        return effectiveRate >= 32000 ? kHigh : (effectiveRate >= 16000 ? kLow : kLowest);
    if (id == ExportFormats::kOpus)
        return mono ? kOpusMono : kOpusStereo;
    if (IsAacOrVideoFormat(id)) {
        if (highEfficiency) {
            // This tests the chosen rate, not the effective one: "No conversion" arrives as 0 and
            // therefore gets the lower lists.
            const bool above = rate > 24000;
            return mono ? (above ? kHeMonoHigh : kHeMonoLow) : (above ? kHeStereoHigh : kHeStereoLow);
        }
        // A copy, because mono shortens it: at 44100 Hz mono ends at 256 instead of 320, at 22050
        // Hz at 144 instead of 160.
        std::vector<int> list = effectiveRate >= 32000 ? kHigh : kLow;
        if (mono)
            list.pop_back();
        return list;
    }
    return { };
}

int ExportOptionsDialog::NearestBitRate(const std::vector<int>& list, int kbps)
{
    // 0 stands for no bit rate. Otherwise the strict comparison below keeps the earlier entry on a
    // tie: 72 lies midway between 64 and 80 and becomes 64.
    if (list.empty())
        return 0;
    int nearest = list.front();
    for (int entry : list)
        if (std::abs(entry - kbps) < std::abs(nearest - kbps))
            nearest = entry;
    return nearest;
}

ExportOptionsDialog::ExportOptionsDialog(
    wxWindow* parent, int format, int preset, bool selection, bool loudnessAllowed)
    : wxDialog(parent, wxID_ANY, _("Export Options"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
          "dialog")
    , m_format(format)
    , m_preset(preset)
    , m_presetAtOpening(preset)
    , m_selection(selection)
{
    ExportFormats* formats = ExportFormats::Get();
    // May be null for an index without a format. The dialog still opens, and the methods that
    // touch the record test for it.
    m_record = formats->GetExportFormat(format);
    const unsigned id = m_record ? m_record->m_id : 0;

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    outer->Add(inner, 1, wxEXPAND | wxALL, 10);
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    inner->Add(grid, 0, wxEXPAND);
    // The grid has two columns filled in the order of the calls, so each label must be followed by
    // exactly one control.
    auto label = [this, grid](const wxString& word) {
        auto* text = new wxStaticText(this, wxID_ANY, word + ":");
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        return text;
    };
    auto control = [grid](wxWindow* window) {
        window->SetMinSize(wxSize(230, -1));
        grid->Add(window, 0, wxEXPAND | wxALL, 3);
    };

    grid->Add(new wxStaticText(this, wxID_ANY, _("Format") + ":"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(new wxStaticText(this, wxID_ANY, m_record ? wxGetTranslation(m_record->GetLabel().ToWxString()) : wxString()),
        0, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    label(_("Encoding"));
    m_presetCombo = new wxComboBox(this, kPresetCombo, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
        wxCB_DROPDOWN);
    control(m_presetCombo);

    label(_("Channels"));
    wxArrayString channels;
    channels.Add(_("Mono"));
    channels.Add(_("Stereo"));
    // The item positions carry meaning: 0 is mono, 1 stereo and 2 joint stereo, which is offered
    // for MP3 alone. UpdateControls and Apply work with these numbers.
    if (id == ExportFormats::kMp3)
        channels.Add(_("Joint Stereo"));
    m_channels = new wxChoice(this, kChannelsChoice, wxDefaultPosition, wxDefaultSize, channels);
    control(m_channels);

    if (IsAacOrVideoFormat(id)) {
        label(_("Format"));
        wxArrayString profiles;
        profiles.Add("AAC-LC");
        profiles.Add("AAC-HE");
        m_profile = new wxChoice(this, kProfileChoice, wxDefaultPosition, wxDefaultSize, profiles);
        control(m_profile);
    }
    if (IsMpegFormat(id) || id == ExportFormats::kMp3 || id == ExportFormats::kOpus || IsAacOrVideoFormat(id)) {
        label(_("Bitrate"));
        m_bitrate = new wxChoice(this, kBitrateChoice);
        control(m_bitrate);
    }
    m_samplerateLabel = label(_("Samplerate"));
    m_samplerate = new wxChoice(this, kSamplerateChoice);
    control(m_samplerate);
    // Hidden rather than left out, because UpdateControls and Apply use the samplerate choice
    // without a null check.
    if (id == ExportFormats::kOpus) {
        m_samplerateLabel->Hide();
        m_samplerate->Hide();
    }
    if (loudnessAllowed) {
        label(_("Loudness"));
        wxArrayString targets;
        targets.Add(_("No normalisation"));
        // Item 0 is no normalisation, so target i sits at item i + 1. Apply subtracts the one
        // again.
        for (int target : kLoudnessTargets)
            targets.Add(wxString::Format("%d LUFS", target));
        m_loudness = new wxChoice(this, kLoudnessChoice, wxDefaultPosition, wxDefaultSize, targets);
        m_loudness->SetSelection(0);
        control(m_loudness);
    }

    auto box = [this, inner](const wxString& text, int boxId = wxID_ANY) {
        auto* check = new wxCheckBox(this, boxId, text);
        inner->Add(check, 0, wxEXPAND | wxTOP, 8);
        return check;
    };
    if (id == ExportFormats::kWav)
        m_broadcastWave = box(_("Broadcast Wave Format"));
    // A selection export offers chapters for the video format alone; a full export offers them for
    // MP3, AAC and video.
    const bool chapters = m_selection ? id == ExportFormats::kVideoId
                                      : (id == ExportFormats::kMp3 || IsAacOrVideoFormat(id));
    if (chapters)
        m_addChapters = box(_("Add Chapters"));
    if (id == ExportFormats::kWav)
        m_wideOrbit = box(_("WideOrbit metadata"));
    if (id == ExportFormats::kWav || id == ExportFormats::kFlac)
        m_24Bit = box(_("24-bit"));
    m_saveConfiguration = box(_("&Save configuration"));
    m_setDefault = box(_("Set as &Default"), kSetDefaultBox);
    inner->AddSpacer(5);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
        inner->Add(buttons, 0, wxALIGN_RIGHT | wxTOP, 8);

    // Fills the lists before the dialog is fitted, so that their contents count towards its size.
    UpdateControls(format, preset, true);
    SetSizerAndFit(outer);
    Centre();

    // Deep copies, since the presets themselves are edited in place. They are the state that
    // OnCancel goes back to.
    if (m_record)
        for (const auto& kept : m_record->m_presets)
            m_backup.push_back(FullCopy(*kept));
    LoadBackgroundTile(this);
}

ExportOptionsDialog::~ExportOptionsDialog() = default;

EncoderPreset* ExportOptionsDialog::CurrentPreset() const { return m_record ? m_record->GetPreset(m_preset) : nullptr; }

bool ExportOptionsDialog::IsMp3() const { return m_record && m_record->m_id == ExportFormats::kMp3; }
bool ExportOptionsDialog::IsAac() const { return m_record && m_record->m_id == ExportFormats::kAac; }
bool ExportOptionsDialog::IsAacOrVideo() const { return m_record && IsAacOrVideoFormat(m_record->m_id); }
bool ExportOptionsDialog::IsOpus() const { return m_record && m_record->m_id == ExportFormats::kOpus; }

bool ExportOptionsDialog::HasFlagsBox() const
{
    // MP3 and AAC count even without a check box: their joint stereo and high-efficiency flags
    // come from the channels and profile choices.
    return m_broadcastWave || m_24Bit || m_addChapters || m_wideOrbit || IsMp3() || IsAac();
}

int ExportOptionsDialog::SelectedNumber(const wxChoice* choice)
{
    // -1 tells "no control or nothing selected" apart from 0, which is what text without leading
    // digits gives: "44100 Hz" is 44100, "No conversion" is 0.
    if (!choice || choice->GetSelection() == wxNOT_FOUND)
        return -1;
    long number = 0;
    wxString text = choice->GetStringSelection();
    const size_t end = text.find_first_not_of("0123456789");
    text = text.substr(0, end);
    return text.ToLong(&number) ? int(number) : 0;
}

void ExportOptionsDialog::UpdateControls(int format, int preset, bool reset)
{
    if (!m_record || format != m_format)
        return;
    // An index past the end falls back to the last preset; an empty list gives -1 and leaves the
    // controls alone.
    const int idx = std::min(preset, m_record->GetPresetCount() - 1);
    if (idx < 0)
        return;
    const EncoderPreset& p = *m_record->GetPreset(idx);
    const unsigned id = m_record->m_id;

    // 2. The rate and bit rate, from the preset or from the controls.
    int rate = 0;
    int kbps = 0;
    // With reset, the rate, bit rate, channels and profile come from the preset. Without it they
    // stay as the user set them, and the bit rate list is rebuilt to suit.
    if (reset) {
        rate = int(p.m_sampleRate);
        kbps = int(p.m_bitRate / 1000);
        int channels = p.m_stereo ? 1 : 0;
        if (IsMp3() && (p.m_flags & ExportFlags::kJointStereo))
            channels = 2;
        m_channels->SetSelection(channels);
        const wxString shown = p.GetLabel().ToWxString();
        // Outside MP3, a preset whose label is just "Stereo" or "Mono" and agrees with its channel
        // setting has that setting locked. Apply sees the disabled choice and leaves the channels
        // as they are.
        const bool fixed = !IsMp3() && ((p.m_stereo && shown == "Stereo") || (!p.m_stereo && shown == "Mono"));
        m_channels->Enable(!fixed);
    } else {
        const int chosenRate = m_samplerate->GetSelection();
        // Three cases: nothing selected takes the preset's rate, item 0 is no conversion and gives
        // 0, any other item gives its number.
        rate = chosenRate == wxNOT_FOUND ? int(p.m_sampleRate) : (chosenRate == 0 ? 0 : SelectedNumber(m_samplerate));
        const int chosenKbps = SelectedNumber(m_bitrate);
        // -1 arises when the list was just cleared by OnSamplerate or when the format has no bit
        // rate. The preset's value then steps in, 128000 as 128.
        kbps = chosenKbps < 0 ? int(p.m_bitRate / 1000) : chosenKbps;
    }
    // 3. No conversion exports at the current rate.
    const unsigned effective = rate != 0 ? unsigned(rate) : unsigned(GetCurrentSampleRate());

    // 4. The lists.
    if (reset && m_profile)
        m_profile->SetSelection((p.m_flags & ExportFlags::kHighEfficiency) ? 1 : 0);
    const bool mono = m_channels->GetSelection() == 0;
    const bool highEfficiency = m_profile && m_profile->GetSelection() == 1;
    const std::vector<int> bitRates = OfferedBitRates(id, mono, highEfficiency, unsigned(rate), effective);
    const std::vector<int>& rates = IsMpegFormat(id) ? kMpegRates : (IsAacOrVideoFormat(id) ? kAacRates : kAllRates);

    // 5. The first call fills the combo box and the rates.
    if (m_presetCombo->IsListEmpty()) {
        // The box holds the n presets, "-" at n, "Add new..." at n + 1 and an action at the end.
        // With 3 presets these are items 0 to 2, 3, 4 and 5. OnPreset decodes picks by these
        // positions. The blank last item gets its text further down.
        for (const auto& each : m_record->m_presets)
            m_presetCombo->Append(wxGetTranslation(each->GetLabel().ToWxString()));
        m_presetCombo->Append("-");
        m_presetCombo->Append(_("Add new..."));
        m_presetCombo->Append(" ");
        m_presetCombo->SetSelection(idx);
        m_samplerate->Append(_("No conversion"));
        for (int each : rates)
            m_samplerate->Append(wxString::Format("%d Hz", each));
    }

    // 6. The bit rates, rebuilt every time; a value the list lacks takes the nearest entry.
    if (m_bitrate) {
        m_bitrate->Clear();
        for (int each : bitRates)
            m_bitrate->Append(wxString::Format("%d kbps", each));
        // A preset of 128 kbps on an MP3 rate of 11025 Hz meets a list that ends at 64, so 64 is
        // selected.
        if (!bitRates.empty())
            SelectText(m_bitrate, wxString::Format("%d kbps", NearestBitRate(bitRates, kbps)));
    }
    // 7.
    if (rate == 0)
        m_samplerate->SetSelection(0);
    else
        SelectText(m_samplerate, wxString::Format("%d Hz", rate));
    // 8.
    if (m_loudness) {
        // These AAC presets show no loudness choice at all. Apply skips the disabled control, so
        // their stored normalisation is kept.
        if (IsAac() && p.GetLabel().StartsWith("NPR")) {
            m_loudness->SetSelection(wxNOT_FOUND);
            m_loudness->Disable();
        } else {
            int item = wxNOT_FOUND;
            if (p.m_normalization == 0)
                item = 0;
            for (size_t i = 0; i < std::size(kLoudnessTargets); ++i)
                if (p.m_normalization == kLoudnessTargets[i])
                    item = int(i) + 1;
            m_loudness->SetSelection(item);
            m_loudness->Enable();
        }
    }
    // 9.
    if (m_broadcastWave)
        m_broadcastWave->SetValue((p.m_flags & ExportFlags::kBroadcastWave) != 0);
    // Three states share one box: an explicit 24-bit flag, an explicit 16-bit flag, or neither,
    // which shows the current default.
    if (m_24Bit)
        m_24Bit->SetValue((p.m_flags & ExportFlags::k24Bit) ? true
                : (p.m_flags & ExportFlags::k16Bit)          ? false
                                                             : IsDefault24Bit());
    // The flag is inverted: a preset without it has chapters on.
    if (m_addChapters)
        m_addChapters->SetValue((p.m_flags & kNoChapters) == 0);
    if (m_wideOrbit)
        m_wideOrbit->SetValue((p.m_flags & ExportFlags::kScot) != 0);
    // 10. The mode's default cannot be unset here.
    ExportFormats* formats = ExportFormats::Get();
    const uint32_t modeDefault = m_selection ? formats->m_selectionFormat : formats->m_defaultFormat;
    // Both parts must match: the format is the mode's default and the preset is the default within
    // the format. The box is then ticked and disabled, and Apply ignores it in that state.
    const bool isDefault = modeDefault == uint32_t(m_format) && idx == m_record->m_defaultPreset;
    m_setDefault->SetValue(isDefault);
    m_setDefault->Enable(!isDefault);
    m_saveConfiguration->Enable();
    // 12.
    const unsigned last = m_presetCombo->GetCount() - 1;
    // The last item acts on the shown preset, so its text changes with the kind of preset: a
    // custom one can be deleted, a built-in one only reset.
    m_presetCombo->SetString(last, ExportFormats::IsCustomPreset(&p) ? _("Delete") : _("Reset to default"));
    // A name typed into the box survives a change of the other controls.
    const wxString typed = m_presetCombo->GetValue();
    m_presetCombo->SetSelection(idx);
    // SetSelection has overwritten the text, so it is put back. ChangeValue does this without
    // sending a text event.
    if (!reset && typed != m_presetCombo->GetValue())
        m_presetCombo->ChangeValue(typed);
}

void ExportOptionsDialog::OnChoice(wxCommandEvent&) { UpdateControls(m_format, m_preset, false); }

void ExportOptionsDialog::OnSamplerate(wxCommandEvent&)
{
    if (!IsMp3() && !IsAac())
        return;
    // The bit rate falls back to the preset's and is clamped into the new list.
    if (m_bitrate)
        m_bitrate->Clear();
    UpdateControls(m_format, m_preset, false);
}

void ExportOptionsDialog::OnSetDefault(wxCommandEvent&)
{
    // A new preset has no settings key until it is saved, and the stored default refers to that
    // key, so choosing the default ticks saving as well.
    if (m_setDefault->GetValue())
        m_saveConfiguration->SetValue(true);
}

void ExportOptionsDialog::OnPreset(wxCommandEvent&)
{
    if (!m_record)
        return;
    const int n = m_record->GetPresetCount();
    const int index = m_presetCombo->GetSelection();
    const int last = int(m_presetCombo->GetCount()) - 1;
    // Tested first because positions can coincide: once "Add new..." is gone, the last item sits
    // at n + 1 and would otherwise be taken for it.
    if (index == last) {
        if (ExportFormats::IsCustomPreset(CurrentPreset()))
            DeletePreset();
        else
            ResetPreset();
    } else if (index == n || index < 0) {
        // The separator is no choice; the box returns to the current preset.
        m_presetCombo->SetSelection(m_preset);
    } else if (index == n + 1) {
        // The new preset takes the values now in the controls, in memory only. The preset it was
        // copied from keeps its own.
        if (AddPreset())
            Apply(false);
    } else if (index < n) {
        m_preset = index;
    }
    // Loads the preset that is now current into the controls, after any of the branches above.
    UpdateControls(m_format, m_preset, true);
}

bool ExportOptionsDialog::AddPreset()
{
    const EncoderPreset* current = CurrentPreset();
    if (!current)
        return false;
    auto added = std::make_unique<EncoderPreset>(*current);
    // An empty name marks a preset without a settings key; Apply gives it one when it is saved.
    added->m_name = UString();
    added->m_label = UString(_("Untitled"));
    m_record->m_presets.push_back(std::move(added));
    m_preset = m_addedPreset = m_record->GetPresetCount() - 1;
    // Inserted at the same index as in the record. With 3 presets before, "Untitled" becomes item
    // 3 and pushes the separator to 4 and "Add new..." to 5.
    m_presetCombo->Insert(_("Untitled"), unsigned(m_preset));
    m_typedName.clear();
    // One preset may be added per opening: "Add new..." goes.
    const unsigned before = m_presetCombo->GetCount() - 2;
    // The item before the last is "Add new..." if it is still there, and otherwise the separator,
    // which must stay.
    if (m_presetCombo->GetString(before) != "-")
        m_presetCombo->Delete(before);
    m_presetCombo->SetSelection(m_preset);
    return true;
}

void ExportOptionsDialog::DeletePreset()
{
    EncoderPreset* current = CurrentPreset();
    if (!ExportFormats::IsCustomPreset(current))
        return;
    const int index = m_preset;
    // Kept instead of freed, because Apply needs its name to clear the entry in the settings.
    m_removed.push_back(std::move(m_record->m_presets[size_t(index)]));
    m_record->m_presets.erase(m_record->m_presets.begin() + index);
    m_presetCombo->Delete(unsigned(index));
    if (index == m_addedPreset) {
        // The box may offer an add again. Inserting before the last item puts it right after the
        // separator, where OnPreset expects it at n + 1.
        m_presetCombo->Insert(_("Add new..."), m_presetCombo->GetCount() - 1);
        m_addedPreset = -1;
    } else if (m_addedPreset > index) {
        // Indices behind the deleted preset move down by one: an added preset at 4 becomes 3 when
        // preset 2 goes. The default below follows the same rule and falls to 0 when it was the
        // deleted one itself.
        --m_addedPreset;
    }
    if (m_record->m_defaultPreset > index)
        --m_record->m_defaultPreset;
    else if (m_record->m_defaultPreset == index)
        m_record->m_defaultPreset = 0;
    if (m_record->m_selectedPreset >= m_record->GetPresetCount())
        m_record->m_selectedPreset = m_record->GetPresetCount() - 1;
    // Moves to the preset before the deleted one, or stays at 0.
    m_preset = std::max(index - 1, 0);
    m_presetCombo->SetSelection(m_preset);
    UpdateControls(m_format, m_preset, true);
}

void ExportOptionsDialog::ResetPreset()
{
    EncoderPreset* current = CurrentPreset();
    if (!current || ExportFormats::IsCustomPreset(current))
        return;
    // A temporary format of the same kind, filled with its default presets, serves as the source
    // of the original values.
    ExportFormat fresh(m_record->m_id, m_record->m_key, m_record->m_label, m_record->m_filter);
    fresh.m_formatFlags = m_record->m_formatFlags;
    fresh.AddDefaultPresets();
    // Matched by position. This holds because built-in presets cannot be deleted and AddPreset
    // appends behind them.
    if (const EncoderPreset* builtIn = fresh.GetPreset(m_preset)) {
        current->m_name = builtIn->m_name;
        current->m_stereo = builtIn->m_stereo;
        current->m_sampleRate = builtIn->m_sampleRate;
        current->m_bitRate = builtIn->m_bitRate;
        current->m_normalization = builtIn->m_normalization;
        current->m_flags = builtIn->m_flags;
        // Drops a name the user typed, so that GetLabel below no longer returns it.
        current->m_label = UString();
    }
    m_presetCombo->SetString(unsigned(m_preset), wxGetTranslation(current->GetLabel().ToWxString()));
    m_presetCombo->SetSelection(m_preset);
    UpdateControls(m_format, m_preset, true);
}

void ExportOptionsDialog::Apply(bool writeSettings)
{
    EncoderPreset* p = CurrentPreset();
    if (!p)
        return;
    // 2.
    const int kbps = SelectedNumber(m_bitrate);
    // Back from kbps to bits per second. Neither -1 nor 0 is a bit rate, and both are stored as 0.
    const uint32_t bitRate = kbps > 0 ? uint32_t(kbps) * 1000 : 0;
    const int rate = m_samplerate->GetSelection() > 0 ? std::max(SelectedNumber(m_samplerate), 0) : 0;
    // 0 means "leave the channels alone" and remains when the choice is locked. The stereo setting
    // is then untouched and no "Channels" value is written.
    int channels = 0;
    if (m_channels->IsEnabled())
        channels = m_channels->GetSelection() == 1 || m_channels->GetSelection() == 2 ? 2 : 1;
    // 3. A typed name renames the preset.
    m_typedName = m_presetCombo->GetValue();
    if (!m_typedName.empty() && m_typedName != _("Add new..."))
        p->m_label = UString(m_typedName);
    m_typedName.clear();
    // 4.
    const bool setDefault = m_setDefault->IsEnabled() && m_setDefault->GetValue();
    // Saving concerns the settings alone; the preset in memory is changed either way.
    const bool save = m_saveConfiguration->GetValue();
    // 5.
    p->m_bitRate = bitRate;
    p->m_sampleRate = uint32_t(rate);
    if (channels != 0)
        p->m_stereo = channels == 2;
    if (m_loudness && m_loudness->IsEnabled()) {
        const int item = m_loudness->GetSelection();
        p->m_normalization = item >= 1 && item <= int(std::size(kLoudnessTargets)) ? kLoudnessTargets[item - 1] : 0;
    }
    auto setFlag = [p](uint32_t bit, bool on) {
        if (on)
            p->m_flags |= bit;
        else
            p->m_flags &= ~bit;
    };
    if (m_broadcastWave)
        setFlag(ExportFlags::kBroadcastWave, m_broadcastWave->GetValue());
    if (m_24Bit) {
        // What the box would show if nobody had touched it, worked out as in UpdateControls. Flags
        // are written only when the box differs, so a preset that follows the default goes on
        // following it.
        const bool implied = (p->m_flags & ExportFlags::k24Bit) ? true
            : (p->m_flags & ExportFlags::k16Bit)                ? false
                                                                : IsDefault24Bit();
        if (m_24Bit->GetValue() != implied) {
            // Both flags are cleared first so that exactly one is set afterwards.
            p->m_flags &= ~uint32_t(ExportFlags::k16Bit | ExportFlags::k24Bit);
            p->m_flags |= m_24Bit->GetValue() ? ExportFlags::k24Bit : ExportFlags::k16Bit;
        }
    }
    // Inverted as in UpdateControls: the flag is set when the box is not ticked.
    if (m_addChapters)
        setFlag(kNoChapters, !m_addChapters->GetValue());
    if (m_wideOrbit)
        setFlag(ExportFlags::kScot, m_wideOrbit->GetValue());
    if (IsMp3())
        setFlag(ExportFlags::kJointStereo, m_channels->GetSelection() == 2);
    if (IsAac() && m_profile)
        setFlag(ExportFlags::kHighEfficiency, m_profile->GetSelection() == 1);
    // 6. Otherwise the change lives in memory for this run.
    if (!writeSettings || (!setDefault && !save))
        return;
    // 7.
    N::Config* settings = N::Config::Get(true);
    // The entries of a format live in a group under "Encoders" named by the format's key.
    N::Element* group = settings ? settings->GetGroup(UString("Encoders"), m_record->m_key) : nullptr;
    if (!group)
        return;
    // 8.
    if (save) {
        // Presets added and deleted within the same opening have no name and never had an entry,
        // so they are passed over.
        for (const auto& removed : m_removed)
            if (!removed->m_name.IsEmpty())
                group->SetValue(GroupKey(*removed), N::GetNull());
        if (p->m_name.IsEmpty()) {
            // The first "Custom%d" that neither the settings nor another preset of the list hold.
            for (int number = 1; number <= 10 && p->m_name.IsEmpty(); ++number) {
                const UString key = UString::Format("Custom%d", number);
                // Both sources count: with "Custom1" in the settings and "Custom2" just in the
                // list, the new preset becomes "Custom3". After "Custom10" the search ends and the
                // name stays empty.
                bool taken = N::Config::FindOrCreateChild(group, key, false) != nullptr
                    || settings->FindElement(UString("Encoders"), m_record->m_key, key) != nullptr;
                for (const auto& other : m_record->m_presets)
                    taken = taken || other->m_name == key;
                if (!taken)
                    p->m_name = key;
            }
        }
        // Nothing is stored for the preset in this case, but it remains in the list for this run.
        if (p->m_name.IsEmpty()) {
            wxMessageBox(_("The preset could not be stored: this format has ten custom presets already."),
                _("Message"), wxOK | wxICON_WARNING, this);
        } else if (N::Element* values = N::Config::FindOrCreateChild(group, GroupKey(*p), true)) {
            if (!p->m_label.IsEmpty()) {
                N::Property name(p->m_label);
                values->SetValue(UString("Name"), &name);
            }
            if (p->m_bitRate != 0) {
                N::Property value { int(p->m_bitRate) };
                values->SetValue(UString("Bitrate"), &value);
            }
            if (p->m_sampleRate != 0) {
                N::Property value { int(p->m_sampleRate) };
                values->SetValue(UString("Samplerate"), &value);
            } else {
                // "-" records no conversion explicitly and replaces a rate saved earlier, which
                // simply leaving the value out would not do.
                N::Property value(UString("-"));
                values->SetValue(UString("Samplerate"), &value);
            }
            if (channels != 0) {
                N::Property value { channels };
                values->SetValue(UString("Channels"), &value);
            }
            if (HasFlagsBox()) {
                UString flags = PresetFlagsToString(p->m_flags);
                // An MP3 preset with no flags set is stored as "-" rather than as empty text.
                if (IsMp3() && flags.IsEmpty())
                    flags = UString("-");
                N::Property value(flags);
                values->SetValue(UString("Flags"), &value);
            }
            if (p->m_normalization != 0) {
                N::Property value { int(p->m_normalization) };
                values->SetValue(UString("Normalization"), &value);
            } else {
                // Overwrites a loudness target saved earlier, which would otherwise remain.
                values->SetValue(UString("Normalization"), N::GetNull());
            }
        }
    }
    // 9.
    if (setDefault) {
        ExportFormats* formats = ExportFormats::Get();
        // settings is not null here, because group was obtained from it. The default is kept on
        // two levels: this one names the format for the mode, and the "Default" value in the
        // format's own group names the preset.
        if (N::Element* encoders = settings->GetGroup(UString("Encoders"), UString())) {
            N::Property key(m_record->m_key);
            encoders->SetValue(UString(m_selection ? "Selection" : "Default"), &key);
        }
        if (!p->m_name.IsEmpty()) {
            N::Property key(p->m_name);
            group->SetValue(UString("Default"), &key);
        }
        // Default and run copy change together; with the copy left as it was, the next chooser of
        // this run would still open on the earlier format.
        if (m_selection)
            formats->m_selectionFormat = formats->m_selectionFormatCopy = uint32_t(m_format);
        else
            formats->m_defaultFormat = formats->m_defaultFormatCopy = uint32_t(m_format);
        m_record->m_defaultPreset = m_preset;
    }
    // 10.
    settings->SetModified();
}

void ExportOptionsDialog::OnOK(wxCommandEvent&)
{
    // Apply runs before the dialog ends, and with settings allowed; whether they are written
    // depends on the two boxes.
    Apply(true);
    End(wxID_OK);
}

void ExportOptionsDialog::OnCancel(wxCommandEvent&)
{
    if (m_record) {
        // Destroys the edited presets, so pointers taken from CurrentPreset before this are no
        // longer valid. The list is refilled with fresh copies in the order of the backup.
        m_record->m_presets.clear();
        for (const auto& kept : m_backup)
            m_record->m_presets.push_back(FullCopy(*kept));
        const int count = m_record->GetPresetCount();
        // The restored list may be shorter than the edited one, so indices beyond its end are
        // brought back into range.
        if (m_record->m_selectedPreset >= count)
            m_record->m_selectedPreset = count - 1;
        if (m_record->m_defaultPreset >= count)
            m_record->m_defaultPreset = 0;
    }
    // Presets may have been switched or added meanwhile; the index from the opening fits the
    // restored list again.
    m_preset = m_presetAtOpening;
    End(wxID_CANCEL);
}

void ExportOptionsDialog::End(int result)
{
    // EndModal is valid only inside a modal loop. Shown any other way, the dialog just records the
    // result and hides.
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}
