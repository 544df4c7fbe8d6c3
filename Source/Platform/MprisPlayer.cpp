/*
 * Shows the player on the session bus through the MPRIS interfaces, so that desktop controls can
 * display and steer it. Start registers both interfaces on one object with this instance as
 * callback data and then asks for the bus name. State flows outwards: the setters store a value
 * and, once connected, announce it with a signal, while property reads are answered from the
 * stored values. Commands flow inwards through OnMethodCall and CallPlayer to the Handler, which
 * does the actual work. Before Start the setters only store, so clients that come later still read
 * current values.
 */
#include "Platform/MprisPlayer.h"

#include "Platform/DBusBus.h"

#include <cstring>

namespace {

// The path and the interface names are fixed by the MPRIS specification; clients look for exactly
// these.
const char* const kObjectPath = "/org/mpris/MediaPlayer2";
const char* const kRootInterface = "org.mpris.MediaPlayer2";
const char* const kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// Start parses this text, and GDBus checks incoming calls against it: unknown methods, wrong
// argument types and writes to read-only properties are turned away before the callbacks run. The
// g_variant_get formats in CallPlayer rely on that, so a signature changed here must change there
// too.
const char* const kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

const char* StatusText(MprisPlayer::Status status)
{
    switch (status) {
    case MprisPlayer::Status::kPlaying:
        return "Playing";
    case MprisPlayer::Status::kPaused:
        return "Paused";
    default:
        return "Stopped";
    }
}

// The result is a floating reference, like the other values made here; whoever receives it takes
// it over.
GVariant* EmptyStrings()
{
    return g_variant_new_strv(nullptr, 0);
}

} // namespace

// The handler is borrowed and may be null; commands are then answered but do nothing.
MprisPlayer::MprisPlayer(Handler* handler)
    : m_handler(handler)
{
}

// The name is given up first, then the objects are unregistered, because their callbacks hold a
// pointer to this instance. The flush sends what is still queued before the connection closes.
// Since it is closed and not just released, the connection must not be shared with other code.
MprisPlayer::~MprisPlayer()
{
    if (m_nameId)
        g_bus_unown_name(m_nameId);
    if (m_connection) {
        if (m_rootId)
            g_dbus_connection_unregister_object(m_connection, m_rootId);
        if (m_playerId)
            g_dbus_connection_unregister_object(m_connection, m_playerId);
        g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
    if (m_nodeInfo)
        g_dbus_node_info_unref(m_nodeInfo);
}

// A second call after success does nothing, and a failed one can be repeated. True means that the
// objects are registered; the name is granted or denied later, through the callbacks that set
// m_ownsName.
bool MprisPlayer::Start(const char* busName)
{
    if (m_connection)
        return true;
    GDBusConnection* connection = OpenBusConnection(G_BUS_TYPE_SESSION);
    if (!connection)
        return false;
    // Kept when a later step fails, so a repeated Start does not parse the text again.
    if (!m_nodeInfo)
        m_nodeInfo = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = { &MprisPlayer::OnMethodCall, &MprisPlayer::OnGetProperty,
        &MprisPlayer::OnSetProperty, { nullptr } };
    m_rootId = g_dbus_connection_register_object(connection, kObjectPath,
        g_dbus_node_info_lookup_interface(m_nodeInfo, kRootInterface), &vtable, this, nullptr, nullptr);
    m_playerId = g_dbus_connection_register_object(connection, kObjectPath,
        g_dbus_node_info_lookup_interface(m_nodeInfo, kPlayerInterface), &vtable, this, nullptr, nullptr);
    // Both interfaces or none: whichever was registered is taken back, and the ids return to 0,
    // which stands for "not registered" here and in the destructor.
    if (!m_rootId || !m_playerId) {
        if (m_rootId)
            g_dbus_connection_unregister_object(connection, m_rootId);
        if (m_playerId)
            g_dbus_connection_unregister_object(connection, m_playerId);
        m_rootId = m_playerId = 0;
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        return false;
    }
    // Set only when everything is registered, so a non-null m_connection tells the other methods
    // that signals can be sent.
    m_connection = connection;
    // Without flags, a name that is already taken puts this connection in the queue for it;
    // m_ownsName turns true if the name becomes free.
    m_nameId = g_bus_own_name_on_connection(
        connection, busName, G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<MprisPlayer*>(self)->m_ownsName = true; },
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<MprisPlayer*>(self)->m_ownsName = false; },
        this, nullptr);
    return true;
}

// An unchanged status sends nothing, so callers may repeat the current one freely. The new value
// is stored before the signal goes out, so a client that reads the property in answer gets the
// same status.
void MprisPlayer::SetStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    EmitChanged("PlaybackStatus", g_variant_new_string(StatusText(status)));
}

// Compares the whole record, so a change in any compared field sends the complete set again, as
// clients replace the old map instead of merging.
void MprisPlayer::SetMetadata(const Metadata& metadata)
{
    if (metadata == m_metadata)
        return;
    m_metadata = metadata;
    EmitChanged("Metadata", MakeMetadata());
}

// Announces a jump in position, in microseconds: 90 seconds is 90000000. There is no check for an
// equal value, since a jump to the stored position still has to reach clients, which otherwise
// count the time on by themselves.
void MprisPlayer::Seeked(int64_t us)
{
    m_positionUs = us;
    if (m_connection)
        g_dbus_connection_emit_signal(m_connection, nullptr, kObjectPath, kPlayerInterface, "Seeked",
            g_variant_new("(x)", gint64(us)), nullptr);
}

void MprisPlayer::EmitChanged(const char* property, GVariant* value)
{
    // The value usually arrives floating. Taking the reference here lets the unref at the end free
    // it when there is no connection too, where nothing else would.
    g_variant_ref_sink(value);
    if (m_connection) {
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", property, value);
        // The arguments are the interface, the changed properties with their new values, and the
        // names of properties changed without a value; the null makes that last list empty.
        // g_variant_new also ends the builder, so it needs no clearing.
        g_dbus_connection_emit_signal(m_connection, nullptr, kObjectPath, "org.freedesktop.DBus.Properties",
            "PropertiesChanged",
            g_variant_new("(sa{sv}as)", kPlayerInterface, &changed, nullptr), nullptr);
    }
    g_variant_unref(value);
}

GVariant* MprisPlayer::MakeMetadata() const
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // Without a usable track id the map stays empty, which tells clients that there is no current
    // track. The check has to come first because g_variant_new_object_path accepts only valid
    // object paths.
    if (!m_metadata.trackId.empty() && g_variant_is_object_path(m_metadata.trackId.c_str())) {
        g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(m_metadata.trackId.c_str()));
        g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(m_metadata.title.c_str()));
        g_variant_builder_add(&builder, "{sv}", "xesam:album", g_variant_new_string(m_metadata.album.c_str()));
        g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(m_metadata.lengthUs));
        if (!m_metadata.artUrl.empty())
            g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(m_metadata.artUrl.c_str()));
    }
    return g_variant_builder_end(&builder);
}

void MprisPlayer::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
{
    // The self pointer is the one given at registration. One table serves both interfaces, so the
    // interface name decides; what is not for the player is one of the two root methods and gets
    // an empty reply.
    if (strcmp(interfaceName, kPlayerInterface) == 0) {
        static_cast<MprisPlayer*>(self)->CallPlayer(method, parameters, invocation);
        return;
    }
    // Raise and Quit: the program shows no separate player window and is not ended from outside.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void MprisPlayer::CallPlayer(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation)
{
    if (strcmp(method, "OpenUri") == 0) {
        // Documents are opened only by the user, never by a bus peer.
        g_dbus_method_invocation_return_error_literal(
            invocation, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED, "Opening URIs is not supported");
        return;
    }
    // The reply goes first, so a client waiting for it is not held while the transport acts.
    g_variant_ref(parameters);
    // Replying uses up the invocation, which owns the parameters; the extra reference taken just
    // before keeps them readable below. The null stands for an empty result.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (m_handler) {
        if (strcmp(method, "Play") == 0)
            m_handler->OnPlay();
        else if (strcmp(method, "Pause") == 0)
            m_handler->OnPause();
        else if (strcmp(method, "PlayPause") == 0)
            m_handler->OnPlayPause();
        else if (strcmp(method, "Stop") == 0)
            m_handler->OnStop();
        else if (strcmp(method, "Next") == 0)
            m_handler->OnNext();
        else if (strcmp(method, "Previous") == 0)
            m_handler->OnPrevious();
        else if (strcmp(method, "Seek") == 0) {
            // The offset is relative and may be negative: -5000000 asks for five seconds back. It
            // is passed on without limits, so the handler has to deal with targets outside the
            // track.
            gint64 offset = 0;
            g_variant_get(parameters, "(x)", &offset);
            m_handler->OnSeek(offset);
        } else if (strcmp(method, "SetPosition") == 0) {
            // The "&" in the format borrows the string from the parameters instead of copying it,
            // so trackId is valid only until the unref at the end.
            const gchar* trackId = nullptr;
            gint64 position = 0;
            g_variant_get(parameters, "(&ox)", &trackId, &position);
            // A position for another track than the one shown is stale and ignored.
            if (position >= 0 && !m_metadata.trackId.empty() && m_metadata.trackId == trackId)
                m_handler->OnSetPosition(position);
        }
    }
    g_variant_unref(parameters);
}

// Whatever is not the player interface is the root one, as only these two are registered. CanQuit
// and CanRaise are false to match OnMethodCall, where Raise and Quit have no effect.
GVariant* MprisPlayer::OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
    const gchar* property, GError** error, gpointer self)
{
    auto* player = static_cast<MprisPlayer*>(self);
    GVariant* value = nullptr;
    if (strcmp(interfaceName, kPlayerInterface) == 0)
        value = player->GetPlayerProperty(property);
    else if (strcmp(property, "Identity") == 0)
        value = g_variant_new_string("Quillstone");
    else if (strcmp(property, "SupportedUriSchemes") == 0 || strcmp(property, "SupportedMimeTypes") == 0)
        value = EmptyStrings();
    else if (strcmp(property, "CanQuit") == 0 || strcmp(property, "CanRaise") == 0
        || strcmp(property, "HasTrackList") == 0)
        value = g_variant_new_boolean(FALSE);
    // GDBus expects either a value or a set error, so a null result must not leave without one.
    if (!value)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return value;
}

GVariant* MprisPlayer::GetPlayerProperty(const gchar* property) const
{
    if (strcmp(property, "PlaybackStatus") == 0)
        return g_variant_new_string(StatusText(m_status));
    if (strcmp(property, "Metadata") == 0)
        return MakeMetadata();
    // The stored position as it was last set; nothing here moves it on with time.
    if (strcmp(property, "Position") == 0)
        return g_variant_new_int64(m_positionUs);
    // Equal minimum and maximum rates tell clients that the speed cannot be changed.
    if (strcmp(property, "Rate") == 0 || strcmp(property, "MinimumRate") == 0
        || strcmp(property, "MaximumRate") == 0 || strcmp(property, "Volume") == 0)
        return g_variant_new_double(1.0);
    // Covers the six Can properties of the player interface by their prefix; another one added to
    // the introspection text would be answered true without further code.
    if (strncmp(property, "Can", 3) == 0)
        return g_variant_new_boolean(TRUE);
    return nullptr;
}

// Only Rate and Volume are declared writable, so no other property gets here.
gboolean MprisPlayer::OnSetProperty(
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, GError**, gpointer)
{
    // Rate and Volume are fixed: the transport plays at its own speed and level. Writes are
    // accepted and change nothing, as the interface asks of a player that cannot follow them.
    return TRUE;
}
