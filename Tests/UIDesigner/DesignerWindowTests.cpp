// The designer's preview windows made in the test program: the sizes they start with and the
// "Layout.Landscape" system resource that their shapes switch.
#include "UIDesigner.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Panes/CoreView.h"
#include "Support/TempDir.h"
#include "UI/Controls/Resources/DynamicResource.h"
#include "UI/Controls/Templates/Control.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

bool Landscape()
{
    DynamicResource* resource = DynamicResource::FindSystemResource(UString("Layout.Landscape"));
    return resource && N::Property::ToBool(resource->GetHeldValue());
}

// Resizes the window and waits for its size event.
bool Resize(wxFrame* frame, int width, int height)
{
    frame->SetSize(width, height);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (UIDesigner::DummyFrame::s_lastWidth != width || UIDesigner::DummyFrame::s_lastHeight != height) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(DesignerPreviewWindow, SizesAndLandscape)
{
    ASSERT_EQ(UIDesigner::DummyFrame::s_lastWidth, 600);
    ASSERT_EQ(UIDesigner::DummyFrame::s_lastHeight, 400);
    // Only a width: the height is the last preview height.
    auto* first = new UIDesigner::DummyFrame(nullptr, "first", 300, 0);
    EXPECT_EQ(first->GetSize(), wxSize(300, 400));
    EXPECT_EQ(first->GetName(), "frame");
    EXPECT_EQ(first->GetPosition(), wxPoint(100, 60));
    EXPECT_TRUE(Landscape()); // 600 x 400 before it
    first->Show();
    // A square window: it is no longer wider than high.
    ASSERT_TRUE(Resize(first, 500, 500));
    EXPECT_FALSE(Landscape());
    first->Destroy();

    // After a square, a new window starts landscape, and a portrait size leaves it so.
    auto* second = new UIDesigner::DummyFrame(nullptr, "second", 400, 600);
    EXPECT_TRUE(Landscape());
    second->Show();
    ASSERT_TRUE(Resize(second, 400, 600));
    EXPECT_TRUE(Landscape());
    // Wider than high, then narrower again.
    ASSERT_TRUE(Resize(second, 700, 400));
    EXPECT_TRUE(Landscape());
    ASSERT_TRUE(Resize(second, 400, 700));
    EXPECT_FALSE(Landscape());
    second->Destroy();
    wxYield();
}

// Ctrl with the wheel sizes the editor's font by a point a step; the plain wheel leaves it. The
// event goes on either way.
TEST(DesignerEditor, CtrlWheelSizesTheFont)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "editor");
    auto* editor = new UIDesigner::MarkupEdit(frame, wxID_ANY);
    frame->Show();
    const int size = editor->GetFont().GetPointSize();
    struct Case {
        bool control;
        int rotation;
        int change;
    };
    int expected = size;
    for (const Case& c :
        { Case { true, 120, 1 }, Case { true, 120, 1 }, Case { true, -120, -1 }, Case { false, 120, 0 } }) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetControlDown(c.control);
        wheel.m_wheelRotation = c.rotation;
        wheel.m_wheelDelta = 120;
        wheel.SetEventObject(editor);
        editor->OnMouseWheel(wheel);
        expected += c.change;
        EXPECT_EQ(editor->GetFont().GetPointSize(), expected);
        EXPECT_TRUE(wheel.GetSkipped());
    }
    frame->Destroy();
    wxYield();
}

// Every idle event of the designer runs the dispatcher's pending work; re-applying templates
// starts at the element under the pointer and does nothing without one.
TEST(DesignerWindow, IdleRunsTheDispatcherAndTemplatesApplyUnderThePointer)
{
    TempDir folder;
    std::ofstream(folder.File("t.xaml"))
        << "<StackPanel>\n  <Control Height=\"20\">\n    <Control.Template>\n"
           "      <ControlTemplate TargetType=\"Control\"><Border "
           "Background=\"#FF0000\"/></ControlTemplate>\n"
           "    </Control.Template>\n  </Control>\n</StackPanel>\n";
    auto* designer = new UIDesigner;
    designer->OpenFile(folder.File("t.xaml"));
    EXPECT_EQ(designer->GetTitle(), "t.xaml - QuillyPad");
    wxWindow* container = wxWindow::FindWindowByName("preview", designer);
    ASSERT_TRUE(container && !container->GetChildren().empty());
    auto* view = dynamic_cast<CoreView*>(container->GetChildren().front());
    ASSERT_TRUE(view && view->GetContent());
    auto* children = dynamic_cast<N::Collection*>(view->GetContent()->GetValue(UString("Children")));
    ASSERT_TRUE(children && children->GetCount() == 1);
    auto* control = dynamic_cast<Control*>(children->Item(0));
    ASSERT_TRUE(control);
    // Not laid out yet: no template root.
    ASSERT_EQ(control->GetTemplateRoot(), nullptr);

    wxCommandEvent reapply(wxEVT_MENU, UIDesigner::ID_ReapplyTemplates);
    view->SetHoverElement(nullptr);
    designer->ProcessWindowEvent(reapply);
    EXPECT_EQ(control->GetTemplateRoot(), nullptr);
    view->SetHoverElement(control);
    designer->ProcessWindowEvent(reapply);
    EXPECT_NE(control->GetTemplateRoot(), nullptr);

    struct Mark : DispatcherOperation {
        explicit Mark(int* count)
            : DispatcherOperation(2)
            , m_count(count)
        {
        }
        void Invoke() override { ++*m_count; }
        int* m_count;
    };
    for (int idle = 1; idle <= 2; ++idle) {
        int ran = 0;
        Dispatcher::Get()->Enqueue(new Mark(&ran));
        wxIdleEvent event;
        designer->ProcessWindowEvent(event);
        EXPECT_EQ(ran, 1) << "idle " << idle;
    }
    view->SetHoverElement(nullptr);
    designer->Destroy();
    wxYield();
}
