// HighlightLayer: one kind of highlight over a text range (the selection, and the transcript
// editor's own layers, which derive from this class). The line drawing asks a layer where its
// range begins or ends after a position, whether a position lies inside, and for the decoration
// to paint there. A layer tells its listeners when its range changed, except when the range was
// empty before and is empty still, so moving a collapsed selection repaints nothing.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/EventHandler.h"

class TextDecoration;
class TextPointer;
class TextRange;
class wxGraphicsContext;

class HighlightLayer : public N::Element {
public:
    // Listens to the range's changes (the range may be null).
    HighlightLayer(TextRange* range, const N::PropertyType* type);
    ~HighlightLayer() override;

    // Called with the layer as sender and no argument when its range changed.
    N::EventHandler Changed;

    TextRange* GetRange() const { return m_range; }

    // The decoration for a position inside the range, made with the first graphics context
    // that asks and kept until ResetBrush (not counted; null when none can be made).
    virtual TextDecoration* GetBrush(const TextPointer* position, wxGraphicsContext* gc) = 0;
    virtual bool Contains(const TextPointer* position) const;
    // The range's start or end when it lies after the position, whichever comes first; null for
    // an empty range, or a range within one element and a position in another. The pointer is
    // the range's own.
    virtual TextPointer* GetNextChangePosition(const TextPointer* position) const;
    // Drops the cached decoration, so the next one is made in the current theme's colours.
    virtual void ResetBrush();

    void OnRangeChanged(N::Element* sender, N::Property* argument);

protected:
    TextDecoration* m_brush = nullptr; // counted

private:
    TextRange* m_range; // counted
    bool m_wasEmpty = true;
};

N::PropertyType* GetHighlightLayerType(); // "HighlightLayer", no base, not by name
