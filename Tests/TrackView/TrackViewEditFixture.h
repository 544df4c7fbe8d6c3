// The edit commands' harness on top of the gestures': the rows of the tracks and the markers as
// text, and the session saved to a file, compared before and after an edit, after its undo and
// after its redo.
#pragma once

#include "TrackViewGestureFixture.h"

#include <wx/ffile.h>
#include <wx/regex.h>

#include <sstream>
#include <string>
#include <vector>

namespace TrackViewTest {

class TrackViewEditFixture : public TrackViewGestureFixture {
protected:
    // The regions of a track by start: "start+length/fadeIn/fadeOut", "m" for a muted one.
    static std::string Row(int track)
    {
        const Track* t = Session::GetCurrent()->GetTracks()[size_t(track)];
        std::vector<const Region*> regions(t->begin(), t->end());
        std::stable_sort(regions.begin(), regions.end(), [](const Region* a, const Region* b) {
            return a->GetStart() < b->GetStart();
        });
        std::ostringstream out;
        for (const Region* r : regions)
            out << (out.tellp() > 0 ? " " : "") << r->GetStart() << "+" << r->GetLength() << "/" << r->GetFadeIn()
                << "/" << r->GetFadeOut() << (r->IsMuted() ? "m" : "");
        return out.str();
    }

    // The markers of id 3 and up, by time.
    static std::string MarkerTimes()
    {
        std::vector<int> times;
        for (int i = 0; i < int(Markers::Get()->GetCount()); ++i) {
            int id = 0;
            Marker* marker = Markers::Get()->GetAt(i, &id);
            if (marker && marker->GetId() >= 3)
                times.push_back(marker->GetTime());
        }
        std::sort(times.begin(), times.end());
        std::string text;
        for (int time : times)
            text += (text.empty() ? "" : " ") + std::to_string(time);
        return text;
    }

    // The session file's text; the transport position aside (undo of a range moves it there),
    // and the regions of each track, virtual ones with their sub-regions as one block, in one
    // order (the order of a track's list is free).
    std::string Saved()
    {
        const std::string path = dir.File("Saved " + std::to_string(++saves) + ".qstx");
        if (!Session::GetCurrent()->Save(UString(path.c_str()), true, false, false))
            return "<not saved>";
        wxString text;
        wxFFile(wxString::FromUTF8(path.c_str())).ReadAll(&text);
        wxRegEx(" Time=\"[^\"]*\"(.*Samplerate)|(Samplerate[^>]*) Time=\"[^\"]*\"").ReplaceFirst(&text, "\\1\\2");
        std::istringstream in(std::string(text.utf8_str()));
        std::vector<std::string> lines, run;
        std::string out;
        const auto flush = [&] {
            std::sort(run.begin(), run.end());
            for (const std::string& l : run)
                out += l + "\n";
            run.clear();
        };
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("   <Region ", 0) == 0) {
                run.push_back(line);
                continue;
            }
            if (line.rfind("   <VRegion", 0) == 0) {
                std::string block = line;
                const bool closed = line.size() >= 2 && line.compare(line.size() - 2, 2, "/>") == 0;
                for (std::string part; !closed && line.rfind("   </VRegion>", 0) != 0 && std::getline(in, part);) {
                    line = part;
                    block += "\n" + part;
                }
                run.push_back(block);
                continue;
            }
            flush();
            out += line + "\n";
        }
        flush();
        return out;
    }

    // A WAV of the rate and length written by ffmpeg (mono unless channels say otherwise), with a
    // title when one is given.
    std::string WriteTitledWav(const char* name, int rate, int seconds, const char* title = nullptr, int channels = 1)
    {
        const std::string path = dir.File(name);
        wxArrayString args;
        for (const char* arg : { "ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i" })
            args.Add(arg);
        args.Add(wxString::Format("sine=frequency=440:duration=%d:sample_rate=%d", seconds, rate));
        args.Add("-ac");
        args.Add(wxString::Format("%d", channels));
        if (title) {
            args.Add("-metadata");
            args.Add(wxString::FromUTF8(("title=" + std::string(title)).c_str()));
        }
        args.Add(wxString::FromUTF8(path.c_str()));
        std::vector<const wchar_t*> argv;
        for (const wxString& arg : args)
            argv.push_back(arg.wc_str());
        argv.push_back(nullptr);
        EXPECT_EQ(wxExecute(const_cast<wchar_t**>(argv.data()), wxEXEC_SYNC | wxEXEC_NOEVENTS), 0) << path;
        return path;
    }

    // After one operation made one step: undo gives the file of before, redo that of after.
    void ExpectUndoRedo(const std::string& before, size_t stepsBefore, size_t steps = 1)
    {
        ASSERT_EQ(Steps(), stepsBefore + steps);
        const std::string after = Saved();
        EXPECT_NE(after, before);
        for (size_t i = 0; i < steps; ++i)
            EXPECT_TRUE(SendMenu(wxID_UNDO));
        EXPECT_EQ(Saved(), before);
        for (size_t i = 0; i < steps; ++i)
            EXPECT_TRUE(SendMenu(wxID_REDO));
        EXPECT_EQ(Saved(), after);
    }

};

} // namespace TrackViewTest
