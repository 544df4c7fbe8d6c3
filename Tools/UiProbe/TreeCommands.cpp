// Building trees: from markup (load) or command by command (new, set, add), and choosing the
// root the other commands work on.
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Markup/BamlReader.h"
#include "UI/Controls/Markup/BamlWriter.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <cstdlib>
#include <wx/filename.h>
#include <wx/wfstream.h>

namespace {

// Where savebaml puts a relative name: the temporary folder, never beside the scripts.
std::string TemporaryPath(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + name;
}

bool Load(Probe& probe, const Probe::Line& line)
{
    std::string path = probe.ResolvePath(line.Rest(1));
    if (!wxFileExists(wxString::FromUTF8(path.c_str())) && wxFileExists(wxString::FromUTF8(TemporaryPath(line.Rest(1)).c_str())))
        path = TemporaryPath(line.Rest(1)); // a file savebaml wrote
    wxFileInputStream stream(wxString::FromUTF8(path.c_str()));
    if (!stream.IsOk())
        return probe.Error("cannot open '" + path + "'");
    // Markup text starts with '<' or a UTF-8 byte-order mark, binary markup with '1'.
    const unsigned char first = static_cast<unsigned char>(stream.Peek());
    if (stream.IsOk() && first == '1') {
        N::Ref<N::Element> root;
        {
            wxFileName absolute(wxString::FromUTF8(path.c_str()));
            absolute.MakeAbsolute();
            UriBaseScope base(UString(absolute.GetPath()));
            BamlReader reader(&stream);
            root = N::Ref<N::Element>::Share(reader.GetRoot());
        }
        if (!root)
            return probe.Error("cannot read binary markup from '" + path + "'");
        probe.KeepTop(root.get());
        if (auto* element = dynamic_cast<FrameworkElement*>(root.get()))
            probe.SetRoot(element);
        return true;
    }
    if (!stream.IsOk() || (first != '<' && first != 0xEF))
        return probe.Error("'" + path + "' is not markup text");
    XamlParser parser;
    {
        // Relative addresses in the markup ("Source" files) resolve against its folder.
        wxFileName absolute(wxString::FromUTF8(path.c_str()));
        absolute.MakeAbsolute();
        UriBaseScope base(UString(absolute.GetPath()));
        if (!parser.ParseStream(stream) || !parser.GetRoot())
            return probe.Error("cannot read markup from '" + path + "'");
    }
    N::Element* root = parser.GetRoot();
    probe.KeepTop(root);
    if (auto* element = dynamic_cast<FrameworkElement*>(root))
        probe.SetRoot(element);
    return true;
}

// Writes the object's tree as binary markup, through a temporary file beside the target.
bool SaveBaml(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    const std::string path = TemporaryPath(line.Rest(2));
    const wxString target = wxString::FromUTF8(path.c_str());
    const wxString temporary = target + ".part";
    bool ok = false;
    {
        wxFileOutputStream stream(temporary);
        if (stream.IsOk()) {
            BamlWriter writer(&stream);
            ok = writer.WriteElement(element) && stream.Close();
        }
    }
    if (!ok || !wxRenameFile(temporary, target, true)) {
        wxRemoveFile(temporary);
        return probe.Error("cannot write binary markup to '" + path + "'");
    }
    return true;
}

// Prints the object's tree in the element dump form.
bool Dump(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    UString out;
    N::Element::DumpXml(element, out, 0);
    probe.Out() << out.c_str();
    if (out.IsEmpty() || out.c_str()[out.Length() - 1] != '\n')
        probe.Out() << '\n';
    return true;
}

bool New(Probe& probe, const Probe::Line& line)
{
    const UString typeName(line[1].c_str());
    if (!N::PropertyType::FindType(typeName))
        return probe.Error("unknown type '" + line[1] + "'");
    N::Ref<N::Element> element(N::TakeAs<N::Element>(N::PropertyType::CreateByName(typeName)));
    if (!element)
        return probe.Error("type '" + line[1] + "' creates no element");
    probe.SetId(line[2], element.get());
    probe.KeepTop(element.get());
    return true;
}

// The value a text stands for as the property: "null" removes the local value, "@id" is the
// element of that id, "{x:Type Name}" a type object, anything else is converted by the
// property's declared type.
bool ValueFor(Probe& probe, N::Element* element, const UString& name, const std::string& text, N::Ref<N::Property>& value)
{
    if (text == "null") {
        value = N::Ref<N::Property>::Share(const_cast<N::Property*>(N::GetNull()));
        return true;
    }
    if (text.size() > 1 && text[0] == '@') {
        N::Element* other = probe.Find(text.substr(1));
        if (!other)
            return false;
        value = N::Ref<N::Property>::Share(other);
        return true;
    }
    // "{x:Type Name}", the form type objects print in, is that registered type object.
    if (text.size() > 9 && text.compare(0, 8, "{x:Type ") == 0 && text.back() == '}') {
        const std::string typeName = text.substr(8, text.size() - 9);
        N::PropertyType* type = N::PropertyType::FindType(UString(typeName.c_str()));
        if (!type)
            return probe.Error("unknown type '" + typeName + "'");
        value = N::Ref<N::Property>::Share(type);
        return true;
    }
    N::Ref<N::Property> written(new N::Property(UString(text.c_str())));
    const N::PropertyDescriptor* descriptor = N::PropertyType::FindPropertyDescriptor(element->GetType(), name);
    const N::PropertyType* type = descriptor ? descriptor->GetPropertyType() : nullptr;
    if (!type || type == N::GetStringType() || type == N::GetNullType()) {
        value = written;
        return true;
    }
    N::Property* converted = type->Convert(written.get());
    if (!converted)
        return probe.Error("'" + text + "' is no " + N::PropertyType::GetName(type).c_str());
    written.Detach();
    value.Reset(converted);
    return true;
}

bool Set(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    const UString name(line[2].c_str());
    N::Ref<N::Property> value;
    if (!ValueFor(probe, element, name, line.Rest(3), value))
        return false;
    N::Ref<N::Element> keep = N::Ref<N::Element>::Share(element);
    element->SetValue(name, value.get());
    return true;
}

// Adds the child to the parent's content property, as markup content would.
bool Add(Probe& probe, const Probe::Line& line)
{
    N::Element* parent = probe.Find(line[1]);
    N::Element* child = parent ? probe.Find(line[2]) : nullptr;
    if (!child)
        return false;
    const UString content = N::Property::ToString(parent->GetValue(N::Names::DefaultProperty()));
    if (content.IsEmpty() || content == N::Names::Children()) {
        parent->GetChildren(true)->Add(child);
    } else if (dynamic_cast<N::Collection*>(parent->GetValue(content))) {
        auto* items = dynamic_cast<N::Collection*>(parent->GetLocalValue(nullptr, content));
        if (!items || items == N::GetEmptyCollection()) {
            N::Ref<N::Collection> made(new N::Collection(N::GetCollectionType()));
            parent->SetValue(content, made.get());
            items = dynamic_cast<N::Collection*>(parent->GetLocalValue(nullptr, content));
        }
        if (!items)
            return probe.Error("'" + line[1] + "' takes no content");
        items->Add(child);
    } else {
        parent->SetValue(content, child);
    }
    return true;
}

bool Root(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    auto* root = dynamic_cast<FrameworkElement*>(element);
    if (!root)
        return probe.Error("'" + line[1] + "' is no framework element");
    probe.SetRoot(root);
    return true;
}

const ProbeCommands s_commands {
    { "load", "<file>", &Load, 1 },
    { "savebaml", "<id> <file>", &SaveBaml, 2 },
    { "dump", "<id>", &Dump, 1 },
    { "new", "<Type> <id>", &New, 2 },
    { "set", "<id> <Property> <text>|@<id>|null", &Set, 3 },
    { "add", "<parent> <child>", &Add, 2 },
    { "root", "<id>", &Root, 1 },
};

} // namespace
