// Text positions of the manuscript counted in their paragraphs. The pane's pointers sit on words
// (the current word, a search match's word) or on paragraphs (the text lines, the selection),
// and pointers on different elements compare by their elements alone: turned into positions of
// the paragraph that holds them, any two compare by text order.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <cstdint>

class TextContainer;
class TextPointer;

namespace ManuscriptPositions {

struct Position {
    N::Element* paragraph = nullptr; // the Paragraph holding the position, or the pointer's own element
    int32_t offset = 0;
};

// The positions an item of a paragraph spans: a leaf's own, a container's leaves together.
int32_t Span(const N::Property* item);
// The position of a pointer in its paragraph (its own element when no paragraph holds it).
Position InParagraph(const TextPointer* pointer);
// -1, 0 or 1 in text order; a missing pointer comes first.
int Compare(const TextPointer* a, const TextPointer* b);
// A pointer on the paragraph at the same place (the pointer itself when it is on one already).
N::Ref<TextPointer> ParagraphPointer(TextContainer* container, TextPointer* pointer);
// A row's, block's or word's time in milliseconds (its "StartTime", "EndTime" ...), or the
// fallback when it has none.
int TimeOf(const N::Element* element, const UString& name, int fallback = -1);

} // namespace ManuscriptPositions
