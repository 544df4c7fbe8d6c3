// The clipboard commands on a view in a frame, each test on a display of its own (so on a
// clipboard of its own): the rows, markers and view clip after Cut, Copy, Clear and Paste, the
// session saved before, after and after undo, and the desktop clipboard as another program
// (xclip) sees it and fills it.
#include "TrackViewEditFixture.h"

#include "Platform/ClipboardChangeCount.h"
#include "Session/Transcription/Transcription.h"
#include "TrackView/TrackCommand.h"
#include "UI/Visuals/Input/DataObject.h"

#include <wx/utils.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace TrackViewTest;

namespace {

class TrackViewClipboard : public TrackViewEditFixture {
protected:
    void SetUp() override
    {
        TrackViewEditFixture::SetUp();
        // The change count starts listening; its first notices take a round of the loop.
        ClipboardChangeCount::Get();
        WaitFor([] { return false; }, 200);
    }

    void TearDown() override
    {
        TrackView::PromptSampleRateHook() = nullptr;
        TrackViewEditFixture::TearDown();
    }

    // The regions of a clip: "track:start+length/fadeIn/fadeOut@offset", in clip order.
    static std::string ClipRows(const Clip* clip)
    {
        std::ostringstream out;
        for (const Region* r : clip->GetRegions())
            out << (out.tellp() > 0 ? " " : "") << r->GetTrack() << ":" << r->GetStart() << "+" << r->GetLength()
                << "/" << r->GetFadeIn() << "/" << r->GetFadeOut() << "@" << r->GetOffset();
        return out.str();
    }

    // Another program puts the bytes on the clipboard as the type.
    bool OutsideCopy(const std::string& bytes, const char* type)
    {
        const std::string path = dir.File("outside " + std::to_string(++outside));
        wxFFile(wxString::FromUTF8(path.c_str()), "wb").Write(bytes.data(), bytes.size());
        const uint64_t before = ClipboardChangeCount::Get();
        const wxString argv0("xclip"), a1("-selection"), a2("clipboard"), a3("-t"), a4(type), a5("-i"),
            a6(wxString::FromUTF8(path.c_str()));
        const wchar_t* argv[] = { argv0.wc_str(), a1.wc_str(), a2.wc_str(), a3.wc_str(), a4.wc_str(), a5.wc_str(),
            a6.wc_str(), nullptr };
        if (wxExecute(const_cast<wchar_t**>(argv), wxEXEC_SYNC | wxEXEC_NOEVENTS) != 0)
            return false;
        return WaitFor([&] { return ClipboardChangeCount::Get() != before; }, 5000);
    }

    // What another program reads from the clipboard as text; the view's process answers it
    // from the event loop meanwhile.
    std::string OutsidePaste()
    {
        std::string text;
        std::atomic<bool> done { false };
        std::thread reader([&] {
            if (FILE* pipe = popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
                char buffer[512];
                for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                    text.append(buffer, n);
                pclose(pipe);
            }
            done = true;
        });
        WaitFor([&] { return done.load(); }, 10000);
        reader.join();
        return text;
    }

    // A transcript of words at the seconds, set on the region's file.
    static void Transcribe(Region* region, const std::vector<std::pair<const char*, double>>& words)
    {
        auto* transcript = new Transcription(nullptr);
        auto* paragraph = new Paragraph();
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0)
                paragraph->AddChild(new ::Run(UString(" ")));
            auto* word = new Word(UString(words[i].first));
            N::Property start(words[i].second), length(0.3);
            word->SetValue(UString("s"), &start);
            word->SetValue(UString("l"), &length);
            paragraph->AddChild(word);
        }
        transcript->AddChild(paragraph);
        region->GetFile()->SetValue(GetTranscriptionPropertyName(), transcript);
        transcript->Release();
    }

    void SelectRange(int track, int in, int out, bool allTracks = false)
    {
        view->SelectTrack(track, 0, false, false, false, false);
        view->SetMarkIn(in);
        view->SetMarkOut(out);
        if (allTracks) {
            view->SelectTrack(0, 0, false, false, false, false);
            view->SelectTrack(int(Session::GetCurrent()->GetTracks().size()) - 1, wxMOD_SHIFT, false, false, true,
                false);
            ASSERT_TRUE(view->AreAllTracksSelected());
        }
    }

    bool Enabled(int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        return event.GetEnabled();
    }

    int outside = 0;
};

// ---------------------------------------------------------------------------------------------
// Copy

TEST_F(TrackViewClipboard, CopyTakesTheRegionsOverlappingTheSelectionTrimmedToIt)
{
    AddTrack("A");
    AddTrack("B");
    Cut(0, 0, 30000, 2000);              // ends exactly at mark in: not taken
    Cut(0, 2000, 30000, 3000, 500, 400); // crosses mark in
    Cut(0, 6000, 30000, 1000, 100, 100); // inside
    Cut(0, 7500, 30000, 4000, 300, 300); // crosses mark out
    Cut(0, 10000, 30000, 1000);          // starts exactly at mark out: not taken
    Cut(1, 5000, 30000, 1000);           // another track, not selected
    CreateView(wxSize(1000, 300));
    SelectRange(0, 4000, 10000);
    EXPECT_TRUE(SendMenu(wxID_COPY));
    Clip* clip = view->GetViewClip();
    EXPECT_EQ(ClipRows(clip), "0:4000+1000/0/400@2000 0:6000+1000/100/100@0 0:7500+2500/300/0@0");
    EXPECT_TRUE(clip->IsBlock());
    EXPECT_EQ(clip->GetStart(), 4000);
    EXPECT_EQ(clip->GetLength(), 6000);
    EXPECT_EQ(view->GetMarkIn(), 4000);
    EXPECT_FALSE(view->IsTimeSelectionChanged());

    // Without keeping the span, the clip covers its copies only.
    N::Ref<Clip> dragged(new Clip);
    view->SetMarkIn(3000);
    view->SetMarkOut(12000);
    view->CopySelectionToClip(dragged.get(), false);
    EXPECT_EQ(dragged->GetStart(), 3000);
    view->SetMarkIn(5500);
    N::Ref<Clip> later(new Clip);
    view->CopySelectionToClip(later.get(), false);
    EXPECT_EQ(later->GetStart(), 6000);
    EXPECT_EQ(later->GetLength(), 5500);

    // All tracks: both rows, the clip anchored at the lowest track.
    SelectRange(0, 4500, 5500, true);
    EXPECT_TRUE(SendMenu(wxID_COPY));
    EXPECT_EQ(ClipRows(view->GetViewClip()), "0:4500+500/0/400@2500 1:5000+500/0/0@0");
    EXPECT_EQ(view->GetViewClip()->GetTrack(), 0);
}

TEST_F(TrackViewClipboard, CopyOfSelectedRegionsRebuildsTheirGroupsInsideTheClip)
{
    AddTrack("A");
    AddTrack("B");
    Region* a = Cut(0, 0, 30000, 1000);
    Region* b = Cut(0, 2000, 30000, 1000);
    Region* c = Cut(1, 4000, 30000, 1000);
    Region* d = Cut(1, 6000, 30000, 1000); // in the group, not selected
    N::Ref<RegionGroup> group(new RegionGroup);
    group->GetRegions() = { a, c, d };
    Session::GetCurrent()->GetRegionGroups().push_back(group);
    CreateView(wxSize(1000, 300));
    view->AddToSelection(c);
    view->AddToSelection(b);
    view->AddToSelection(a);
    EXPECT_TRUE(SendMenu(wxID_COPY));
    Clip* clip = view->GetViewClip();
    // The group's members come together, in the group's order, where the first of them is met.
    EXPECT_EQ(ClipRows(clip), "0:0+1000/0/0@0 1:4000+1000/0/0@0 0:2000+1000/0/0@0");
    EXPECT_TRUE(clip->IsGrouped());
    ASSERT_EQ(clip->GetGroups().size(), 1u);
    const Region::List& members = clip->GetGroups().front()->GetRegions();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], clip->GetRegions()[0]);
    EXPECT_EQ(members[1], clip->GetRegions()[1]);
    // The span starts unset and widens to the copies.
    EXPECT_EQ(clip->GetStart(), 0);
    EXPECT_EQ(clip->GetLength(), 5000);
}

TEST_F(TrackViewClipboard, ACopyOnALinkedTrackKeepsTheCurrentTrackAsItsAnchor)
{
    AddTrack("A");
    AddTrack("B");
    Cut(0, 0, 30000, 5000);
    Cut(1, 0, 30000, 5000);
    Session::GetCurrent()->GetTrackLinks().push_back(std::make_unique<Track::List>(
        Session::GetCurrent()->GetTracks().begin(), Session::GetCurrent()->GetTracks().end()));
    CreateView(wxSize(1000, 300));
    SelectRange(1, 1000, 2000);
    ASSERT_TRUE(view->HasTrackFlags());
    EXPECT_TRUE(SendMenu(wxID_COPY));
    EXPECT_EQ(ClipRows(view->GetViewClip()), "0:1000+1000/0/0@1000 1:1000+1000/0/0@1000");
    EXPECT_EQ(view->GetViewClip()->GetTrack(), 1);
    EXPECT_EQ(view->GetViewClip()->GetTrackFlags(), (std::vector<uint8_t> { 1, 1 }));
}

TEST_F(TrackViewClipboard, CopyPublishesTheTranscriptAndAnEmptyCopyLeavesTheClipboardAlone)
{
    AddTrack("A");
    AddTrack("B");
    Region* spoken = Cut(0, 0, 30000, 10000);
    Transcribe(spoken, { { "good", 1.0 }, { "morning", 1.5 }, { "listeners", 2.2 } });
    CreateView(wxSize(1000, 300));
    ASSERT_TRUE(OutsideCopy("kept from elsewhere", "UTF8_STRING"));
    EXPECT_TRUE(SendMenu(wxID_COPY)); // nothing selected
    EXPECT_TRUE(view->GetViewClip()->IsEmpty());
    EXPECT_EQ(OutsidePaste(), "kept from elsewhere");

    view->AddToSelection(spoken);
    EXPECT_TRUE(SendMenu(wxID_COPY));
    EXPECT_EQ(OutsidePaste(), "good morning listeners");
    ASSERT_NE(DataObject::GetClipboard(), nullptr);
    EXPECT_EQ(DataObject::GetClipboard()->GetValue(), view->GetViewClip());

    // Paste on the other track gives the same region there.
    view->ClearRegionSelection(false);
    view->SelectTrack(1, 0, false, false, false, false);
    view->LocateTo(0, false);
    EXPECT_TRUE(SendMenu(wxID_PASTE));
    EXPECT_EQ(Row(1), Row(0));
    ASSERT_EQ(Session::GetCurrent()->GetTracks()[1]->size(), 1u);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[1]->front()->GetFile(), spoken->GetFile());
}

} // namespace
