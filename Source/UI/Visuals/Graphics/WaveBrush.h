// WaveBrush: draws the waveform of one region as up to three filled level outlines (peak,
// average, lower) on a decibel scale, with the region's fades, gain envelope, gain and clip
// gain and the track's volume applied, from the peaks of the waveform cache. The outlines are
// cached and rebuilt only when the zoom, the area's height, the stretch or the gain change, or
// when the visible span leaves the stretch they cover (500 pixels left and 1000 right of what
// was visible). While the cache has no peaks nothing new is drawn, and the same request is
// repeated at most every 10 seconds at one zoom. Pixels and times are computed in 64-bit
// integers and doubles. It is an element only so that the region can hold it as its
// "WaveBrush" property; UI thread only, but for the build steps below.
#pragma once

#include "AudioFiles/PeakCache/WaveCache.h"
#include "ObjectModel/Elements/Element.h"

#include <cstdint>
#include <functional>
#include <memory>

class Region;
class WaveTransform;
class wxGraphicsBrush;
class wxGraphicsContext;
class wxGraphicsPath;

// What the brush needs of the view that owns it.
class WaveBrushView {
public:
    virtual ~WaveBrushView() = default;
    // The timeline's zoom in pixels per millisecond.
    virtual double GetZoom() const = 0;
    // The view's cached fill brush of a region colour code at a shade.
    virtual const wxGraphicsBrush& GetRegionBrush(wxGraphicsContext* gc, int32_t colourCode, int32_t shade) = 0;
};

// The "Waveforms Peak Only" option: below 2 pixels per millisecond only the peak outline.
bool& WaveformsPeakOnly();

class WaveBrush : public N::Element {
public:
    struct Rect {
        int32_t x; // left edge of the region's visible part, in timeline pixels
        int32_t y; // not read
        int32_t width; // visible width in pixels
        int32_t height; // height of the waveform area
    };

    // Not counted: the region holds the brush, the view outlives it.
    WaveBrush(Region* region, WaveBrushView* view);
    ~WaveBrush() override;

    // The filled outlines of a draw, bottom layer first: each path with the shade offset of its
    // colour, moved right by shift pixels.
    // What a caller works out from a layer's native path, kept by the brush with the path; a
    // rebuild of the path marks it stale (the caller works it out again in place, reusing its
    // storage), and dropping the paths drops it.
    struct LayerData {
        virtual ~LayerData() = default;
        bool stale = false;
    };
    struct Layers {
        // The outlines as Cairo's cairo_path_t, kept by the brush until they are rebuilt.
        const void* natives[3] = {};
        // The caller's data for each native path, empty until it sets it.
        std::unique_ptr<LayerData>* data[3] = {};
        int32_t offsets[3] = {};
        int count = 0;
        double shift = 0;
    };

    // Draws with the context's origin at the region's start and the top of the area; true when
    // the visible part is at least 0.9 pixel wide.
    virtual bool Draw(wxGraphicsContext* gc, const Rect& rect, int32_t colourCode, int32_t shade,
        WaveTransform* transform, double gain);
    // What Draw would fill, for a caller that fills the layers of many brushes at once: the
    // outlines are rebuilt as Draw rebuilds them. False where Draw draws nothing.
    bool GetLayers(wxGraphicsContext* gc, const Rect& rect, WaveTransform* transform, double gain, Layers& layers);
    // GetLayers in steps, for a caller that gets the layers of many brushes and rebuilds their
    // outlines side by side: BeginLayers (false where Draw draws nothing, and then no EndLayers)
    // takes on the UI thread what a rebuild reads of the brush and the view; RunBuild asks the
    // cache for the peaks, folds them and traces the outlines on any thread, touching only the
    // build, its peak records and the cache (under its locks) and reading the region, which
    // nothing changes meanwhile; EndLayers hands the outlines to the brush (running the build
    // first if it has not run), or marks it pending when the cache had no peaks, and gives the
    // layers: on the UI thread, or on any thread once the build ran while nothing else touches
    // the brush (it touches only the brush's own members and the build; the context paths Draw
    // made for the former outlines are let go by the next Draw). A build is reused brush after
    // brush; one build per brush at a time.
    class Build;
    struct BuildDeleter {
        void operator()(Build* build) const;
    };
    using BuildPtr = std::unique_ptr<Build, BuildDeleter>;
    static BuildPtr MakeBuild();
    bool BeginLayers(const Rect& rect, WaveTransform* transform, double gain, Build& build);
    static void RunBuild(Build& build);
    // Whether RunBuild has work: the outlines are rebuilt and the build has not run yet.
    static bool NeedsRun(const Build& build);
    void EndLayers(Build& build, Layers& layers);
    // The shade offsets of the layers a draw at the zoom gives, bottom layer first; the count.
    static int LayerOffsets(double zoom, int32_t (&offsets)[3]);
    // Drops the outlines and the pending state: the next draw rebuilds.
    void Reset();

    bool IsPending() const { return m_pending; }
    bool HasOutlines() const { return m_outlines != nullptr; }
    int32_t GetCachedStart() const { return m_cachedStart; }
    int32_t GetCachedLength() const { return m_cachedLength; }
    // How many times the outlines were built from peaks.
    uint64_t GetBuildCount() const { return m_builds; }

    // The y of a level for an area of the height at k pixels per dB.
    static double LevelToY(float level, float k, double height);
    // The dB range an area of the height shows: min(90, height / 20 + 46).
    static float RangeOf(double height);
    // The gain rules between dB and amplitude (exact at -100 and -6 dB).
    static double DbToAmplitude(double dB);
    static double AmplitudeToDb(double amplitude);

private:
    struct Outlines;
    // The rebuild's first step, on the UI thread: its state and the stretch to ask peaks for.
    void BeginBuild(const Rect& rect, WaveTransform* transform, double s, Build& build);
    // The layers a draw at the zoom gives: the outlines' slots, their offsets, the count.
    static int LayerSlots(double zoom, int (&slots)[3], int32_t (&offsets)[3]);
    // The outline of a layer as a path of the context, made on first use.
    const wxGraphicsPath& PathOf(wxGraphicsContext* gc, const void* native);

    Region* m_region;
    WaveBrushView* m_view;
    bool m_pending = false;
    uint32_t m_pendingSince = 0;
    // Peak, average and lower outlines in Cairo's path data, with a caller's data for each and
    // the context paths Draw fills.
    std::unique_ptr<Outlines> m_outlines;
    double m_cachedHeight = 0;
    double m_cachedScale = 0;
    double m_cachedStretch = 0;
    double m_cachedGain = 1.0;
    int32_t m_cachedStart = -1;
    int32_t m_cachedLength = 0;
    uint64_t m_builds = 0;
};

// Hears the waveform cache on its worker thread and hands each peaks-ready notice to the UI
// thread (through the Dispatcher), where the region's brush is reset and then the repaint is
// asked for, so the brush is only ever touched on the UI thread. A view keeps one while it
// shows regions.
class WavePeaksListener : public WaveCache::Listener {
public:
    // Called on the UI thread with the region whose peaks arrived, after its brush was reset.
    explicit WavePeaksListener(std::function<void(Region*)> repaint);
    ~WavePeaksListener() override;

    void OnPeaksReady(int32_t start, int32_t length, N::Element* cookie) override;

private:
    struct Shared {
        std::function<void(Region*)> repaint;
    };
    std::shared_ptr<Shared> m_shared;
};

N::PropertyType* GetWaveBrushType(); // "WaveBrush", made only in code
