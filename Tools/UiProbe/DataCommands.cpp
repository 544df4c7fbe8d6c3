// Live bindings and data queries: bind (a Binding made live on an element's property, as code
// does with SetBinding), engine (the bind engine's pending and waiting counts), run (what
// DataBindEngine::Run returns), delete (drops the probe's reference to an object), xpath (a
// query's result, as object numbers or text) and data (a data provider's data, the same way).
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Data/DataSourceProvider.h"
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

// "#n #m ..." for a collection (empty collection: "[]", the start's own children marked), the
// number and type of an element, the text of another value, "null" for nothing.
void PrintResult(Probe& probe, N::Property* result, N::Element* start)
{
    if (auto* found = dynamic_cast<N::Collection*>(result)) {
        if (found->IsEmpty())
            probe.Out() << "[]";
        for (size_t i = 0; i < found->GetCount(); ++i)
            probe.Out() << (i ? " " : "") << probe.FormatValue(found->Item(i));
        probe.Out() << (found == start->GetChildren() ? " (own children)" : "") << '\n';
        return;
    }
    probe.Out() << probe.FormatValue(result) << '\n';
}

bool XPath(Probe& probe, const Probe::Line& line)
{
    N::Element* start = probe.Find(line[2]);
    if (!start)
        return false;
    N::Ref<N::Property> result(XPathQuery(UString(line[1].c_str()), start));
    PrintResult(probe, result.get(), start);
    return true;
}

// data <provider>: the provider's data, as a binding reads it.
bool Data(Probe& probe, const Probe::Line& line)
{
    auto* provider = dynamic_cast<DataSourceProvider*>(probe.Find(line[1]));
    if (!provider)
        return probe.Error("'" + line[1] + "' is no data provider");
    PrintResult(probe, provider->GetData(), provider);
    return true;
}

const ProbeCommands s_commands {
    { "bind", "<id> <Property> <binding>", &Bind, 3 },
    { "engine", "", &Engine, 0 },
    { "run", "", &Run, 0 },
    { "delete", "<id>", &Delete, 1 },
    { "xpath", "<query> <id>", &XPath, 2 },
    { "data", "<provider>", &Data, 1 },
};

} // namespace
