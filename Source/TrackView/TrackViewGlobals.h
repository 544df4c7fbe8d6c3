// Process-wide flags of the track view that the application sets from the stored settings and
// the preferences dialog changes. Read and written on the UI thread.
#pragma once

// "Waveforms Peak Only" is the waveform brush's WaveformsPeakOnly (UI/Visuals/Graphics/WaveBrush.h).

// "AutoTrackHeight" of "Interface"/"Defaults": track heights follow the view's height (off).
bool& AutoTrackHeight();

// Set by whoever needs the view redrawn on the transport's next tick (from the UI thread); the
// view's tick clears it and repaints.
bool& RedrawOnNextTick();
