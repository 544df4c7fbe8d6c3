// The markup designer program from outside: started on a display of its own with a document
// folder as its working folder, driven by xdotool (keys, typing, the clipboard, menus), checked by
// the window titles and geometry, the screen's pixels and the files it writes.
#include "ProgramRun.h"

#include "ObjectModel/Elements/Element.h"
#include "UI/Controls/Markup/BamlReader.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Visuals/Graphics/SVGElement.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string Escaped(const std::string& title)
{
    std::string out = "^";
    for (char c : title) {
        if (c == '.' || c == '(' || c == ')' || c == '*' || c == '+' || c == '?' || c == '[' || c == ']')
            out += '\\';
        out += c;
    }
    return out + "$";
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The element dump of markup text or binary markup, as the designer shows it; an SVG tree
// cleaned as the designer cleans it when asked.
std::string Dump(const std::string& bytes, bool sanitize = false)
{
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    N::Ref<N::Element> root;
    if (!bytes.empty() && bytes[0] == '1') {
        BamlReader reader(&stream);
        root = N::Ref<N::Element>::Share(reader.GetRoot());
    } else {
        XamlParser parser;
        if (parser.ParseStream(stream))
            root = N::Ref<N::Element>::Share(parser.GetRoot());
    }
    if (sanitize && root)
        SVGElement::Sanitize(root.get());
    UString text;
    if (root)
        N::Element::DumpXml(root.get(), text, 0);
    return text.c_str();
}

class Designer {
public:
    Designer()
    {
        std::filesystem::create_directories(Documents());
        // The file chooser's icons are found through the shared MIME database.
        run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/share").c_str());
    }
    ~Designer()
    {
        Unfreeze();
        EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    }

    ProgramRun run;

    std::string Documents() const { return run.Folder().File("doc"); }
    std::string Doc(const std::string& name) const { return Documents() + "/" + name; }
    std::string Home(const std::string& name) const { return run.Folder().File(name); }

    // Starts the designer in the document folder; waits for its window of that title.
    bool Start(const std::vector<std::string>& args, const std::string& title)
    {
        std::vector<std::string> argv { "-c", "cd \"$0\" && exec \"$@\"", Documents(), QS_PROGRAM };
        argv.insert(argv.end(), args.begin(), args.end());
        if (!run.StartProgram("/bin/sh", argv))
            return false;
        if (!run.WaitForWindow(title))
            return false;
        m_window
            = Trimmed(run.Tool("xdotool search --onlyvisible --name '" + Escaped(title) + "' | head -1"));
        return !m_window.empty() && run.WindowGeometry(Escaped(title), m_x, m_y, m_width, m_height);
    }

    // Keys to the designer window (xdotool key names).
    void Keys(const std::string& keys)
    {
        run.Tool("xdotool windowfocus --sync " + m_window + " key --clearmodifiers --delay 40 " + keys);
    }
    void Type(const std::string& text)
    {
        run.Tool("xdotool windowfocus --sync " + m_window + " type --delay 40 '" + text + "'");
    }
    // Clicks into the editor and replaces its whole text (through the clipboard).
    void ReplaceText(const std::string& text)
    {
        ClickEditor();
        Keys("ctrl+a");
        PasteInEditor(text);
    }
    // The editor is a multi-line text view: it asks for the clipboard's kinds of data, then for the
    // text.
    void PasteInEditor(const std::string& text) { run.Paste(text, 2); }
    void ClickEditor()
    {
        // Two moves: a synchronous move to where the pointer already is would wait for nothing.
        run.Tool("xdotool mousemove --sync " + std::to_string(m_x + 210) + " " + std::to_string(m_y + 410)
            + " mousemove --sync " + std::to_string(m_x + 200) + " " + std::to_string(m_y + 400) + " click 1");
    }
    // The colour of a screen pixel as "RRGGBB".
    std::string Pixel(int x, int y)
    {
        const std::string text = run.Tool("import -window root -crop 1x1+" + std::to_string(x) + "+"
            + std::to_string(y) + " -depth 8 txt:- 2>/dev/null | tail -1");
        const size_t hash = text.find('#');
        return hash == std::string::npos ? std::string() : text.substr(hash + 1, 6);
    }
    // A point inside the embedded preview (the right half).
    int PreviewX() const { return m_x + m_width - 100; }
    int PreviewY() const { return m_y + 120; }
    bool WaitForPreview(const std::string& colour)
    {
        return ProgramRun::WaitUntil([&] { return Pixel(PreviewX(), PreviewY()) == colour; }, 30000);
    }
    bool WaitForFile(const std::string& path, const std::string& text, int timeoutMs = 20000)
    {
        return ProgramRun::WaitUntil([&] { return ProgramRun::ReadFile(path) == text; }, timeoutMs);
    }
    // Ctrl+S, and again every five seconds while the file does not hold the text (30 s at most):
    // on a loaded machine a Ctrl+S sent right after a save chooser closed once went unanswered.
    // Another save writes the same text.
    bool SaveUntilFile(const std::string& path, const std::string& text)
    {
        for (int round = 0; round < 6; ++round) {
            Keys("ctrl+s");
            if (WaitForFile(path, text, 5000))
                return true;
        }
        return false;
    }
    // Waits for a message box of the program (the log's error window) and closes it.
    bool DismissMessage()
    {
        std::string id;
        const bool shown = ProgramRun::WaitUntil(
            [&] {
                id = Trimmed(
                    run.Tool("xdotool search --onlyvisible --name '(Error|Warning)$' 2>/dev/null | head -1"));
                return !id.empty();
            },
            30000);
        if (shown)
            run.Tool("xdotool windowfocus --sync " + id + " key Return");
        return shown
            && ProgramRun::WaitUntil(
                [&] {
                    return Trimmed(
                        run.Tool("xdotool search --onlyvisible --name '(Error|Warning)$' 2>/dev/null"))
                        .empty();
                },
                30000);
    }
    std::string Title() { return Trimmed(run.Tool("xdotool getwindowname " + m_window)); }

    // Gives the chooser of that title the keys, then the text (typed, or pasted), and presses
    // Return for as long as the chooser stays open: its fields ignore a Return while they are
    // still looking the text up. A Return pressed as the chooser closes must reach nobody (one
    // reached the editor and the saved text began with a blank line): each is pressed only while
    // the display's focus is on the chooser, and the pointer rests off the designer's window, where
    // the keyboard goes when the focus falls back to the screen (no window manager).
    bool EnterInChooser(const std::string& title, const std::string& keys, const std::string& text, bool paste)
    {
        if (!run.WaitForWindow(title))
            return false;
        const std::string pattern = "'" + Escaped(title) + "'";
        const std::string chooser
            = Trimmed(run.Tool("xdotool search --onlyvisible --name " + pattern + " | head -1"));
        if (m_x + m_width < 1598 || m_y + m_height < 998)
            run.Tool("xdotool mousemove 1599 999");
        run.Tool("xdotool windowfocus --sync " + chooser + " key --clearmodifiers " + keys);
        if (paste)
            run.Paste(text);
        else
            run.Tool("xdotool windowfocus --sync " + chooser + " type --delay 40 '" + text + "'");
        return ProgramRun::WaitUntil(
            [&] {
                if (Trimmed(run.Tool("xdotool search --onlyvisible --name " + pattern)).empty())
                    return true;
                run.Tool("if [ \"$(xdotool getwindowfocus 2>/dev/null)\" = " + chooser
                    + " ]; then xdotool key --clearmodifiers Return; else xdotool windowfocus --sync " + chooser
                    + " 2>/dev/null; fi; sleep 0.5");
                return false;
            },
            30000);
    }
    // The save chooser's name field gets the keys through its mnemonic (no name may be proposed).
    bool SaveInChooser(const std::string& title, const std::string& name)
    {
        return EnterInChooser(title, "alt+n ctrl+a", name, false);
    }
    // The open chooser's location field (Ctrl+L) gets the path by a paste: typed keys can be
    // dropped on a loaded machine.
    bool OpenInChooser(const std::string& title, const std::string& path)
    {
        return EnterInChooser(title, "ctrl+l ctrl+a", path, true);
    }

    // Makes the document folder refuse new names (also for root), and undoes it.
    bool Freeze()
    {
        m_frozen = std::system(("chattr +i '" + Documents() + "' 2>/dev/null").c_str()) == 0;
        if (!m_frozen)
            std::filesystem::permissions(
                Documents(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const std::string probe = Doc("probe");
        const bool refused = !std::ofstream(probe).is_open();
        std::filesystem::remove(probe);
        return refused;
    }
    void Unfreeze()
    {
        if (m_frozen)
            std::system(("chattr -i '" + Documents() + "' 2>/dev/null").c_str());
        m_frozen = false;
        std::error_code ignored;
        std::filesystem::permissions(Documents(), std::filesystem::perms::owner_all, ignored);
    }

    std::string m_window;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;

private:
    bool m_frozen = false;
};

const char* const kBlue = "<Grid Background=\"#FF2060C0\">\n  <Border Width=\"200\" Height=\"100\" "
                          "Background=\"#FFE04020\"/>\n</Grid>\n";

} // namespace

// A document named on the command line shows its text, its title and its preview; the same name
// in capitals opens nothing.
TEST(DesignerProgram, OpensTheFileNamedOnTheCommandLine)
{
    {
        Designer designer;
        WriteFile(designer.Doc("a.xaml"), kBlue);
        ASSERT_TRUE(designer.Start({ "a.xaml" }, "a.xaml - QuillyPad")) << designer.run.Output();
        EXPECT_TRUE(designer.WaitForPreview("2060C0"))
            << designer.Pixel(designer.PreviewX(), designer.PreviewY());
        // The editor holds the file's text: what is typed at its end is saved after it.
        designer.ClickEditor();
        designer.Keys("ctrl+End");
        designer.PasteInEditor("<!--x-->");
        designer.Keys("ctrl+s");
        EXPECT_TRUE(designer.WaitForFile(designer.Doc("a.xaml"), std::string(kBlue) + "<!--x-->"))
            << ProgramRun::ReadFile(designer.Doc("a.xaml"));
        // The file went into the recent files.
        EXPECT_NE(ProgramRun::ReadFile(designer.Home(".UI Designer")).find(designer.Doc("a.xaml")),
            std::string::npos);
        EXPECT_FALSE(designer.run.SanitizerReported()) << designer.run.Output();
    }
    {
        Designer designer;
        WriteFile(designer.Doc("A.XAML"), kBlue);
        ASSERT_TRUE(designer.Start({ "A.XAML" }, "QuillyPad")) << designer.run.Output();
        EXPECT_EQ(designer.Title(), "QuillyPad");
        EXPECT_NE(designer.Pixel(designer.PreviewX(), designer.PreviewY()), "2060C0");
        EXPECT_EQ(ProgramRun::ReadFile(designer.Home(".UI Designer")).find("A.XAML"), std::string::npos);
    }
}

// Return keeps the indent of the line above and closes a start tag just typed; on the first line
// it is a bare line feed.
TEST(DesignerProgram, ReturnIndentsAndClosesTheStartTag)
{
    Designer designer;
    WriteFile(designer.Doc("k.xaml"), "<Grid/>\n");
    ASSERT_TRUE(designer.Start({ "k.xaml" }, "k.xaml - QuillyPad")) << designer.run.Output();
    designer.ClickEditor();
    designer.Keys("ctrl+a Delete");
    designer.Type("<Root>");
    designer.Keys("Return");
    designer.Type("    <Grid>");
    designer.Keys("Return");
    designer.Type("@");
    designer.Keys("ctrl+s");
    EXPECT_TRUE(designer.WaitForFile(designer.Doc("k.xaml"), "<Root>\n    <Grid>\n      @\n    </Grid>"))
        << ProgramRun::ReadFile(designer.Doc("k.xaml"));
}

// Tab and Shift+Tab on one line and over several: the text after the key, then the text once the
// selection left by the key is typed over with "@".
TEST(DesignerProgram, TabAndShiftTab)
{
    struct Case {
        const char* text;
        const char* moves; // from the start of the text
        const char* key;
        const char* after;
        const char* typedOver;
    };
    const Case cases[] = {
        { "ab", "", "Tab", "  ab", "  @ab" }, // even column: two blanks
        { "ab", "Right", "Tab", "a b", "a @b" }, // odd column: one blank
        { "    ab", "Right Right Right Right", "shift+Tab", "  ab", "  @ab" }, // two removed
        { "   ab", "Right Right Right", "shift+Tab", "  ab", "  @ab" }, // odd column: one removed
        { "ab", "", "shift+Tab", "ab", "@ab" }, // nothing to remove
        { "a\nb\nc", "shift+Down shift+Down", "Tab", "  a\n  b\nc", "@c" }, // up to the line before c2 = 0
        { "  a\n b\nc", "shift+Down shift+Down", "shift+Tab", "a\nb\nc", "@c" },
        { "a\nb", "shift+ctrl+End", "Tab", "  a\n  b", "@" }, // the last line has no line feed
    };
    Designer designer;
    WriteFile(designer.Doc("t.xaml"), "<Grid/>\n");
    ASSERT_TRUE(designer.Start({ "t.xaml" }, "t.xaml - QuillyPad")) << designer.run.Output();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " on \"" + c.text + "\" after \"" + c.moves + "\"");
        designer.ReplaceText(c.text);
        designer.Keys(std::string("ctrl+Home ") + c.moves + " " + c.key + " ctrl+s");
        EXPECT_TRUE(designer.WaitForFile(designer.Doc("t.xaml"), c.after))
            << ProgramRun::ReadFile(designer.Doc("t.xaml"));
        designer.Type("@");
        designer.Keys("ctrl+s");
        EXPECT_TRUE(designer.WaitForFile(designer.Doc("t.xaml"), c.typedOver))
            << ProgramRun::ReadFile(designer.Doc("t.xaml"));
    }
}

// Apply writes plain quotes and "--" in place of the typographic ones and previews the result.
TEST(DesignerProgram, ApplyWritesPlainQuotesAndPreviews)
{
    Designer designer;
    WriteFile(designer.Doc("q.xaml"), kBlue);
    ASSERT_TRUE(designer.Start({ "q.xaml" }, "q.xaml - QuillyPad")) << designer.run.Output();
    ASSERT_TRUE(designer.WaitForPreview("2060C0"));
    designer.ReplaceText(
        "<Grid Background=\u201C#FF10A040\u201D>\r\n  <TextBlock Text=\u201Ca\u2014b\u201D/>\r\n</Grid>");
    designer.Keys("ctrl+e");
    const std::string expected = "<Grid Background=\"#FF10A040\">\n  <TextBlock Text=\"a--b\"/>\n</Grid>";
    EXPECT_TRUE(designer.WaitForFile(designer.Doc("q.xaml"), expected))
        << ProgramRun::ReadFile(designer.Doc("q.xaml"));
    EXPECT_TRUE(designer.WaitForPreview("10A040"))
        << designer.Pixel(designer.PreviewX(), designer.PreviewY());
}

// Save as "x.baml" writes binary markup of the text's tree; the document path becomes "x.xaml";
// opening the binary file shows its dump in the editor.
TEST(DesignerProgram, SaveAsBinaryAndOpenIt)
{
    Designer designer;
    WriteFile(designer.Doc("a.xaml"), kBlue);
    ASSERT_TRUE(designer.Start({ "a.xaml" }, "a.xaml - QuillyPad")) << designer.run.Output();
    designer.Keys("ctrl+shift+s");
    ASSERT_TRUE(designer.SaveInChooser("Save layout as", "x.baml")) << designer.run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(designer.Doc("x.baml")); }, 30000))
        << designer.run.Output();
    const std::string binary = ProgramRun::ReadFile(designer.Doc("x.baml"));
    ASSERT_GE(binary.size(), 4u);
    EXPECT_EQ(binary.substr(0, 4), "1lmb");
    EXPECT_EQ(Dump(binary), Dump(kBlue));
    EXPECT_FALSE(Dump(binary).empty());
    // The document path is the text twin now: Save writes the editor's text there.
    EXPECT_FALSE(std::filesystem::exists(designer.Doc("x.xaml")));
    EXPECT_TRUE(designer.SaveUntilFile(designer.Doc("x.xaml"), kBlue))
        << ProgramRun::ReadFile(designer.Doc("x.xaml"));
    designer.Keys("ctrl+q");
    EXPECT_EQ(designer.run.Wait(), 0);

    // Opened by name, the binary file shows its dump; Save writes that dump to the text twin.
    std::filesystem::remove(designer.Doc("x.xaml"));
    ASSERT_TRUE(designer.Start({ "x.baml" }, "x.baml - QuillyPad")) << designer.run.Output();
    EXPECT_TRUE(designer.WaitForPreview("2060C0"));
    designer.Keys("ctrl+s");
    EXPECT_TRUE(designer.WaitForFile(designer.Doc("x.xaml"), Dump(binary)))
        << ProgramRun::ReadFile(designer.Doc("x.xaml"));
    EXPECT_EQ(ProgramRun::ReadFile(designer.Doc("x.baml")), binary);

    // Text that does not read back writes no binary file (the last tree is not written in its
    // place): the parse error is shown.
    designer.ReplaceText("<Grid><Border></Grid>");
    designer.Keys("ctrl+shift+s");
    ASSERT_TRUE(designer.SaveInChooser("Save layout as", "y.baml")) << designer.run.Output();
    EXPECT_TRUE(designer.DismissMessage()) << designer.run.Output();
    EXPECT_NE(designer.run.ProgramOutput().find(
                  "error: OpenDocument: Failed to parse resource: '" + designer.Doc("x.xaml") + "'"),
        std::string::npos)
        << designer.run.Output();
    EXPECT_FALSE(std::filesystem::exists(designer.Doc("y.baml")));
    EXPECT_EQ(ProgramRun::ReadFile(designer.Doc("x.baml")), binary);
}

// Reload reads the document file again into the preview and the editor.
TEST(DesignerProgram, ReloadReadsTheFileAgain)
{
    Designer designer;
    WriteFile(designer.Doc("a.xaml"), kBlue);
    ASSERT_TRUE(designer.Start({ "a.xaml" }, "a.xaml - QuillyPad")) << designer.run.Output();
    ASSERT_TRUE(designer.WaitForPreview("2060C0"));
    const std::string green = "<Grid Background=\"#FF10A040\"/>\n";
    WriteFile(designer.Doc("a.xaml"), green);
    designer.Keys("ctrl+r");
    EXPECT_TRUE(designer.WaitForPreview("10A040"));
    // The editor holds the new text: Save writes it back as it is, with what is typed after it.
    designer.ClickEditor();
    designer.Keys("ctrl+End");
    designer.PasteInEditor("<!--r-->");
    designer.Keys("ctrl+s");
    EXPECT_TRUE(designer.WaitForFile(designer.Doc("a.xaml"), green + "<!--r-->"))
        << ProgramRun::ReadFile(designer.Doc("a.xaml"));
}

// Apply in a window opens a preview window of 1024 x 768 for a root without a size.
TEST(DesignerProgram, ApplyInAWindowOpensAPreviewWindow)
{
    Designer designer;
    WriteFile(designer.Doc("w.xaml"), "<Grid Background=\"#FF803060\"/>");
    ASSERT_TRUE(designer.Start({ "w.xaml" }, "w.xaml - QuillyPad")) << designer.run.Output();
    designer.Keys("ctrl+shift+e");
    bool found = false;
    ProgramRun::WaitUntil(
        [&] {
            const std::string ids
                = designer.run.Tool("xdotool search --onlyvisible --name '^w\\.xaml - QuillyPad$'");
            std::istringstream list(ids);
            std::string id;
            while (list >> id) {
                const std::string shape = designer.run.Tool("xdotool getwindowgeometry " + id);
                if (shape.find("Position: 100,60") != std::string::npos
                    && shape.find("Geometry: 1024x768") != std::string::npos)
                    found = true;
            }
            return found;
        },
        30000);
    EXPECT_TRUE(found) << designer.run.Tool(
        "xdotool search --onlyvisible --name 'QuillyPad' getwindowgeometry %@");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return designer.Pixel(600, 400) == "803060"; }, 30000))
        << designer.Pixel(600, 400);
}

// A file of another first byte, text that does not parse and a root with nothing to show give
// their messages and leave the preview, the title and the recent files alone.
TEST(DesignerProgram, BadDocumentsLeaveThePreview)
{
    Designer designer;
    WriteFile(designer.Doc("a.xaml"), kBlue);
    ASSERT_TRUE(designer.Start({ "a.xaml" }, "a.xaml - QuillyPad")) << designer.run.Output();
    ASSERT_TRUE(designer.WaitForPreview("2060C0"));
    const std::string history = ProgramRun::ReadFile(designer.Home(".UI Designer"));
    const std::string path = designer.Doc("a.xaml");
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        { "not markup",
            { "warning: OpenDocument: Error: resource is not XML or binary XML.",
                "error: OpenDocument: Failed to parse resource: '" + path + "'" } },
        { "<Grid><Border></Grid>", { "error: OpenDocument: Failed to parse resource: '" + path + "'" } },
        { "<SolidColorBrush Color=\"#FF00FF00\"/>",
            { "error: OpenDocument: Failed to open document. Child of root element is not "
              "FrameworkElementType." } },
    };
    // A document on the other side of the preview changes the title and the history: the next
    // case then starts from it.
    WriteFile(designer.Doc("b.xaml"), kBlue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t before = designer.run.ProgramOutput().size();
        designer.ReplaceText(c.text);
        designer.Keys("ctrl+e");
        EXPECT_TRUE(designer.WaitForFile(path, c.text));
        EXPECT_TRUE(designer.DismissMessage()) << designer.run.Output();
        const std::string output = designer.run.ProgramOutput().substr(before);
        for (const std::string& message : c.messages)
            EXPECT_NE(output.find(message), std::string::npos) << output;
        EXPECT_EQ(designer.Title(), "a.xaml - QuillyPad");
        EXPECT_EQ(designer.Pixel(designer.PreviewX(), designer.PreviewY()), "2060C0");
        EXPECT_EQ(ProgramRun::ReadFile(designer.Home(".UI Designer")), history);
    }
    EXPECT_FALSE(designer.run.SanitizerReported()) << designer.run.Output();
}

// Closing writes "FramePos" and the history; the next start takes the window's place from it and
// lists the file under the recent files. Save without a document path writes nothing.
TEST(DesignerProgram, PlaceAndRecentFilesOutliveTheProgram)
{
    Designer designer;
    WriteFile(designer.Doc("a.xaml"), kBlue);
    ASSERT_TRUE(designer.Start({ "a.xaml" }, "a.xaml - QuillyPad")) << designer.run.Output();
    designer.Keys("ctrl+q");
    ASSERT_EQ(designer.run.Wait(), 0) << designer.run.Output();
    const std::string place = ProgramRun::ReadFile(designer.Home(".QuillyPad"));
    std::smatch numbers;
    EXPECT_TRUE(std::regex_search(
        place, numbers, std::regex("FramePos=(-?\\d+), (-?\\d+), (\\d+), (\\d+), 0, (\\d+)\n")))
        << place;
    EXPECT_NE(ProgramRun::ReadFile(designer.Home(".UI Designer")).find("file1=" + designer.Doc("a.xaml")),
        std::string::npos);

    WriteFile(designer.Home(".QuillyPad"), "FramePos=40, 30, 900, 700, 0, 300\n");
    ASSERT_TRUE(designer.Start({}, "QuillyPad")) << designer.run.Output();
    EXPECT_EQ(designer.m_x, 40);
    EXPECT_EQ(designer.m_y, 30);
    EXPECT_EQ(designer.m_width, 900);
    EXPECT_EQ(designer.m_height, 700);
    // No document path: Save writes nothing anywhere.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(designer.Documents()))
            names.push_back(entry.path().string());
        return names;
    };
    const std::vector<std::string> before = listing();
    designer.ClickEditor();
    designer.Type("abc");
    designer.Keys("ctrl+s");
    // The first recent file, through the menus.
    designer.Keys("F10 Down Down Down Down Down Right Return");
    EXPECT_TRUE(designer.run.WaitForWindow("a.xaml - QuillyPad")) << designer.run.Output();
    EXPECT_EQ(listing(), before);
    designer.Keys("ctrl+q");
    EXPECT_EQ(designer.run.Wait(), 0);
    EXPECT_NE(ProgramRun::ReadFile(designer.Home(".QuillyPad")).find("FramePos=40, 30, 900, 700, 0, 300\n"),
        std::string::npos)
        << ProgramRun::ReadFile(designer.Home(".QuillyPad"));
}

// A save into a folder that takes no new file leaves the old file as it was.
TEST(DesignerProgram, FailedSaveKeepsTheOldFile)
{
    Designer designer;
    WriteFile(designer.Doc("a.xaml"), kBlue);
    ASSERT_TRUE(designer.Start({ "a.xaml" }, "a.xaml - QuillyPad")) << designer.run.Output();
    designer.ReplaceText("<Grid Background=\"#FF10A040\"/>");
    if (!designer.Freeze())
        GTEST_SKIP() << "the folder still takes new files";
    // Save and Apply both fail to write: the toolkit's message says so, and Apply reads the old
    // file back (its message ends the command).
    designer.Keys("ctrl+s");
    EXPECT_TRUE(designer.DismissMessage()) << designer.run.Output();
    designer.Keys("ctrl+e");
    EXPECT_TRUE(designer.DismissMessage()) << designer.run.Output();
    EXPECT_EQ(designer.Pixel(designer.PreviewX(), designer.PreviewY()), "2060C0");
    EXPECT_EQ(ProgramRun::ReadFile(designer.Doc("a.xaml")), kBlue);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(designer.Documents()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "a.xaml" });
    // Once the folder takes files again, the same Save writes.
    designer.Unfreeze();
    designer.Keys("ctrl+s");
    EXPECT_TRUE(designer.WaitForFile(designer.Doc("a.xaml"), "<Grid Background=\"#FF10A040\"/>"));
}

// Open from resource: "MainLayout" is no resource, which the log says; the editor shows the
// dump of the root it still has, and the document path is the designer's file in the documents
// folder, where Save then writes. Without a root the path stays unset.
TEST(DesignerProgram, OpenFromResource)
{
    Designer designer;
    WriteFile(designer.Doc("a.xaml"), kBlue);
    ASSERT_TRUE(designer.Start({ "a.xaml" }, "a.xaml - QuillyPad")) << designer.run.Output();
    designer.Keys("ctrl+shift+o");
    EXPECT_TRUE(designer.DismissMessage()) << designer.run.Output();
    EXPECT_NE(designer.run.ProgramOutput().find("error: OpenDocument: Failed to open resource 'MainLayout'"),
        std::string::npos)
        << designer.run.Output();
    designer.Keys("ctrl+s");
    const std::string saved = designer.Home("Documents/XAML/QuillyPad.xaml");
    EXPECT_TRUE(designer.WaitForFile(saved, Dump(kBlue))) << ProgramRun::ReadFile(saved);
    designer.Keys("ctrl+q");
    EXPECT_EQ(designer.run.Wait(), 0);

    std::filesystem::remove_all(designer.Home("Documents"));
    std::filesystem::remove(designer.Home(".UI Designer"));
    ASSERT_TRUE(designer.Start({}, "QuillyPad")) << designer.run.Output();
    const size_t before = designer.run.ProgramOutput().size();
    designer.Keys("ctrl+shift+o");
    EXPECT_TRUE(designer.DismissMessage()) << designer.run.Output();
    EXPECT_NE(designer.run.ProgramOutput().find(
                  "error: OnOpenFromResource: Failed to open from resource. Root is not "
                  "FrameworkElementType or SVGElementType.",
                  before),
        std::string::npos)
        << designer.run.Output();
    // The editor says there is no root; Save has no path to write to.
    designer.Keys("ctrl+s ctrl+shift+e");
    EXPECT_TRUE(designer.DismissMessage()) << designer.run.Output();
    EXPECT_FALSE(std::filesystem::exists(designer.Home("Documents")));
}

// The open command's chooser, the help and about boxes, the themes and full screen.
TEST(DesignerProgram, ChooserBoxesThemesAndFullScreen)
{
    Designer designer;
    WriteFile(designer.Doc("t.xaml"),
        "<Grid Background=\"{StaticResource SystemColorWindowColor}\">\n"
        "  <Border Width=\"200\" Height=\"100\" Background=\"#FFE04020\"/>\n</Grid>\n");
    ASSERT_TRUE(designer.Start({}, "QuillyPad")) << designer.run.Output();
    designer.Keys("ctrl+o");
    ASSERT_TRUE(designer.OpenInChooser("Select a file", designer.Doc("t.xaml"))) << designer.run.Output();
    ASSERT_TRUE(designer.run.WaitForWindow("t.xaml - QuillyPad")) << designer.run.Output();
    EXPECT_TRUE(designer.WaitForPreview("FFFFFF"));

    designer.Keys("ctrl+2");
    EXPECT_TRUE(designer.WaitForPreview("202020"))
        << designer.Pixel(designer.PreviewX(), designer.PreviewY());
    designer.Keys("ctrl+1");
    EXPECT_TRUE(designer.WaitForPreview("FFFFFF"))
        << designer.Pixel(designer.PreviewX(), designer.PreviewY());

    for (const char* key : { "F1", "alt+h Down Down Return" }) {
        SCOPED_TRACE(key);
        designer.Keys(key);
        ASSERT_TRUE(designer.run.WaitForWindow("Quilly")) << designer.run.Output();
        const std::string box
            = Trimmed(designer.run.Tool("xdotool search --onlyvisible --name '^Quilly$' | head -1"));
        designer.run.Tool("xdotool windowfocus --sync " + box + " key Return");
        EXPECT_TRUE(ProgramRun::WaitUntil(
            [&] {
                return Trimmed(designer.run.Tool("xdotool search --onlyvisible --name '^Quilly$'")).empty();
            },
            30000));
    }

    designer.Keys("F11");
    int x = 0, y = 0, width = 0, height = 0;
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            return designer.run.WindowGeometry("^t\\.xaml - QuillyPad$", x, y, width, height) && width >= 1600
                && height >= 1000;
        },
        30000))
        << width << " x " << height;
    designer.Keys("F11");
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            return designer.run.WindowGeometry("^t\\.xaml - QuillyPad$", x, y, width, height)
                && width == designer.m_width && height == designer.m_height;
        },
        30000))
        << width << " x " << height;
}

// The first idle reads the document file again as text: a byte-order mark chooses the encoding,
// else UTF-8, else ISO-8859-1; line ends become line feeds. Save writes it as UTF-8.
TEST(DesignerProgram, FirstIdleReadsTheDocumentText)
{
    struct Case {
        std::string bytes;
        std::string saved;
    };
    const Case cases[] = {
        { "\xEF\xBB\xBF<Grid Background=\"#FF2060C0\" Tag=\"caf\xC3\xA9\"/>\r\n",
            "<Grid Background=\"#FF2060C0\" Tag=\"caf\xC3\xA9\"/>\n" },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Grid Background=\"#FF2060C0\" "
          "Tag=\"caf\xE9\"/>\r\n",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Grid Background=\"#FF2060C0\" "
            "Tag=\"caf\xC3\xA9\"/>\n" },
    };
    for (const Case& c : cases) {
        Designer designer;
        WriteFile(designer.Doc("e.xaml"), c.bytes);
        ASSERT_TRUE(designer.Start({ "e.xaml" }, "e.xaml - QuillyPad")) << designer.run.Output();
        EXPECT_TRUE(designer.WaitForPreview("2060C0"));
        designer.Keys("ctrl+s");
        EXPECT_TRUE(designer.WaitForFile(designer.Doc("e.xaml"), c.saved))
            << ProgramRun::ReadFile(designer.Doc("e.xaml"));
    }
}

// The SVG form of Save as: the document shows as a picture, and ".bsvg" writes binary markup of
// the cleaned SVG tree; the document path becomes the ".svg" twin.
TEST(DesignerProgram, SaveSvgAsBinary)
{
    const std::string svg
        = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">\n"
          "  <title>t</title>\n  <rect x=\"0\" y=\"0\" width=\"200\" height=\"200\" fill=\"#10A040\"/>\n"
          "</svg>\n";
    Designer designer;
    WriteFile(designer.Doc("s.svg"), svg);
    ASSERT_TRUE(designer.Start({ "s.svg" }, "s.svg - QuillyPad")) << designer.run.Output();
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            return designer.Pixel(designer.m_x + designer.m_width - 300, designer.m_y + designer.m_height / 2)
                == "10A040";
        },
        30000));
    designer.Keys("ctrl+shift+s");
    ASSERT_TRUE(designer.SaveInChooser("Save SVG as", "x.bsvg")) << designer.run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(designer.Doc("x.bsvg")); }, 30000))
        << designer.run.Output();
    const std::string binary = ProgramRun::ReadFile(designer.Doc("x.bsvg"));
    ASSERT_GE(binary.size(), 4u);
    EXPECT_EQ(binary.substr(0, 4), "1lmb");
    EXPECT_EQ(Dump(binary), Dump(svg, true));
    EXPECT_EQ(Dump(binary).find("title"), std::string::npos) << Dump(binary);
    EXPECT_TRUE(designer.SaveUntilFile(designer.Doc("x.svg"), svg))
        << ProgramRun::ReadFile(designer.Doc("x.svg"));
}
