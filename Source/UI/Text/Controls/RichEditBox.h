// RichEditBox: a display control for a plain "Text" on its own background and border (white and
// 1 wide by default, with a padding of 5), laid out by the plain-string formatter and drawn as text
// lines; it has no editing of its own. Wrapping and trimming come only from its style, never from
// values set on the box, and a style that trims trims every line that does not fit, however many
// follow it. Font weight counts as bold only at exactly Bold.
//
// The font of a measure is made by the drawing context itself, not taken from the font cache,
// and only the first line refers to it (later lines draw in the font left in the context): the
// box keeps it until the next full measure drops those lines, so a paint after the measure never
// draws with a freed font.
#pragma once

#include "UI/Controls/Templates/Control.h"

#include <memory>
#include <string>
#include <vector>

class TextLine;
class wxGraphicsFont;

class RichEditBox : public Control {
public:
    explicit RichEditBox(const N::PropertyType* type = nullptr);
    ~RichEditBox() override;

    // The background and border, then every line.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;

    // The "Text" change callback: the text to lay out changes and "Children" is removed.
    void OnTextChanged(const N::PropertyChangeRecord* change);

    size_t GetLineCount() const { return m_lines.size(); }
    TextLine* GetLine(size_t index) const;
    double GetOriginX() const { return m_originX; }
    double GetOriginY() const { return m_originY; }
    Size GetLastSize() const { return Size(m_lastWidth, m_lastHeight); }
    // The font the lines were laid out in; null before the first full measure.
    wxGraphicsFont* GetFont() const { return m_font.get(); }
    // How many measures formatted the lines (tests).
    uint64_t GetFormatCount() const { return m_formatCount; }

private:
    void DropLines();

    std::vector<N::Ref<TextLine>> m_lines;
    std::unique_ptr<wxGraphicsFont> m_font;
    double m_originX = 0;
    double m_originY = 0;
    double m_lastWidth = 0;
    double m_lastHeight = 0;
    std::wstring m_cachedText;
    uint64_t m_formatCount = 0;
};

N::PropertyType* GetRichEditBoxType(); // "RichEditBox", base "Control"
