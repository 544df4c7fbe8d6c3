/*
 * Shows the session's transcripts as rows of a scrollable page and keeps that page in step with
 * the transport, the theme and the font size. The pane is itself a manuscript writer:
 * BuildDocument hands it to WriteTo, whose callbacks append a row for each header, chapter and
 * speaker turn and put the words into paragraphs of one flow document. A shared changed flag,
 * polled by the timer, leads to Reload, which rebuilds everything and then restores the current
 * word, the mark selection and the search. The m_current pointers set by the callbacks are
 * borrowed and mostly serve one build.
 */
#include "Transcription/Manuscript/Manuscript.h"

#include "AudioFiles/Markers/Marker.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "ObjectModel/Values/Geometry.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Session/Tracks/Region.h"
#include "Session/Transcription/Transcription.h"
#include "UI/Controls/Icons/FontIcon.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <wx/weakref.h>

using N::Property;

Manuscript* Manuscript::s_instance = nullptr;

namespace {

QS_NAME(SpeakerName, "Speaker")
QS_NAME(StartTimeName, "StartTime")
QS_NAME(EndTimeName, "EndTime")
QS_NAME(MetaName, "Meta")
QS_NAME(ScriptName, "Script")
QS_NAME(TextName, "Text")
QS_NAME(MarginName, "Margin")
QS_NAME(PaddingName, "Padding")
QS_NAME(FontSizeName, "FontSize")
QS_NAME(FontFamilyName, "FontFamily")
QS_NAME(FontWeightName, "FontWeight")
QS_NAME(FontStyleName, "FontStyle")
QS_NAME(ForegroundName, "Foreground")
QS_NAME(BackgroundName, "Background")
QS_NAME(BorderBrushName, "BorderBrush")
QS_NAME(BorderThicknessName, "BorderThickness")
QS_NAME(MaxWidthName, "MaxWidth")
QS_NAME(LineHeightName, "LineHeight")
QS_NAME(HorizontalAlignmentName, "HorizontalAlignment")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")
QS_NAME(TextWrappingName, "TextWrapping")
QS_NAME(GlyphName, "Glyph")
QS_NAME(InlinesName, "Inlines")
QS_NAME(NavigateUriName, "NavigateUri")
QS_NAME(XNameName, "x:Name")

// The document's font: the program's own fallback serves it when the family is not installed.
const char* const kDocumentFont = "Helvetica Neue";
const char* const kIconFont = "Quilly-Icons-10";
const char* const kHeaderGlyph = "\xEE\x98\x98"; // U+E618
const char* const kChapterGlyph = "\xEE\x98\x9D"; // U+E61D

class ManuscriptViewType : public N::ElementTypeImpl {
public:
    ManuscriptViewType() : ElementTypeImpl(UString("ManuscriptView"), GetCoreControllerType())
    {
        AddFlags(64);
    }
    // The pane is made by the main window, never by its markup.
    N::Property* CreateInstance() const override { return nullptr; }
};

// Creates the type and its named handlers during static initialisation, before a pane can be made.
const bool s_registered = [] {
    GetManuscriptViewType();
    return true;
}();

void Set(N::Element* element, const UString& name, const Property* value) { element->SetValue(name, value); }
void SetNumber(N::Element* element, const UString& name, double value)
{
    // The Ref owns the new value only until this statement ends, so callers pass plain numbers and
    // have nothing to release. SetText and SetTime work the same way.
    Set(element, name, N::Ref<Property>(new Property(value)).get());
}
void SetText(N::Element* element, const UString& name, const UString& text)
{
    Set(element, name, N::Ref<Property>(new Property(text)).get());
}
void SetTime(N::Element* element, const UString& name, int ms) { Set(element, name, N::Ref<Time>(new Time(ms)).get()); }
// Takes over the caller's reference: pass a fresh Thickness and neither release nor use it
// afterwards.
void SetThickness(N::Element* element, const UString& name, Thickness* thickness)
{
    Set(element, name, N::Ref<Thickness>(thickness).get());
}

// One theme pair: [light, dark], made once and kept for the process.
SolidColorBrush* ThemeBrush(SolidColorBrush* const (&pair)[2]) { return pair[IsDarkTheme() ? 1 : 0]; }

N::Ref<SolidColorBrush> MakeBrush(uint8_t r, uint8_t g, uint8_t b) { return N::Ref<SolidColorBrush>(new SolidColorBrush(r, g, b, 255)); }

const Property* Stretch() { return GetHorizontalAlignmentType()->Find("Stretch"); }
const Property* Wrap() { return GetTextWrappingType()->Find("Wrap"); }

// A text block of the header or chapter column.
N::Ref<TextBlock> MakeText(const UString& text, double size, N::Element* style)
{
    N::Ref<TextBlock> block(new TextBlock);
    if (style)
        block->SetStyle(style);
    SetText(block.get(), TextName(), text);
    SetNumber(block.get(), FontSizeName(), size);
    Set(block.get(), TextWrappingName(), Wrap());
    return block;
}

// Brings the row into view once the pane laid it out; nothing when the pane is gone.
class MakeVisibleOperation : public DispatcherOperation {
public:
    MakeVisibleOperation(ScrollViewer* viewer, UIElement* row, wxWindow* pane)
        : DispatcherOperation(2)
        , m_viewer(N::Ref<ScrollViewer>::Share(viewer))
        , m_row(N::Ref<UIElement>::Share(row))
        , m_pane(pane)
    {
    }
    void Invoke() override
    {
        if (m_pane && m_viewer && m_row)
            m_viewer->MakeVisible(m_row.get(), HRect());
    }

private:
    // Strong references keep the viewer and the row alive while the operation waits in the queue.
    // The pane is held weakly, so the reference turns null when the window is destroyed and Invoke
    // then does nothing.
    N::Ref<ScrollViewer> m_viewer;
    N::Ref<UIElement> m_row;
    wxWeakRef<wxWindow> m_pane;
};

} // namespace

N::PropertyType* GetManuscriptViewType()
{
    // The static makes this run once per process, so each handler name is registered once for the
    // type however many panes are created.
    static N::PropertyType* type = [] {
        auto* made = new ManuscriptViewType;
        EventManager::RegisterNamedHandler(UString("OnAdd"), made, ToRoutedEventHandler(&Manuscript::OnAdd));
        EventManager::RegisterNamedHandler(UString("OnRefresh"), made, ToRoutedEventHandler(&Manuscript::OnRefresh));
        EventManager::RegisterNamedHandler(
            UString("OnContextMenu"), made, ToRoutedEventHandler(&Manuscript::OnContextMenu));
        EventManager::RegisterNamedHandler(UString("OnSearchText"), made, ToRoutedEventHandler(&Manuscript::OnSearchText));
        return made;
    }();
    return type;
}

SolidColorBrush* Manuscript::BlockBackground()
{
    // Detach leaves the brushes without an owner that would free them, so callers borrow them and
    // must not release them. The theme is asked on each call, but a row keeps the brush it was
    // given until it is rebuilt or recoloured. The two brush methods below follow the same
    // pattern.
    static SolidColorBrush* const pair[2] = { MakeBrush(250, 250, 250).Detach(), MakeBrush(34, 34, 34).Detach() };
    return ThemeBrush(pair);
}

SolidColorBrush* Manuscript::CurrentBlockBackground()
{
    static SolidColorBrush* const pair[2] = { MakeBrush(255, 255, 255).Detach(), MakeBrush(16, 16, 16).Detach() };
    return ThemeBrush(pair);
}

SolidColorBrush* Manuscript::BlockBorder()
{
    static SolidColorBrush* const pair[2] = { MakeBrush(204, 204, 204).Detach(), MakeBrush(0, 0, 0).Detach() };
    return ThemeBrush(pair);
}

// clang-format off
wxBEGIN_EVENT_TABLE(Manuscript, CoreView)
    EVT_TIMER(Manuscript::kTimerId, Manuscript::OnTimer)
    EVT_MENU_RANGE(Manuscript::kFirstSpeakerCommand, Manuscript::kNewSpeakerCommand, Manuscript::OnSpeakerMenu)
    EVT_MENU(Manuscript::kZoomInCommand, Manuscript::OnZoom)
    EVT_MENU(Manuscript::kZoomOutCommand, Manuscript::OnZoom)
    EVT_UPDATE_UI(Manuscript::kZoomInCommand, Manuscript::OnUpdateZoom)
    EVT_UPDATE_UI(Manuscript::kZoomOutCommand, Manuscript::OnUpdateZoom)
    // Input: ManuscriptInput.cpp, ManuscriptMouse.cpp, ManuscriptCommands.cpp
    EVT_KILL_FOCUS(Manuscript::OnKillFocus)
    EVT_KEY_DOWN(Manuscript::OnKeyDown)
    EVT_KEY_UP(Manuscript::OnKeyUp)
    EVT_CHAR(Manuscript::OnChar)
    EVT_LEFT_DOWN(Manuscript::OnLeftDown)
    EVT_LEFT_UP(Manuscript::OnLeftUp)
    EVT_LEFT_DCLICK(Manuscript::OnLeftDClick)
    EVT_MOTION(Manuscript::OnMotion)
    EVT_MENU(wxID_UNDO, Manuscript::OnUndoRedo)
    EVT_MENU(wxID_REDO, Manuscript::OnUndoRedo)
    EVT_UPDATE_UI(wxID_UNDO, Manuscript::OnUpdateUndoRedo)
    EVT_UPDATE_UI(wxID_REDO, Manuscript::OnUpdateUndoRedo)
    EVT_MENU(wxID_CUT, Manuscript::OnCut)
    EVT_UPDATE_UI(wxID_CUT, Manuscript::OnUpdateCut)
    EVT_MENU(wxID_COPY, Manuscript::OnCopy)
    EVT_UPDATE_UI(wxID_COPY, Manuscript::OnUpdateCopy)
    EVT_MENU(wxID_PASTE, Manuscript::OnPaste)
    EVT_UPDATE_UI(wxID_PASTE, Manuscript::OnUpdatePaste)
    EVT_MENU(wxID_DELETE, Manuscript::OnDelete)
    EVT_UPDATE_UI(wxID_DELETE, Manuscript::OnUpdateDelete)
    EVT_MENU(Manuscript::kSplitCommand, Manuscript::OnSplit)
    EVT_UPDATE_UI(Manuscript::kSplitCommand, Manuscript::OnUpdateSplit)
    EVT_MENU(Manuscript::kRenameCommand, Manuscript::OnRename)
    EVT_UPDATE_UI(Manuscript::kRenameCommand, Manuscript::OnUpdateRename)
    EVT_MENU(Manuscript::kExportCommand, Manuscript::Export)
wxEND_EVENT_TABLE()
// clang-format on

Manuscript::Manuscript(wxWindow* parent, const wxSize& size)
    : CoreController(GetManuscriptViewType())
    , CoreView(parent, size, UString("XAML/Manuscript.xaml"))
    , ManuscriptWriter(-1)
    , m_timer(this, kTimerId)
{
    SetName("Manuscript");
    m_transport = CommandCenter::Get();
    // These are made before the early returns below, so they exist even when the markup yields no
    // content. The pane owns one reference to each and the destructor gives it back.
    m_document = new FlowDocument;
    m_regions = new N::Collection;
    m_highlightBrush = IsDarkTheme() ? new SolidColorBrush(0, 210, 255, 255) : new SolidColorBrush(53, 137, 255, 255);
    s_instance = this;

    FrameworkElement* root = GetContent();
    if (!root)
        return;
    const Property scriptName(ScriptName());
    m_script = dynamic_cast<RichTextBox*>(root->FindElement(XNameName(), &scriptName, true));
    // Without the Script box the pane stays inert: the timer is never started, and the methods
    // that build rows return when m_script is null.
    if (!m_script)
        return;
    m_script->SetDocument(m_document);
    m_container = m_script->GetContainer();
    // The extra reference keeps the container usable until the destructor, which still needs it
    // after the box has let go of the document.
    if (m_container)
        m_container->AddRef();
    // The cast selects the CoreController base. The destructor compares against the same cast, so
    // both places have to use the same base.
    EventManager::SetController(root, static_cast<CoreController*>(this));
    AttachSearch();
    // Manuscript edits and track-view edits share the session's one undo history.
    UseSharedCommandProcessor();
    if (m_container)
        if (UndoManager* undo = m_container->GetUndoManager())
            undo->SetCommandProcessor(GetCommandProcessor(false));
    // The first Reload hands this position to OnTime, so the page opens at the word where the
    // transport stands.
    if (m_transport)
        m_transportTime = m_transport->GetPosition();
    // Nothing is built here. The raised flag makes the first timer tick call Reload, by which time
    // the constructor has finished.
    TranscriptsChanged() = true;
    m_timer.Start(kTimerInterval);
}

Manuscript::~Manuscript()
{
    // The order matters here: the timer stops first so that no tick starts a reload during
    // teardown, the undo manager loses the command processor while the container is still held,
    // and the box gives up the document before the pane releases it.
    m_timer.Stop();
    if (FrameworkElement* root = GetContent(); root && EventManager::GetController(root) == static_cast<CoreController*>(this))
        EventManager::ClearController(root);
    if (m_container)
        if (UndoManager* undo = m_container->GetUndoManager())
            undo->SetCommandProcessor(nullptr);
    Clear();
    // A newer pane may have taken the static pointer in its constructor, and that one must stay
    // registered.
    if (s_instance == this)
        s_instance = nullptr;
    if (m_script)
        m_script->SetDocument(nullptr);
    if (m_container)
        m_container->Release();
    if (m_document)
        m_document->Release();
    if (m_regions)
        m_regions->Release();
    if (m_highlightBrush)
        m_highlightBrush->Release();
    m_paragraphs.clear();
}

void Manuscript::ReloadInstance()
{
    if (s_instance)
        s_instance->Reload();
}

void Manuscript::OnTimer(wxTimerEvent&)
{
    // The reload comes before the pending search, so the search runs over the new document and not
    // over elements about to be replaced.
    if (TranscriptsChanged())
        Reload();
    if (m_searchPending)
        Search(m_searchText);
}

void Manuscript::Reload()
{
    // While m_editing is set the request is dropped and not postponed: the flag is cleared, so the
    // timer does not come back to it. Another change has to raise it again.
    if (m_editing) {
        TranscriptsChanged() = false;
        return;
    }
    // The position is put aside and the member set to -1, so that during the rebuild no old
    // position counts as already shown. OnTime gets the saved value once the new words exist.
    const int time = m_transportTime;
    m_transportTime = -1;
    Clear();
    // The highlight depends on the theme, which may have changed since the last build, so it is
    // made again each time. The member owns one reference, hence the release before it is
    // replaced.
    if (m_highlightBrush)
        m_highlightBrush->Release();
    m_highlightBrush = IsDarkTheme() ? new SolidColorBrush(0, 210, 255, 255) : new SolidColorBrush(53, 137, 255, 255);
    // Stays set through the build, OnTime and the restoring of the marks, so code reached from any
    // of them can tell a rebuild from ordinary playback or editing.
    m_reloading = true;
    BuildDocument();
    // BeginSpeaker leaves this at the last row written. It is reset so that OnTime does not start
    // with that row taken for the current one.
    m_currentBlock = nullptr;
    TranscriptsChanged() = false;
    ++m_reloads;
    // The current word and the mark selection are found again in the new document.
    OnTime(time);
    // The marks are kept as times and so outlive the old elements, whereas the records point into
    // the text and have to be found again. An unset or empty range is skipped, and the selection
    // is made only when both ends were found.
    if (m_markIn >= 0 && m_markOut > m_markIn) {
        SetMarkWord(m_markIn, false);
        SetMarkWord(m_markOut, true);
        if (TextSelection* selection = m_script ? m_script->GetSelection() : nullptr)
            if (m_markInRecord.pointer && m_markOutRecord.pointer)
                selection->Select(m_markInRecord.pointer.get(), m_markOutRecord.pointer.get());
    }
    m_reloading = false;
    if (!m_searchText.IsEmpty())
        Search(m_searchText);
}

// Drops what refers to the present document: speaker names, regions, selection, current word and
// matches. The rows themselves stay until BuildDocument clears the box. Reload and BuildDocument
// both call this in one pass, so it has to bear being run twice in a row.
void Manuscript::Clear()
{
    m_emptyDocument = true;
    m_speakers.Clear();
    if (m_regions)
        m_regions->Clear();
    if (TextSelection* selection = m_script ? m_script->GetSelection() : nullptr) {
        selection->SetOwner(nullptr);
        selection->Clear();
    }
    ClearCurrentWord();
    ClearMatches();
    m_clickedElement = nullptr;
    m_currentBlock = nullptr;
}

void Manuscript::SetDocumentStyle()
{
    N::Ref<Style> style(new Style);
    style->AddSetter(FontFamilyName(), N::Ref<Property>(new Property(UString(kDocumentFont))).get());
    style->AddSetter(FontSizeName(), N::Ref<Property>(new Property(double(m_fontSize))).get());
    m_document->SetStyle(style.get());
}

ScrollViewer* Manuscript::FindScrollViewer() const
{
    // The result is null while the box has no scroll viewer above it, which is why OnAdd looks
    // again when the build found none.
    return m_script ? dynamic_cast<ScrollViewer*>(m_script->FindAncestor(GetScrollViewerType())) : nullptr;
}

void Manuscript::BuildDocument()
{
    // The references to old elements are dropped before m_script->Clear() below removes the rows
    // they point to.
    Clear();
    if (!GetContent() || !m_script)
        return;
    m_currentRegion = nullptr;
    m_currentBlock = nullptr;
    m_clickedElement = nullptr;
    m_script->Clear();

    SetDocumentStyle();
    // The paragraph look, made once per build: the chapter blocks take it as their style; the
    // paragraph blocks hold the same values as their own, so that the text layout, which asks
    // its block for every value a word does not set, finds them without scanning a style.
    const bool dark = IsDarkTheme();
    m_paragraphForeground = N::Ref<Property>((dark ? MakeBrush(187, 187, 187) : MakeBrush(66, 66, 66)).Detach());
    // Padding and line height follow the zoom: at a font size of 16 the padding is 8 and the line
    // height 24.
    m_paragraphPadding = N::Ref<Property>(new Thickness(m_fontSize * 0.5));
    m_paragraphLineHeight = N::Ref<Property>(new Property(double(m_fontSize + 8)));
    // Besides styling chapter blocks, a non-null style tells ShowParagraph that a build is running
    // and the shared values above can be used. It is released and set to null when the build ends.
    m_paragraphStyle = new Style;
    m_paragraphStyle->AddSetter(ForegroundName(), m_paragraphForeground.get());
    m_paragraphStyle->AddSetter(PaddingName(), m_paragraphPadding.get());
    m_paragraphStyle->AddSetter(LineHeightName(), m_paragraphLineHeight.get());
    m_paragraphStyle->AddSetter(HorizontalAlignmentName(), Stretch());
    m_paragraphStyle->AddSetter(TextWrappingName(), Wrap());

    m_script->SetDocument(m_document);
    m_scrollViewer = FindScrollViewer();
    m_paragraphs.clear();
    m_currentRow = nullptr;
    m_currentPanel = nullptr;
    m_currentParagraph = nullptr;
    m_currentChildren = nullptr;
    m_currentParagraphBlock = nullptr;

    BeginSearchIndex();
    // The pane passes itself as the writer, so the rows come from the same kind of callbacks that
    // the text and subtitle exports receive. All the state those callbacks use has to be ready by
    // this line.
    WriteTo(this);

    m_paragraphStyle->Release();
    m_paragraphStyle = nullptr;
    m_paragraphForeground = N::Ref<Property>();
    m_paragraphPadding = N::Ref<Property>();
    m_paragraphLineHeight = N::Ref<Property>();
    // These pointers own nothing and are meaningful only between callbacks. With them null, a late
    // WriteWord or BeginParagraph does nothing.
    m_currentRow = nullptr;
    m_currentPanel = nullptr;
    m_currentParagraph = nullptr;
    m_currentChildren = nullptr;
    m_currentParagraphBlock = nullptr;
    // WriteWord adds words straight to a paragraph's child collection, so the parent links are set
    // here in one walk over the finished document.
    FrameworkContentElement::UpdateChildParents(m_document);
    // The search index reads every leaf now, while the parents' walk has just been over them.
    EndSearchIndex();
    // The template has to be applied first, because InvalidateScript looks for the stack at the
    // template's root.
    m_script->ApplyTemplate();
    InvalidateScript();
}

void Manuscript::InvalidateScript()
{
    // The stack that lays out the rows shares Script's children: it is measured again too.
    if (auto* stack = dynamic_cast<UIElement*>(m_script->GetTemplateRoot()))
        UIElement::SetFlag(stack, UIElement::kFlagMeasureInvalid, true);
    UIElement::SetFlag(m_script, UIElement::kFlagMeasureInvalid, true);
}

// ---------------------------------------------------------------------------------------------
// Rows

Grid* Manuscript::MakeRow(const UString& glyph, int start, int end, Grid** inner)
{
    // The row is returned with the reference from new, which the caller takes over, usually in a
    // Ref. The pointer given back through inner is borrowed and lasts as long as the row keeps
    // that grid.
    auto* row = new Grid;
    Set(row, BackgroundName(), BlockBackground());
    SetThickness(row, BorderThicknessName(), new Thickness(0, 0, 0, 1));
    Set(row, BorderBrushName(), BlockBorder());
    // A negative time leaves the value unset. Speaker rows pass -1 for both, since BeginSpeaker
    // and EndSpeaker fill them in later.
    if (start >= 0)
        SetTime(row, StartTimeName(), start);
    if (end >= 0)
        SetTime(row, EndTimeName(), end);

    N::Ref<Grid> columns(new Grid);
    SetNumber(columns.get(), MaxWidthName(), 900);
    SetThickness(columns.get(), MarginName(), new Thickness(12));
    // The fixed column widens with the zoom, to 148 pixels at a font size of 14, and the star
    // column takes what is left.
    columns->AddColumnDefinition(N::Ref<GridLength>(new GridLength(2.0 * m_fontSize + 120, GridLength::kPixel)).get());
    columns->AddColumnDefinition(GridLength::GetStar());
    if (!glyph.IsEmpty()) {
        N::Ref<FontIcon> icon(new FontIcon);
        SetText(icon.get(), FontFamilyName(), UString(kIconFont));
        SetText(icon.get(), GlyphName(), glyph);
        SetNumber(icon.get(), FontSizeName(), 28);
        Set(icon.get(), HorizontalAlignmentName(), GetHorizontalAlignmentType()->Find("Left"));
        Set(icon.get(), ForegroundName(), glyph == kChapterGlyph ? MakeBrush(191, 108, 217).get() : MakeBrush(205, 204, 204).get());
        columns->AddChild(icon.get(), 0, 0);
    }
    row->AddChild(columns.get(), 0, 0);
    *inner = columns.get();
    return row;
}

void Manuscript::AppendRow(UIElement* row) { m_script->GetChildren(true)->Add(row); }

void Manuscript::WriteHeader(const UString& title, const UString& album, const UString& author)
{
    if (!m_script)
        return;
    Grid* inner = nullptr;
    N::Ref<Grid> row(MakeRow(UString(kHeaderGlyph), 0, 0, &inner));
    N::Ref<StackPanel> column(new StackPanel);
    Set(column.get(), MetaName(), N::GetTrue());
    // Holds a reference to the caller's string, so the array may not outlive this call.
    struct Line {
        const UString& text;
        double size;
        const char* weight;
        const char* style;
    };
    const Line lines[] = { { title, 24, "Bold", nullptr }, { album, 16, nullptr, nullptr }, { author, 12, nullptr, "Italic" } };
    for (const Line& line : lines) {
        // An empty field gets no block, so a missing album leaves no gap between title and author.
        if (line.text.IsEmpty())
            continue;
        N::Ref<TextBlock> block = MakeText(line.text, line.size, nullptr);
        SetThickness(block.get(), MarginName(), new Thickness(4, 4));
        if (line.weight)
            Set(block.get(), FontWeightName(), GetFontWeightType()->Find(line.weight));
        if (line.style)
            Set(block.get(), FontStyleName(), GetFontStyleType()->Find(line.style));
        column->GetChildren(true)->Add(block.get());
    }
    inner->AddChild(column.get(), 2, 0);
    AppendRow(row.get());
}

void Manuscript::WriteChapter(int time, const UString& name, Marker* chapter)
{
    if (!m_script)
        return;
    Grid* inner = nullptr;
    // A chapter is a point in time, so its row starts and ends at the same moment.
    N::Ref<Grid> row(MakeRow(UString(kChapterGlyph), time, time, &inner));
    Set(row.get(), MetaName(), N::GetTrue());
    N::Ref<StackPanel> column(new StackPanel);
    Set(column.get(), MetaName(), N::GetTrue());

    N::Ref<TextBlock> title = MakeText(name, 16, m_paragraphStyle);
    SetText(title.get(), XNameName(), UString("Title"));
    SetThickness(title.get(), MarginName(), new Thickness(0, 0));
    // Set on the block itself, so that it takes precedence over the foreground that the paragraph
    // style brings along.
    Set(title.get(), ForegroundName(), MakeBrush(191, 108, 217).get());
    column->GetChildren(true)->Add(title.get());

    const UString url = chapter ? chapter->GetURL() : UString();
    if (!url.IsEmpty()) {
        N::Ref<TextBlock> link(new TextBlock);
        if (m_paragraphStyle)
            link->SetStyle(m_paragraphStyle);
        SetThickness(link.get(), MarginName(), new Thickness(0, 0));
        SetNumber(link.get(), FontSizeName(), 14);
        Set(link.get(), TextWrappingName(), Wrap());
        auto* hyperlink = new Hyperlink;
        SetText(hyperlink, NavigateUriName(), url);
        const UString& linkTitle = chapter->GetTitle();
        hyperlink->AddChild(new ::Run(linkTitle.IsEmpty() ? url : linkTitle));
        N::Ref<N::Collection> inlines(new N::Collection);
        inlines->Add(hyperlink);
        // The collection holds the hyperlink by now, so the reference from new is given back.
        // Releasing it before the Add would destroy it.
        hyperlink->Release();
        Set(link.get(), InlinesName(), inlines.get());
        column->GetChildren(true)->Add(link.get());
    }
    inner->AddChild(column.get(), 2, 0);
    if (chapter)
        row->SetDataContext(chapter);
    AppendRow(row.get());
}

Grid* Manuscript::MakeSpeakerRow(const UString& name, StackPanel** panel)
{
    Grid* inner = nullptr;
    // As with MakeRow, the caller takes over the row and only borrows the panel. No glyph is
    // passed, because the first column is needed for the speaker's name.
    Grid* row = MakeRow(UString(), -1, -1, &inner);
    N::Ref<TextBlock> label(new TextBlock);
    SetThickness(label.get(), MarginName(), new Thickness(10, 10));
    SetText(label.get(), TextName(), name);
    SetNumber(label.get(), FontSizeName(), m_fontSize - 1);
    SetText(label.get(), SpeakerName(), name);
    Set(label.get(), VerticalAlignmentName(), GetVerticalAlignmentType()->Find("Top"));
    Set(label.get(), TextWrappingName(), Wrap());
    inner->AddChild(label.get(), 0, 0);
    N::Ref<StackPanel> paragraphs(new StackPanel);
    inner->AddChild(paragraphs.get(), 1, 0);
    *panel = paragraphs.get();
    return row;
}

// Needs at least four bytes, an F, a digit, and a space somewhere after them: "F1 a" matches,
// while "F123" has no space and "F1 " is too short. This is narrower than
// SRTWriter::IsIgnoredSpeaker, which asks for no space and also rejects short names.
bool Manuscript::IsAutomaticLabel(const UString& name)
{
    const size_t bytes = name.Length();
    if (bytes < 4 || name.GetChar(0) != 'F' || name.GetChar(1) < '0' || name.GetChar(1) > '9')
        return false;
    for (size_t i = 1; i < bytes; ++i)
        if (name.GetChar(i) == ' ')
            return true;
    return false;
}

void Manuscript::BeginSpeaker(int time, const UString& name)
{
    if (!m_script)
        return;
    // Clear sets this and the first speaker turn resets it, so a document with only a header and
    // chapters still counts as empty.
    m_emptyDocument = false;
    // The list takes each name once. An automatic label is left out of it but still gets its row
    // below.
    if (!name.IsEmpty() && m_speakers.Index(name) < 0 && !IsAutomaticLabel(name))
        m_speakers.Add(name);
    StackPanel* panel = nullptr;
    N::Ref<Grid> row(MakeSpeakerRow(name, &panel));
    SetTime(row.get(), StartTimeName(), time);
    AppendRow(row.get());
    m_currentBlock = row.get();
    // The local Ref ends with this method. The row lives on through the box's children, which
    // makes these plain pointers valid for the callbacks that follow.
    m_currentRow = row.get();
    m_currentPanel = panel;
    // Forgets the previous turn's paragraph, so a word that arrives before the next BeginParagraph
    // is dropped and does not end up under the wrong speaker.
    m_currentParagraph = nullptr;
    m_currentChildren = nullptr;
    m_currentParagraphBlock = nullptr;
}

void Manuscript::EndSpeaker(int time)
{
    if (m_currentRow)
        SetTime(m_currentRow, EndTimeName(), time);
    // Closes a paragraph that is still open. After EndParagraph the pointer is null, and the
    // paragraph keeps its own end time.
    if (m_currentParagraphBlock)
        SetTime(m_currentParagraphBlock, EndTimeName(), time);
}

TextBlock* Manuscript::ShowParagraph(Paragraph* paragraph, StackPanel* panel)
{
    // The block displays the paragraph through a pointer into the document and holds no text of
    // its own. Callers must have checked m_container and added the paragraph to the document
    // first.
    N::Ref<TextPointer> pointer = m_container->CreatePointer(paragraph, 0);
    N::Ref<TextBlock> block(new TextBlock(pointer.get(), nullptr));
    // The shared values exist only during a build. The test keeps a call from OnAdd from passing
    // null ones.
    if (m_paragraphStyle) {
        Set(block.get(), ForegroundName(), m_paragraphForeground.get());
        Set(block.get(), PaddingName(), m_paragraphPadding.get());
        Set(block.get(), LineHeightName(), m_paragraphLineHeight.get());
        Set(block.get(), HorizontalAlignmentName(), Stretch());
    }
    Set(block.get(), TextWrappingName(), Wrap());
    panel->GetChildren(true)->Add(block.get());
    // The map owns neither side. BuildDocument empties it with each rebuild, so a block obtained
    // from GetParagraphBlock must not be kept across a reload.
    m_paragraphs[paragraph] = block.get();
    return block.get();
}

void Manuscript::BeginParagraph(int time)
{
    if (!m_script || !m_container || !m_currentPanel)
        return;
    auto* paragraph = new Paragraph;
    m_document->GetChildren(true)->Add(paragraph);
    // The document's collection keeps the paragraph, so m_currentParagraph is a borrowed pointer
    // from here on.
    paragraph->Release();
    m_currentParagraph = paragraph;
    m_currentChildren = paragraph->GetChildren(true);
    m_currentParagraphBlock = ShowParagraph(paragraph, m_currentPanel);
    SetTime(m_currentParagraphBlock, StartTimeName(), time);
}

void Manuscript::EndParagraph(int time)
{
    if (m_currentParagraphBlock)
        SetTime(m_currentParagraphBlock, EndTimeName(), time);
    m_currentParagraph = nullptr;
    m_currentChildren = nullptr;
    m_currentParagraphBlock = nullptr;
}

void Manuscript::WriteWord(int, int, N::Element* element)
{
    // The element handed in goes into the document itself and not as a copy. GetWordTime relies on
    // this when it looks for a word among a region's items.
    if (m_currentChildren && element)
        m_currentChildren->Add(element);
}

void Manuscript::BeginRegion(Region* region)
{
    // Collected for GetWordTime, which searches these regions to find the one a word belongs to.
    if (m_regions && region)
        m_regions->Add(region);
}

TextBlock* Manuscript::GetParagraphBlock(const N::Element* paragraph) const
{
    const auto found = m_paragraphs.find(paragraph);
    return found == m_paragraphs.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------------------------
// Times, new blocks, zoom

int Manuscript::GetWordTime(N::Element* word, int* end)
{
    auto holds = [word](Region* region) {
        const N::Collection* items = region ? Transcription::GetItems(region->GetTranscription()) : nullptr;
        return items && items->Contains(word);
    };
    // The region found last is tried first, which spares the scan when neighbouring words are
    // looked up in turn. A word in no region, such as text added by OnAdd, yields -1 for both
    // times.
    Region* region = holds(m_currentRegion) ? m_currentRegion : nullptr;
    for (size_t i = 0; !region && m_regions && i < m_regions->GetCount(); ++i) {
        auto* candidate = dynamic_cast<Region*>(m_regions->Item(i));
        if (holds(candidate))
            region = candidate;
    }
    if (!region) {
        if (end)
            *end = -1;
        return -1;
    }
    m_currentRegion = region;
    const double base = region->GetSubRegionRatio();
    // Scales by the region's ratio relative to its sub-region ratio. A base of zero would divide
    // by zero, so the plain ratio is used then.
    const double k = base != 0 ? region->GetRatio() / base : region->GetRatio();
    const double s = Property::ToDouble(word->GetLocalValue(UString("s")));
    const double l = Property::ToDouble(word->GetLocalValue(UString("l")));
    // The values s and l are seconds and become milliseconds. With a region start of 10000, an
    // offset of 500, k = 2, s = 2.5 and l = 0.4, the start is 10000 + 5000 - 500 = 14500 and the
    // end is 14500 + 800 = 15300.
    const int start = int(region->GetStart() + double(int64_t(s * 1000 + 0.5)) * k - region->GetOffset());
    if (end)
        *end = int(l * 1000 * k + start + 0.5);
    return start;
}

void Manuscript::OnAdd(N::Element*, RoutedEventArgs* args)
{
    if (args)
        args->SetHandled(true);
    if (!m_script || !m_container)
        return;
    // The former current block goes back to the ordinary background, so that only the new row
    // stands out.
    if (m_currentBlock)
        Set(m_currentBlock, BackgroundName(), BlockBackground());
    StackPanel* panel = nullptr;
    N::Ref<Grid> row(MakeSpeakerRow(UString("Speaker"), &panel));
    AppendRow(row.get());
    m_currentBlock = row.get();
    Set(row.get(), BackgroundName(), CurrentBlockBackground());

    // Asked before the paragraph is added, because the addition itself changes the text the index
    // is compared with.
    const bool indexCurrent = IsSearchIndexCurrent();
    auto* paragraph = new Paragraph;
    paragraph->AddChild(new ::Run(UString("...")));
    // No build pass follows here, so the new paragraph's parent links are set on the spot.
    FrameworkContentElement::UpdateChildParents(paragraph);
    m_document->AddChild(paragraph);
    AppendToSearchIndex(indexCurrent);
    ShowParagraph(paragraph, panel);
    InvalidateScript();
    if (!m_scrollViewer)
        m_scrollViewer = FindScrollViewer();
    if (m_scrollViewer)
        Dispatcher::Get()->Enqueue(new MakeVisibleOperation(m_scrollViewer, row.get(), this));
}

void Manuscript::OnRefresh(N::Element*, RoutedEventArgs* args)
{
    Reload();
    if (args)
        args->SetHandled(true);
}

void Manuscript::OnZoom(wxCommandEvent& event)
{
    const int size = m_fontSize + (event.GetId() == kZoomInCommand ? 1 : -1);
    // A step past either limit is ignored, and the size and document stay as they are.
    if (size < kMinFontSize || size > kMaxFontSize)
        return;
    m_fontSize = size;
    // BuildDocument sets the style too, but Reload returns early while m_editing is set. This call
    // makes the new font size reach the document in that case as well.
    SetDocumentStyle();
    Reload();
}

void Manuscript::OnUpdateZoom(wxUpdateUIEvent& event)
{
    // Uses the same limits as OnZoom, so a command is disabled exactly when it would have no
    // effect.
    event.Enable(event.GetId() == kZoomInCommand ? m_fontSize < kMaxFontSize : m_fontSize > kMinFontSize);
}
