#include "UIDesigner.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Network/FTPLog.h"
#include "Foundation/Prompts/FileDialog.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Panes/CoreView.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Markup/BamlReader.h"
#include "UI/Controls/Markup/BamlWriter.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Controls/Resources/DynamicResource.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Templates/Control.h"
#include "UI/Visuals/Graphics/Image.h"
#include "UI/Visuals/Graphics/SVGElement.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Tree/FrameworkElement.h"
#include "UI/Visuals/Tree/Visual.h"

#include <wx/app.h>
#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <memory>

namespace {

constexpr const char* kVendor = "Quillstone Systems";
constexpr const char* kPlaceStore = "QuillyPad";
constexpr const char* kHistoryStore = "UI Designer";
constexpr long kStoreStyle = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE;

// Writes the bytes to the path through a temporary file in the same folder and a rename; false
// (the earlier file untouched) when any step fails.
bool WriteWhole(const wxString& path, const wxScopedCharBuffer& bytes)
{
    if (path.empty())
        return false;
    wxTempFileOutputStream out(path);
    if (!out.IsOk())
        return false;
    out.Write(bytes.data(), bytes.length());
    if (!out.IsOk() || out.LastWrite() != bytes.length()) {
        out.Discard();
        return false;
    }
    return out.Commit();
}

wxString WithoutCarriageReturns(wxString text)
{
    text.Replace("\r\n", "\n");
    return text;
}

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t'; }

} // namespace

wxString ExtensionOf(const wxString& path)
{
    const size_t dot = path.rfind('.');
    return dot == wxString::npos ? path : path.substr(dot + 1);
}

wxString TextTwinOf(const wxString& path)
{
    const wxString extension = ExtensionOf(path);
    if (extension == path)
        return path;
    const wxString stem = path.substr(0, path.size() - extension.size());
    if (extension == "baml")
        return stem + "xaml";
    if (extension == "bsvg")
        return stem + "svg";
    return path;
}

// ---------------------------------------------------------------------------------------------
// The editor

UIDesigner::MarkupEdit::MarkupEdit(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
        wxTE_MULTILINE | wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER | wxTE_DONTWRAP | wxHSCROLL,
        wxDefaultValidator, "MarkupEdit")
{
    SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    Bind(wxEVT_KEY_DOWN, &MarkupEdit::OnKeyDown, this);
    Bind(wxEVT_CHAR, &MarkupEdit::OnChar, this);
    Bind(wxEVT_MOUSEWHEEL, &MarkupEdit::OnMouseWheel, this);
}

void UIDesigner::MarkupEdit::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        OnReturn();
        return;
    }
    if (code == WXK_TAB) {
        // The event's own modifier state: the keyboard's state when the event is handled may
        // already be past the key press.
        OnTab(event.ShiftDown());
        return;
    }
    m_previousKey = code;
    event.Skip();
}

// GTK's key-down code of a shifted character is its unshifted key's ('>' comes as '.'), so the
// character that the press typed replaces it.
void UIDesigner::MarkupEdit::OnChar(wxKeyEvent& event)
{
    const wxChar typed = event.GetUnicodeKey();
    if (typed != WXK_NONE && typed >= ' ')
        m_previousKey = int(typed);
    event.Skip();
}

void UIDesigner::MarkupEdit::OnReturn()
{
    long start = 0, end = 0;
    GetSelection(&start, &end);
    long column = 0, line = 0;
    PositionToXY(start, &column, &line);

    int indent = 0;
    bool closing = false;
    wxString name;
    for (long examined = line; examined >= 1; --examined) {
        const wxString text = GetLineText(examined);
        size_t lead = 0;
        while (lead < text.size() && wxIsspace(text[lead]))
            ++lead;
        if (lead == text.size())
            continue;
        if (long(lead) < column) {
            indent = int(lead);
            wxString trimmed = text;
            trimmed.Trim(true).Trim(false);
            const size_t length = trimmed.size();
            if (length >= 4 && !trimmed.StartsWith("</") && trimmed.Last() == '>'
                && trimmed[length - 2] != '/') {
                const size_t blank = trimmed.find(' ');
                name = trimmed.substr(1, blank == wxString::npos ? length - 2 : blank);
                indent = int(lead) + 2;
                closing = m_previousKey == 60 || m_previousKey == 62;
            }
        } else {
            indent = int(column);
        }
        break;
    }
    wxString inserted = wxString::Format("\n%*s", indent, "");
    if (closing)
        inserted += wxString::Format("\n%*s</%s>", indent - 2, "", name);
    Replace(start, end, inserted);
    SetInsertionPoint(start + indent + 1);
}

void UIDesigner::MarkupEdit::OnTab(bool shift)
{
    long start = 0, end = 0;
    GetSelection(&start, &end);
    long c1 = 0, l1 = 0, c2 = 0, l2 = 0;
    PositionToXY(start, &c1, &l1);
    PositionToXY(end, &c2, &l2);
    const bool oneLine = l1 == l2 || (l1 == l2 - 1 && c2 == 0);

    if (shift && oneLine) {
        const long k = c1 % 2 == 0 ? 2 : 1;
        const wxString text = GetLineText(l1);
        if (long(text.size()) < k)
            return;
        for (long i = 0; i < k; ++i)
            if (!IsBlank(text[i]))
                return;
        const long lineStart = XYToPosition(0, l1);
        Remove(lineStart, lineStart + k);
        const long newStart = c1 < k ? start : start - k;
        SetSelection(newStart, std::max(newStart, end - k));
        return;
    }
    if (!shift && l1 == l2) {
        WriteText(c1 % 2 == 0 ? "  " : " ");
        return;
    }

    // Several lines: each whole line from l1 to the last one the selection reaches into is
    // rebuilt, and the rebuilt text replaces those lines.
    const long last = c2 == 0 ? l2 - 1 : l2;
    wxString rebuilt;
    long change = 0;
    for (long line = l1; line <= last; ++line) {
        wxString text = GetLineText(line);
        if (!shift) {
            text.insert(0, "  ");
            change += 2;
        } else {
            const size_t removed = text.StartsWith("  ") ? 2 : text.StartsWith(" ") ? 1 : 0;
            text.erase(0, removed);
            change -= long(removed);
        }
        rebuilt += text + "\n";
    }
    const long from = XYToPosition(0, l1);
    long to = last + 1 < GetNumberOfLines() ? XYToPosition(0, last + 1) : GetLastPosition();
    if (last + 1 >= GetNumberOfLines())
        rebuilt.RemoveLast(); // the text's last line has no line feed of its own
    if (to < from)
        to = from;
    Replace(from, to, rebuilt);
    SetSelection(start, std::max(start, end + change));
}

void UIDesigner::MarkupEdit::OnMouseWheel(wxMouseEvent& event)
{
    if (event.ControlDown()) {
        wxFont font = GetFont();
        const int size = font.GetPointSize() + (event.GetWheelRotation() > 0 ? 1 : -1);
        if (size >= 1) {
            font.SetPointSize(size);
            SetFont(font);
        }
    }
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// The separate preview window

int32_t UIDesigner::DummyFrame::s_lastWidth = 600;
int32_t UIDesigner::DummyFrame::s_lastHeight = 400;

UIDesigner::DummyFrame::DummyFrame(wxWindow* parent, const wxString& title, int width, int height)
    : wxFrame(parent, wxID_ANY, title, wxPoint(100, 60),
        wxSize(width ? width : s_lastWidth, height ? height : s_lastHeight), wxDEFAULT_FRAME_STYLE, "frame")
{
    DynamicResource::SetSystemResource(
        UString("Layout.Landscape"), N::GetBoolean(s_lastWidth >= s_lastHeight));
    Bind(wxEVT_SIZE, &DummyFrame::OnSize, this);
    m_view = new CoreView(this, wxSize(0, 0), UString());
}

void UIDesigner::DummyFrame::OnSize(wxSizeEvent& event)
{
    const int width = event.GetSize().x;
    const int height = event.GetSize().y;
    if ((width > height) != (s_lastWidth > s_lastHeight))
        DynamicResource::SetSystemResource(UString("Layout.Landscape"), N::GetBoolean(width > height));
    s_lastWidth = width;
    s_lastHeight = height;
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// The designer window

UIDesigner::UIDesigner()
    : wxFrame(nullptr, wxID_ANY, "QuillyPad", wxDefaultPosition, wxSize(1200, 800))
{
    auto* file = new wxMenu;
    file->Append(wxID_OPEN, "&Open...\tCtrl+O");
    file->Append(ID_OpenFromResource, "Open from &resource\tCtrl+Shift+O");
    file->Append(wxID_SAVE, "&Save\tCtrl+S");
    file->Append(wxID_SAVEAS, "Save &as...\tCtrl+Shift+S");
    file->AppendSeparator();
    auto* recent = new wxMenu;
    file->AppendSubMenu(recent, "Recent &files");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "&Quit\tCtrl+Q");
    auto* view = new wxMenu;
    view->Append(ID_Apply, "&Apply\tCtrl+E");
    view->Append(ID_ApplyInWindow, "Apply in a &window\tCtrl+Shift+E");
    view->Append(ID_Reload, "&Reload\tCtrl+R");
    view->AppendSeparator();
    view->Append(ID_FullScreen, "&Full screen\tF11");
    view->Append(ID_LightTheme, "&Light theme\tCtrl+1");
    view->Append(ID_DarkTheme, "&Dark theme\tCtrl+2");
    view->Append(ID_ReapplyTemplates, "Re-apply &templates\tCtrl+T");
    auto* help = new wxMenu;
    help->Append(wxID_HELP_CONTENTS, "&Help\tF1");
    help->Append(wxID_ABOUT, "&About");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(view, "&View");
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    m_splitter
        = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
    m_splitter->SetMinimumPaneSize(50);
    m_editor = new MarkupEdit(m_splitter, wxID_ANY);
    m_container
        = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "preview");
    m_preview = new CoreView(m_container);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_preview, 1, wxEXPAND);
    m_container->SetSizer(sizer);
    m_splitter->SplitVertically(m_editor, m_container, 560);

    m_history = new wxFileHistory(9, wxID_FILE1);
    m_history->UseMenu(recent);
    {
        wxFileConfig store(kHistoryStore, kVendor, wxEmptyString, wxEmptyString, kStoreStyle);
        m_history->Load(store);
    }
    ReadPlace();

    Bind(wxEVT_MENU, &UIDesigner::OnOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, &UIDesigner::OnOpenFromResource, this, ID_OpenFromResource);
    Bind(wxEVT_MENU, &UIDesigner::OnSave, this, wxID_SAVE);
    Bind(wxEVT_MENU, &UIDesigner::OnSaveAs, this, wxID_SAVEAS);
    Bind(wxEVT_MENU, &UIDesigner::OnExit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &UIDesigner::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &UIDesigner::OnAbout, this, wxID_HELP_CONTENTS);
    Bind(wxEVT_MENU, &UIDesigner::OnRecentFile, this, wxID_FILE1, wxID_FILE9);
    Bind(wxEVT_MENU, &UIDesigner::OnApply, this, ID_Apply);
    Bind(wxEVT_MENU, &UIDesigner::OnApply, this, ID_ApplyInWindow);
    Bind(wxEVT_MENU, &UIDesigner::OnReload, this, ID_Reload);
    Bind(wxEVT_MENU, &UIDesigner::OnFullScreen, this, ID_FullScreen);
    Bind(wxEVT_MENU, &UIDesigner::OnTheme, this, ID_LightTheme);
    Bind(wxEVT_MENU, &UIDesigner::OnTheme, this, ID_DarkTheme);
    Bind(wxEVT_MENU, &UIDesigner::OnReapplyTemplates, this, ID_ReapplyTemplates);
    Bind(wxEVT_IDLE, &UIDesigner::OnIdle, this);
    Bind(wxEVT_SIZE, &UIDesigner::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &UIDesigner::OnClose, this);
    m_editor->SetFocus();
}

UIDesigner::~UIDesigner()
{
    delete m_history;
    m_history = nullptr;
}

// "FramePos": x, y, width, height, maximised and the sash position.
void UIDesigner::ReadPlace()
{
    wxFileConfig store(kPlaceStore, kVendor, wxEmptyString, wxEmptyString, kStoreStyle);
    wxString text;
    if (!store.Read("FramePos", &text))
        return;
    int x = 0, y = 0, width = 0, height = 0, maximised = 0, sash = 0;
    if (std::sscanf(
            text.utf8_str().data(), "%d, %d, %d, %d, %d, %d", &x, &y, &width, &height, &maximised, &sash)
        != 6)
        return;
    if (width > 0 && height > 0)
        SetSize(x, y, width, height);
    if (maximised)
        Maximize(true);
    if (sash > 0)
        m_splitter->SetSashPosition(sash);
}

void UIDesigner::SaveHistory()
{
    wxFileConfig store(kHistoryStore, kVendor, wxEmptyString, wxEmptyString, kStoreStyle);
    m_history->Save(store);
}

wxString UIDesigner::DumpRoot() const
{
    if (!m_root)
        return "<Null />";
    UString text;
    N::Element::DumpXml(m_root.get(), text, 0);
    return text.ToWxString();
}

bool UIDesigner::OpenDocument(const wxString& path, bool inWindow)
{
    std::unique_ptr<wxInputStream> stream(ResourceFile(path).Open());
    if (!stream || !stream->IsOk()) {
        wxLogError("Failed to open resource '%s'", path);
        return false;
    }
    N::Ref<N::Element> documentRoot;
    bool parseFailed = false;
    {
        // Relative addresses inside the document resolve against its folder while it is read.
        UriBaseScope base(UString(wxFileName(path).GetPath(wxPATH_GET_VOLUME)));
        const int first = static_cast<unsigned char>(stream->Peek());
        const bool read = stream->IsOk();
        if (read && (first == 1 || first == '1')) {
            BamlReader reader(stream.get());
            documentRoot = N::Ref<N::Element>::Share(reader.GetRoot());
            UString text;
            if (documentRoot)
                N::Element::DumpXml(documentRoot.get(), text, 0);
            m_editor->SetValue(text.ToWxString());
        } else if (read && (first == '<' || first == 0xEF)) {
            XamlParser parser;
            if (parser.ParseStream(*stream))
                documentRoot = N::Ref<N::Element>::Share(parser.GetRoot());
            else
                parseFailed = true;
        } else {
            wxLogWarning("Error: resource is not XML or binary XML.");
        }
        stream.reset();
    }
    if (parseFailed) {
        wxLogError("Failed to parse resource: '%s'", path);
        return false;
    }
    if (!documentRoot) {
        m_root.Reset();
        wxLogError("Failed to parse resource: '%s'", path);
        return false;
    }

    AnimationTimerImpl::Shutdown();
    m_root.Reset();
    m_root.Reset(N::Element::Clone(documentRoot.get()));
    if (!m_root)
        return false;
    const wxString title = wxFileName(path).GetFullName() + " - QuillyPad";

    // The preview shows the tree that was read, the root stays the untouched copy: a preview
    // sets state on what it shows (focus scopes, templates, layout), which a binary save of the
    // root must not write.
    N::Ref<FrameworkElement> shown;
    if (dynamic_cast<SVGElement*>(m_root.get())) {
        SVGElement::Sanitize(m_root.get());
        N::Ref<Grid> grid(new Grid);
        N::Ref<Image> image(new Image);
        // The image reads the file itself; a source address made with the document's folder as
        // its base may name a file outside the resources folder.
        UriBaseScope base(UString(wxFileName(path).GetPath(wxPATH_GET_VOLUME)));
        N::Ref<Uri> source(new Uri(UString(path)));
        image->SetValue(UString("Source"), source.get());
        grid->AddChild(image.get(), 0, 0);
        shown = N::Ref<FrameworkElement>::Share(grid.get());
    } else if (auto* element = dynamic_cast<FrameworkElement*>(documentRoot.get())) {
        shown = N::Ref<FrameworkElement>::Share(element);
    } else {
        N::Property* child = documentRoot->GetValue(UString("Content"));
        if (!dynamic_cast<N::Element*>(child))
            child = documentRoot->GetValue(UString("Child"));
        if (!dynamic_cast<N::Element*>(child)) {
            auto* children = dynamic_cast<N::Collection*>(documentRoot->GetValue(UString("Children")));
            child = children && children->GetCount() ? children->Item(0) : nullptr;
        }
        shown = N::Ref<FrameworkElement>::Share(dynamic_cast<FrameworkElement*>(child));
    }
    if (!shown) {
        wxLogError("Failed to open document. Child of root element is not FrameworkElementType.");
        return true;
    }

    if (!inWindow) {
        SetTitle(title);
        m_preview->SetContent(shown.get());
        m_container->SetWindowStyle(m_container->GetWindowStyle() & ~long(wxTAB_TRAVERSAL));
    } else {
        int width = N::Property::ToInt(m_root->GetValue(UString("Width")));
        int height = N::Property::ToInt(m_root->GetValue(UString("Height")));
        if (width == 0 && height == 0) {
            width = 1024;
            height = 768;
        }
        const double scale = GetInterfaceScale();
        auto* frame = new DummyFrame(this, title, int(width * scale), int(height * scale));
        frame->GetView()->SetContent(shown.get());
        frame->Show();
    }
    m_history->AddFileToHistory(path);
    SaveHistory();
    return true;
}

void UIDesigner::OpenFile(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt();
    if (extension == "xaml" || extension == "svg") {
        m_documentPath = path;
        m_editor->LoadFile(path);
        OpenDocument(path, false);
    } else if (extension == "baml" || extension == "bsvg") {
        m_documentPath = TextTwinOf(path);
        if (OpenDocument(path, false))
            m_editor->SetValue(DumpRoot());
    }
}

void UIDesigner::OnOpen(wxCommandEvent&)
{
    FileDialog dialog(this, "Select a file", wxEmptyString, wxEmptyString, "*", wxFD_OPEN, wxDefaultPosition,
        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() == wxID_OK)
        OpenFile(dialog.GetPath());
}

void UIDesigner::OnOpenFromResource(wxCommandEvent&)
{
    OpenDocument("MainLayout", false);
    m_editor->SetValue(DumpRoot());
    // The designer's own folder in the user's documents folder, made when missing so that the
    // later saves have somewhere to go (a "~" in a path is never expanded by the file functions).
    const wxString folder = FTPLog::GetDocumentsFolder() + "/XAML/";
    const bool svg = dynamic_cast<SVGElement*>(m_root.get()) != nullptr;
    if (!svg && !dynamic_cast<FrameworkElement*>(m_root.get())) {
        wxLogError("Failed to open from resource. Root is not FrameworkElementType or SVGElementType.");
        return;
    }
    m_documentPath = folder + (svg ? "QuillyPad.svg" : "QuillyPad.xaml");
    if (!wxDirExists(folder))
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

bool UIDesigner::SaveEditorText(const wxString& path)
{
    if (!WriteWhole(path, m_editor->GetValue().utf8_str()))
        return false;
    m_editor->DiscardEdits();
    return true;
}

bool UIDesigner::SaveBinary(const wxString& target)
{
    if (!SaveEditorText(m_documentPath) || !OpenDocument(m_documentPath, false) || !m_root)
        return false;
    wxTempFileOutputStream out(target);
    if (!out.IsOk())
        return false;
    bool written;
    {
        BamlWriter writer(&out);
        written = writer.WriteElement(m_root.get());
    }
    if (!written || !out.IsOk()) {
        out.Discard();
        return false;
    }
    return out.Commit();
}

void UIDesigner::OnSave(wxCommandEvent&)
{
    if (m_documentPath.empty())
        return;
    const wxString extension = ExtensionOf(m_documentPath);
    if (extension == "xaml" || extension == "svg")
        SaveEditorText(m_documentPath);
    else if (extension == "baml" || extension == "bsvg")
        SaveBinary(m_documentPath);
}

void UIDesigner::OnSaveAs(wxCommandEvent&)
{
    const bool svg = dynamic_cast<SVGElement*>(m_root.get()) != nullptr;
    const wxString title = svg ? "Save SVG as" : "Save layout as";
    const wxString name = svg ? wxString() : wxString("Layout.xaml");
    const wxString defaultExtension = svg ? "bsvg" : "xaml";
    const wxString wildcard
        = svg ? "SVG (*.svg)|*.svg|Binary SVG (*.bsvg)|*.bsvg" : "XAML (*.xaml)|*.xaml|BAML (*.baml)|*.baml";
    FileDialog dialog(this, title, wxEmptyString, name, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString chosen = dialog.GetPath();
    if (chosen.empty())
        return;
    if (wxFileName(chosen).GetExt().empty())
        chosen += "." + defaultExtension;
    const wxString extension = ExtensionOf(chosen);
    if (extension == "xaml" || extension == "svg")
        SaveEditorText(chosen);
    else if (extension == "baml" || extension == "bsvg")
        SaveBinary(chosen);
    m_documentPath = TextTwinOf(chosen);
}

void UIDesigner::OnExit(wxCommandEvent&) { Close(false); }

void UIDesigner::OnAbout(wxCommandEvent&)
{
    wxMessageBox("You do it, if you need it...!", "Quilly", wxOK | wxICON_INFORMATION, this);
}

void UIDesigner::OnRecentFile(wxCommandEvent& event)
{
    const size_t entry = size_t(event.GetId() - wxID_FILE1);
    if (entry < m_history->GetCount())
        OpenFile(m_history->GetHistoryFile(entry));
}

void UIDesigner::OnApply(wxCommandEvent& event)
{
    wxString text = WithoutCarriageReturns(m_editor->GetValue());
    text.Replace(wxString(wxUniChar(0x201C)), "\"");
    text.Replace(wxString(wxUniChar(0x201D)), "\"");
    text.Replace(wxString(wxUniChar(0x2014)), "--");
    WriteWhole(m_documentPath, text.utf8_str());
    OpenDocument(m_documentPath, event.GetId() == ID_ApplyInWindow);
}

void UIDesigner::OnReload(wxCommandEvent&)
{
    OpenDocument(m_documentPath, false);
    m_editor->LoadFile(m_documentPath);
}

void UIDesigner::OnFullScreen(wxCommandEvent&) { ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_ALL); }

void UIDesigner::OnTheme(wxCommandEvent& event)
{
    SystemColors::SetTheme(UString(event.GetId() == ID_DarkTheme ? "Dark" : "Light"));
    m_preview->Refresh(true);
}

void UIDesigner::OnReapplyTemplates(wxCommandEvent&)
{
    for (Visual* element = m_preview->GetHoverElement(); element; element = element->GetVisualParent())
        if (auto* control = dynamic_cast<Control*>(element))
            control->ApplyTemplate();
}

void UIDesigner::OnIdle(wxIdleEvent& event)
{
    Dispatcher::Get()->ProcessPending();
    if (!m_idleSeen) {
        m_idleSeen = true;
        wxFile file;
        if (!m_documentPath.empty() && wxFileExists(m_documentPath) && file.Open(m_documentPath)) {
            const wxFileOffset length = file.Length();
            if (length >= 0) {
                wxMemoryBuffer bytes;
                const ssize_t got = file.Read(bytes.GetWriteBuf(size_t(length) + 1), size_t(length));
                if (got >= 0) {
                    bytes.UngetWriteBuf(size_t(got));
                    // A byte-order mark chooses the encoding; otherwise UTF-8, else ISO-8859-1.
                    const wxString text(static_cast<const char*>(bytes.GetData()),
                        wxConvAuto(wxFONTENCODING_ISO8859_1), bytes.GetDataLen());
                    m_editor->SetValue(WithoutCarriageReturns(text));
                    m_editor->SetModified(false);
                }
            }
        }
    }
    event.Skip();
}

void UIDesigner::OnSize(wxSizeEvent&) { Layout(); }

void UIDesigner::OnClose(wxCloseEvent&)
{
    {
        const wxRect place = GetRect();
        wxFileConfig store(kPlaceStore, kVendor, wxEmptyString, wxEmptyString, kStoreStyle);
        store.Write("FramePos",
            wxString::Format("%d, %d, %d, %d, %d, %d", place.x, place.y, place.width, place.height,
                IsMaximized() ? 1 : 0, m_splitter->GetSashPosition()));
    }
    wxTheApp->SetExitOnFrameDelete(true);
    delete m_history;
    m_history = nullptr;
    m_preview->SetContent(nullptr);
    m_preview->Destroy();
    m_preview = nullptr;
    m_root.Reset();
    Destroy();
}
