// The zone codes of TrackView::HitTest: what lies under a point of the track view. The cursor,
// the pointer gestures and the drag edits share them; a press stores the zone as the gesture's
// drag mode, so the codes missing here are the ones that occur only as drag modes.
#pragma once

enum TrackViewHitZone : int {
    HitNone = 0,           // empty lane, lower body of a region, past the origin range, no track
    HitRuler = 1,          // the ruler, off any marker
    HitMarker = 2,         // a marker of type "Marker" (markers, chapters, In and Out)
    HitCuePoint = 3,       // a region's cue point in the ruler
    HitHeader = 6,         // the track header column
    HitRegion = 11,        // a region's name bar or the upper part of its body
    HitTrimStart = 12,     // a region's left edge
    HitTrimEnd = 13,       // a region's right edge
    HitGain = 15,          // the region gain line where no envelope point governs it
    HitFadeInCorner = 17,  // the bottom-left corner, or the lower end of the fade-in ramp
    HitFadeInHandle = 18,  // the fade-in handle on the gain line
    HitFadeOutHandle = 19, // the fade-out handle on the gain line
    HitFadeOutCorner = 20, // the bottom-right corner, or the lower end of the fade-out ramp
    HitFadeSlide = 21,     // the ramp of an envelope point
    HitFadeStart = 22,     // the handle at the start of an envelope ramp
    HitFadeEnd = 23,       // the handle at the end of an envelope ramp
    HitFadeLevel = 24,     // the level an envelope point holds after its ramp
    HitFadeRampLevel = 25, // an envelope ramp while Shift is held, or one with no room to slide
    HitTrackBorder = 28,   // the border between two tracks in the header column
};
