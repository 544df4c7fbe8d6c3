// Highlights: the coloured backgrounds and marks drawn behind a text without changing its
// elements: the selection and the transcript editor's find and tag marks, one layer each, in
// drawing order. Every text container owns one. The line drawing asks for the next position
// after which some highlight begins or ends, and for the decorations at a position.
//
// The boundary query is built for the drawing, which asks for boundaries moving forward through
// one element: the last answer is kept and reused while the queries keep within it, and the
// cache is rebuilt after 25000 queries in a row (the query counter is shared by the process).
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/EventHandler.h"
#include "ObjectModel/Values/InterfaceEnums.h"

class HighlightLayer;
class TextPointer;
class TextSelection;
class wxGraphicsContext;

class Highlights : public N::Element {
public:
    static constexpr int32_t kCacheQueries = 25000;

    Highlights();
    ~Highlights() override;

    // Called with the highlights as sender and no argument whenever a layer changed.
    N::EventHandler Changed;

    // The layers in order (null before the first was added).
    N::TCollection<HighlightLayer>* GetLayers() const { return m_layers; }
    // Replaces the first layer by a selection layer over the selection (ignored when null).
    void SetSelection(TextSelection* selection);
    // Appends a layer (counted) and listens to it.
    void AddLayer(HighlightLayer* layer);
    void RemoveLayer(HighlightLayer* layer);
    void OnLayerChanged(N::Element* sender, N::Property* argument);
    void ResetCache();

    // The nearest position after `position` at which some layer's range begins or ends, or
    // null. The pointer belongs to the layer's range: callers keep no reference.
    TextPointer* GetNextChangePosition(TextPointer* position);
    // The decorations of the layers that contain the position, in layer order; null when no
    // layer contains it.
    N::Ref<N::TCollection<TextDecoration>> GetBrushesAt(TextPointer* position, wxGraphicsContext* gc);

    // Drops the cached decoration of every layer of every highlights object, so the next
    // drawing makes them in the current theme's colours.
    static void ResetAllBrushes();

private:
    N::TCollection<HighlightLayer>* m_layers = nullptr; // counted
    TextPointer* m_lastQuery = nullptr; // counted
    TextPointer* m_answer = nullptr; // counted: a range may let go of it before it tells us
    TextPointer* m_noBoundary = nullptr; // counted
};

N::PropertyType* GetHighlightsType(); // "Highlights", no base, not by name
