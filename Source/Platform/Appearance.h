// The light or dark appearance of the program: the configured choice, the system's look (the
// desktop portal's colour scheme where it answers, else the GTK theme), GTK's prefer-dark
// setting, the theme name handed to the markup colours and the display scale.
#pragma once

#include "Foundation/Text/UString.h"

// The configured appearance: 0 follows the system, 1 light, 2 dark.
int GetAppearanceMode();
void SetAppearanceMode(int mode);

// Applies the configured appearance (UI thread; at start-up, when the preference changes and
// when the system colours change): decides the theme, sets GTK's prefer-dark setting, hands the
// theme name to SetTheme and stores the main screen's scale as the display scale.
void ApplyAppearance();

struct AppearanceHooks {
    // Switches the markup system colours to a theme ("Dark" or "Default"); set by the UI.
    void (*SetTheme)(const UString& theme) = nullptr;
    // Replaces ReadSystemAppearance (tests).
    int (*ReadSystemAppearance)() = nullptr;
};
AppearanceHooks& GetAppearanceHooks();

// The system's look: 2 dark, 1 light, 0 when no GTK display is open and the portal is silent.
// A GTK_THEME variable decides first, then the portal, then GTK's settings.
int ReadSystemAppearance();
// The desktop portal's "color-scheme" (0 no preference, 1 prefer dark, 2 prefer light); -1
// when no session bus is reachable or the portal does not answer. Starts no bus of its own.
int ReadPortalColorScheme();
// The look of a GTK theme: 2 for a dark variant ("Adwaita-dark", or prefer-dark set), else 1.
int AppearanceFromGtkTheme(const char* themeName, bool preferDark);
// The look the GTK_THEME variable gives ("Adwaita:dark" and "Adwaita-dark" 2, "Adwaita" and
// "Adwaita:light" 1); 0 when it is not set. GTK follows the variable before its settings.
int AppearanceFromGtkThemeVariable(const char* value);

// The decisions of ApplyAppearance, apart from their effects: the system's appearance recorded
// at the first decision, and the appearance applied last.
class AppearanceState {
public:
    struct Decision {
        int choice; // 0 when no appearance is to be set
        const char* theme; // "Dark" or "Default"
    };
    // configured: 0, 1 or 2; system: the system's look now (0 when the system offers none).
    Decision Decide(int configured, int system);
    int GetRecordedSystem() const { return m_recordedSystem; }
    int GetApplied() const { return m_applied; }

private:
    int m_recordedSystem = 0; // 0 until the first decision that knew the system's look
    int m_applied = 0;
};
