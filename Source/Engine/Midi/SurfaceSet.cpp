/*
 * Builds the configured surfaces from settings entries and then acts as a fan-out: each call is
 * repeated for every surface in the collection. It also remembers the session's track pointers, so
 * that a tick can notice a changed track list and refresh the surfaces before they do their own
 * tick work.
 */
#include "Engine/Midi/SurfaceSet.h"

#include "ObjectModel/Data/Config.h"
#include "Session/Document/Session.h"

namespace MIDI {
namespace {

bool IsSurfaceTypeName(const UString& name)
{
    return name == "HUIController" || name == "MCUController" || name == "MMCController"
        || name == "PunchLightController";
}

} // namespace

SurfaceSet::SurfaceSet()
    : m_surfaces(new ControlSurfaces(GetControlSurfacesType()))
{
}

SurfaceSet::~SurfaceSet()
{
    m_surfaces->Release();
}

N::Element* SurfaceSet::FindSettings()
{
    N::Config* config = N::Config::Get(true);
    return config ? config->FindElement(UString("ControlSurfaces")) : nullptr;
}

size_t SurfaceSet::Load(const N::Element* settings)
{
    if (!settings)
        return 0;
    // Read as settings, the element is a typed collection of surfaces or a plain element whose
    // children are; either way its entries only describe the surfaces made here.
    const auto* collection = dynamic_cast<const N::Collection*>(settings);
    const N::Collection* entries = collection ? collection : settings->GetChildren();
    if (!entries)
        return 0;
    size_t made = 0;
    for (size_t i = 0; i < entries->GetCount(); ++i) {
        const auto* entry = dynamic_cast<const N::Element*>(entries->Item(i));
        if (!entry)
            continue;
        // The entry's own type name is tried first, then its tag, which is where a plain element
        // carries the surface type.
        UString typeName = entry->GetTypeName();
        if (!IsSurfaceTypeName(typeName))
            typeName = N::Property::ToString(entry->GetValue(N::Names::Tag()));
        if (!IsSurfaceTypeName(typeName))
            continue;
        auto* surface = dynamic_cast<ControlSurface*>(N::PropertyType::CreateByName(typeName));
        if (!surface)
            continue;
        // The endpoint names are set before Connect is called; a missing value becomes whatever
        // ToString makes of it.
        for (const char* name : { "Input", "Output" }) {
            const N::Property value(N::Property::ToString(entry->GetValue(name)));
            surface->SetValue(name, &value);
        }
        m_surfaces->Add(surface);
        // The collection's reference keeps the surface alive for the Connect that follows.
        surface->Release();
        surface->Connect();
        ++made;
    }
    // Records the tracks present now, so the first tick refreshes only if they have changed since.
    TracksChanged();
    return made;
}

bool SurfaceSet::TracksChanged()
{
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    // Compares pointers in order, not contents: a moved, added or replaced track counts as a
    // change, an edited one does not. The remembered pointers are never followed here, so they may
    // belong to deleted tracks.
    if (tracks.size() == m_tracks.size() && std::equal(tracks.begin(), tracks.end(), m_tracks.begin()))
        return false;
    m_tracks.assign(tracks.begin(), tracks.end());
    return true;
}

void SurfaceSet::OnTick()
{
    if (TracksChanged())
        Refresh();
    for (size_t i = 0; i < m_surfaces->GetCount(); ++i)
        m_surfaces->GetItem(i)->OnTick();
}

void SurfaceSet::OnCommand(int id, bool on)
{
    for (size_t i = 0; i < m_surfaces->GetCount(); ++i)
        m_surfaces->GetItem(i)->OnCommand(id, on ? 1 : 0);
}

void SurfaceSet::SetTime(int ms)
{
    for (size_t i = 0; i < m_surfaces->GetCount(); ++i)
        m_surfaces->GetItem(i)->SetTime(ms);
}

void SurfaceSet::SetChannelValue(int channel, int param, const N::Property& value)
{
    for (size_t i = 0; i < m_surfaces->GetCount(); ++i)
        m_surfaces->GetItem(i)->SetChannelValue(channel, param, value);
}

void SurfaceSet::Refresh()
{
    for (size_t i = 0; i < m_surfaces->GetCount(); ++i)
        m_surfaces->GetItem(i)->Refresh();
}

} // namespace MIDI
