#include "Effects/Plugins/PluginFrame.h"

#include "Effects/Plugins/AudioEffect.h"
#include "Effects/Plugins/Plugin.h"
#include "Platform/NativeWindow.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace {

// Only these makers' editors resize with their window.
bool IsResizableVendor(const wxString& vendor)
{
    return vendor == "Apple" || vendor.StartsWith("Meld") || vendor.StartsWith("Fab");
}

} // namespace

int& PluginFrame::OpenedCount()
{
    static int count = 0;
    return count;
}

PluginFrame::PluginFrame(wxWindow* parent, Plugin* plugin, bool)
    : m_plugin(N::Ref<Plugin>::Share(plugin))
    , m_effect(plugin->GetEffect())
    , m_idle(this)
{
    plugin->SetEditor(this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);

    wxPoint origin(0, 0);
    if (wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr)
        origin = top->GetScreenPosition();
    const int step = (OpenedCount()++ % 6) * 20;
    const wxPoint position(origin.x + 320 + step, origin.y + 100 + step);

    const wxString title = N::Property::ToString(plugin->GetValue(UString("Name"))).ToWxString();
    wxString vendor = plugin->GetVendor().ToWxString();
    if (vendor.empty())
        vendor = N::Property::ToString(plugin->GetValue(UString("Vendor"))).ToWxString();
    long style = wxCAPTION | wxCLIP_CHILDREN | wxCLOSE_BOX | wxFRAME_NO_TASKBAR;
    if (parent)
        style |= wxFRAME_FLOAT_ON_PARENT;
    if (IsResizableVendor(vendor))
        style |= wxRESIZE_BORDER;
    Create(parent, wxID_ANY, title, position, wxSize(200, 100), style, "frame");

    Bind(wxEVT_KEY_DOWN, &PluginFrame::OnKey, this);
    Bind(wxEVT_KEY_UP, &PluginFrame::OnKey, this);
    Bind(wxEVT_TIMER, &PluginFrame::OnIdleTimer, this);
    Bind(wxEVT_SIZE, &PluginFrame::OnSize, this);

    if (AEffect* effect = m_effect) {
        void* parentPointer = static_cast<wxWindow*>(this);
        if (!AudioEffect::IsOwnRecord(effect)) {
            // An external editor draws with its own toolkit into a window of the display.
            m_host = new wxWindow(this, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxBORDER_NONE, "editor");
            const unsigned long id = NativeWindowId(m_host);
            parentPointer = id ? reinterpret_cast<void*>(uintptr_t(id)) : nullptr;
        }
        // Without a window to give, the editor is neither asked nor opened.
        if (parentPointer) {
            ERect* rect = nullptr;
            effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
            if (rect && rect->right > rect->left && rect->bottom > rect->top) {
                SetClientSize(rect->right - rect->left, rect->bottom - rect->top);
                if (m_host)
                    m_host->SetSize(wxRect(wxPoint(0, 0), GetClientSize()));
            }
            // An effect has one editor: still open in a closed window that has not gone yet, it
            // is closed there before it opens here.
            if (plugin->GetEditorOwner() && plugin->GetEditorOwner() != this)
                effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, effEditOpen, 0, 0, parentPointer, 0.0f);
            plugin->SetEditorOwner(this);
            m_editorOpen = true;
            if (effect->flags & effFlagsHasEditor)
                m_idle.Start(kIdleMs);
        }
    }
}

PluginFrame::~PluginFrame()
{
    m_idle.Stop();
    // Only an editor this window still holds is closed here; one taken over by a newer window
    // is that window's, and so is storing its state.
    if (OwnsEditor()) {
        m_effect->dispatcher(m_effect, effEditClose, 0, 0, nullptr, 0.0f);
        m_plugin->SetEditorOwner(nullptr);
        m_plugin->StoreState(false);
    } else if (!m_editorOpen) {
        m_plugin->StoreState(false);
    }
    // A window closed by the element may already have been replaced by a newer one.
    if (m_plugin->GetEditor() == this)
        m_plugin->SetEditor(nullptr);
}

void PluginFrame::OnKey(wxKeyEvent& event)
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (top && top != this)
        top->GetEventHandler()->ProcessEvent(event);
    else
        event.Skip();
}

void PluginFrame::OnSize(wxSizeEvent&)
{
    if (m_host)
        m_host->SetSize(wxRect(wxPoint(0, 0), GetClientSize()));
}

bool PluginFrame::OwnsEditor() const
{
    return m_effect && m_editorOpen && m_plugin->GetEditorOwner() == this;
}

void PluginFrame::OnIdleTimer(wxTimerEvent&)
{
    if (AEffect* effect = m_effect; effect && OwnsEditor())
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
}

PluginFrame* Plugin::OpenEditor(
    wxWindow* parent, const UString& titleSuffix, bool reportErrors, bool genericView)
{
    if (auto* frame = dynamic_cast<PluginFrame*>(m_editor)) {
        frame->Show();
        frame->Raise();
        frame->SetFocus();
        return frame;
    }
    wxBusyCursor busy;
    if (IsPendingInit())
        Init(false);
    if (!Instantiate(reportErrors) || (!GetEffect() && !GetComponent()))
        return nullptr;
    auto* frame = new PluginFrame(parent, this, genericView);
    wxString title = GetDisplayName().ToWxString();
    if (!titleSuffix.IsEmpty())
        title += " - " + titleSuffix.ToWxString();
    frame->SetTitle(title);
    frame->Show();
    return frame;
}
