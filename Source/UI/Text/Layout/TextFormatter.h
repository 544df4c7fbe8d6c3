// TextFormatter: turns text into lines for a given width, one TextLine per call, from a plain
// string (with wrapping and the ellipsis trimmings) or from a TextSource over inline content
// (with mixed fonts on one baseline). Callers call again at the position the previous line
// stopped at until no line comes back. One formatter serves one measure pass of one element:
// the lines' tops and the chain of every segment it made only grow.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <string>
#include <string_view>

class TextLine;
class TextPointer;
class TextSource;
class wxGraphicsContext;
class wxGraphicsFont;

class TextFormatter : public N::Element {
public:
    // The ellipsis, "...".
    static const std::wstring& GetEllipsis();

    // contentStart (not owned, null for plain text) is the content's first position; a line
    // height of 0 means the natural height, with relative a factor of it.
    TextFormatter(TextPointer* contentStart, bool relative, double lineHeight);

    // The next line of text from *position (advanced past what the line took), or null at the
    // end. Wrapping and trimming are TextWrapping and TextTrimming values; with NoWrap and no
    // trimming the width is 2000. Only a line that may be the last to fit availableHeight is
    // trimmed; trimming 3 ("Clip") trims a path in the middle.
    N::Ref<TextLine> FormatPlainLine(wxGraphicsContext* gc, const std::wstring& text, int* position,
        wxGraphicsFont* font, int wrapping, int trimming, double width, double availableHeight);
    // The next line of the source's runs from *position, or null at the end.
    N::Ref<TextLine> FormatLine(wxGraphicsContext* gc, TextSource* source, int* position, double width);

    double GetY() const { return m_y; }

private:
    // The line height of a line with the given natural height (plain) or ascent (inline).
    double LineHeightOf(double natural, double ascent, bool plain) const;

    TextPointer* m_contentStart;
    double m_y = 0;
    double m_lineHeight;
    bool m_relative;
    void* m_segments = nullptr; // the newest TextLine::Segment of the chain
};
