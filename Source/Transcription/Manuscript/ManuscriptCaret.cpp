// The manuscript's caret moves: the caret and the selection placed at a text position, the word
// there made current, the transport moved to its time; and the steps between search matches
// ("FindPrev", "FindNext"), whose neighbours around the caret are found again after every move.
// Text positions are counted in their paragraphs here (ManuscriptPositions.h).
#include "Transcription/Manuscript/Manuscript.h"
#include "Transcription/Manuscript/ManuscriptPositions.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "Session/Tracks/Region.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/CommandBinding.h"
#include "UI/Visuals/Input/CommandManager.h"
#include "UI/Visuals/Input/Keyboard.h"

namespace ManuscriptPositions {

// An element with children counts the positions of its whole subtree; a childless element, or an
// item that is no element at all, counts as a leaf. InParagraph adds these spans up, so they must
// use the same units as TextPointer offsets.
int32_t Span(const N::Property* item)
{
    const auto* element = dynamic_cast<const N::Element*>(item);
    const N::Collection* children = element ? element->GetChildren() : nullptr;
    return children && !children->IsEmpty() ? TextPointer::CountPositions(element)
                                            : TextPointer::GetLeafLength(item);
}

// Climbs from the pointer's element to its Paragraph, adding at each level the spans of the
// siblings in front. With siblings of spans 5 and 1 before a word, offset 2 in that word becomes 5
// + 1 + 2 = 8 in the paragraph. A null pointer gives a default Position.
Position InParagraph(const TextPointer* pointer)
{
    Position position;
    if (!pointer)
        return position;
    position.paragraph = pointer->GetElement();
    position.offset = pointer->GetOffset();
    for (N::Element* inner = position.paragraph; inner && !dynamic_cast<Paragraph*>(inner);) {
        auto* content = dynamic_cast<FrameworkContentElement*>(inner);
        N::Element* parent = content ? content->GetParent() : nullptr;
        N::Collection* siblings = parent ? parent->GetChildren() : nullptr;
        if (!siblings)
            break;
        int32_t before = 0;
        size_t i = 0;
        for (; i < siblings->GetCount() && siblings->Item(i) != inner; ++i)
            before += Span(siblings->Item(i));
        // The climb ends with the last element reached, so the result's element need not be a
        // Paragraph.
        if (i == siblings->GetCount())
            break; // not among its parent's children: it left the text
        position.paragraph = parent;
        position.offset += before;
        inner = parent;
    }
    return position;
}

// Orders by paragraph first, then by offset within it. Since both sides are converted, the end of
// one word and the start of the element right after it compare equal although their elements
// differ. A null pointer sorts before a real one, and two nulls are equal.
int Compare(const TextPointer* a, const TextPointer* b)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    const Position x = InParagraph(a), y = InParagraph(b);
    if (x.paragraph == y.paragraph)
        return x.offset < y.offset ? -1 : (x.offset > y.offset ? 1 : 0);
    return TextPointer::CompareElements(x.paragraph, y.paragraph);
}

// A pointer that already counts in a paragraph is shared rather than copied, so the result may be
// the caller's own object; otherwise a new pointer is made and the caller's stays unchanged.
N::Ref<TextPointer> ParagraphPointer(TextContainer* container, TextPointer* pointer)
{
    if (!pointer || !container || dynamic_cast<Paragraph*>(pointer->GetElement()))
        return N::Ref<TextPointer>::Share(pointer);
    const Position position = InParagraph(pointer);
    return container->CreatePointer(position.paragraph, position.offset);
}

// Reads the local value alone; the fallback covers both a null element and an unset property.
int TimeOf(const N::Element* element, const UString& name, int fallback)
{
    const N::Property* value = element ? element->GetLocalValue(name) : nullptr;
    return value ? N::Property::ToInt(value) : fallback;
}

} // namespace ManuscriptPositions

namespace {

// The Find commands reach the one pane.
void ExecuteFindPrev(N::Element*, ExecutedRoutedEventArgs* args)
{
    // The commands are process-wide and outlive the pane, so it is looked up at each call and may
    // be null.
    if (Manuscript* pane = Manuscript::GetInstance())
        pane->OnFindPrev();
    if (args)
        args->SetHandled(true);
}

void ExecuteFindNext(N::Element*, ExecutedRoutedEventArgs* args)
{
    if (Manuscript* pane = Manuscript::GetInstance())
        pane->OnFindNext();
    if (args)
        args->SetHandled(true);
}

void CanExecuteFindPrev(N::Element*, CanExecuteRoutedEventArgs* args)
{
    Manuscript* pane = Manuscript::GetInstance();
    args->SetCanExecute(pane && pane->CanFindPrev());
    args->SetHandled(true);
}

void CanExecuteFindNext(N::Element*, CanExecuteRoutedEventArgs* args)
{
    Manuscript* pane = Manuscript::GetInstance();
    args->SetCanExecute(pane && pane->CanFindNext());
    args->SetHandled(true);
}

// The commands join the process-wide list when the program starts.
const bool s_commands = (Manuscript::FindPrevCommand(), Manuscript::FindNextCommand(), true);

// Out of range is an expected input: callers pass -1 before the first match and the count after
// the last, and read null as no such match. The collection keeps its reference.
TextPointer* MatchAt(N::Collection* matches, int index)
{
    return index >= 0 && size_t(index) < matches->GetCount()
        ? static_cast<TextPointer*>(matches->Item(size_t(index)))
        : nullptr;
}

} // namespace

// Defined here because the header only forward-declares N::Collection, while its member
// initializers need new ones.
N::Collection* Manuscript::NewCollection() { return new N::Collection; }

RoutedCommand* Manuscript::FindPrevCommand()
{
    // Made at the first call and kept for the life of the program. The key bindings and
    // RaiseCanExecuteChanged all refer to this one object.
    static RoutedCommand* command
        = new RoutedUICommand(UString("Find Previous"), UString("FindPrev"), GetManuscriptViewType());
    return command;
}

RoutedCommand* Manuscript::FindNextCommand()
{
    static RoutedCommand* command
        = new RoutedUICommand(UString("Find Next"), UString("FindNext"), GetManuscriptViewType());
    return command;
}

void Manuscript::AttachSearch()
{
    // Needs the view's content to be loaded; without it neither the bindings nor the tags layer
    // are attached.
    FrameworkElement* root = GetContent();
    if (!root)
        return;
    root->AddCommandBinding(
        FindPrevCommand(), &ExecuteFindPrev, &CanExecuteFindPrev, 'G', Keyboard::kCommand | Keyboard::kShift);
    root->AddCommandBinding(
        FindNextCommand(), &ExecuteFindNext, &CanExecuteFindNext, 'G', Keyboard::kCommand);
    AttachTagsLayer();
}

bool Manuscript::GoToMatch(int index)
{
    TextPointer* start = MatchAt(m_matchStarts.get(), index);
    if (!start || index >= m_matchCount)
        return false;
    // As a plain move this leaves the transport's marks alone, and it locates even while
    // recording. MoveCaret normally ends in UpdateFindState, which moves the neighbours on to this
    // match.
    MoveCaret(start, false, kLocateAlways, true);
    // Raised here too, because MoveCaret can return before it gets to UpdateFindState.
    RoutedCommand::RaiseCanExecuteChanged(FindPrevCommand());
    RoutedCommand::RaiseCanExecuteChanged(FindNextCommand());
    return true;
}

// With no earlier match the index is -1, which GoToMatch turns down without moving anything.
void Manuscript::OnFindPrev() { GoToMatch(m_previousMatch); }

void Manuscript::OnFindNext() { GoToMatch(m_nextMatch); }

bool Manuscript::CanFindPrev() const { return !m_matchStarts->IsEmpty() && m_previousMatch >= 0; }

bool Manuscript::CanFindNext() const { return m_nextMatch < m_matchCount; }

// Uses m_currentMatch as the starting point and scans from there towards the caret, relying on the
// matches being in document order. A match exactly at the caret is skipped in both directions, so
// repeated steps make progress.
void Manuscript::UpdateFindState()
{
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    // The selection's start counts, not its active end: after a forward Shift move the neighbours
    // are still those around the anchor.
    TextPointer* caret = selection ? selection->GetStart() : nullptr;
    TextPointer* current = MatchAt(m_matchStarts.get(), m_currentMatch);
    // While a reload is pending the old neighbours stay as they are.
    if (m_matchCount == 0 || TranscriptsChanged() || !caret || !current)
        return;
    using ManuscriptPositions::Compare;
    const int side = Compare(caret, current);
    if (side == 0) {
        // At the first match this gives -1 and at the last one the match count, the values that
        // disable the commands.
        m_previousMatch = m_currentMatch - 1;
        m_nextMatch = m_currentMatch + 1;
    } else if (side > 0) {
        // Forward to the last match that starts before the caret.
        while (m_currentMatch + 1 < m_matchCount
            && Compare(caret, MatchAt(m_matchStarts.get(), m_currentMatch + 1)) > 0)
            ++m_currentMatch;
        m_previousMatch = m_currentMatch;
        TextPointer* following = MatchAt(m_matchStarts.get(), m_currentMatch + 1);
        // With matches at 10, 20 and 30 in one paragraph and the caret at 30, a scan from match 0
        // stops at match 1; match 2 lies under the caret, so next is 1 + 2 = 3, meaning none.
        m_nextMatch = m_currentMatch + (following && Compare(caret, following) == 0 ? 2 : 1);
    } else {
        // Back to the first match that starts after the caret.
        int after = m_currentMatch;
        while (after > 0 && Compare(caret, MatchAt(m_matchStarts.get(), after - 1)) < 0)
            --after;
        TextPointer* preceding = MatchAt(m_matchStarts.get(), after - 1);
        const bool onPreceding = preceding && Compare(caret, preceding) == 0;
        m_nextMatch = after;
        // With the same matches, m_currentMatch 2 and the caret at 20, after stays 2 and match 1
        // lies under the caret: next is 2 and previous is 0. With the caret at 15, after drops to
        // 1, giving next 1 and previous 0.
        m_previousMatch = after - (onPreceding ? 2 : 1);
        // Held at 0 or above, since a negative index would find no current match and make every
        // later call return early.
        m_currentMatch = after > 0 ? after - 1 : 0;
    }
    RoutedCommand::RaiseCanExecuteChanged(FindPrevCommand());
    RoutedCommand::RaiseCanExecuteChanged(FindNextCommand());
}

void Manuscript::MoveCaret(TextPointer* position, bool reset, int locate, bool plain)
{
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    if (!position || !selection || !m_container)
        return;
    // Nothing moves when the caret is at the current word's start already and is asked there.
    if (m_currentWord && selection->GetActiveEnd()) {
        N::Ref<TextPointer> wordStart = m_container->CreatePointer(m_currentWord, 0);
        // This return also skips the marks, the transport and the find neighbours, whatever reset
        // and locate ask for.
        if (ManuscriptPositions::Compare(selection->GetActiveEnd(), wordStart.get()) == 0
            && ManuscriptPositions::Compare(position, wordStart.get()) == 0)
            return;
    }
    // The paragraph form is needed further down, where GetParagraphBlock looks the text block up
    // by its paragraph.
    N::Ref<TextPointer> target = ManuscriptPositions::ParagraphPointer(m_container, position);

    // Without a word at the position the time is -1: the caret still moves, but the current word
    // and the transport stay.
    const int time = TimeAtPosition(target.get(), m_lookup);
    if (time >= 0) {
        FindWordAtTime(time, m_lookup, true);
        if (m_lookup.word != m_currentWord || m_lookup.row != m_currentBlock)
            ShowCurrentWord(m_lookup, false);
    }

    // The caret itself, after the current word's own placement.
    if (reset && m_transport) {
        // The pane listens to the transport's marks itself; the flag keeps it from reacting to its
        // own clearing, so its copies of the marks are reset by hand below.
        m_suppressMarkEcho = true;
        m_transport->SetMarkPoint(-1, true, false, -1);
        m_transport->SetMarkPoint(-1, false, false, -1);
        m_suppressMarkEcho = false;
        m_markIn = m_markOut = m_anchorTime = -1;
        m_markInRecord = WordRecord();
        m_markOutRecord = WordRecord();
    }
    if (reset || plain)
        selection->Select(target.get());
    else
        selection->ExtendTo(target.get());
    // The selection changes its owner only when the keyboard focus is in Script, so a caret move
    // made from elsewhere, such as a search box, leaves the owner alone.
    UIElement* focused = Keyboard::GetFocusedElement();
    if (focused && (focused == m_script || m_script->IsAncestorOf(focused)))
        if (TextBlock* shown = GetParagraphBlock(target->GetElement());
            shown && selection->GetOwner() != shown)
            selection->SetOwner(shown);

    const bool recording = m_transport && m_transport->GetState() == CommandCenter::kRecord;
    if (time >= 0 && m_transport
        && (locate == kLocateAlways || (locate == kLocateUnlessRecording && !recording))) {
        // The transport's echo of the move finds this time marked already.
        m_locatedTime = time;
        m_lastMarkedTime = time;
        m_transport->Locate(time);
    }
    // Must come after the selection is placed, because the neighbours are measured from it.
    UpdateFindState();
}
