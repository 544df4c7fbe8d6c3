// The real program with a session of three tracks of imported audio, driven from outside with
// xdotool on the run's display and checked through the session it saves: "One" holds region
// "a" over 5..45 s, "Two" region "b" over 60..100 s and "Three" region "c" over 20..60 s (mono
// 8 kHz files of 40 s in the session's audio folder).
#pragma once

#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace TrackViewProgramTest {

// A mono 16-bit WAV at 8 kHz holding a quiet sine.
inline void WriteWav(const std::string& path, int seconds, double hertz)
{
    const uint32_t rate = 8000, frames = rate * uint32_t(seconds), bytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t(int16_t(6000 * std::sin(2 * M_PI * hertz * i / rate))));
}

// "[[h:]m:]s.mmm" in milliseconds; an attribute left out is 0.
inline int ParseTime(const std::string& text)
{
    if (text.empty())
        return 0;
    double total = 0;
    size_t from = 0;
    while (true) {
        const size_t colon = text.find(':', from);
        if (colon == std::string::npos) {
            total = total * 60 + std::stod(text.substr(from));
            break;
        }
        total = total * 60 + std::stod(text.substr(from, colon - from));
        from = colon + 1;
    }
    return int(std::lround(total * 1000));
}

struct SavedRegion {
    std::string track;
    std::string name;
    int start = 0;
    int length = 0;
    double gain = 0;
};

struct SavedSession {
    std::string text;
    std::vector<SavedRegion> regions;
    int playPosition = 0;

    const SavedRegion* Find(const std::string& name) const
    {
        for (const SavedRegion& region : regions)
            if (region.name == name)
                return &region;
        return nullptr;
    }
};

inline std::string Attribute(const std::string& element, const std::string& name)
{
    std::smatch match;
    const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
    return std::regex_search(element, match, pattern) ? match[1].str() : std::string();
}

inline SavedSession ParseSession(const std::string& text)
{
    SavedSession session;
    session.text = text;
    std::string track;
    const std::regex element("<(Session|Track|Region)\\b[^>]*>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[1].str(), whole = (*it)[0].str();
        if (tag == "Session") {
            const std::string time = Attribute(whole, "Time");
            session.playPosition = time.empty() ? 0 : ParseTime(time);
        } else if (tag == "Track") {
            track = Attribute(whole, "Name");
        } else {
            SavedRegion region;
            region.track = track;
            region.name = Attribute(whole, "Name");
            region.start = ParseTime(Attribute(whole, "Start"));
            region.length = ParseTime(Attribute(whole, "Length"));
            const std::string gain = Attribute(whole, "Gain");
            region.gain = gain.empty() ? 0 : std::stod(gain);
            session.regions.push_back(region);
        }
    }
    return session;
}

class TrackViewProgram {
public:
    static constexpr const char* kTitle = "three - Quillstone PRO";

    TrackViewProgram()
    {
        // The file chooser's icons are found through the shared MIME database.
        run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/share").c_str());
    }

    // Writes the session and its audio, starts the program on it and waits for its window,
    // the pointer over the track view so that the keys go to it.
    bool Open()
    {
        const std::string folder = run.Folder().File("three Files");
        std::filesystem::create_directories(folder);
        WriteWav(folder + "/a.wav", 40, 440);
        WriteWav(folder + "/b.wav", 40, 660);
        WriteWav(folder + "/c.wav", 40, 330);
        m_session = run.Folder().File("three.qstx");
        std::ofstream(m_session)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Session Version=\"Quillstone PRO 0.01.2600\" Samplerate=\"8000\">\n"
               " <AudioPool Path=\"three Files\" Location=\""
            << run.Folder().Path()
            << "\">\n"
               "  <File Id=\"1\" Name=\"a.wav\" Duration=\"40.000\"/>\n"
               "  <File Id=\"2\" Name=\"b.wav\" Duration=\"40.000\"/>\n"
               "  <File Id=\"3\" Name=\"c.wav\" Duration=\"40.000\"/>\n"
               " </AudioPool>\n"
               " <Tracks>\n"
               "  <Track Name=\"One\"><Region Ref=\"1\" Name=\"a\" Start=\"05.000\" Length=\"40.000\"/></Track>\n"
               "  <Track Name=\"Two\"><Region Ref=\"2\" Name=\"b\" Start=\"01:00.000\" Length=\"40.000\"/></Track>\n"
               "  <Track Name=\"Three\"><Region Ref=\"3\" Name=\"c\" Start=\"20.000\" Length=\"40.000\"/></Track>\n"
               " </Tracks>\n"
               " <Markers/>\n"
               "</Session>\n";
        if (!run.Start({ m_session }) || !run.WaitForWindow(kTitle))
            return false;
        if (!run.WindowGeometry("^three - Quillstone PRO$", m_x, m_y, m_width, m_height))
            return false;
        // Below the three rows, inside the view.
        MovePointer(700, 450);
        return true;
    }

    // Moves the pointer to a point of the main window.
    void MovePointer(int x, int y)
    {
        run.Tool("xdotool mousemove " + std::to_string(m_x + x) + " " + std::to_string(m_y + y));
    }

    // Presses the keys (xdotool's names, each a combination such as "ctrl+shift+Up") in turn.
    void Keys(const std::string& keys) { run.Tool("xdotool key --delay 40 " + keys); }

    // Saves the session with Ctrl+S and reads it back once the program has written it.
    SavedSession Save()
    {
        std::error_code error;
        const auto before = std::filesystem::last_write_time(m_session, error);
        Keys("ctrl+s");
        ProgramRun::WaitUntil(
            [&] {
                std::error_code e;
                return std::filesystem::last_write_time(m_session, e) != before && !e;
            },
            10000);
        // The rename that replaces the file is the last step of the save.
        return ParseSession(ProgramRun::ReadFile(m_session));
    }

    // The whole screen as ImageMagick's import grabs it; not ok when the grab failed.
    wxImage Grab()
    {
        const std::string file = run.Folder().File("screen.png");
        std::remove(file.c_str());
        run.Tool("import -window root '" + file + "' 2>/dev/null");
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage image;
        if (std::ifstream(file).good())
            image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
        return image;
    }

    // Whether a visible window of that name shows.
    bool Shows(const std::string& name)
    {
        for (const std::string& shown : run.VisibleWindowNames())
            if (shown == name)
                return true;
        return false;
    }

    // Ends the program; true when it ended by itself with the sanitizers silent.
    bool Quit()
    {
        return run.Signal(SIGTERM) && run.Wait() == 0 && !run.SanitizerReported();
    }

    const std::string& SessionPath() const { return m_session; }
    int WindowX() const { return m_x; }
    int WindowY() const { return m_y; }

    ProgramRun run;

private:
    std::string m_session;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

} // namespace TrackViewProgramTest
