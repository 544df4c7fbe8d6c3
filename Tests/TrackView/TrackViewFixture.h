// The track view tests' harness: the current session emptied and filled by the test (regions on
// WAV files it writes into its own folder, or file-less regions of a length), the real transport
// hub without an audio device, a frame holding one TrackView of a chosen client size, synthetic
// wx events sent through the view's handler chain, and Draw run on a wxGCDC over a memory DC
// with the pixels handed back.
#pragma once

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "Session/RegionTestSupport.h"
#include "Support/TempDir.h"
#include "TrackView/State/TrackView.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "UI/Visuals/Graphics/WaveBrush.h"

#include <gtest/gtest.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TrackViewTest {

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The device catalogue of the recording tests, emptied and given three inputs: "Mic A" and
// "Mic B" of one channel each and "Desk" of two.
inline void SetTestInputs()
{
    AudioDevices& devices = AudioDevices::Get();
    devices.Clear();
    devices.AddDevice(0, UString("Mic A"), 2, 1, 48000);
    devices.AddDevice(1, UString("Mic B"), 2, 1, 48000);
    devices.AddDevice(2, UString("Desk"), 2, 2, 48000);
}

// Empties the current session's tracks (solo cleared, tracks released).
inline void ClearSessionTracks()
{
    Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    for (Track* track : tracks) {
        track->SetSolo(false);
        track->Release();
    }
    tracks.clear();
}

class TrackViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDarkTheme(true);
        ::AutoTrackHeight() = false;
        WaveformsPeakOnly() = false;
        TrackView::PinchFactor() = 1.0;
        ClearSessionTracks();
        Session::GetCurrent()->SetValue(UString("TrackHeight"), N::GetNull());
        Session::GetCurrent()->SetTime(0);
        Markers::Get()->Clear();
        hub = std::make_unique<CommandCenter>();
    }

    void TearDown() override
    {
        DestroyView();
        ClearSessionTracks();
        Markers::Get()->Clear();
        for (AudioFile* file : files)
            file->Release();
        files.clear();
        hub.reset();
    }

    // A frame whose client area is the view, of the given size, shown and laid out; the frame
    // given as host, else a plain one.
    TrackView* CreateView(const wxSize& client = wxSize(800, 600), wxConfigBase* preferences = nullptr,
        wxFrame* host = nullptr)
    {
        frame = host ? host : new wxFrame(nullptr, wxID_ANY, "Track view test");
        view = new TrackView(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, preferences);
        frame->SetClientSize(client);
        frame->Show();
        view->SetSize(client);
        WaitFor([&] { return view->GetClientSize() == client; });
        wxSizeEvent size(client, view->GetId());
        size.SetEventObject(view);
        view->ProcessWindowEvent(size);
        return view;
    }

    void DestroyView()
    {
        if (!frame)
            return;
        delete frame;
        frame = nullptr;
        view = nullptr;
    }

    Track* AddTrack(const char* name, int height = 0)
    {
        Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
        auto* track = new Track(UString(name), int32_t(tracks.size()), 0);
        track->SetHeight(height);
        tracks.push_back(track);
        return track;
    }

    // A mono 16-bit WAV file of the length at 8000 Hz, written by the program's own writer and
    // opened for reading; the fixture releases it. Its samples are 8000, or what the function
    // gives for each frame index.
    AudioFile* WriteWav(const char* name, int lengthMs, const std::function<int16_t(size_t)>& sample = {})
    {
        const std::string path = dir.File(name);
        const uint64_t frames = uint64_t(lengthMs) * 8;
        auto* writer = new AudioFile(UString(path.c_str()), frames, false, 1, 8000, 2);
        EXPECT_TRUE(writer->IsOK()) << path;
        std::vector<int16_t> data(size_t(frames), int16_t(8000));
        if (sample)
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = sample(i);
        writer->Write(data.data(), frames, 0);
        writer->EndWrite(UString());
        writer->Release();
        auto* file = new AudioFile(UString(path.c_str()), 0, 1);
        files.push_back(file);
        return file;
    }

    // A region over a whole WAV file of the length, starting at startMs on the track.
    Region* AddRegion(int track, int startMs, int lengthMs)
    {
        const std::string name = "r" + std::to_string(files.size()) + ".wav";
        auto* region = new Region(track, WriteWav(name.c_str(), lengthMs), startMs);
        Session::GetCurrent()->GetTracks()[size_t(track)]->push_back(region);
        return region;
    }

    // A region without audio, only a span: for geometry of long sessions.
    Region* AddSpan(int track, int startMs, int lengthMs)
    {
        auto* region = new Region(track, UString("span"), lengthMs, startMs);
        Session::GetCurrent()->GetTracks()[size_t(track)]->push_back(region);
        return region;
    }

    // Sets a transcript of one paragraph of the words, separated by spaces, on the region's file.
    static void Transcribe(Region* region, const std::vector<RegionTest::TimedWord>& words)
    {
        Transcription* transcript = RegionTest::MakeFileTranscript(words, 0);
        region->GetFile()->SetValue(GetTranscriptionPropertyName(), transcript);
        transcript->Release();
    }

    // Sends an event through the view's handler chain; true when a handler took it.
    bool Send(wxEvent& event)
    {
        event.SetEventObject(view);
        return view->ProcessWindowEvent(event);
    }

    bool SendMouse(wxEventType type, int x, int y, int modifiers = 0)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        return Send(event);
    }

    bool SendKey(wxEventType type, int key, int modifiers = 0)
    {
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        return Send(event);
    }

    bool SendMenu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        return Send(event);
    }

    // TrackView::Draw of the clip (the whole client area by default) on a wxGCDC over a memory DC.
    wxImage DrawView(wxRect clip = wxRect())
    {
        const wxSize size = view->GetClientSize();
        if (clip.IsEmpty())
            clip = wxRect(size);
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC memory(bitmap);
            memory.SetBackground(wxBrush(wxColour(255, 0, 255)));
            memory.Clear();
            wxGCDC dc(memory);
            view->Draw(dc, clip);
        }
        return bitmap.ConvertToImage();
    }

    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    TempDir dir;
    std::unique_ptr<CommandCenter> hub;
    wxFrame* frame = nullptr;
    TrackView* view = nullptr;
    std::vector<AudioFile*> files;
};

} // namespace TrackViewTest
