/*
 * Subtracts the shared correction only from material strictly above 0.35 dynamics.
 */
#include "Engine/Analysis/DynamicsCorrection.h"

#include "Effects/EffectGlobals.h"

float ApplyDynamicsCorrection(float loudness, float dynamics)
{
    return dynamics > 0.35f ? loudness - DynamicsCorrection().load() : loudness;
}
