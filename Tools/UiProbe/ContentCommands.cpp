// Content: content (an element or a text as a control's or presenter's "Content").
#include "Probe.h"

#include <cstdlib>

namespace {

QS_NAME(ContentName, "Content")

// "#n" is the object printed with that number, "@id" the object of an id; a text that reads
// wholly as a number is that number, anything else the text itself.
bool Content(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    const std::string text = line.Rest(2);
    N::Ref<N::Property> value;
    if (text.size() > 1 && text[0] == '#') {
        char* end = nullptr;
        const long number = std::strtol(text.c_str() + 1, &end, 10);
        N::Element* numbered = *end == '\0' ? probe.FindNumbered(int(number)) : nullptr;
        if (!numbered)
            return probe.Error("no object " + text);
        value = N::Ref<N::Property>::Share(numbered);
    } else if (text.size() > 1 && text[0] == '@') {
        N::Element* other = probe.Find(text.substr(1));
        if (!other)
            return false;
        value = N::Ref<N::Property>::Share(other);
    } else {
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (!text.empty() && *end == '\0')
            value.Reset(new N::Property(number));
        else
            value.Reset(new N::Property(UString(text.c_str())));
    }
    N::Ref<N::Element> keep = N::Ref<N::Element>::Share(element);
    element->SetValue(ContentName(), value.get());
    return true;
}

const ProbeCommands s_commands {
    { "content", "<id> <text>|#<n>|@<id>", &Content, 2 },
};

} // namespace
