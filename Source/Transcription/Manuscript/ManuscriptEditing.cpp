// Editing in the manuscript: retyping and deleting words, paragraph breaks, assigning a passage
// to a speaker, and the inline renames of speakers and chapters. A text edit lifts the words out
// of the document into one editable element; its commit splits the typed text into new words,
// spreads the old words' time over them, puts them into the region's transcript and carries the
// change into the file transcript through one undo step of the session's shared history.
#include "Transcription/Manuscript/Manuscript.h"

#include "AudioFiles/Markers/Marker.h"
#include "AudioFiles/Markers/Markers.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/VRegion.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/ManuscriptUndoUnit.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Panel.h"

#include <wx/cmdproc.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using N::Property;

namespace {

// On a word, "s" is the start time and "l" the length, so s + l is the word's end; EndTextEdit
// derives the span of an edit from them. "sp" carries a speaker's name and stands on the word
// where a turn begins; the words after it carry none until the next turn.
QS_NAME(SName, "s")
QS_NAME(LName, "l")
QS_NAME(SpName, "sp")
QS_NAME(EditName, "Edit")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(BackgroundName, "Background")
QS_NAME(SpeakerName, "Speaker")
QS_NAME(StartTimeName, "StartTime")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(MinWidthName, "MinWidth")
QS_NAME(WidthName, "Width")
QS_NAME(HorizontalAlignmentName, "HorizontalAlignment")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")
QS_NAME(VisibilityName, "Visibility")

bool IsSeparatorByte(char c, char before)
{
    // The test works on single bytes. The separators are ASCII, so a byte of a multi-byte UTF-8
    // character never matches and such characters stay whole inside a word. A hyphen counts only
    // after a space: "well-known" remains one word, while in "yes - no" the hyphen joins the
    // spaces around it as one separator.
    switch (c) {
    case ' ':
    case '!':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
        return true;
    case '-':
        return before == ' ';
    default:
        return false;
    }
}

// Climbs by the logical parent that content elements record. An element of another kind gives
// null, which ends the loops that climb with this.
N::Element* ParentOf(N::Element* element)
{
    auto* content = dynamic_cast<FrameworkContentElement*>(element);
    return content ? content->GetParent() : nullptr;
}

// Takes a null collection, an index past the end and an item that is no element, and gives null
// for each, so callers can ask for a neighbour without testing the bounds first. With an unsigned
// index, "the one before" still needs a test for zero.
N::Element* ElementAt(N::Collection* items, size_t index)
{
    return items && index < items->GetCount() ? dynamic_cast<N::Element*>(items->Item(index)) : nullptr;
}

// The text positions one child of a paragraph spans.
int32_t Positions(N::Property* child)
{
    auto* element = dynamic_cast<N::Element*>(child);
    // A run is measured as a leaf even though it is an element, and so is an element without
    // children; the rest is counted through its content.
    N::Collection* children = element && !TextKinds::IsRun(child) ? element->GetChildren() : nullptr;
    if (!children || children->IsEmpty())
        return TextPointer::GetLeafLength(child);
    return TextPointer::CountPositions(element);
}

// The offset of a position counted from the start of an ancestor of its element (the position's
// own element included); -1 when the ancestor is not above it.
int32_t OffsetWithin(const TextPointer* position, const N::Element* ancestor)
{
    // Climbs from the position's element to the ancestor and adds, at each level, the positions of
    // the siblings that come before. With siblings of 5 and 1 positions in front, offset 2 inside
    // the element becomes 8 in the paragraph. A null argument or an element that its parent no
    // longer lists also gives -1.
    if (!position || !ancestor)
        return -1;
    N::Element* element = position->GetElement();
    int32_t offset = position->GetOffset();
    while (element && element != ancestor) {
        N::Element* parent = ParentOf(element);
        N::Collection* siblings = parent ? parent->GetChildren() : nullptr;
        const long index = siblings ? siblings->IndexOf(element) : -1;
        if (index < 0)
            return -1;
        for (long i = 0; i < index; ++i)
            offset += Positions(siblings->Item(size_t(i)));
        element = parent;
    }
    return element ? offset : -1;
}

bool HasRunText(N::Element* run) { return run && !TextElement::GetText(run).IsEmpty(); }

double Seconds(N::Element* element, const UString& name)
{
    return Property::ToDouble(element->GetValue(name));
}

UString TextOf(N::Element* element, const UString& name)
{
    return Property::ToString(element->GetValue(name));
}

// A direct write that no undo unit hears of, as is SetNumber below. A change that undo has to
// restore by itself goes through RecordChange.
void SetText(N::Element* element, const UString& name, const UString& text)
{
    element->SetValue(name, N::Ref<Property>(new Property(text)).get());
}

void SetNumber(N::Element* element, const UString& name, double value)
{
    element->SetValue(name, N::Ref<Property>(new Property(value)).get());
}

// Set on new and changed elements of a region's transcript before MergeRegionEdits is called for
// them.
void MarkEdited(N::Element* element) { element->SetValue(EditName(), N::GetTrue()); }

// A speaker label's "sp" change, recorded in the unit so that undo restores it also on words
// that the region and the file transcript share.
void RecordSpeaker(N::TextUndoUnit* unit, N::Element* word, const Property* value)
{
    // RecordChange applies the value as well as recording it, so no separate write follows. A null
    // value takes the label off.
    unit->RecordChange(word, SpName(), value);
    MarkEdited(word);
}

const Property* VisibilityValue(const char* name) { return GetVisibilityType()->Find(name); }

// True also when the selection has no end pointer. After a false result both ends exist, and
// callers use them without a further test.
bool SameSelectionEnds(TextSelection* selection)
{
    if (selection->IsEmpty())
        return true;
    TextPointer* start = selection->GetStart();
    TextPointer* end = selection->GetEnd();
    return !end || (start->GetElement() == end->GetElement() && start->GetOffset() == end->GetOffset());
}

UString Translated(const char* text) { return UString(wxGetTranslation(wxString::FromUTF8(text))); }

// The first word among a paragraph's children.
Word* FirstWord(N::Element* paragraph)
{
    // Looks at direct children only and passes over separators and line breaks. A null paragraph,
    // or one without words, gives null.
    N::Collection* children = paragraph ? paragraph->GetChildren() : nullptr;
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        if (auto* word = dynamic_cast<Word*>(children->Item(i)))
            return word;
    return nullptr;
}

SolidColorBrush* EditBrush()
{
    // One brush is made at the first edit and shared by the later ones; it lives as long as the
    // program.
    static SolidColorBrush* const brush
        = new SolidColorBrush(Manuscript::kEditRed, Manuscript::kEditGreen, Manuscript::kEditBlue, 255);
    return brush;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

bool Manuscript::SplitWords(const UString& text, UStringArray& words, UStringArray& separators)
{
    // Cuts the text into alternating stretches of word bytes and separator bytes. "Hi, there."
    // gives the words "Hi" and "there", the separators ", " and ".", and returns true because a
    // word comes first. " so" gives one of each and returns false. The caller needs that result to
    // put the two lists back in order. Empty text leaves both lists empty and returns false.
    words.Clear();
    separators.Clear();
    const size_t length = text.Length();
    size_t begin = 0;
    bool inSeparator = false;
    for (size_t i = 0; i < length; ++i) {
        // The first byte has no predecessor, so a leading hyphen belongs to a word: "-5" stays
        // whole. The return value below tests the first byte the same way and so agrees with the
        // lists.
        const bool separator = IsSeparatorByte(text.GetChar(i), i > 0 ? text.GetChar(i - 1) : '\0');
        // A stretch is closed when the kind of byte changes. The first byte closes nothing; it
        // only sets the kind.
        if (i > 0 && separator != inSeparator) {
            (inSeparator ? separators : words).Add(text.Mid(begin, i - begin));
            begin = i;
        }
        inSeparator = separator;
    }
    // The last stretch has no change after it to close it, so it is added here.
    if (length > 0)
        (inSeparator ? separators : words).Add(text.Mid(begin));
    return length > 0 && !IsSeparatorByte(text.GetChar(0), '\0');
}

Paragraph* Manuscript::ParagraphOf(N::Element* element)
{
    // The element itself counts: a paragraph is returned as it is. Without a paragraph above, the
    // climb ends at null.
    while (element && !dynamic_cast<Paragraph*>(element))
        element = ParentOf(element);
    return static_cast<Paragraph*>(element);
}

TextBlock* Manuscript::RowLabel(UIElement* row)
{
    // The parts of a row sit in its first child. The speaker label is told from other text blocks
    // there by its own Speaker value, not by its place or text.
    N::Collection* rowChildren = row ? row->GetChildren() : nullptr;
    N::Element* inner = ElementAt(rowChildren, 0);
    N::Collection* parts = inner ? inner->GetChildren() : nullptr;
    for (size_t i = 0; parts && i < parts->GetCount(); ++i)
        if (auto* label = dynamic_cast<TextBlock*>(parts->Item(i));
            label && label->GetLocalValue(SpeakerName()))
            return label;
    return nullptr;
}

UIElement* Manuscript::ParentPanel(UIElement* element) const
{
    if (auto* parent = dynamic_cast<UIElement*>(element->GetVisualParent()))
        return parent;
    // Not laid out yet: the element that holds it among its children, in the rows.
    std::vector<N::Element*> pending;
    if (N::Collection* rows = m_script ? m_script->GetChildren() : nullptr)
        for (size_t i = 0; i < rows->GetCount(); ++i)
            pending.push_back(ElementAt(rows, i));
    // A depth-first search with a stack of its own. Null entries and elements without children are
    // dropped. The element must not be null, since its visual parent is asked first.
    while (!pending.empty()) {
        N::Element* candidate = pending.back();
        pending.pop_back();
        N::Collection* children = candidate ? candidate->GetChildren() : nullptr;
        if (!children)
            continue;
        if (children->Contains(element))
            return dynamic_cast<UIElement*>(candidate);
        for (size_t i = 0; i < children->GetCount(); ++i)
            pending.push_back(ElementAt(children, i));
    }
    return nullptr;
}

// The cast relies on BeginInlineEdit, which stores nothing but a TextBox here. Without a rename
// the result is null.
TextBox* Manuscript::GetInlineEditor() const { return static_cast<TextBox*>(m_inlineEditor.get()); }

void Manuscript::QueueTick()
{
    // Posts a timer event to the pane's own handler. wxWidgets queues a copy, so the local event
    // may go out of scope, and the tick runs after the current handler has returned instead of in
    // the middle of it.
    wxTimerEvent tick(m_timer);
    GetEventHandler()->AddPendingEvent(tick);
}

void Manuscript::TrimHistoryToMark()
{
    wxCommandProcessor* processor = GetCommandProcessor(false);
    if (processor) {
        // Without a mark (the history was empty, or wholly undone, when the edit began) only the
        // edit's own keystrokes go: an undone history that no keystroke cut stays redoable.
        wxList& commands = processor->GetCommands();
        // Works from the newest command backwards. With a mark, what follows the mark goes; the
        // mark itself stays.
        while (wxList::compatibility_iterator last = commands.GetLast()) {
            auto* command = static_cast<wxCommand*>(last->GetData());
            if (command == m_commandMark)
                break;
            if (!m_commandMark) {
                auto* wrapper = dynamic_cast<CommandWrapper*>(command);
                const void* unit = wrapper ? wrapper->GetUnit() : nullptr;
                if (!unit || std::find(m_editUnits.begin(), m_editUnits.end(), unit) == m_editUnits.end())
                    break;
            }
            // Erasing the list node does not free the command it points to, so the command is
            // deleted separately.
            commands.Erase(last);
            delete command;
        }
        // The processor's current command may be one of those just deleted. Initialize sets it
        // again from the list that is left.
        processor->Initialize();
    }
    // The mark and the units are compared by address only, so they are forgotten here before a
    // later command can reuse one.
    m_commandMark = nullptr;
    m_editUnits.clear();
}

// ---------------------------------------------------------------------------------------------
// Text edits

bool Manuscript::BeginTextEdit()
{
    // Takes the current word, or the elements the selection touches, out of the paragraph and puts
    // one element with their joined text in their place. The region's transcript is not touched
    // yet: EndTextEdit finds the lifted elements there, and a cancelled edit needs only a reload
    // to bring them back. False means that no edit began.
    if (m_editing || !m_currentWord || !m_script || !m_container)
        return false;
    TextSelection* selection = m_script->GetSelection();
    if (!selection)
        return false;
    // Asked before the text changes, so that UpdateSearchIndex can be told whether the index
    // matched the text up to this edit.
    const bool indexCurrent = IsSearchIndexCurrent();
    N::Ref<N::Collection> lifted(new N::Collection);
    UString text;
    bool startIsWord = true;
    Paragraph* paragraph = nullptr;
    N::Collection* children = nullptr;
    long index = -1;
    // Without a selection the edit is the current word alone.
    if (SameSelectionEnds(selection)) {
        paragraph = ParagraphOf(m_currentWord);
        children = paragraph ? paragraph->GetChildren() : nullptr;
        index = children ? children->IndexOf(m_currentWord) : -1;
        // Refused before anything is changed, as are the other failures below.
        if (index < 0)
            return false;
        m_currentWord->SetValue(ForegroundName(), N::GetNull());
        lifted->Add(m_currentWord);
        text = TextElement::GetText(m_currentWord);
        children->Remove(nullptr, index);
    } else {
        Paragraph* endParagraph = ParagraphOf(selection->GetEnd()->GetElement());
        paragraph = ParagraphOf(selection->GetStart()->GetElement());
        const int32_t from = OffsetWithin(selection->GetStart(), paragraph);
        const int32_t to = OffsetWithin(selection->GetEnd(), endParagraph);
        // An edit stays within one paragraph: a selection that reaches into another is refused.
        if (!paragraph || paragraph != endParagraph || from < 0 || to < 0)
            return false;
        children = paragraph->GetChildren();
        // The element at the start: the word around it, or the leaf there when it is no word.
        int32_t count = 0;
        size_t i = 0;
        // Finds the child that holds the start position and leaves in count the positions before
        // it. With children of 5, 1 and 4 positions, a start of 7 gives the third child and a
        // count of 6. A start of 5, on the border, belongs to the separator that begins there.
        for (; children && i < children->GetCount(); ++i) {
            const int32_t length = Positions(children->Item(i));
            if (from < count + length)
                break;
            count += length;
        }
        // The selection begins at the very end of the paragraph, where no child follows.
        if (!children || i >= children->GetCount())
            return false;
        m_currentWord->SetValue(ForegroundName(), N::GetNull());
        index = long(i);
        startIsWord = dynamic_cast<Word*>(children->Item(i)) != nullptr;
        // The index stays put because each removal moves the next child into its place. Words
        // touched in part are lifted whole: with children of 5, 1 and 4 positions and a selection
        // from 2 to 8, count goes 5, 6, 10 and three elements are lifted. If the first element is
        // no word, it is lifted alone, however far the selection reaches.
        do {
            N::Property* child = children->Item(size_t(index));
            count += Positions(child);
            text += TextElement::GetText(dynamic_cast<N::Element*>(child));
            lifted->Add(child);
            children->Remove(nullptr, index);
        } while (startIsWord && count < to && size_t(index) < children->GetCount());
    }

    // The kind of the edit element decides the later path: a Word is edited through the selection
    // and container, a Run by EditRunText.
    N::Ref<N::Element> edit(startIsWord ? static_cast<N::Element*>(new Word(text)) : new ::Run(text));
    children->Insert(edit.get(), index);
    FrameworkContentElement::SetParent(edit.get(), paragraph);
    TextPointer::NoteTextEdited(m_document);
    UpdateSearchIndex(paragraph, indexCurrent);
    // The edit element stands in as the current word even when it is a separator. It has to be
    // cleared as such before the element is released.
    m_currentWord = edit.get();
    edit->SetValue(ForegroundName(), EditBrush());
    TextBlock* block = GetParagraphBlock(paragraph);
    Relayout(block);

    // A word's bounds are positions in it; a run holds no positions of its own, so a separator's
    // are positions in the paragraph.
    const int32_t characters = int32_t(TextContainer::CountCharacters(text));
    // The bounds look inwards, forward from the start and backward from the end, so both stay with
    // the edited text and not with its neighbours.
    if (startIsWord) {
        m_editStart = m_container->CreatePointerWithDirection(edit.get(), 0, LogicalDirection::Forward);
        m_editEnd
            = m_container->CreatePointerWithDirection(edit.get(), characters, LogicalDirection::Backward);
    } else {
        int32_t base = 0;
        for (long i = 0; i < index; ++i)
            base += Positions(children->Item(size_t(i)));
        m_editStart = m_container->CreatePointerWithDirection(paragraph, base, LogicalDirection::Forward);
        m_editEnd = m_container->CreatePointerWithDirection(
            paragraph, base + characters, LogicalDirection::Backward);
    }
    // The whole text is selected, so the first thing typed replaces it.
    selection->Select(m_editStart.get(), m_editEnd.get());
    selection->SetOwner(block);

    // Remembers where the history stood. OnUndoRedo takes an unchanged current command to mean
    // that nothing was typed, and EndTextEdit trims the history back to this point. No processor
    // or no current command gives a null mark.
    wxCommandProcessor* processor = GetCommandProcessor(false);
    m_commandMark = processor ? processor->GetCurrentCommand() : nullptr;
    m_editUnits.clear();
    // The state of the edit is set last, so none of the early returns above leaves a half-begun
    // edit.
    m_liftedElements = lifted;
    m_editElement = edit;
    m_editParagraph = paragraph;
    m_editing = true;
    return true;
}

bool Manuscript::EditText(const UString& text, int direction)
{
    // Direction 0 inserts the text, a negative one acts as Backspace, a positive one as Delete;
    // the text is ignored for the last two. A selection is deleted whichever way the deletion
    // points. Returns whether the text of the edit element changed.
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    N::Element* edit = m_editElement.get();
    if (!m_editing || !selection || !edit || !m_container || !m_editParagraph)
        return false;
    // The edit changes only its own paragraph: the search index takes that one again.
    const bool indexCurrent = IsSearchIndexCurrent();
    if (!dynamic_cast<Word*>(edit)) {
        const bool changed = EditRunText(text, direction);
        UpdateSearchIndex(m_editParagraph, indexCurrent);
        return changed;
    }
    TextBlock* block = GetParagraphBlock(m_editParagraph);
    N::Collection* siblings = m_editParagraph->GetChildren(true);
    // A deletion can take the edit element out of its paragraph, which is why membership is tested
    // before its text is read, here and below.
    const UString before = siblings->Contains(edit) ? TextElement::GetText(edit) : UString();
    const bool empty = SameSelectionEnds(selection);
    if (direction != 0 && empty && siblings->Contains(edit)) {
        // Backspace at the edit's start and Delete at its end do nothing.
        const int32_t caret = OffsetWithin(selection->GetActiveEnd(), m_editParagraph);
        const int32_t start = OffsetWithin(m_editStart.get(), m_editParagraph);
        const int32_t length = int32_t(TextContainer::CountCharacters(before));
        if (caret >= 0 && start >= 0
            && ((direction < 0 && caret <= start) || (direction > 0 && caret >= start + length)))
            return false;
    }

    // One change: a deletion that empties the edit element keeps its run in it, so that the
    // text typed next goes into the element and not beside it.
    m_container->BeginChange(direction == 0 ? "Insert Text" : "Delete Text");
    // Typing over a selection deletes it inside the same change, so one undo takes back both the
    // deletion and the new text.
    if (direction == 0 && !empty)
        selection->Delete(1);
    if (direction != 0)
        selection->Delete(direction < 0 ? -1 : 1);
    if (N::TextUndoUnit* unit = m_container->GetOpenUnit()) {
        N::Collection* own = edit->GetChildren();
        // The deletion has emptied the word. The container's pending run is put back if there is
        // one, otherwise a new empty run. The children and the run's text are recorded before the
        // run is added, so the repair belongs to the same undo step as the deletion.
        if (dynamic_cast<Word*>(edit) && (!own || own->IsEmpty())) {
            auto* run = dynamic_cast<::Run*>(m_container->GetPendingInline());
            N::Ref<::Run> kept = run ? N::Ref<::Run>::Share(run) : N::Ref<::Run>(new ::Run(UString()));
            unit->RecordChange(edit, N::Names::Children(), nullptr);
            unit->RecordChange(kept.get(), N::Names::Text(), N::Ref<Property>(new Property(UString())).get());
            edit->GetChildren(true)->Add(kept.get());
            FrameworkContentElement::SetParent(kept.get(), edit);
        }
        TextPointer::NoteTextEdited(m_document);
        // With the text gone, the caret goes back to the start of the edit element, where the
        // insertion below has to land.
        if (siblings->Contains(edit) && TextElement::GetText(edit).IsEmpty())
            selection->Select(m_editStart.get());
    }
    if (direction == 0)
        selection->InsertText(text);
    const bool stillThere = siblings->Contains(edit);
    const UString after = stillThere ? TextElement::GetText(edit) : UString();
    // Nothing changed in the end, such as when "a" is typed over a selected "a": cancelling leaves
    // no empty step in the history.
    if (after == before) {
        m_container->CancelChange();
    } else {
        m_container->EndChange();
        // The keystroke's step, which the commit takes out of the history again.
        if (UndoManager* undo = m_container->GetUndoManager(); undo && undo->GetUndoUnit())
            m_editUnits.push_back(undo->GetUndoUnit());
    }
    if (direction != 0 && empty)
        selection->SetOwner(block);
    // The end is derived again from the new length; the start is offset 0 of the element and needs
    // no update. An element that left the paragraph counts as empty.
    m_editEnd = m_container->CreatePointerWithDirection(
        edit, int32_t(TextContainer::CountCharacters(after)), LogicalDirection::Backward);
    UpdateSearchIndex(m_editParagraph, indexCurrent);
    Relayout(block);
    return after != before;
}

bool Manuscript::EditRunText(const UString& text, int direction)
{
    // A separator being edited: its text changes in place, so that the run never leaves its
    // paragraph; positions are counted in the paragraph.
    TextSelection* selection = m_script->GetSelection();
    N::Element* run = m_editElement.get();
    // The separator's own offset in the paragraph. Subtracting it turns paragraph positions into
    // offsets within the separator's text.
    const int32_t base = OffsetWithin(m_editStart.get(), m_editParagraph);
    if (base < 0)
        return false;
    const UString current = TextElement::GetText(run);
    const int32_t length = int32_t(TextContainer::CountCharacters(current));
    // Positions outside the separator are pulled to its nearer end. With base 5 and length 2,
    // position 6 becomes 1 and position 9 becomes 2; a position that is not in the paragraph at
    // all becomes 0.
    auto local = [&](const TextPointer* position) {
        return std::clamp(OffsetWithin(position, m_editParagraph) - base, 0, length);
    };
    int32_t a = local(selection->GetStart());
    int32_t b = SameSelectionEnds(selection) ? a : local(selection->GetEnd());
    if (a > b)
        std::swap(a, b);
    UString inserted;
    // The change is one replacement of the range from a to b. Typing fills it with the text. A
    // deletion leaves it empty and, without a selection, widens it by one character to the side it
    // points to; at the separator's end on that side there is nothing to take.
    if (direction == 0) {
        inserted = text;
    } else if (a == b) {
        if ((direction < 0 && a == 0) || (direction > 0 && a == length))
            return false;
        if (direction < 0)
            --a;
        else
            ++b;
    }
    // Positions count characters, while Left and Mid count bytes, so the range is converted first.
    // For ", " with the caret at 2, Backspace gives the range 1 to 2 and leaves ",".
    const size_t from = TextContainer::CodePointToByteIndex(current, a);
    const size_t to = TextContainer::CodePointToByteIndex(current, b);
    const UString after = current.Left(from) + inserted + current.Mid(to);
    if (after == current)
        return false;
    m_container->BeginChange(direction == 0 ? "Insert Text" : "Delete Text");
    // RecordChange sets the text as well as recording it; the direct write serves only when no
    // unit is open.
    if (N::TextUndoUnit* unit = m_container->GetOpenUnit())
        unit->RecordChange(run, N::Names::Text(), N::Ref<Property>(new Property(after)).get());
    else
        SetText(run, N::Names::Text(), after);
    TextPointer::NoteTextEdited(m_document);
    m_container->EndChange();
    if (UndoManager* undo = m_container->GetUndoManager(); undo && undo->GetUndoUnit())
        m_editUnits.push_back(undo->GetUndoUnit());

    const int32_t caret = a + int32_t(TextContainer::CountCharacters(inserted));
    const int32_t end = base + int32_t(TextContainer::CountCharacters(after));
    m_editEnd = m_container->CreatePointerWithDirection(m_editParagraph, end, LogicalDirection::Backward);
    // The caret looks back at the text just typed. At the separator's start it looks forward
    // instead, since backward would attach it to the element before.
    N::Ref<TextPointer> at = m_container->CreatePointerWithDirection(
        m_editParagraph, base + caret, caret == 0 ? LogicalDirection::Forward : LogicalDirection::Backward);
    selection->Select(at.get());
    TextBlock* block = GetParagraphBlock(m_editParagraph);
    selection->SetOwner(block);
    Relayout(block);
    return true;
}

void Manuscript::AbandonTextEdit()
{
    // Drops the edit without writing to the region's transcript, which still holds the lifted
    // elements; the reload builds the paragraph from it again.
    m_editing = false;
    // Compared before the edit element is released, because m_currentWord is a plain pointer and
    // would otherwise outlive it.
    if (m_currentWord == m_editElement.get())
        ClearCurrentWord();
    m_editElement.Reset();
    m_liftedElements.Reset();
    m_editParagraph = nullptr;
    TranscriptsChanged() = true;
    QueueTick();
}

bool Manuscript::EndTextEdit(bool cancel)
{
    // False means only that there was no edit. A cancelled edit, and one that the file transcript
    // refuses, return true as well.
    if (!m_editing)
        return false;
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    // Keeps the edit element alive through the steps below, after the member has let go of it.
    N::Ref<N::Element> edit = m_editElement;
    Paragraph* paragraph = m_editParagraph;
    N::Collection* children = paragraph ? paragraph->GetChildren(true) : nullptr;
    TextBlock* block = GetParagraphBlock(paragraph);

    // 1. The keystrokes leave the history: the commit is one step of its own.
    m_editStart.Reset();
    m_editEnd.Reset();
    if (selection)
        selection->SetOwner(nullptr);
    // Must come before the commit opens its own unit, so that the trimming meets the keystrokes
    // and not the commit.
    TrimHistoryToMark();

    // 2.
    const bool inParagraph = edit && children && children->Contains(edit.get());
    const UString text = inParagraph ? TextElement::GetText(edit.get()) : UString();
    UStringArray words, separators;
    const bool leadingWord = SplitWords(text, words, separators);

    // 3. The lifted elements leave the region's transcript. The region is the one that holds
    // the first of them.
    N::Collection* lifted = m_liftedElements.get();
    N::Element* first = ElementAt(lifted, 0);
    // Called for its effect: it makes the region of the element the current one, which is read
    // next.
    if (first)
        GetWordTime(first);
    Region* region = m_currentRegion;
    Transcription* transcript = region ? region->GetTranscription() : nullptr;
    N::Collection* items = Transcription::GetItems(transcript);
    const long firstIndex = items && first ? items->IndexOf(first) : -1;
    // The last point at which the edit can simply be dropped: nothing has been taken out of the
    // region's transcript so far. A negative index means that the transcript no longer holds the
    // first lifted element, so there is no place to put the result.
    if (cancel || !edit || !block || !m_container || firstIndex < 0) {
        AbandonTextEdit();
        return true;
    }
    // After the removals x is the place where the replacement goes, and what followed the lifted
    // elements now begins there.
    size_t x = size_t(firstIndex);
    for (size_t i = 0; i < lifted->GetCount(); ++i)
        items->Remove(lifted->Item(i));

    // 4. The time the lifted words covered.
    std::vector<N::Element*> liftedWords;
    for (size_t i = 0; i < lifted->GetCount(); ++i)
        if (auto* word = dynamic_cast<Word*>(lifted->Item(i)))
            liftedWords.push_back(word);
    double s0 = liftedWords.empty() ? 0.0 : Seconds(liftedWords[0], SName());
    const UString firstSpeaker = liftedWords.empty() ? UString() : TextOf(liftedWords[0], SpName());
    const size_t n = liftedWords.size();
    double end = -1.0;
    // Looks at the last two lifted elements only, as the last may be a separator behind its word.
    // The first of them that is a word with a length gives the end. If neither does, end stays -1
    // and d comes out negative, which leads to the branch without a time split below.
    for (size_t k = lifted->GetCount(); k-- > 0 && k + 2 >= lifted->GetCount();) {
        auto* word = dynamic_cast<Word*>(lifted->Item(k));
        if (word && Seconds(word, LName()) > 0) {
            end = Seconds(word, SName()) + Seconds(word, LName());
            break;
        }
    }
    double d = end - s0;
    const bool runEdit = dynamic_cast<Word*>(edit.get()) == nullptr;
    // A separator has no time of its own. Its change is merged at the start time of the element
    // before it, with no length; at the start of the region that is 0.
    if (runEdit) {
        N::Element* before = x > 0 ? ElementAt(items, x - 1) : nullptr;
        s0 = before ? Seconds(before, SName()) : 0.0;
        d = 0;
    }

    // 5.
    m_currentWord = nullptr;
    N::Element* caret = nullptr;
    // The edit element itself is kept or removed here, without a split: for a single word, for
    // separators alone, for a separator edit (its d is 0) and where no usable span was found.
    if (words.IsEmpty() || separators.IsEmpty() || d <= 0) {
        if (!runEdit && text.IsEmpty()) {
            // The words were deleted: of two separators that now meet, the shorter goes, and the
            // next word starts the deleted words' speaker turn.
            children->Remove(edit.get());
            N::Element* left = x > 0 ? ElementAt(items, x - 1) : nullptr;
            N::Element* right = ElementAt(items, x);
            if (dynamic_cast<::Run*>(left) && dynamic_cast<::Run*>(right) && HasRunText(left)
                && HasRunText(right)) {
                // When ", " and " " meet, " " goes and ", " stays; of two equally long ones the
                // left goes. In either case the element after the kept separator is then at x.
                if (TextElement::GetText(right).Length() < TextElement::GetText(left).Length())
                    items->Remove(nullptr, long(x));
                else
                    items->Remove(nullptr, long(x - 1));
            }
            // The next word, past a separator that had nothing before it to meet (the words
            // began the region), starts the turn; the merge reaches it: short of it, the file
            // would lose the separator kept here and the speaker handed on.
            N::Element* next = ElementAt(items, x);
            for (size_t k = x; k < items->GetCount(); ++k)
                if (auto* word = dynamic_cast<Word*>(items->Item(k))) {
                    if (!firstSpeaker.IsEmpty()) {
                        MarkEdited(word);
                        SetText(word, SpName(), firstSpeaker);
                    }
                    // Stretches the merge to the next word's start. A deleted word at 10.0 with
                    // length 0.4 gives d = 0.4; if the next word starts at 10.9, d becomes 0.9.
                    // The larger value wins, so the deleted span stays covered.
                    d = std::max(d, Seconds(word, SName()) - s0);
                    break;
                }
            caret = next;
        } else {
            if (runEdit) {
                // A separator cannot be edited away: emptied, it becomes one space, and otherwise
                // it gets a space at its end if it has none, so "," turns into ", ".
                UString separator = text.IsEmpty() ? UString(" ") : text;
                if (separator.GetChar(separator.Length() - 1) != ' ')
                    separator += ' ';
                SetText(edit.get(), N::Names::Text(), separator);
            } else {
                // A single retyped word takes over the whole span and the speaker mark of the
                // words it replaces.
                SetNumber(edit.get(), SName(), s0);
                SetNumber(edit.get(), LName(), d);
                if (!firstSpeaker.IsEmpty())
                    SetText(edit.get(), SpName(), firstSpeaker);
            }
            edit->SetValue(ForegroundName(), N::GetNull());
            MarkEdited(edit.get());
            // The element is already in the paragraph; only the region's transcript still lacks
            // it.
            items->Insert(edit.get(), long(x));
            caret = edit.get();
        }
    } else {
        // New words over the old span: the old times when the word count is kept, else the span
        // shared by byte length.
        long p = children->IndexOf(edit.get());
        children->Remove(nullptr, p);
        size_t total = 0;
        for (size_t k = 0; k < words.GetCount(); ++k)
            total += words[k].Length();
        // Seconds for one byte of word text; separators take no share. If "an apple" replaces one
        // word of 0.7 seconds, total is 7 and per is 0.1: "an" gets 0.2 and "apple" the remaining
        // 0.5. The words listed are never empty, so total is above zero.
        const double per = d / double(total);
        double t = s0;
        // If the text begins with a separator, that one is skipped: nothing typed stands before
        // it, and the pairing of each word with the separator after it starts at the next.
        size_t j = leadingWord ? 0 : 1;
        for (size_t k = 0; k < words.GetCount(); ++k) {
            const bool last = k + 1 == words.GetCount();
            N::Ref<Word> word(new Word(words[k]));
            MarkEdited(word.get());
            if (k == 0 && !firstSpeaker.IsEmpty())
                SetText(word.get(), SpName(), firstSpeaker);
            double s = t, l = 0;
            // The same number of words is taken as a correction word for word, so each keeps its
            // old time.
            if (n == words.GetCount()) {
                s = Seconds(liftedWords[k], SName());
                l = Seconds(liftedWords[k], LName());
            } else if (last) {
                // The last word takes what is left of the span, so the lengths add up to d
                // although the others were cut to hundredths.
                l = s0 + d - t;
            } else {
                // Hundredths, truncated; the guard keeps a product such as 29.999999 at 30.
                l = std::trunc(double(words[k].Length()) * per * 100 + 1e-9) / 100;
            }
            SetNumber(word.get(), SName(), s);
            SetNumber(word.get(), LName(), l);
            children->Insert(word.get(), p++);
            items->Insert(word.get(), long(x++));
            if (k == 0) {
                m_currentWord = word.get();
                caret = word.get();
            }
            // The last word has a separator only when the typed text ends with one.
            if (j < separators.GetCount()) {
                UString separator = separators[j++];
                if (separator.GetChar(separator.Length() - 1) != ' ')
                    separator += ' ';
                N::Ref<::Run> run(new ::Run(separator));
                MarkEdited(run.get());
                children->Insert(run.get(), p++);
                items->Insert(run.get(), long(x++));
                if (last) {
                    // The typed trailing separator takes the place of the one that followed.
                    if (dynamic_cast<::Run*>(ElementAt(items, x)))
                        items->Remove(nullptr, long(x));
                    if (dynamic_cast<::Run*>(ElementAt(children, size_t(p))))
                        children->Remove(nullptr, p);
                }
            }
            t += l;
        }
    }

    // 6.
    FrameworkContentElement::UpdateChildParents(paragraph);
    TextPointer::NoteTextEdited(m_document);
    if (selection) {
        // Without a caret element, after a deletion at the region's end, the caret goes to the
        // start of the paragraph.
        N::Ref<TextPointer> at
            = caret ? m_container->CreatePointer(caret, 0) : m_container->CreatePointer(paragraph, 0);
        selection->Select(at.get());
    }

    // 7. One undo step, when the file transcript took the change.
    auto* unit
        = new ManuscriptUndoUnit(text.IsEmpty() ? "Delete text" : "Edit text", selection, m_transportTime);
    // Opens the change with this unit; the merge records into it, and EndChange or CancelChange
    // closes it.
    m_container->SetUndoUnit(unit);
    if (MergeRegionEdits(region, unit, s0, d)) {
        m_container->EndChange();
    } else {
        m_container->CancelChange();
        // The region's transcript holds the edit that the file did not take: it is derived again.
        region->InvalidateTranscription();
        wxBell();
    }

    // 8.
    if (m_currentWord)
        m_currentWord->SetValue(ForegroundName(), m_highlightBrush);
    m_editElement.Reset();
    Relayout(block);
    // Collapses the selection to its anchor after the layout. The shared reference holds the
    // anchor while Select replaces it.
    if (selection && selection->GetAnchor())
        selection->Select(N::Ref<TextPointer>::Share(selection->GetAnchor()).get());
    m_editing = false;
    m_editParagraph = nullptr;
    TranscriptsChanged() = true;
    QueueTick();
    // Released last: the steps above work with plain pointers to the lifted elements.
    m_liftedElements.Reset();
    return true;
}

bool Manuscript::MergeRegionEdits(Region* region, N::TextUndoUnit* unit, double start, double length)
{
    // A false result, also for a missing region or transcript, tells the caller to cancel its open
    // change. A length of 0 is a valid request and is used for a change at a single point, such as
    // a line break. The virtual region is tested first, because it has its own way to merge.
    if (!region)
        return false;
    if (auto* virtualRegion = dynamic_cast<VRegion*>(region))
        return virtualRegion->MergeTranscription(unit, start, start + length);
    Transcription* transcript = region->GetTranscription();
    return transcript && transcript->MergeEdits(unit, 0.0, start, start + length);
}

bool Manuscript::BreakText()
{
    // True says that there was a current word, not that a break was made.
    if (!m_currentWord)
        return false;
    GetWordTime(m_currentWord);
    Region* region = m_currentRegion;
    N::Collection* items = region ? Transcription::GetItems(region->GetTranscription()) : nullptr;
    const long index = items ? items->IndexOf(m_currentWord) : -1;
    // At index 0 the word already begins the region's transcript, and no break is put before it.
    if (index < 1 || !m_container)
        return true;
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    m_container->SetUndoUnit(new ManuscriptUndoUnit("Break text", selection, m_transportTime));
    N::Ref<LineBreak> lineBreak(new LineBreak);
    MarkEdited(lineBreak.get());
    // The break goes in front of the current word and is merged at that word's start time. The
    // paragraph on screen is left alone; the reload shows the split.
    items->Insert(lineBreak.get(), index);
    if (MergeRegionEdits(region, m_container->GetOpenUnit(), Seconds(m_currentWord, SName()), 0)) {
        m_container->EndChange();
    } else {
        m_container->CancelChange();
        region->InvalidateTranscription();
    }
    TranscriptsChanged() = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Speakers

void Manuscript::OnSpeakerMenu(wxCommandEvent& event)
{
    UIElement* row = m_currentBlock;
    TextBlock* label = RowLabel(row);
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    if (!label || !selection || !m_container || !m_document)
        return;
    // The last id is always "New Speaker": the menu offers at most that many names before it.
    const int index = event.GetId() - kFirstSpeakerCommand;
    // A negative index is ruled out before the cast to an unsigned one. An id that matches no
    // listed name, the last one included, gives the translated default.
    const UString name = index >= 0 && index < kMaxSpeakerItems && size_t(index) < m_speakers.GetCount()
        ? m_speakers[size_t(index)]
        : Translated("New Speaker");
    SetText(label, N::Names::Text(), name);

    // 2. The block's paragraphs, or those the selection touches.
    std::vector<TextBlock*> blocks;
    RowBlocks(row, blocks);
    std::vector<Paragraph*> paragraphs;
    for (TextBlock* shown : blocks)
        if (auto* paragraph = dynamic_cast<Paragraph*>(shown->GetContentPointer()->GetElement()))
            paragraphs.push_back(paragraph);
    if (paragraphs.empty())
        return;
    Word* head = FirstWord(paragraphs.front());
    // The speaker the block had so far, read from its first word; it may be empty. Words after the
    // renamed passage are given this name again.
    const UString old = head ? TextOf(head, SpName()) : UString();
    // Without a selection the whole block is named.
    int32_t from = 0, to = INT32_MAX;
    size_t firstParagraph = 0, lastParagraph = paragraphs.size() - 1;
    if (!SameSelectionEnds(selection)) {
        Paragraph* startParagraph = ParagraphOf(selection->GetStart()->GetElement());
        Paragraph* endParagraph = ParagraphOf(selection->GetEnd()->GetElement());
        const auto startAt = std::find(paragraphs.begin(), paragraphs.end(), startParagraph);
        const auto endAt = std::find(paragraphs.begin(), paragraphs.end(), endParagraph);
        // An end of the selection outside this row leaves the default of that side, so the change
        // then runs from the row's start or to its end.
        if (startAt != paragraphs.end()) {
            firstParagraph = size_t(startAt - paragraphs.begin());
            from = std::max(0, OffsetWithin(selection->GetStart(), startParagraph));
        }
        if (endAt != paragraphs.end()) {
            lastParagraph = size_t(endAt - paragraphs.begin());
            const int32_t offset = OffsetWithin(selection->GetEnd(), endParagraph);
            to = offset < 0 ? INT32_MAX : offset;
        }
    }
    // The follower: the first word of the next paragraph, which goes on as the old speaker
    // unless it starts another speaker's turn.
    N::Collection* documentParagraphs = m_document->GetChildren();
    // The next paragraph is looked up in the whole document, since it may belong to another row.
    // After the last paragraph, or when the next one has no words, there is no follower.
    const long after = documentParagraphs ? documentParagraphs->IndexOf(paragraphs[lastParagraph]) : -1;
    Word* follower = after >= 0 ? FirstWord(ElementAt(documentParagraphs, size_t(after + 1))) : nullptr;
    if (follower) {
        const UString own = TextOf(follower, SpName());
        if (!own.IsEmpty() && own != old)
            follower = nullptr;
    }

    // 3.
    auto* unit = new ManuscriptUndoUnit("Change speaker", selection, m_transportTime);
    m_container->SetUndoUnit(unit);

    // 4. The first word takes the name, later labels go, and the first word after the
    // selection goes on as the old speaker.
    const N::Ref<Property> newLabel(new Property(name));
    const N::Ref<Property> oldLabel(new Property(old));
    N::Element* named = nullptr;
    double rangeStart = 0, rangeLength = 0;
    bool restored = false;
    for (size_t pi = firstParagraph; pi <= lastParagraph && !restored; ++pi) {
        N::Collection* children = paragraphs[pi]->GetChildren();
        int32_t position = 0;
        for (size_t i = 0; children && i < children->GetCount(); ++i) {
            N::Property* child = children->Item(i);
            const int32_t at = position;
            position += Positions(child);
            auto* element = dynamic_cast<N::Element*>(child);
            auto* word = dynamic_cast<Word*>(child);
            if (!named) {
                // Compared by where a word starts: with words at 0 and 6 and a selection from 2,
                // the word at 6 takes the name and the one cut into at 0 keeps its speaker.
                if (!word || (pi == firstParagraph && at < from))
                    continue;
                RecordSpeaker(unit, word, newLabel.get());
                named = word;
                rangeStart = Seconds(word, SName());
                rangeLength = Seconds(word, LName());
                continue;
            }
            // The first word that starts at or after the selection's end takes the old name again.
            // With words at 0, 6 and 11 and an end of 8, that is the one at 11. It also ends the
            // search, so labels further on are untouched.
            if (pi == lastParagraph && word && at >= to) {
                RecordSpeaker(unit, word, oldLabel.get());
                rangeLength = Seconds(word, SName()) - rangeStart;
                restored = true;
                break;
            }
            // A label inside the passage would break the new speaker's turn. The range grows to
            // each changed element, because the merge has to reach it.
            if (element && element->GetLocalValue(SpName())) {
                RecordSpeaker(unit, element, N::GetNull());
                rangeLength = Seconds(element, SName()) - rangeStart;
            }
        }
    }
    // The regions of the named word and of the follower. Speaker turns belong to a file's
    // transcript: a follower in another file's region starts a turn of that file and keeps it.
    Region* region = nullptr;
    Region* followerRegion = nullptr;
    // GetWordTime makes the word's region the current one; a negative result means that the
    // current region is not to be used. The follower is asked first, so that the named word's
    // region is the current one afterwards.
    if (named && follower && GetWordTime(follower) >= 0)
        followerRegion = m_currentRegion;
    if (named && GetWordTime(named) >= 0)
        region = m_currentRegion;
    if (followerRegion && followerRegion != region
        && (!region || dynamic_cast<VRegion*>(region) || dynamic_cast<VRegion*>(followerRegion)
            || region->GetFile() != followerRegion->GetFile()))
        follower = nullptr;
    // In the same region one merge serves both words, so its range is stretched to the follower.
    if (named && follower) {
        RecordSpeaker(unit, follower, oldLabel.get());
        if (followerRegion == region)
            rangeLength = std::max(rangeLength, Seconds(follower, SName()) - rangeStart);
    }

    // 5. The follower's region holds the follower's mark; the first merge raises the file's
    // revision, which would have that region extract its words again and lose the mark, so the
    // region is told that its words are those of the file's new revision.
    Transcription* followerWords
        = named && follower && followerRegion != region ? followerRegion->GetTranscription() : nullptr;
    bool changed = named && MergeRegionEdits(region, unit, rangeStart, rangeLength);
    if (followerWords && followerWords->GetSource()) {
        const int revision
            = Property::ToInt(followerWords->GetSource()->GetValue(Transcription::RevisionName()));
        followerWords->SetValue(Transcription::RevisionName(),
            N::Ref<Property>(new Property(revision == 0 ? 1 : revision)).get());
    }
    if (named && follower && followerRegion != region) {
        // Merged in its own region, which becomes the current one.
        GetWordTime(follower);
        const double at = Seconds(follower, SName());
        // The merge stands on the left of the "or", so it runs even when the first one has already
        // succeeded. Both record into the same unit and are undone together.
        changed = MergeRegionEdits(followerRegion, unit, at, 0) || changed;
    } else {
        // Leaves the cancel path below with one region to invalidate, since no merge was made in
        // another.
        followerRegion = nullptr;
    }
    if (changed) {
        m_container->EndChange();
    } else {
        m_container->CancelChange();
        // The marks were set on words that these regions hold, so their words are derived again
        // when the file took none of them.
        for (Region* touched : { region, followerRegion })
            if (touched)
                touched->InvalidateTranscription();
    }
    Reload();
}

// ---------------------------------------------------------------------------------------------
// Inline renames

bool Manuscript::BeginInlineEdit(TextBlock* label, N::Element* target, const UString& property)
{
    // Hides the label and puts a text box next to it; one rename runs at a time. A null target
    // means the speaker of the label's block, otherwise the target's property is renamed. Returns
    // false, with nothing changed, if the label has no place among its parent's children.
    if (m_inlineEditor || !label)
        return false;
    UIElement* parent = ParentPanel(label);
    N::Collection* siblings = parent ? parent->GetChildren(true) : nullptr;
    const long at = siblings ? siblings->IndexOf(label) : -1;
    if (at < 0)
        return false;
    m_inlineTarget = target;
    m_inlineProperty = property;
    if (!target) {
        // A speaker rename works on the block's region: the transport goes to the block.
        N::Collection* rows = m_script ? m_script->GetChildren() : nullptr;
        // Climbs to the ancestor that is one of the script's rows. The transport moves only if
        // that row is not current already and has a start time.
        for (Visual* up = label; up && rows; up = up->GetVisualParent()) {
            if (!rows->Contains(up))
                continue;
            auto* row = static_cast<UIElement*>(up);
            const Property* start = row->GetLocalValue(StartTimeName());
            if (row != m_currentBlock && start && m_transport)
                m_transport->Locate(Property::ToInt(start));
            break;
        }
    }

    N::Ref<TextBox> box(new TextBox);
    SetNumber(box.get(), FontSizeName(), m_fontSize - 1);
    // A name may widen its box; a speaker's box has a fixed width. At font size 14 that is at
    // least 228 or exactly 148.
    if (property == "Name")
        SetNumber(box.get(), MinWidthName(), 2.0 * m_fontSize + 200);
    else
        SetNumber(box.get(), WidthName(), 2.0 * m_fontSize + 120);
    box->SetValue(HorizontalAlignmentName(), GetHorizontalAlignmentType()->Find("Left"));
    box->SetValue(VerticalAlignmentName(), GetVerticalAlignmentType()->Find("Top"));
    box->SetValue(BackgroundName(), BlockBackground());
    Visual::SetVisualParent(box.get(), parent);

    label->SetValue(VisibilityName(), VisibilityValue("Collapsed"));
    SetText(box.get(), N::Names::Text(), TextOf(label, N::Names::Text()));
    siblings->Insert(box.get(), at + 1);
    if (parent)
        UIElement::SetFlag(parent, UIElement::kFlagMeasureInvalid, true);
    m_inlineEditor = N::Ref<N::Element>(box.get());
    // The member's Ref took the plain pointer over without counting it, as the Refs around new
    // objects do. This adds the count for that second owner; without it the box would be released
    // once too often.
    box->AddRef();
    box->ApplyTemplate();
    Keyboard::Focus(box.get());
    box->ChangeVisualState(false);
    return true;
}

bool Manuscript::EndInlineEdit(bool cancel)
{
    // Takes the box down in each case, but a cancel, an empty text or a missing label leaves the
    // old name. False means that no rename was running.
    if (!m_inlineEditor)
        return false;
    // Cleared first: the focus change below ends no rename twice.
    N::Ref<N::Element> editor = std::move(m_inlineEditor);
    auto* box = static_cast<TextBox*>(editor.get());
    const UString text = box->GetTrimmedText();
    // Focus, hover and mouse capture are taken off the box and its content before it leaves the
    // tree, so that none of them still points into it afterwards.
    if (UIElement* focused = Keyboard::GetFocusedElement();
        focused && (focused == box || box->IsAncestorOf(focused)))
        Keyboard::Focus(m_script);
    if (UIElement* hover = GetHoverElement(); hover && (hover == box || box->IsAncestorOf(hover)))
        SetHoverElement(nullptr);
    if (UIElement* captured = Mouse::GetCaptured();
        captured && (captured == box || box->IsAncestorOf(captured)))
        Mouse::Capture(nullptr, CaptureMode::GetType()->Find("None"));
    UIElement* parent = ParentPanel(box);
    N::Collection* siblings = parent ? parent->GetChildren() : nullptr;
    if (siblings)
        siblings->Remove(box);
    // Relies on the label being the first child of its parent; BeginInlineEdit put the box behind
    // it.
    auto* label = dynamic_cast<TextBlock*>(ElementAt(siblings, 0));
    if (label)
        label->SetValue(VisibilityName(), VisibilityValue("Visible"));
    if (parent)
        UIElement::SetFlag(parent, UIElement::kFlagMeasureInvalid, true);
    // Copied and cleared before the name is applied, so the next rename starts from a clean state
    // whichever return is taken.
    N::Element* target = m_inlineTarget;
    const UString property = m_inlineProperty;
    m_inlineTarget = nullptr;
    m_inlineProperty.Clear();
    if (cancel || text.IsEmpty() || !label)
        return true;

    SetText(label, N::Names::Text(), text);
    if (target) {
        if (auto* marker = dynamic_cast<Marker*>(target)) {
            Markers* markers = Markers::Get();
            if (markers && marker->GetName() != text) {
                markers->Rename(marker, text);
                // The rename tells only the views; the session must still be saved, as after a
                // rename in the marker list (a marker no longer listed keeps its name).
                if (marker->GetName() == text && marker->GetId() >= 3)
                    Markers::MarkSessionModified();
            }
        } else if (!property.IsEmpty() && TextOf(target, property) != text) {
            // Written straight to the target, without an undo step, and only when the text
            // differs.
            SetText(target, property, text);
        }
        return true;
    }

    // The old name comes from the label's Speaker value, not from its shown text, which already
    // holds the new one.
    UString old = TextOf(label, SpeakerName());
    if (old == text)
        return true;
    // The speaker menu takes its names from this list; a name already in it is not added twice.
    if (m_speakers.Index(text) < 0)
        m_speakers.Add(text);
    // A label the manuscript made from a file's speaker ("F12 S1") names the transcript's "S1".
    if (old.Length() > 4 && IsAutomaticLabel(old)) {
        // Cuts at the first space: in "F12 S1" it is at index 3, so Mid(4) leaves "S1".
        for (size_t i = 0; i < old.Length(); ++i)
            if (old.GetChar(i) == ' ') {
                old = old.Mid(i + 1);
                break;
            }
    }
    SetText(label, SpeakerName(), text);
    // The region of the block's first word, which the transport's move there made current.
    for (Visual* up = label; up; up = up->GetVisualParent())
        if (m_script && m_script->GetChildren() && m_script->GetChildren()->Contains(up)) {
            std::vector<TextBlock*> blocks;
            RowBlocks(static_cast<UIElement*>(up), blocks);
            // Stops at the first block that has a word. GetWordTime is called for its effect on
            // m_currentRegion, which is read below.
            for (TextBlock* shown : blocks)
                if (Word* word = FirstWord(shown->GetContentPointer()->GetElement())) {
                    GetWordTime(word);
                    break;
                }
            break;
        }
    // The file transcripts behind the region: a virtual region's own transcript is assembled
    // from its parts and derives from no file, so the rename goes to each part's.
    std::vector<Transcription*> transcripts;
    if (auto* virtualRegion = dynamic_cast<VRegion*>(m_currentRegion)) {
        for (Region* part : virtualRegion->GetRegions())
            if (Transcription* transcript = part ? part->GetTranscription() : nullptr)
                transcripts.push_back(transcript);
    } else if (Transcription* transcript = m_currentRegion ? m_currentRegion->GetTranscription() : nullptr) {
        transcripts.push_back(transcript);
    }
    if (transcripts.empty() || !m_container)
        return true;
    auto* unit = new ManuscriptUndoUnit("Change speaker", nullptr, m_transportTime);
    m_container->SetUndoUnit(unit);
    bool renamed = false;
    // The call stands on the left, so the parts after a successful one are renamed too. One unit
    // covers them, and the change is kept if at least one transcript knew the old name.
    for (Transcription* transcript : transcripts)
        renamed = transcript->RenameSpeaker(unit, old, text) || renamed;
    if (renamed) {
        m_container->EndChange();
        TranscriptsChanged() = true;
    } else {
        m_container->CancelChange();
    }
    return true;
}
