// The favourites pane in a real window over the favourites library of a user data folder of the
// test's own: it shows the library's first group in library mode, refuses a session file as one
// failed import, and offers and sends "Send to <peer>" only while a companion recorder is known.
#include "Panes/Library/FavoritesView.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

#include "Interchange/Synchronization.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Library/Favorites.h"
#include "Session/Tracks/Region.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Visuals/Input/DataObject.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

struct FavoritesPane : testing::Test {
    void SetUp() override
    {
        env.emplace("XDG_DATA_HOME", home.File("data").c_str());
        // The pane listens to its library only while the session's main library exists, as it
        // always does in the program.
        main = Clipboard::Get();
        favorites = Favorites::Get();
        for (const char* name : { "Intro", "Outro" }) {
            Ref<Region> region(new Region(0, UString(name), 1000, 0));
            favorites->MoveItem(favorites->GetGroup(0), region.get(), ClipboardView::kAtEnd);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "Favourites", wxPoint(100, 100), wxSize(320, 480));
        wxTheApp->SetTopWindow(frame);
        view = new FavoritesView(frame, wxSize(300, 440));
        view->SetSize(0, 0, 300, 440);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        wxWeakRef<wxFrame> gone(frame);
        if (frame)
            frame->Destroy();
        PumpUntil([&] { return !gone; }, 10000);
        wxTheApp->SetTopWindow(nullptr);
        for (const Synchronization::Peer& peer : Synchronization::Get()->GetPeers())
            Synchronization::Get()->RemovePeer(peer.name);
        Synchronization::Get()->ClearQueue();
        Favorites::Destroy();
        main->Reset();
        main->Release();
        env.reset();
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
    // The labels of the menu's items, separators as "-".
    static std::vector<std::string> Labels(wxMenu& menu)
    {
        std::vector<std::string> labels;
        for (wxMenuItem* item : menu.GetMenuItems())
            labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().ToStdString());
        return labels;
    }
    void SendTo() { view->GetEventHandler()->ProcessEvent(*std::make_unique<wxCommandEvent>(wxEVT_MENU, 6149)); }

    TempDir home;
    std::optional<ScopedEnv> env;
    Clipboard* main = nullptr;
    Favorites* favorites = nullptr;
    wxFrame* frame = nullptr;
    FavoritesView* view = nullptr;
};

} // namespace

TEST_F(FavoritesPane, ThePaneShowsTheFavouritesFirstGroupInLibraryMode)
{
    EXPECT_EQ(view->GetLibrary(), favorites);
    EXPECT_EQ(view->GetMode(), 1);
    EXPECT_EQ(view->GetLabel(), "Favorites");
    ASSERT_NE(view->GetTree(), nullptr);
    EXPECT_EQ(view->GetTree()->GetValue(UString("ItemsSource")), favorites->GetGroup(0)->GetItems());
    EXPECT_EQ(NameText(favorites->GetGroup(0)->GetItem(0)), "Intro");
    EXPECT_EQ(NameText(favorites->GetGroup(0)->GetItem(1)), "Outro");
    EXPECT_EQ(favorites->GetListener(), view);
}

// A session file arrives as a file list, as a drop brings it: the favourites import no session
// libraries, so it is one failed import with the pane's warning, and nothing changes.
TEST_F(FavoritesPane, ASessionFileDroppedOnThePaneIsOneFailedImport)
{
    const std::string show = home.File("Show.qstx");
    std::ofstream(show) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Samplerate=\"44100\">"
                           "<Clipboard><Group Caption=\"Theirs\"><Region Name=\"Theirs\" Length=\"01.000\"/></Group>"
                           "</Clipboard></Session>\n";
    {
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        auto* files = new wxFileDataObject;
        files->AddFile(wxString::FromUTF8(show));
        ASSERT_TRUE(wxTheClipboard->SetData(files));
    }
    Ref<DataObject> data(DataObject::OverPasteboard(DataObject::kGeneralPasteboard));
    ASSERT_TRUE(data && data->ContainsFileDrop());
    view->SelectItem(favorites->GetGroup(0)->GetItem(0));
    LogCapture log;
    view->DropData(data.get(), UString("Drop"), ClipboardView::kAtEnd);
    EXPECT_EQ(log.Texts(wxLOG_Warning),
        std::vector<std::string> { "Could not import the file \"Show.qstx\". The file is probably not of a supported type." });
    EXPECT_EQ(favorites->GetGroupCount(), 1u);
    EXPECT_EQ(favorites->GetGroup(0)->GetCount(), 2u);
    EXPECT_FALSE(favorites->IsModified());
    wxTheClipboard->Clear();
}

TEST_F(FavoritesPane, SendToIsOfferedOnlyForAKnownRecorderAndAVanishedOneIsNamedInTheLog)
{
    Synchronization* sync = Synchronization::Get();
    {
        wxMenu menu;
        view->AppendSendTo(0, &menu);
        EXPECT_TRUE(Labels(menu).empty()) << "no recorder peer is known";
        EXPECT_TRUE(view->GetPeerName().IsEmpty());
    }
    // A peer that is no recorder is never offered; the first recorder is.
    sync->AddPeer(UString("Laptop"), false);
    sync->AddPeer(UString("Studio Recorder"), true);
    sync->AddPeer(UString("Field Recorder"), true);
    {
        wxMenu menu;
        view->AppendSendTo(1, &menu);
        EXPECT_EQ(Labels(menu), (std::vector<std::string> { "Send to Studio Recorder", "-" }));
        EXPECT_NE(menu.FindItem(6149), nullptr);
    }
    {
        wxMenu menu;
        view->AppendSendTo(-1, &menu);
        EXPECT_TRUE(Labels(menu).empty()) << "no item, no command";
        EXPECT_STREQ(view->GetPeerName().c_str(), "Studio Recorder") << "the name is remembered all the same";
    }

    Property* outro = favorites->GetGroup(0)->GetItem(1);
    view->SelectItem(outro);
    ASSERT_EQ(view->GetItemIndex(), 1);
    SendTo();
    ASSERT_EQ(sync->GetQueue().size(), 1u);
    EXPECT_STREQ(sync->GetQueue()[0].first.c_str(), "Studio Recorder");
    EXPECT_EQ(sync->GetQueue()[0].second.get(), outro);

    sync->RemovePeer(UString("Studio Recorder"));
    LogCapture log;
    SendTo();
    EXPECT_EQ(log.Texts(wxLOG_Warning), std::vector<std::string> { "Could not locate Studio Recorder" });
    EXPECT_EQ(sync->GetQueue().size(), 1u) << "nothing queued for a vanished peer";
}
