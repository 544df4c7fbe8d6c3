#include "Platform/WindowFocus.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace {

GtkWindow* Native(wxTopLevelWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

} // namespace

void TakeDisplayFocus(wxTopLevelWindow* window)
{
    GtkWindow* native = Native(window);
    if (!native || !window->IsShown())
        return;
    gtk_window_present_with_time(native, GDK_CURRENT_TIME);
    // Presenting asks a window manager; without one the focus is set on the window directly.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(native)))
        gdk_window_focus(gdk, GDK_CURRENT_TIME);
}
