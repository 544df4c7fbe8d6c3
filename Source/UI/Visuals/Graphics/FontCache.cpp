/*
 * Resolves font requests to graphics fonts and keeps the results in one process-wide State.
 * GetFont tries the memo of the last request, then the cached items, and only then walks the
 * family list and creates a font through PrivateFonts. RegisterFont fills the table that this walk
 * consults first, so a font has to be registered before the first request that should find it.
 * GetNativeFont goes the other way, from a graphics font back to its item. Clear drops everything
 * and raises the generation, by which holders of font pointers can tell that theirs have expired.
 */
#include "UI/Visuals/Graphics/FontCache.h"

#include "Foundation/Files/ResourceFile.h"
#include "Platform/PrivateFonts.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/fontenum.h>
#include <wx/graphics.h>
#include <wx/stream.h>

namespace {

// One cached font. Size, flags, colour and family form the key, and family is the text as
// requested, not the face it resolved to.
struct Item {
    double size;
    uint32_t flags;
    wxColour colour;
    UString family;
    std::unique_ptr<wxGraphicsFont> font;
    wxFont native;
};

// What a registration resolves to. The flags here come from the weight and style of the face
// itself and may differ from the flags in its key.
struct Registered {
    UString face;
    uint32_t flags;
    uint32_t weight;
    uint32_t style;
};

// The last request and its answer, which spares repeated requests the search through the items. A
// null font marks it as empty; otherwise the pointer belongs to an Item.
struct Memo {
    double size = 0;
    uint32_t flags = 0;
    wxColour colour;
    UString family;
    wxGraphicsFont* font = nullptr;
};

// Items are held by pointer so that their addresses stay put when the vector grows: memo.font,
// lastNative and the pointers given to callers all lead into them.
struct State {
    std::vector<std::unique_ptr<Item>> items;
    std::map<std::string, Registered> registered;
    Memo memo;
    UString lastFace;
    const Item* lastNative = nullptr;
    uint64_t generation = 0;
};

State& GetState()
{
    static State state;
    return state;
}

// The registration key: the lower-cased name, ":%x" of the flags appended when they are not 0.
std::string KeyOf(const UString& name, uint32_t flags)
{
    std::string key = name.Lower().c_str();
    if (flags)
        key += UString::Format(":%x", flags).c_str();
    return key;
}

// The installed face names, lower-cased, read once.
const std::set<std::string>& InstalledFaces()
{
    // The set is filled once and never deleted, so a face installed while the program runs is not
    // noticed.
    static const std::set<std::string>* faces = [] {
        auto* names = new std::set<std::string>;
        for (const wxString& face : wxFontEnumerator::GetFacenames())
            names->insert(std::string(face.Lower().utf8_str()));
        return names;
    }();
    return *faces;
}

} // namespace

wxGraphicsFont* FontCache::GetFont(
    wxGraphicsContext* gc, const UString& family, uint32_t flags, const wxColour& colour, double pixels)
{
    State& state = GetState();
    Memo& memo = state.memo;
    if (memo.font && memo.size == pixels && memo.flags == flags && memo.colour == colour && memo.family == family)
        return memo.font;

    wxGraphicsFont* font = nullptr;
    // The context is not part of the key: a font made through one context also answers requests
    // that come with another.
    for (const auto& item : state.items)
        if (item->size == pixels && item->flags == flags && item->colour == colour && item->family == family) {
            font = item->font.get();
            break;
        }

    if (!font) {
        // If no name in the list resolves, the text before the first comma is what gets tried. For
        // "Foo, Bar" with neither known, that is "Foo".
        UString face = family.BeforeFirst(',');
        const Registered* registered = nullptr;
        UStringTokenizer pieces(family, ',');
        while (pieces.HasMoreTokens()) {
            const UString piece = pieces.GetNextToken().Trimmed(3);
            if (piece.IsEmpty())
                break;
            const UString lower = piece.Lower();
            // A name reaches the font registered under it with quotes, before an installed face
            // of the name: the toolkit lists registered faces among the installed ones, but
            // only its own font map holds them, so they are made through their registration.
            const UString quoted = lower.StartsWith("\"") ? lower : "\"" + lower + "\"";
            // The flags must equal those of the registration. A bold request for Foo looks up
            // "foo":8 and does not find a face registered with flags 0, whose key is "foo" alone.
            const auto found = state.registered.find(KeyOf(quoted, flags));
            if (found != state.registered.end()) {
                registered = &found->second;
                face = registered->face;
                break;
            }
            // Generic names are tested before the installed faces, so "courier" becomes Courier
            // New even where a face called Courier is installed.
            if (piece == "XamlAutoFontFamily" || lower == "sans-serif") {
                face = "Arial";
            } else if (lower == "times" || lower == "serif") {
                face = "Times New Roman";
            } else if (lower == "courier" || lower == "monospace") {
                face = "Courier New";
            } else if (InstalledFaces().count(lower.c_str())) {
                face = piece;
            } else {
                continue;
            }
            break;
        }
        // The registered face's own weight and style, with the underline asked for.
        wxFont native;
        wxGraphicsFont made = registered
            ? PrivateFonts::CreateRegisteredFont(
                gc, face.ToWxString(), pixels, registered->flags | (flags & kUnderline), colour, &native)
            : PrivateFonts::CreateFont(gc, face.ToWxString(), pixels, flags, colour, &native);
        // The fallback looks at the face, not at the whole family text: an unresolved "My Times,
        // Foo" gives Times New Roman, while "Foo, My Times" gives Arial.
        if (made.IsNull()) {
            face = face.Lower().Contains("times") ? UString("Times New Roman") : UString("Arial");
            made = PrivateFonts::CreateFont(gc, face.ToWxString(), pixels, flags, colour, &native);
        }
        // Without even the fallback face (no metric-compatible fonts installed), the toolkit's
        // own sans-serif face: text is never drawn with a null font.
        if (made.IsNull() && gc) {
            // Rounds to whole pixels, 13.6 to 14. Sizes below 1, from 10000 up, or that are no
            // number become 12, since the conversion to int needs a value in range.
            const int size = pixels >= 1 && pixels < 10000 ? int(pixels + 0.5) : 12;
            native = wxFont(wxFontInfo(wxSize(0, size)).Family(wxFONTFAMILY_SWISS).Underlined((flags & kUnderline) != 0));
            made = gc->CreateFont(native, colour);
        }
        state.lastFace = face;
        auto item = std::make_unique<Item>(Item { pixels, flags, colour, family, std::make_unique<wxGraphicsFont>(made), native });
        font = item->font.get();
        state.items.push_back(std::move(item));
    }
    // The memo is refreshed after a cache hit as well as after a new font.
    memo.size = pixels;
    memo.flags = flags;
    memo.colour = colour;
    memo.family = family;
    memo.font = font;
    return font;
}

void FontCache::RegisterResourceFont(
    const UString& family, const UString& fileName, const UString& weight, const UString& style)
{
    wxInputStream* stream = ResourceFile(fileName.ToWxString()).Open();
    if (!stream)
        return;
    uint32_t flags = 0;
    // "normal" and unknown texts add no flag; "bold" with "italic" gives 8 | 1 = 9.
    if (weight != "normal") {
        if (weight.Contains("bold"))
            flags = kBold;
        else if (weight.Contains("light"))
            flags = kLight;
    }
    if (style != "normal" && style.Contains("italic"))
        flags |= kItalic;
    // Only a refused stream is deleted here; an accepted one is left to the font layer.
    if (!RegisterFont(family, flags, stream))
        delete stream;
}

bool FontCache::RegisterFont(const UString& family, uint32_t flags, wxInputStream* stream)
{
    // The graphics layer is reached through a context of its renderer, as drawing code does.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
    if (!gc)
        return false;
    wxString face = family.ToWxString();
    uint32_t weight = 400, style = flags;
    if (!PrivateFonts::RegisterFont(face, stream, weight, style))
        return false;
    uint32_t recordFlags = 0;
    // The tests run from the heaviest weight down, so each needs only a lower limit: 300 is light,
    // 400 gives no flag, 550 is medium, 600 semi-bold and 700 bold.
    if (weight < 400)
        recordFlags = kLight;
    else if (weight >= 700)
        recordFlags = kBold;
    else if (weight >= 600)
        recordFlags = kSemiBold;
    else if (weight >= 500)
        recordFlags = kMedium;
    if (style == PrivateFonts::kItalicStyle)
        recordFlags |= kItalic;
    // The key keeps the requested flags while the record keeps those derived from the face.
    // Registering the same name and flags again replaces the record.
    GetState().registered[KeyOf(family, flags)] = Registered { UString(face), recordFlags, weight, style };
    return true;
}

void FontCache::Clear()
{
    State& state = GetState();
    // Both pointers into the items are dropped before the items are destroyed; otherwise the next
    // GetFont or GetNativeFont could follow a dangling one. The registered faces are released
    // last, after the cached fonts made from them.
    state.memo.font = nullptr;
    state.lastNative = nullptr;
    ++state.generation;
    state.items.clear();
    state.registered.clear();
    PrivateFonts::ReleaseFonts();
}

const wxFont* FontCache::GetNativeFont(const wxGraphicsFont* font)
{
    State& state = GetState();
    // A copy of a cached font (as a context holds the font set into it) shares its data.
    const wxObjectRefData* data = font ? font->GetRefData() : nullptr;
    if (!data)
        return nullptr;
    // Remembers the last match, so that repeated queries for one font skip the search.
    if (state.lastNative && state.lastNative->font->GetRefData() == data)
        return state.lastNative->native.IsOk() ? &state.lastNative->native : nullptr;
    for (const auto& item : state.items)
        if (item->font->GetRefData() == data) {
            state.lastNative = item.get();
            return item->native.IsOk() ? &item->native : nullptr;
        }
    return nullptr;
}

uint64_t FontCache::GetGeneration() { return GetState().generation; }

UString FontCache::GetLastFaceName() { return GetState().lastFace; }

size_t FontCache::GetCount() { return GetState().items.size(); }
