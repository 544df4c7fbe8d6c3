/*
 * Presents the transport to the desktop as an MPRIS player and keeps the system awake while the
 * program is busy, playing or recording. Desktop commands arrive at a handler that drives the hub
 * and then reports the resulting status or position back. In the other direction, callers push the
 * play state and the elapsed time, and a change to playing can also send title, album, length and
 * cover. Both directions share one state struct, whose player stays null until it has been started
 * successfully, and the update functions test for that.
 */
#include "Engine/Transport/NowPlaying.h"

#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/TimeText.h"
#include "Platform/MprisPlayer.h"
#include "Platform/SleepInhibitor.h"
#include "Session/Document/Session.h"

#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A jump is a position more than this far from where regular progress would have put it.
constexpr int kJumpTolerance = 1000;
constexpr int kSkip = 10000;

bool s_busy = false;

class RemoteCommands;

struct NowPlayingState {
    // Declared before the player, which holds a raw pointer to it: members are destroyed in
    // reverse order, so the handler outlives the player.
    std::unique_ptr<RemoteCommands> commands;
    std::unique_ptr<MprisPlayer> player;
    std::unique_ptr<SleepInhibitor> inhibitor;
    bool lastPlaying = false;
    // Whether lastFull holds a real time; while false, the next change to playing sends the
    // metadata at once.
    bool fullDone = false;
    uint32_t lastFull = 0;
    // The cover last sent and the file that holds it.
    wxImage lastImage;
    std::string artPath;
    int trackNumber = 1;
    int artNumber = 0;
    // The last elapsed time and when it was given.
    int lastElapsed = 0;
    uint32_t lastElapsedTime = 0;
};

NowPlayingState& State()
{
    static NowPlayingState state;
    return state;
}

bool IsRecording(const CommandCenter* hub)
{
    return hub->GetState() == 15;
}

bool IsPlayingState(int32_t state)
{
    return (state & 32) != 0;
}

void ShowStatus(const CommandCenter* hub)
{
    if (MprisPlayer* player = State().player.get())
        player->SetStatus(IsPlayingState(hub->GetState()) ? MprisPlayer::Status::kPlaying
                                                           : MprisPlayer::Status::kPaused);
}

// The desktop's player commands, applied to the transport.
class RemoteCommands : public MprisPlayer::Handler {
public:
    void OnPlay() override
    {
        if (CommandCenter* hub = CommandCenter::Get()) {
            hub->PlayFrom(hub->GetPosition(), -1, -1);
            // The status is read back from the hub, so a play that could not start is shown as
            // paused.
            ShowStatus(hub);
        }
    }
    void OnPause() override
    {
        if (CommandCenter* hub = CommandCenter::Get()) {
            hub->Stop();
            ShowStatus(hub);
        }
    }
    void OnPlayPause() override
    {
        const CommandCenter* hub = CommandCenter::Get();
        if (!hub)
            return;
        // Recording is state 15, which lacks the playing bit 32, so it needs its own test to be
        // paused as well.
        if (IsPlayingState(hub->GetState()) || IsRecording(hub))
            OnPause();
        else
            OnPlay();
    }
    void OnStop() override
    {
        CommandCenter* hub = CommandCenter::Get();
        if (!hub)
            return;
        // States 0 and 2 are already stopped, so the hub gets no second stop command; the desktop
        // still sees the status change from paused to stopped.
        if (hub->GetState() != 0 && hub->GetState() != 2)
            hub->Stop();
        if (MprisPlayer* player = State().player.get())
            player->SetStatus(MprisPlayer::Status::kStopped);
    }
    void OnNext() override { Move(kSkip, true); }
    void OnPrevious() override { Move(-kSkip, true); }
    void OnSetPosition(int64_t us) override { Locate(int64_t(us / 1000)); }
    void OnSeek(int64_t offsetUs) override { Move(offsetUs / 1000, false); }

private:
    // Relative moves in milliseconds; the sum is formed in 64 bits and clamped later, so a huge
    // seek offset cannot overflow an int here.
    static void Move(int64_t deltaMs, bool skip)
    {
        const CommandCenter* hub = CommandCenter::Get();
        if (!hub)
            return;
        const int64_t position = hub->GetPosition();
        // A skip back from 10 s or less goes to the start.
        if (skip && deltaMs < 0 && position <= -deltaMs)
            deltaMs = -position;
        Locate(position + deltaMs);
    }
    static void Locate(int64_t ms)
    {
        CommandCenter* hub = CommandCenter::Get();
        if (!hub)
            return;
        // Recording keeps its place; the elapsed time is shown again all the same.
        if (!IsRecording(hub))
            hub->Locate(int(std::clamp<int64_t>(ms, 0, Session::kMaxLength)));
        // Takes the position from the hub and not from the request, because the hub may have
        // refused the move or the request may have been clamped.
        UpdateNowPlayingElapsed(hub->GetPosition());
    }
};

// Percent-encodes byte by byte, so multi-byte UTF-8 characters become several escapes: a space
// gives %20, and the bytes C3 A9 give %C3%A9. Slashes stay as path separators.
std::string FileUrl(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (isalnum(c) || strchr("/-._~", c))
            url += char(c);
        else
            url += '%', url += hex[c >> 4], url += hex[c & 15];
    }
    return url;
}

// Writes the cover as a PNG in the cache folder through a temporary name; the path, or empty.
std::string WriteCover(NowPlayingState& state, const wxImage& image)
{
    const UString folder = GetUserCacheFolder(true);
    if (folder.IsEmpty())
        return std::string();
    // The process id keeps two running instances apart, and the counter gives each cover a new
    // name, so its URL changes with the picture.
    const std::string path = std::string(folder.c_str()) + "/NowPlaying-" + std::to_string(getpid()) + "-"
        + std::to_string(++state.artNumber) + ".png";
    std::string temporary = path + ".XXXXXX";
    // Replaces the XXXXXX in place and creates the file; the descriptor is closed at once because
    // wxImage writes by name.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return std::string();
    close(fd);
    // The type is given explicitly because the temporary name does not end in .png. The rename
    // then puts the finished file in place in one step, so a reader never meets a half-written
    // cover.
    if (!image.SaveFile(wxString::FromUTF8(temporary), wxBITMAP_TYPE_PNG)
        || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return std::string();
    }
    return path;
}

void ForgetCover(NowPlayingState& state)
{
    if (!state.artPath.empty())
        unlink(state.artPath.c_str());
    state.artPath.clear();
    state.lastImage = wxImage();
}

// Needs a started player. A failed cover write leaves artPath empty, so the metadata goes out
// without a cover and the next full update tries again.
void SendFullUpdate(NowPlayingState& state)
{
    Session* session = Session::GetCurrent();
    MprisPlayer::Metadata metadata;
    metadata.trackId = "/org/quillstone/Session/" + std::to_string(state.trackNumber);
    UString title = session->GetTitle();
    metadata.title = title.IsEmpty() ? std::string(_("Untitled").utf8_str().data()) : std::string(title.c_str());
    metadata.album = session->GetAlbum().c_str();
    // Widened before multiplying: one hour is 3,600,000 ms, and its 3,600,000,000 µs would not fit
    // in 32 bits.
    metadata.lengthUs = int64_t(session->GetLength()) * 1000;
    const wxImage* image = session->GetImage();
    if (image && image->IsOk()) {
        // The same picture keeps its file; another is written anew.
        if (!state.lastImage.IsOk() || !state.lastImage.IsSameAs(*image) || state.artPath.empty()) {
            ForgetCover(state);
            state.artPath = WriteCover(state, *image);
            if (!state.artPath.empty())
                state.lastImage = *image;
        }
    } else {
        ForgetCover(state);
    }
    if (!state.artPath.empty())
        metadata.artUrl = FileUrl(state.artPath);
    state.player->SetMetadata(metadata);
}

} // namespace

void StartSleepWatch()
{
    NowPlayingState& state = State();
    // Created once; later calls just apply the current state again.
    if (!state.inhibitor)
        state.inhibitor = std::make_unique<SleepInhibitor>();
    UpdateSleepInhibition();
}

bool& MultimediaKeys()
{
    static bool on = false;
    return on;
}

void EnableRemoteKeys(bool on)
{
    // Switching off leaves a running player alone; ShutdownRemoteKeys is what takes it down.
    if (!on)
        return;
    NowPlayingState& state = State();
    StartSleepWatch();
    if (state.player)
        return;
    state.commands = std::make_unique<RemoteCommands>();
    auto player = std::make_unique<MprisPlayer>(state.commands.get());
    // Kept only when it started, so a non-null player is a working one, and after a failure the
    // next call tries again.
    if (player->Start("org.mpris.MediaPlayer2.quillstone"))
        state.player = std::move(player);
}

void UpdateNowPlaying(bool playing)
{
    NowPlayingState& state = State();
    if (playing == state.lastPlaying)
        return;
    state.lastPlaying = playing;
    if (!state.player)
        return;
    state.player->SetStatus(playing ? MprisPlayer::Status::kPlaying : MprisPlayer::Status::kPaused);
    const uint32_t now = GetTimeMs();
    // Limits full updates to one per 5 seconds while play is toggled. The unsigned difference
    // survives the clock's wrap: from 4294967000 to 5000 it is 5296, which is sent.
    if (playing && (!state.fullDone || int32_t(now - state.lastFull) > 5000)) {
        state.fullDone = true;
        state.lastFull = now;
        SendFullUpdate(state);
    }
}

// Tells regular progress from a jump by predicting the position. With 20000 given last and 500 ms
// gone by while playing, 20500 is expected: 20525 is a plain position, 30500 is announced as a
// seek. When not playing, the last value itself is expected.
void UpdateNowPlayingElapsed(int ms)
{
    NowPlayingState& state = State();
    if (!state.player)
        return;
    const uint32_t now = GetTimeMs();
    int64_t expected = state.lastElapsed;
    if (state.player->GetStatus() == MprisPlayer::Status::kPlaying)
        expected += int32_t(now - state.lastElapsedTime);
    state.lastElapsed = ms;
    state.lastElapsedTime = now;
    const int64_t us = int64_t(ms) * 1000;
    if (std::llabs(int64_t(ms) - expected) > kJumpTolerance)
        state.player->Seeked(us);
    else
        state.player->SetPosition(us);
}

void ClearNowPlayingInfo()
{
    NowPlayingState& state = State();
    state.fullDone = false;
    state.lastFull = 0;
    ForgetCover(state);
    // Counted even without a player, so metadata sent later carries a new track id and is not
    // taken for the previous session.
    ++state.trackNumber;
    if (!state.player)
        return;
    state.player->SetMetadata(MprisPlayer::Metadata());
    state.player->SetStatus(MprisPlayer::Status::kStopped);
}

void SetProgramBusy(bool busy)
{
    s_busy = busy;
    UpdateSleepInhibition();
}

bool IsProgramBusy()
{
    return s_busy;
}

// State 15 is tested separately because recording does not carry the playing bit.
bool CanSystemSleep()
{
    if (s_busy)
        return false;
    const CommandCenter* hub = CommandCenter::Get();
    if (!hub)
        return true;
    const int32_t state = hub->GetState();
    return state != 15 && !IsPlayingState(state);
}

void UpdateSleepInhibition()
{
    // Does nothing until StartSleepWatch has created the inhibitor, which then picks up the state
    // of that moment.
    if (SleepInhibitor* inhibitor = State().inhibitor.get())
        inhibitor->SetInhibited(!CanSystemSleep());
}

// Maps the next and previous media keys to ordinary key codes, with Shift choosing the letter;
// other keys pass through unchanged.
int TranslateMediaKey(int key, int modifiers)
{
    const bool shift = (modifiers & wxMOD_SHIFT) != 0;
    if (key == WXK_MEDIA_NEXT_TRACK)
        return shift ? int('L') : int(WXK_NUMPAD9);
    if (key == WXK_MEDIA_PREV_TRACK)
        return shift ? int('J') : int(WXK_NUMPAD7);
    return key;
}

// The state keeps ownership; the pointer is null before a successful start and dangles after
// ShutdownRemoteKeys, so it should not be stored.
MprisPlayer* GetNowPlayingPlayer()
{
    return State().player.get();
}

void ShutdownRemoteKeys()
{
    NowPlayingState& state = State();
    // The player goes first because it still points to the command handler.
    state.player.reset();
    state.commands.reset();
    state.inhibitor.reset();
    // Deletes the cover file from the cache folder, which would otherwise remain after the program
    // ends.
    ForgetCover(state);
    state.lastPlaying = false;
    state.fullDone = false;
}
