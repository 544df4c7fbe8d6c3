// The manuscript following the transport: the mapping between session time and the shown words
// (time to row, time to word, text position to time), the marking of the word being played with
// its row, the automatic scrolling that keeps it in view, and the transport's mark points shown
// as a selection from the word at mark-in to the word at mark-out; and the context menu.
#include "Transcription/Manuscript/Manuscript.h"
#include "Transcription/Manuscript/ManuscriptPositions.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Session/Tracks/Region.h"
#include "Session/Transcription/Transcription.h"
#include "UI/Controls/Animation/DoubleAnimation.h"
#include "UI/Controls/Animation/EasingFunction.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <wx/menu.h>
#include <wx/weakref.h>

#include <climits>
#include <cstdlib>

using N::Property;

namespace {

QS_NAME(StartTimeName, "StartTime")
QS_NAME(EndTimeName, "EndTime")
QS_NAME(MetaName, "Meta")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(BackgroundName, "Background")
QS_NAME(VerticalOffsetName, "VerticalOffset")
QS_NAME(ScrollableHeightName, "ScrollableHeight")
QS_NAME(ToName, "To")
QS_NAME(DurationName, "Duration")
QS_NAME(AmplitudeName, "Amplitude")

using ManuscriptPositions::TimeOf;

// Looks at the row's own local value and not an inherited or default one. A null row counts as not
// meta, so callers can pass a failed lookup straight in.
bool IsMeta(const N::Element* row) { return row && Property::ToBool(row->GetLocalValue(MetaName())); }

int32_t Characters(N::Element* word) { return int32_t(TextElement::GetTextLength(word)); }

// The position at an offset in an element, counted in the paragraph that holds the element. The
// text lines of a row point into its paragraph, and positions in different elements compare by
// their elements alone: the selection's ends must be in the paragraph for the lines to find
// them inside the selection.
N::Ref<TextPointer> ParagraphPointer(TextContainer* container, N::Element* element, int32_t offset)
{
    // Each turn adds the text lengths of the siblings before the current element and then climbs
    // to its parent, until that parent is the paragraph. With siblings of 3 and 1 characters
    // before a word, offset 2 in the word becomes offset 6 in the paragraph.
    for (N::Element* inner = element; inner;) {
        auto* content = dynamic_cast<FrameworkContentElement*>(inner);
        N::Element* parent = content ? content->GetParent() : nullptr;
        N::Collection* siblings = parent ? parent->GetChildren() : nullptr;
        if (!siblings)
            break;
        for (size_t i = 0; i < siblings->GetCount() && siblings->Item(i) != inner; ++i)
            offset += int32_t(TextElement::GetTextLength(dynamic_cast<N::Element*>(siblings->Item(i))));
        if (dynamic_cast<Paragraph*>(parent))
            return container->CreatePointer(parent, offset);
        inner = parent;
    }
    return container->CreatePointer(element, offset);
}

// The element of a paragraph's children two places after the index, when it is a word.
Word* WordAfterNext(N::Collection* children, size_t index)
{
    // The element directly after a word is expected to be the run between two words, so the
    // following word sits at index + 2. Any other layout gives null, and the caller's next time
    // then stays at -1.
    return children && index + 2 < children->GetCount() ? dynamic_cast<Word*>(children->Item(index + 2)) : nullptr;
}

// The two easings of the scroll: the stronger for distances up to 1000 px, the weaker beyond.
BackEase* ScrollEase(bool far)
{
    // Both easings are built on the first call and kept for the life of the program, so the
    // animations share them and must not change their values.
    static BackEase* const eases[2] = { [] {
                                           auto* ease = new BackEase;
                                           ease->SetValue(UString("EasingMode"), GetEasingModeType()->Find("EaseOut"));
                                           ease->SetValue(AmplitudeName(), N::Ref<Property>(new Property(0.2)).get());
                                           return ease;
                                       }(),
        [] {
            auto* ease = new BackEase;
            ease->SetValue(UString("EasingMode"), GetEasingModeType()->Find("EaseOut"));
            ease->SetValue(AmplitudeName(), N::Ref<Property>(new Property(0.05)).get());
            return ease;
        }() };
    return eases[far ? 1 : 0];
}

// Runs the pane's scroll from the idle queue; nothing once the pane is gone.
class ScrollOperation : public DispatcherOperation {
public:
    // The weak reference turns null when the window is destroyed, so an operation still waiting in
    // the queue holds no dangling pane.
    explicit ScrollOperation(Manuscript* pane) : DispatcherOperation(2), m_pane(static_cast<wxWindow*>(pane)) { }
    void Invoke() override
    {
        if (m_pane)
            static_cast<Manuscript*>(m_pane.get())->ScrollToCurrentWord();
    }

private:
    wxWeakRef<wxWindow> m_pane;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Time and words

N::Ref<TextPointer> Manuscript::ParagraphPosition(TextContainer* container, N::Element* element, int32_t offset)
{
    return ParagraphPointer(container, element, offset);
}

// Collects the text blocks that carry a row's words. It goes through the row's first child to that
// child's stack panels, leaves out the panels marked as meta, and takes the text blocks that have
// content. The list is cleared first, so a null or empty row gives an empty list.
void Manuscript::RowBlocks(UIElement* row, std::vector<TextBlock*>& blocks)
{
    blocks.clear();
    N::Element* inner = row && row->GetChildren() && row->GetChildren()->GetCount() > 0
        ? dynamic_cast<N::Element*>(row->GetChildren()->Item(0))
        : nullptr;
    N::Collection* parts = inner ? inner->GetChildren() : nullptr;
    for (size_t i = 0; parts && i < parts->GetCount(); ++i) {
        auto* panel = dynamic_cast<StackPanel*>(parts->Item(i));
        N::Collection* shown = panel && !IsMeta(panel) ? panel->GetChildren() : nullptr;
        for (size_t j = 0; shown && j < shown->GetCount(); ++j)
            if (auto* block = dynamic_cast<TextBlock*>(shown->Item(j)); block && block->GetContentPointer())
                blocks.push_back(block);
    }
}

// Returns the first row that starts after t or ends at or after it, which relies on the rows being
// in time order. With rows 0 to 1000 and 1500 to 3000, t = 1000 gives the first row and t = 1200,
// in the gap, gives the second. The result is null when there are no rows.
UIElement* Manuscript::FindBlockAtTime(int t) const
{
    N::Collection* rows = m_script ? m_script->GetChildren() : nullptr;
    if (!rows || rows->GetCount() == 0)
        return nullptr;
    for (size_t i = 0; i < rows->GetCount(); ++i) {
        auto* row = dynamic_cast<UIElement*>(rows->Item(i));
        // The INT_MIN fallbacks keep a row without times from matching an ordinary t.
        if (row && (TimeOf(row, StartTimeName(), INT_MIN) > t || TimeOf(row, EndTimeName(), INT_MIN) >= t))
            return row;
    }
    // A time past the end of every row belongs to the last one.
    return dynamic_cast<UIElement*>(rows->Item(rows->GetCount() - 1));
}

// Finds the word at t in one row. The limit chooses what happens when no word covers t: 0 gives
// up, a limit above t searches forward up to it, and a limit below t searches backward down to it.
// The start, end and block outputs are written only when a word is found, while next is reset to
// -1 at once and stays so if no following word is known. Any output may be null.
N::Element* Manuscript::FindWordInBlock(
    UIElement* row, int t, int limit, int* start, int* end, int* next, bool endCounts, TextBlock** block)
{
    if (next)
        *next = -1;
    std::vector<TextBlock*> blocks;
    RowBlocks(row, blocks);
    N::Element* candidate = nullptr;
    int candidateStart = -1, candidateEnd = -1;
    TextBlock* candidateBlock = nullptr;
    N::Collection* candidateChildren = nullptr;
    size_t candidateIndex = 0;
    auto found = [&](N::Element* word, int s, int e, TextBlock* shownBy) {
        if (start)
            *start = s;
        if (end)
            *end = e;
        if (block)
            *block = shownBy;
        return word;
    };
    bool stop = false;
    for (TextBlock* shown : blocks) {
        if (stop)
            break;
        const int blockEnd = TimeOf(shown, EndTimeName(), 0);
        // A block that ended before t is skipped unless a backward search reaches into it. With t
        // = 12000 and limit 2000, a block ending at 9000 is searched and one ending at 1500 is
        // not. An end of 0 means no known end, so that block is searched.
        if (blockEnd != 0 && blockEnd < t && !(limit != 0 && limit <= blockEnd))
            continue;
        N::Element* paragraph = shown->GetContentPointer()->GetElement();
        N::Collection* children = paragraph ? paragraph->GetChildren() : nullptr;
        for (size_t i = 0; children && i < children->GetCount() && !stop; ++i) {
            auto* word = dynamic_cast<Word*>(children->Item(i));
            if (!word)
                continue;
            int e = 0;
            const int s = GetWordTime(word, &e);
            // A negative start marks a word without a time, which cannot be matched and must not
            // stop the search.
            if (s < 0)
                continue;
            // A word covers its start but not its end, so at t = 800 a word from 500 to 800 gives
            // way to one starting at 800. With endCounts the earlier word wins, because it is
            // reached first.
            if (s <= t && (e > t || (e == t && endCounts))) {
                if (Word* following = WordAfterNext(children, i); following && next)
                    *next = GetWordTime(following);
                return found(word, s, e, shown);
            }
            if (limit > t) {
                // Forward: the first word from t on that starts before the limit.
                if (s < limit && e > limit)
                    stop = true;
                else if (s >= limit)
                    stop = true;
                else if (s >= t) {
                    // The first word that qualifies is the nearest one, so the search ends here.
                    // Words that start before t fall through all three tests and are passed over.
                    candidate = word, candidateStart = s, candidateEnd = e, candidateBlock = shown;
                    limit = s;
                    stop = true;
                }
            } else if (limit != 0 && limit < t) {
                // Backward: the last word that ends after the limit and before t.
                if (s > t) {
                    stop = true;
                } else if (e < t && e > limit) {
                    // The search goes on after a hit, since a later word may lie closer to t.
                    // Raising the limit to this word's end keeps the test in step: with t = 1000,
                    // limit 400 and words 100-300, 500-700 and 750-900, the first is refused, the
                    // limit moves to 700 and then 900, and the last word is returned.
                    candidate = word, candidateStart = s, candidateEnd = e, candidateBlock = shown;
                    candidateChildren = children, candidateIndex = i;
                    limit = e;
                }
            } else if (s > t) {
                // Without a search window, a word starting after t proves that none covers it, as
                // the words are in time order.
                stop = true;
            }
        }
    }
    if (limit == 0 || !candidate)
        return nullptr;
    // Only a backward search fills candidateChildren. After a forward hit next stays -1, and
    // FindWordAtTime works it out itself.
    if (candidateChildren && next)
        if (Word* following = WordAfterNext(candidateChildren, candidateIndex))
            *next = GetWordTime(following);
    return found(candidate, candidateStart, candidateEnd, candidateBlock);
}

// Looks up the word for t, using the record both as input and output: its row on entry is where
// the previous lookup ended. The tries run from an exact hit, through the last word spoken within
// 10000 before t, to the first word coming within 10000 after t. If all fail, the record keeps its
// old pointer, and ShowCurrentWord recognises the failure by that.
TextPointer* Manuscript::FindWordAtTime(int t, WordRecord& record, bool makePointer)
{
    UIElement* previous = record.row;
    record.row = FindBlockAtTime(t);
    if (!previous && !record.row)
        return nullptr;
    ++m_searches;
    int start = -1, end = -1, next = -1;
    TextBlock* block = nullptr;
    N::Element* word = FindWordInBlock(record.row, t, 0, &start, &end, &next, false, &block);
    if (!word) {
        // A meta row has no words to mark, so the row is recorded and the nearby searches are
        // skipped.
        if (IsMeta(record.row)) {
            record.word = nullptr;
            return nullptr;
        }
        if (previous) {
            // In a pause the last spoken word is preferred. It lies in the row of the previous
            // lookup when t has just run past that row's last word.
            word = FindWordInBlock(previous, t, t - 10000, &start, &end, &next, false, &block);
            if (word) {
                // FindBlockAtTime already gives the coming row during a gap, so the row is put
                // back to keep the word and its row together.
                record.row = previous;
            } else if (TimeOf(previous, StartTimeName(), 0) > TimeOf(record.row, StartTimeName(), 0)) {
                N::Collection* rows = m_script->GetChildren();
                const long index = rows ? rows->IndexOf(record.row) : -1;
                if (index > 0) {
                    auto* before = dynamic_cast<UIElement*>(rows->Item(size_t(index - 1)));
                    word = FindWordInBlock(before, t, t - 10000, &start, &end, &next, false, &block);
                    if (word)
                        record.row = before;
                }
            }
        }
        if (!word)
            word = FindWordInBlock(record.row, t, t + 10000, &start, &end, &next, false, &block);
        if (!word) {
            // No word is near t. Clearing the word also makes OnTime look again at the next new
            // time, because its early returns need a current word.
            record.word = nullptr;
            record.block = nullptr;
            record.start = t;
            record.end = t + 10000;
            record.next = TimeOf(record.row, EndTimeName(), -1);
        }
    }
    if (!word || !makePointer || !m_container)
        return record.pointer.get();
    // The pointer goes after the word's last character once the word has started, and before its
    // first character when a forward search found a word still to come.
    N::Ref<TextPointer> pointer = m_container->CreatePointer(word, start <= t ? Characters(word) : 0);
    // The gap after the word must have a known end, so that OnTime can wait through it. The next
    // timed word in this row is tried first, then the start of the next row. INT_MAX after the
    // last row means that no later time needs a new lookup.
    if (next == -1) {
        int following = -1;
        // The end of the found word serves as the time here, so a word starting exactly there is
        // an exact hit and its start comes back as the following time.
        if (FindWordInBlock(record.row, end, end + 3000000, &following, nullptr, nullptr, false, nullptr)) {
            next = following;
        } else {
            N::Collection* rows = m_script->GetChildren();
            const long index = rows ? rows->IndexOf(record.row) : -1;
            next = index >= 0 && size_t(index + 1) < rows->GetCount()
                ? TimeOf(dynamic_cast<N::Element*>(rows->Item(size_t(index + 1))), StartTimeName(), INT_MAX)
                : INT_MAX;
        }
    }
    record.word = word;
    record.start = start;
    record.end = end;
    record.next = next;
    record.block = block;
    record.time = t;
    record.pointer = pointer;
    return record.pointer.get();
}

// Turns a text position into a time and fills the record with the word it belongs to. Inside a
// word the result is the word's start. In the text between words it is the last instant of the
// nearest word to the left. It is -1 where no word can be found, and negative too for a word
// without a time.
int Manuscript::TimeAtPosition(TextPointer* position, WordRecord& record)
{
    if (!position || !m_container)
        return -1;
    int32_t offset = position->GetOffset();
    auto* leaf = dynamic_cast<::Run*>(position->FindLeaf(offset, LogicalDirection::Forward, true));
    FrameworkContentElement* parent = leaf ? leaf->GetParent() : nullptr;
    if (!parent || !parent->GetType())
        return -1;
    N::Element* word = nullptr;
    bool inWord = false;
    if (dynamic_cast<Word*>(parent)) {
        word = parent;
        inWord = true;
        record.afterStart = offset > 0;
    } else if (dynamic_cast<Paragraph*>(parent)) {
        record.afterStart = false;
        N::Collection* children = parent->GetChildren();
        const long index = children ? children->IndexOf(leaf) : -1;
        // Walks left from the run to the closest word. When the run comes before the first word,
        // nothing is found and the position has no time.
        for (long i = index - 1; i >= 0 && !word; --i)
            word = dynamic_cast<Word*>(children->Item(size_t(i)));
        if (!word)
            return -1;
    } else {
        return -1;
    }
    record.pointer = m_container->CreatePointer(word, 0);
    record.word = word;
    record.start = GetWordTime(word, &record.end);
    if (inWord || record.start < 0)
        return record.start;
    record.pointer = m_container->CreatePointer(word, Characters(word));
    // A word does not cover its own end, so one less is returned: for a word from 500 to 800 the
    // result is 799, and a lookup of 799 leads back to the same word.
    return record.end - 1;
}

// ---------------------------------------------------------------------------------------------
// The current word

void Manuscript::Relayout(TextBlock* block)
{
    // Marks the block for a new measure, and accepts null so that callers can pass a block that
    // may not be set.
    if (block)
        UIElement::SetFlag(block, UIElement::kFlagMeasureInvalid, true);
}

// Forgets the marked word and all lookup state. The brush is taken off first, while the word is
// still known. With the mark records emptied, SetMarkWord can no longer take its early return and
// searches again. The current row and its background are left as they are.
void Manuscript::ClearCurrentWord()
{
    if (m_currentWord)
        m_currentWord->SetValue(ForegroundName(), N::GetNull());
    m_currentWord = nullptr;
    m_currentWordBlock = nullptr;
    m_currentWordStart = m_currentWordEnd = m_currentWordNext = -1;
    m_lastMarkedTime = -1;
    m_rowWithoutWord = nullptr;
    m_currentPointer.Reset();
    m_caretParagraph = nullptr;
    m_lookup = WordRecord();
    m_markInRecord = WordRecord();
    m_markOutRecord = WordRecord();
}

// Called with the transport's time. It does a lookup only when the time has left the current word
// and the gap after it, so most of the cost of playback is avoided by the comparisons before
// FindWordAtTime.
void Manuscript::OnTime(int t)
{
    if (t == m_transportTime || !m_script)
        return;
    // Stored before the other checks, so the transport time is right even when the marking is
    // skipped.
    m_transportTime = t;
    if (TranscriptsChanged() || t == m_lastMarkedTime)
        return;
    // At the mark-out point the time just before it is used. With mark-out at 800 and a word from
    // 500 to 800, looking up 799 keeps that word marked, where 800 would already be past it.
    const int u = t == m_markOut ? t - 1 : t;
    if (m_currentWord && u >= m_currentWordStart) {
        if (u < m_currentWordEnd)
            return;
        // The word stays marked through the pause after it. For a word from 500 to 800 with the
        // next at 1100, u = 950 returns here and u = 1100 starts a new lookup. The first test
        // rules out a next time of -1.
        if (m_currentWordNext > m_currentWordEnd && u < m_currentWordNext)
            return;
    }
    FindWordAtTime(u, m_lookup, true);
    if (m_lookup.pointer || m_lookup.row)
        ShowCurrentWord(m_lookup, m_reloading);
    m_lastMarkedTime = u;
}

// Moves the marking from the old word and row to those in the record, then updates the selection
// and queues the scroll. With force the selection is set even when the pointer has not changed.
void Manuscript::ShowCurrentWord(WordRecord& record, bool force)
{
    if (m_editing)
        EndTextEdit(false);
    m_anchorTime = -1;
    if (m_currentWord)
        m_currentWord->SetValue(ForegroundName(), N::GetNull());

    // The row's background is touched only on a change of row, and the old row must get its normal
    // background back before the member is overwritten.
    if (record.row != m_currentBlock) {
        if (m_currentBlock)
            m_currentBlock->SetValue(BackgroundName(), BlockBackground());
        m_currentBlock = record.row;
        if (!m_currentBlock)
            return;
        m_currentBlock->SetValue(BackgroundName(), CurrentBlockBackground());
    }
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    bool moved = false;
    // This compares identity, not text position. A successful lookup makes a new pointer, so an
    // unchanged pointer together with no word means a row where nothing could be marked, and the
    // scroll then follows the row itself.
    if (record.pointer.get() != m_currentPointer.get()) {
        m_currentPointer = record.pointer;
        moved = true;
    } else if (!record.word) {
        m_rowWithoutWord = record.row;
        if (selection)
            selection->SetOwner(nullptr);
    }

    m_currentWord = record.word;
    m_currentWordStart = record.start;
    m_currentWordEnd = record.end;
    m_currentWordNext = record.next;
    if (m_currentWord) {
        m_rowWithoutWord = nullptr;
        m_currentWord->SetValue(ForegroundName(), m_highlightBrush);
    }
    // The block losing the mark is laid out again here; the one gaining it follows below, after
    // the selection has had its chance to replace m_currentWordBlock.
    if (record.block != m_currentWordBlock) {
        Relayout(m_currentWordBlock);
        m_currentWordBlock = record.block;
    }

    if ((moved || force) && selection) {
        const bool recording = m_transport && m_transport->GetState() == CommandCenter::kRecord;
        UIElement* focused = Keyboard::GetFocusedElement();
        const bool scriptFocused = focused && (focused == m_script || m_script->IsAncestorOf(focused));
        // The selection is given to the word's block only while the script has the focus and
        // nothing is being recorded.
        if (!recording && scriptFocused && m_currentPointer) {
            // The pointer's element is usually the word, so the walk climbs to the paragraph
            // around it, or to null when there is none.
            N::Element* paragraph = m_currentPointer->GetElement();
            while (paragraph && !dynamic_cast<Paragraph*>(paragraph))
                paragraph = dynamic_cast<FrameworkContentElement*>(paragraph)
                    ? static_cast<FrameworkContentElement*>(paragraph)->GetParent()
                    : nullptr;
            if (paragraph != m_caretParagraph) {
                m_caretParagraph = paragraph;
                if (TextBlock* shown = GetParagraphBlock(paragraph))
                    m_currentWordBlock = shown;
            }
            selection->SetOwner(m_currentWordBlock);
        } else {
            selection->SetOwner(nullptr);
        }
        // With the focus in the script the user's own selection is left alone unless forced. A
        // selection that already contains the word is also kept, so playing through a selected
        // range does not collapse it.
        if ((recording || !scriptFocused || force) && m_currentPointer && !selection->Contains(m_currentPointer.get()))
            selection->Select(m_currentPointer.get());
    }

    if (m_currentWordBlock)
        Relayout(m_currentWordBlock);
    else if (!m_rowWithoutWord)
        return;
    // The flag lets one scroll wait at a time. Several words marked before it runs share that
    // scroll, which reads the current word when it runs and not when it was queued.
    if (!m_scrollQueued) {
        m_scrollQueued = true;
        Dispatcher::Get()->Enqueue(new ScrollOperation(this));
    }
}

N::Element* Manuscript::GetScrollAnimation() const { return m_scrollAnimation.get(); }

// Brings the current word, or the row without a word, into view with an animated change of the
// vertical offset. Positions are measured from the top of the scroll viewer.
void Manuscript::ScrollToCurrentWord()
{
    // Cleared before any return, since otherwise one early exit would block all later scrolls.
    m_scrollQueued = false;
    if (m_emptyDocument)
        return;
    if (m_scrollAnimation) {
        // A running scroll is left to finish, and this request is dropped; the next marked word
        // queues another.
        if (Storyboard::IsRunning(static_cast<Storyboard*>(m_scrollAnimation.get())))
            return;
        m_scrollAnimation.Reset();
    }
    if (!m_scrollViewer)
        m_scrollViewer = m_script ? dynamic_cast<ScrollViewer*>(m_script->FindAncestor(GetScrollViewerType())) : nullptr;
    FrameworkElement* presenter = m_scrollViewer ? m_scrollViewer->GetPresenter() : nullptr;
    if (!presenter)
        return;
    const HRect view = m_scrollViewer->GetLayoutBounds();
    double top = 0, bottom = 0;
    if (m_currentWord && m_currentWordBlock && m_currentPointer) {
        HRect caret;
        if (!m_currentWordBlock->GetRectFromPosition(m_currentPointer.get(), caret, true))
            return;
        const HRect origin = m_scrollViewer->GetRootBounds();
        top = caret.y - origin.y;
        bottom = top + caret.height;
    } else if (m_rowWithoutWord) {
        const UIElement* shown = m_currentWordBlock ? static_cast<UIElement*>(m_currentWordBlock) : m_rowWithoutWord;
        const HRect bounds = shown->GetBoundsInAncestor(m_scrollViewer);
        top = bounds.y;
        bottom = bounds.y + bounds.height;
    } else {
        return;
    }
    // d is how far the content should move down the screen, so a negative d scrolls forward. For a
    // word with top = -50, d is 60, the offset falls by 60 and the word ends 10 below the top
    // edge.
    double d = 0;
    if (m_currentWord) {
        // Scrolling starts before the word leaves the view: at a height of 600 the test passes
        // once the word's bottom is beyond 530.
        if (bottom + 40 > 0.95 * view.height)
            d = view.y - bottom;
        else if (top < 0)
            d = 10 - top;
    } else if (top < 0 && bottom <= view.height) {
        d = 10 - top;
    } else if (top > view.height) {
        d = view.y - bottom;
    }
    // Differences of up to 2 px are ignored, so tiny layout shifts start no animation.
    if (std::abs(d) <= 2)
        return;
    const double offset = Property::ToDouble(presenter->GetValue(VerticalOffsetName()));
    double to = offset - d;
    // A forward scroll stops at the end of the content.
    if (d < 0)
        to = std::min(to, Property::ToDouble(presenter->GetValue(ScrollableHeightName())));
    N::Ref<Storyboard> storyboard(new Storyboard);
    N::Ref<DoubleAnimation> animation(new DoubleAnimation);
    animation->SetValue(ToName(), N::Ref<Property>(new Property(to)).get());
    // The duration grows with the distance from just over 800 up to 1800: a move of 540 px gets
    // 1340, and moves of 1000 px or more get 1800.
    animation->SetValue(DurationName(), N::Ref<Time>(new Time(int(std::min(std::abs(d), 1000.0)) + 800)).get());
    animation->SetEasingFunction(ScrollEase(std::abs(d) > 1000));
    Timeline::SetTarget(animation.get(), presenter, VerticalOffsetName());
    storyboard->GetChildren(true)->Add(animation.get());
    // Kept so that the next call can tell whether this scroll is still running.
    m_scrollAnimation = N::Ref<N::Element>::Share(storyboard.get());
    Storyboard::Begin(storyboard.get(), presenter);
}

// ---------------------------------------------------------------------------------------------
// Mark points

bool Manuscript::SetMarkWord(int t, bool isOut)
{
    WordRecord& record = isOut ? m_markOutRecord : m_markInRecord;
    // The search for a word stays between the marks: from mark-in forward to mark-out, and from
    // mark-out back to mark-in. The + 1 keeps a mark-in of 0 from giving limit 0, which would
    // switch the nearby search off.
    const int limit = isOut ? m_markIn + 1 : m_markOut;
    if ((record.time == t || (t >= record.start && t < record.end)) && record.pointer)
        return false;
    UIElement* previous = record.row;
    record.row = FindBlockAtTime(t);
    int start = -1, end = -1, next = -1;
    TextBlock* block = nullptr;
    // Passing isOut as endCounts lets a mark-out exactly at a word's end belong to that word.
    N::Element* word = FindWordInBlock(record.row, t, limit, &start, &end, &next, isOut, &block);
    if (!word && previous) {
        record.row = previous;
        word = FindWordInBlock(previous, t, limit, &start, &end, &next, isOut, &block);
    }
    if (word && m_container) {
        // Mark-in points before the word and mark-out after its last character, so the selection
        // covers both words whole.
        N::Ref<TextPointer> pointer = ParagraphPointer(m_container, word, isOut ? Characters(word) : 0);
        // An out point after the word's end selects the character after it too: the first one of
        // the run that follows the word.
        if (isOut && end < t) {
            auto* parent = dynamic_cast<FrameworkContentElement*>(word)
                ? static_cast<FrameworkContentElement*>(word)->GetParent()
                : nullptr;
            N::Collection* siblings = parent ? parent->GetChildren() : nullptr;
            const long index = siblings ? siblings->IndexOf(word) : -1;
            auto* following = index >= 0 && size_t(index + 1) < siblings->GetCount()
                ? dynamic_cast<::Run*>(siblings->Item(size_t(index + 1)))
                : nullptr;
            if (following && TextElement::GetTextLength(following) > 0)
                pointer = ParagraphPointer(m_container, following, 1);
        }
        record.word = word;
        record.start = start;
        record.end = end;
        record.next = next;
        record.block = block;
        record.pointer = pointer;
    }
    record.time = t;
    return true;
}

// Stores a mark point, where -1 means that none is set, and shows the marks as a selection once
// they form a range. Removing a mark, or placing mark-in after mark-out, collapses the selection
// instead.
void Manuscript::OnMarkPoint(int t, bool isOut, bool, int)
{
    int& mark = isOut ? m_markOut : m_markIn;
    if (t == mark)
        return;
    if (t == -1 && mark == m_anchorTime)
        m_anchorTime = -1;
    // The mark is stored even when the selection is not to follow it, so the later comparisons and
    // the mark-out test in OnTime see the current value.
    mark = t;
    if (!m_script || m_suppressMarkEcho || TranscriptsChanged())
        return;
    TextSelection* selection = m_script->GetSelection();
    if (!selection)
        return;
    if (t >= 0 && m_markOut >= m_markIn) {
        // A mark-out alone or an empty range leaves the selection as it is.
        if (m_markIn == -1 || m_markOut == m_markIn)
            return;
        // Both calls are made before either result is tested, because each must bring its own
        // record up to date.
        const bool in = SetMarkWord(m_markIn, false);
        const bool out = SetMarkWord(m_markOut, true);
        TextPointer* from = m_markInRecord.pointer.get();
        TextPointer* to = m_markOutRecord.pointer.get();
        if (in && out) {
            selection->Select(from, to);
            Relayout(m_markInRecord.block);
        } else if (in) {
            // Only mark-in moved, so it is passed as the second end and mark-out as the first;
            // when only mark-out moved the order is the other way round.
            selection->Clear();
            selection->Select(to, from);
            Relayout(m_markInRecord.block);
        } else if (out) {
            selection->Clear();
            selection->Select(from, to);
        }
        if (out)
            Relayout(m_markOutRecord.block);
        return;
    }
    // The selection shrinks to its active end. The extra reference keeps that pointer alive while
    // the selection replaces its own ends.
    if (TextPointer* active = selection->GetActiveEnd())
        selection->Select(N::Ref<TextPointer>::Share(active).get());
    InvalidateScript();
    // Empty records make the next range search for both words afresh.
    m_markInRecord = WordRecord();
    m_markOutRecord = WordRecord();
}

// ---------------------------------------------------------------------------------------------
// Context menu

void Manuscript::BuildContextMenu(wxMenu& menu)
{
    if (m_editing) {
        menu.Append(5033, _("&Paste\tCtrl+V"));
        return;
    }
    menu.Append(5031, _("Cu&t\tCtrl+X"));
    menu.Append(5032, _("&Copy\tCtrl+C"));
    menu.Append(5033, _("&Paste\tCtrl+V"));
    if (m_inlineEditor)
        return;
    // A press in another row moves the transport to the row's start.
    if (UIElement* hover = GetHoverElement()) {
        // Climbs from the element under the mouse to the nearest grid that carries a start time,
        // passing over grids inside the row that have none.
        for (Visual* up = hover; up; up = up->GetVisualParent()) {
            auto* row = dynamic_cast<Grid*>(up);
            if (!row || TimeOf(row, StartTimeName(), 0) == 0)
                continue;
            if (row != m_currentBlock && m_transport)
                m_transport->Locate(TimeOf(row, StartTimeName(), 0));
            break;
        }
    }
    Transcription* transcript = m_currentRegion ? m_currentRegion->GetTranscription() : nullptr;
    if (transcript && transcript->HasSpeakers()) {
        menu.AppendSeparator();
        auto* speakers = new wxMenu;
        // Thirty speakers have ids of their own; "New Speaker" keeps the id after them.
        const size_t shown = std::min<size_t>(m_speakers.GetCount(), kMaxSpeakerItems);
        // The command id is the first speaker id plus the index, so the chosen speaker can be
        // found again by subtraction. The order of m_speakers must therefore match the menu.
        for (size_t i = 0; i < shown; ++i)
            speakers->Append(kFirstSpeakerCommand + int(i), m_speakers[i].ToWxString());
        speakers->AppendSeparator();
        speakers->Append(kNewSpeakerCommand, _("New Speaker"));
        // The parent menu takes ownership of the submenu, so it is not deleted here.
        menu.AppendSubMenu(speakers, _("&Speaker"));
    }
    menu.AppendSeparator();
    menu.Append(kExportCommand, _("&Export...\tCtrl+E"));
}

void Manuscript::OnContextMenu(N::Element*, RoutedEventArgs* args)
{
    if (args)
        args->SetHandled(true);
    wxMenu menu;
    BuildContextMenu(menu);
    // PopupMenu expects client coordinates, while the mouse position is given for the screen. The
    // call returns after the menu closes, so the menu can live on the stack.
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}
