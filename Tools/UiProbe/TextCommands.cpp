// The wx windows of the host window: inline, textedit, image, link, type, focus and events.
#include "Probe.h"
#include "ProbeHost.h"
#include "WidgetWindow.h"

#include "UI/Controls/Widgets/HyperlinkCtrl.h"
#include "UI/Controls/Widgets/ImageControl.h"
#include "UI/Controls/Widgets/InlineEdit.h"
#include "UI/Controls/Widgets/TextEdit.h"

#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Decimal, or hexadecimal with 0x.
bool Number(Probe& probe, const std::string& word, long& value)
{
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end || value < -1000000000L || value > 1000000000L)
        return probe.Error("'" + word + "' is no number");
    return true;
}

WidgetWindow* Window(Probe& probe)
{
    WidgetWindow* window = probe.GetHost().GetWidgetWindow();
    if (!window)
        probe.Error("no window");
    return window;
}

std::string Hex(const wxColour& colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", colour.Red(), colour.Green(), colour.Blue());
    return text;
}

std::string Utf8(const wxString& text) { return text.utf8_str().data(); }

// inline <x> <y> <w> <h> <text>: an in-place editor on the panel, which owns it and handles its
// results; prints where it opened.
bool Inline(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    long v[4];
    if (!window)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!Number(probe, line[size_t(i + 1)], v[i]))
            return false;
    window->Activate();
    auto* editor = new InlineEdit(window->GetPanel(), wxPoint(int(v[0]), int(v[1])), wxSize(int(v[2]), int(v[3])),
        wxString::FromUTF8(line.Rest(5).c_str()));
    window->Settle();
    if (!window->AddWindow("editor", editor))
        return probe.Error("an editor is open");
    return true;
}

// textedit <id> <value> <style> <w>: a dialog text field below the others; value "-" is empty,
// style a number of wx styles or "static" (the label form).
bool TextField(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    long style = 0, width;
    if (!window || !Number(probe, line[4], width))
        return false;
    const bool label = line[3] == "static";
    if (!label && !Number(probe, line[3], style))
        return false;
    int y = 10;
    for (const auto& entry : window->GetWindows())
        if (entry.second && !dynamic_cast<InlineEdit*>(entry.second.get()))
            y = std::max(y, entry.second->GetRect().GetBottom() + 10);
    const wxString value = line[2] == "-" ? wxString() : wxString::FromUTF8(line[2].c_str());
    auto* field = new TextEdit(window->GetPanel(), label ? wxID_STATIC : wxID_ANY, value, wxPoint(10, y),
        wxSize(int(width), -1), style);
    if (!window->AddWindow(line[1], field))
        return probe.Error("the id '" + line[1] + "' is taken");
    window->Settle();
    return true;
}

// image <w> <h> <image-w> <image-h>: a picture box of the size at (0, 0) showing a picture in
// three bands along its longer side (red, green, blue); a zero size is an invalid picture.
bool Image(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    long v[4];
    if (!window)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!Number(probe, line[size_t(i + 1)], v[i]))
            return false;
    if (v[0] < 1 || v[1] < 1 || v[0] > 4000 || v[1] > 4000 || v[2] < 0 || v[3] < 0 || v[2] > 4000 || v[3] > 4000)
        return probe.Error("sizes lie between 1 (0 for the picture) and 4000");
    auto* box = dynamic_cast<ImageControl*>(window->FindWindow("image"));
    if (!box) {
        box = new ImageControl(window->GetPanel(), wxID_ANY, wxPoint(0, 0), wxSize(int(v[0]), int(v[1])));
        box->SetBackgroundColour(*wxWHITE);
        window->AddWindow("image", box);
    }
    wxImage picture;
    if (v[2] > 0 && v[3] > 0) {
        const int w = int(v[2]), h = int(v[3]);
        picture.Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int band = w >= h ? x * 3 / w : y * 3 / h;
                picture.SetRGB(x, y, band == 0 ? 255 : 0, band == 1 ? 255 : 0, band == 2 ? 255 : 0);
            }
    }
    const bool ok = box->SetImage(picture);
    const wxBitmap& bitmap = box->GetBitmap();
    probe.Out() << "image " << (ok ? "true" : "false") << " bitmap="
                << (bitmap.IsOk() ? std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight()) : "none")
                << " offset=(" << box->GetOffset().x << "," << box->GetOffset().y << ")\n";
    return true;
}

// link <rrggbb>: a hyperlink's colours for that button face.
bool Link(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    unsigned face = 0;
    char rest = 0;
    if (!window)
        return false;
    if (line[1].size() != 6 || std::sscanf(line[1].c_str(), "%6x%c", &face, &rest) != 1)
        return probe.Error("'" + line[1] + "' is no colour rrggbb");
    auto* link = new wxGenericHyperlinkCtrl(window->GetPanel(), wxID_ANY, "link", "https://example.org/");
    InitHyperlinkColours(link, wxColour((face >> 16) & 255, (face >> 8) & 255, face & 255));
    probe.Out() << "link normal=" << Hex(link->GetNormalColour()) << " hover=" << Hex(link->GetHoverColour())
                << " visited=" << Hex(link->GetVisitedColour()) << " shown=" << Hex(link->GetForegroundColour())
                << " visited-state=" << (link->GetVisited() ? "true" : "false") << '\n';
    link->Destroy();
    return true;
}

bool Type(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    if (!window)
        return false;
    window->Type(wxString::FromUTF8(line.Rest(1).c_str()));
    return true;
}

// focus <id|parent>: moves the keyboard focus and prints where it is then.
bool Focus(Probe& probe, const Probe::Line& line)
{
    WidgetWindow* window = Window(probe);
    if (!window)
        return false;
    wxWindow* target = line[1] == "parent" ? window->GetPanel() : window->FindWindow(line[1]);
    if (!target)
        return probe.Error("unknown window '" + line[1] + "'");
    window->Activate();
    window->Focus(target);
    probe.Out() << "focus " << window->WindowId(wxWindow::FindFocus()) << '\n';
    return true;
}

bool Events(Probe& probe, const Probe::Line&)
{
    WidgetWindow* window = Window(probe);
    if (!window)
        return false;
    window->Settle();
    const auto results = window->TakeResults();
    for (const auto& result : results)
        probe.Out() << "event \"" << Utf8(result.first) << "\" " << result.second << '\n';
    if (results.empty())
        probe.Out() << "events none\n";
    return true;
}

const ProbeCommands s_commands {
    { "inline", "<x> <y> <w> <h> <text>", &Inline, 4 },
    { "textedit", "<id> <value> <style> <w>", &TextField, 4 },
    { "image", "<w> <h> <image-w> <image-h>", &Image, 4 },
    { "link", "<button-face rrggbb>", &Link, 1 },
    { "type", "<text>", &Type, 1 },
    { "focus", "<id|parent>", &Focus, 1 },
    { "events", "", &Events, 0 },
};

} // namespace

// The line print gives a text window: the editor's or field's text, rectangle and state.
void PrintTextWindow(Probe& probe, const std::string& id, wxWindow* window)
{
    std::ostream& out = probe.Out();
    const wxRect r = window->GetRect();
    out << id;
    if (auto* editor = dynamic_cast<InlineEdit*>(window))
        out << " InlineEdit text=\"" << Utf8(editor->GetValue()) << "\" " << (editor->IsEnded() ? "ended" : "open");
    else if (auto* field = dynamic_cast<TextEdit*>(window))
        out << " TextEdit value=\"" << Utf8(field->GetValue()) << "\" multiple=" << (field->IsMultipleValues() ? 1 : 0)
            << " hint=" << (field->IsHintShowing() ? 1 : 0) << " focusable=" << (field->AcceptsFocus() ? 1 : 0)
            << " best=" << field->GetBestSize().x << "x" << field->GetBestSize().y << " background="
            << Hex(field->GetBackgroundColour()) << " text=" << Hex(field->GetForegroundColour());
    else
        out << " " << Utf8(window->GetClassInfo()->GetClassName());
    out << " rect=(" << r.x << ',' << r.y << ',' << r.width << ',' << r.height << ")\n";
}
