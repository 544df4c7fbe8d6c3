// Handing documents and links to the desktop (xdg-open), and the desktop services that have
// no counterpart here (haptic feedback, the microphone permission prompt).
#pragma once

#include "Foundation/Text/UString.h"

// Starts the desktop's opener (xdg-open) on a path or URL and returns without waiting; false
// when it could not be started. A link taken from a document (fromDocument) is opened only when
// it is an http, https or mailto URL; anything else is refused with a warning.
bool OpenWithSystem(const UString& pathOrUrl, bool fromDocument = false);

// Whether a link from a document may be opened: its scheme is http, https or mailto.
bool IsSafeDocumentUrl(const UString& url);

// Starts a program from an argument vector (argv[0] is looked up in PATH; no shell) and does
// not wait for it; the child is reaped by the system. False when it could not be started.
bool SpawnDetached(const char* const* argv);

struct DesktopHooks {
    // Replaces SpawnDetached for OpenWithSystem (tests).
    bool (*Launch)(const char* const* argv) = nullptr;
};
DesktopHooks& GetDesktopHooks();

// No haptic device to drive: does nothing.
void PerformHapticFeedback();

// Microphone access needs no prompt here: always granted, and remembered as granted.
bool CheckMicrophoneAccess();
// The grant remembered by the last CheckMicrophoneAccess.
bool IsMicrophoneAccessGranted();
