// The track header rows (name box, level and pan sliders, the button strip, the input box and
// the level meter) and the effects panel's content (title, six slots with their switches and
// effect names). The header controls are the view's shared template buttons: each row moves a
// button to its place, sets its frame and colours and draws it, so their state means nothing
// between paints.
#include "TrackView/State/TrackView.h"

#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Engine/Devices/AudioDevices.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"
#include "ObjectModel/Values/Property.h"
#include "TrackView/Drawing/TrackViewBoxes.h"
#include "TrackView/Drawing/TrackViewColours.h"
#include "TrackView/Drawing/TrackViewText.h"
#include "UI/Controls/Widgets/PeakMeter.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

namespace Colours = TrackViewColours;

namespace {

// The face of the effects button while its panel is open and of the drop-down while its menu
// is open: the highlight of the effect slots.
const wxColour& HighlightColour() { return Colours::Get(Colours::SelectedNameBoxBackFocused); }

// Track names as laid out in their name boxes, so that a name is measured only when its text,
// its box or the font changes: the block drawn and its place relative to the text rectangle.
// Emptied when it grows past its bound.
struct NameLayouts {
    // Inserting at the bound clears the whole map first, so it holds at most 1024 names and old
    // entries are not dropped one by one.
    static constexpr size_t kBound = 1024;
    struct Placed {
        bool shown;
        wxString block;
        wxRect place;
    };
    TrackViewText::FontKey font; // the name font
    std::unordered_map<std::wstring, Placed> names;

    // Finds or computes the layout for one name. The name font must already be selected in dc,
    // since it is both compared and used for measuring. The returned reference points into the map
    // and dies when a later call clears it, so use it before asking for another name.
    const Placed& Get(wxDC& dc, const wxString& name, const wxRect& text, int ellipsized, int flags)
    {
        if (font.Changed(dc.GetFont()))
            names.clear();
        std::wstring key = name.ToStdWstring();
        // The numbers join the text as separate lines, so "Bass" with 120, 117, 18 and flags 0
        // becomes "Bass\n120\n117\n18\n0". With four numbers at the end each time, a name that
        // itself contains line breaks cannot collide with another key.
        for (int n : { ellipsized, text.width, text.height, flags }) {
            key += L'\n';
            key += std::to_wstring(n);
        }
        auto found = names.find(key);
        if (found != names.end())
            return found->second;
        if (names.size() >= kBound)
            names.clear();
        Placed placed { false, wxString(), wxRect() };
        // Laid out at the origin, so the entry does not depend on where the row is on screen:
        // scrolling reuses it, and the caller adds the text rectangle's position.
        const wxRect origin(0, 0, text.width, text.height);
        // A name that cannot be placed, or that leaves an empty block, is stored too with shown
        // false, so it is not measured again on the next paint.
        placed.shown = PlaceWrappedText(dc, EllipsizeToWidth(dc, name, ellipsized), origin, flags, placed.block, placed.place)
            && !placed.block.empty();
        return names.emplace(std::move(key), std::move(placed)).first->second;
    }
};
NameLayouts g_nameLayouts;

// A template button moved to (x, y) and drawn with its picture offset by (dx, dy).
void DrawButtonAt(wxDC& dc, SimpleButton* button, int x, int y, int dx, int dy)
{
    button->SetPosition(wxPoint(x, y));
    button->Draw(dc, dx, dy);
}

} // namespace

// Finds the plugin for a slot by its "Id" value, not by its position in the chain. With two
// plugins whose Ids are 0 and 4, slot 4 gives the second and slot 1 gives null. Items that are not
// plugins are skipped, the first match wins if an Id occurs twice, and a null chain gives null.
Plugin* TrackView::GetSlotEffect(const PluginCollection* chain, int slot)
{
    if (!chain)
        return nullptr;
    for (size_t i = 0; i < chain->GetCount(); ++i) {
        auto* plugin = dynamic_cast<Plugin*>(chain->Item(i));
        if (plugin && N::Property::ToInt(plugin->GetValue(UString("Id"))) == slot)
            return plugin;
    }
    return nullptr;
}

// Lays the row out from top to bottom with a running y; position.x is not used, as the controls
// sit at fixed x offsets. Height thresholds decide what appears: the strip from 51, the level
// slider from 69, the pan slider from 91 and the input box above 112. When trackFlags is not empty
// it decides the selection and needs an entry for this index.
void TrackView::DrawTrackHeader(wxGCDC& dc, const wxPoint& position, const wxRect& update, int index, bool focus)
{
    if (index < 0 || index >= int(m_tracks->size()))
        return;
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const Track* track = (*m_tracks)[size_t(index)];
    const bool master = track->IsMaster();
    const bool armed = track->IsRecording();

    // 1. Selection and the height in points.
    const bool selected = !m_time.trackFlags.empty() ? m_time.trackFlags[size_t(index)] != 0
                                                : (m_time.allSelected || index == m_time.currentTrack);
    const double h = GetHeaderHeight(track);

    // 2. The level meter.
    if (PeakMeter* meter = GetMeter(index))
        meter->Paint(dc, update);

    // 3. The name box.
    int y = position.y;
    // The template gives the box its x and size, while y comes from the row, so this button is
    // read here and not moved.
    const wxRect nameTemplate = GetTemplateButton(1)->GetRect();
    const wxRect nameBox(nameTemplate.x, y + m.margin, nameTemplate.width + 4, nameTemplate.height);
    if (nameBox.Intersects(update)) {
        if (selected) {
            dc.SetPen(Colours::Pen(focus ? Colours::SelectedNameBoxPenFocused : Colours::SelectedNameBoxPen));
            dc.SetBrush(Colours::Brush(focus ? Colours::SelectedNameBoxBackFocused : Colours::SelectedNameBoxBack));
        } else {
            dc.SetPen(Colours::Pen(Colours::NameBoxPen));
            dc.SetBrush(Colours::Brush(Colours::BoxBack));
        }
        TrackViewBoxes::DrawRounded(dc, nameBox, 1.5 * s);
        // Must come before the layout lookup below, which measures with the font selected in dc
        // and drops its entries when that font changes.
        dc.SetFont(m_fonts[2]);
        dc.SetTextForeground(Colours::Get(selected ? Colours::SelectedLabelText : Colours::LabelText));
        const int inset = int(4 * s);
        const wxRect text(nameBox.x + inset, nameBox.y + 1, nameBox.width - 2 * inset, nameBox.height - 2);
        // The box is lower than a line of the font: it holds one line, centred.
        const NameLayouts::Placed& placed = g_nameLayouts.Get(dc, track->GetName().ToWxString(), text,
            nameBox.width - 5, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | WRAP_SINGLE_LINE);
        // One line at the top left is what the label draws, without measuring it again.
        const wxRect place(placed.place.GetPosition() + text.GetPosition(), placed.place.GetSize());
        // DrawLine takes the single-line case; a block that still contains a line break goes
        // through DrawLabel, which splits it into lines.
        if (placed.shown && placed.block.Find('\n') == wxNOT_FOUND)
            TrackViewText::DrawLine(dc, placed.block, place.x, place.y);
        else if (placed.shown)
            dc.DrawLabel(placed.block, wxNullBitmap, place, wxALIGN_LEFT | wxALIGN_TOP);
    }

    // 4. Where the controls start; low rows have no sliders and no strip.
    y += int(24 * s);
    // A row without sliders gets its 4 pixel gap above the strip here; a row with sliders gets the
    // same gap after them, further down.
    if (h < 69)
        y += 4;
    const int stripWidth = 3 * m.buttonWidth + m.wideButton + m.narrowButton;
    const int grooveLeft = m.smallButton / 3 + m.panLeft;
    const int grooveRight = m.smallButton / 2 + m.panRight;
    // Leaves the thick groove pen selected in dc, so callers choose another pen before they draw
    // the knob.
    const auto drawGroove = [&](int rowY) {
        dc.SetPen(wxPen(Colours::Get(Colours::SliderLine), std::max(1, int(2 * s))));
        TrackViewBoxes::DrawLine(dc, grooveLeft, rowY + m.smallButton / 2, grooveRight, rowY + m.smallButton / 2);
    };
    if (h >= 51) {
        // 5. The level slider: input gain of an armed track, else the volume.
        if (h >= 69) {
            // One template serves both as the knob and as the icon at the left: it is framed,
            // moved and drawn twice, and the frame must be set before each draw.
            SimpleButton* knob = GetTemplateButton(2);
            if (wxRect(0, y, m.headerWidth, m.buttonHeight).Intersects(update)) {
                drawGroove(y);
                double x;
                if (armed) {
                    // No engine answers -1: the knob then rests at the slider's left end.
                    const double gain = m_commandCenter ? m_commandCenter->GetInputGain(index) : 0.0;
                    // Linear from end to end: with panLeft 30 and panRight 110, a gain of 0.5 puts
                    // the knob at 70.
                    x = m.panLeft + (m.panRight - m.panLeft) * std::clamp(gain, 0.0, 1.0);
                    knob->SetFrame(3);
                } else {
                    // NaN counts as 0. Without the test, std::max would return its first argument
                    // and the knob would drop to the left end.
                    const double volume = std::isnan(track->GetVolume()) ? 0.0 : track->GetVolume();
                    // Two pixels per unit of volume, with 6 landing at panRight - 2 and the left
                    // end as the floor. With panLeft 30 and panRight 110, volume 6 gives 108, 0
                    // gives 96, and -40 would give 16 but is held at 30.
                    x = std::max(double(m.panLeft), 2 * (volume - 6) + m.panRight - 2);
                    knob->SetFrame(1);
                }
                dc.SetPen(*wxTRANSPARENT_PEN);
                DrawButtonAt(dc, knob, int(x), y, 0, int(3 * s));
                const bool available = armed && m_commandCenter && m_commandCenter->IsInputAvailable(index);
                // Frame 2 is for a track that is not armed, 4 for an armed one whose input is
                // unavailable or that has no engine, and 5 for an armed one with its input
                // available.
                knob->SetFrame(armed ? 4 + (available ? 1 : 0) : 2);
                DrawButtonAt(dc, knob, 6, y, int(6 * s), int(4 * s));
            }
            // Advances even when the band lay outside the update rectangle and was not painted,
            // because the positions below depend on it.
            y += int(20 * s);
        }

        // 6. The pan slider.
        if (h >= 91) {
            SimpleButton* knob = GetTemplateButton(3);
            if (wxRect(0, y, m.headerWidth, m.buttonHeight).Intersects(update)) {
                drawGroove(y);
                const int half = (m.panRight - m.panLeft) / 2;
                // NaN has to be caught before the clamp, which would hand it back unchanged, and
                // converting NaN to int for the knob's x is undefined.
                const double pan = std::isnan(track->GetPan()) ? 0.0 : std::clamp(track->GetPan(), -1.0, 1.0);
                knob->SetFrame(1);
                dc.SetPen(*wxTRANSPARENT_PEN);
                // Positive pan moves the knob left. With panLeft 30 and panRight 110, half is 40,
                // so pan 1 gives 28, pan 0 gives 68 and pan -1 gives 108.
                DrawButtonAt(dc, knob, int(m.panLeft + half - half * pan - 2), y, 0, int(3 * s));
                knob->SetFrame(2);
                DrawButtonAt(dc, knob, 6, y, 2, 2);
            }
            y += int(20 * s);
        }
        if (h >= 69)
            y += 4;

        // 7. The button strip.
        const int masterSkip = master ? 3 * m.buttonWidth : 0;
        // The master has no record, mute or solo button. Its strip starts three button widths
        // further right, so its effects button and drop-down keep the same x as in other rows.
        const wxRect strip(6 + masterSkip, y, stripWidth - masterSkip, int(20 * s) + 1);
        if (strip.Intersects(update)) {
            const bool dark = IsDarkTheme();
            wxRect inner = strip;
            inner.Deflate(1);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(dark ? wxColour(45, 45, 45) : wxColour(251, 251, 251)));
            TrackViewBoxes::DrawRounded(dc, inner, 1.5 * s);
            const int b = m.buttonWidth;
            if (!master) {
                SimpleButton* record = GetTemplateButton(4);
                record->SetFrame(armed ? 1 : 0);
                // Both outcomes are written out, here and for the buttons below, because the
                // shared button still carries the colour the previous row gave it.
                record->SetBackground(armed ? Colours::Get(Colours::RecordButtonOn) : wxNullColour);
                DrawButtonAt(dc, record, 6, y, int(8 * s), int(7 * s));

                SimpleButton* mute = GetTemplateButton(5);
                const bool muted = track->IsMuted();
                mute->SetBackground(muted ? Colours::Get(Colours::MuteButtonOn) : wxNullColour);
                mute->textColour = Colours::Get(muted ? Colours::ButtonTextOn : Colours::ButtonText);
                DrawButtonAt(dc, mute, 6 + b, y, 0, 0);

                SimpleButton* solo = GetTemplateButton(6);
                const bool soloed = track->IsSoloed();
                const bool suspended = track->HasFlag(Track::kSoloSuspended);
                // A suspended solo gets the same lit background as an active one and differs by
                // its text colour; if both are set, the active solo's text colour wins.
                solo->SetBackground(soloed || suspended ? Colours::Get(Colours::SoloButtonOn) : wxNullColour);
                solo->textColour = soloed  ? Colours::Get(Colours::ButtonTextOn)
                    : suspended            ? wxColour(187, 187, 128)
                                           : Colours::Get(Colours::ButtonText);
                DrawButtonAt(dc, solo, 6 + 2 * b, y, 0, 0);
            }
            SimpleButton* effects = GetTemplateButton(7);
            const PluginCollection* chain = track->GetEffects();
            // A missing chain and an empty one look the same.
            effects->SetFrame(chain && chain->GetCount() > 0 ? 1 : 0);
            effects->SetBackground(m_panel.effectsTrack == index ? HighlightColour() : wxNullColour);
            DrawButtonAt(dc, effects, 6 + 3 * b, y, int(9 * s), int(5 * s));

            SimpleButton* menu = GetTemplateButton(8);
            menu->SetFrame(0);
            menu->SetBackground(m_panel.menuTrack == index ? HighlightColour() : wxNullColour);
            DrawButtonAt(dc, menu, 6 + 3 * b + m.wideButton, y, int(4 * s), int(8 * s));

            // The outline and separators come after the buttons, so the buttons' backgrounds
            // cannot cover them; the fill had to come before.
            dc.SetPen(wxPen(dark ? wxColour(4, 4, 4) : wxColour(220, 220, 220), 1));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            TrackViewBoxes::DrawRounded(dc, inner, 1.5 * s);
            // The comparison drops separators at or left of the strip's start. The master's strip
            // starts at 6 + 3 * b, which leaves just the line between the effects button and the
            // drop-down.
            for (const int x : { 6 + b, 6 + 2 * b, 6 + 3 * b, 6 + 3 * b + m.wideButton })
                if (x > strip.x)
                    TrackViewBoxes::DrawLine(dc, x, strip.y + 1, x, strip.y + strip.height - 1);
        }
        y += int(26 * s);
    }

    // 8. The input box.
    if (!master && h > 112) {
        // With scale 1 and a row at y 0, a row tall enough for this box has the level slider at
        // 24, the pan slider at 44, the strip at 68 and this box at 94.
        const wxRect box(6, y, stripWidth, m.smallButton);
        if (box.Intersects(update)) {
            dc.SetPen(Colours::Pen(Colours::BoxPen));
            dc.SetBrush(Colours::Brush(Colours::BoxBack));
            TrackViewBoxes::DrawRounded(dc, box, 1.5 * s);
            bool exists = false;
            const UString label = AudioDevices::Get().GetInputLabel(track->GetInput(), exists);
            dc.SetFont(m_fonts[3]);
            const bool dark = IsDarkTheme();
            // The label is drawn even when the input does not exist, but in grey.
            dc.SetTextForeground(!exists ? wxColour(127, 127, 127)
                    : dark               ? wxColour(186, 185, 185)
                                         : wxColour(90, 90, 90));
            // The width held back keeps the text clear of the drop-down at the box's right end.
            TrackViewText::DrawLine(dc, EllipsizeToWidth(dc, label.ToWxString(), box.width - int(17 * s)), box.x + 4, y + 3);
            SimpleButton* menu = GetTemplateButton(8);
            menu->SetFrame(0);
            // The strip above may have left the highlight on this same template button, so it is
            // cleared before the button is reused here.
            menu->SetBackground(wxNullColour);
            dc.SetPen(*wxTRANSPARENT_PEN);
            DrawButtonAt(dc, menu, 6 + 3 * m.buttonWidth + m.wideButton, y, int(4 * s), int(6 * s));
        }
    }
}

void TrackView::DrawEffectsPanel(wxGCDC& dc, const wxPoint& position, const wxSize& size, Track* track)
{
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int x = position.x, y = position.y, w = size.x, bottom = position.y + size.y;

    // 1. The close icon, 2. the title line, 3. the title.
    const wxBitmap close = Resources::GetBitmap(44, 0, -1, -1);
    dc.DrawBitmap(close, x + w - 6 - close.GetLogicalWidth(), y + 5, true);
    const int lineY = y + int(16 * s) + 4;
    dc.SetPen(Colours::Pen(Colours::PanelLine));
    TrackViewBoxes::DrawLine(dc, x + 5, lineY, x + w - 6, lineY);
    dc.SetPen(Colours::Pen(Colours::BoxPen));
    dc.SetTextForeground(Colours::Get(Colours::PanelText));
    // Also the font for the slots below: DrawEffectSlot draws names with whatever font is selected
    // in dc.
    dc.SetFont(m_fonts[3]);
    dc.DrawLabel(_("Effects"), wxRect(x, y + 3, w - 10, int(16 * s)), wxALIGN_CENTER);

    // 4. The slots.
    PluginCollection* chain = track ? track->GetEffects() : m_panel.effectsChain;
    const int step = int(20 * s);
    int slotY = y + int(1.5 * step);
    // Slots that would reach the bottom edge are left out. With scale 1, y 0 and height 160 the
    // slots start at 30, 50, up to 130, and all six fit since 150 < 160; at height 150 the sixth
    // is dropped.
    for (int slot = 0; slot < kEffectSlots && slotY + step < bottom; ++slot, slotY += step)
        DrawEffectSlot(dc, x, slotY, chain, slot);
}

// Draws one slot, switch first and then name box. The caller selects the font. A null chain or a
// slot without a plugin gives an "off" switch and an empty box.
void TrackView::DrawEffectSlot(wxGCDC& dc, int x, int slotY, PluginCollection* chain, int slot)
{
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const bool dark = IsDarkTheme();
    SimpleButton* toggle = GetTemplateButton(9);
    const wxRect nameTemplate = GetTemplateButton(10)->GetRect();
    const int lineWidth = std::max(1, int(s));
    Plugin* effect = GetSlotEffect(chain, slot);
    // Needs a plugin whose GetEffect() is not null and which is not the one being dragged; other
    // plugins keep their name but in the muted colours.
    const bool highlighted = effect && effect->GetEffect() && m_panel.dragSlot != slot;

    // The switch.
    const wxRect switchRect(x + 5, slotY - 1, m.smallButton, m.smallButton);
    toggle->SetRect(switchRect);
    toggle->SetBackground(wxNullColour);
    dc.SetPen(Colours::Pen(Colours::BoxPen));
    if (!effect) {
        toggle->textColour = dark ? wxColour(128, 128, 128) : wxColour(96, 96, 96);
        toggle->SetLabel(UString("off"));
        dc.SetBrush(Colours::Brush(Colours::BoxBack));
    } else {
        toggle->textColour = Colours::Get(highlighted ? Colours::SelectedLabelText : Colours::LabelText);
        toggle->SetLabel(UString(effect->IsBypassed() ? "off" : "on"));
        dc.SetBrush(Colours::Brush(highlighted ? Colours::SelectedNameBoxBackFocused : Colours::BoxBack));
    }
    TrackViewBoxes::DrawRounded(
        dc, wxRect(switchRect.x, switchRect.y, switchRect.width, switchRect.height - lineWidth), 1.5 * s);
    // Drawn after the rounded box, so the label lands on top of the fill.
    toggle->Draw(dc, 0, 0);

    // Toggling "Bypass" repaints the panel; the subscription is renewed on every paint.
    if (effect) {
        // Removing first keeps repeated paints from stacking up registrations of the same
        // listener.
        effect->RemoveListener(UString("Bypass"), this);
        effect->AddListener(UString("Bypass"), this);
    }

    // The name box.
    const wxRect nameBox(x + 6 + int(20 * s), slotY, nameTemplate.width, nameTemplate.height - lineWidth);
    dc.SetPen(Colours::Pen(Colours::BoxPen));
    dc.SetBrush(Colours::Brush(Colours::BoxBack));
    TrackViewBoxes::DrawRounded(dc, nameBox, 1.5 * s);
    // The slot being dragged is not marked as its own target, and a dropSlot of -1 matches no
    // slot. The transparent brush keeps the box's fill visible inside the outline.
    if (m_panel.dropSlot == slot && m_panel.dragSlot != slot) {
        dc.SetPen(dark ? *wxWHITE_PEN : *wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(nameBox);
    }
    if (effect) {
        dc.SetTextForeground(highlighted ? (dark ? wxColour(255, 255, 255) : wxColour(63, 63, 63))
                : dark                   ? wxColour(192, 192, 192)
                                         : wxColour(136, 136, 136));
        UString name = N::Property::ToString(effect->GetValue(N::Names::Name()));
        // Cut before the name is shortened to the box, so the width goes to the part that tells
        // effects apart.
        name.Replace("Quillstone ", "");
        dc.DrawText(EllipsizeToWidth(dc, name.ToWxString(), nameBox.width - 3), nameBox.x + 2, slotY + 3);
    }
}

// Renders the slot in effectMenuSlot through DrawEffectSlot, so the picture matches the panel. The
// slot appears lit only while dragSlot differs from it, so the result depends on whether dragSlot
// has been set yet. At scale 1 the bitmap is 124 by 26.
wxBitmap TrackView::MakePluginDragImage()
{
    const double s = s_metrics.scale;
    const int step = int(20 * s);
    wxBitmap bitmap(std::max(int(130 * s) - 6, 2), step + 6, 24);
    {
        // The inner block ends both contexts before the bitmap is returned. The wxGCDC is declared
        // last and so destroyed first, which finishes its drawing while the memory context still
        // holds the bitmap.
        wxMemoryDC memory(bitmap);
        memory.SetBackground(Colours::Brush(Colours::HeaderBack));
        memory.Clear();
        wxGCDC dc(memory);
        dc.SetFont(m_fonts[3]);
        // An index outside the track list gives null, and the panel's own chain is used instead,
        // as in DrawEffectsPanel.
        Track* track = m_panel.effectsTrack >= 0 && m_panel.effectsTrack < int(m_tracks->size()) ? (*m_tracks)[size_t(m_panel.effectsTrack)]
                                                                                      : nullptr;
        // The picture shows the slot as it is, without the outline of a drop.
        const int dropSlot = std::exchange(m_panel.dropSlot, -1);
        // The switch is drawn at x + 5 and slotY - 1, so -3 and 3 place its corner at (2, 2), just
        // inside the bitmap.
        DrawEffectSlot(dc, -3, 3, track ? track->GetEffects() : m_panel.effectsChain, m_panel.effectMenuSlot);
        m_panel.dropSlot = dropSlot;
    }
    return bitmap;
}
