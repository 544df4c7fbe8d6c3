// Manuscript: the manuscript pane ("Manuscript", docked below the track view), where the
// transcripts of the session's regions are read as one text: a header row with the session's
// title, a row per chapter and one block per speaker turn with the speaker's name beside the
// spoken paragraphs. The pane is a markup view of "XAML/Manuscript.xaml" and its own code-behind
// ("ManuscriptView"); it fills its document by running the transcript export's walk
// (Manuscript::WriteTo) with itself as the writer.
//
// Two parallel trees come out of a build: the rows, children of the markup's "Script" rich text
// box, and the flow document, one Paragraph per spoken paragraph whose children are the
// transcripts' own Word elements. Each paragraph is shown by a text block on a pointer into it,
// which sits in its speaker row; the paragraph map finds that block.
//
// The document is rebuilt by the pane's 500 ms timer whenever the process-wide reload flag
// (TranscriptsChanged) is raised, so any number of requests between two ticks cost one build,
// and at once by Reload (F5, "OnRefresh", zoom, a change of session). There is at most one pane;
// everything runs on the UI thread.
#pragma once

#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Elements/CoreController.h"
#include "Panes/CoreView.h"
#include "Transcription/Export/ManuscriptWriter.h"
#include "UI/Text/Document/TextPointer.h"

#include <wx/timer.h>

#include <unordered_map>
#include <vector>

class FlowDocument;
class Grid;
class Paragraph;
class Region;
class RichTextBox;
class RoutedEventArgs;
class ScrollViewer;
class SolidColorBrush;
class StackPanel;
class Style;
class TextBlock;
class TextContainer;
class TextPointer;
class UIElement;
namespace N {
class Collection;
}

// The controller base comes first: the markup's handlers are called as members of the element
// part, which must therefore start the object.
class Manuscript : public CoreController, public CoreView, public ManuscriptWriter, public CommandCenter::Listener {
public:
    static constexpr int kTimerId = 6999;
    static constexpr int kTimerInterval = 500;
    static constexpr int kZoomInCommand = 5137;
    static constexpr int kZoomOutCommand = 5138;
    static constexpr int kMinFontSize = 12;
    static constexpr int kMaxFontSize = 30;
    static constexpr int kDefaultFontSize = 16;

    Manuscript(wxWindow* parent, const wxSize& size);
    ~Manuscript() override;

    // The pane while it exists, else null.
    static Manuscript* GetInstance() { return s_instance; }
    // Reloads the pane at once when it exists; otherwise nothing happens.
    static void ReloadInstance();
    // Rebuilds the document and clears the reload flag. While a text edit is open it only
    // clears the flag: the edit's end raises it again.
    void Reload();
    // Empties the document and refills it through WriteTo with the pane as the writer.
    void BuildDocument();
    // Drops what one build made: the speakers, the regions, the current block and word state.
    void Clear();

    // Walks the transcripts of the current session's tracks in time order and hands their
    // chapters, speaker turns, paragraphs and words to the writer (Export/ManuscriptWalk.cpp).
    // Needs no pane. True when the walk ended with a time above 0 still open.
    static bool WriteTo(ManuscriptWriter* writer);

    // The session time of a shown word in milliseconds (the region's stretch applied), -1 when
    // no region of the last build holds it; with end, the word's end time too.
    int GetWordTime(N::Element* word, int* end = nullptr);

    // What a search for a word at a time found (the lookup, the two marks): the word, its
    // session times, the next word's start, its row, text block and a pointer at it.
    struct WordRecord {
        N::Element* word = nullptr;
        int time = -1;
        int start = -1;
        int end = -1;
        int next = -1;
        UIElement* row = nullptr;
        TextBlock* block = nullptr;
        N::Ref<TextPointer> pointer;
        bool afterStart = false;
    };

    // The transport's position and mark points (CommandCenter::Listener).
    void OnTime(int ms) override;
    void OnMarkPoint(int ms, bool isOut, bool flag, int extra) override;

    // The first row that starts after t or ends at t or later, else the last row; null without
    // rows.
    UIElement* FindBlockAtTime(int t) const;
    // The word of the row at t (limit 0), or the first word from t on before a later limit, or
    // the last word ending between an earlier limit and t. Next is the start of the word after
    // it when known, else -1.
    N::Element* FindWordInBlock(UIElement* row, int t, int limit, int* start, int* end, int* next, bool endCounts,
        TextBlock** block);
    // Fills the record with the word to show at t (with fallbacks to nearby words) and returns
    // its pointer; with makePointer a new pointer at the word.
    TextPointer* FindWordAtTime(int t, WordRecord& record, bool makePointer);
    // The session time of a text position: the start of the word it lies in, or the end - 1 of
    // the word before it; -1 when no word is there.
    int TimeAtPosition(TextPointer* position, WordRecord& record);
    // Marks the record's word and row as the current ones and moves the caret when it should.
    void ShowCurrentWord(WordRecord& record, bool force);
    // Brings the current word into view with an animation (queued by ShowCurrentWord).
    void ScrollToCurrentWord();
    // Finds the word at a mark point; false when the record still holds it.
    bool SetMarkWord(int t, bool isOut);

    N::Element* GetCurrentWord() const { return m_currentWord; }
    int GetCurrentWordStart() const { return m_currentWordStart; }
    int GetCurrentWordEnd() const { return m_currentWordEnd; }
    TextPointer* GetCurrentPointer() const { return m_currentPointer.get(); }
    SolidColorBrush* GetHighlightBrush() const { return m_highlightBrush; }
    int GetMarkIn() const { return m_markIn; }
    int GetMarkOut() const { return m_markOut; }
    const WordRecord& GetMarkRecord(bool isOut) const { return isOut ? m_markOutRecord : m_markInRecord; }
    int GetSearchCount() const { return m_searches; }
    bool IsScrollQueued() const { return m_scrollQueued; }
    N::Element* GetScrollAnimation() const;

    // The speaker items' ids: 7000 + index for at most 30 speakers, then "New Speaker".
    static constexpr int kFirstSpeakerCommand = 7000;
    static constexpr int kMaxSpeakerItems = 30;
    static constexpr int kNewSpeakerCommand = 7030;
    static constexpr int kExportCommand = 6005;
    // The markup's "OnContextMenu": builds the menu (BuildContextMenu) and pops it up at the mouse.
    void OnContextMenu(N::Element* sender, RoutedEventArgs* args);
    // The context menu's items; a press in another row than the current one first moves the
    // transport to that row's start.
    void BuildContextMenu(wxMenu& menu);

    // The markup's handlers: a new empty speaker block at the end; a rebuild.
    void OnAdd(N::Element* sender, RoutedEventArgs* args);
    void OnRefresh(N::Element* sender, RoutedEventArgs* args);

    // The writer calls of a build.
    void WriteHeader(const UString& title, const UString& album, const UString& author) override;
    void WriteChapter(int time, const UString& name, Marker* chapter) override;
    void BeginSpeaker(int time, const UString& name) override;
    void EndSpeaker(int time) override;
    void BeginParagraph(int time) override;
    void EndParagraph(int time) override;
    void WriteWord(int start, int end, N::Element* element) override;
    void BeginRegion(Region* region) override;

    // Whether a speaker name is one the walk makes from a file's label ("F12 S1"): at least 4
    // bytes, "F" and a digit first, a blank after the first byte.
    static bool IsAutomaticLabel(const UString& name);

    RichTextBox* GetScript() const { return m_script; }
    FlowDocument* GetDocument() const { return m_document; }
    TextContainer* GetContainer() const { return m_container; }
    // The text block that shows a document paragraph, or null.
    TextBlock* GetParagraphBlock(const N::Element* paragraph) const;
    size_t GetParagraphMapSize() const { return m_paragraphs.size(); }
    const UStringArray& GetSpeakers() const { return m_speakers; }
    bool HasSpeakers() const { return !m_speakers.IsEmpty(); }
    N::Collection* GetRegions() const { return m_regions; }
    Region* GetCurrentRegion() const { return m_currentRegion; }
    UIElement* GetCurrentBlock() const { return m_currentBlock; }
    int GetFontSize() const { return m_fontSize; }
    bool IsDocumentEmpty() const { return m_emptyDocument; }
    bool IsEditing() const { return m_editing; }
    // How often the document was rebuilt (tests).
    int GetReloadCount() const { return m_reloads; }

    // The theme's brushes of the rows (dark or light by the dark-theme flag).
    static SolidColorBrush* BlockBackground();
    static SolidColorBrush* CurrentBlockBackground();
    static SolidColorBrush* BlockBorder();

protected:
    void OnTimer(wxTimerEvent& event);
    void OnZoom(wxCommandEvent& event);
    void OnUpdateZoom(wxUpdateUIEvent& event);

private:
    // A row: a grid with the block background and bottom border holding the inner grid of the
    // label column and the star column. The glyph, when not empty, is the label column's icon.
    Grid* MakeRow(const UString& glyph, int start, int end, Grid** inner);
    // A speaker row holding the label and an empty paragraph panel; its panel out.
    Grid* MakeSpeakerRow(const UString& name, StackPanel** panel);
    void AppendRow(UIElement* row);
    // A paragraph's text block on a pointer at its start, in the panel and the paragraph map.
    TextBlock* ShowParagraph(Paragraph* paragraph, StackPanel* panel);
    // The style of the document: the font family and the font size.
    void SetDocumentStyle();
    ScrollViewer* FindScrollViewer() const;
    // Marks Script and the stack of its rows for measure.
    void InvalidateScript();

    // The paragraph text blocks of a row, in order.
    static void RowBlocks(UIElement* row, std::vector<TextBlock*>& blocks);
    void Relayout(TextBlock* block);
    void ClearCurrentWord();

    static Manuscript* s_instance;

    bool m_emptyDocument = true;
    wxTimer m_timer;
    CommandCenter* m_transport = nullptr;
    TextContainer* m_container = nullptr; // counted
    FlowDocument* m_document = nullptr; // counted
    N::Collection* m_regions = nullptr; // counted
    Region* m_currentRegion = nullptr;
    Style* m_paragraphStyle = nullptr; // counted during a build
    // The paragraph blocks' values during a build, shared by every block.
    N::Ref<N::Property> m_paragraphForeground;
    N::Ref<N::Property> m_paragraphPadding;
    N::Ref<N::Property> m_paragraphLineHeight;
    Paragraph* m_currentParagraph = nullptr;
    N::Collection* m_currentChildren = nullptr;
    UStringArray m_speakers;
    int m_fontSize = kDefaultFontSize;
    SolidColorBrush* m_highlightBrush = nullptr; // counted
    int m_transportTime = 0;
    int m_markIn = -1;
    int m_markOut = -1;
    int m_anchorTime = -1;
    int m_goalX = -1;
    RichTextBox* m_script = nullptr;
    ScrollViewer* m_scrollViewer = nullptr;
    UIElement* m_currentBlock = nullptr;
    UIElement* m_clickedElement = nullptr;
    Grid* m_currentRow = nullptr;
    StackPanel* m_currentPanel = nullptr;
    TextBlock* m_currentParagraphBlock = nullptr;
    bool m_editing = false;
    bool m_reloading = false;
    std::unordered_map<const N::Element*, TextBlock*> m_paragraphs;
    N::Element* m_currentWord = nullptr;
    int m_currentWordStart = -1;
    int m_currentWordEnd = -1;
    TextBlock* m_currentWordBlock = nullptr;
    int m_currentWordNext = -1;
    int m_lastMarkedTime = -1;
    UIElement* m_rowWithoutWord = nullptr;
    N::Ref<TextPointer> m_currentPointer;
    N::Element* m_caretParagraph = nullptr;
    WordRecord m_lookup;
    WordRecord m_markInRecord;
    WordRecord m_markOutRecord;
    N::Ref<N::Element> m_scrollAnimation;
    bool m_scrollQueued = false;
    bool m_suppressMarkEcho = false;
    int m_searches = 0;
    int m_reloads = 0;

    wxDECLARE_EVENT_TABLE();
};

// "ManuscriptView", a controller kind that makes no instance: the pane is its markup's
// controller. Registers the markup's named handlers "OnAdd", "OnRefresh" and "OnContextMenu".
N::PropertyType* GetManuscriptViewType();
