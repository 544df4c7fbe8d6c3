// The program's own event types. Each is a wxCommandEvent of a fixed number, above the range
// that wxNewEventType hands out, so none is registered. Senders on other threads never touch a
// window: they queue heap events (QueueEvent) or post copies (AddPendingEvent), and the handler
// runs on the UI thread. This is the one place where their numbers are written.
#pragma once

#include <wx/event.h>

// Status text and progress (times 1000) for the status window; queued from any thread.
inline const wxEventTypeTag<wxCommandEvent> StatusProgressEvent(0x100000);
// The publish dialog's next step; posted to the dialog itself.
inline const wxEventTypeTag<wxCommandEvent> PublishStepEvent(0x8000000);
// The publish dialog's password question for an account (string), from a worker thread.
inline const wxEventTypeTag<wxCommandEvent> PublishPasswordEvent(0x8000001);
// A rectangle of the track view to refresh (client data); queued.
inline const wxEventTypeTag<wxCommandEvent> TrackViewRefreshEvent(0x10000000);
// Loudness values changed; queued from the analysis thread.
inline const wxEventTypeTag<wxCommandEvent> TrackViewLoudnessEvent(0x10000001);
// An analysed item (string: name, int: id, client data: the reported object); queued.
inline const wxEventTypeTag<wxCommandEvent> TrackViewAnalysisEvent(0x10000002);
// A voice profile to apply to an analysed item (string: name, int: id); queued.
inline const wxEventTypeTag<wxCommandEvent> TrackViewVoiceProfileEvent(0x10000003);
// The drop target's waveform peaks arrived; posted to the track view.
inline const wxEventTypeTag<wxCommandEvent> DropPreviewUpdateEvent(0x10000004);
// A plug-in made on another thread waits for its set-up (string: name, client data: the
// plug-in); queued to the top window.
inline const wxEventTypeTag<wxCommandEvent> PluginInitEvent(0x10000077);
// The sound library's search was answered; posted.
inline const wxEventTypeTag<wxCommandEvent> SoundSearchEvent(0x10000866);
// A sound download ended (int 0: success); posted.
inline const wxEventTypeTag<wxCommandEvent> SoundDownloadEvent(0x10000867);
// An inline edit ended with a changed text (string: the text, int: the editor's tag); processed
// at once by the owner window.
inline const wxEventTypeTag<wxCommandEvent> InlineEditDoneEvent(0x10000888);
// A progress run ended; posted to the top window.
inline const wxEventTypeTag<wxCommandEvent> ProgressFinishedEvent(0x10000980);
// A file to open (string), as OpenFileEvent; for senders of the main frame's choice.
inline const wxEventTypeTag<wxCommandEvent> OpenFileRequestEvent(0x10000990);
// Resets the track view's display; for senders of the main frame's choice.
inline const wxEventTypeTag<wxCommandEvent> ResetViewEvent(0x10000991);
// Runs the update check, as its menu command; for senders of the main frame's choice.
inline const wxEventTypeTag<wxCommandEvent> CheckForUpdateEvent(0x10000992);
// A start-up URL (string) for the main frame; posted to itself.
inline const wxEventTypeTag<wxCommandEvent> OpenURLEvent(0x10000995);
// A control-surface command (id: the command; for transport ids int 0 press, 1 release);
// posted to the top window.
inline const wxEventTypeTag<wxCommandEvent> ControlSurfaceCommandEvent(0x10000996);
// The MIDI set-up changed; queued to the top window.
inline const wxEventTypeTag<wxCommandEvent> MidiSetupChangedEvent(0x10000997);
// A start-up file (string) for the main frame; posted to itself.
inline const wxEventTypeTag<wxCommandEvent> OpenFileEvent(0x10000998);
// An audio device or sample-rate notice (int: the listener's value); queued to the top window.
inline const wxEventTypeTag<wxCommandEvent> AudioDeviceChangedEvent(0x10000999);
