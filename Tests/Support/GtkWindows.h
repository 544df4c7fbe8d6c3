// What GUI tests read of GTK windows from inside, to aim the input they give from outside
// (xdotool): X window ids, whether a window is mapped, a chooser's filter combo and where a
// widget lies on the screen.
#pragma once

#include <gtk/gtk.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <vector>

// From gdkx.h, which is not included: Xlib's names (None, Region) clash with gtest's and ours.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

inline unsigned long Xid(wxWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

inline bool Mapped(wxWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    return widget && gtk_widget_get_mapped(widget);
}

inline void FindMappedCombos(GtkWidget* widget, gpointer found)
{
    auto* combos = static_cast<std::vector<GtkWidget*>*>(found);
    if (GTK_IS_COMBO_BOX(widget) && gtk_widget_get_mapped(widget))
        combos->push_back(widget);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), &FindMappedCombos, found);
}

// The chooser's filter combo: the combo box it shows outside its extra panel.
inline GtkWidget* FilterCombo(wxWindow* chooser)
{
    std::vector<GtkWidget*> combos;
    FindMappedCombos(chooser->GetHandle(), &combos);
    GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(chooser->GetHandle()));
    for (GtkWidget* combo : combos)
        if (!extra || !gtk_widget_is_ancestor(combo, extra))
            return combo;
    return nullptr;
}

inline void FindMappedEntries(GtkWidget* widget, gpointer found)
{
    auto* entries = static_cast<std::vector<GtkWidget*>*>(found);
    if (GTK_IS_ENTRY(widget) && gtk_widget_get_mapped(widget))
        entries->push_back(widget);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), &FindMappedEntries, found);
}

// A save chooser's name entry: the first text entry it shows outside its extra panel.
inline GtkWidget* NameEntry(wxWindow* chooser)
{
    std::vector<GtkWidget*> entries;
    FindMappedEntries(chooser->GetHandle(), &entries);
    GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(chooser->GetHandle()));
    for (GtkWidget* entry : entries)
        if (!extra || !gtk_widget_is_ancestor(entry, extra))
            return entry;
    return nullptr;
}

// The centre of a widget on the screen.
inline wxPoint ScreenCentre(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    int originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return wxPoint(originX + x + allocation.width / 2, originY + y + allocation.height / 2);
}

// A combo box's pop-up menu is on the screen (mapped and taking the input).
inline bool PopupMenuMapped()
{
    bool mapped = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
        mapped = mapped || (gtk_widget_get_mapped(window) && child && GTK_IS_MENU(child));
    }
    g_list_free(windows);
    return mapped;
}

// The item at the index of the pop-up menu on the screen, null when there is none.
inline GtkWidget* PopupMenuItem(int index)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item && !found; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
        if (!gtk_widget_get_mapped(window) || !child || !GTK_IS_MENU(child))
            continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        if (GList* at = g_list_nth(items, guint(index)))
            found = GTK_WIDGET(at->data);
        g_list_free(items);
    }
    g_list_free(windows);
    return found;
}

inline bool PopupShown(GtkWidget* combo)
{
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    return shown;
}

