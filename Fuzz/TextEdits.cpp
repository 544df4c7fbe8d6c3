// Runs the fuzzer's bytes as an edit script over a small document of paragraphs, spans and line
// breaks: typing (newlines and "\r" included), deletions both ways, ranges, paragraph breaks,
// undo and redo. After every step each paragraph's position count must match its leaves and
// every run must hold whole UTF-8 characters; undoing everything must give the first text back.
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Text/TreeIterator.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"

#include <cstddef>
#include <cstdint>
#include <wx/log.h>

namespace {

// Hands out the input one byte at a time without owning it. Past the end Next gives 0 and stays
// put, so a step cut off midway still completes with zeros, and More ends the loop before another
// step begins.
struct Script {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

// Traps rather than using assert, so a broken rule stops the run in builds with NDEBUG too.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A UTF-8 text of whole characters: every lead byte followed by its continuation bytes.
bool IsWholeUtf8(const UString& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    for (size_t i = 0; i < text.Length();) {
        const unsigned char lead = bytes[i];
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is
        // 14, so 3. A stray continuation byte such as 0x80 matches no case and gives 0, which is
        // refused below. Overlong forms and surrogates are not looked for.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.Length())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Recounts the positions leaf by leaf, a run by its characters and any other leaf as one, and
// compares the sum with what TextPointer reports for the whole element.
void CheckElement(N::Element* element)
{
    int64_t positions = 0;
    N::Ref<TreeIterator> it(new TreeIterator(element, nullptr, nullptr));
    while (N::Property* leaf = TreeIterator::Next(it)) {
        if (N::PropertyType::IsKindOf(leaf->GetType(), GetRunType())) {
            const UString text = N::Property::ToString(static_cast<N::Element*>(leaf)->GetValue("Text"));
            Check(IsWholeUtf8(text));
            positions += int64_t(TextContainer::CountCharacters(text));
        } else {
            positions += 1;
        }
    }
    Check(TextPointer::CountPositions(element) == positions);
}

// Builds a paragraph from short codes: "/" adds a line break, "*" puts the rest of the item in a
// bold run, anything else is a plain run.
N::Element* Make(std::initializer_list<const char*> items)
{
    auto* paragraph = new Paragraph;
    for (const char* item : items) {
        if (item[0] == '/')
            paragraph->AddChild(new LineBreak);
        else if (item[0] == '*') {
            auto* bold = new Bold;
            bold->AddChild(new ::Run(UString(item + 1)));
            paragraph->AddChild(bold);
        } else
            paragraph->AddChild(new ::Run(UString(item)));
    }
    return paragraph;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxLogNull quiet;
    N::Ref<TextContainer> container(new TextContainer);
    N::Ref<Section> root(new Section);
    root->AddChild(Make({ "ab", "*c\xC3\xA9", "/", "d" }));
    // The literal is split because a hex escape takes in every hex digit that follows, and "f" is
    // one.
    root->AddChild(Make({ "\xE2\x82\xAC" "fg" }));
    auto* spanned = static_cast<FrameworkContentElement*>(Make({ "h" }));
    auto* span = new Span;
    span->AddChild(new ::Run(UString("ij")));
    spanned->AddChild(span);
    root->AddChild(spanned);
    const UString first = TextElement::GetText(root.get());
    container->GetSelection()->Select(
        container->CreatePointer(static_cast<N::Element*>(root->GetChildren()->Item(0)), 0).get());

    static const char* const pieces[] = { "x", "\n", "\r", " ", "\xC3\xB1", "\xF0\x9F\x98\x80", "yz" };
    Script script { data, size };
    // A position in one of the blocks of the root, at most one beyond its end.
    auto position = [&]() -> N::Ref<TextPointer> {
        N::Collection* blocks = root->GetChildren();
        // Edits may leave the root without blocks; the null reference then makes the caller skip
        // its edit.
        if (!blocks || blocks->IsEmpty())
            return {};
        auto* block = dynamic_cast<N::Element*>(blocks->Item(script.Next() % blocks->GetCount()));
        const int32_t length = TextPointer::CountPositions(block);
        // A length of 6 gives offsets 0 to 7, so the one just beyond the end is tried too.
        const int32_t offset = int32_t(script.Next() % uint32_t(length + 2));
        return container->CreatePointerWithDirection(
            block, offset, (script.Next() & 1) ? LogicalDirection::Forward : LogicalDirection::Backward);
    };

    for (int steps = 0; script.More() && steps < 64; ++steps) {
        UndoManager* undo = container->GetUndoManager();
        switch (script.Next() % 8) {
        case 0: {
            UString text;
            // Counting down to 0 inclusive gives one to four pieces: a byte of 6 starts n at 2 and
            // adds three.
            for (int n = script.Next() % 4; n >= 0; --n)
                text += pieces[script.Next() % 7];
            if (N::Ref<TextPointer> at = position())
                container->InsertText(text, at.get());
            break;
        }
        case 1:
        case 2: {
            const int32_t count = int32_t(script.Next() % 4) + 1;
            // The sign of the count costs no byte of its own: it is positive when the number of
            // bytes read so far is odd.
            if (N::Ref<TextPointer> at = position())
                container->DeleteText(count * (script.at % 2 ? 1 : -1), at.get());
            break;
        }
        case 3: {
            N::Ref<TextPointer> a = position(), b = position();
            // Positions that come out in reverse order are skipped, not swapped; equal ones pass
            // as an empty range.
            if (a && b && TextPointer::Compare(a.get(), b.get()) <= 0)
                container->DeleteRange(a.get(), b.get());
            break;
        }
        case 4:
            if (N::Ref<TextPointer> at = position())
                container->InsertParagraphBreak(at.get(), UString());
            break;
        case 5:
            undo->Undo();
            break;
        case 6:
            undo->Redo();
            break;
        default:
            if (N::Ref<TextPointer> at = position())
                container->InsertText("\r", at.get());
            break;
        }
        // Each step, undo and redo included, must close every change it opened.
        Check(container->GetChangeDepth() == 0);
        if (N::Collection* blocks = root->GetChildren())
            for (size_t i = 0; i < blocks->GetCount(); ++i)
                if (auto* block = dynamic_cast<N::Element*>(blocks->Item(i)))
                    CheckElement(block);
    }
    // Wherever the script stopped in the history, this goes back to its start. The history has to
    // keep all of the up to 64 steps, or the comparison below can fail.
    while (container->GetUndoManager()->Undo()) { }
    Check(TextElement::GetText(root.get()) == first);
    // The cache belongs to the class, not to this container, so it is emptied before the next
    // input builds new elements.
    TextPointer::ClearLengthCache();
    return 0;
}
