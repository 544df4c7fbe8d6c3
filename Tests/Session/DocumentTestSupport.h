// Helpers of the session and session-file tests: the process-wide session state emptied around
// each test, whole files as text, and a session built with the program's own classes that uses
// every child element of the session file.
#pragma once

#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "PoolTestSupport.h"
#include "Session/Document/Session.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/VRegion.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace DocumentTest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool Exists(const std::string& path)
{
    return wxFileName::Exists(wxString::FromUTF8(path.c_str()));
}

inline Markers* GlobalMarkers()
{
    return Markers::Get() ? Markers::Get() : new Markers;
}

// Empties the current session, its pool, markers and clip library before and after each test.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        session = Session::GetCurrent();
    }
    void TearDown() override
    {
        Session::AbortSave();
        Clean();
        // The next test's library starts new, without this one's undo steps.
        if (Clipboard* library = Clipboard::GetExisting())
            library->Release();
    }
    static void Clean()
    {
        Session::AbortSave();
        Session* current = Session::GetCurrent();
        current->Reset(false);
        current->GetFolder() = UString();
        Clipboard::Get()->Reset();
        GlobalMarkers()->Clear();
        AudioPool::Get()->Clear(false);
        AudioPool::Get()->SetAudioPath(wxString(), false, false);
        VRegion::ResetSharedRegions();
        // Other tests count on the audio files' default rate.
        Session::SetCurrentSampleRate(44100);
        GetAudioFileHooks().GetCurrentSampleRate = nullptr;
    }

    // A pool file for a WAV written into the folder.
    AudioFile* AddWav(const std::string& path, int ms, uint32_t channels = 2)
    {
        PoolTest::MakeWav(path, ms, channels);
        auto* file = new AudioFile(UString(path.c_str()), 0, int(channels));
        AudioPool::Get()->AppendFile(file);
        return file;
    }

    // Fills the session with something of every kind: metadata with a child element, two pool
    // files (one with cue points of its own), tracks with fades, envelopes, a virtual region
    // and a master, a clip library that shares a sub-region with a track, a marker, a region
    // group, a track link and a video.
    void BuildRichSession(const TempDir& dir)
    {
        MetaData* meta = session->GetMetaData();
        N::Property title { UString("Morning Show") };
        meta->SetValue(MetaDataNames::Title(), &title);
        N::Property description { UString("First line\nSecond line with \"quotes\" & <marks>") };
        meta->SetValue(MetaDataNames::Description(), &description);
        N::Ref<N::Element> extra(new N::Element(UString("Credits")));
        N::Property host { UString("Ann") };
        extra->SetValue(UString("Host"), &host);
        meta->SetValue(UString("Credits"), extra.get());

        AudioFile* a = AddWav(dir.File("a.wav"), 3000);
        AudioFile* b = AddWav(dir.File("b.wav"), 2000, 1);
        N::Ref<CuePoints> cues(new CuePoints);
        cues->Add(UString("Cue one"), 500);
        cues->SetSessionMark(true);
        b->SetCuePoints(cues.get());

        Session::TrackArray& tracks = session->GetTracks();
        auto* first = new Region(0, a, 0);
        first->SetLength(2500);
        first->SetFadeIn(100);
        first->SetFadeOut(200);
        first->SetGain(false, -3.0);
        first->AddEnvelopePointWithGain(500, 100, -6.0);
        tracks[0]->push_back(first);
        auto* second = new Region(1, b, 1000);
        tracks[1]->push_back(second);

        auto* shared = new Region(0, a, 0);
        shared->SetLength(1000);
        auto* virtualRegion = new VRegion(2, UString("Merged"), 1000, 4000);
        virtualRegion->AddRegion(shared);
        tracks[2]->push_back(virtualRegion);
        tracks[3]->SetVolume(-2.5);
        tracks[3]->SetPan(0.5);

        Clipboard* library = Clipboard::Get();
        N::Ref<Region> jingle(new Region(-1, b, 0));
        jingle->Object::SetName(UString("Jingle"));
        library->MoveItem(library->GetGroup(0), jingle.get(), INT32_MAX);
        N::Ref<VRegion> copy(new VRegion(-1, UString("Shared copy"), 1000, 0));
        shared->AddRef();
        copy->AddRegion(shared);
        library->MoveItem(library->GetGroup(1), copy.get(), INT32_MAX);
        N::Ref<Clip> clip(new Clip);
        clip->AddRegion(new Region(0, a, 100));
        clip->AddRegion(new Region(1, b, 300));
        library->MoveItem(library->GetGroup(2), clip.get(), INT32_MAX);

        GlobalMarkers()->Add(1500, -1, "Start of news", false);
        GlobalMarkers()->Add(2500, -1, "Chapter", true);

        N::Ref<RegionGroup> group(new RegionGroup);
        group->GetRegions().push_back(first);
        group->GetRegions().push_back(second);
        session->GetRegionGroups().push_back(group);
        auto link = std::make_unique<Track::List>();
        link->push_back(tracks[0]);
        link->push_back(tracks[1]);
        session->GetTrackLinks().push_back(std::move(link));

        WriteFile(dir.File("Video.mp4"), "not really a video");
        session->SetVideoPath(UString(dir.File("Video.mp4").c_str()));
        session->SetSampleRate(48000);
    }

    Session* session = nullptr;
};

} // namespace DocumentTest
