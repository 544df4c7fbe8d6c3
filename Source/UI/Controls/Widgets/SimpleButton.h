// SimpleButton: a window-less button drawn from a strip of frames of the resource package (frame
// k is entry (imageType, k)), with an optional centred label and background fill. A button with
// key code 0 toggles between frames 0 and 1 on each click; one with a key code keeps its frame
// and its host sends the key code for the click. The transport view, the track view and the
// effect editors host them.
#pragma once

#include "Foundation/Text/UString.h"
#include "UI/Controls/Widgets/SimpleControl.h"

#include <wx/colour.h>

#include <memory>

class wxBrush;
class wxFont;

class SimpleButton : public SimpleControl {
public:
    // Width and height are the requested frame size; -1 asks for the resource's natural size.
    // An image type below 1 loads no frames and makes the button 15 high.
    SimpleButton(wxWindow* parent, int x, int y, int imageType, int keyCode, int frameCount, int width, int height,
        UString label = UString());
    ~SimpleButton() override;

    // Loads count frames of the type at the requested size into the strip. The strip ends
    // before the first frame that cannot be made (count becomes the frames before it); width and
    // height become those of the largest frame, never below the request. Always true.
    bool LoadFrames(int imageType, int& count, int& width, int& height);
    // The same into a bitmap array of the caller's (views that draw a strip's frames themselves).
    static bool LoadFrames(
        std::unique_ptr<wxBitmap[]>& frames, int imageType, int& count, int& width, int& height);
    // Loads the strip again (after a theme change): width 0 keeps the rectangle's width, -1
    // asks for the natural width. The rectangle keeps its size.
    void ReloadFrames(int width);
    // Shows frame n; false when n is the current frame. A number beyond the strip is recorded
    // but the picture stays.
    bool SetFrame(int n);
    void SetFont(const wxFont& font);
    // Replaces the label (hosts that share one button between rows relabel it per row).
    void SetLabel(const UString& label) { m_label = label; }
    // An invalid colour removes the fill.
    void SetBackground(const wxColour& colour);

    // Whether the point lies on the button; a click (bit 0 of flags) on a button with key code
    // 0 also toggles frame 0 and 1.
    bool HitTest(wxPoint point, int flags) override;
    // On a DC the fill is inset (1 left, top and bottom, 2 right) and the label is wrapped to
    // the width; on a graphics context the fill covers the rectangle. The offset moves only the
    // picture.
    void Draw(wxDC& dc, int dx, int dy) override;
    void Draw(wxGraphicsContext* gc, int dx, int dy) override;

    int GetImageType() const { return m_imageType; }
    int GetFrame() const { return m_frame; }
    int GetFrameCount() const { return m_frameCount; }
    int GetKeyCode() const { return m_keyCode; }
    const UString& GetLabel() const { return m_label; }
    const wxBitmap& GetFrameBitmap(int n) const { return m_frames[size_t(n)]; }

protected:
    int32_t m_imageType;
    int32_t m_frame = 0;
    int32_t m_frameCount;
    int32_t m_keyCode;
    UString m_label;
    std::unique_ptr<wxBitmap[]> m_frames;
    std::unique_ptr<wxFont> m_font;
    std::unique_ptr<wxBrush> m_background;

public:
    // The label colour; hosts assign it directly (the transport view follows the theme).
    wxColour textColour;

private:
    // The label font: the button's own, else standard font 1.
    wxFont LabelFont() const;

    // The label as last laid out on a DC: a host that draws one button on every row of a view
    // (the same label, font and size) lays it out once. Laid out again when any of them, or the
    // DC's scale, changes.
    struct PlacedLabel;
    std::unique_ptr<PlacedLabel> m_placed;
};
