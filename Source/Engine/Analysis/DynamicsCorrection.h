// The loudness that levelling reports for measured material: dynamic material (a dynamics figure
// above 0.35) reads the process-wide dynamics correction quieter, so that it is levelled louder.
#pragma once

float ApplyDynamicsCorrection(float loudness, float dynamics);
