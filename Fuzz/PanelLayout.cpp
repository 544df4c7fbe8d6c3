// Feeds arbitrary markup texts to the grid length conversion and to the layout values of the
// grid, stack, dock, wrap and uniform grid panels (definitions, cell indexes and spans,
// orientation, dock sides, canvas positions, sizes), then measures and arranges them: no text
// may crash layout or make it divide by zero.
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/DockPanel.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"
#include "UI/Visuals/Layout/StackPanel.h"
#include "UI/Visuals/Layout/WrapPanel.h"
#include "UI/Visuals/Tree/ControlHooks.h"

#include "ObjectModel/Elements/Collection.h"

#include <cstddef>
#include <cstdint>

namespace {

const char* const kNames[] = { "Width", "Height", "MinWidth", "MaxWidth", "Grid.Column", "Grid.Row",
    "Grid.ColumnSpan", "Grid.RowSpan", "Orientation", "ClipToBounds", "DockPanel.Dock", "Canvas.Left",
    "Canvas.Top", "Right", "Bottom", "Canvas.ZIndex", "Margin", "Visibility" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Layout only: arrange storyboards need the application's timer, which a fuzz run lacks.
    GetControlHooks().BeginStoryboard = nullptr;
    const char* bytes = reinterpret_cast<const char*>(data);
    {
        N::Ref<N::Property> text(new N::Property(UString(bytes, size)));
        if (N::Property* length = GetGridLengthType()->Convert(text.get())) {
            text.Detach();
            N::Property::ToString(length);
            length->Release();
        }
    }

    N::Ref<Grid> grid(new Grid);
    N::Ref<StackPanel> stack(new StackPanel);
    N::Ref<DockPanel> dock(new DockPanel);
    N::Ref<WrapPanel> wrap(new WrapPanel);
    N::Ref<UniformGrid> uniform(new UniformGrid);
    Panel* panels[] = { stack.get(), dock.get(), wrap.get(), uniform.get() };
    N::Element* elements[12] = {};
    N::Ref<Border> leaves[6];
    for (int i = 0; i < 6; ++i) {
        leaves[i] = N::Ref<Border>(new Border);
        if (i < 4)
            panels[i]->GetChildren(true)->Add(leaves[i].get());
        else
            stack->GetChildren(true)->Add(leaves[i].get());
        elements[i] = leaves[i].get();
    }
    grid->AddChild(stack.get(), 0, 0);
    grid->AddChild(dock.get(), 1, 0);
    grid->AddChild(wrap.get(), 0, 1);
    grid->AddChild(uniform.get(), 1, 1);
    elements[6] = grid->AddColumnDefinition(GridLength::GetAuto());
    elements[7] = grid->AddColumnDefinition(GridLength::GetStar());
    elements[8] = grid->AddRowDefinition(GridLength::GetStar());
    elements[9] = grid->AddRowDefinition(GridLength::GetAuto());
    elements[10] = stack.get();
    elements[11] = uniform.get();

    // Lines of "<element byte><name byte><text>".
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && bytes[end] != '\n')
            ++end;
        if (end - start >= 2) {
            N::Element* element = elements[uint8_t(bytes[start]) % 12];
            const char* name = kNames[uint8_t(bytes[start + 1]) % (sizeof kNames / sizeof *kNames)];
            N::Ref<N::Property> value(new N::Property(UString(bytes + start + 2, end - start - 2)));
            element->SetValue(UString(name), value.get());
        }
        start = end + 1;
    }
    for (bool incremental : { false, true })
        FrameworkElement::UpdateLayout(grid.get(), nullptr, wxRect(0, 0, 300, 200), incremental);
    return 0;
}
