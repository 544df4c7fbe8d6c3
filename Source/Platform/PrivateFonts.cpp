#include "Platform/PrivateFonts.h"

#include "Foundation/Files/FileHelpers.h"

#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <wx/filefn.h>
#include <wx/font.h>
#include <wx/stream.h>
#include <wx/utils.h>

namespace PrivateFonts {

namespace {

struct Face {
    wxString family;
    int weight; // OpenType
    bool italic;
};

// Registered faces by full name, and every file written, deleted at exit.
struct Registry {
    std::map<wxString, Face> faces;
    std::vector<std::string> files;
    ~Registry()
    {
        for (const std::string& file : files)
            unlink(file.c_str());
    }
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

wxString FcText(FcPattern* pattern, const char* object)
{
    FcChar8* text = nullptr;
    if (FcPatternGetString(pattern, object, 0, &text) != FcResultMatch || !text)
        return wxString();
    return wxString::FromUTF8(reinterpret_cast<const char*>(text));
}

// The OpenType weight of the weight flags; 0 without one.
int WeightOf(uint32_t flags)
{
    if (flags & kBold)
        return 700;
    if (flags & kSemiBold)
        return 600;
    if (flags & kMedium)
        return 500;
    if (flags & kLight)
        return 300;
    return 0;
}

wxGraphicsFont Make(wxGraphicsContext* gc, const wxString& family, double pixels, int weight, uint32_t flags,
    const wxColour& colour, wxFont* native)
{
    const int size = pixels >= 1 && pixels < 10000 ? int(pixels + 0.5) : 12;
    wxFont font(wxFontInfo(wxSize(0, size)).FaceName(family).Italic((flags & kItalic) != 0));
    if (!font.IsOk())
        return wxGraphicsFont();
    font.SetNumericWeight(weight > 0 ? weight : 400);
    if (flags & kUnderline)
        font.SetUnderlined(true);
    if (native)
        *native = font;
    return gc->CreateFont(font, colour);
}

bool MakeFolder(const wxString& path)
{
    const std::string folder(path.utf8_str());
    for (size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

wxString GetFontFolder()
{
    wxString cache;
    if (!wxGetEnv("XDG_CACHE_HOME", &cache) || cache.empty())
        cache = wxGetHomeDir() + "/.cache";
    return cache + "/Quillstone/fonts";
}

bool HasFace(const wxString& face)
{
    if (face.empty())
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.utf8_str().data()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    // The face itself and the aliases bound strongly or "same" (the metric-compatible faces)
    // count; the generic fallbacks that substitution adds weakly for any name do not.
    std::vector<wxString> accepted { face.Lower() };
    FcValue value;
    FcValueBinding binding;
    for (int i = 1; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (binding != FcValueBindingWeak && value.type == FcTypeString)
            accepted.push_back(wxString::FromUTF8(reinterpret_cast<const char*>(value.u.s)).Lower());
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    if (match) {
        FcChar8* family = nullptr;
        for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
            const wxString name = wxString::FromUTF8(reinterpret_cast<const char*>(family)).Lower();
            for (const wxString& candidate : accepted)
                found = found || name == candidate;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

wxGraphicsFont CreateFont(wxGraphicsContext* gc, const wxString& face, double pixels, uint32_t flags,
    const wxColour& colour, wxFont* native)
{
    if (!gc || !HasFace(face))
        return wxGraphicsFont();
    return Make(gc, face, pixels, WeightOf(flags), flags, colour, native);
}

bool RegisterFont(wxString& face, wxInputStream* stream, uint32_t& weight, uint32_t& style)
{
    if (!stream || !stream->IsOk())
        return false;
    const wxString folder = GetFontFolder();
    if (!MakeFolder(folder))
        return false;
    std::string path = std::string(folder.utf8_str()) + "/font-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return false;
    bool written = true;
    size_t total = 0;
    char block[16384];
    while (written) {
        stream->Read(block, sizeof block);
        const size_t got = stream->LastRead();
        if (got == 0)
            break;
        written = write(fd, block, got) == ssize_t(got);
        total += got;
    }
    written = close(fd) == 0 && written && total > 0;
    FcPattern* query = nullptr;
    if (written) {
        int count = 0;
        query = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    }
    if (!query) {
        unlink(path.c_str());
        return false;
    }
    const wxString family = FcText(query, FC_FAMILY);
    wxString fullName = FcText(query, FC_FULLNAME);
    if (fullName.empty())
        fullName = family;
    int fcWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(query, FC_WEIGHT, 0, &fcWeight);
    FcPatternGetInteger(query, FC_SLANT, 0, &slant);
    FcPatternDestroy(query);
    if (family.empty() || !wxFont::AddPrivateFont(wxString::FromUTF8(path.c_str()))) {
        unlink(path.c_str());
        return false;
    }
    GetRegistry().files.push_back(path);
    const int openType = FcWeightToOpenType(fcWeight);
    GetRegistry().faces[fullName] = Face { family, openType, slant >= FC_SLANT_ITALIC };
    face = fullName;
    if (openType > 0)
        weight = uint32_t(openType);
    if (slant >= FC_SLANT_ITALIC)
        style = kItalicStyle;
    delete stream;
    return true;
}

wxGraphicsFont CreateRegisteredFont(wxGraphicsContext* gc, const wxString& fullName, double pixels, uint32_t flags,
    const wxColour& colour, wxFont* native)
{
    const auto found = GetRegistry().faces.find(fullName);
    if (!gc || found == GetRegistry().faces.end())
        return wxGraphicsFont();
    const Face& face = found->second;
    int weight = WeightOf(flags);
    if (weight == 0)
        weight = face.weight >= 100 && face.weight <= 900 ? face.weight : 400;
    return Make(gc, face.family, pixels, weight, face.italic ? (flags | kItalic) : flags, colour, native);
}

void ReleaseFonts() { GetRegistry().faces.clear(); }

} // namespace PrivateFonts
