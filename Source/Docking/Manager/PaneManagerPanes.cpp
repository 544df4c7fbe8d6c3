// The pane manager's panes and its layout string: finding and adding panes, and writing and
// reading the one line of text that records every pane's placement and every dock's size.
//
// The text comes back from the user's preferences, so it is read as outside input: numbers are
// read without overflow and kept within what the program itself ever writes, and a scan never
// copies the rest of the text per entry.
#include "Docking/Manager/PaneManager.h"

#include "Docking/Manager/PaneFloatingFrame.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr int kPixelLimit = 100000;
constexpr int kProportionLimit = 1000000000;
constexpr int kPlaceLimit = 100000; // layers and rows

// Leading decimal digits with an optional sign; no digits give 0. The value saturates instead of
// overflowing; the low 32 bits of what was written are returned through low32.
long long ReadNumber(const wxString& text, uint32_t* low32 = nullptr)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.length() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    uint64_t wrapped = 0;
    for (; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            break;
        const int digit = int(c.GetValue() - '0');
        wrapped = wrapped * 10 + uint64_t(digit);
        if (value <= (LLONG_MAX - digit) / 10)
            value = value * 10 + digit;
        else
            value = LLONG_MAX;
    }
    if (low32)
        *low32 = uint32_t(negative ? uint64_t(0) - wrapped : wrapped);
    return negative ? -value : value;
}

int ReadLimited(const wxString& text, int low, int high)
{
    return int(std::clamp<long long>(ReadNumber(text), low, high));
}

int ReadPixels(const wxString& text)
{
    return ReadLimited(text, -kPixelLimit, kPixelLimit);
}

int ReadDirection(const wxString& text)
{
    const long long direction = ReadNumber(text);
    return direction >= PaneDirectionTop && direction <= PaneDirectionCentre ? int(direction)
                                                                                      : PaneDirectionLeft;
}

int ReadPlace(const wxString& text)
{
    return ReadLimited(text, 0, kPlaceLimit);
}

bool DefaultPointOnDisplay(const wxPoint& point)
{
    return wxDisplay::GetFromPoint(point) != wxNOT_FOUND;
}

PaneManager::PointOnDisplayFunction s_pointOnDisplay = DefaultPointOnDisplay;

// Floating frames whose saved place no display shows cascade from here, across all managers.
int s_cascadeCounter = 0;

bool IsSet(const wxSize& size)
{
    return size.x != -1 || size.y != -1;
}

bool IsSet(const wxPoint& point)
{
    return point.x != -1 || point.y != -1;
}

void RaiseTo(wxSize& size, const wxSize& least)
{
    size.x = std::max(size.x, least.x);
    size.y = std::max(size.y, least.y);
}

} // namespace

void PaneManager::SetPointOnDisplayFunction(PointOnDisplayFunction function)
{
    s_pointOnDisplay = function ? function : DefaultPointOnDisplay;
}

PaneInfo& PaneManager::GetNullPane()
{
    return GetNullPaneInfo();
}

PaneInfo& PaneManager::GetPane(const wxString& name)
{
    for (PaneInfo* pane : m_panes)
        if (pane->name == name)
            return *pane;
    return GetNullPane();
}

PaneInfo* PaneManager::FindPane(wxWindow* window)
{
    for (PaneInfo* pane : m_panes)
        if (pane->window == window)
            return pane;
    return nullptr;
}

bool PaneManager::AddPane(wxWindow* window, const PaneInfo& info)
{
    // The description may be one of our own panes (GetPane's result): work from a copy.
    const PaneInfo desc(info);
    if (window && desc.window == window && FindPane(window))
        return false;
    if (window && !desc.caption.empty())
        window->SetLabel(desc.caption);

    PaneInfo* pane = &GetPane(desc.name);
    const bool existing = !pane->name.empty();
    if (existing) {
        pane->caption = desc.caption;
        pane->min_size = desc.min_size;
    } else {
        pane = new PaneInfo(desc);
        m_panes.push_back(pane);
    }

    if (pane->state & PaneInfo::Toolbar)
        pane->state &= ~(PaneInfo::MaximizeButton | PaneInfo::Resizable);
    if (existing) {
        if ((pane->state & PaneInfo::Toolbar) && !(pane->state & PaneInfo::Floating))
            pane->state |= PaneInfo::Gripper;
        const uint32_t copied = PaneInfo::PinButton | PaneInfo::Resizable | PaneInfo::TopDockable
            | PaneInfo::LeftDockable | PaneInfo::BottomDockable | PaneInfo::RightDockable;
        pane->state = (pane->state & ~copied) | (desc.state & copied);
        if (!(pane->state & PaneInfo::Floating) && !(desc.state & PaneInfo::Dockable))
            pane->state |= PaneInfo::Floating;
    }

    pane->window = window;
    if (window && pane->direction == PaneDirectionCentre)
        m_mainWindow = window;
    if (pane->proportion == 0)
        pane->proportion = 100000;
    if (existing)
        pane->buttons.clear();
    if (pane->state & PaneInfo::MaximizeButton)
        pane->buttons.push_back(PaneButtonMaximizeRestore);
    if (pane->state & PaneInfo::PinButton)
        pane->buttons.push_back(PaneButtonPin);
    if (pane->state & PaneInfo::CloseButton)
        pane->buttons.push_back(PaneButtonClose);

    if (pane->best_size == wxSize(-1, -1) && window) {
        pane->best_size = window->GetClientSize();
        if (IsSet(pane->min_size))
            RaiseTo(pane->best_size, pane->min_size);
    }
    return true;
}

wxString PaneManager::SavePaneInfo(PaneInfo& pane)
{
    const wxTopLevelWindow* frame = pane.frame;
    pane.state &= ~(PaneInfo::FullScreen | PaneInfo::Maximized);
    if (frame && frame->IsFullScreen())
        pane.state |= PaneInfo::FullScreen;
    if (frame && frame->IsMaximized())
        pane.state |= PaneInfo::Maximized;

    wxString name = pane.name;
    name.Replace(";", "\\;");
    name.Replace("|", "\\|");

    wxString text;
    text << "name=" << name << ";";
    text << wxString::Format("state=%u;", unsigned(pane.state));
    text << wxString::Format("dir=%d;layer=%d;row=%d;pos=%d;prop=%d;", pane.direction, pane.layer, pane.row,
        pane.position, pane.proportion);
    const bool resizable = pane.state & PaneInfo::Resizable;
    if (resizable && pane.best_size.x >= 0)
        text << wxString::Format("bestw=%d;", pane.best_size.x);
    if (resizable && pane.best_size.y >= 0)
        text << wxString::Format("besth=%d;", pane.best_size.y);
    if (pane.floating_position.x != -1)
        text << wxString::Format("floatx=%d;", pane.floating_position.x);
    if (pane.floating_position.y != -1)
        text << wxString::Format("floaty=%d;", pane.floating_position.y);
    if (resizable && pane.floating_size.x >= 0)
        text << wxString::Format("floatw=%d;", pane.floating_size.x);
    if (resizable && pane.floating_size.y >= 0)
        text << wxString::Format("floath=%d", pane.floating_size.y);
    return text;
}

wxString PaneManager::SavePerspective()
{
    wxString text = "layout2|";
    for (PaneInfo* pane : m_panes)
        text << SavePaneInfo(*pane) << "|";
    for (const PaneDock* dock : m_docks)
        text << wxString::Format("dock_size(%d,%d,%d)=%d|", dock->direction, dock->layer, dock->row, dock->size);
    return text;
}

void PaneManager::LoadPaneInfo(wxString text, PaneInfo& pane)
{
    text.Replace("\\|", "\a");
    text.Replace("\\;", "\b");

    bool resizable = pane.state & PaneInfo::Resizable;
    size_t start = 0;
    const size_t length = text.length();
    while (start < length) {
        size_t end = text.find(';', start);
        if (end == wxString::npos)
            end = length;
        const wxString item = text.Mid(start, end - start);
        start = end + 1;
        const size_t equals = item.find('=');
        wxString key = equals == wxString::npos ? item : item.Left(equals);
        wxString value = equals == wxString::npos ? wxString() : item.Mid(equals + 1);
        key.MakeLower();
        key.Trim(true).Trim(false);
        value.Trim(true).Trim(false);
        if (key.empty())
            break;

        if (key == "name") {
            pane.name = value;
        } else if (key == "state") {
            uint32_t state = 0;
            ReadNumber(value, &state);
            pane.state = state;
            resizable = pane.state & PaneInfo::Resizable;
        } else if (key == "dir") {
            pane.direction = ReadDirection(value);
        } else if (key == "layer") {
            pane.layer = ReadPlace(value);
        } else if (key == "row") {
            pane.row = ReadPlace(value);
        } else if (key == "pos") {
            pane.position = ReadPixels(value);
        } else if (key == "prop") {
            pane.proportion = ReadLimited(value, 0, kProportionLimit);
        } else if (key == "bestw") {
            if (resizable)
                pane.best_size.x = ReadPixels(value);
        } else if (key == "besth") {
            if (resizable)
                pane.best_size.y = ReadPixels(value);
        } else if (key == "floatx") {
            pane.floating_position.x = ReadPixels(value);
        } else if (key == "floaty") {
            pane.floating_position.y = ReadPixels(value);
        } else if (key == "floatw") {
            if (resizable)
                pane.floating_size.x = ReadPixels(value);
        } else if (key == "floath") {
            if (resizable)
                pane.floating_size.y = ReadPixels(value);
        }
    }

    if (IsSet(pane.floating_position) && !s_pointOnDisplay(pane.floating_position + wxPoint(20, 20))) {
        s_cascadeCounter = (s_cascadeCounter + 1) % 5;
        pane.floating_position.x = pane.floating_position.y = s_cascadeCounter * 30 + 30;
    }

    pane.name.Replace("\a", "|");
    pane.name.Replace("\b", ";");
}

bool PaneManager::LoadPerspective(const wxString& layout, bool update)
{
    size_t bar = layout.find('|');
    wxString first = layout.Left(bar == wxString::npos ? layout.length() : bar);
    first.Trim(true).Trim(false);
    if (first != "layout2")
        return false;

    for (PaneInfo* pane : m_panes) {
        pane->state &= ~(PaneInfo::Floating | PaneInfo::Hidden);
        pane->state |= PaneInfo::Hidden;
    }
    // The parts point into the docks, and the hover button and the action part are parts: all of
    // them go, so that no event before the next layout reaches a deleted dock.
    ClearLayoutState();

    wxString rest = bar == wxString::npos ? wxString() : layout.Mid(bar + 1);
    rest.Replace("\\|", "\a");
    rest.Replace("\\;", "\b");

    std::vector<PaneInfo*> present;
    size_t start = 0;
    while (start < rest.length()) {
        size_t end = rest.find('|', start);
        if (end == wxString::npos)
            end = rest.length();
        wxString entry = rest.Mid(start, end - start);
        start = end + 1;
        entry.Trim(true);
        if (entry.empty())
            break;

        if (entry.StartsWith("dock_size")) {
            const size_t equals = entry.find('=');
            const wxString head = equals == wxString::npos ? entry : entry.Left(equals);
            const wxString size = equals == wxString::npos ? wxString() : entry.Mid(equals + 1);
            const size_t open = head.find('(');
            const size_t close = head.rfind(')');
            wxString numbers;
            if (open != wxString::npos && close != wxString::npos && close > open)
                numbers = head.Mid(open + 1, close - open - 1);
            const wxString direction = numbers.BeforeFirst(',');
            const wxString layerAndRow = numbers.AfterFirst(',');
            auto* dock = new PaneDock;
            dock->direction = ReadDirection(direction);
            dock->layer = ReadPlace(layerAndRow.BeforeFirst(','));
            dock->row = ReadPlace(layerAndRow.AfterFirst(','));
            dock->size = ReadLimited(size, 0, kPixelLimit);
            dock->resizable = true;
            m_docks.push_back(dock);
            continue;
        }

        entry.Replace("\a", "\\|");
        entry.Replace("\b", "\\;");
        PaneInfo read;
        LoadPaneInfo(entry, read);
        // An entry without a name describes no pane: an empty name stands for a missing one.
        if (read.name.empty())
            continue;

        PaneInfo& pane = GetPane(read.name);
        if (!pane.name.empty()) {
            wxWindow* window = pane.window;
            PaneFloatingFrame* frame = pane.frame;
            std::vector<int> buttons = pane.buttons;
            pane = read;
            pane.window = window;
            pane.frame = frame;
            pane.buttons = buttons;
            if (window)
                RaiseTo(pane.best_size, window->GetMinSize());
            present.push_back(&pane);
        } else {
            AddPane(nullptr, read);
            present.push_back(&GetPane(read.name));
        }
    }

    for (size_t i = m_panes.size(); i-- > 0;) {
        PaneInfo* pane = m_panes[i];
        if (std::find(present.begin(), present.end(), pane) != present.end())
            continue;
        ClosePane(*pane);
        if (pane->window && pane->window->GetParent() != m_frame && m_frame)
            pane->window->Reparent(m_frame);
        m_panes.erase(m_panes.begin() + long(i));
        delete pane;
    }

    if (update)
        Update();
    return true;
}
