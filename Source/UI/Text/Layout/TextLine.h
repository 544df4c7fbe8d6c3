// TextLine: one formatted line of text, made by the formatter and kept by a text block. It holds
// the line's segments, each a piece of one run with its own place, font, background and border,
// in their order from left to right. Its size is (width, drawing height) and its vertical offset
// the line's top in the text block's coordinates. The segments are a growable list: a long line
// of many runs keeps them all.
#pragma once

#include "UI/Visuals/Tree/Visual.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TextPointer;
class wxGraphicsBrush;
class wxGraphicsFont;
class wxGraphicsPen;

class TextLine : public Visual {
public:
    struct Segment {
        Segment();
        ~Segment();
        Segment(const Segment&) = delete;
        Segment& operator=(const Segment&) = delete;

        Segment* next = nullptr; // the segment formatted before this one, maybe on an earlier line
        uint32_t start = 0; // the position of the first character in the content
        double x = 0; // left edge in the text block's coordinates
        double y = 0; // top of the text
        std::wstring text; // the characters drawn, an ellipsis included
        wxGraphicsFont* font = nullptr; // the font cache's; null continues the font drawn before
        std::unique_ptr<wxGraphicsBrush> background;
        std::unique_ptr<wxGraphicsPen> border;
        uint32_t sides = 0; // 0: the whole outline; else 1 left, 2 top, 4 right, 8 bottom
    };

    // An empty line starting at the pointer (counted; null for a line of plain text).
    explicit TextLine(TextPointer* start);
    ~TextLine() override;

    // Appends a segment and takes it over.
    void AddSegment(Segment* segment);
    size_t GetSegmentCount() const { return m_segments.size(); }
    Segment* GetSegment(size_t index) const { return m_segments[index].get(); }

    TextPointer* GetStart() const { return m_start.get(); }
    double GetAscent() const { return m_ascent; }
    void SetAscent(double ascent) { m_ascent = ascent; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    // The line's width and its height after the line-height rule, also as "Width" and "Height".
    void SetExtent(double width, double height);

    // Shifts the segments inside width: Right (and Justify, should it come) by the whole free
    // space, Center by half. Once only: a line whose first segment is not at 0 stays.
    void ApplyAlignment(int alignment, double width);
    // The position under the point's x (block coordinates): a character's middle counts as after
    // it; left of the line its first position, right of it the end. Backward; for a line of
    // plain text a pointer without element whose offset is the character position.
    N::Ref<TextPointer> GetPositionFromPoint(const Point& point) const;
    // The caret rectangle of the position: from 2.0 below its segment's top to 2.0 below the
    // baseline, as wide as the character after it (0 at the end). False without a segment.
    bool GetRectFromPosition(const TextPointer* pointer, HRect& out) const;

    // Draws each segment in order (DrawSegment).
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // The segment's background and border, the fills and wavy underlines of the highlights over
    // its characters, then its text in its font (the font before it when it has none).
    void DrawSegment(wxGraphicsContext* gc, size_t index);

private:
    // The segment's font, else that of the nearest segment before it in the chain.
    static wxGraphicsFont* FontOf(const Segment* segment);
    double RightEdgeOf(size_t index) const;
    // Walks the segment's characters from one highlight boundary to the next and, where layers
    // apply, fills their part of the line and draws a zigzag under it.
    void DrawHighlights(wxGraphicsContext* gc, const Segment& segment, double segmentRight);
    static void DrawZigzag(wxGraphicsContext* gc, const wxGraphicsPen& pen, double from, double to, double y);

    N::Ref<TextPointer> m_start;
    double m_ascent = 0;
    double m_width = 0;
    double m_height = 0;
    std::vector<std::unique_ptr<Segment>> m_segments;
};

N::PropertyType* GetTextLineType(); // "TextLine", no base
