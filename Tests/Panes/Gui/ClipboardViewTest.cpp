// The clip library pane in a real window over the session's main library: its markup and row
// templates, the search that swaps the tree for the result list, renaming in place with undo
// through the pane's history, imports of files and folders, drops of clips, Copy as Text, the
// silent preview of an offline clip, and the clip commands handed to the top window.
#include "Panes/ClipboardView.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/frame.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

// A mono 16-bit WAV of the length at 8000 Hz.
void WriteWav(const std::string& path, int milliseconds)
{
    const uint32_t frames = uint32_t(8000) * uint32_t(milliseconds) / 1000;
    const uint32_t bytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t((i % 40) * 300));
}

std::string Names(const Clipboard::Group* group)
{
    std::string out;
    for (size_t i = 0; i < group->GetCount(); ++i) {
        Property* item = group->GetItem(i);
        if (!out.empty())
            out += ",";
        if (auto* sub = dynamic_cast<Clipboard::Group*>(item)) {
            out += std::string("[") + sub->GetCaption().c_str() + ":" + Names(sub) + "]";
        } else if (auto* object = dynamic_cast<Object*>(item)) {
            out += object->GetName().c_str();
        }
    }
    return out;
}

Ref<Region> MakeRegion(const char* name, int length = 1000)
{
    return Ref<Region>(new Region(0, UString(name), length, 0));
}

// Records the clip commands that reach the top window.
class TopWindow : public wxFrame {
public:
    TopWindow() : wxFrame(nullptr, wxID_ANY, "Library", wxPoint(100, 100), wxSize(320, 480))
    {
        Bind(wxEVT_MENU, &TopWindow::OnClip, this, 6499, 6500);
    }
    void OnClip(wxCommandEvent& event)
    {
        ids.push_back(event.GetId());
        clips.push_back(static_cast<Property*>(event.GetClientData()));
        groups.push_back(int(event.GetExtraLong()));
    }
    std::vector<int> ids, groups;
    std::vector<Property*> clips;
};

struct ClipboardPane : testing::Test {
    void SetUp() override
    {
        library = Clipboard::Get();
        frame = new TopWindow;
        wxTheApp->SetTopWindow(frame);
        view = new ClipboardView(frame, wxSize(300, 440), nullptr, 0);
        view->SetSize(0, 0, 300, 440);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
        wxTheApp->SetTopWindow(nullptr);
        library->Reset();
        library->Release();
    }
    void Layout() { PumpUntil([&] { return !view->IsRepaintPending(); }, 2000); }
    Clipboard::Group* Group(int index) { return library->GetGroup(index); }
    // Puts a named clip into the group without undo.
    Region* Put(int group, const char* name, int length = 1000)
    {
        Ref<Region> region = MakeRegion(name, length);
        library->MoveItem(Group(group), region.get(), ClipboardView::kAtEnd);
        return region.get();
    }
    std::string NameText(Property* item)
    {
        auto* tree = dynamic_cast<TreeView*>(view->GetTree());
        auto* row = tree ? dynamic_cast<TreeViewItem*>(tree->ContainerFromItem(item)) : nullptr;
        auto* header = row ? dynamic_cast<N::Element*>(row->GetValue(UString("Header"))) : nullptr;
        const Property wanted { UString("Name") };
        N::Element* name = header ? header->FindElement(N::Names::xName(), &wanted, true) : nullptr;
        return name ? Property::ToString(name->GetValue(UString("Text"))).c_str() : "<none>";
    }

    Clipboard* library = nullptr;
    TopWindow* frame = nullptr;
    ClipboardView* view = nullptr;
};

} // namespace

// The markup's tree shows the library's groups through the group template and a group's clips
// through the clip template, with the play icon at "PlaySmall".
TEST_F(ClipboardPane, TheTreeShowsGroupsAndClipsThroughTheirTemplates)
{
    ASSERT_TRUE(view->GetTree());
    ASSERT_TRUE(view->GetResults());
    Region* clip = Put(0, "Jingle");
    view->SelectItem(clip);
    Layout();
    EXPECT_EQ(NameText(Group(0)), Group(0)->GetCaption().c_str());
    EXPECT_EQ(NameText(clip), "Jingle");
}

