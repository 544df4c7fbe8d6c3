// The command side of the track header's pop-up menus: putting an effect into a slot of the
// current track's chain or emptying the slot, choosing the audio input a track records from, and
// loading and saving a whole chain as an effect-stack preset (".qpsx") in the user's "Presets"
// folder. None of these makes an undo step; changing a chain marks it modified.
//
// A preset names effects, never code: a loaded "Plugin" is resolved by its name and id against
// the plug-in registry when the session instantiates it, so an unknown effect, or one that names
// a module path, stays unavailable and processes as bypassed.
#include "TrackView/State/TrackView.h"

#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "Effects/Plugins/WaveTransform.h"
#include "Engine/Devices/AudioDevices.h"
#include "Foundation/Network/FTPLog.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Text/ProductInfo.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Xml/ElementXmlWriter.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "TrackView/State/EngineLockScope.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kNoneId = 28671;
// The input's index is the command id less this base: id 28373 asks for input 2.
constexpr int kFirstInputId = 28371;

// Listeners are added and removed under this one name, so both sides have to use this function.
const UString& BypassName()
{
    static const UString name("Bypass");
    return name;
}

const UString& WaveTransformName()
{
    static const UString name("WaveTransform");
    return name;
}

const wxString& PresetWildcard()
{
    // Translated at the first call and then kept, so a later change of language does not reach it.
    static const wxString wildcard = _("Quillstone Preset Files (*.qpsx)|*.qpsx");
    return wildcard;
}

// The row of the track that owns a changed transform repaints.
void OnTransformChanged(N::Element* owner)
{
    // The callback gets only the owner, no view, so the row is found by comparing addresses in the
    // current session. An owner that is not among its tracks repaints nothing.
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i] == owner)
            TrackView::OnPluginChanged(int(i));
}

} // namespace

void TrackView::RefreshEffectsPanel()
{
    if (!m_panel.effectsRect.IsEmpty())
        Refresh(false, &m_panel.effectsRect);
}

// Undoes the hand-over made in OnInsertEffect, where the track receives the effect's transform. An
// effect without a transform leaves the track's value alone.
void TrackView::DropWaveTransform(Track* track, Plugin* effect)
{
    if (N::Element::GetValue(effect, WaveTransformName()))
        track->SetValue(WaveTransformName(), N::GetNull());
}

// The id either empties the slot (kNoneId) or names the effect to create, counted from
// PluginManager::kFirstMenuId. The engine lock is held only around changes to the chain or to the
// track's pointer to it; editors, listeners and plug-in creation stay outside, so the engine is
// not held up by them.
void TrackView::OnInsertEffect(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (m_time.currentTrack < 0 || m_time.currentTrack >= int(m_tracks->size()))
        return;
    const int trackIndex = m_time.currentTrack;
    Track* track = (*m_tracks)[size_t(trackIndex)];
    PluginCollection* chain = track->GetEffects();
    // A slot outside the current slot count falls back to the first one, and the corrected value
    // is stored.
    if (m_panel.effectMenuSlot < 0 || m_panel.effectMenuSlot >= EffectSlotCount().load())
        m_panel.effectMenuSlot = 0;
    const N::Property slot { int32_t(m_panel.effectMenuSlot) };
    Plugin* existing = GetSlotEffect(chain, m_panel.effectMenuSlot);

    if (id == kNoneId) {
        if (!existing)
            return;
        // Unavailable first: a processing pass that still holds the effect treats it as bypassed.
        existing->SetEnabled(false);
        existing->CloseEditor();
        existing->RemoveListener(BypassName(), this);
        DropWaveTransform(track, existing);
        {
            EngineLockScope lock;
            // Removal comes last, because the chain may hold the final reference. Calls on the
            // effect belong above this line.
            chain->Remove(existing);
        }
        // A track without effects has no chain object at all. Going from two effects to one only
        // invalidates the chain; removing the last one drops it, and the header is repainted.
        if (chain->GetCount() > 0) {
            chain->Invalidate();
        } else {
            {
                EngineLockScope lock;
                track->SetEffects(nullptr);
            }
            RefreshTrackHeader(trackIndex);
        }
        RefreshEffectsPanel();
        return;
    }

    wxBeginBusyCursor();
    // Created before anything is changed, so a failure leaves the slot's old effect in place.
    // Every exit from here on has to end the busy cursor.
    N::Ref<Plugin> plugin(PluginManager::Get().CreatePlugin(long(id) - PluginManager::kFirstMenuId));
    if (!plugin) {
        wxEndBusyCursor();
        return;
    }
    if (!chain) {
        // The local reference ends with this block; afterwards the raw chain pointer relies on the
        // track keeping the collection alive.
        N::Ref<PluginCollection> created(new PluginCollection);
        EngineLockScope lock;
        track->SetEffects(created.get());
        chain = created.get();
    }
    if (existing) {
        DropWaveTransform(track, existing);
        existing->CloseEditor();
        existing->RemoveListener(BypassName(), this);
        EngineLockScope lock;
        chain->Remove(existing);
    }
    // The slot number is set before the effect joins the chain, so nothing that walks the chain
    // meets it without one.
    plugin->SetValue(UString("Id"), &slot);
    {
        EngineLockScope lock;
        chain->Add(plugin.get());
    }
    if (chain->GetCount() == 1)
        RefreshTrackHeader(trackIndex);
    else
        chain->Invalidate();
    // The track shares the effect's transform, and the transform reports its changes with the
    // track as owner, which is how OnTransformChanged finds the row.
    if (auto* transform = dynamic_cast<WaveTransform*>(plugin->GetValue(WaveTransformName()))) {
        track->SetValue(WaveTransformName(), transform);
        transform->SetOwner(track, &OnTransformChanged);
    }
    RefreshEffectsPanel();
    // Paired with the RemoveListener calls made when the slot is emptied or refilled, or when a
    // preset replaces the chain.
    plugin->AddListener(BypassName(), this);
    plugin->OpenEditor(this, track->GetName(), false, false);
    wxEndBusyCursor();
}

// The track is the one noted in inputMenuTrack, not the current track. It is reset to -1 at the
// end, so a further command without a new menu changes nothing.
void TrackView::OnInputMenu(wxCommandEvent& event)
{
    const UString input = AudioDevices::Get().GetInputName(event.GetId() - kFirstInputId);
    const int index = m_panel.inputMenuTrack;
    if (index < 0 || index >= int(m_tracks->size()))
        return;
    Track* track = (*m_tracks)[size_t(index)];
    track->SetInput(input);
    // Disarmed and armed again, now on the new input (which may disarm tracks that share it).
    if (track->IsRecording()) {
        RecEnable(index);
        RecEnable(index);
    }
    RefreshTrackHeader(index);
    m_panel.inputMenuTrack = -1;
}

wxString TrackView::GetPresetFolder()
{
    wxString folder = FTPLog::GetDocumentsFolder();
    if (!folder.EndsWith("/"))
        folder += "/";
    // The result always ends in a slash: a documents folder "/Docs" and a product folder "Prod"
    // give "/Docs/Prod/Presets/".
    return folder + GetProductDirName().ToWxString() + "/Presets/";
}

// The file is parsed and checked before the track is touched, so a cancelled dialog, an unreadable
// file or an empty collection leaves the old chain as it was. The preset goes to the track shown
// in the effects panel, which need not be the current one.
void TrackView::OnLoadStack(wxCommandEvent&)
{
    FileDialog dialog(nullptr, _("Load Preset"), GetPresetFolder(), wxString(), PresetWildcard(),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_PREVIEW, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    XmlElementParser parser;
    if (!parser.ParseFile(path)) {
        wxLogError(_("Failed to read \"%s\"."), path);
        return;
    }
    auto* root = dynamic_cast<N::Collection*>(parser.GetRoot());
    if (!root || !N::PropertyType::IsKindOf(root->GetType(), N::GetCollectionType()) || root->IsEmpty())
        return;
    if (m_panel.effectsTrack < 0 || m_panel.effectsTrack >= int(m_tracks->size()))
        return;
    Track* track = (*m_tracks)[size_t(m_panel.effectsTrack)];

    PluginCollection* chain = track->GetEffects();
    if (chain) {
        // The old effects leave with their editors, listeners and transforms.
        for (size_t i = 0; i < chain->GetCount(); ++i)
            if (auto* old = dynamic_cast<Plugin*>(chain->Item(i))) {
                old->SetEnabled(false);
                old->CloseEditor();
                old->RemoveListener(BypassName(), this);
                DropWaveTransform(track, old);
            }
        EngineLockScope lock;
        chain->Clear();
    } else {
        N::Ref<PluginCollection> created(new PluginCollection);
        EngineLockScope lock;
        track->SetEffects(created.get());
        chain = created.get();
    }
    {
        EngineLockScope lock;
        for (size_t i = 0; i < root->GetCount(); ++i) {
            N::Property* item = root->Item(i);
            // The type test is what makes the static_cast valid. Other items in the file are
            // skipped.
            if (item && N::PropertyType::IsKindOf(item->GetType(), GetPluginType()))
                chain->Add(static_cast<Plugin*>(item));
        }
    }
    // The effects were in both collections until now; from here on only the track's chain holds
    // them.
    root->Clear();
    // Has to follow the filling of the chain, since this is where the loaded effects are
    // instantiated.
    Session::GetCurrent()->LoadPlugins(true);
    if (m_time.currentTrack >= 0)
        RefreshTrackHeader(m_time.currentTrack);
    ShowEffects(m_panel.effectsTrack);
    RefreshEffectsPanel();
}

// Writes a temporary file and renames it over the target only when every step has succeeded. On
// failure the old preset stays untouched, the temporary file is removed and the error is logged. A
// null chain counts as a failure.
bool TrackView::WritePreset(PluginCollection* chain, const wxString& path)
{
    const wxFileName target(path);
    // Made in the target's own folder, because rename can't cross file systems. For "/P/a.qpsx"
    // the name starts with "/P/.qpsx-".
    const wxString temporary = wxFileName::CreateTempFileName(target.GetPathWithSep() + ".qpsx-");
    bool ok = !temporary.empty() && chain;
    if (ok) {
        wxFileOutputStream out(temporary);
        ok = out.IsOk();
        if (ok) {
            ElementXmlWriter writer(out, 0, nullptr, true);
            ok = writer.Write(chain);
        }
        // Close stands first so that it runs even after a failed write; its own result counts
        // because buffered data may fail only now.
        ok = out.Close() && ok;
        if (ok) {
            // The new preset keeps the permissions of the one it replaces.
            struct stat existing;
            // The mask drops the file type bits: 0100640 becomes 0640. A new preset gets 0644,
            // since the temporary file itself is created readable by its owner only.
            const mode_t mode = ::stat(path.utf8_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
            ok = ::chmod(temporary.utf8_str(), mode) == 0;
            const int fd = ::open(temporary.utf8_str(), O_RDONLY | O_CLOEXEC);
            // The data has to reach the disk before the rename, or a crash could leave the
            // preset's name on an incomplete file.
            ok = fd >= 0 && ::fsync(fd) == 0 && ok;
            if (fd >= 0)
                ::close(fd);
        }
        ok = ok && ::rename(temporary.utf8_str(), path.utf8_str()) == 0;
    }
    if (!ok) {
        if (!temporary.empty())
            wxRemoveFile(temporary);
        wxLogError(_("Failed to write \"%s\"."), path);
    }
    return ok;
}

void TrackView::OnSavePreset(wxCommandEvent&)
{
    const wxString folder = GetPresetFolder();
    // Missing parent folders are created too. A failure is only logged and the dialog still opens,
    // so another folder can be chosen.
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL))
        wxLogError("Failed to create directory: \"%s\"", folder);
    FileDialog dialog(nullptr, _("Save Preset"), folder, wxString(), PresetWildcard(),
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Checked after the modal dialog, so the index is tested against the track list as it is now.
    if (m_panel.effectsTrack < 0 || m_panel.effectsTrack >= int(m_tracks->size()))
        return;
    PluginCollection* chain = (*m_tracks)[size_t(m_panel.effectsTrack)]->GetEffects();
    if (!chain)
        return;
    // Comes before the write, which saves what the chain holds at that moment.
    chain->StoreStates();
    WritePreset(chain, dialog.GetPath());
}
