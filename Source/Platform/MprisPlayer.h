// MprisPlayer: the program as a media player on the session bus (MPRIS 2), which is how Linux
// desktops deliver media keys and show what is playing. It exports the root object (Identity
// "Quillstone") and the Player interface at /org/mpris/MediaPlayer2 and owns a bus name; the
// Player's methods go to a Handler, and what the program shows (status, metadata, position)
// is set here and announced with PropertiesChanged and Seeked.
//
// The object lives on the UI thread: GDBus runs the handlers in the main context, which the
// GTK event loop iterates.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>

class MprisPlayer {
public:
    enum class Status { kStopped, kPaused, kPlaying };

    // The Player methods as the program receives them.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void OnPlay() = 0;
        virtual void OnPause() = 0;
        virtual void OnPlayPause() = 0;
        virtual void OnStop() = 0;
        virtual void OnNext() = 0;
        virtual void OnPrevious() = 0;
        // SetPosition for the current track: an absolute position in microseconds (never
        // negative).
        virtual void OnSetPosition(int64_t us) = 0;
        // Seek: a move by an offset in microseconds.
        virtual void OnSeek(int64_t offsetUs) = 0;
    };

    struct Metadata {
        std::string trackId; // a D-Bus object path; empty shows no track
        std::string title;
        std::string album;
        int64_t lengthUs = 0;
        std::string artUrl; // a file:// URL, or empty
        bool operator==(const Metadata& other) const
        {
            return trackId == other.trackId && title == other.title && album == other.album
                && lengthUs == other.lengthUs && artUrl == other.artUrl;
        }
    };

    explicit MprisPlayer(Handler* handler);
    ~MprisPlayer();
    MprisPlayer(const MprisPlayer&) = delete;
    MprisPlayer& operator=(const MprisPlayer&) = delete;

    // Connects to the session bus, exports the objects and asks for the name. False without a
    // session bus or when the objects cannot be exported; true at once when already started.
    bool Start(const char* busName);
    bool IsStarted() const { return m_connection != nullptr; }
    // Whether the bus has granted the name (after the main loop ran).
    bool OwnsName() const { return m_ownsName; }

    Status GetStatus() const { return m_status; }
    const Metadata& GetMetadata() const { return m_metadata; }
    int64_t GetPositionUs() const { return m_positionUs; }

    // Each announces a change with PropertiesChanged; equal values announce nothing.
    void SetStatus(Status status);
    void SetMetadata(const Metadata& metadata);
    // The position clients read; regular updates send no signal (clients extrapolate while
    // playing).
    void SetPosition(int64_t us) { m_positionUs = us; }
    // A jump: the position and the Seeked signal.
    void Seeked(int64_t us);

private:
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
        const gchar* property, GError** error, gpointer self);
    static gboolean OnSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
        GVariant*, GError** error, gpointer);
    void CallPlayer(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
    GVariant* GetPlayerProperty(const gchar* property) const;
    GVariant* MakeMetadata() const;
    void EmitChanged(const char* property, GVariant* value);

    Handler* m_handler;
    GDBusConnection* m_connection = nullptr;
    GDBusNodeInfo* m_nodeInfo = nullptr;
    unsigned m_rootId = 0;
    unsigned m_playerId = 0;
    unsigned m_nameId = 0;
    bool m_ownsName = false;
    Status m_status = Status::kStopped;
    Metadata m_metadata;
    int64_t m_positionUs = 0;
};
