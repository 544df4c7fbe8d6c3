// ImageDrawing (an SVG document turned into drawings on its first GetBounds) and BitmapDrawing
// (a bitmap shown through an Image element made from a source text on first use).
#pragma once

#include "UI/Visuals/Graphics/Drawing.h"

class Image;
class SVGElement;

class ImageDrawing : public Drawing {
public:
    // The markup form: "Drawing" or "SVG" set later.
    ImageDrawing();
    // Keeps the document in "SVG".
    explicit ImageDrawing(SVGElement* document);
    ~ImageDrawing() override;

    // The built drawing's "Width" and "Height"; before that the document's "width" and
    // "height" (its view box's when the width is 0); 0 x 0 without a document.
    Size GetNaturalSize() override;
    // Builds the drawing from the document on first use and sizes it from "width", "height"
    // (not percentages) and "viewBox".
    Size GetBounds(wxGraphicsContext* gc) override;
    void Draw(wxGraphicsContext* gc) override;
};

class BitmapDrawing : public Drawing {
public:
    explicit BitmapDrawing(const UString& source);
    ~BitmapDrawing() override;

    // The image's natural size (0 x 0 for an empty source); the image is made, loaded,
    // measured and arranged on first use.
    Size GetNaturalSize() override;
    Size GetBounds(wxGraphicsContext* gc) override;
    // Renders the image into (0, 0, natural size) under "Transform".
    void Draw(wxGraphicsContext* gc) override;

private:
    UString m_source;
    N::Ref<Image> m_image;
};

N::PropertyType* GetImageDrawingType(); // "ImageDrawing"
N::PropertyType* GetBitmapDrawingType(); // "BitmapDrawing", made only in code
