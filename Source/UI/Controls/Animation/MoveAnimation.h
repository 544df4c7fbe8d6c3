// MoveAnimation: arranges its explicit target (a UI element) along the way from one layout
// rectangle to another; it uses no property path and keeps the last rectangle when it ends.
#pragma once

#include "ObjectModel/Values/Geometry.h"
#include "UI/Controls/Animation/Timeline.h"

class MoveAnimation : public Timeline {
public:
    MoveAnimation(const HRect& from, const HRect& to);

    bool Prepare(N::Element*) override { return false; }
    bool Apply(N::Element* root, double progress) override;

private:
    double m_from[4], m_to[4];
};

N::PropertyType* GetMoveAnimationType(); // "MoveAnimation", code only
