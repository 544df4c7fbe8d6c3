// The plug-in editor window: OpenEditor makes one window per effect, sized and opened as the
// effect's editor asks, titled with the effect and the caller's text, cascading from the parent;
// the editor gets idle time while the window is open and is closed before the element stores its
// state when the window goes.
#include "Effects/Plugins/AEffEditor.h"
#include "Effects/Plugins/PluginFrame.h"
#include "Effects/Plugins/PluginManager.h"
#include "Effects/Plugins/PluginModule.h"
#include "Support/TestMain.h"
#include "TestEffects.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

using namespace TestEffects;

namespace {

class LoggingEditor : public AEffEditor {
public:
    LoggingEditor(AudioEffect* owner, std::shared_ptr<EffectLog> log)
        : AEffEditor(owner)
        , m_log(std::move(log))
    {
    }
    bool getRect(ERect** rect) override
    {
        *rect = &m_rect;
        m_log->calls.push_back("edit rect");
        return true;
    }
    bool open(void* parent) override
    {
        AEffEditor::open(parent);
        openedIn = parent;
        m_log->calls.push_back("edit open");
        return true;
    }
    void close() override
    {
        m_log->calls.push_back("edit close");
        AEffEditor::close();
    }
    void idle() override { ++idles; }

    void* openedIn = nullptr;
    int idles = 0;

private:
    std::shared_ptr<EffectLog> m_log;
    ERect m_rect { 0, 0, 120, 300 };
};

// Logs the state requests, so that the order of closing and storing shows.
class StatefulEffect : public TestEffect {
public:
    StatefulEffect(const EffectSpec& spec, std::shared_ptr<EffectLog> log)
        : TestEffect(spec, log)
        , m_log(std::move(log))
    {
    }
    int32_t getChunk(void** data, bool isPreset) override
    {
        m_log->calls.push_back("get chunk");
        return TestEffect::getChunk(data, isPreset);
    }

private:
    std::shared_ptr<EffectLog> m_log;
};

void RunIdle(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        wxYield();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

TEST(PluginFrame, OpensTheEffectsEditorAndClosesItBeforeStoringTheState)
{
    auto log = std::make_shared<EffectLog>();
    EffectSpec spec;
    spec.chunk = { 4, 5, 6 };
    auto* effect = new StatefulEffect(spec, log);
    auto* editor = new LoggingEditor(effect, log);
    effect->setEditor(editor);
    N::Ref<Plugin> plugin(new Plugin(effect->getAeffect(), uint32_t(spec.uniqueID), UString()));

    auto* parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(40, 30), wxSize(400, 300));
    parent->Show();
    const int before = PluginFrame::OpenedCount();
    PluginFrame* frame = plugin->OpenEditor(parent, UString("Voice"), false, false);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(plugin->GetEditor(), frame);
    EXPECT_EQ(frame->GetPlugin(), plugin.get());
    EXPECT_EQ(frame->GetTitle(), "Test Gain - Voice");
    EXPECT_EQ(frame->GetClientSize(), wxSize(300, 120));
    EXPECT_EQ(editor->openedIn, static_cast<wxWindow*>(frame));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(PluginFrame::OpenedCount(), before + 1);
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(frame->HasFlag(wxFRAME_FLOAT_ON_PARENT));

    // Asked again, the same window comes back.
    EXPECT_EQ(plugin->OpenEditor(parent, UString("Voice"), false, false), frame);
    EXPECT_EQ(PluginFrame::OpenedCount(), before + 1);

    RunIdle(4 * PluginFrame::kIdleMs);
    EXPECT_GT(editor->idles, 0);

    log->calls.clear();
    EXPECT_TRUE(plugin->CloseEditor());
    EXPECT_EQ(plugin->GetEditor(), nullptr);
    RunIdle(50);
    const std::vector<std::string> order(log->calls.begin(), log->calls.end());
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "edit close");
    EXPECT_EQ(order[1], "get chunk");
    EXPECT_EQ(plugin->GetStateData(), spec.chunk);
    delete parent;
}

TEST(PluginFrame, EditorWindowsCascadeAndResizeOnlyForSomeMakers)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(10, 10), wxSize(400, 300));
    parent->Show();
    RunIdle(50);
    const wxPoint origin = parent->GetScreenPosition();
    const struct {
        const char* vendor;
        bool resizable;
    } makers[] = { { "Apple", true }, { "Meld Tools", true }, { "FabFilter", true }, { "Acme", false },
        { "MyFab", false }, { "", false }, { "", false } };
    PluginFrame::OpenedCount() = 0;
    std::vector<N::Ref<Plugin>> plugins;
    std::vector<wxPoint> positions;
    for (const auto& maker : makers) {
        auto log = std::make_shared<EffectLog>();
        N::Ref<Plugin> plugin(new Plugin(TestEffect::Create({}, log), 1, UString()));
        N::Property vendor { UString(maker.vendor) };
        plugin->SetValue(UString("Vendor"), &vendor);
        PluginFrame* frame = plugin->OpenEditor(parent, UString(), false, false);
        ASSERT_NE(frame, nullptr) << maker.vendor;
        EXPECT_EQ(frame->HasFlag(wxRESIZE_BORDER), maker.resizable) << maker.vendor;
        EXPECT_EQ(frame->GetTitle(), "Test Gain");
        positions.push_back(frame->GetPosition());
        plugins.push_back(plugin);
    }
    // Requested positions: 20 pixels apart, the seventh where the first was.
    EXPECT_EQ(positions[1] - positions[0], wxPoint(20, 20));
    EXPECT_EQ(positions[6], positions[0]);
    EXPECT_EQ(positions[0], wxPoint(origin.x + 320, origin.y + 100));
    for (auto& plugin : plugins)
        plugin->CloseEditor();
    RunIdle(50);
    delete parent;
}

namespace {

// The colour at a point of the screen, from a screenshot of the display (ImageMagick's import).
wxColour ScreenColour(const wxPoint& point)
{
    const std::string file = TestSupport::GetTestHome() + "/screen.png";
    if (std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) != 0)
        return wxColour();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG) || point.x < 0 || point.y < 0
        || point.x >= image.GetWidth() || point.y >= image.GetHeight())
        return wxColour();
    return wxColour(image.GetRed(point.x, point.y), image.GetGreen(point.x, point.y), image.GetBlue(point.x, point.y));
}

template <typename Condition> bool WaitUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        RunIdle(20);
    }
    return true;
}

} // namespace

// An external plug-in's editor is handed the X11 id of a window inside the frame, never a wx
// pointer: it draws there with its own connection to the display, and its size request reaches
// the frame through the host callback.
TEST(PluginFrame, ExternalEditorsDrawIntoANativeWindowOfTheFrame)
{
    PluginModule module(UString(QS_TEST_MODULE_DIR "/test_x11_editor.so"));
    ASSERT_TRUE(module.Load());
    ASSERT_NE(module.entry, nullptr);
    using LogFunction = const char* (*)();
    auto readLog = reinterpret_cast<LogFunction>(dlsym(module.library, "TestModuleLog"));
    ASSERT_NE(readLog, nullptr);
    AEffect* effect = module.entry(&PluginManager::HostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(AudioEffect::IsOwnRecord(effect));
    N::Ref<Plugin> plugin(new Plugin(effect, uint32_t(effect->uniqueID), UString("X Gain")));

    auto* parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(20, 20), wxSize(400, 300));
    parent->Show();
    readLog();
    PluginFrame* frame = plugin->OpenEditor(parent, UString("Voice"), false, false);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetEditorHost(), nullptr);
    EXPECT_EQ(std::string(readLog()), "open");
    // The editor asked for 260 x 180 once it was open (its rectangle said 300 x 150).
    ASSERT_TRUE(WaitUntil([&] { return frame->IsShownOnScreen() && frame->GetClientSize() == wxSize(260, 180); }))
        << frame->GetClientSize().x << " x " << frame->GetClientSize().y;
    EXPECT_TRUE(WaitUntil([&] { return frame->GetEditorHost()->GetSize() == wxSize(260, 180); }));

    // The editor's colour fills the frame's client area, to the corner of the size it asked for.
    const wxColour green(0x20, 0xC0, 0x40);
    for (const wxPoint& point : { wxPoint(130, 90), wxPoint(2, 2), wxPoint(257, 177) }) {
        const wxPoint onScreen = frame->ClientToScreen(point);
        EXPECT_TRUE(WaitUntil([&] { return ScreenColour(onScreen) == green; }))
            << point.x << ", " << point.y << ": " << ScreenColour(onScreen).GetAsString(wxC2S_HTML_SYNTAX);
    }

    // Closing closes the editor before the element stores the effect's state.
    readLog();
    EXPECT_TRUE(plugin->CloseEditor());
    ASSERT_TRUE(WaitUntil([&] { return plugin->GetEditor() == nullptr; }));
    RunIdle(50);
    EXPECT_EQ(std::string(readLog()).substr(0, 11), "close chunk");
    delete parent;
    plugin = N::Ref<Plugin>();
}
