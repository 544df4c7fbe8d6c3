// The input volume of a sound card: the ALSA simple-mixer "Capture" element (libasound).
#pragma once

#include "Foundation/Text/UString.h"

// The card number of a device name that carries "(hw:N,M)" (as ALSA's devices are listed);
// -1 when there is none.
int GetAlsaCardFromName(const UString& name);
// The card's "Capture" volume as 0 to 1 (the mean of its channels); false when the card or the
// element is missing or has no capture volume.
bool GetAlsaCaptureVolume(int card, double& volume);
// Sets every channel of the card's "Capture" volume; false when there is none to set.
bool SetAlsaCaptureVolume(int card, double volume);
