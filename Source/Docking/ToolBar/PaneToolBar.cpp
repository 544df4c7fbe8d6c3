#include "Docking/ToolBar/PaneToolBar.h"

#include "Docking/ToolBar/PaneToolBarArt.h"
#include "Foundation/Files/Resources.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/menuitem.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>

wxIMPLEMENT_DYNAMIC_CLASS(PaneToolBarEvent, wxNotifyEvent);
wxIMPLEMENT_DYNAMIC_CLASS(PaneToolBar, wxControl);

wxDEFINE_EVENT(PANE_TOOLBAR_EVT_TOOL_DROPDOWN, PaneToolBarEvent);
wxDEFINE_EVENT(PANE_TOOLBAR_EVT_OVERFLOW_CLICK, PaneToolBarEvent);
wxDEFINE_EVENT(PANE_TOOLBAR_EVT_RIGHT_CLICK, PaneToolBarEvent);
wxDEFINE_EVENT(PANE_TOOLBAR_EVT_MIDDLE_CLICK, PaneToolBarEvent);
wxDEFINE_EVENT(PANE_TOOLBAR_EVT_BEGIN_DRAG, PaneToolBarEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(PaneToolBar, wxControl)
    EVT_SIZE(PaneToolBar::OnSize)
    EVT_IDLE(PaneToolBar::OnIdle)
    EVT_ERASE_BACKGROUND(PaneToolBar::OnEraseBackground)
    EVT_PAINT(PaneToolBar::OnPaint)
    EVT_LEFT_DOWN(PaneToolBar::OnLeftDown)
    EVT_LEFT_DCLICK(PaneToolBar::OnLeftDown)
    EVT_LEFT_UP(PaneToolBar::OnLeftUp)
    EVT_RIGHT_DOWN(PaneToolBar::OnRightDown)
    EVT_RIGHT_DCLICK(PaneToolBar::OnRightDown)
    EVT_RIGHT_UP(PaneToolBar::OnRightUp)
    EVT_MIDDLE_DOWN(PaneToolBar::OnMiddleDown)
    EVT_MIDDLE_DCLICK(PaneToolBar::OnMiddleDown)
    EVT_MIDDLE_UP(PaneToolBar::OnMiddleUp)
    EVT_MOTION(PaneToolBar::OnMotion)
    EVT_LEAVE_WINDOW(PaneToolBar::OnLeaveWindow)
    EVT_SET_CURSOR(PaneToolBar::OnSetCursor)
wxEND_EVENT_TABLE()
// clang-format on

bool ToolbarCommandCapture::ProcessEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_MENU) {
        m_commandId = event.GetId();
        return true;
    }
    return GetNextHandler() ? GetNextHandler()->ProcessEvent(event) : false;
}

namespace {

// The grey twin of an icon: every pixel that is neither the mask colour nor already a dark
// grey becomes a grey of at most 128.
wxBitmap MakeDisabledBitmap(const wxBitmap& bitmap)
{
    wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk())
        return wxBitmap();
    const bool masked = image.HasMask();
    const unsigned char mr = image.GetMaskRed(), mg = image.GetMaskGreen(), mb = image.GetMaskBlue();
    unsigned char* data = image.GetData();
    for (size_t i = size_t(image.GetWidth()) * size_t(image.GetHeight()); i-- > 0;) {
        unsigned char* p = data + 3 * i;
        const unsigned char r = p[0], g = p[1], b = p[2];
        if (masked && r == mr && g == mg && b == mb)
            continue;
        if (r == g && g == b && r < 128)
            continue;
        const int grey = std::min(int(0.2 * r + 0.3 * g + 0.25 * b), 128);
        p[0] = p[1] = p[2] = (unsigned char)grey;
    }
    return wxBitmap(image);
}

int ModifierCode(const wxMouseEvent& event)
{
    int code = 0;
    if (event.AltDown())
        code |= 1;
    if (event.ControlDown())
        code |= 2;
    if (event.ShiftDown())
        code |= 4;
    if (event.MetaDown())
        code |= 8;
    return code;
}

} // namespace

PaneToolBar::PaneToolBar(
    wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
{
    m_art = new PaneDefaultToolBarArt;
    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_style = style;
    m_overflowVisible = (style & TB_OVERFLOW) != 0;
    wxControl::Create(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, "control");
    SetFont(*wxNORMAL_FONT);
    m_art->SetFlags((unsigned int)style);
    SetExtraStyle(wxWS_EX_PROCESS_IDLE);
    if (style & TB_HORZ_LAYOUT) {
        m_textOrientation = 1;
        m_art->SetTextOrientation(1);
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

PaneToolBar::~PaneToolBar()
{
    delete m_art;
    delete m_sizer;
}

void PaneToolBar::AddTool(int id, const wxString& label, const wxBitmap& bitmap,
    const wxBitmap& disabledBitmap, int kind, const wxString& shortHelp, const wxString& longHelp,
    wxUIntPtr userData)
{
    auto item = std::make_unique<PaneToolBarItem>();
    item->id = id;
    item->label = label;
    item->bitmap = bitmap;
    item->disabledBitmap = disabledBitmap;
    item->kind = kind;
    item->shortHelp = shortHelp;
    item->longHelp = longHelp;
    item->userData = userData;
    if (!item->disabledBitmap.IsOk() && item->bitmap.IsOk())
        item->disabledBitmap = MakeDisabledBitmap(item->bitmap);
    m_items.push_back(std::move(item));
}

void PaneToolBar::AddSeparator()
{
    auto item = std::make_unique<PaneToolBarItem>();
    item->id = -1;
    item->kind = wxITEM_SEPARATOR;
    m_items.push_back(std::move(item));
}

bool PaneToolBar::DeleteTool(int id)
{
    if (id == -1)
        return false;
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if ((*it)->id == id) {
            if (m_actionItem == it->get())
                m_actionItem = nullptr;
            if (m_tipItem == it->get())
                m_tipItem = nullptr;
            m_items.erase(it);
            Realize();
            return true;
        }
    return false;
}

PaneToolBarItem* PaneToolBar::FindTool(int id) const
{
    for (const auto& item : m_items)
        if (item->id == id)
            return item.get();
    return nullptr;
}

int PaneToolBar::FindIndex(const PaneToolBarItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

bool PaneToolBar::Realize()
{
    wxClientDC dc(this);
    if (!dc.IsOk())
        return false;
    const bool horizontal = !(m_style & TB_VERTICAL);
    auto* sizer = new wxBoxSizer(horizontal ? wxHORIZONTAL : wxVERTICAL);
    // Spacers are given for a horizontal toolbar (along x across); a vertical one swaps them.
    auto addSpacer = [&](int along, int across, int proportion = 0, int flags = 0) {
        return horizontal ? sizer->Add(along, across, proportion, flags)
                          : sizer->Add(across, along, proportion, flags);
    };
    // Control windows leave the previous layout before they join the new one.
    for (const auto& item : m_items)
        if (item->kind == ITEM_CONTROL && item->window && item->window->GetContainingSizer())
            item->window->GetContainingSizer()->Detach(item->window);

    if (m_leftPadding > 0)
        addSpacer(m_leftPadding, 1);
    const int border = m_toolBorderPadding;
    for (size_t i = 0; i < m_items.size(); ++i) {
        PaneToolBarItem& item = *m_items[i];
        wxSizerItem* sizerItem = nullptr;
        bool packed = true;
        switch (item.kind) {
        case wxITEM_SEPARATOR:
            sizerItem
                = addSpacer(m_art ? m_art->GetElementSize(TOOLBAR_ELEMENT_SEPARATOR) : 0, 1, 0, wxEXPAND);
            break;
        case wxITEM_NORMAL:
        case wxITEM_CHECK:
        case ITEM_MOMENTARY: {
            const wxSize size = m_art ? m_art->GetToolSize(dc, this, item) : wxSize(16, 16);
            sizerItem = sizer->Add(size.x + 2 * border, size.y + 2 * border, 0, wxALIGN_CENTER);
            break;
        }
        case ITEM_LABEL: {
            const wxSize size = m_art ? m_art->GetLabelSize(dc, this, item) : wxSize(0, 0);
            sizerItem = sizer->Add(size.x + border, size.y + border, item.proportion, wxALIGN_CENTER);
            break;
        }
        case ITEM_CONTROL: {
            auto* column = new wxBoxSizer(wxVERTICAL);
            column->AddStretchSpacer(1);
            wxSizerItem* windowItem = item.window ? column->Add(item.window, 0, wxEXPAND) : nullptr;
            column->AddStretchSpacer(1);
            if ((m_style & TB_TEXT) && m_textOrientation == 3 && !item.label.empty())
                column->Add(1, 1);
            sizerItem = sizer->Add(column, item.proportion, wxEXPAND);
            if (item.proportion > 0)
                sizerItem->SetMinSize(1, sizerItem->GetMinSize().y);
            if (item.minSize.x != -1 && item.minSize.y != -1) {
                sizerItem->SetMinSize(item.minSize);
                if (windowItem)
                    windowItem->SetMinSize(item.minSize);
            }
            break;
        }
        case ITEM_SPACER:
            if (item.proportion > 0)
                sizerItem = sizer->AddStretchSpacer(item.proportion);
            else
                sizerItem = addSpacer(item.spacerPixels, 1);
            packed = false;
            break;
        default:
            // Radio and drop-down kinds have no place in the layout.
            packed = false;
            break;
        }
        item.sizerItem = sizerItem;
        if (packed && i + 1 < m_items.size() && m_toolPacking > 0)
            addSpacer(m_toolPacking, 1);
    }
    if (m_rightPadding > 0)
        addSpacer(m_rightPadding, 1);
    m_overflowSizerItem = nullptr;
    if ((m_style & TB_OVERFLOW) && m_art && m_art->GetElementSize(TOOLBAR_ELEMENT_OVERFLOW) > 0
        && m_overflowVisible)
        m_overflowSizerItem = addSpacer(m_art->GetElementSize(TOOLBAR_ELEMENT_OVERFLOW), 1, 0, wxEXPAND);

    auto* outer = new wxBoxSizer(horizontal ? wxVERTICAL : wxHORIZONTAL);
    auto addAcross = [&](int size) { horizontal ? outer->Add(1, size) : outer->Add(size, 1); };
    if (m_topPadding > 0)
        addAcross(m_topPadding);
    outer->Add(sizer, 1, wxEXPAND);
    if (m_bottomPadding > 0)
        addAcross(m_bottomPadding);
    delete m_sizer;
    m_sizer = outer;

    // The smallest layout with every stretching item shrunk to nothing.
    for (const auto& item : m_items)
        if (item->sizerItem && item->proportion > 0 && item->minSize.x != -1 && item->minSize.y != -1)
            item->sizerItem->SetMinSize(0, 0);
    m_absoluteMinSize = m_sizer->GetMinSize();
    for (const auto& item : m_items)
        if (item->sizerItem && item->proportion > 0 && item->minSize.x != -1 && item->minSize.y != -1)
            item->sizerItem->SetMinSize(item->minSize);
    const wxSize minSize = m_sizer->GetMinSize();
    SetMinSize(minSize);

    if (m_style & TB_NO_AUTORESIZE) {
        LayOutSizer(GetClientSize());
    } else if (minSize != GetClientSize()) {
        SetClientSize(minSize);
        LayoutToClientSize();
    } else {
        LayOutSizer(GetClientSize());
    }
    Refresh(false);
    return true;
}

void PaneToolBar::SetToolBitmapSize(const wxSize&) { }

void PaneToolBar::SetToolShortHelp(int id, const wxString& text)
{
    if (PaneToolBarItem* item = FindTool(id))
        item->shortHelp = wxStripMenuCodes(text, wxStrip_Mnemonics | wxStrip_Accel);
}

void PaneToolBar::ToggleTool(int id, bool checked)
{
    PaneToolBarItem* item = FindTool(id);
    if (!item || item->kind != wxITEM_CHECK)
        return;
    if (checked)
        item->state |= STATE_CHECKED;
    else
        item->state &= ~uint32_t(STATE_CHECKED | STATE_HOVER | STATE_PRESSED);
}

void PaneToolBar::SetArtProvider(PaneToolBarArt* art)
{
    delete m_art;
    m_art = art;
    if (m_art) {
        m_art->SetFlags((unsigned int)m_style);
        m_art->SetTextOrientation(m_textOrientation);
    }
}

void PaneToolBar::SetWindowStyleFlag(long style)
{
    wxControl::SetWindowStyleFlag(style | wxBORDER_NONE);
    m_style = style;
    m_overflowVisible = (style & TB_OVERFLOW) != 0;
    m_textOrientation = (style & TB_HORZ_LAYOUT) ? 1 : 3;
    if (m_art) {
        m_art->SetFlags((unsigned int)style);
        m_art->SetTextOrientation(m_textOrientation);
    }
}

bool PaneToolBar::SetFont(const wxFont& font)
{
    const bool changed = wxControl::SetFont(font);
    if (m_art)
        m_art->SetFont(font);
    return changed;
}

void PaneToolBar::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    // The toolbar never reaches past its parent's client area.
    if (wxWindow* parent = GetParent()) {
        const wxSize area = parent->GetClientSize();
        const bool allowMinusOne = (sizeFlags & wxSIZE_ALLOW_MINUS_ONE) != 0;
        const wxPoint now = GetPosition();
        const int left = (x == wxDefaultCoord && !allowMinusOne) ? now.x : x;
        const int top = (y == wxDefaultCoord && !allowMinusOne) ? now.y : y;
        if (width > 0 && left + width > area.x)
            width = std::max(area.x - left, 0);
        if (height > 0 && top + height > area.y)
            height = std::max(area.y - top, 0);
    }
    wxControl::DoSetSize(x, y, width, height, sizeFlags);
}

bool PaneToolBar::SimulateClick(int index)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return false;
    PaneToolBarItem* item = m_items[size_t(index)].get();
    SetPressedItem(item);
    SendToolClick(item, 0);
    wxWakeUpIdle();
    SetPressedItem(nullptr);
    return true;
}

void PaneToolBar::OnCustomRender(wxDC&, const PaneToolBarItem&, const wxRect&) { }

wxRect PaneToolBar::GetItemRect(const PaneToolBarItem& item) const
{
    return item.sizerItem ? item.sizerItem->GetRect() : wxRect();
}

PaneToolBarItem* PaneToolBar::FindToolByPosition(int x, int y) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const PaneToolBarItem& item = *m_items[i];
        if (item.sizerItem && GetItemRect(item).Contains(x, y))
            return GetToolFitsByIndex(int(i)) ? m_items[i].get() : nullptr;
    }
    return nullptr;
}

PaneToolBarItem* PaneToolBar::FindToolByPositionWithPacking(int x, int y) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const PaneToolBarItem& item = *m_items[i];
        if (!item.sizerItem)
            continue;
        wxRect rect = GetItemRect(item);
        if (i + 1 < m_items.size()) {
            if (m_style & TB_VERTICAL)
                rect.height += m_toolPacking;
            else
                rect.width += m_toolPacking;
        }
        if (rect.Contains(x, y))
            return GetToolFitsByIndex(int(i)) ? m_items[i].get() : nullptr;
    }
    return nullptr;
}

bool PaneToolBar::GetToolFitsByIndex(int index) const
{
    if (index < 0 || size_t(index) >= m_items.size() || !m_items[size_t(index)]->sizerItem)
        return false;
    const wxRect rect = GetItemRect(*m_items[size_t(index)]);
    const wxSize client = GetClientSize();
    const bool vertical = (m_style & TB_VERTICAL) != 0;
    int limit = vertical ? client.y : client.x;
    if (m_overflowSizerItem && m_overflowVisible) {
        const wxSize overflow = m_overflowSizerItem->GetSize();
        limit -= vertical ? overflow.y : overflow.x;
    }
    return (vertical ? rect.y + rect.height : rect.x + rect.width) < limit;
}

wxRect PaneToolBar::GetOverflowRect() const
{
    const wxSize client = GetClientSize();
    const int s = m_art ? m_art->GetElementSize(TOOLBAR_ELEMENT_OVERFLOW) : 0;
    if (m_style & TB_VERTICAL)
        return wxRect(0, client.y - s, client.x, s);
    return wxRect(client.x - s, 0, s, client.y);
}

void PaneToolBar::SetHoverItem(PaneToolBarItem* item)
{
    PaneToolBarItem* former = nullptr;
    for (const auto& it : m_items) {
        if (it->state & STATE_HOVER)
            former = it.get();
        it->state &= ~uint32_t(STATE_HOVER);
    }
    if (item)
        item->state |= STATE_HOVER;
    if (former != item) {
        Refresh(false);
        Update();
    }
}

void PaneToolBar::SetPressedItem(PaneToolBarItem* item)
{
    PaneToolBarItem* former = nullptr;
    for (const auto& it : m_items) {
        if (it->state & STATE_PRESSED)
            former = it.get();
        it->state &= ~uint32_t(STATE_PRESSED);
    }
    if (item) {
        item->state &= ~uint32_t(STATE_HOVER);
        item->state |= STATE_PRESSED;
    }
    if (former != item) {
        Refresh(false);
        Update();
    }
}

void PaneToolBar::RefreshOverflowState()
{
    int state = 0;
    if (m_overflowSizerItem) {
        const wxPoint mouse = ScreenToClient(wxGetMousePosition());
        if (GetOverflowRect().Contains(mouse))
            state = wxGetMouseState().LeftIsDown() ? 4 : 2;
    }
    if (state != m_overflowState) {
        m_overflowState = state;
        Refresh(false);
        Update();
    }
}

void PaneToolBar::DoIdleUpdate()
{
    ++m_idleCount;
    if (m_idleCount > 10 && m_idleCount % 4 != 0)
        return;
    bool refresh = false;
    wxEvtHandler* handler = GetEventHandler();
    // A handler may delete tools; the items are looked at by index so that none is used after.
    for (size_t i = 0; i < m_items.size(); ++i) {
        PaneToolBarItem* item = m_items[i].get();
        if (item->id == -1)
            continue;
        wxUpdateUIEvent event(item->id);
        event.SetEventObject(this);
        if (!handler->ProcessEvent(event))
            continue;
        if (i >= m_items.size() || m_items[i].get() != item)
            break;
        if (event.GetSetEnabled()) {
            const bool enabled = event.GetEnabled();
            if (item->kind == ITEM_CONTROL && item->window) {
                if (item->window->IsEnabled() != enabled) {
                    item->window->Enable(enabled);
                    refresh = true;
                }
            } else if (item->IsEnabled() != enabled) {
                if (enabled)
                    item->state &= ~uint32_t(STATE_DISABLED);
                else
                    item->state |= STATE_DISABLED;
                refresh = true;
            }
        }
        if (event.GetSetChecked()) {
            if (item->kind != wxITEM_CHECK && item->kind != wxITEM_RADIO)
                continue;
            if (item->IsChecked() != event.GetChecked()) {
                if (event.GetChecked())
                    item->state |= STATE_CHECKED;
                else
                    item->state &= ~uint32_t(STATE_CHECKED);
                refresh = true;
            }
        }
        const int variant = event.GetInt();
        if (variant > 0 && variant != item->GetIconVariant()) {
            item->state = (item->state & 0xFFFFu) | (uint32_t(variant) << 16);
            // The icon of that variant is entry (user data, variant - 1) of the resource package;
            // its grey twin is made again, since the light theme shows enabled tools with it.
            item->bitmap = Resources::GetBitmap(int(item->userData), variant - 1, -1, -1);
            item->disabledBitmap = MakeDisabledBitmap(item->bitmap);
            refresh = true;
        }
    }
    if (refresh)
        Refresh(false);
}

bool PaneToolBar::SendToolClick(PaneToolBarItem* item, int modifiers)
{
    if (item->kind == wxITEM_CHECK)
        ToggleTool(item->id, !item->IsChecked());
    wxCommandEvent event(wxEVT_MENU, item->id);
    event.SetEventObject(this);
    event.SetInt(modifiers);
    GetEventHandler()->ProcessEvent(event);
    DoIdleUpdate();
    return true;
}

bool PaneToolBar::SendToolBarEvent(PaneToolBarEvent& event)
{
    event.SetEventObject(this);
    return GetEventHandler()->ProcessEvent(event);
}

void PaneToolBar::LayoutToClientSize()
{
    const wxSize client = GetClientSize();
    const int w = client.x, h = client.y;
    // Stretching items give way first when the toolbar is smaller than its smallest layout.
    const bool tooSmall = (w >= h && m_absoluteMinSize.x > w) || (w < h && m_absoluteMinSize.y > h);
    for (const auto& item : m_items) {
        if (!item->sizerItem)
            continue;
        if (tooSmall) {
            if (item->proportion > 0 && item->sizerItem->IsShown()) {
                item->sizerItem->Show(false);
                item->sizerItem->SetProportion(0);
            }
        } else if (item->proportion > 0 && !item->sizerItem->IsShown()) {
            item->sizerItem->Show(true);
            item->sizerItem->SetProportion(item->proportion);
        }
    }
    LayOutSizer(client);
}

void PaneToolBar::LayOutSizer(const wxSize& client)
{
    if (!m_sizer)
        return;
    // Below its smallest size the toolbar keeps its items' sizes (a box sizer would squeeze
    // them): the items past the edge are the ones that do not fit and go to the overflow menu.
    const wxSize least = m_sizer->GetMinSize();
    m_sizer->SetDimension(0, 0, std::max(client.x, least.x), std::max(client.y, least.y));
}

void PaneToolBar::OnSize(wxSizeEvent&)
{
    LayoutToClientSize();
    Refresh(false);
    Update();
}

void PaneToolBar::OnIdle(wxIdleEvent& event)
{
    DoIdleUpdate();
    event.Skip();
}

void PaneToolBar::OnEraseBackground(wxEraseEvent&) { }

void PaneToolBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (!m_art)
        return;
    const wxSize client = GetClientSize();
    m_art->DrawBackground(dc, this, wxRect(client));
    const bool vertical = (m_style & TB_VERTICAL) != 0;
    int lastExtent = vertical ? client.y : client.x;
    if (m_overflowVisible)
        lastExtent -= m_art->GetElementSize(TOOLBAR_ELEMENT_OVERFLOW);
    for (const auto& it : m_items) {
        const PaneToolBarItem& item = *it;
        if (!item.sizerItem)
            continue;
        const wxRect rect = GetItemRect(item);
        if ((vertical ? rect.y + rect.height : rect.x + rect.width) >= lastExtent)
            break;
        switch (item.kind) {
        case wxITEM_SEPARATOR:
            m_art->DrawSeparator(dc, this, rect);
            break;
        case wxITEM_NORMAL:
        case ITEM_MOMENTARY:
            if (item.dropDown)
                m_art->DrawDropDownButton(dc, this, item, rect);
            else
                m_art->DrawButton(dc, this, item, rect);
            break;
        case wxITEM_CHECK:
            m_art->DrawButton(dc, this, item, rect);
            break;
        case ITEM_CONTROL:
            m_art->DrawControlLabel(dc, this, item, rect);
            break;
        case ITEM_LABEL:
            m_art->DrawLabel(dc, this, item, rect);
            break;
        default:
            break;
        }
        OnCustomRender(dc, item, rect);
    }
    if (m_art->GetElementSize(TOOLBAR_ELEMENT_OVERFLOW) > 0 && m_overflowSizerItem)
        m_art->DrawOverflowButton(dc, this, GetOverflowRect(), m_overflowState);
}

void PaneToolBar::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (m_overflowSizerItem && m_art && m_overflowVisible && GetOverflowRect().Contains(point)) {
        PaneToolBarEvent overflow(PANE_TOOLBAR_EVT_OVERFLOW_CLICK, GetId());
        overflow.SetToolId(-1);
        overflow.SetClickPoint(point);
        if (SendToolBarEvent(overflow)) {
            DoIdleUpdate();
            return;
        }
        std::vector<PaneToolBarItem> hidden;
        for (size_t i = 0; i < m_items.size(); ++i)
            if (!GetToolFitsByIndex(int(i)))
                hidden.push_back(*m_items[i]);
        const int chosen = m_art->ShowDropDown(this, hidden);
        m_overflowState = 0;
        Refresh(false);
        if (chosen != 0 && GetParent()) {
            wxCommandEvent command(wxEVT_MENU, chosen);
            command.SetEventObject(this);
            GetParent()->GetEventHandler()->ProcessEvent(command);
        }
        return;
    }
    m_dragging = false;
    m_actionPosition = point;
    m_actionItem = FindToolByPosition(point.x, point.y);
    if (!m_actionItem)
        return;
    if (!m_actionItem->IsEnabled()) {
        m_actionItem = nullptr;
        m_actionPosition = wxPoint(-1, -1);
        return;
    }
    SetPressedItem(m_actionItem);
    const wxRect rect = GetItemRect(*m_actionItem);
    PaneToolBarEvent dropDown(PANE_TOOLBAR_EVT_TOOL_DROPDOWN, m_actionItem->id);
    dropDown.SetToolId(m_actionItem->id);
    dropDown.SetDropDownClicked(
        m_actionItem->dropDown && point.x >= rect.GetRight() + 1 - 11 && point.x < rect.GetRight() + 1);
    dropDown.SetClickPoint(point);
    dropDown.SetItemRect(rect);
    const int id = m_actionItem->id;
    SendToolBarEvent(dropDown);
    DoIdleUpdate();
    // A handler may have deleted the item.
    if (m_actionItem && m_actionItem->id == id && m_actionItem->kind == ITEM_MOMENTARY)
        SendToolClick(m_actionItem, 0);
}

void PaneToolBar::OnLeftUp(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    SetPressedItem(nullptr);
    PaneToolBarItem* hit = FindToolByPosition(point.x, point.y);
    if (hit && hit->IsEnabled())
        SetHoverItem(hit);
    if (!m_dragging && hit && hit == m_actionItem) {
        UnsetToolTip();
        int modifiers = ModifierCode(event);
        if (hit->kind == ITEM_MOMENTARY && modifiers == 0)
            modifiers = 1;
        SendToolClick(hit, modifiers);
    }
    m_dragging = false;
    m_actionPosition = wxPoint(-1, -1);
    m_actionItem = nullptr;
}

void PaneToolBar::OnRightDown(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (m_overflowSizerItem && m_art) {
        const wxSize client = GetClientSize();
        const int s = m_art->GetElementSize(TOOLBAR_ELEMENT_OVERFLOW);
        if (point.x >= client.x - s && point.x < client.x && point.y >= 0 && point.y < client.y)
            return;
    }
    m_actionPosition = point;
    m_actionItem = FindToolByPosition(point.x, point.y);
    if (m_actionItem && !m_actionItem->IsEnabled()) {
        m_actionItem = nullptr;
        m_actionPosition = wxPoint(-1, -1);
    }
}

void PaneToolBar::OnMiddleDown(wxMouseEvent& event) { OnRightDown(event); }

void PaneToolBar::OnRightUp(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    PaneToolBarItem* hit = FindToolByPosition(point.x, point.y);
    if (m_actionItem && hit == m_actionItem) {
        if (hit->kind == wxITEM_NORMAL) {
            PaneToolBarEvent click(PANE_TOOLBAR_EVT_RIGHT_CLICK, hit->id);
            click.SetToolId(hit->id);
            click.SetClickPoint(m_actionPosition);
            SendToolBarEvent(click);
            DoIdleUpdate();
        }
    } else {
        PaneToolBarEvent click(PANE_TOOLBAR_EVT_RIGHT_CLICK, -1);
        click.SetToolId(-1);
        click.SetClickPoint(m_actionPosition);
        SendToolBarEvent(click);
        DoIdleUpdate();
    }
    m_actionItem = nullptr;
    m_actionPosition = wxPoint(-1, -1);
}

void PaneToolBar::OnMiddleUp(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    PaneToolBarItem* hit = FindToolByPosition(point.x, point.y);
    if (m_actionItem && hit == m_actionItem && hit->kind == wxITEM_NORMAL) {
        PaneToolBarEvent click(PANE_TOOLBAR_EVT_MIDDLE_CLICK, hit->id);
        click.SetToolId(hit->id);
        click.SetClickPoint(m_actionPosition);
        SendToolBarEvent(click);
        DoIdleUpdate();
    }
    m_actionItem = nullptr;
    m_actionPosition = wxPoint(-1, -1);
}

void PaneToolBar::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (!m_dragging && m_actionItem && m_actionPosition != wxPoint(-1, -1)
        && std::abs(point.x - m_actionPosition.x) + std::abs(point.y - m_actionPosition.y) >= 6) {
        UnsetToolTip();
        m_dragging = true;
        PaneToolBarEvent drag(PANE_TOOLBAR_EVT_BEGIN_DRAG, GetId());
        drag.SetToolId(m_actionItem->id);
        SendToolBarEvent(drag);
        DoIdleUpdate();
        return;
    }
    PaneToolBarItem* hit = FindToolByPosition(point.x, point.y);
    if (hit) {
        if (wxWindow* parent = GetParent()) {
            wxCommandEvent enter(wxEVT_TOOL_ENTER, 0);
            enter.SetEventObject(this);
            enter.SetInt(hit->id);
            parent->GetEventHandler()->ProcessEvent(enter);
        }
        // The handler may have deleted tools.
        hit = FindToolByPosition(point.x, point.y);
        SetHoverItem(hit && hit->IsEnabled() ? hit : nullptr);
    } else {
        SetHoverItem(nullptr);
    }
    PaneToolBarItem* tip = FindToolByPositionWithPacking(point.x, point.y);
    if (!tip) {
        UnsetToolTip();
        m_tipItem = nullptr;
    } else if (tip != m_tipItem) {
        m_tipItem = tip;
        if (tip->shortHelp.empty())
            UnsetToolTip();
        else
            SetToolTip(tip->shortHelp);
    }
    if (m_actionItem)
        SetPressedItem(m_actionItem == hit ? m_actionItem : nullptr);
    RefreshOverflowState();
}

void PaneToolBar::OnLeaveWindow(wxMouseEvent&)
{
    RefreshOverflowState();
    SetHoverItem(nullptr);
    SetPressedItem(nullptr);
    m_tipItem = nullptr;
}

void PaneToolBar::OnSetCursor(wxSetCursorEvent& event) { event.SetCursor(wxNullCursor); }
