// The host window run for real, driven from outside: show puts the frame on screen, outside runs
// an input or clipboard tool against it while the window's events, layout, paint and dispatcher
// run, snap takes the window as the display shows it. selection and history print a text box's
// (or text editor's) selection and undo steps.
#include "Probe.h"
#include "ProbeHost.h"

#include "ObjectModel/Undo/UndoManager.h"
#include "Panes/CoreView.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Text/Controls/TextEditor.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/CaretElement.h"
#include "UI/Text/Selection/TextSelection.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/process.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// From gdk/gdkx.h, whose X11 headers define names (Region, None, Status) that clash with ours.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using Clock = std::chrono::steady_clock;

// The window's events, the idle handlers (layout, the dispatcher) and its paints, until nothing
// is pending for a few rounds in a row; a bound that only ends a hung run.
void RunUntilIdle(const std::function<bool()>& busy = nullptr)
{
    // The probe runs no main loop: this one is active while the window runs.
    static wxGUIEventLoop* loop = new wxGUIEventLoop;
    wxEventLoopActivator activate(loop);
    const auto end = Clock::now() + std::chrono::seconds(60);
    int quiet = 0;
    while (Clock::now() < end) {
        bool worked = false;
        while (loop->Pending()) {
            loop->Dispatch();
            worked = true;
        }
        // Idle handlers run every round; one that keeps asking for more idle time does not keep
        // the window busy.
        wxTheApp->ProcessIdle();
        if (busy && busy()) {
            quiet = 0;
        } else if (worked) {
            quiet = 0;
        } else if (++quiet >= 20) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

unsigned long WindowId(wxWindow* window)
{
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

std::string ReadAll(wxInputStream* stream)
{
    std::string text;
    if (!stream)
        return text;
    char buffer[4096];
    while (stream->CanRead()) {
        stream->Read(buffer, sizeof buffer);
        const size_t got = stream->LastRead();
        if (!got)
            break;
        text.append(buffer, got);
    }
    return text;
}

// Runs the program by argument vector (never through a shell) while the window runs; its
// standard output and error, and its status.
int RunOutside(const std::vector<std::string>& args, std::string& output)
{
    std::vector<wxString> owned;
    for (const std::string& arg : args)
        owned.push_back(wxString::FromUTF8(arg.c_str()));
    std::vector<const wxChar*> argv;
    for (const wxString& arg : owned)
        argv.push_back(arg.wc_str());
    argv.push_back(nullptr);

    struct Watch : wxProcess {
        Watch() : wxProcess(wxPROCESS_REDIRECT) { }
        void OnTerminate(int, int status) override
        {
            this->status = status;
            ended = true;
        }
        bool ended = false;
        int status = -1;
    };
    auto* process = new Watch;
    const long pid = wxExecute(argv.data(), wxEXEC_ASYNC, process);
    if (pid <= 0) {
        delete process;
        return -1;
    }
    std::string out;
    RunUntilIdle([&] {
        if (process->IsInputAvailable())
            out += ReadAll(process->GetInputStream());
        if (process->IsErrorAvailable())
            out += ReadAll(process->GetErrorStream());
        return !process->ended;
    });
    const bool ended = process->ended;
    out += ReadAll(process->GetInputStream());
    out += ReadAll(process->GetErrorStream());
    output = out;
    const int status = ended ? process->status : -1;
    if (ended)
        delete process;
    else
        process->Detach();
    return status;
}

const std::set<std::string>& AllowedTools()
{
    static const std::set<std::string> tools { "xdotool", "xclip", "import", "xmodmap" };
    return tools;
}

bool Show(Probe& probe, int width, int height)
{
    ProbeHost& host = probe.GetHost();
    wxFrame* frame = host.GetFrame();
    frame->SetPosition(wxPoint(0, 0));
    frame->SetClientSize(width, height);
    host.GetView()->SetSize(0, 0, width, height);
    frame->Show();
    frame->Raise();
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!WindowId(frame) && Clock::now() < end)
        RunUntilIdle();
    RunUntilIdle();
    std::string ignored;
    // Keyboard focus for the frame's window on a display without a window manager.
    RunOutside({ "xdotool", "windowfocus", std::to_string(WindowId(frame)) }, ignored);
    host.GetView()->SetFocus();
    RunUntilIdle();
    probe.Out() << "shown " << width << 'x' << height << '\n';
    return true;
}

// outside <program> [args]: xdotool, xclip or import, "%window" standing for the frame's window
// and "%dir/" for the script's folder.
bool Outside(Probe& probe, const Probe::Line& line)
{
    if (!AllowedTools().count(line[1]))
        return probe.Error("'" + line[1] + "' is not one of xdotool, xclip, import, xmodmap");
    const std::string window = std::to_string(WindowId(probe.GetHost().GetFrame()));
    // The words of the line; a text in double quotes is one argument, blanks included.
    std::vector<std::string> args;
    const std::string rest = line.Rest(1);
    for (size_t i = 0; i < rest.size();) {
        if (rest[i] == ' ' || rest[i] == '\t') {
            ++i;
            continue;
        }
        size_t end;
        std::string word;
        if (rest[i] == '"' && (end = rest.find('"', i + 1)) != std::string::npos) {
            word = rest.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            end = rest.find_first_of(" \t", i);
            word = rest.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? rest.size() : end;
        }
        for (size_t at = word.find("%window"); at != std::string::npos; at = word.find("%window"))
            word.replace(at, 7, window);
        // "%dir/name": a file beside the script.
        if (word.rfind("%dir/", 0) == 0)
            word = probe.ResolvePath(word.substr(5));
        args.push_back(word);
    }
    std::string output;
    const int status = RunOutside(args, output);
    RunUntilIdle();
    probe.Out() << output;
    if (!output.empty() && output.back() != '\n')
        probe.Out() << '\n';
    if (status != 0)
        probe.Out() << "status " << status << '\n';
    return true;
}

// snap [png]: the window as the display shows it becomes the picture pixel reads.
bool Snap(Probe& probe, const Probe::Line& line)
{
    ProbeHost& host = probe.GetHost();
    RunUntilIdle();
    const std::string temp = wxFileName::CreateTempFileName("qs-snap").utf8_string() + ".png";
    std::string output;
    const int status = RunOutside({ "import", "-window", std::to_string(WindowId(host.GetView())), temp }, output);
    wxImage image;
    const bool loaded = status == 0 && image.LoadFile(wxString::FromUTF8(temp.c_str()), wxBITMAP_TYPE_PNG);
    wxRemoveFile(wxString::FromUTF8(temp.c_str()));
    wxRemoveFile(wxString::FromUTF8(temp.substr(0, temp.size() - 4).c_str()));
    if (!loaded)
        return probe.Error("the window could not be taken: " + output);
    host.Picture() = image;
    // A relative name goes to the current folder, where a reviewer finds it.
    if (line.Count() > 1 && !host.SavePng(line[1]))
        return probe.Error("cannot write '" + line[1] + "'");
    probe.Out() << "snap " << image.GetWidth() << 'x' << image.GetHeight() << '\n';
    return true;
}

// The editor of a text box or the editor bound to an element; null without one (printing
// "selection none" unless quiet).
TextEditor* EditorOf(Probe& probe, const std::string& id, bool quiet = false)
{
    N::Element* element = probe.Find(id);
    if (!element)
        return nullptr;
    if (auto* box = dynamic_cast<TextBox*>(element))
        if (box->GetEditor())
            return box->GetEditor();
    if (TextEditor* editor = TextEditor::FromElement(element))
        return editor;
    if (auto* editor = dynamic_cast<TextEditor*>(element))
        return editor;
    if (!quiet)
        probe.Out() << "selection none\n";
    return nullptr;
}

std::string Where(const TextPointer* pointer, Probe& probe)
{
    if (!pointer)
        return "none";
    return "#" + std::to_string(probe.NumberOf(pointer->GetElement())) + ":"
        + N::PropertyType::GetName(pointer->GetElement()->GetType()).c_str() + "," + std::to_string(pointer->GetOffset())
        + "," + (pointer->GetDirection() == LogicalDirection::Forward ? "Forward" : "Backward");
}

// selection <id>: anchor, active end, start and end; the caret; the selected text. A rich text
// box without a bound editor shows its container's selection.
bool Selection(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    auto* rich = dynamic_cast<RichTextBox*>(element);
    TextEditor* editor = EditorOf(probe, line[1], rich && rich->GetSelection());
    if (!editor && !(rich && rich->GetSelection()))
        return true;
    TextSelection* selection = editor ? editor->GetSelection() : rich->GetSelection();
    auto& out = probe.Out();
    out << "anchor=" << Where(selection->GetAnchor(), probe) << " active=" << Where(selection->GetActiveEnd(), probe)
        << '\n';
    out << "start=" << Where(selection->GetStart(), probe) << " end=" << Where(selection->GetEnd(), probe) << '\n';
    if (CaretElement* caret = selection->GetCaret())
        out << "caret " << (caret->IsShown() ? "shown" : "hidden") << " (" << Probe::FormatNumber(caret->GetOffsetX())
            << ',' << Probe::FormatNumber(caret->GetOffsetY()) << ',' << Probe::FormatNumber(caret->GetCaretWidth())
            << ',' << Probe::FormatNumber(caret->GetCaretHeight()) << ")\n";
    else
        out << "caret none\n";
    out << "text=\"" << selection->GetText().c_str() << "\"";
    if (TextBlock* block = editor ? editor->GetTextElement() : nullptr)
        out << " lines=" << block->GetLineCount();
    out << '\n';
    return true;
}

// history <id>: the container's undo steps, the current one marked.
bool History(Probe& probe, const Probe::Line& line)
{
    if (!probe.Find(line[1]))
        return false;
    TextEditor* editor = EditorOf(probe, line[1]);
    if (!editor)
        return true;
    UndoManager* undo = editor->GetContainer()->GetUndoManager();
    auto& out = probe.Out();
    out << "steps=" << undo->GetStackCount() << " undo=" << (undo->CanUndo() ? "yes" : "no")
        << " redo=" << (undo->CanRedo() ? "yes" : "no") << '\n';
    for (size_t i = 0; i < undo->GetStackCount(); ++i) {
        UndoUnit* unit = undo->GetStackItem(i);
        out << "  " << i << ' ' << (unit ? unit->GetDescription().c_str() : "?")
            << (unit && unit->IsDone() ? " done" : " undone") << (unit && unit == undo->GetUndoUnit() ? " current" : "")
            << '\n';
    }
    return true;
}

const ProbeCommands s_commands {
    { "outside", "<program> [args]", &Outside, 1 },
    { "snap", "[png]", &Snap, 0 },
    { "selection", "<id>", &Selection, 1 },
    { "history", "<id>", &History, 1 },
};

} // namespace

// show <w> <h> comes through the show command of the inspecting commands, whose other form names
// properties.
bool ProbeShowOnScreen(Probe& probe, int width, int height) { return Show(probe, width, height); }
