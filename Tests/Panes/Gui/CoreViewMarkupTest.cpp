// The markup pane as a view class builds it: markup loaded by name from the resources folder,
// the content's code-behind controller, and the pane's input paths. Presses, clicks and wheel
// turns from outside go through the display (xdotool) to GTK and wx; the rest are wx events
// handed to the pane.
#include "Panes/CoreView.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/CoreController.h"
#include "ObjectModel/Events/EventManager.h"
#include "Platform/DesktopServices.h"
#include "UI/Controls/Markup/BamlWriter.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/CommandManager.h"
#include "UI/Visuals/Input/FocusManager.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Input/TextCompositionManager.h"
#include "UI/Visuals/Tree/Transform.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/cmdproc.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

std::vector<std::string> g_events;
std::vector<uint32_t> g_clicks;
std::vector<N::Ref<N::Element>> g_contextSources;
std::vector<std::string> g_launched;
std::vector<bool> g_repeats;

N::PropertyType* GetMarkupTestControllerType();

std::string NameOf(N::Element* element)
{
    return Property::ToString(element ? element->GetValue(N::Names::xName()) : nullptr).c_str();
}

// The code-behind class the test markup names: "OnOk" and "OnLog" log the events they get (the
// source's name), "OnHandle" marks them handled.
class MarkupTestController : public CoreController {
public:
    MarkupTestController() : CoreController(GetMarkupTestControllerType()) { }
    void OnOk(N::Element*, RoutedEventArgs* args)
    {
        g_events.push_back(std::string("OnOk:") + args->GetRoutedEvent()->GetName().c_str() + ":" + NameOf(args->GetSource()));
    }
    void OnLog(N::Element*, RoutedEventArgs* args)
    {
        g_events.push_back(NameOf(args->GetSource()) + ":" + args->GetRoutedEvent()->GetName().c_str());
        if (args->GetRoutedEvent() == &FrameworkElement::ContextRequestedEvent)
            g_contextSources.push_back(N::Ref<N::Element>::Share(args->GetSource()));
        if (auto* mouse = dynamic_cast<MouseEventArgs*>(args); mouse && args->GetRoutedEvent() == &Mouse::MouseDownEvent)
            g_clicks.push_back(mouse->GetClickCount());
    }
    void OnHandle(N::Element*, RoutedEventArgs* args) { args->SetHandled(true); }
    void OnKey(N::Element*, RoutedEventArgs* args)
    {
        if (auto* key = dynamic_cast<KeyEventArgs*>(args))
            g_repeats.push_back(key->IsRepeat());
    }
};

class MarkupTestControllerType : public N::ElementTypeImpl {
public:
    MarkupTestControllerType() : ElementTypeImpl(UString("MarkupTestController"), GetCoreControllerType()) { }
    Property* CreateInstance() const override { return new MarkupTestController; }
};

N::PropertyType* GetMarkupTestControllerType()
{
    static N::PropertyType* type = [] {
        auto* made = new MarkupTestControllerType;
        EventManager::RegisterNamedHandler(UString("OnOk"), made, ToRoutedEventHandler(&MarkupTestController::OnOk));
        EventManager::RegisterNamedHandler(UString("OnLog"), made, ToRoutedEventHandler(&MarkupTestController::OnLog));
        EventManager::RegisterNamedHandler(
            UString("OnHandle"), made, ToRoutedEventHandler(&MarkupTestController::OnHandle));
        EventManager::RegisterNamedHandler(UString("OnKey"), made, ToRoutedEventHandler(&MarkupTestController::OnKey));
        return made;
    }();
    return type;
}
const bool s_registered = (GetMarkupTestControllerType(), true);

constexpr const char* kMarkup = R"XAML(<UserControl x:Name="page">
  <UserControl.Resources>
    <SolidColorBrush x:Key="Panel" Color="#E0E8F0"/>
  </UserControl.Resources>
  <StackPanel x:Name="panel" x:Class="Tests.MarkupTestController" Background="{StaticResource Panel}">
    <Button x:Name="ok" Width="80" Height="24" Content="OK" Click="OnOk"/>
    <TextBox x:Name="entry" Width="120" Height="24"/>
    <TextBlock x:Name="script"><Hyperlink NavigateUri="javascript:alert(1)">a script link</Hyperlink></TextBlock>
    <TextBlock x:Name="web">go to <Hyperlink NavigateUri="https://example.org/news">the web link</Hyperlink></TextBlock>
    <TextBlock x:Name="plain" Text="plain text here"/>
  </StackPanel>
</UserControl>
)XAML";

bool RecordLaunch(const char* const* argv)
{
    std::string line;
    for (const char* const* arg = argv; *arg; ++arg)
        line += (line.empty() ? "" : " ") + std::string(*arg);
    g_launched.push_back(line);
    return true;
}

bool Xdo(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

// A resources folder of the test's own holding the markup as text and as binary markup, a
// file of another first byte and a broken one; the pane finds them by name.
struct MarkupFolder {
    MarkupFolder()
    {
        const std::string xaml = folder.File("XAML/Host.xaml");
        wxFileName::Mkdir(wxString::FromUTF8(folder.File("XAML")), 0700, wxPATH_MKDIR_FULL);
        std::ofstream(xaml) << kMarkup;
        std::ofstream(folder.File("XAML/Other.xaml")) << "xStackPanel/>";
        std::ofstream(folder.File("XAML/Broken.xaml")) << "<StackPanel><Button";
        std::ofstream(folder.File("XAML/NoContent.xaml")) << "<Border Width=\"10\"/>";
        wxFileInputStream in(wxString::FromUTF8(xaml));
        XamlParser parser;
        EXPECT_TRUE(parser.ParseStream(in));
        wxFileOutputStream out(wxString::FromUTF8(folder.File("XAML/Host.baml")));
        BamlWriter writer(&out);
        EXPECT_TRUE(writer.WriteElement(parser.GetRoot()) && out.Close());
        const char* previous = std::getenv("QUILLSTONE_RESOURCES");
        saved = previous ? previous : "";
        hadValue = previous != nullptr;
        setenv("QUILLSTONE_RESOURCES", folder.Path().c_str(), 1);
    }
    ~MarkupFolder()
    {
        if (hadValue)
            setenv("QUILLSTONE_RESOURCES", saved.c_str(), 1);
        else
            unsetenv("QUILLSTONE_RESOURCES");
    }
    TempDir folder;
    std::string saved;
    bool hadValue = false;
};

struct MarkupPane : testing::Test {
    void Open(const char* name)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Markup", wxPoint(200, 200), wxSize(300, 200));
        view = new CoreView(frame, wxSize(300, 200), UString(name));
        view->SetSize(0, 0, 300, 200);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && !view->IsRepaintPending(); }));
        if (FrameworkElement* content = view->GetContent()) {
            ASSERT_TRUE(PumpUntil([&] { return content->GetRenderSize().width == 300; }));
            for (const char* event : { "PreviewMouseDown", "MouseDown" })
                content->SetValue(UString(event), Ref<Property>(new Property("OnLog")).get());
        }
    }
    void SetUp() override
    {
        g_events.clear();
        g_clicks.clear();
        g_launched.clear();
        GetDesktopHooks().Launch = &RecordLaunch;
    }
    void TearDown() override
    {
        GetDesktopHooks().Launch = nullptr;
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }
    UIElement* Named(const char* name)
    {
        auto* controller = dynamic_cast<CoreController*>(EventManager::GetController(view->GetContent()));
        return controller ? dynamic_cast<UIElement*>(controller->FindName(UString(name))) : nullptr;
    }
    // A point inside the element, in pane coordinates: dx from its left edge, half-way down.
    wxPoint Inside(const char* name, double dx)
    {
        const HRect bounds = Named(name)->GetRootBounds();
        return wxPoint(int(bounds.x + dx), int(bounds.y + bounds.height / 2));
    }
    // A real click through the display at a pane point.
    bool Click(const wxPoint& point) { return Xdo(MoveTo(point) + " click 1"); }
    // The xdotool steps that put the pointer on a pane point. A synchronous move waits for the
    // pointer to move, so it starts from beside the point.
    std::string MoveTo(const wxPoint& point)
    {
        const wxPoint screen = view->ClientToScreen(point);
        const std::string x = std::to_string(screen.x), y = " " + std::to_string(screen.y);
        return "mousemove " + std::to_string(screen.x + 1) + y + " mousemove --sync " + x + y;
    }
    void Press(wxEventType type, const wxPoint& point)
    {
        wxMouseEvent press(type);
        press.m_x = point.x, press.m_y = point.y;
        press.SetLeftDown(true);
        press.SetEventObject(view);
        view->ProcessWindowEvent(press);
    }

    MarkupFolder markup;
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
};

// The element dump with each tag's attributes in name order (the two readers store them in
// different orders).
std::string Dump(N::Element* element)
{
    UString out;
    N::Element::DumpXml(element, out, 0);
    std::istringstream lines(out.c_str());
    std::string result, line;
    const std::regex attribute("\\s[^\\s=]+=\"[^\"]*\"");
    while (std::getline(lines, line)) {
        std::vector<std::string> attributes;
        for (std::sregex_iterator it(line.begin(), line.end(), attribute), end; it != end; ++it)
            attributes.push_back(it->str());
        std::sort(attributes.begin(), attributes.end());
        result += std::regex_replace(line, attribute, "");
        for (const std::string& a : attributes)
            result += a;
        result += '\n';
    }
    return result;
}

} // namespace

// The text form and the binary form give the same content, with the document's resources and
// the controller its "x:Class" names; a click on the button reaches the named handler.
TEST_F(MarkupPane, MarkupLoadedByNameAsTextOrBinaryHostsItsContentWithItsController)
{
    std::string dumps[2];
    int i = 0;
    for (const char* name : { "XAML/Host.xaml", "XAML/Host.baml" }) {
        SCOPED_TRACE(name);
        Open(name);
        FrameworkElement* content = view->GetContent();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(Property::ToString(content->GetValue(N::Names::xName())), "panel");
        EXPECT_EQ(content->GetVisualParent(), nullptr);
        EXPECT_NE(dynamic_cast<MarkupTestController*>(EventManager::GetController(content)), nullptr);
        EXPECT_NE(content->GetLocalValue(nullptr, UString("Resources")), nullptr);
        EXPECT_TRUE(Property::ToBool(content->GetValue(UString("IsFocusScope"))));
        dumps[i++] = Dump(content);

        g_events.clear();
        ASSERT_TRUE(Click(Inside("ok", 40)));
        ASSERT_TRUE(PumpUntil([] { return std::find(g_events.begin(), g_events.end(), "OnOk:Click:ok") != g_events.end(); }));
        // The press raised the preview first, then the press itself.
        EXPECT_EQ(g_events.front().substr(g_events.front().find(':')), ":PreviewMouseDown");
        frame->Destroy();
        frame = nullptr;
        PumpUntil([] { return false; }, 50);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
}

// Nothing to host: the pane stays empty and black, and a press reaches no element.
TEST_F(MarkupPane, MissingOrUnreadableMarkupLeavesABlackPaneThatInputDoesNotReach)
{
    for (const char* name : { "XAML/Missing.xaml", "XAML/Other.xaml", "XAML/Broken.xaml", "XAML/NoContent.xaml" }) {
        SCOPED_TRACE(name);
        Open(name);
        EXPECT_EQ(view->GetContent(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return Near(PixelAt(Capture(view), 150, 100), *wxBLACK); }));
        Press(wxEVT_LEFT_DOWN, wxPoint(20, 10));
        EXPECT_EQ(view->HitTest(wxPoint(20, 10)), nullptr);
        EXPECT_EQ(view->GetMouseTarget(), nullptr);
        frame->Destroy();
        frame = nullptr;
        PumpUntil([] { return false; }, 50);
    }
}

TEST_F(MarkupPane, APressSoonAfterADoubleClickCountsThree)
{
    Open("XAML/Host.xaml");
    const wxPoint point = Inside("plain", 10);
    Press(wxEVT_LEFT_DOWN, point);
    Press(wxEVT_LEFT_DCLICK, point);
    Press(wxEVT_LEFT_DOWN, point);
    EXPECT_EQ(g_clicks, (std::vector<uint32_t> { 1, 2, 3 }));
    // Long after the double click a press counts one again.
    PumpUntil([] { return false; }, 450);
    Press(wxEVT_LEFT_DOWN, point);
    EXPECT_EQ(g_clicks.back(), 1u);
}

// A link opens through the desktop opener only when it is a web or mail link; the press that
// opens one raises no mouse event. A press on plain text does.
TEST_F(MarkupPane, ALinkInATextBlockOpensOnlyWhenItIsSafeAndRaisesNoMouseEvent)
{
    Open("XAML/Host.xaml");
    ASSERT_TRUE(Click(Inside("web", 45)));
    ASSERT_TRUE(PumpUntil([] { return !g_launched.empty(); }));
    EXPECT_EQ(g_launched, (std::vector<std::string> { "xdg-open https://example.org/news" }));
    ASSERT_TRUE(Click(Inside("script", 10)));
    ASSERT_TRUE(Click(Inside("plain", 10)));
    ASSERT_TRUE(PumpUntil([] { return !g_events.empty(); }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(g_launched.size(), 1u); // the script link was refused
    EXPECT_EQ(g_events, (std::vector<std::string> { "plain:PreviewMouseDown", "plain:MouseDown" }));
    ASSERT_NE(view->GetTextPointer(), nullptr); // the press on the plain text hit a text position
}

namespace {

void Wheel(CoreView* view, const wxPoint& point, int rotation, int modifiers)
{
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = rotation;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    wheel.m_x = point.x, wheel.m_y = point.y;
    wheel.SetControlDown(modifiers & wxMOD_CONTROL);
    wheel.SetShiftDown(modifiers & wxMOD_SHIFT);
    wheel.SetEventObject(view);
    view->ProcessWindowEvent(wheel);
}

double ContentScale(CoreView* view)
{
    auto* transform = dynamic_cast<ScaleTransform*>(view->GetContent()->GetLocalValue(nullptr, UString("LayoutTransform")));
    return transform ? Property::ToDouble(transform->GetValue(UString("ScaleX"))) : 0;
}

} // namespace

// Ctrl and the wheel over an element with no zoomable ancestor zoom the whole view a tenth a
// notch (Ctrl+Shift always does); back at exactly 1 the content has no transform left.
TEST_F(MarkupPane, CtrlAndTheWheelZoomTheViewATenthANotch)
{
    Open("XAML/Host.xaml");
    const wxPoint button = Inside("ok", 40);
    // From outside: Ctrl held while the wheel turns up a notch.
    ASSERT_TRUE(Xdo(MoveTo(button) + " keydown ctrl click 4 keyup ctrl"));
    ASSERT_TRUE(PumpUntil([&] { return view->GetZoom() != 1; }));
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.1);
    EXPECT_DOUBLE_EQ(ContentScale(view), 1.1);

    Wheel(view, button, -120, wxMOD_CONTROL);
    EXPECT_EQ(view->GetZoom(), 1.0);
    EXPECT_EQ(view->GetContent()->GetLocalValue(nullptr, UString("LayoutTransform")), nullptr);

    struct Case {
        int rotation, modifiers;
        double zoom;
    };
    for (const Case& step : { Case { 240, wxMOD_CONTROL | wxMOD_SHIFT, 1.2 }, Case { 60, wxMOD_CONTROL | wxMOD_SHIFT, 1.2 },
             Case { -120 * 30, wxMOD_CONTROL, 0.1 }, Case { 120, wxMOD_CONTROL, 0.2 } }) {
        // Near the top left corner, which stays inside the content at every zoom.
        Wheel(view, wxPoint(3, 3), step.rotation, step.modifiers);
        EXPECT_NEAR(view->GetZoom(), step.zoom, 1e-9) << step.rotation;
        ASSERT_TRUE(PumpUntil([&] { return !view->IsRepaintPending(); }));
    }
}

// An Escape that nothing in the tree handles goes on to the top window too, unless a modifier
// is held.
TEST_F(MarkupPane, AnUnhandledEscapeWithoutModifiersReachesTheTopWindow)
{
    Open("XAML/Host.xaml");
    ASSERT_TRUE(Named("entry")->Focus()); // keys go to the focused element
    auto* top = new wxFrame(nullptr, wxID_ANY, "Top", wxPoint(700, 200), wxSize(100, 100));
    wxWindow* previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(top);
    std::vector<int> reached;
    top->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { reached.push_back(event.GetModifiers()); });
    auto escape = [&](int modifiers) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = WXK_ESCAPE;
        down.m_uniChar = WXK_ESCAPE;
        down.SetShiftDown(modifiers & wxMOD_SHIFT);
        down.SetControlDown(modifiers & wxMOD_CONTROL);
        down.SetEventObject(view);
        view->ProcessWindowEvent(down);
    };
    escape(0);
    escape(wxMOD_SHIFT);
    escape(wxMOD_CONTROL);
    EXPECT_EQ(reached, (std::vector<int> { wxMOD_NONE }));
    // An Escape the tree handles stays in the pane.
    view->GetContent()->SetValue(UString("KeyDown"), Ref<Property>(new Property("OnHandle")).get());
    escape(0);
    EXPECT_EQ(reached.size(), 1u);
    wxTheApp->SetTopWindow(previousTop);
    top->Destroy();
}

// A key's down while it is still held is its repeat; its up, another key or the focus moving
// ends that. A press records its button (left 1) until the release records none.
TEST_F(MarkupPane, AHeldKeyRepeatsAndAPressRecordsItsButton)
{
    Open("XAML/Host.xaml");
    ASSERT_TRUE(Named("entry")->Focus());
    view->GetContent()->SetValue(UString("KeyDown"), Ref<Property>(new Property("OnKey")).get());
    auto key = [&](wxEventType type, int code) {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
    };
    g_repeats.clear();
    key(wxEVT_KEY_DOWN, 'A');
    key(wxEVT_KEY_DOWN, 'A');
    key(wxEVT_KEY_DOWN, 'A');
    key(wxEVT_KEY_UP, 'A');
    key(wxEVT_KEY_DOWN, 'A');
    key(wxEVT_KEY_DOWN, 'B');
    key(wxEVT_KEY_DOWN, 'A');
    // The focus goes and comes back while 'A' is held: its up went elsewhere.
    for (wxEventType type : { wxEVT_KILL_FOCUS, wxEVT_SET_FOCUS }) {
        wxFocusEvent focus(type);
        focus.SetEventObject(view);
        view->ProcessWindowEvent(focus);
    }
    ASSERT_TRUE(Named("entry")->Focus());
    key(wxEVT_KEY_DOWN, 'A');
    EXPECT_EQ(g_repeats, (std::vector<bool> { false, true, true, false, false, false, false }));

    const wxPoint point = Inside("plain", 10);
    Press(wxEVT_LEFT_DOWN, point);
    EXPECT_EQ(Mouse::GetButton(), 1);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.m_x = point.x + 2, motion.m_y = point.y;
    motion.SetEventObject(view);
    view->ProcessWindowEvent(motion);
    EXPECT_EQ(Mouse::GetButton(), 1);
    EXPECT_EQ(Mouse::GetPosition().x, point.x + 2);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.m_x = point.x, up.m_y = point.y;
    up.SetEventObject(view);
    view->ProcessWindowEvent(up);
    EXPECT_EQ(Mouse::GetButton(), 0);
}

// The character path: the arrows, keypad Enter and Return type nothing and go on; control
// characters end in the pane; other characters are text input for the focused element, and
// with no element focused every character goes on.
TEST_F(MarkupPane, CharactersBecomeTextInputOnlyWhenPrintableAndSomethingHasFocus)
{
    Open("XAML/Host.xaml");
    UIElement* entry = Named("entry");
    ASSERT_TRUE(entry->Focus());
    auto text = [&] { return std::string(Property::ToString(entry->GetValue(UString("Text"))).c_str()); };
    auto type = [&](int code, wxChar character) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = code;
        event.m_uniChar = character;
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        return event.GetSkipped();
    };
    struct Case {
        int code;
        wxChar character;
        bool skipped;
        const char* text; // the box's text after it
    };
    for (const Case& c : { Case { WXK_UP, WXK_NONE, true, "" }, Case { WXK_DOWN, WXK_NONE, true, "" },
             Case { WXK_NUMPAD_ENTER, WXK_NONE, true, "" }, Case { WXK_RETURN, 13, true, "" }, Case { 'a', 'a', false, "a" },
             Case { 1, 1, false, "a" }, Case { WXK_BACK, 8, false, "a" }, Case { 127, 127, false, "a" },
             Case { 0xE9, 0xE9, false, "a\xC3\xA9" } }) {
        EXPECT_EQ(type(c.code, c.character), c.skipped) << c.code;
        EXPECT_EQ(text(), c.text) << c.code;
    }
    Keyboard::Focus(nullptr);
    EXPECT_TRUE(type('b', 'b'));
    EXPECT_EQ(text(), "a\xC3\xA9");
}

// The pane's focus decides: losing it takes the keyboard focus out of the content, and getting
// it back gives the focus to the same text box.
TEST_F(MarkupPane, TheFocusedTextBoxGetsTheFocusBackWhenThePaneDoes)
{
    Open("XAML/Host.xaml");
    auto* other = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 180), wxSize(100, 20));
    frame->Raise();
    const unsigned long window = gdk_x11_window_get_xid(gtk_widget_get_window(static_cast<GtkWidget*>(frame->GetHandle())));
    ASSERT_TRUE(Xdo("windowfocus --sync " + std::to_string(window)));
    ASSERT_TRUE(Click(Inside("entry", 20)));
    UIElement* entry = Named("entry");
    ASSERT_TRUE(PumpUntil([&] { return view->HasFocus() && Keyboard::GetFocusedElement() == entry; }));
    EXPECT_TRUE(FocusManager::IsActiveScope(view->GetContent()));

    other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return other->HasFocus() && !Keyboard::GetFocusedElement(); }));
    EXPECT_FALSE(FocusManager::IsActiveScope(view->GetContent()));
    view->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return view->HasFocus() && Keyboard::GetFocusedElement() == entry; }));
    EXPECT_TRUE(FocusManager::IsActiveScope(view->GetContent()));
}

namespace {

int g_copies = 0;
bool g_copyAllowed = true;
void CountCopy(N::Element*, ExecutedRoutedEventArgs*) { ++g_copies; }
void CanCopy(N::Element*, CanExecuteRoutedEventArgs* args) { args->SetCanExecute(g_copyAllowed); }

int g_historyUndos = 0;
class Step : public wxCommand {
public:
    Step() : wxCommand(true, "Step") { }
    bool Do() override { return true; }
    bool Undo() override { return ++g_historyUndos, true; }
};

} // namespace

// The edit commands run on the focused element; one it does not execute goes on, so the pane's
// own history answers Undo; with nothing focused the command is used up.
TEST_F(MarkupPane, EditCommandsRunOnTheFocusedElementAndTheHistoryAnswersTheRest)
{
    Open("XAML/Host.xaml");
    UIElement* entry = Named("plain");
    entry->SetValue(UString("Focusable"), N::GetTrue());
    entry->AddCommandBinding(ApplicationCommands::Copy(), &CountCopy, &CanCopy, 0, 0);
    g_copies = g_historyUndos = 0;
    view->GetCommandProcessor()->Submit(new Step);
    auto menu = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
    };
    auto enabled = [&](int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        return event.GetEnabled();
    };
    ASSERT_TRUE(entry->Focus());
    EXPECT_TRUE(enabled(wxID_COPY));
    g_copyAllowed = false;
    EXPECT_FALSE(enabled(wxID_COPY));
    g_copyAllowed = true;
    menu(wxID_COPY);
    EXPECT_EQ(g_copies, 1);
    menu(wxID_UNDO); // nothing in the tree undoes: the pane's history does
    EXPECT_EQ(g_historyUndos, 1);

    view->GetCommandProcessor()->Redo();
    Keyboard::Focus(nullptr);
    menu(wxID_COPY);
    menu(wxID_UNDO);
    EXPECT_EQ(g_copies, 1);
    EXPECT_EQ(g_historyUndos, 1);
}

// A right click asks the element under the pointer for its context menu and focuses it; the
// menu key asks the focused element.
TEST_F(MarkupPane, TheContextMenuGoesToTheClickedOrTheFocusedElement)
{
    Open("XAML/Host.xaml");
    view->GetContent()->SetValue(UString("ContextRequested"), Ref<Property>(new Property("OnLog")).get());
    UIElement* entry = Named("entry");
    g_contextSources.clear();
    ASSERT_TRUE(Xdo(MoveTo(Inside("entry", 20)) + " click 3"));
    // The text box's template draws it: the element under the pointer is the box or a part of it.
    auto inEntry = [entry] {
        for (const auto& source : g_contextSources)
            if (auto* visual = dynamic_cast<Visual*>(source.get()); visual && (visual == entry || entry->IsAncestorOf(visual)))
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil(inEntry));
    g_contextSources.clear();
    EXPECT_EQ(Keyboard::GetFocusedElement(), entry);

    g_events.clear();
    ASSERT_TRUE(Named("ok")->Focus());
    wxContextMenuEvent key(wxEVT_CONTEXT_MENU, view->GetId(), wxDefaultPosition);
    key.SetEventObject(view);
    view->ProcessWindowEvent(key);
    EXPECT_EQ(g_events, std::vector<std::string> { "ok:ContextRequested" });
    // The pointer leaves the pane, so the next pane does not open under it.
    Xdo("mousemove 0 0");
}

// The pointer shape: an element that answers "QueryCursor" gets the text cursor; after that the
// pane sets the standard cursor once and then leaves the shape alone.
TEST_F(MarkupPane, AnElementThatAnswersTheCursorQueryGetsTheTextCursor)
{
    Open("XAML/Host.xaml");
    UIElement* plain = Named("plain");
    auto query = [&] {
        wxSetCursorEvent event(10, 10);
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        return event.HasCursor() ? static_cast<void*>(event.GetCursor().GetCursor()) : nullptr;
    };
    view->SetHoverElement(plain);
    EXPECT_NE(query(), nullptr); // the pane starts with its cursor marked as its own
    EXPECT_EQ(query(), nullptr);
    plain->SetValue(UString("QueryCursor"), Ref<Property>(new Property("OnHandle")).get());
    void* set = query();
    EXPECT_NE(set, nullptr);
    EXPECT_NE(set, static_cast<void*>(wxSTANDARD_CURSOR->GetCursor()));
    plain->SetValue(UString("QueryCursor"), N::GetNull());
    EXPECT_EQ(query(), static_cast<void*>(wxSTANDARD_CURSOR->GetCursor()));
    EXPECT_EQ(query(), nullptr);
    // Without a hover element the same: the standard cursor once after a shape of the pane's.
    plain->SetValue(UString("QueryCursor"), Ref<Property>(new Property("OnHandle")).get());
    query();
    view->SetHoverElement(nullptr);
    EXPECT_EQ(query(), static_cast<void*>(wxSTANDARD_CURSOR->GetCursor()));
    EXPECT_EQ(query(), nullptr);
}
