// The gestures' harness on top of the track view's: mouse events with time stamps sent through
// the view's handlers, points of a zone found by the view's own hit test, and regions on WAV
// files that the audio pool holds, as a session's regions are (so that saving keeps them).
#pragma once

#include "TrackViewFixture.h"

#include "Session/Pool/AudioPool.h"
#include "TrackView/Input/TrackViewHitZones.h"

#include <wx/cmdproc.h>

#include <algorithm>

namespace TrackViewTest {

class TrackViewGestureFixture : public TrackViewFixture {
protected:
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        Session::GetCurrent()->GetRegionGroups().clear();
        Session::GetCurrent()->GetTrackLinks().clear();
        AudioPool::Get()->Clear(false);
        AudioPool::Get()->SetAudioPath(wxString::FromUTF8(dir.Path().c_str()), false, false);
    }

    void TearDown() override
    {
        TrackViewFixture::TearDown();
        AudioPool::Get()->Clear(false);
        AudioPool::Get()->SetAudioPath(wxString(), false, false);
    }

    // A mouse event with a time stamp: separate gestures lie a second apart, so that only the
    // presses a test means as a double or triple click are counted together.
    bool Mouse(wxEventType type, int x, int y, int modifiers = 0, bool left = true)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.m_leftDown = left && type != wxEVT_LEFT_UP;
        event.SetTimestamp(clock);
        return Send(event);
    }

    void Press(int x, int y, int modifiers = 0)
    {
        clock += 1000;
        Mouse(wxEVT_LEFT_DOWN, x, y, modifiers);
    }
    void Move(int x, int y, int modifiers = 0) { Mouse(wxEVT_MOTION, x, y, modifiers); }
    void Release(int x, int y, int modifiers = 0) { Mouse(wxEVT_LEFT_UP, x, y, modifiers); }
    void Click(int x, int y, int modifiers = 0)
    {
        Press(x, y, modifiers);
        Release(x, y, modifiers);
    }
    // The second press of a double click, as the toolkit reports it, and its release.
    void DoubleClick(int x, int y, int modifiers = 0)
    {
        Click(x, y, modifiers);
        clock += 100;
        Mouse(wxEVT_LEFT_DCLICK, x, y, modifiers);
        Release(x, y, modifiers);
    }

    // A point of the zone within the rectangle, found by the view's own hit test.
    wxPoint Find(int zone, int x0, int x1, int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (view->HitTest(x, y, false, nullptr) == zone)
                    return wxPoint(x, y);
        ADD_FAILURE() << "no point of zone " << zone;
        return wxPoint(-1, -1);
    }
    // A point of the zone over the region's span on its row.
    wxPoint FindOn(int zone, const Region* region)
    {
        const int top = view->GetTrackY(region->GetTrack());
        const int bottom = view->GetTrackY(region->GetTrack() + 1);
        const int left = std::max(view->TimeToX(region->GetStart()) + 1, TrackView::GetMetrics().headerWidth + 1);
        const int right = std::min(view->TimeToX(region->GetEnd()) + 1, view->GetUsableWidth());
        return Find(zone, left, right, top, bottom);
    }
    wxPoint Body(const Region* region)
    {
        const int x = (view->TimeToX(region->GetStart()) + view->TimeToX(region->GetEnd())) / 2;
        return Find(HitRegion, x, x + 1, view->GetTrackY(region->GetTrack()), view->GetTrackY(region->GetTrack() + 1));
    }
    // The lower, empty part of a track row at a time.
    wxPoint Lane(int track, int ms) { return wxPoint(view->TimeToX(ms), view->GetTrackY(track + 1) - 5); }
    int RulerY() { return TrackView::GetMetrics().labelStrip / 2; }

    bool Selected(const Region* region)
    {
        const auto& selection = view->GetSelectedRegions();
        return std::find(selection.begin(), selection.end(), region) != selection.end();
    }
    wxCommandProcessor* History() { return view->GetCommandProcessor(); }
    size_t Steps() { return History()->GetCommands().GetCount(); }

    Region* Add(int track, int start, int length)
    {
        Region* region = AddRegion(track, start, length);
        region->GetFile()->AddRef();
        AudioPool::Get()->AppendFile(region->GetFile());
        return region;
    }

    // A region on a WAV file of fileMs, cut to length ms from its start.
    Region* Cut(int track, int start, int fileMs, int length, int fadeIn = 0, int fadeOut = 0)
    {
        Region* region = Add(track, start, fileMs);
        region->SetLength(length);
        region->SetFadeIn(fadeIn);
        region->SetFadeOut(fadeOut);
        return region;
    }

    // Saves the session to a new file of the test's folder and opens it again into the current
    // session; the view starts over on it, keeping its state. False when either step failed.
    bool SaveAndOpen()
    {
        const std::string path = dir.File("Show " + std::to_string(++saves) + ".qstx");
        Session* session = Session::GetCurrent();
        if (!session->Save(UString(path.c_str()), true, false, false))
            return false;
        view->ClearRegionSelection(false);
        if (!session->Open(UString(path.c_str()), UString(dir.Path().c_str()), false))
            return false;
        view->ResetView(true);
        return true;
    }

    // An empty session of one track "A" that the open view shows from scratch.
    void StartOver()
    {
        ClearSessionTracks();
        AddTrack("A");
        view->ResetView(false);
    }

    long clock = 100000;
    int saves = 0;
};


} // namespace TrackViewTest
