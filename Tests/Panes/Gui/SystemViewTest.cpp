// The system monitor pane: its meters and dropout text fed from the engine's monitor record every
// 100 ms, rows of absent sources collapsed, and the pane left empty without its markup.
#include "Panes/Monitor/SystemView.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

#include "Engine/Core/EngineGlobals.h"
#include "Engine/Devices/AudioStreamPA.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Visuals/Tree/Visual.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/frame.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

using N::Property;

namespace {

// QUILLSTONE_RESOURCES for the life of the object: the build's resources, or a folder of the
// test's own holding the given text as "XAML/SystemMonitor.baml" (none for a null text).
struct Resources {
    Resources() { Save(); }
    explicit Resources(const char* markup)
    {
        Save();
        wxFileName::Mkdir(wxString::FromUTF8(folder.File("XAML")), 0700, wxPATH_MKDIR_FULL);
        if (markup)
            std::ofstream(folder.File("XAML/SystemMonitor.baml")) << markup;
        setenv("QUILLSTONE_RESOURCES", folder.Path().c_str(), 1);
    }
    void Save()
    {
        const char* previous = std::getenv("QUILLSTONE_RESOURCES");
        saved = previous ? previous : "";
        hadValue = previous != nullptr;
    }
    ~Resources()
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

std::string Visibility(N::Element* element)
{
    return Property::ToString(element->GetValue(UString("Visibility"))).c_str();
}

double Value(N::Element* meter) { return Property::ToDouble(meter->GetValue(UString("Value"))); }

std::string Text(N::Element* element) { return Property::ToString(element->GetValue(UString("Text"))).c_str(); }

struct MonitorPane : testing::Test {
    void Open()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "System", wxPoint(100, 100), wxSize(300, 240));
        view = new SystemView(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 240));
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen(); }));
    }
    // Runs the loop until the pane has shown a record (its source was asked twice).
    void WaitForTicks(int ticks = 2)
    {
        const int until = asked + ticks;
        ASSERT_TRUE(PumpUntil([&] { return asked >= until; }));
    }
    void SetUp() override
    {
        SystemView::RecordSource() = [this] {
            ++asked;
            return record;
        };
    }
    void TearDown() override
    {
        SystemView::RecordSource() = nullptr;
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }
    N::Element* Row(int index)
    {
        auto* visual = dynamic_cast<Visual*>(view->GetMeter(index));
        return visual ? visual->GetVisualParent() : nullptr;
    }

    wxFrame* frame = nullptr;
    SystemView* view = nullptr;
    EngineMonitorRecord record;
    int asked = 0;
};

} // namespace

// The installed markup: five meters and the dropout text; each meter shows its load, the rows of
// absent sources collapse, and a count of 0 leaves the text as it was.
TEST_F(MonitorPane, MetersShowTheRecord)
{
    Resources resources;
    Open();
    ASSERT_NE(view->GetContent(), nullptr);
    EXPECT_TRUE(view->IsTimerRunning());
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(view->GetMeter(i), nullptr) << i;
    ASSERT_NE(view->GetDropouts(), nullptr);
    const std::string before = Text(view->GetDropouts());

    record = EngineMonitorRecord{ { 0.1, 0.2, 0.3, 0.4, 0.5 }, true, true, 0 };
    WaitForTicks();
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(Value(view->GetMeter(i)), 0.1 * (i + 1)) << i;
        EXPECT_EQ(Visibility(Row(i)), "Visible") << i;
    }
    EXPECT_EQ(Text(view->GetDropouts()), before);

    record.dropouts = 3;
    record.hasProcessorLoad = false;
    record.hasVolumeFill = false;
    WaitForTicks();
    EXPECT_EQ(Text(view->GetDropouts()), "3");
    EXPECT_EQ(Visibility(Row(2)), "Collapsed");
    EXPECT_EQ(Visibility(Row(3)), "Collapsed");
    EXPECT_EQ(Visibility(Row(0)), "Visible");

    record.dropouts = 0;
    record.hasVolumeFill = true;
    WaitForTicks();
    EXPECT_EQ(Text(view->GetDropouts()), "3");
    EXPECT_EQ(Visibility(Row(2)), "Collapsed");
    EXPECT_EQ(Visibility(Row(3)), "Visible"); // the fourth source is back
}

// The real record: a thread that keeps a processor busy raises "P3".
TEST_F(MonitorPane, BusyThreadRaisesTheProcessorMeter)
{
    SystemView::RecordSource() = nullptr;
    Resources resources;
    Open();
    ASSERT_NE(view->GetMeter(2), nullptr);
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        volatile uint64_t spin = 0;
        while (!stop.load(std::memory_order_relaxed))
            ++spin;
    });
    const bool raised = PumpUntil([&] { return Value(view->GetMeter(2)) > 0; });
    stop = true;
    busy.join();
    EXPECT_TRUE(raised);
    EXPECT_EQ(Visibility(Row(2)), "Visible");
}

// Markup without "P5" still feeds the other four; the dropout text here has no meter row.
TEST_F(MonitorPane, MarkupWithoutTheFifthMeter)
{
    Resources resources(R"(<UserControl><StackPanel>
  <StackPanel><ProgressBar x:Name="P1" Maximum="1"/></StackPanel>
  <StackPanel><ProgressBar x:Name="P2" Maximum="1"/></StackPanel>
  <StackPanel><ProgressBar x:Name="P3" Maximum="1"/></StackPanel>
  <StackPanel><ProgressBar x:Name="P4" Maximum="1"/></StackPanel>
  <TextBlock x:Name="Dropouts" Text="none"/>
</StackPanel></UserControl>)");
    Open();
    ASSERT_NE(view->GetContent(), nullptr);
    EXPECT_EQ(view->GetMeter(4), nullptr);
    record = EngineMonitorRecord{ { 0.25, 0.5, 0.75, 1.0, 0.9 }, true, true, 0 };
    WaitForTicks();
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(Value(view->GetMeter(i)), 0.25 * (i + 1)) << i;
    EXPECT_EQ(Text(view->GetDropouts()), "none");
}

// Without readable markup the pane is empty and starts no timer.
TEST_F(MonitorPane, MissingOrBrokenMarkupLeavesThePaneEmpty)
{
    for (const char* markup : { static_cast<const char*>(nullptr), "<StackPanel><Button", "x<StackPanel/>", "1garbage" }) {
        Resources resources(markup);
        Open();
        EXPECT_EQ(view->GetContent(), nullptr) << (markup ? markup : "(no file)");
        EXPECT_FALSE(view->IsTimerRunning());
        frame->Destroy();
        frame = nullptr;
        PumpUntil([] { return false; }, 50);
    }
    EXPECT_EQ(asked, 0);
}

// The real record: one device callback reporting an output underflow makes "Dropouts" read 1;
// the first meter shows the playback buffer load the engine publishes.
TEST_F(MonitorPane, DeviceUnderflowShowsAsOneDropout)
{
    SystemView::RecordSource() = nullptr;
    Resources resources;
    DropoutCount() = 0;
    PlaybackBufferLoad() = 0.625;
    Open();
    ASSERT_NE(view->GetDropouts(), nullptr);
    AudioStreamPA stream(nullptr, 48000, 512, true, AudioStreamPA::kOutput, false);
    EXPECT_EQ(AudioStreamPA::Callback(nullptr, nullptr, 512, nullptr, paOutputUnderflow, &stream), int(paContinue));
    ASSERT_TRUE(PumpUntil([&] { return Text(view->GetDropouts()) == "1"; }));
    EXPECT_DOUBLE_EQ(Value(view->GetMeter(0)), 0.625);
    DropoutCount() = 0;
    PlaybackBufferLoad() = 0;
}
