// One pending clip-gain animation of automatic levelling: the region (a counted reference the
// item holds), its target clip gain in dB, whether the target lies outside the limits (the tip
// warns and the gain stays) and the step counter (5000 and above: the next step sets the target
// at once). Stepped by the view's clip-gain timer (TrackViewListeners.cpp).
#pragma once

class Region;

struct TrackViewGainAnimation {
    TrackViewGainAnimation(Region* region, double target, bool outOfRange);
    ~TrackViewGainAnimation();
    TrackViewGainAnimation(const TrackViewGainAnimation&) = delete;
    TrackViewGainAnimation& operator=(const TrackViewGainAnimation&) = delete;
    Region* region;
    double target;
    bool outOfRange;
    int counter = 0;
};
