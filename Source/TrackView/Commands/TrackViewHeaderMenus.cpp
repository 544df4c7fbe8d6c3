// The pop-up menus of the track headers (the track menu with the voice profiles and the track
// commands, the input menu) and of the effects panel (the slot menu with the effects and the
// effect-stack presets), the panel's clicks, the tooltips of the header buttons and the repaint
// after an effect's waveform transform changed. The menus only offer: a chosen item reaches the
// view as a menu command that the track commands handle.
//
// Every range of menu ids ends where the next command's ids begin, so a long list of profiles,
// inputs or effects is cut at its range's end rather than reaching an unrelated command.
#include "TrackView/State/TrackView.h"

#include "Effects/Builtin/QuillstoneFFT.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/Plugins/PluginManager.h"
#include "Engine/Devices/AudioDevices.h"
#include "ObjectModel/Values/Property.h"
#include "TrackView/Input/TrackViewHitZones.h"
#include "UI/Controls/Widgets/SimpleButton.h"

#include <wx/menu.h>

namespace {

enum : int {
    kFirstProfileId = 6383,
    kLastProfileId = 6398, // 6399 is the update dialog's
    kLearnProfileId = 6302,
    kAddTrackId = 6141,
    kAddMasterTrackId = 6142,
    kDeleteTrackId = 6143,
    kFirstInputId = 28371,
    kLastInputId = 28670,
    kNoEffectId = 28671,
    kFirstEffectId = 28672,
    kLastEffectId = 29695,
    kLoadStackId = 6341,
    kSaveStackId = 6342,
};

constexpr int kButtonRow = 3;

// Removes the items of the menu and its submenus whose ids lie above the last id, and the
// submenus left empty; separators stay.
void CutMenuAbove(wxMenu* menu, int lastId)
{
    for (size_t k = menu->GetMenuItemCount(); k-- > 0;) {
        wxMenuItem* item = menu->FindItemByPosition(k);
        if (wxMenu* sub = item->GetSubMenu()) {
            CutMenuAbove(sub, lastId);
            if (sub->GetMenuItemCount() == 0)
                menu->Destroy(item);
        } else if (!item->IsSeparator() && item->GetId() > lastId) {
            menu->Destroy(item);
        }
    }
}

} // namespace

std::function<void(TrackView&, wxMenu&, const wxPoint&)>& TrackView::MenuPopupHook()
{
    static std::function<void(TrackView&, wxMenu&, const wxPoint&)> hook;
    return hook;
}

void TrackView::PopupViewMenu(wxMenu& menu, const wxPoint& point)
{
    if (auto& hook = MenuPopupHook())
        hook(*this, menu, point);
    else
        PopupMenu(&menu, point);
}

bool TrackView::CanAddMasterTrack() const
{
    for (const Track* track : *m_tracks)
        if (track->IsMaster())
            return false;
    return true;
}

std::unique_ptr<wxMenu> TrackView::CreateTrackHeaderMenu(const Track* track) const
{
    auto menu = std::make_unique<wxMenu>();
    if (!track->IsMaster()) {
        auto profiles = std::make_unique<wxMenu>();
        QuillstoneFFT::FillProfileMenu(profiles.get(), kFirstProfileId);
        CutMenuAbove(profiles.get(), kLastProfileId);
        const size_t count = profiles->GetMenuItemCount();
        if (count >= 2)
            menu->AppendSubMenu(profiles.release(), _("&Apply Profile"));
        else if (count == 1)
            menu->Append(kFirstProfileId, _("&Apply Profile"));
        if (menu->GetMenuItemCount() > 0)
            menu->AppendSeparator();
        menu->Append(kLearnProfileId, _("&Learn Profile"));
    }
    if (!m_commandCenter || m_commandCenter->GetState() != CommandCenter::kRecord) {
        if (menu->GetMenuItemCount() > 0)
            menu->AppendSeparator();
        menu->Append(kAddTrackId, _("&Add Track"));
        if (CanAddMasterTrack())
            menu->Append(kAddMasterTrackId, _("Add &Master Track"));
        menu->Append(kDeleteTrackId, _("&Delete Track"));
    }
    return menu;
}

void TrackView::ShowTrackHeaderMenu(Track* track, int index)
{
    if (index < 0 || index >= int(m_tracks->size()) || !track)
        return;
    const Metrics& m = s_metrics;
    const double s = m.scale;
    if (HasCapture())
        ReleaseMouse();
    std::unique_ptr<wxMenu> menu = CreateTrackHeaderMenu(track);
    m_panel.menuTrack = index;
    // Below the button strip, which lies lower the taller the header is.
    const double h = GetHeaderHeight(track);
    const int offset = h <= 64 ? int(44 * s) : h < 85 ? int(64 * s) : m.headerBlock + m.headerRow;
    PopupViewMenu(*menu, wxPoint(3 * m.buttonWidth + m.wideButton + 6, GetTrackY(index) + 2 + offset));
    m_panel.menuTrack = -1;
    m_gesture.dragMode = 0;
    RefreshTrackHeader(index);
}

std::unique_ptr<wxMenu> TrackView::CreateInputMenu(const Track* track) const
{
    auto menu = std::make_unique<wxMenu>();
    AudioDevices::Get().BuildInputMenu(menu.get(), kFirstInputId, track->GetInput());
    CutMenuAbove(menu.get(), kLastInputId);
    return menu;
}

void TrackView::ShowInputMenu(Track* track, int index)
{
    if (index < 0 || index >= int(m_tracks->size()) || !track)
        return;
    const Metrics& m = s_metrics;
    if (HasCapture())
        ReleaseMouse();
    std::unique_ptr<wxMenu> menu = CreateInputMenu(track);
    m_panel.inputMenuTrack = index;
    PopupViewMenu(*menu, wxPoint(6, GetTrackY(index) + m.header90 + m.header18 + 4));
}

std::unique_ptr<wxMenu> TrackView::CreateEffectSlotMenu(const PluginCollection* chain, bool filled) const
{
    auto menu = std::make_unique<wxMenu>();
    if (!PluginManager::Get().AppendEffectMenu(menu.get(), kFirstEffectId))
        return nullptr;
    CutMenuAbove(menu.get(), kLastEffectId);
    if (menu->GetMenuItemCount() == 0)
        return nullptr;
    auto* presets = new wxMenu;
    presets->Append(kLoadStackId, _("Load Stack..."));
    presets->Append(kSaveStackId, _("Save Stack..."));
    presets->Enable(kSaveStackId, chain && chain->GetCount() > 0);
    menu->AppendSeparator();
    menu->AppendSubMenu(presets, _("Presets"));
    if (filled) {
        menu->Insert(0, kNoEffectId, _("&None"));
        if (menu->GetMenuItemCount() >= 2)
            menu->InsertSeparator(1);
    }
    return menu;
}

bool TrackView::ShowEffectStackMenu(int x, int y, int track, bool context)
{
    const Metrics& m = s_metrics;
    const wxRect& panel = m_panel.effectsRect;
    if (x > panel.x + panel.width - m.smallButton && y < panel.y + m.smallButton) {
        ShowEffects(-1);
        RefreshTrackHeader(track);
        return true;
    }

    // Six slots below the title, one slot height and a half down.
    const double slotHeight = int(20 * m.scale);
    const double dy = y - panel.y;
    if (dy <= 1.5 * slotHeight || dy >= (1.5 + 7) * slotHeight)
        return false;
    const int slot = int((dy - 1.5 * slotHeight) / slotHeight);
    // Below the six slots the panel shows nothing that a menu could fill.
    if (slot >= kEffectSlots)
        return false;
    m_panel.effectMenuSlot = slot;
    PluginCollection* chain = m_panel.effectsTrack >= 0 && m_panel.effectsTrack < int(m_tracks->size())
        ? (*m_tracks)[size_t(m_panel.effectsTrack)]->GetEffects()
        : m_panel.effectsChain;
    Plugin* effect = GetSlotEffect(chain, slot);

    if (!context && effect) {
        // Right of the switch the press takes the effect to drag; on the switch it toggles it.
        const wxRect toggle = GetTemplateButton(9)->GetRect();
        if (x > toggle.x + toggle.width) {
            m_panel.pluginDrag = effect;
        } else {
            effect->SetValue(UString("Bypass"), effect->IsBypassed() ? N::GetFalse() : N::GetTrue());
            RefreshRect(panel.x, panel.y, panel.width, panel.height);
        }
        return true;
    }

    std::unique_ptr<wxMenu> menu = CreateEffectSlotMenu(chain, effect != nullptr);
    if (!menu)
        return true;
    if (track >= 0)
        SelectTrack(track, 0, false, false, false, false);
    PopupViewMenu(*menu, wxPoint(x, y));
    return true;
}

bool TrackView::EffectsPanelClick(const wxPoint& point)
{
    return ShowEffectStackMenu(point.x, point.y, m_panel.effectsTrack, false);
}

void TrackView::UpdateHeaderTip(int x, int y)
{
    int button = -1;
    if (x < s_metrics.headerWidth && HitTest(x, y, false, nullptr) == HitHeader) {
        const int t = YToTrack(y);
        if (t >= 0 && t < int(m_tracks->size())) {
            const Track* track = (*m_tracks)[size_t(t)];
            if (HeaderRow(t, y - GetTrackY(t), GetHeaderHeight(track)) == kButtonRow) {
                button = HeaderButton(x);
                if (track->IsMaster() && button <= 2)
                    button = -1;
            }
        }
    }
    if (button >= 0) {
        if (button != m_panel.tipButton) {
            const wxString tips[] = { _("Arm Record"), _("Mute"), _("Solo"), _("Effects"), _("More...") };
            m_panel.tipButton = button;
            SetToolTip(tips[button]);
        }
    } else if (m_panel.tipButton != -1) {
        m_panel.tipButton = -1;
        SetToolTip(wxString());
    }
}

void TrackView::OnPluginChanged(int track)
{
    if (TrackView* view = Get())
        view->RefreshTrackRow(track);
}
