// The session file of the opening benchmarks, written by the program itself: tracks holding
// 1,000 regions (fades, gain, gain envelopes, cue points) over 16 one-second stereo WAV files
// beside it, each file with eight cue points that are session marks. The session and the pool
// are emptied again afterwards.
#pragma once

#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace BenchSessionFile {

constexpr int kRegions = 1000;
constexpr int kFiles = 16;

// Writes the session of the track count to the path, its audio files into the folder.
inline void Write(const std::string& folder, const std::string& path, int trackCount)
{
    Session* session = Session::GetCurrent();
    session->Reset(false);
    for (int t = int(session->GetTracks().size()); t < trackCount; ++t)
        session->GetTracks().push_back(new Track(UString("Track"), t, 0));
    std::vector<AudioFile*> files;
    std::vector<float> silence(2 * 44100, 0.0f);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = folder + "/take" + std::to_string(i) + ".wav";
        auto* written = new AudioFile(UString(name.c_str()), 44100, false, 2, 44100, 2);
        written->WriteFloat(silence.data(), 44100, 0, 2);
        written->EndWrite(UString());
        written->Release();
        auto* file = new AudioFile(UString(name.c_str()), 60000, 2);
        N::Ref<CuePoints> cues(new CuePoints);
        for (int c = 0; c < 8; ++c)
            cues->Add(UString(("Cue " + std::to_string(c)).c_str()), c * 7000 + 500);
        cues->SetSessionMark(true);
        file->SetCuePoints(cues.get());
        AudioPool::Get()->AppendFile(file);
        files.push_back(file);
    }
    for (int r = 0; r < kRegions; ++r) {
        const int track = r % trackCount;
        auto* region = new Region(track, files[size_t(r % kFiles)], (r / trackCount) * 6000);
        region->SetLength(5000);
        region->SetOffset((r * 37) % 50000, false);
        region->SetFadeIn(100 + r % 50);
        region->SetFadeOut(200 + r % 70);
        region->SetGain(false, -1.5);
        region->AddEnvelopePointWithGain(1000, 200, -6.0);
        region->AddEnvelopePointWithGain(3000, 300, -2.0);
        region->SetCuePoints(static_cast<CuePoints*>(region->GetFile()->GetCuePoints()), false);
        session->GetTracks()[size_t(track)]->push_back(region);
    }
    if (!session->Save(UString(path.c_str()), false, false, false))
        std::abort();
    session->Reset(false);
    AudioPool::Get()->Clear(false);
}

// The regions of the current session's tracks.
inline size_t RegionCount()
{
    size_t regions = 0;
    for (const Track* track : Session::GetCurrent()->GetTracks())
        regions += track->size();
    return regions;
}

} // namespace BenchSessionFile
