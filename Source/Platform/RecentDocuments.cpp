#include "Platform/RecentDocuments.h"

#include <gtk/gtk.h>

bool AddRecentDocument(const wxString& path)
{
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.fn_str(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    GtkRecentManager* manager = gtk_recent_manager_get_default();
    const bool added = manager && gtk_recent_manager_add_item(manager, uri);
    g_free(uri);
    return added;
}
