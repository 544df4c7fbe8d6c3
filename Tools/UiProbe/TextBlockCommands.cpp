// A text block's (or rich edit box's) lines and a text block's hit tests: lines, rect and position.
#include "Probe.h"

#include "UI/Text/Controls/RichEditBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Layout/TextLine.h"
#include "UI/Text/Layout/WideText.h"

#include <cstdlib>

namespace {

TextBlock* BlockOf(Probe& probe, const std::string& id)
{
    N::Element* element = probe.Find(id);
    if (!element)
        return nullptr;
    auto* block = dynamic_cast<TextBlock*>(element);
    if (!block)
        probe.Error("'" + id + "' is no text block");
    return block;
}

bool Real(Probe& probe, const std::string& word, double& value)
{
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end)
        return probe.Error("'" + word + "' is no number");
    return true;
}

// lines <id>: each line's top, height, width and ascent, then its segments' start, x, y and text;
// of a text block or a rich edit box.
bool Lines(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    auto* block = dynamic_cast<TextBlock*>(element);
    auto* edit = dynamic_cast<RichEditBox*>(element);
    if (!block && !edit)
        return probe.Error("'" + line[1] + "' is no text block");
    auto& out = probe.Out();
    const size_t count = block ? block->GetLineCount() : edit->GetLineCount();
    for (size_t i = 0; i < count; ++i) {
        const TextLine* text = block ? block->GetLine(i) : edit->GetLine(i);
        out << "line " << i << " top=" << Probe::FormatNumber(text->GetOffsetY())
            << " height=" << Probe::FormatNumber(text->GetHeight()) << " width=" << Probe::FormatNumber(text->GetWidth())
            << " ascent=" << Probe::FormatNumber(text->GetAscent()) << '\n';
        for (size_t s = 0; s < text->GetSegmentCount(); ++s) {
            const TextLine::Segment* segment = text->GetSegment(s);
            out << "  segment start=" << segment->start << " x=" << Probe::FormatNumber(segment->x)
                << " y=" << Probe::FormatNumber(segment->y) << " text=\"" << WideText::ToUtf8(segment->text) << "\"\n";
        }
    }
    return true;
}

// rect <id> <offset>: the caret rectangle of the offset (in the block's content when it shows
// inline content, else a character position of its text).
bool Rect(Probe& probe, const Probe::Line& line)
{
    TextBlock* block = BlockOf(probe, line[1]);
    int offset = 0;
    if (!block || !probe.Integer(line[2], offset, 0))
        return false;
    N::Ref<TextPointer> at;
    if (TextPointer* start = block->GetContentPointer())
        at = start->GetPositionAtOffset(offset, LogicalDirection::Forward);
    else
        at = N::Ref<TextPointer>(new TextPointer(nullptr, nullptr, offset, LogicalDirection::Forward));
    HRect rect;
    const bool found = block->GetRectFromPosition(at.get(), rect, false);
    probe.Out() << "rect " << (found ? "found" : "default") << " (" << Probe::FormatNumber(rect.x) << ','
                << Probe::FormatNumber(rect.y) << ',' << Probe::FormatNumber(rect.width) << ','
                << Probe::FormatNumber(rect.height) << ")\n";
    return true;
}

// position <id> <x> <y>: the position under a point of the block's space.
bool Position(Probe& probe, const Probe::Line& line)
{
    TextBlock* block = BlockOf(probe, line[1]);
    double x = 0, y = 0;
    if (!block || !Real(probe, line[2], x) || !Real(probe, line[3], y))
        return false;
    N::Ref<TextPointer> at = block->GetPositionFromPoint(Point(x, y), true);
    if (!at) {
        probe.Out() << "position none\n";
        return true;
    }
    probe.Out() << "position offset=" << at->GetOffset()
                << " direction=" << (at->GetDirection() == LogicalDirection::Forward ? "Forward" : "Backward") << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "lines", "<id>", &Lines, 1 },
    { "rect", "<id> <offset>", &Rect, 2 },
    { "position", "<id> <x> <y>", &Position, 3 },
};

} // namespace
