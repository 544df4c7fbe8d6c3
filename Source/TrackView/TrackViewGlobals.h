// Process-wide flags of the track view that the application sets from the stored settings and
// the preferences dialog changes. Read and written on the UI thread.
#pragma once

// "Waveforms Peak Only" is the waveform brush's WaveformsPeakOnly (UI/Visuals/Graphics/WaveBrush.h).

// "AutoTrackHeight" of "Interface"/"Defaults": track heights follow the view's height (off).
bool& AutoTrackHeight();

// "ClipGain": regions show their clip gain as a label (off until the application sets it from
// the preference at start-up).
bool& ClipGain();

// "Display Transcription": region titles show the words of their transcript (on).
bool& DisplayTranscription();
