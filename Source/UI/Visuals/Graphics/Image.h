// Image: the markup element that shows a picture: a bitmap decoded from a file (shared through
// BitmapCache), raw pixel data, a vector drawing (a Drawing, a DrawingImage or an SVG document)
// or an element tree read from a markup file. It loads lazily at the first measure or render,
// measures from the picture's natural size scaled by "Stretch" and "StretchDirection", and
// places it in its box. With nothing to show it gets a "SkyBlue" background at measure.
//
// Source texts from markup or SVG open only inside the resources folder (or the folder of a
// Uri's base, the document's own) and never with ".." parts. A UInt64 "Source" is refused: a
// stream reaches an image only through program code. Binary markup is read without a dictionary.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

#include <memory>

class Drawing;
class wxBitmap;
class wxInputStream;

class Image : public FrameworkElement {
public:
    explicit Image(const N::PropertyType* type = nullptr);
    ~Image() override;

    // Loads what the value shows; true when something was loaded.
    bool LoadSource(N::Property* value);
    // The bitmap when it is valid, else "Source" loaded and its bitmap, or null.
    wxBitmap* GetBitmap();
    // The drawing's natural size, 0 x 0 without a drawing.
    Size GetNaturalSize();
    // A new bitmap of the drawing rendered at the display scale (the caller owns it), or null
    // without a drawing.
    wxBitmap* RenderBitmap(int width, int height);

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    Drawing* GetDrawing() const { return m_drawing.get(); }
    FrameworkElement* GetContent() const { return m_content.get(); }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    double GetPlacementX() const { return m_offsetX; }
    double GetPlacementY() const { return m_offsetY; }

    void OnSourceChanged(const N::PropertyChangeRecord* change);

    // Class handlers of the drag events: an image takes a dragged bitmap as a copy. Entering
    // is always handled, so with no bitmap the drag is refused rather than passed on.
    void OnClassDragEnter(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragOverOrDrop(N::Element* sender, RoutedEventArgs* args);

    // Forgets the remembered failed text (tests).
    static void ForgetFailedSource();

private:
    bool HasPicture() const;
    bool LoadText(N::Property* value);
    bool LoadMarkup(wxInputStream& stream);
    bool LoadRawPixels(const N::Property* value);
    void TakeNaturalSize(wxGraphicsContext* gc, bool incremental);
    void UpdatePlacement(const HRect& rect);
    N::Property* GetStretchFor() const;
    N::Property* GetDirectionFor() const;

    N::Ref<Drawing> m_drawing;
    N::Ref<FrameworkElement> m_content;
    wxBitmap* m_bitmap = nullptr; // the cache's, or m_ownBitmap
    std::unique_ptr<wxBitmap> m_ownBitmap;
    Size m_natural;
    double m_scaleX = 1, m_scaleY = 1, m_offsetX = 0, m_offsetY = 0;
};

// The base of the image sources.
class ImageSource : public N::Element {
public:
    explicit ImageSource(const N::PropertyType* type);
};

// "Drawing" as an image source.
class DrawingImage : public ImageSource {
public:
    DrawingImage();
};

// An element tree rendered into a bitmap it owns (the picture of a dragged list item).
class RenderTargetBitmap : public ImageSource {
public:
    RenderTargetBitmap();
    ~RenderTargetBitmap() override;
    // Renders the element at its root bounds' size over the theme background.
    void Render(UIElement* element);
    wxBitmap* GetBitmap() const { return m_bitmap.get(); }

private:
    std::unique_ptr<wxBitmap> m_bitmap;
};

// Decoded bitmaps shared by source text for the whole run. Adding a bitmap of more than 640,000
// pixels releases the pixel data of other such bitmaps unused for more than a minute.
class BitmapCache {
public:
    // Takes over the new bitmap; returns the one the cache keeps for the text.
    static wxBitmap* Add(const UString& text, wxBitmap* bitmap);
    // The valid bitmap of a text (its last use now), or null.
    static wxBitmap* Get(const UString& text);
    // The last use of a text's entry (tests).
    static void SetLastUse(const UString& text, uint32_t ms);
};

N::PropertyType* GetImageType(); // "Image"
N::PropertyType* GetImageSourceType(); // "ImageSource", no instance by name
N::PropertyType* GetDrawingImageType(); // "DrawingImage"
N::PropertyType* GetRenderTargetBitmapType(); // "RenderTargetBitmap", no instance by name
