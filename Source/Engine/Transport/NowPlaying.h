// Media keys, now playing and system sleep: the transport as the desktop sees it. On Linux the
// desktop sends media keys and shows what is playing through MPRIS, so EnableRemoteKeys puts
// the program on the session bus as the player "org.mpris.MediaPlayer2.quillstone", whose
// commands drive the transport; while the window has focus the keyboard's track keys act as
// the transport's wind and shuttle keys (TranslateMediaKey). Sleep is refused through the login
// manager while the program plays, records or is busy.
//
// Everything here runs on the UI thread.
#pragma once

#include <cstdint>

class MprisPlayer;

// "RemoteKeys": the system media keys drive the transport (off); the preferences and start-up
// set it, and EnableRemoteKeys follows it.
bool& MultimediaKeys();
// With true: owns the player's bus name from then on and starts the sleep watch; false does
// nothing (an enabled player stays until the process ends).
void EnableRemoteKeys(bool on);
// Starts the sleep watch on its own (the main window does, whatever the media keys): from then
// on the sleep lock is held while CanSystemSleep is false.
void StartSleepWatch();
// The transport's playing state for the desktop; equal values in a row are ignored. While
// playing, the title, album, length and cover are sent at most every 5000 ms.
void UpdateNowPlaying(bool playing);
// The elapsed time shown; a jump is announced as one (Seeked), regular progress is not.
void UpdateNowPlayingElapsed(int ms);
// Empties the now-playing information and shows the stopped state.
void ClearNowPlayingInfo();

// The program's busy flag (long work that must not be put to sleep), set by the application.
void SetProgramBusy(bool busy);
bool IsProgramBusy();
// False while the program is busy, records (state 15) or plays (state bit 32).
bool CanSystemSleep();
// Holds the sleep lock while CanSystemSleep is false, once the sleep watch runs; the hub calls it
// at the end of every state change.
void UpdateSleepInhibition();

// The keyboard's media track keys while the window has focus: next is the wind forward key
// (WXK_NUMPAD9, with Shift "L"), previous the wind backward key (WXK_NUMPAD7, with Shift "J").
// Other keys come back unchanged.
int TranslateMediaKey(int key, int modifiers);

// The player, or null before EnableRemoteKeys(true) or without a session bus (tests).
MprisPlayer* GetNowPlayingPlayer();
// Ends the player and the sleep watch (the process's end, tests).
void ShutdownRemoteKeys();
