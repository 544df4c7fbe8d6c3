// Rich text boxes as the transcript editor fills and edits them: document gives a box a flow
// document read from markup with one text block per paragraph, select selects through the box,
// edit binds a text editor for one of those text blocks to an element, as editing a paragraph
// does, so that the live commands can type, select and undo inside it.
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextEditor.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"

#include <wx/filename.h>
#include <wx/wfstream.h>

namespace {

QS_NAME(TextWrappingName, "TextWrapping")

constexpr const char* kEditorId = "editor";

// Holds a bound editor and the element it is bound to, and unbinds it when dropped, so the
// element is alive while its bindings go whatever order the probe drops its objects in.
class EditBinding : public N::Element {
public:
    EditBinding(TextEditor* editor, UIElement* bound)
        : N::Element(N::GetElementType())
        , m_editor(N::Ref<TextEditor>::Share(editor))
        , m_bound(N::Ref<UIElement>::Share(bound))
    {
        m_editor->RegisterCommandBindings(bound);
    }
    ~EditBinding() override { m_editor->UnregisterCommandBindings(); }

private:
    N::Ref<TextEditor> m_editor;
    N::Ref<UIElement> m_bound;
};

RichTextBox* BoxOf(Probe& probe, const std::string& id)
{
    N::Element* element = probe.Find(id);
    if (!element)
        return nullptr;
    auto* box = dynamic_cast<RichTextBox*>(element);
    if (!box)
        probe.Error("'" + id + "' is no rich text box");
    return box;
}

// Paragraph n (from 1) of the box's document.
N::Element* ParagraphOf(Probe& probe, RichTextBox* box, const std::string& word)
{
    int index = 0;
    if (!probe.Integer(word, index, 1))
        return nullptr;
    N::Collection* blocks = box->GetDocument() ? box->GetDocument()->GetChildren(false) : nullptr;
    auto* paragraph = blocks && size_t(index) <= blocks->GetCount()
        ? dynamic_cast<N::Element*>(blocks->Item(size_t(index - 1)))
        : nullptr;
    if (!paragraph)
        probe.Error("the document has no paragraph " + word);
    return paragraph;
}

// document <box> <file>: the flow document of a markup file becomes the box's, and the box gets
// one text block per paragraph on a pointer at its start (ids <box>.1, <box>.2, ...).
bool Document(Probe& probe, const Probe::Line& line)
{
    RichTextBox* box = BoxOf(probe, line[1]);
    if (!box)
        return false;
    const std::string path = probe.ResolvePath(line.Rest(2));
    wxFileInputStream stream(wxString::FromUTF8(path.c_str()));
    if (!stream.IsOk())
        return probe.Error("cannot open '" + path + "'");
    XamlParser parser;
    {
        wxFileName absolute(wxString::FromUTF8(path.c_str()));
        absolute.MakeAbsolute();
        UriBaseScope base(UString(absolute.GetPath()));
        if (!parser.ParseStream(stream) || !parser.GetRoot())
            return probe.Error("cannot read markup from '" + path + "'");
    }
    auto* document = dynamic_cast<FlowDocument*>(parser.GetRoot());
    if (!document)
        return probe.Error("'" + path + "' holds no FlowDocument");
    probe.KeepTop(document);
    FrameworkContentElement::UpdateChildParents(document);
    box->SetDocument(document);

    TextContainer* container = box->GetContainer();
    N::Collection* children = box->GetChildren(true);
    N::Collection* blocks = document->GetChildren(false);
    auto& out = probe.Out();
    out << "document #" << probe.NumberOf(document) << ":FlowDocument";
    int count = 0;
    for (size_t i = 0; blocks && i < blocks->GetCount(); ++i) {
        auto* paragraph = dynamic_cast<Paragraph*>(blocks->Item(i));
        if (!paragraph)
            continue;
        N::Ref<TextBlock> block(new TextBlock(container->CreatePointer(paragraph, 0).get(), nullptr));
        // The blocks wrap to the box's width, as a page of text does.
        block->SetValue(TextWrappingName(), GetTextWrappingType()->Find("Wrap"));
        children->Add(block.get());
        const std::string id = line[1] + "." + std::to_string(++count);
        probe.SetId(id, block.get());
        out << ' ' << id << "=#" << probe.NumberOf(block.get()) << ":TextBlock";
    }
    out << '\n';
    return true;
}

// select <box> <paragraph> <offset> <paragraph> <offset>: selects from the first position (the
// anchor) to the second through the box's selection.
bool Select(Probe& probe, const Probe::Line& line)
{
    RichTextBox* box = BoxOf(probe, line[1]);
    if (!box)
        return false;
    if (!box->GetSelection())
        return probe.Error("'" + line[1] + "' has no document");
    N::Element* from = ParagraphOf(probe, box, line[2]);
    int fromOffset = 0, toOffset = 0;
    if (!from || !probe.Integer(line[3], fromOffset, 0))
        return false;
    N::Element* to = ParagraphOf(probe, box, line[4]);
    if (!to || !probe.Integer(line[5], toOffset, 0))
        return false;
    TextContainer* container = box->GetContainer();
    box->GetSelection()->Select(container->CreatePointer(from, fromOffset).get(), container->CreatePointer(to, toOffset).get());
    // The blocks draw the selection's fill: a window shows it at its next paint.
    if (N::Collection* children = box->GetChildren(false))
        for (size_t i = 0; i < children->GetCount(); ++i)
            UIElement::SetFlag(dynamic_cast<UIElement*>(children->Item(i)), UIElement::kFlagRenderInvalid, true);
    return true;
}

// edit <textblock> <bound> | edit none: binds a text editor for the container of the block's
// content pointer and that block to the bound element; none unbinds it.
bool Edit(Probe& probe, const Probe::Line& line)
{
    probe.Forget(kEditorId);
    if (line[1] == "none")
        return true;
    if (line.Count() < 3)
        return probe.Error("usage: edit <textblock> <bound> | edit none");
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    auto* block = dynamic_cast<TextBlock*>(element);
    TextContainer* container = block && block->GetContentPointer() ? block->GetContentPointer()->GetContainer() : nullptr;
    if (!container)
        return probe.Error("'" + line[1] + "' shows no text of a container");
    auto* bound = dynamic_cast<UIElement*>(probe.Find(line[2]));
    if (!bound)
        return probe.Error("'" + line[2] + "' is no UI element");
    N::Ref<TextEditor> editor(new TextEditor(container, block));
    N::Ref<EditBinding> binding(new EditBinding(editor.get(), bound));
    probe.SetId(kEditorId, binding.get());
    return true;
}

const ProbeCommands s_commands {
    { "document", "<box> <file>", &Document, 2 },
    { "select", "<box> <paragraph> <offset> <paragraph> <offset>", &Select, 5 },
    { "edit", "<textblock> <bound> | none", &Edit, 1 },
};

} // namespace
