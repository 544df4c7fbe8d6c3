// Highlights: the brushes of the text highlights (search hits, the transcript's spoken word),
// cached per theme. The main window drops them when the system colours change, so that the next
// draw makes them in the new theme's colours.
#pragma once

class Highlights {
public:
    Highlights() = delete;

    // Drops every cached highlight brush. No text element caches one yet: nothing to drop.
    static void ResetAllBrushes();
};
