// ColorSchemeWatch: the desktop portal's "color-scheme" setting changing while the program runs
// (a desktop that switches between light and dark without changing the GTK theme sends no
// system-colour event). The callback runs on the UI thread; nothing happens without a session
// bus or a portal.
#pragma once

#include <functional>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

class ColorSchemeWatch {
public:
    explicit ColorSchemeWatch(std::function<void()> changed);
    ~ColorSchemeWatch();
    ColorSchemeWatch(const ColorSchemeWatch&) = delete;
    ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

    // Whether it listens (a session bus was reached).
    bool IsWatching() const { return m_connection != nullptr; }

private:
    static void OnSignal(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
        const char* signal, GVariant* parameters, void* data);

    std::function<void()> m_changed;
    GDBusConnection* m_connection = nullptr;
    unsigned m_subscription = 0;
};
