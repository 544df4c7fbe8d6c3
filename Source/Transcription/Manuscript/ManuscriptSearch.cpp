// The manuscript's search: the query of the "Search" box found as whole transcript words
// (case-insensitively; spaces at the query's ends pin a match to word starts and ends; "..."
// finds the tagged words), every match filled by the find layer, and the tags layer that always
// underlines the tagged words. Both layers answer the text lines in paragraph positions, as the
// lines ask (ManuscriptPositions.h).
#include "Transcription/Manuscript/Manuscript.h"
#include "Transcription/Manuscript/ManuscriptPositions.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/ValueCast.h"
#include "Session/Transcription/Transcription.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Text/Selection/TextSelectionHighlightLayer.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Input/Command.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <cstdio>
#include <string>
#include <string_view>

using ManuscriptPositions::Compare;
using N::Property;

namespace {

QS_NAME(TagsName, "tags")
QS_NAME(QueryTextName, "QueryText")
QS_NAME(XNameName, "x:Name")

bool HasTags(const N::Element* word)
{
    const Property* tags = word ? word->GetLocalValue(TagsName()) : nullptr;
    return tags && !Property::ToString(tags).IsEmpty();
}

TextPointer* PointerAt(const N::Collection* pointers, size_t index)
{
    return static_cast<TextPointer*>(pointers->Item(index));
}

// The match fill: one colour of the theme behind every match.
class FindHighlightLayer : public HighlightLayer {
public:
    FindHighlightLayer(N::Collection* starts, N::Collection* ends)
        : HighlightLayer(nullptr, GetHighlightLayerType())
        , m_starts(starts)
        , m_ends(ends)
    {
    }

    TextDecoration* GetBrush(const TextPointer*, wxGraphicsContext* gc) override
    {
        if (m_brush || !gc)
            return m_brush;
        const bool dark = IsDarkTheme();
        N::Ref<Color> colour(Color::FromHsv(49, dark ? 0.43 : 0.2, dark ? 0.3 : 0.9, 1));
        m_brush
            = new TextDecoration(0, new GraphicsBrushValue(gc->CreateBrush(wxBrush(colour->ToWxColour()))));
        return m_brush;
    }

    bool Contains(const TextPointer* position) const override
    {
        return m_cachedStart && Compare(position, m_cachedStart) >= 0 && Compare(position, m_cachedEnd) < 0;
    }

    // The start of the first match ending after the position when that lies after it, else
    // that match's end; the match is kept for Contains.
    TextPointer* GetNextChangePosition(const TextPointer* position) const override
    {
        const size_t count = m_starts->GetCount();
        if (count == 0 || m_ends->GetCount() != count || !position) {
            ClearCache();
            return nullptr;
        }
        size_t index = 0;
        if (m_cachedIndex >= 0 && Compare(position, PointerAt(m_starts, size_t(m_cachedIndex))) >= 0)
            index = size_t(m_cachedIndex); // the drawing moves forward: search on from there
        size_t last = count;
        while (index < last) {
            const size_t middle = index + (last - index) / 2;
            if (Compare(PointerAt(m_ends, middle), position) <= 0)
                index = middle + 1;
            else
                last = middle;
        }
        if (index == count) {
            ClearCache();
            return nullptr;
        }
        m_cachedIndex = int32_t(index);
        m_cachedStart = PointerAt(m_starts, index);
        m_cachedEnd = PointerAt(m_ends, index);
        return Compare(m_cachedStart, position) > 0 ? m_cachedStart : m_cachedEnd;
    }

    void ClearCache() const
    {
        m_cachedIndex = -1;
        m_cachedStart = nullptr;
        m_cachedEnd = nullptr;
    }

private:
    N::Collection* m_starts; // the pane's, which outlive the layer
    N::Collection* m_ends;
    mutable int32_t m_cachedIndex = -1;
    mutable TextPointer* m_cachedStart = nullptr; // items of the collections
    mutable TextPointer* m_cachedEnd = nullptr;
};

// The tag marks: a green underline below every word that carries tags.
class TagsHighlightLayer : public HighlightLayer {
public:
    TagsHighlightLayer()
        : HighlightLayer(nullptr, GetHighlightLayerType())
    {
    }

    TextDecoration* GetBrush(const TextPointer*, wxGraphicsContext* gc) override
    {
        if (m_brush || !gc)
            return m_brush;
        const wxColour colour = IsDarkTheme() ? *wxGREEN : wxColour(0, 136, 0);
        m_brush = new TextDecoration(
            16, nullptr, new GraphicsBrushValue(gc->CreatePen(wxPen(colour, 1, wxPENSTYLE_SOLID))));
        return m_brush;
    }

    bool Contains(const TextPointer* position) const override
    {
        return m_start && Compare(position, m_start.get()) >= 0 && Compare(position, m_end.get()) < 0;
    }

    // The next boundary of a tagged word in the position's paragraph: the start of the first
    // tagged word ending after the position when it lies after it, else that word's end.
    TextPointer* GetNextChangePosition(const TextPointer* position) const override
    {
        if (!position)
            return nullptr;
        const ManuscriptPositions::Position at = ManuscriptPositions::InParagraph(position);
        // The word found from an earlier position is the answer up to its end.
        if (m_start && m_start->GetElement() == at.paragraph && at.offset >= m_from
            && at.offset < m_end->GetOffset())
            return at.offset < m_start->GetOffset() ? m_start.get() : m_end.get();
        N::Collection* children = at.paragraph ? at.paragraph->GetChildren() : nullptr;
        TextContainer* container = position->GetContainer();
        int32_t offset = 0;
        for (size_t i = 0; children && container && i < children->GetCount(); ++i) {
            N::Property* child = children->Item(i);
            const int32_t span = ManuscriptPositions::Span(child);
            const int32_t end = offset + span;
            if (end > at.offset && dynamic_cast<Word*>(child) && HasTags(static_cast<Word*>(child))) {
                m_from = at.offset;
                m_start = container->CreatePointer(at.paragraph, offset);
                m_end = container->CreatePointer(at.paragraph, end);
                return at.offset < offset ? m_start.get() : m_end.get();
            }
            offset = end;
        }
        return nullptr;
    }

private:
    mutable int32_t m_from = 0; // the offset the cached word was found from
    mutable N::Ref<TextPointer> m_start;
    mutable N::Ref<TextPointer> m_end;
};

// A leaf's text in lower case, appended: ASCII byte by byte, anything else through the case
// tables.
void AppendLower(const UString& text, std::string& out)
{
    const char* bytes = text.c_str();
    const size_t length = text.Length();
    const size_t at = out.size();
    out.resize(at + length);
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const UString lowered = text.Lower();
            out.resize(at);
            out.append(lowered.c_str(), lowered.Length());
            return;
        }
        out[at + i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
}

} // namespace

// The document's leaves as the search reads them, kept by child of the document (a block: in
// the manuscript, one paragraph) so that an edit of one paragraph makes only its block again.
// Each leaf has its paragraph, its place there and, for a run, its text in lower case (in the
// block's text buffer); the Word it lies in with that word's place and tags.
struct Manuscript::SearchIndex {
    struct Leaf {
        N::Element*
            paragraph; // not counted, nor is the word: the document holds both while the index is valid
        Word* word; // the Word it lies in (its tags are read by the tag search only)
        int32_t start, length;
        int32_t wordStart, wordEnd; // -1 outside a Word
        uint32_t textAt, textLength; // the lower-cased text in the block's buffer
        bool run;
    };
    struct Block {
        N::Property* item; // the child of the document
        N::Element* element; // the same as an element, or null
        std::vector<Leaf> leaves;
        std::string text;
    };
    // Where a walk over the document's children stands between two of them: leaves outside any
    // paragraph count on from the previous such leaf.
    struct WalkState {
        N::Element* paragraph = nullptr;
        int32_t offset = 0;
    };
    // Makes the block's leaves from its element, the walk going on from the previous block's end.
    static void Fill(Block& block, WalkState& walk);
    // Whether every leaf of the block lies in the block's own element, a paragraph: then the
    // leaves after the block count their places the same whatever the block holds.
    static bool IsPlain(const Block& block);

    std::vector<Block> blocks;
    WalkState walk; // where the blocks end
    const N::Element* document = nullptr;
    size_t paragraphs = 0; // a block added without an edit (a new speaker) shows here
    uint64_t edits = 0; // the document tree's edit stamp the blocks answer for
    bool valid = false;
    bool building = false; // blocks are being added as the document is built
    int walks = 0; // how often the whole document was walked again (tests)
};

void Manuscript::AttachTagsLayer()
{
    Highlights* highlights = m_container ? m_container->GetHighlights() : nullptr;
    if (!highlights || m_tagsLayer)
        return;
    m_tagsLayer.Reset(new TagsHighlightLayer);
    highlights->AddLayer(m_tagsLayer.get());
}

void Manuscript::OnSearchText(N::Element* sender, RoutedEventArgs* args)
{
    if (args)
        args->SetHandled(true);
    N::Element* box = sender && sender->GetLocalValue(QueryTextName()) ? sender : nullptr;
    if (!box)
        if (FrameworkElement* root = GetContent()) {
            const Property name("Search");
            box = root->FindElement(XNameName(), &name, true);
        }
    const UString query = box ? Property::ToString(box->GetValue(QueryTextName())) : UString();
    if (query == m_searchText)
        return;
    m_searchText = query;
    m_searchPending = true;
}

void Manuscript::ClearMatches()
{
    m_matchCount = 0;
    m_currentMatch = 0;
    m_previousMatch = -1;
    m_nextMatch = 0;
    m_matchStarts->Clear();
    m_matchEnds->Clear();
    if (m_searchIndex)
        m_searchIndex->valid = false; // the document is being rebuilt
    if (m_findLayer) {
        static_cast<FindHighlightLayer*>(m_findLayer.get())->ClearCache();
        if (Highlights* highlights = m_container ? m_container->GetHighlights() : nullptr)
            highlights->RemoveLayer(m_findLayer.get());
        m_findLayer.Reset();
    }
}

int Manuscript::Search(const UString& query)
{
    if (!m_script || !m_container)
        return 0;
    m_matchCount = 0;
    m_currentMatch = 0;
    m_matchStarts->Clear();
    m_matchEnds->Clear();
    if (m_findLayer)
        static_cast<FindHighlightLayer*>(m_findLayer.get())->ClearCache();

    if (!query.IsEmpty()) {
        UStringArray words, separators;
        SplitWords(query, words, separators);
        for (size_t i = 0; i < words.GetCount(); ++i)
            words[i] = words[i].Lower();
        const bool tagSearch = !separators.IsEmpty() && separators[0].Trimmed(1 | 2) == "...";
        const size_t bytes = query.Length();
        const bool lead = bytes >= 2 && !tagSearch && query.GetChar(0) == ' ';
        const bool trail = bytes >= 2 && query.GetChar(bytes - 1) == ' ';
        // "..." finds the tagged words; words beside it find nothing.
        if (tagSearch ? words.IsEmpty() : !words.IsEmpty())
            CollectMatches(words, tagSearch, lead, trail, lead && trail);
    }

    if (m_searchPending && m_currentMatch < m_matchCount)
        GoToMatch(m_currentMatch);
    m_searchPending = false;
    Highlights* highlights = m_container->GetHighlights();
    if (m_matchCount == 0 && m_findLayer) {
        if (highlights)
            highlights->RemoveLayer(m_findLayer.get());
        m_findLayer.Reset();
    } else if (m_matchCount > 0 && !m_findLayer && highlights) {
        m_findLayer.Reset(new FindHighlightLayer(m_matchStarts.get(), m_matchEnds.get()));
        highlights->AddLayer(m_findLayer.get());
    } else if (m_findLayer) {
        // Same layer, new matches: the lines ask again.
        m_findLayer->Changed.Invoke(m_findLayer.get(), nullptr);
    }
    if (auto* root = dynamic_cast<UIElement*>(m_script->GetTemplateRoot()))
        UIElement::SetFlag(root, UIElement::kFlagRenderInvalid, true);
    UIElement::SetFlag(m_script, UIElement::kFlagRenderInvalid, true);
    RoutedCommand::RaiseCanExecuteChanged(FindPrevCommand());
    RoutedCommand::RaiseCanExecuteChanged(FindNextCommand());
    return m_matchCount;
}

void Manuscript::AddMatch(N::Element* paragraph, int32_t start, N::Element* endParagraph, int32_t end)
{
    m_matchStarts->Add(m_container->CreatePointer(paragraph, start).get());
    m_matchEnds->Add(m_container->CreatePointer(endParagraph, end).get());
    ++m_matchCount;
}

namespace {

// The leaves of one item in order, as TreeIterator gives them (an item without children is a
// leaf), each with its run, the Word it lies in and its paragraph. Walked directly over the
// children collections.
template <class Visit> void VisitLeaves(N::Property* item, Word* word, N::Element* paragraph, Visit& visit)
{
    // The class tests are remembered per class: the walk asks them of every leaf.
    if (auto* run = N::ValueCast<::Run>(item)) {
        visit(run, word, paragraph); // runs hold text, never children
        return;
    }
    auto* element = N::ValueCast<N::Element>(item);
    N::Collection* children = element ? element->GetChildren(false) : nullptr;
    if (!children || children->IsEmpty()) {
        visit(nullptr, word, paragraph);
        return;
    }
    Word* inWord = N::ValueCast<Word>(item);
    N::Element* inParagraph = paragraph ? paragraph : (N::ValueCast<Paragraph>(item) ? element : nullptr);
    for (size_t i = 0, n = children->GetCount(); i < n; ++i)
        VisitLeaves(children->Item(i), inWord, inParagraph, visit);
}

// The code points of a UTF-8 text, as a run's positions count.
int32_t CodePoints(const UString& text)
{
    int32_t count = 0;
    const char* bytes = text.c_str();
    for (size_t i = 0, n = text.Length(); i < n; ++i)
        count += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
    return count;
}

} // namespace

void Manuscript::SearchIndex::Fill(Block& block, WalkState& walk)
{
    std::vector<Leaf>& leaves = block.leaves;
    leaves.clear();
    block.text.clear();
    Word* word = nullptr;
    size_t wordFirst = 0; // the word's first leaf
    const UString& textName = N::Names::Text();
    static const UString empty;
    auto closeWord = [&] {
        if (!word)
            return;
        const int32_t end = leaves.back().start + leaves.back().length;
        for (size_t i = wordFirst; i < leaves.size(); ++i)
            leaves[i].wordEnd = end;
        word = nullptr;
    };
    auto visit = [&](::Run* run, Word* inWord, N::Element* leafParagraph) {
        if (inWord != word || leafParagraph != walk.paragraph)
            closeWord();
        if (leafParagraph != walk.paragraph) {
            walk.paragraph = leafParagraph;
            walk.offset = 0;
        }
        const Property* value = run ? run->GetLocalValue(textName) : nullptr;
        if (run && !value)
            value = run->GetValue(textName);
        const UString& text = value && value->GetType() == N::GetStringType() ? value->GetText() : empty;
        Leaf leaf { walk.paragraph, inWord, walk.offset, run ? CodePoints(text) : 1, -1, -1,
            uint32_t(block.text.size()), 0, run != nullptr };
        if (inWord) {
            if (!word) {
                word = inWord;
                wordFirst = leaves.size();
            }
            leaf.wordStart = wordFirst == leaves.size() ? walk.offset : leaves[wordFirst].start;
        }
        if (run) {
            AppendLower(text, block.text);
            leaf.textLength = uint32_t(block.text.size() - leaf.textAt);
        }
        walk.offset += leaf.length;
        leaves.push_back(leaf);
    };
    VisitLeaves(block.item, nullptr, nullptr, visit);
    closeWord();
}

bool Manuscript::SearchIndex::IsPlain(const Block& block)
{
    if (!block.element || block.leaves.empty())
        return false;
    for (const Leaf& leaf : block.leaves)
        if (leaf.paragraph != block.element)
            return false;
    return true;
}

bool Manuscript::IsSearchIndexCurrent() const
{
    const SearchIndex* index = m_searchIndex.get();
    if (!index || !index->valid || index->building || index->document != m_document)
        return false;
    N::Collection* top = m_document ? m_document->GetChildren() : nullptr;
    return index->paragraphs == (top ? top->GetCount() : 0)
        && index->edits == TextPointer::GetTextEditStamp(m_document);
}

void Manuscript::BeginSearchIndex()
{
    if (!m_searchIndex)
        m_searchIndex = std::make_shared<SearchIndex>();
    SearchIndex& index = *m_searchIndex;
    index.blocks.clear();
    index.walk = SearchIndex::WalkState();
    index.document = m_document;
    index.valid = false;
    index.building = true;
}

void Manuscript::IndexNewParagraphs()
{
    SearchIndex* index = m_searchIndex.get();
    N::Collection* top = m_document ? m_document->GetChildren() : nullptr;
    if (!index || !top || index->document != m_document)
        return;
    for (size_t i = index->blocks.size(), n = top->GetCount(); i < n; ++i) {
        N::Property* item = top->Item(i);
        index->blocks.push_back({ item, N::ValueCast<N::Element>(item), {}, {} });
        SearchIndex::Fill(index->blocks.back(), index->walk);
    }
}

void Manuscript::EndSearchIndex()
{
    SearchIndex* index = m_searchIndex.get();
    if (!index || !index->building)
        return;
    IndexNewParagraphs();
    index->building = false;
    N::Collection* top = m_document ? m_document->GetChildren() : nullptr;
    index->valid = index->document == m_document && index->blocks.size() == (top ? top->GetCount() : 0);
    index->paragraphs = index->blocks.size();
    index->edits = TextPointer::GetTextEditStamp(m_document);
}

void Manuscript::UpdateSearchIndex(N::Element* paragraph, bool wasCurrent)
{
    SearchIndex* index = m_searchIndex.get();
    if (!wasCurrent || !index)
        return; // stale before the change: the next search walks the document
    N::Collection* top = m_document ? m_document->GetChildren() : nullptr;
    const long at = top && paragraph ? top->IndexOf(paragraph) : -1;
    // Only a paragraph of the document's own, whose leaves all lie in it before and after the
    // change, is made again alone: the blocks beside it then count their places as before.
    if (at < 0 || top->GetCount() != index->blocks.size() || index->blocks[size_t(at)].element != paragraph
        || !SearchIndex::IsPlain(index->blocks[size_t(at)])) {
        index->valid = false;
        return;
    }
    SearchIndex::Block& block = index->blocks[size_t(at)];
    SearchIndex::WalkState walk;
    SearchIndex::Fill(block, walk);
    if (!SearchIndex::IsPlain(block)) {
        index->valid = false;
        return;
    }
    index->edits = TextPointer::GetTextEditStamp(m_document);
}

void Manuscript::AppendToSearchIndex(bool wasCurrent)
{
    SearchIndex* index = m_searchIndex.get();
    if (!wasCurrent || !index)
        return;
    IndexNewParagraphs();
    N::Collection* top = m_document ? m_document->GetChildren() : nullptr;
    if (!top || top->GetCount() != index->blocks.size()) {
        index->valid = false;
        return;
    }
    index->paragraphs = index->blocks.size();
    index->edits = TextPointer::GetTextEditStamp(m_document);
}

Manuscript::SearchIndex& Manuscript::GetSearchIndex()
{
    // Made while the document is built and kept over the pane's own edits and over edits of
    // other texts (the search box); after a change of the document the pane was not told of (an
    // undo or redo of a keystroke) or an edit of unknown text, the whole document is walked
    // again.
    if (!IsSearchIndexCurrent()) {
        BeginSearchIndex();
        EndSearchIndex();
        ++m_searchIndex->walks;
    }
    return *m_searchIndex;
}

int Manuscript::GetSearchIndexWalks() const { return m_searchIndex ? m_searchIndex->walks : 0; }

std::string Manuscript::DescribeSearchIndex()
{
    const SearchIndex& index = GetSearchIndex();
    std::string out;
    char line[160];
    for (const SearchIndex::Block& block : index.blocks)
        for (const SearchIndex::Leaf& leaf : block.leaves) {
            std::snprintf(line, sizeof line, "%p %p %d+%d word %d-%d %s'", static_cast<void*>(leaf.paragraph),
                static_cast<void*>(leaf.word), leaf.start, leaf.length, leaf.wordStart, leaf.wordEnd,
                leaf.run ? "run" : "leaf");
            out += line;
            out.append(block.text, leaf.textAt, leaf.textLength);
            out += "'\n";
        }
    return out;
}

void Manuscript::CollectMatches(const UStringArray& words, bool tagSearch, bool lead, bool trail, bool exact)
{
    const SearchIndex& index = GetSearchIndex();
    // Where the selection starts, for the current match: the last one starting at or before it.
    TextSelection* selection = m_script->GetSelection();
    const ManuscriptPositions::Position caret
        = ManuscriptPositions::InParagraph(selection ? selection->GetStart() : nullptr);
    enum { kBefore, kInside, kAfter } caretSide = kBefore;
    int32_t candidate = -1; // a match before the caret's paragraph, kept until that paragraph is seen

    const size_t count = words.GetCount();
    std::vector<std::string_view> wanted;
    for (size_t i = 0; i < count; ++i)
        wanted.emplace_back(words[i].c_str(), words[i].Length());
    size_t next = 0; // the query word to match next
    N::Element* beginParagraph = nullptr;
    int32_t beginOffset = 0;
    N::Element* paragraph = nullptr;

    auto complete = [&](N::Element* beginAt, int32_t from, N::Element* endAt, int32_t to) {
        const int32_t found = m_matchCount;
        AddMatch(beginAt, from, endAt, to);
        if (caretSide == kBefore)
            candidate = found;
        else if (caretSide == kInside && caret.offset >= from)
            m_currentMatch = found;
    };

    for (const SearchIndex::Block& block : index.blocks) {
        for (const SearchIndex::Leaf& leaf : block.leaves) {
            if (leaf.paragraph != paragraph) {
                paragraph = leaf.paragraph;
                if (caretSide == kInside)
                    caretSide = kAfter;
                if (caretSide == kBefore && paragraph && paragraph == caret.paragraph) {
                    caretSide = kInside;
                    if (candidate >= 0)
                        m_currentMatch = candidate;
                }
            }
            const bool inWord = leaf.wordStart >= 0;
            if (tagSearch) {
                if (leaf.word && leaf.start == leaf.wordStart && HasTags(leaf.word))
                    complete(paragraph, leaf.wordStart, paragraph, leaf.wordEnd);
                continue;
            }
            if (leaf.run && !inWord && next > 0)
                continue; // a separator between two words of a match
            // A failed word after the first drops the match; the leaf is tried as a first word then.
            for (bool retry = true; retry;) {
                retry = false;
                bool matched = false;
                if (leaf.run) {
                    const std::string_view want = wanted[next];
                    const std::string_view text(block.text.data() + leaf.textAt, leaf.textLength);
                    if (!exact && (next == 0 || next == count - 1)) {
                        const size_t at = text.find(want);
                        matched = at != std::string_view::npos;
                        if (matched && (next > 0 || lead))
                            matched = at == 0;
                        if (matched && trail && next == count - 1)
                            matched = text.size() >= want.size()
                                && text.substr(text.size() - want.size()) == want;
                    } else {
                        matched = text == want;
                    }
                }
                if (!matched) {
                    if (next > 0) {
                        next = 0;
                        retry = true;
                    }
                    continue;
                }
                if (next == 0) {
                    beginParagraph = paragraph;
                    beginOffset = inWord ? leaf.wordStart : leaf.start;
                }
                if (++next < count)
                    break;
                complete(
                    beginParagraph, beginOffset, paragraph, inWord ? leaf.wordEnd : leaf.start + leaf.length);
                next = 0;
            }
        }
    }
    if (caretSide == kBefore)
        m_currentMatch = 0; // the caret lies in no paragraph of the document
}
