#include "Probe.h"

#include "ProbeHost.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/WeakReference.h"
#include "UI/Controls/Templates/Control.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

std::vector<Probe::Command>& Commands()
{
    static std::vector<Probe::Command> commands;
    return commands;
}

// Splits at blanks and tabs; a line whose first word starts with '#' is a comment.
Probe::Line Split(const std::string& text, int number)
{
    Probe::Line line;
    line.text = text;
    line.number = number;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (line.words.empty() && word[0] == '#')
            break;
        line.words.push_back(word);
    }
    return line;
}

N::Element* FindNamed(N::Element* element, const N::Property& name, int depth)
{
    if (!element || depth > 4096)
        return nullptr;
    if (N::Property::Equals(element->GetValue(N::Names::xName()), &name))
        return element;
    for (N::Element* child : Probe::VisualChildren(element))
        if (N::Element* found = FindNamed(child, name, depth + 1))
            return found;
    return nullptr;
}

} // namespace

std::string Probe::Line::Rest(size_t i) const
{
    // The text after the first i words, as written (blanks inside kept).
    size_t at = 0;
    for (size_t w = 0; w < i && w < words.size(); ++w) {
        at = text.find(words[w], at);
        if (at == std::string::npos)
            return std::string();
        at += words[w].size();
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    std::string rest = text.substr(at);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    return rest;
}

void Probe::AddCommand(Command command) { Commands().push_back(std::move(command)); }

const Probe::Command* Probe::FindCommand(const std::string& name)
{
    for (const Command& command : Commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

Probe::Probe(std::ostream& out, const std::string& baseFolder) : m_out(out), m_baseFolder(baseFolder) { }

Probe::~Probe()
{
    m_host.reset();
    m_ids.clear();
    m_tops.clear();
}

int Probe::Run(std::istream& script)
{
    std::string text;
    while (std::getline(script, text)) {
        ++m_lineNumber;
        const Line line = Split(text, m_lineNumber);
        if (!line.Count())
            continue;
        const Command* command = FindCommand(line[0]);
        if (!command) {
            Error("unknown command '" + line[0] + "'");
            return 1;
        }
        if (line.Count() - 1 < command->minArgs) {
            Error("usage: " + command->name + " " + command->usage);
            return 1;
        }
        if (!command->run(*this, line))
            return 1;
    }
    m_out.flush();
    return 0;
}

bool Probe::Error(const std::string& text)
{
    m_out << "error: line " << m_lineNumber << ": " << text << "\n";
    m_out.flush();
    return false;
}

bool Probe::Integer(const std::string& word, int& value, long lowest, long highest)
{
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || number < lowest || number > highest)
        return Error("'" + word + "' is no number");
    value = int(number);
    return true;
}

void Probe::SetId(const std::string& id, N::Element* element) { m_ids[id] = N::Ref<N::Element>::Share(element); }

N::Element* Probe::Lookup(const std::string& id) const
{
    if (auto it = m_ids.find(id); it != m_ids.end())
        return it->second.get();
    const N::Property name(UString(id.c_str()));
    if (N::Element* found = FindNamed(GetRoot(), name, 0))
        return found;
    for (const auto& top : m_tops)
        if (N::Element* found = top->FindElement(N::Names::xName(), &name, true))
            return found;
    return nullptr;
}

N::Element* Probe::Find(const std::string& id)
{
    if (N::Element* element = Lookup(id))
        return element;
    Error("unknown id '" + id + "'");
    return nullptr;
}

bool Probe::Forget(const std::string& id)
{
    auto it = m_ids.find(id);
    if (it == m_ids.end())
        return false;
    N::Ref<N::Element> element = it->second;
    m_ids.erase(it);
    for (auto top = m_tops.begin(); top != m_tops.end();)
        top = top->get() == element.get() ? m_tops.erase(top) : top + 1;
    return true;
}

void Probe::KeepTop(N::Element* element)
{
    if (element)
        m_tops.push_back(N::Ref<N::Element>::Share(element));
}

int Probe::NumberOf(N::Element* element)
{
    if (!element)
        return 0;
    auto it = m_numbers.find(element);
    // An entry whose object has gone belongs to an earlier object at the same address.
    if (it != m_numbers.end() && it->second.reference && it->second.reference->Get() == element)
        return it->second.number;
    Numbered entry { N::Ref<N::WeakReference>(N::WeakReference::GetWeakReference(element)), m_nextNumber++ };
    const int number = entry.number;
    m_numbers[element] = std::move(entry);
    return number;
}

N::Element* Probe::FindNumbered(int number) const
{
    for (const auto& [element, entry] : m_numbers)
        if (entry.number == number && entry.reference && entry.reference->Get() == element)
            return const_cast<N::Element*>(element);
    return nullptr;
}

ProbeHost& Probe::GetHost()
{
    if (!m_host)
        m_host = std::make_unique<ProbeHost>();
    return *m_host;
}

void Probe::SetRoot(FrameworkElement* root) { GetHost().SetRoot(root); }

FrameworkElement* Probe::GetRoot() const { return m_host ? m_host->GetRoot() : nullptr; }

std::string Probe::ResolvePath(const std::string& path) const
{
    if (path.empty() || path[0] == '/' || m_baseFolder.empty())
        return path;
    return m_baseFolder + "/" + path;
}

std::string Probe::FormatNumber(double value)
{
    if (value == 0)
        value = 0; // no "-0"
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string Probe::FormatValue(const N::Property* value)
{
    if (!value)
        return "null";
    if (value->GetType() == N::GetDoubleType())
        return FormatNumber(value->GetDouble());
    if (value->GetType() == N::GetTypeType())
        return std::string("{x:Type ") + N::PropertyType::GetName(static_cast<const N::PropertyType*>(value)).c_str() + "}";
    const N::PropertyType* type = value->GetType();
    auto* element = dynamic_cast<N::Element*>(const_cast<N::Property*>(value));
    if (auto* collection = dynamic_cast<const N::Collection*>(value))
        return "#" + std::to_string(NumberOf(element)) + ":" + N::PropertyType::GetName(type).c_str() + "["
            + std::to_string(collection->GetCount()) + "]";
    if (element && !N::PropertyType::IsSimple(type) && !N::PropertyType::HasFlags(type, N::PropertyType::kWrittenAsText))
        return "#" + std::to_string(NumberOf(element)) + ":" + N::PropertyType::GetName(type).c_str();
    return N::Property::ToString(value).c_str();
}

std::vector<N::Element*> Probe::VisualChildren(N::Element* element)
{
    std::vector<N::Element*> children;
    if (!element)
        return children;
    if (auto* control = dynamic_cast<Control*>(element)) {
        if (N::Element* root = control->GetTemplateRoot())
            children.push_back(root);
        return children;
    }
    if (auto* items = dynamic_cast<N::Collection*>(element->GetLocalValue(nullptr, N::Names::Children()))) {
        for (size_t i = 0; i < items->GetCount(); ++i)
            if (auto* child = dynamic_cast<UIElement*>(items->Item(i)))
                children.push_back(child);
        return children;
    }
    if (!dynamic_cast<UIElement*>(element))
        return children;
    if (auto* child = dynamic_cast<UIElement*>(element->GetValue(N::Names::Child())))
        children.push_back(child);
    else if (UIElement* single = static_cast<UIElement*>(element)->GetSingleVisualChild())
        children.push_back(single);
    return children;
}
