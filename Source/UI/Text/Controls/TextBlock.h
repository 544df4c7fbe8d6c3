// TextBlock: a framework element that lays out and draws text: its plain "Text", or a tree of
// inlines ("Inlines", or the content of the element a content pointer points into). It measures
// by running the line formatter line by line, keeps the lines, draws those inside the clip, and
// answers the hit tests of editing: the position under a point and the caret rectangle of a
// position. "RichTextBlock" is the same class under a second type name.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

#include <string>
#include <vector>

class TextContainer;
class TextLine;
class TextPointer;

class TextBlock : public FrameworkElement {
public:
    explicit TextBlock(const N::PropertyType* type = nullptr);
    // Shows the inline content the pointer starts (counted; may be null); host, when given, is
    // the visual parent whose values the block's own rendering prefers.
    TextBlock(TextPointer* contentPointer, FrameworkElement* host, const N::PropertyType* type = nullptr);
    ~TextBlock() override;

    // Drops the lines, stops listening to the old pointer's element and listens to the new
    // one's changes, each of which marks the block for measure.
    void SetContentPointer(TextPointer* pointer);
    TextPointer* GetContentPointer() const { return m_contentPointer.get(); }

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
    // The background and border, then the lines that meet the clip.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    // The line under the point's y (in the block's space), or -1; clamp takes the first or last
    // line above or below them.
    int GetLineIndexAtPoint(const Point& point, bool clamp) const;
    N::Ref<TextPointer> GetPositionFromPoint(const Point& point, bool clamp) const;
    // The caret rectangle of the position in the block's space (the root's with toRoot); without
    // a line that answers, (origin x, origin y + 1, 1, 15) and false when no line was found.
    // Until a measure has formatted the lines again after a change, no line answers.
    bool GetRectFromPosition(const TextPointer* pointer, HRect& out, bool toRoot) const;

    // All the text, trimmed at both ends: the inline content's with "\n" for line breaks, else
    // "Text".
    UString GetText() const;
    // The text the least block showed: the inlines' text when there are inlines, else "Text".
    UString GetShownText() const { return GetText(); }
    // Empties the cached text and marks the block for measure.
    void InvalidateText();
    // The value for the block's own rendering: the host's, else the nearest templated parent's,
    // else the next templated parent's above it, else its own.
    N::Property* GetEffectiveValue(const UString& name) const;

    size_t GetLineCount() const;
    TextLine* GetLine(size_t index) const;
    double GetOriginX() const { return m_originX; }
    double GetOriginY() const { return m_originY; }
    Size GetLastSize() const { return Size(m_lastWidth, m_lastHeight); }
    // How many measures formatted their lines (tests).
    uint64_t GetFormatCount() const { return m_formatCount; }

    void OnTextChanged(const N::PropertyChangeRecord* record);

private:
    void OnContentChanged(N::Element* sender, N::Property* argument);
    void DropLines();
    void Declare();

    FrameworkElement* m_host = nullptr;
    N::Ref<TextPointer> m_contentPointer;
    TextContainer* m_container = nullptr;
    std::vector<N::Ref<TextLine>> m_lines;
    double m_originX = 0;
    double m_originY = 0;
    double m_lastWidth = 0;
    double m_lastHeight = 0;
    std::wstring m_cachedText;
    bool m_colourFromParent = false;
    // The content changed since the lines were formatted: they no longer tell where its
    // positions are.
    bool m_linesStale = false;
    uint64_t m_formatCount = 0;
};

N::PropertyType* GetTextBlockType(); // "TextBlock", base "FrameworkElement"
N::PropertyType* GetRichTextBlockType(); // "RichTextBlock", base "FrameworkElement", the same class
