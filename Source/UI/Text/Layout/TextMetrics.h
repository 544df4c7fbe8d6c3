// TextMetrics: text measuring for layout, outside any painting, on a process-wide measuring
// context (made by the default renderer on demand, or given by the window being laid out).
// Measuring goes through one kept Pango layout per context: the font's description is set when
// the font changes and the text at every call, so a measure costs one shaping and no layout of
// its own. A font whose layout does not measure what the context measures is measured by the
// context. Per font the "X" metrics and the extents of short texts are remembered (bounded).
// UI thread only.
#pragma once

#include "ObjectModel/Values/Property.h"

#include <string_view>
#include <vector>

class HRect;
class wxGraphicsContext;
class wxGraphicsFont;
class wxWindow;

struct TextExtent {
    double width = 0;
    double height = 0;
    double descent = 0;
};

class TextMetrics : public N::Property {
public:
    TextMetrics();

    // Makes gc the measuring context (null: made on demand at the next measure); a context made
    // here before is deleted.
    static void SetMeasureContext(wxWindow* window, wxGraphicsContext* gc);
    static wxWindow* GetMeasureWindow();
    // The measuring context, made when missing; null without a renderer.
    static wxGraphicsContext* GetMeasureContext();

    // The index of the character boundary nearest to *x in text, measured in font (when given)
    // on the measuring context, and *x set to that boundary; a point exactly on a character's
    // middle counts as after it. Past the last middle: the length, *x the last edge.
    static int GetPartialTextExtents(wxGraphicsFont* font, std::wstring_view text, double* x);
    // out: x = width of the first index characters, y = 0, width and height of the character at
    // index (of the empty string at the end). Always true.
    static bool GetTextExtent(wxGraphicsFont* font, std::wstring_view text, int index, HRect& out);
    // Of "X" in gc's current font: ascent = height - descent - external leading.
    static void GetAscent(wxGraphicsContext* gc, double* ascent, double* descent, double* externalLeading);

    // What gc->GetTextExtent gives for text in gc's current font (whole pixels; no external
    // leading), through the kept layout.
    static TextExtent Measure(wxGraphicsContext* gc, std::wstring_view text);
    // The right edge of every character (code point) in logical order, in gc's current font.
    static void GetCharacterEdges(wxGraphicsContext* gc, std::wstring_view text, std::vector<double>& edges);
    // The font last set into gc (the null font before any).
    static const wxGraphicsFont& GetContextFont(const wxGraphicsContext* gc);
    // Forgets the kept layouts and memos (tests compare the two measuring ways).
    static void Reset();
    // Measure through the context's own calls only (tests and benchmarks compare).
    static void SetUseKeptLayout(bool use);
};

N::PropertyType* GetTextMetricsType(); // "TextMetrics", no base
