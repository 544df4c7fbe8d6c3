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
    Bind(wxEVT_CLOSE_WINDOW, &PluginFrame::OnClose, this);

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
            effect->dispatcher(effect, effEditOpen, 0, 0, parentPointer, 0.0f);
            m_editorOpen = true;
            if (effect->flags & effFlagsHasEditor)
                m_idle.Start(kIdleMs);
        }
    }
}

PluginFrame::~PluginFrame()
{
    // A window deleted without being closed (with its parent) detaches here.
    Detach();
}

void PluginFrame::Detach()
{
    if (m_detached)
        return;
    m_detached = true;
    m_idle.Stop();
    if (AEffect* effect = m_effect; effect && m_editorOpen)
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    m_editorOpen = false;
    m_plugin->StoreState(false);
    // The element forgets a window it closes itself before closing it.
    if (m_plugin->GetEditor() == this)
        m_plugin->SetEditor(nullptr);
}

void PluginFrame::OnClose(wxCloseEvent&)
{
    // The editor is closed now, while its panel is still this window's: the effect has a single
    // editor, and a window opened before this one goes must find it closed, not have it closed
    // under it later.
    Detach();
    Destroy();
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

void PluginFrame::OnIdleTimer(wxTimerEvent&)
{
    if (AEffect* effect = m_effect; effect && m_editorOpen)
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
