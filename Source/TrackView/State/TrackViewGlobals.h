// Process-wide flags of the track view that the application sets from the stored settings and
// the preferences dialog changes. Read and written on the UI thread.
#pragma once

#include <wx/string.h>

// "Waveforms Peak Only" is the waveform brush's WaveformsPeakOnly (UI/Visuals/Graphics/WaveBrush.h).

// "AutoTrackHeight" of "Interface"/"Defaults": track heights follow the view's height (off).
bool& AutoTrackHeight();

// "ClipGain": regions show their clip-gain labels (off).
bool& ShowClipGain();
// "OneKeyEdit": single keys act as edit commands (on).
bool& OneKeyEdit();
// "CursorZoom": the wheel zooms around the pointer rather than the view's centre (on).
bool& CursorZoom();
// "AutoLevel" of "Audio"/"Defaults", else "AutomaticLeveling": regions are levelled after import
// and record (on).
bool& AutomaticLeveling();
// The View menu's "Display Transcription": regions show their transcripts in place of their
// names (on).
bool& DisplayTranscription();

// Set by whoever needs the view redrawn on the transport's next tick (from the UI thread); the
// view's tick clears it and repaints.
bool& RedrawOnNextTick();

// The folder in which the media-item import looks for a media id's file ("MediaItemFolder" of
// "Audio"/"Defaults", read on the first call); empty when none is set, and then neither the File
// menu nor the region menu offers "Import &Media Item...".
wxString& MediaItemFolder();
