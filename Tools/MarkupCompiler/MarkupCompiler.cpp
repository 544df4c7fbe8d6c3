// qs-markup-compiler: the build step that turns the views' markup text into binary markup.
//
//     qs-markup-compiler <output folder> <file.xaml>...
//
// Each file is read with the markup reader and written beside the others in the output folder
// as <name>.baml by the binary markup writer, through a temporary file so that a failed step
// leaves no half-written file. A file that does not read fails the run, naming it.
#include "Foundation/Text/TimeText.h"
#include "UI/Controls/Markup/BamlWriter.h"
#include "UI/Controls/Markup/XamlParser.h"

#include <cstdio>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace {

// Writes one file; an error message on failure, else empty.
std::string Compile(const wxString& source, const wxString& folder)
{
    const std::string name = source.utf8_string();
    wxFileInputStream in(source);
    if (!in.IsOk())
        return name + ": cannot be opened";
    XamlParser parser;
    if (!parser.ParseStream(in) || !parser.GetRoot())
        return name + ": " + (parser.GetErrorText().empty() ? std::string("no markup") : parser.GetErrorText().utf8_string());

    const wxString target = wxFileName(folder, wxFileName(source).GetName(), "baml").GetFullPath();
    const wxString temporary = target + ".part";
    bool ok = false;
    {
        wxFileOutputStream out(temporary);
        if (out.IsOk()) {
            BamlWriter writer(&out);
            ok = writer.WriteElement(parser.GetRoot()) && out.Close();
        }
    }
    if (!ok || !wxRenameFile(temporary, target, true)) {
        wxRemoveFile(temporary);
        return name + ": cannot write " + target.utf8_string();
    }
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxLogNull quiet;
    InitProcessLocale();
    if (argc < 2) {
        std::fprintf(stderr, "usage: qs-markup-compiler <output folder> <file.xaml>...\n");
        return 2;
    }
    const wxString folder = wxString::FromUTF8(argv[1]);
    if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        std::fprintf(stderr, "qs-markup-compiler: cannot make %s\n", argv[1]);
        return 1;
    }
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string error = Compile(wxString::FromUTF8(argv[i]), folder);
        if (!error.empty()) {
            std::fprintf(stderr, "qs-markup-compiler: %s\n", error.c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
