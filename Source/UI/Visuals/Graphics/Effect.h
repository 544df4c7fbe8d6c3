// Effects: pixel effects that drawings carry. The only kind is a blur, whose "Radius" (an
// ordinary element value, the blur's standard deviation) is recorded but not applied: drawings
// draw unchanged. Neither type is created by name; only program code makes a BlurEffect.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"

class Effect : public Freezable {
protected:
    explicit Effect(const N::PropertyType* type);
};

class BlurEffect : public Effect {
public:
    BlurEffect();
};

N::PropertyType* GetEffectType(); // "Effect", base "Freezable", no instance by name
N::PropertyType* GetBlurEffectType(); // "BlurEffect", no instance by name
