// Live bindings and data queries: bind (a Binding made live on an element's property, as code
// does with SetBinding), engine (the bind engine's pending and waiting counts), run (what
// DataBindEngine::Run returns), delete (drops the probe's reference to an object) and xpath (a
// query's result, as object numbers or text).
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Data/XPathQuery.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

namespace {

bool Bind(Probe& probe, const Probe::Line& line)
{
    auto* element = dynamic_cast<FrameworkElement*>(probe.Find(line[1]));
    if (!element)
        return probe.Error("not a framework element: " + line[1]);
    N::Element* binding = probe.Find(line[3]);
    if (!binding)
        return false;
    if (!element->SetBinding(UString(line[2].c_str()), binding))
        return probe.Error("not a binding: " + line[3]);
    return true;
}

// pending=N waiting=N
bool Engine(Probe& probe, const Probe::Line&)
{
    DataBindEngine* engine = DataBindEngine::Find();
    probe.Out() << "pending=" << (engine ? engine->GetPendingCount() : 0)
                << " waiting=" << (engine ? engine->GetWaitingCount() : 0) << '\n';
    return true;
}

bool Run(Probe& probe, const Probe::Line&)
{
    probe.Out() << (DataBindEngine::Run() ? "true" : "false") << '\n';
    return true;
}

bool Delete(Probe& probe, const Probe::Line& line)
{
    if (!probe.Forget(line[1]))
        return probe.Error("no object of the probe's own: " + line[1]);
    return true;
}

// "#n #m ..." for a collection (empty collection: "[]"), "#n:Type" for an element, the text of
// another value, "null" for nothing.
bool XPath(Probe& probe, const Probe::Line& line)
{
    N::Element* start = probe.Find(line[2]);
    if (!start)
        return false;
    N::Ref<N::Property> result(XPathQuery(UString(line[1].c_str()), start));
    if (auto* found = dynamic_cast<N::Collection*>(result.get())) {
        if (found->IsEmpty())
            probe.Out() << "[]";
        for (size_t i = 0; i < found->GetCount(); ++i)
            probe.Out() << (i ? " " : "") << probe.FormatValue(found->Item(i));
        probe.Out() << (found == start->GetChildren() ? " (own children)" : "") << '\n';
        return true;
    }
    probe.Out() << probe.FormatValue(result.get()) << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "bind", "<id> <Property> <binding>", &Bind, 3 },
    { "engine", "", &Engine, 0 },
    { "run", "", &Run, 0 },
    { "delete", "<id>", &Delete, 1 },
    { "xpath", "<query> <id>", &XPath, 2 },
};

} // namespace
