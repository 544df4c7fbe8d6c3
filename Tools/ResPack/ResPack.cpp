// qs-respack: packs the artwork that the manifest lists into the resource package: "QS", two
// zero bytes, then per entry its data length (u32), type (u16) and id (u16), little-endian, and
// the data. SVG sources are rendered to PNG by rsvg-convert at the manifest's pixel size; types
// 0, 1 and 60 are stored as JPEG, all others as PNG. Any fault in the manifest or its sources
// stops the run before the package is replaced.
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Line {
    int number = 0;
    unsigned type = 0, id = 0;
    std::string source;
    int width = 0, height = 0;
};

bool Fail(const std::string& manifest, int line, const std::string& message)
{
    if (line > 0)
        fprintf(stderr, "%s:%d: %s\n", manifest.c_str(), line, message.c_str());
    else
        fprintf(stderr, "qs-respack: %s\n", message.c_str());
    return false;
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

// Reads the manifest's entries; false (after naming the line) for a malformed line or a
// duplicate (type, id).
bool ReadManifest(const std::string& manifest, std::vector<Line>& lines)
{
    std::ifstream in(manifest);
    if (!in)
        return Fail(manifest, 0, "cannot read the manifest " + manifest);
    std::set<std::pair<unsigned, unsigned>> seen;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos || text[first] == '#')
            continue;
        std::istringstream fields(text);
        Line line;
        line.number = number;
        long type = -1, id = -1;
        std::string size, rest;
        if (!(fields >> type >> id >> line.source >> size) || (fields >> rest))
            return Fail(manifest, number, "expected \"<type> <id> <source> <width>x<height>\"");
        if (type < 0 || type > 0xFFFF || id < 0 || id > 0xFFFF)
            return Fail(manifest, number, "type and id must be 0 to 65535");
        char x = 0;
        std::istringstream dimensions(size);
        if (!(dimensions >> line.width >> x >> line.height) || x != 'x' || (dimensions >> rest)
            || line.width < 1 || line.height < 1 || line.width > 16384 || line.height > 16384)
            return Fail(manifest, number, "bad pixel size \"" + size + "\"");
        if (line.source.find("..") != std::string::npos || line.source[0] == '/')
            return Fail(manifest, number, "the source must lie inside the resources folder");
        if (!EndsWith(line.source, ".svg") && !EndsWith(line.source, ".png"))
            return Fail(manifest, number, "the source must be an .svg or a .png");
        line.type = unsigned(type);
        line.id = unsigned(id);
        if (!seen.insert({ line.type, line.id }).second)
            return Fail(manifest, number,
                "type " + std::to_string(type) + " id " + std::to_string(id) + " is listed twice");
        lines.push_back(line);
    }
    return true;
}

// Runs rsvg-convert on the SVG into a PNG of the size; the PNG's bytes, or false.
bool RenderSvg(const std::string& rsvg, const std::string& svg, int width, int height,
    const std::string& scratch, std::string& png)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    std::vector<const char*> argv = { rsvg.c_str(), "--width", w.c_str(), "--height", h.c_str(), "--format",
        "png", "--output", scratch.c_str(), svg.c_str(), nullptr };
    pid_t pid = 0;
    if (posix_spawnp(&pid, rsvg.c_str(), nullptr, nullptr, const_cast<char* const*>(argv.data()), environ)
        != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadFile(scratch, png);
}

// The picture as JPEG, transparent parts over black.
std::string ToJpeg(wxImage image)
{
    if (image.HasAlpha()) {
        unsigned char* rgb = image.GetData();
        const unsigned char* alpha = image.GetAlpha();
        const size_t pixels = size_t(image.GetWidth()) * size_t(image.GetHeight());
        for (size_t i = 0; i < pixels * 3; ++i)
            rgb[i] = uint8_t(rgb[i] * alpha[i / 3] / 255);
        image.ClearAlpha();
    }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 92);
    wxMemoryOutputStream out;
    if (!image.SaveFile(out, wxBITMAP_TYPE_JPEG))
        return std::string();
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

int Usage()
{
    fprintf(stderr, "usage: qs-respack [--rsvg PROGRAM] MANIFEST RESOURCES_FOLDER OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk())
        return Fail("", 0, "cannot start wxWidgets"), 1;
    wxLog::EnableLogging(false);
    std::string rsvg = "rsvg-convert";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--rsvg" && i + 1 < argc)
            rsvg = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (args.size() != 3)
        return Usage();
    const std::string& manifest = args[0];
    const std::string folder = args[1] + "/";
    const std::string& output = args[2];
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);

    std::vector<Line> lines;
    if (!ReadManifest(manifest, lines))
        return 1;

    const std::string scratch = output + ".render.png";
    const std::string partial = output + ".part";
    std::string package("QS\0\0", 4);
    bool ok = true;
    for (const Line& line : lines) {
        const std::string path = folder + line.source;
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            ok = Fail(manifest, line.number, "missing source " + line.source);
            break;
        }
        std::string bytes;
        if (EndsWith(line.source, ".svg")) {
            if (!RenderSvg(rsvg, path, line.width, line.height, scratch, bytes)) {
                ok = Fail(manifest, line.number, rsvg + " could not render " + line.source);
                break;
            }
        } else if (!ReadFile(path, bytes)) {
            ok = Fail(manifest, line.number, "cannot read " + line.source);
            break;
        }
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxImage image;
        if (bytes.empty() || !image.LoadFile(in, wxBITMAP_TYPE_PNG) || !image.IsOk()) {
            ok = Fail(manifest, line.number, line.source + " does not decode as PNG");
            break;
        }
        if (image.GetWidth() != line.width || image.GetHeight() != line.height) {
            ok = Fail(manifest, line.number,
                line.source + " is " + std::to_string(image.GetWidth()) + "x"
                    + std::to_string(image.GetHeight()) + ", the manifest says " + std::to_string(line.width)
                    + "x" + std::to_string(line.height));
            break;
        }
        if (line.type == 0 || line.type == 1 || line.type == 60) {
            bytes = ToJpeg(image);
            if (bytes.empty()) {
                ok = Fail(manifest, line.number, "cannot encode " + line.source + " as JPEG");
                break;
            }
        }
        PutLe(package, uint32_t(bytes.size()), 4);
        PutLe(package, line.type, 2);
        PutLe(package, line.id, 2);
        package += bytes;
    }
    unlink(scratch.c_str());
    if (!ok)
        return 1;

    FILE* out = fopen(partial.c_str(), "wb");
    if (!out || fwrite(package.data(), 1, package.size(), out) != package.size() || fflush(out) != 0
        || fsync(fileno(out)) != 0) {
        if (out)
            fclose(out);
        unlink(partial.c_str());
        return Fail("", 0, "cannot write " + partial), 1;
    }
    fclose(out);
    if (rename(partial.c_str(), output.c_str()) != 0) {
        unlink(partial.c_str());
        return Fail("", 0, "cannot write " + output), 1;
    }
    printf("qs-respack: %zu entries, %zu bytes in %s\n", lines.size(), package.size(), output.c_str());
    return 0;
}
