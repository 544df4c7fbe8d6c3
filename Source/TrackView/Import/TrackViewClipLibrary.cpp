// Capturing the selection into the clip library or the favourites with one key stroke, and the
// question whether the selection touches a region group, which the region menu and the capture
// ask.
#include "TrackView/State/TrackView.h"

#include "Foundation/Text/TextUtils.h"
#include "Session/Library/Clipboard.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"

#include <wx/app.h>

#include <algorithm>
#include <unordered_set>

namespace {

enum : int {
    kClipboardPane = 6147,
    kFavoritesPane = 6149,
};
// Names of library items are cut to this many bytes.
constexpr size_t kNameBytes = 80;
constexpr int32_t kEnd = 2147483647;

bool IsGrouped(const RegionGroup::List& groups, const Region* region)
{
    return std::any_of(groups.begin(), groups.end(), [region](const auto& group) { return group->Contains(region); });
}

} // namespace

bool TrackView::SelectionHasGroup(int* count) const
{
    // With a time selection the count stops at the first grouped region.
    const Region::List candidates = GroupCandidates();
    const bool range = HasTimeSelection();
    int counted = 0;
    bool grouped = false;
    for (const Region* region : candidates) {
        if (range && grouped)
            break;
        ++counted;
        grouped = grouped || IsGrouped(*m_regionGroups, region);
    }
    if (count)
        *count = counted;
    return grouped;
}

void TrackView::AddSelectionToClipLibrary(int group, bool separately)
{
    const bool favourites = group < 0;
    // The pane shows without being raised or taking the focus (extra long 1).
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
        wxCommandEvent show(wxEVT_MENU, favourites ? kFavoritesPane : kClipboardPane);
        show.SetExtraLong(1);
        show.SetEventObject(this);
        top->GetEventHandler()->ProcessEvent(show);
    }
    Clipboard* library = favourites ? (FavoritesHook() ? FavoritesHook()() : nullptr) : Clipboard::Get();
    const int target = favourites ? 0 : group;
    if (!library || target >= int(library->GetGroupCount()))
        return;

    N::Ref<Clip> clip(new Clip);
    CopySelectionToClip(clip.get(), false);
    const Region::List regions = clip->GetRegions();
    if (regions.empty())
        return;
    // Items are named after what they hold: the transcript of the clip being added.
    const UString text = clip->GetText();
    const UString name = text.IsEmpty() ? UString() : text.Ellipsize(kNameBytes);

    // One region the time selection does not cut goes in as itself.
    const Region::List sources = GroupCandidates();
    const bool cut = HasTimeSelection() && std::any_of(sources.begin(), sources.end(), [this](const Region* r) {
        return r->GetStart() < m_time.markIn || r->GetEnd() > m_time.markOut;
    });
    if (regions.size() == 1 && !cut) {
        Region* region = regions.front();
        if (!name.IsEmpty())
            SetObjectName(region, name);
        library->Paste(region, target, kEnd, false);
        return;
    }
    if (!separately || regions.size() == 1) {
        if (!name.IsEmpty())
            SetObjectName(clip.get(), name);
        library->Paste(clip.get(), target, kEnd, false);
        return;
    }

    std::unordered_set<const Region*> visited;
    bool undoOpen = false;
    for (Region* region : regions) {
        if (!visited.insert(region).second)
            continue;
        if (RegionGroup* regionGroup = clip->FindGroupOf(region)) {
            N::Ref<Clip> grouped(new Clip);
            for (Region* member : regionGroup->GetRegions()) {
                visited.insert(member);
                member->AddRef();
                grouped->AddRegion(member);
            }
            grouped->GetGroups().push_back(N::Ref<RegionGroup>::Share(regionGroup));
            grouped->SetGrouped(true);
            SetObjectName(grouped.get(), library->MakeUniqueName(target, region->GetName()));
            library->Paste(grouped.get(), target, kEnd, false);
            continue;
        }
        if (!undoOpen) {
            library->BeginUndo(UString(StripMenuLabel(_("&Insert\tCtrl+I "))));
            undoOpen = true;
        }
        SetObjectName(region, library->MakeUniqueName(target, region->GetName()));
        library->Paste(region, target, kEnd, false);
    }
    if (undoOpen)
        library->EndUndo(true);
}
