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
#include "UI/Text/Selection/HighlightLayer.h"

#include <wx/timer.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class FlowDocument;
class Grid;
class Paragraph;
class Region;
class RichTextBox;
class RoutedCommand;
class RoutedEventArgs;
class ScrollViewer;
class SolidColorBrush;
class StackPanel;
class Style;
class TextBlock;
class TextBox;
class TextContainer;
class TextPointer;
class UIElement;
namespace N {
class Collection;
class TextUndoUnit;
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

    // ---- Caret, search and export: ManuscriptCaret.cpp, ManuscriptSearch.cpp ----
    // The modes of MoveCaret's transport move: never, unless recording, always.
    enum : int { kLocateNever = 0, kLocateUnlessRecording = 1, kLocateAlways = 2 };
    // Moves the caret to a text position and makes the word there the current one. reset: the
    // selection becomes a caret there and the transport's mark points are cleared with it;
    // plain (without reset): the selection becomes a caret there and the marks stay; neither:
    // the selection's active end moves there and its anchor stays (a Shift move). The transport
    // follows the word's time by the locate mode; then the search's neighbours are found again.
    void MoveCaret(TextPointer* position, bool reset, int locate, bool plain);
    // The time the last MoveCaret located the transport to (-1 before the first).
    int GetLocatedTime() const { return m_locatedTime; }

    // The markup's "OnSearchText": a changed query is kept and searched at the next tick.
    void OnSearchText(N::Element* sender, RoutedEventArgs* args);
    // Finds every match of the query in the document and shows them; the match count.
    int Search(const UString& query);
    // Moves the caret and the transport to the match; false outside the matches.
    bool GoToMatch(int index);
    void OnFindPrev();
    void OnFindNext();
    bool CanFindPrev() const;
    bool CanFindNext() const;
    // Finds the matches before and after the caret again (after every caret move).
    void UpdateFindState();
    int GetMatchCount() const { return m_matchCount; }
    int GetCurrentMatch() const { return m_currentMatch; }
    int GetPreviousMatch() const { return m_previousMatch; }
    int GetNextMatch() const { return m_nextMatch; }
    bool IsSearchPending() const { return m_searchPending; }
    const UString& GetSearchText() const { return m_searchText; }
    // The search index, one leaf a line (paragraph, word, place, text), made first when it is
    // stale; how often it was made by walking the whole document (tests).
    std::string DescribeSearchIndex();
    int GetSearchIndexWalks() const;
    // Start and end of each match in document order (positions in their paragraphs).
    N::Collection* GetMatchStarts() const { return m_matchStarts.get(); }
    N::Collection* GetMatchEnds() const { return m_matchEnds.get(); }
    HighlightLayer* GetFindLayer() const { return m_findLayer.get(); }
    HighlightLayer* GetTagsLayer() const { return m_tagsLayer.get(); }
    // The routed commands "FindPrev" (Ctrl+Shift+G) and "FindNext" (Ctrl+G) of the view.
    static RoutedCommand* FindPrevCommand();
    static RoutedCommand* FindNextCommand();

    // Command 6005: asks for a file in the export panel and writes the session's transcripts
    // into it with the writer its extension chooses.
    void Export(wxCommandEvent& event);

private:
    // The export command's handler, the Find commands' bindings on the view root and the tags
    // layer (construction).
    void AttachSearch();
    void AttachTagsLayer();
    // Drops the matches and the find layer (every Clear).
    void ClearMatches();
    // The tree walk of Search over the document, filling the matches.
    void CollectMatches(const UStringArray& words, bool tagSearch, bool lead, bool trail, bool exact);
    void AddMatch(N::Element* paragraph, int32_t start, N::Element* endParagraph, int32_t end);
    // The document's leaves as the search reads them (lower-cased texts, paragraph offsets), one
    // block per paragraph (ManuscriptSearch.cpp). Every build makes it at its end; the pane's
    // in-place edits make only the edited paragraph's block again and a new block adds its own;
    // any other text edit has the next search walk the whole document.
    struct SearchIndex;
    SearchIndex& GetSearchIndex();
    // True when the index answers for the document as it is.
    bool IsSearchIndexCurrent() const;
    // A new empty index (the build's start); the blocks of the document's children past those
    // it has; the build's end, which adds the rest and makes the index current.
    void BeginSearchIndex();
    void IndexNewParagraphs();
    void EndSearchIndex();
    // After a change inside one paragraph of the document (or paragraphs appended at its end):
    // when the index was current before the change, the changed blocks are made again and the
    // index stays current.
    void UpdateSearchIndex(N::Element* paragraph, bool wasCurrent);
    void AppendToSearchIndex(bool wasCurrent);

    bool m_searchPending = false;
    UString m_searchText;
    int32_t m_matchCount = 0;
    int32_t m_currentMatch = 0;
    int32_t m_previousMatch = -1;
    int32_t m_nextMatch = 0;
    // A new empty collection (one reference for the caller).
    static N::Collection* NewCollection();

    N::Ref<N::Collection> m_matchStarts { NewCollection() };
    N::Ref<N::Collection> m_matchEnds { NewCollection() };
    N::Ref<HighlightLayer> m_findLayer;
    N::Ref<HighlightLayer> m_tagsLayer;
    int m_locatedTime = -1;
    std::shared_ptr<SearchIndex> m_searchIndex;

public:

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

    // ---- Editing: ManuscriptEditing.cpp ----
    // The edit element's colour while a text edit is open.
    static constexpr uint8_t kEditRed = 255, kEditGreen = 24, kEditBlue = 165;
    // Lifts the selection (within one paragraph), or the current word when nothing is selected,
    // out of the document into one edit element of their joined text, selected whole. False when
    // an edit is open, there is no current word, or the selection spans two paragraphs.
    bool BeginTextEdit();
    // Inside the open edit: inserts text at the selection (direction 0), or deletes backward (-1)
    // or forward (+1); at the edit's start (backward) and end (forward) a deletion does nothing.
    // True when the edit's text changed.
    bool EditText(const UString& text, int direction);
    // Commits the open edit into the region's transcript and the file transcript behind it (one
    // undo step), or abandons it (cancel); either way the document is rebuilt. False when no edit
    // was open.
    bool EndTextEdit(bool cancel);
    // Splits typed text into words and separator runs (spaces and ".,:;!?", and "-" after a
    // space), both in text order. True when the text begins with a word.
    static bool SplitWords(const UString& text, UStringArray& words, UStringArray& separators);
    // Carries the region transcript's edits between start and start + length (seconds) into the
    // file transcript, recorded in the unit; true when the file transcript changed.
    bool MergeRegionEdits(Region* region, N::TextUndoUnit* unit, double start, double length);
    // A paragraph break before the current word; false without a current word.
    bool BreakText();
    // The speaker menu's items 7000 to 7030: the current block (or the selected part of it)
    // becomes that speaker's turn.
    void OnSpeakerMenu(wxCommandEvent& event);
    // Opens a text box over a label: a speaker rename when target is null, else a rename of the
    // target's property (a chapter marker's "Name"). False when one is open already.
    bool BeginInlineEdit(TextBlock* label, N::Element* target, const UString& property);
    // Closes the inline text box, committing its trimmed text unless cancelled or empty. False
    // when none was open.
    bool EndInlineEdit(bool cancel);
    N::Element* GetEditElement() const { return m_editElement.get(); }
    TextPointer* GetEditStart() const { return m_editStart.get(); }
    TextPointer* GetEditEnd() const { return m_editEnd.get(); }
    TextBox* GetInlineEditor() const;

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

    // ---- Editing: ManuscriptEditing.cpp ----
    // The paragraph that holds an element of the document, or null.
    static Paragraph* ParagraphOf(N::Element* element);
    // The speaker label of a row, or null.
    static TextBlock* RowLabel(UIElement* row);
    // The panel that holds an element of the rows: its visual parent, or before the first layout
    // the element whose children hold it.
    UIElement* ParentPanel(UIElement* element) const;
    // Removes the shared history's commands after the command mark (the keystrokes of the edit).
    void TrimHistoryToMark();
    // EditText on a separator being edited.
    bool EditRunText(const UString& text, int direction);
    // Ends an open edit without changing the transcripts; the rebuild shows the old words.
    void AbandonTextEdit();
    // Asks the pane's timer for a tick at once.
    void QueueTick();
    // The edit state, in this order: the word under the last mouse press, the edit's bounds, the
    // shared history's current command when the edit began, the elements lifted out, the element
    // that holds the text while editing, the inline rename's box, target and property.
    N::Ref<N::Element> m_pressedElement;
    N::Ref<TextPointer> m_editStart;
    N::Ref<TextPointer> m_editEnd;
    wxCommand* m_commandMark = nullptr;
    N::Ref<N::Collection> m_liftedElements;
    N::Ref<N::Element> m_editElement;
    N::Ref<N::Element> m_inlineEditor;
    N::Element* m_inlineTarget = nullptr;
    UString m_inlineProperty;
    // The paragraph that holds the edit element (the document keeps it: no rebuild happens while
    // editing), and the undo units of the edit's keystrokes.
    Paragraph* m_editParagraph = nullptr;
    std::vector<const void*> m_editUnits;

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

    // ---- Input: ManuscriptInput.cpp, ManuscriptMouse.cpp, ManuscriptCommands.cpp ----
public:
    static constexpr int kSplitCommand = 6126;
    static constexpr int kRenameCommand = 6131;
    // A press must move further than this, in pixels across, before it selects.
    static constexpr int kDragThreshold = 4;

    // Moves the selection's active end to a position, the anchor staying where the gesture
    // began; the earlier of the anchor's time and the position's becomes mark-in, the later
    // mark-out. With trackMarks the anchor is the pressed word and the active end snaps to the
    // end (forward) or start (backward) of the word under the position.
    void ExtendSelection(TextPointer* position, bool trackMarks);
    // Drags the selection's audio out of the pane: the track view copies the audio between the
    // marks to the clipboard, and the clipboard's data object is what the drag carries.
    void DragSelection();
    // The caret's rectangle in window coordinates, from the selection's active end in its text
    // block; false without one.
    bool GetCaretRect(HRect& rect);
    // The text block under a window point and the text position there; null when the point is
    // over no text.
    N::Ref<TextPointer> HitTestText(const Point& point, TextBlock** block = nullptr);

    bool IsMouseDown() const { return m_mouseDown; }
    bool IsResumePlay() const { return m_resumePlay; }
    int GetGoalX() const { return m_goalX; }
    UIElement* GetClickedElement() const { return m_clickedElement; }

    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnUndoRedo(wxCommandEvent& event);
    void OnUpdateUndoRedo(wxUpdateUIEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnUpdateCut(wxUpdateUIEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnUpdateCopy(wxUpdateUIEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnUpdatePaste(wxUpdateUIEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnUpdateDelete(wxUpdateUIEvent& event);
    void OnSplit(wxCommandEvent& event);
    void OnUpdateSplit(wxUpdateUIEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnUpdateRename(wxUpdateUIEvent& event);

private:
    // Whether a text block shows a paragraph of the document.
    bool IsDocumentBlock(TextBlock* block) const;
    // Some element other than Script holds the keyboard focus.
    bool IsFocusElsewhere() const;
    // The transport runs in one of the states with bit 0x20 (play and its range variants).
    bool IsTransportRunning() const;
    // The event processed at once by the track view's handler (commands) or the main window's
    // (keys), never travelling back up to the pane; false without that window or when it did
    // not handle the event.
    bool ForwardToTrackView(wxEvent& event);
    bool ForwardToMainWindow(wxKeyEvent& event);
    // A command of the pane's own made for a key (Backspace's cut and delete).
    void SendCommand(int id);
    // Sets both marks on the transport, out first (negative clears); with suppress the pane's
    // own mark listener ignores the change.
    void SetMarks(int in, int out, bool suppress);
    // Marks the current word when the transport has no mark-out, so that a cut or delete acts
    // on it; not while the transport runs.
    void MarkCurrentWord();
    // The plain text of the selection.
    UString GetSelectionText() const;
    // Commits the open edit; without one, begins an edit and stops the transport when it began.
    void CommitOrBeginEdit();
    // Left or Right inside the edit: to the edit's start or end over a selection, else by one
    // character or (Alt) to the word boundary, never beyond the edited element.
    void MoveInsideEdit(bool forward, int modifiers);
    // Where Left (back) or Right (forward) takes the caret outside an edit: the start of the
    // previous or next element of the paragraph, with byWord the next word's beyond a separator,
    // into the neighbouring paragraph at either end.
    N::Ref<TextPointer> StepPosition(TextPointer* from, bool forward, bool byWord);
    // The position at an offset in an element, counted in the paragraph that holds it: the
    // selection's ends are kept that way (ManuscriptTransport.cpp).
    static N::Ref<TextPointer> ParagraphPosition(TextContainer* container, N::Element* element, int32_t offset);

    bool m_mouseDown = false;
    wxPoint m_pressPosition;
    bool m_resumePlay = false;
    // The key whose down came last without its up yet.
    int m_heldKey = -1;
};

// "ManuscriptView", a controller kind that makes no instance: the pane is its markup's
// controller. Registers the markup's named handlers "OnAdd", "OnRefresh" and "OnContextMenu".
N::PropertyType* GetManuscriptViewType();
