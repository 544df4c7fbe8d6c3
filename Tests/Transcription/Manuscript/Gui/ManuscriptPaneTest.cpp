// The manuscript pane on a window of its own: the rows and the document a build makes from the
// session's transcripts (header, chapter link, speaker blocks over the transcripts' own words),
// the speakers list, word times on a stretched region, zoom, the timer's one rebuild for many
// requests, a new speaker block, and markup without the script.
#include "Transcription/Export/ExportTestSupport.h"
#include "Panes/ViewTestSupport.h"
#include "Support/TempDir.h"

#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Text/TextElement.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "UI/Controls/Buttons/ButtonBase.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Layout/Grid.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using N::Property;

namespace {

N::Element* At(N::Collection* collection, size_t i)
{
    return collection && i < collection->GetCount() ? dynamic_cast<N::Element*>(collection->Item(i)) : nullptr;
}

// The inner grid of a row: its label column's content and its star column's.
N::Element* Inner(N::Element* row) { return At(row->GetChildren(), 0); }

// The texts of the text blocks below an element, depth first ("Text" or the shown paragraph).
void Texts(N::Element* element, std::vector<std::string>& out)
{
    if (!element)
        return;
    if (auto* block = dynamic_cast<TextBlock*>(element)) {
        out.push_back(block->GetText().c_str());
        return;
    }
    N::Collection* children = element->GetChildren();
    for (size_t i = 0; children && i < children->GetCount(); ++i)
        Texts(At(children, i), out);
}
std::vector<std::string> Texts(N::Element* element)
{
    std::vector<std::string> out;
    Texts(element, out);
    return out;
}

std::string Str(N::Element* element, const char* name) { return Property::ToString(element->GetValue(UString(name))).c_str(); }

// QUILLSTONE_RESOURCES for the life of the object: a folder of the test's own whose
// "XAML/Manuscript.xaml" is the given markup.
struct OwnMarkup {
    explicit OwnMarkup(const std::string& markup)
    {
        const char* previous = std::getenv("QUILLSTONE_RESOURCES");
        saved = previous ? previous : "";
        had = previous != nullptr;
        std::filesystem::create_directories(folder.File("XAML"));
        std::ofstream(folder.File("XAML/Manuscript.xaml")) << markup;
        setenv("QUILLSTONE_RESOURCES", folder.Path().c_str(), 1);
    }
    ~OwnMarkup()
    {
        if (had)
            setenv("QUILLSTONE_RESOURCES", saved.c_str(), 1);
        else
            unsetenv("QUILLSTONE_RESOURCES");
    }
    TempDir folder;
    std::string saved;
    bool had = false;
};

class ManuscriptPane : public ExportTest::ExportFixture {
protected:
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(Manuscript::GetInstance(), nullptr);
    }

    void Open()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Manuscript", wxPoint(50, 50), wxSize(900, 700));
        pane = new Manuscript(frame, wxSize(900, 700));
        pane->SetSize(0, 0, 900, 700);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && !pane->IsRepaintPending(); }));
    }

    // Title, album, no author; a chapter at 1.5 s with a link and no link title; file 3 of the
    // first track speaks as S1, file 4 of the second track as Anna.
    void Fill()
    {
        using RegionTest::MakeFileTranscript;
        using RegionTest::SetFileTranscript;
        SetMeta("Morning Show", "Season One", "");
        Marker* chapter = Markers::Get()->Add(1500, -1, "Opening", true);
        chapter->SetLink(UString("https://example.org/notes"), UString());
        AudioFile* host = AddFile(3, "/audio/host.wav", 20000);
        SetFileTranscript(host,
            MakeFileTranscript({ { "good", 0.0, 0.4, "S1" }, { "morning", 0.5, 0.5 }, { "everyone", 1.1, 0.3 } }, 1));
        first = Place(0, host, 0);
        AudioFile* guest = AddFile(4, "/audio/guest.wav", 20000);
        SetFileTranscript(guest,
            MakeFileTranscript({ { "thanks", 0.0, 0.4, "Anna" }, { "for", 0.5, 0.2 }, { "having", 0.8, 0.3 },
                                   { "me", 1.2, 0.2 }, { "Anna", 1.5, 0.3 } },
                1));
        second = Place(1, guest, 4000);
    }

    N::Collection* Rows() { return pane->GetScript()->GetChildren(); }

    CommandCenter hub;
    wxFrame* frame = nullptr;
    Manuscript* pane = nullptr;
    Region* first = nullptr;
    Region* second = nullptr;
};

} // namespace

TEST_F(ManuscriptPane, ABuildShowsHeaderChapterAndSpeakerBlocksOverTheTranscriptsOwnWords)
{
    Fill();
    Open();
    ASSERT_NE(pane->GetScript(), nullptr);
    pane->Reload();

    // Header, the first block (all its words come before the chapter), the chapter, the second
    // block.
    ASSERT_NE(Rows(), nullptr);
    std::vector<std::string> kinds;
    for (size_t i = 0; i < Rows()->GetCount(); ++i) {
        N::Element* row = At(Rows(), i);
        ASSERT_NE(dynamic_cast<Grid*>(row), nullptr);
        // The transport stands at 0: the header row is the current block.
        EXPECT_EQ(row->GetValue(UString("Background")),
            i == 0 ? Manuscript::CurrentBlockBackground() : Manuscript::BlockBackground());
        EXPECT_EQ(row->GetValue(UString("BorderBrush")), Manuscript::BlockBorder());
        const std::vector<std::string> texts = Texts(row);
        kinds.push_back(texts.empty() ? "" : texts[0]);
    }
    EXPECT_EQ(kinds, (std::vector<std::string> { "Morning Show", "F3 S1", "Opening", "Anna" }));

    // The header: the icon, the title and the album, no author block.
    N::Element* header = At(Rows(), 0);
    EXPECT_EQ(Texts(header), (std::vector<std::string> { "Morning Show", "Season One" }));
    EXPECT_EQ(Str(At(Inner(header)->GetChildren(), 0), "Glyph"), "\xEE\x98\x98");
    EXPECT_EQ(Str(header, "StartTime"), Str(header, "EndTime"));

    // The chapter: purple title, the URL as link text, the marker as data context.
    N::Element* chapter = At(Rows(), 2);
    EXPECT_TRUE(Property::ToBool(chapter->GetValue(UString("Meta"))));
    EXPECT_EQ(Texts(chapter), (std::vector<std::string> { "Opening", "https://example.org/notes" }));
    EXPECT_EQ(Str(At(Inner(chapter)->GetChildren(), 0), "Glyph"), "\xEE\x98\x9D");
    auto* title = dynamic_cast<N::Element*>(chapter->FindElement(UString("x:Name"), N::Ref<Property>(new Property("Title")).get(), true));
    ASSERT_NE(title, nullptr);
    auto* purple = dynamic_cast<SolidColorBrush*>(title->GetValue(UString("Foreground")));
    ASSERT_TRUE(purple && purple->GetColor());
    EXPECT_EQ(purple->GetColor()->ToWxColour(), wxColour(191, 108, 217));
    EXPECT_EQ(chapter->GetValue(UString("DataContext")), Markers::Get()->GetAt(0));

    // Speaker labels carry their name; only Anna is a speaker to offer.
    N::Element* anna = At(Rows(), 3);
    EXPECT_EQ(Str(At(Inner(anna)->GetChildren(), 0), "Speaker"), "Anna");
    ASSERT_EQ(pane->GetSpeakers().GetCount(), 1u);
    EXPECT_EQ(pane->GetSpeakers()[0], "Anna");
    EXPECT_FALSE(pane->IsDocumentEmpty());

    // Every paragraph has its text block; the words are the transcripts' own elements, now
    // parented by the document paragraph.
    N::Collection* paragraphs = pane->GetDocument()->GetChildren();
    ASSERT_NE(paragraphs, nullptr);
    ASSERT_EQ(paragraphs->GetCount(), 2u);
    EXPECT_EQ(pane->GetParagraphMapSize(), 2u);
    for (size_t i = 0; i < paragraphs->GetCount(); ++i)
        EXPECT_NE(pane->GetParagraphBlock(At(paragraphs, i)), nullptr) << i;
    N::Element* annaParagraph = At(paragraphs, 1);
    N::Collection* annaWords = Transcription::GetItems(second->GetTranscription());
    ASSERT_NE(annaWords, nullptr);
    for (size_t i = 0; i < annaWords->GetCount(); ++i) {
        auto* word = dynamic_cast<Word*>(annaWords->Item(i));
        if (!word)
            continue;
        EXPECT_TRUE(annaParagraph->GetChildren()->Contains(word)) << i;
        EXPECT_EQ(word->GetParent(), annaParagraph) << i;
    }
    EXPECT_EQ(pane->GetParagraphBlock(annaParagraph)->GetText(), "thanks for having me Anna");
    EXPECT_EQ(pane->GetRegions()->GetCount(), 2u);

    // Laid out and drawn, the rows stack one below the other inside the pane.
    auto* last = dynamic_cast<UIElement*>(anna);
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsRepaintPending() && last->GetRenderSize().height > 0; }));
    EXPECT_GE(last->GetOffsetY(), dynamic_cast<UIElement*>(header)->GetRenderSize().height);
    EXPECT_LE(last->GetRenderSize().width, 900);
}

TEST_F(ManuscriptPane, TheViewTypeIsFoundByNameAndMakesNoInstance)
{
    N::PropertyType* type = N::PropertyType::FindType(UString("ManuscriptView"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, GetManuscriptViewType());
    EXPECT_EQ(type->GetBase(), GetCoreControllerType());
    EXPECT_TRUE(type->GetFlags() & 64);
    EXPECT_EQ(N::PropertyType::CreateByName("ManuscriptView"), nullptr);
    // The markup names the pane as its controller, with the handlers resolving against it.
    Open();
    EXPECT_EQ(EventManager::GetController(pane->GetContent()), static_cast<CoreController*>(pane));
    // The buttons' clicks reach "OnRefresh" (a rebuild) and "OnAdd" (a new block).
    auto click = [&](const char* name) {
        auto* button = dynamic_cast<ButtonBase*>(pane->FindName(UString(name)));
        ASSERT_NE(button, nullptr) << name;
        button->OnClick();
    };
    const int reloads = pane->GetReloadCount();
    click("Refresh");
    EXPECT_EQ(pane->GetReloadCount(), reloads + 1);
    click("Add");
    ASSERT_NE(pane->GetScript()->GetChildren(), nullptr);
    EXPECT_EQ(pane->GetScript()->GetChildren()->GetCount(), 1u);
}

TEST_F(ManuscriptPane, ASessionWithoutTitleAndTranscriptsLeavesTheScriptEmpty)
{
    SetMeta("", "Album only", "Author only");
    Open();
    pane->Reload();
    EXPECT_TRUE(!Rows() || Rows()->GetCount() == 0);
    EXPECT_TRUE(pane->IsDocumentEmpty());
    EXPECT_FALSE(pane->HasSpeakers());
    EXPECT_EQ(pane->GetParagraphMapSize(), 0u);
}

TEST_F(ManuscriptPane, TheSpeakersListTakesANameOnceAndNeverAnAutomaticLabel)
{
    struct Case {
        const char* name;
        bool automatic;
    };
    const Case cases[] = { { "F3 S1", true }, { "F12 S0", true }, { "Anna", false }, { "F3", false },
        { "F3S1", false }, { "Fred Smith", false }, { "F 12", false } };
    for (const Case& c : cases)
        EXPECT_EQ(Manuscript::IsAutomaticLabel(UString(c.name)), c.automatic) << c.name;

    Open();
    pane->BeginSpeaker(0, UString("Anna"));
    pane->BeginSpeaker(100, UString("F3 S1"));
    pane->BeginSpeaker(200, UString("Anna"));
    ASSERT_EQ(pane->GetSpeakers().GetCount(), 1u);
    EXPECT_EQ(pane->GetSpeakers()[0], "Anna");
}

TEST_F(ManuscriptPane, WordTimesFollowTheRegionsStretch)
{
    using RegionTest::MakeFileTranscript;
    using RegionTest::SetFileTranscript;
    AudioFile* file = AddFile(5, "/audio/stretched.wav", 20000);
    SetFileTranscript(file, MakeFileTranscript({ { "slow", 1.25, 0.5, "Anna" }, { "words", 2.0, 0.3 } }, 1));
    Region* region = Place(0, file, 10000);
    region->SetOffset(500, false);
    region->SetRatio(false, 2.0);
    ASSERT_DOUBLE_EQ(region->GetRatio() / region->GetSubRegionRatio(), 2.0);
    Open();
    pane->Reload();
    N::Collection* words = Transcription::GetItems(region->GetTranscription());
    ASSERT_NE(words, nullptr);
    auto* slow = dynamic_cast<N::Element*>(words->Item(0));
    int end = 0;
    // 10000 + 1250 x 2 - 500, and 500 x 2 later.
    EXPECT_EQ(pane->GetWordTime(slow, &end), 12000);
    EXPECT_EQ(end, 13000);
    EXPECT_EQ(pane->GetCurrentRegion(), region);
    N::Ref<Word> stranger(new Word(UString("stranger")));
    EXPECT_EQ(pane->GetWordTime(stranger.get(), &end), -1);
}

TEST_F(ManuscriptPane, ZoomStepsTheFontByOneBetween12And30AndRebuilds)
{
    Fill();
    Open();
    auto enabled = [&](int id) {
        wxUpdateUIEvent update(id);
        update.SetEventObject(pane);
        pane->GetEventHandler()->ProcessEvent(update);
        return update.GetEnabled();
    };
    auto zoom = [&](int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        pane->GetEventHandler()->ProcessEvent(command);
    };
    auto documentSize = [&] {
        auto* style = dynamic_cast<Style*>(pane->GetDocument()->GetStyle());
        return style ? Property::ToInt(style->FindSetterValue(UString("FontSize"))) : 0;
    };
    pane->Reload();
    ASSERT_EQ(pane->GetFontSize(), 16);
    EXPECT_EQ(documentSize(), 16);
    int reloads = pane->GetReloadCount();
    for (int size = 17; size <= 30; ++size) {
        ASSERT_TRUE(enabled(Manuscript::kZoomInCommand)) << size;
        zoom(Manuscript::kZoomInCommand);
        EXPECT_EQ(pane->GetFontSize(), size);
        EXPECT_EQ(documentSize(), size);
        EXPECT_EQ(pane->GetReloadCount(), ++reloads);
    }
    EXPECT_FALSE(enabled(Manuscript::kZoomInCommand));
    EXPECT_TRUE(enabled(Manuscript::kZoomOutCommand));
    // The speaker label follows the size.
    EXPECT_EQ(Property::ToInt(At(Inner(At(Rows(), 1))->GetChildren(), 0)->GetValue(UString("FontSize"))), 29);
    for (int size = 29; size >= 12; --size) {
        ASSERT_TRUE(enabled(Manuscript::kZoomOutCommand)) << size;
        zoom(Manuscript::kZoomOutCommand);
        EXPECT_EQ(pane->GetFontSize(), size);
        EXPECT_EQ(pane->GetReloadCount(), ++reloads);
    }
    EXPECT_FALSE(enabled(Manuscript::kZoomOutCommand));
    EXPECT_TRUE(enabled(Manuscript::kZoomInCommand));
}

TEST_F(ManuscriptPane, ManyReloadRequestsBetweenTwoTicksCauseOneRebuild)
{
    Fill();
    Open();
    // The constructor asked for the first build, which the first tick makes.
    ASSERT_TRUE(PumpUntil([&] { return pane->GetReloadCount() == 1; }));
    EXPECT_FALSE(TranscriptsChanged());
    ASSERT_EQ(Rows()->GetCount(), 4u);
    for (int i = 0; i < 5; ++i)
        TranscriptsChanged() = true;
    ASSERT_TRUE(PumpUntil([&] { return !TranscriptsChanged(); }));
    EXPECT_EQ(pane->GetReloadCount(), 2);
    // Nothing more happens without a request.
    PumpUntil([] { return false; }, 1200);
    EXPECT_EQ(pane->GetReloadCount(), 2);
}

TEST_F(ManuscriptPane, AddAppendsAnEmptySpeakerBlockAsTheCurrentBlock)
{
    Fill();
    Open();
    pane->Reload();
    const size_t rows = Rows()->GetCount();
    const size_t paragraphs = pane->GetDocument()->GetChildren()->GetCount();
    pane->OnAdd(nullptr, nullptr);
    ASSERT_EQ(Rows()->GetCount(), rows + 1);
    N::Element* added = At(Rows(), rows);
    EXPECT_EQ(Texts(added), (std::vector<std::string> { "Speaker", "..." }));
    EXPECT_EQ(pane->GetCurrentBlock(), added);
    EXPECT_EQ(added->GetValue(UString("Background")), Manuscript::CurrentBlockBackground());
    EXPECT_EQ(At(Rows(), rows - 1)->GetValue(UString("Background")), Manuscript::BlockBackground());
    EXPECT_EQ(pane->GetDocument()->GetChildren()->GetCount(), paragraphs + 1);
    EXPECT_EQ(pane->GetParagraphMapSize(), paragraphs + 1);
    EXPECT_EQ(added->GetValue(UString("StartTime")), nullptr);
}

TEST_F(ManuscriptPane, MarkupWithoutTheScriptLeavesThePaneEmpty)
{
    OwnMarkup markup("<UserControl xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
                     "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"><Grid x:Class=\"ManuscriptView\">"
                     "<SearchBox x:Name=\"Search\"/></Grid></UserControl>");
    Fill();
    Open();
    ASSERT_NE(pane->GetContent(), nullptr);
    EXPECT_EQ(pane->GetScript(), nullptr);
    pane->Reload();
    pane->OnAdd(nullptr, nullptr);
    pane->OnRefresh(nullptr, nullptr);
    EXPECT_TRUE(pane->IsDocumentEmpty());
    EXPECT_EQ(pane->GetParagraphMapSize(), 0u);
    const wxImage image = Capture(pane);
    EXPECT_TRUE(image.IsOk());
}
