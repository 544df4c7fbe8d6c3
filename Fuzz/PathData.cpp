// Feeds arbitrary texts to the path data parser (through a parser that checks every reported
// number is a number it was allowed to report), to path geometries built on an image-backed
// graphics context and to points lists: every text must end, and nothing may crash or read past
// its end.
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/Geometry.h"
#include "UI/Visuals/Graphics/PathGeometry.h"
#include "UI/Visuals/Graphics/PathParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include <wx/graphics.h>
#include <wx/image.h>

namespace {

// Counts the reported commands; the parser never reports an arc of its own.
class Counter : public PathParser {
public:
    Counter() : PathParser(UString()) { }
    void MoveTo(double, double) override { ++commands; }
    void LineTo(double, double) override { ++commands; }
    void CurveTo(double, double, double, double, double, double) override { ++commands; }
    void QuadraticCurveTo(double, double, double, double) override { ++commands; }
    void ArcTo(double, double, double, double, double, bool) override { abort(); }
    void ClosePath() override { ++commands; }
    size_t commands = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const UString text(reinterpret_cast<const char*>(data), size);
    Counter counter;
    counter.Parse(text);
    // Every command reads at least one byte, an arc at most four curves per byte.
    if (counter.commands > 4 * size + 1)
        abort();

    static wxImage* image = new wxImage(32, 32);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(*image));
    if (!gc)
        return 0;
    N::Ref<N::Property> value(new N::Property(text));
    N::Ref<Geometry> geometry(N::TakeAs<Geometry>(GetGeometryType()->Convert(value.get())));
    if (geometry) {
        value.Detach();
        geometry->BuildPath(gc.get());
        geometry->Draw(gc.get());
        N::Property::ToString(geometry.get());
    }
    N::Ref<NativeDrawing> points(NativeDrawing::FromPoints(gc.get(), text, true));
    points->GetBounds(gc.get());
    return 0;
}
