// The dark theme from outside: under a dark GTK theme every drawn part of the main window is dark
// (menu bar, toolbar, ruler, track headers, track area, pane captions, transport bar), and when
// the desktop switches between light and dark while the program runs, all of them follow.
#include "ProgramRun.h"
#include "Support/DBusTestBus.h"
#include "Support/ScopedEnv.h"

#include "Foundation/Files/FileHelpers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Points of the parts, on the 1600 x 1000 screen with the window in its first-start place.
const struct Part {
    const char* name;
    int x, y;
} kParts[] = {
    { "menu bar", 300, 20 },
    { "toolbar", 900, 50 },
    { "ruler", 600, 88 },
    { "track header", 60, 150 },
    { "track area", 600, 160 },
    { "empty track area", 600, 400 },
    { "clip library caption", 1400, 92 },
    { "manuscript caption", 1000, 645 },
    { "transport bar", 1200, 935 },
};

// The screen's brightness (mean of the channels) at each part, or an empty list.
std::vector<int> Brightness(ProgramRun& run)
{
    const std::string file = run.Folder().File("screen.png");
    std::remove(file.c_str());
    run.Tool("import -window root '" + file + "' 2>/dev/null");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage screen;
    std::vector<int> values;
    if (!screen.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG) || screen.GetWidth() != 1600)
        return values;
    for (const Part& part : kParts)
        values.push_back(
            (screen.GetRed(part.x, part.y) + screen.GetGreen(part.x, part.y) + screen.GetBlue(part.x, part.y))
            / 3);
    return values;
}

// Waits until every part is dark (or every part light); false when they never all were.
bool AllParts(ProgramRun& run, bool dark, std::string& seen)
{
    return ProgramRun::WaitUntil(
        [&] {
            const std::vector<int> values = Brightness(run);
            seen.clear();
            bool all = !values.empty();
            for (size_t i = 0; i < values.size(); ++i) {
                seen += std::string(kParts[i].name) + " " + std::to_string(values[i]) + "; ";
                all = all && (dark ? values[i] < 100 : values[i] > 150);
            }
            return all;
        },
        20000);
}

bool StartAndWait(ProgramRun& run)
{
    run.SetEnv("QUILLSTONE_RESOURCES", std::string(GetBuildShareFolder()).c_str());
    if (!run.Start({}) || !run.WaitForWindow(ProgramRun::kUntitledTitle))
        return false;
    int x = 0, y = 0, width = 0, height = 0;
    return ProgramRun::WaitUntil(
        [&] { return run.WindowGeometry("Quillstone PRO$", x, y, width, height) && width == 1520; }, 10000);
}

} // namespace

TEST(DarkTheme, ADarkGtkThemeMakesEveryPartDark)
{
    ProgramRun run;
    run.SetEnv("GTK_THEME", "Adwaita:dark");
    ASSERT_TRUE(StartAndWait(run)) << run.Output();
    std::string seen;
    EXPECT_TRUE(AllParts(run, true, seen)) << seen;
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
}

TEST(DarkTheme, TheDesktopsSwitchWhileRunningRedrawsEveryPart)
{
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.GetAddress().c_str());
    DBusTest::Service portal({ "/usr/bin/python3", "-m", "dbusmock", "org.freedesktop.portal.Desktop",
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings" });
    ASSERT_TRUE(portal.IsRunning());
    auto gdbus = [](std::vector<std::string> args) {
        args.insert(args.begin(), { "gdbus", "call", "--session", "--dest" });
        return DBusTest::RunTool(args).output;
    };
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            return gdbus({ "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                       "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.portal.Desktop" })
                == "(true,)";
        },
        10000));
    // The portal answers its colour scheme from a file: 2 prefers light, 1 prefers dark.
    ProgramRun run;
    const std::string scheme = run.Folder().File("scheme.txt");
    std::ofstream(scheme) << "2";
    gdbus({ "org.freedesktop.portal.Desktop", "--object-path", "/org/freedesktop/portal/desktop", "--method",
        "org.freedesktop.DBus.Mock.AddMethod", "org.freedesktop.portal.Settings", "Read", "ss", "v",
        "\"ret = dbus.UInt32(int(open('" + scheme + "').read()), variant_level=1)\"" });
    auto changed = [&](const char* value) {
        std::ofstream(scheme) << value;
        gdbus({ "org.freedesktop.portal.Desktop", "--object-path", "/org/freedesktop/portal/desktop",
            "--method", "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.portal.Settings",
            "SettingChanged", "ssv",
            std::string("[<'org.freedesktop.appearance'>, <'color-scheme'>, <<uint32 ") + value + ">>]" });
    };

    run.SetEnv("DBUS_SESSION_BUS_ADDRESS", bus.GetAddress().c_str());
    ASSERT_TRUE(StartAndWait(run)) << run.Output();
    std::string seen;
    EXPECT_TRUE(AllParts(run, false, seen)) << "light at start: " << seen;
    changed("1");
    EXPECT_TRUE(AllParts(run, true, seen)) << "dark after the switch: " << seen;
    changed("2");
    EXPECT_TRUE(AllParts(run, false, seen)) << "light again: " << seen;
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
