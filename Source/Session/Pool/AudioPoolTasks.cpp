// AudioPool: the setup functions of the background tasks. Each creates its outputs at once as
// temporary pool files in the audio folder and queues the task that fills them.
#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Pool/PoolTasks.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

wxString Normalise(const wxString& path) { return wxFileName(path).GetFullPath(); }

// A regular file the pool is about to create anew at its own path in the audio folder.
void RemoveLeftOver(const wxString& path)
{
    // lstat keeps the check on the name itself: a symbolic link or a folder at this path is left
    // alone. Callers come here only after FindFile has found no pool file for the path.
    struct stat st;
    const wxScopedCharBuffer bytes = path.utf8_str();
    if (::lstat(bytes.data(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(bytes.data());
}

// The file's name without folder and extension, without the given characters.
wxString BaseNameOf(const AudioFile* file, const char* removed)
{
    // Each character of the string is removed wherever it occurs: with "^~", "Ta^ke~1.wav" gives
    // "Take1".
    wxString base = wxFileName(file->GetName().ToWxString()).GetName();
    for (const char* c = removed; *c; ++c)
        base.Replace(wxString(*c), "");
    return base;
}

// Whole minutes, then the seconds within the minute; minutes are not limited to two digits.
wxString MinutesSeconds(int64_t ms)
{
    // 125999 ms are 125 whole seconds and give "0205"; 6000000 ms give "10000". Negative times
    // count as zero.
    const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
    return wxString::Format("%02lld%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}

void Queue(TaskManager::Task* task)
{
    // Made here, on the UI thread, before a task's worker may hand results to it.
    Dispatcher::Get();
    TaskManager::Get()->AddTask(task);
}

// The name is the part that follows the base name and a dash in the output's file name. An output
// has one or two channels.
struct DeinterleaveOutput {
    wxString name;
    int channels;
};

// The outputs of a multichannel source and their channel counts, in channel order.
std::vector<DeinterleaveOutput> DeinterleaveOutputs(AudioFile* file, const N::Element* metaData)
{
    std::vector<DeinterleaveOutput> outputs;
    const int channels = file->GetChannels();
    // Masking leaves only these three flags, so the comparison below asks for the cart chunk
    // without title or artist, whatever other flags are set.
    const uint16_t infoFlags = file->GetChunkFlags() & (AudioFile::kReadTitle | AudioFile::kReadArtist | AudioFile::kCartChunk);
    if (channels == 14 && infoFlags == AudioFile::kCartChunk) {
        // The mixing desk's recording: its stereo mix, four microphones and four stereo inputs.
        outputs = { { "Mix", 2 }, { "M1", 1 }, { "M2", 1 }, { "M3", 1 }, { "M4", 1 }, { "USB", 2 }, { "Jack", 2 },
            { "BT", 2 }, { "Fx", 2 } };
        return outputs;
    }
    const UString description = N::Property::ToString(N::Element::GetValue(metaData, MetaDataNames::Description()));
    // Channel names come from the sTRK entries of the description, counted from 1. A channel
    // without a usable name is called by its number. The loop also ends once kMaxOutputs outputs
    // exist.
    for (int k = 1; k <= channels && outputs.size() < DeinterleaveTask::kMaxOutputs; ++k) {
        UString name = description.ExtractValue(UString::Format("sTRK%d", k));
        const long end = name.FindFirstOf(UString("\r\n"));
        if (end >= 0)
            name = name.Left(size_t(end));
        // The name becomes part of a file name.
        name = MakeValidFileName(name);
        if (name.IsEmpty())
            name = UString::Format("%d", k);
        // A right channel joins the mono output before it into a stereo pair.
        if (name.Length() > 1 && name.GetChar(name.Length() - 1) == 'R' && !outputs.empty()
            && outputs.back().channels == 1) {
            // With "VoxL" and "VoxR", the first gives a mono output and the second turns it into
            // "VoxLR" with two channels. The name is built from the right channel's. A name of
            // just "R" is too short to join and stays mono.
            outputs.back().name = (name.Left(name.Length() - 1) + "LR").ToWxString();
            outputs.back().channels = 2;
            continue;
        }
        outputs.push_back({ name.ToWxString(), 1 });
    }
    return outputs;
}

} // namespace

// Returns the left and right files at once, while SplitTask fills them later. For "Song.wav" they
// are "SongL.wav" and "SongR.wav" in the audio folder. Files the pool already has under these
// paths are reused, and the result is empty for a null source or a failed creation.
std::vector<AudioFile*> AudioPool::SplitStereo(AudioFile* file)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!file)
        return {};
    const wxString base = BaseNameOf(file, "^");
    const int width = std::clamp(file->GetSampleWidth(), 2, 4);
    const wxString folder = GetAudioPath(true, nullptr);
    const uint64_t frames = PoolTasks::MsToFrames(file->GetLength(true), file->GetSampleRate());
    std::vector<AudioFile*> outputs;
    bool made = false;
    for (const char* side : { "L", "R" }) {
        const wxString path = Normalise(wxString::Format("%s%c%s.wav", folder, '/', base + side));
        AudioFile* output = FindFile(UString(path), true);
        if (!output) {
            RemoveLeftOver(path);
            output = new AudioFile(UString(path), frames, true, 1, uint64_t(std::max(file->GetSampleRate(), 0)),
                uint32_t(width));
            // This output is not in the pool yet, so releasing it is enough. An earlier one has
            // been appended and must be discarded through the pool; the writable test spares a
            // reused file that is no longer being written.
            if (!output->IsOK()) {
                output->Release();
                for (AudioFile* other : outputs)
                    if (other->IsWritable())
                        DiscardFile(other);
                return {};
            }
            output->SetLoudness(1e-20f);
            output->SetDynamics(0);
            AppendFile(output);
            made = true;
        }
        outputs.push_back(output);
    }
    // When both files were already in the pool there is nothing to fill, so a repeated call queues
    // no second task.
    if (made)
        Queue(new SplitTask(wxString::Format(_("Splitting: %s"), base), file, outputs[0], outputs[1]));
    return outputs;
}

// Returns the output at once, to be filled by CropTask, or the pool's file if the path is already
// there. The result is null for an object that is not an audio file, for a length of zero or less
// and for a failed creation.
AudioFile* AudioPool::Crop(N::Property* object, int startMs, int lengthMs)
{
    auto* file = dynamic_cast<AudioFile*>(object);
    if (!file || lengthMs <= 0)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const wxString base = BaseNameOf(file, "^~") + "-";
    wxString name = base;
    if (startMs > 0)
        name += MinutesSeconds(startMs) + "-";
    // The name holds start and end, not the length: 65000 ms and a length of 30000 give
    // "-0105-0135", and a start of 0 gives just "-0030". Ranges that agree in whole seconds share
    // a path. The sum is made in 64 bits, as two ints could overflow.
    name += MinutesSeconds(int64_t(std::max(startMs, 0)) + lengthMs);
    const wxString path = Normalise(GetAudioPath(true, nullptr) + "/" + name + ".wav");
    if (AudioFile* existing = FindFile(UString(path), true))
        return existing;
    RemoveLeftOver(path);
    // A source with more than two channels gives a stereo output.
    const int channels = std::clamp(file->GetChannels(), 1, 2);
    auto* output = new AudioFile(UString(path), PoolTasks::MsToFrames(lengthMs, file->GetSampleRate()), true,
        uint32_t(channels), uint64_t(std::max(file->GetSampleRate(), 0)), 2);
    if (!output->IsOK()) {
        output->Release();
        return nullptr;
    }
    output->SetLoudness(1e-20f);
    output->SetDynamics(0);
    AppendFile(output);
    Queue(new CropTask(wxString::Format(_("Crop: %s"), base), file, output, startMs, lengthMs));
    return output;
}

AudioFile* AudioPool::Deinterleave(
    const wxString& baseName, AudioFile* file, int sampleRate, std::vector<AudioFile*>* list)
{
    if (!file)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    int width = file->GetSampleWidth();
    // Format tag 1 is integer PCM, which is reduced from four bytes to three. Four-byte samples
    // with another tag, such as floating point, keep their width.
    if (width == 4 && file->GetFormatTag() == 1)
        width = 3;
    N::Element* metaData = file->GetMetaData();
    if (!metaData) {
        N::Ref<MetaData> made(new MetaData);
        file->SetMetaData(made.get());
        // The plain pointer is used after the local reference has ended, so it relies on the file
        // holding the new object.
        metaData = made.get();
    }
    const N::Property original(file->GetName());
    // Written into the source's own metadata, which is then passed to the outputs, so that they
    // name the file they came from.
    metaData->SetValue(MetaDataNames::OriginalPath(), &original);

    const std::vector<DeinterleaveOutput> outputs = DeinterleaveOutputs(file, metaData);
    if (outputs.empty())
        return nullptr;
    const wxString folder = GetAudioPath(true, nullptr);
    auto existingFile = [&](const DeinterleaveOutput& output) {
        return FindFile(UString(Normalise(folder + "/" + baseName + "-" + output.name + ".wav")), true);
    };
    // The first output alone decides whether the work was done before. The list then receives the
    // outputs still in the pool, which may be fewer than the full set.
    if (AudioFile* first = existingFile(outputs.front())) {
        for (const DeinterleaveOutput& output : outputs)
            if (AudioFile* existing = existingFile(output); existing && list)
                list->push_back(existing);
        return first;
    }

    std::vector<AudioFile*> made;
    const auto* cues = dynamic_cast<const CuePoints*>(file->GetCuePoints());
    for (const DeinterleaveOutput& output : outputs) {
        AudioFile* created = CreateFile(
            baseName + "-" + output.name, output.channels, width, true, true, sampleRate, file->GetLength(false));
        // Either a full set is made or none: the outputs created so far are discarded too. The
        // caller's list is filled only after this loop, so a failure leaves it untouched.
        if (!created || !created->IsOK()) {
            if (created)
                DiscardFile(created);
            for (AudioFile* other : made)
                DiscardFile(other);
            return nullptr;
        }
        created->SetMetaData(metaData);
        if (cues) {
            // The outputs are given the same metadata object, but a separate copy of the cue
            // points each.
            N::Ref<CuePoints> copy(CuePoints::Copy(cues));
            created->SetCuePoints(copy.get());
        }
        made.push_back(created);
    }
    if (list)
        list->insert(list->end(), made.begin(), made.end());
    Queue(new DeinterleaveTask(wxString::Format(_("Deinterleaving: %s"), baseName), file, made));
    return made.front();
}

// Takes over the caller's references to both sources: they are released here on failure and
// otherwise go with the task. Sample rate, length, width and metadata are taken from the left file
// alone.
AudioFile* AudioPool::Interleave(const wxString& baseName, AudioFile* left, AudioFile* right)
{
    if (!left || !right) {
        // One of the two may be null, which rules out a member call here.
        AudioSource::Release(left);
        AudioSource::Release(right);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    AudioFile* output = CreateFile(
        baseName, 2, left->GetSampleWidth() >= 3 ? 3 : 2, true, true, left->GetSampleRate(), left->GetLength(false));
    if (!output || !output->IsOK()) {
        if (output)
            DiscardFile(output);
        left->Release();
        right->Release();
        return nullptr;
    }
    output->SetMetaData(left->GetMetaData());
    Queue(new InterleaveTask(wxString::Format(_("Interleaving: %s"), baseName), output, left, right));
    return output;
}
