// AudioPool: taking outside files into the pool. A playable WAV, RF64 or AIFF file is used where
// it lies; a multichannel WAV is split; a ".L"/".R" pair becomes one stereo file; anything else
// is converted into "<name>^.wav" in the audio folder, and a conversion made earlier from the
// same, unchanged source is used again.
#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/PackageStream.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Data/Config.h"
#include "Session/Pool/DecodeAudioFile.h"
#include "Session/Pool/SourceKind.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stream.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives a path the one spelling wxFileName writes. The pool lookups below use paths that went
// through here, so one file is not looked up under two spellings.
wxString Normalise(const wxString& path) { return wxFileName(path).GetFullPath(); }

// Follows symbolic links, so a link to a regular file counts, while a folder or a dangling link
// does not.
bool IsFile(const wxString& path)
{
    struct stat st;
    return ::stat(path.utf8_str().data(), &st) == 0 && S_ISREG(st.st_mode);
}

// Uses lstat, so any entry under that name counts, even a folder or a link whose target is gone.
// That suits the question whether a name is taken.
bool Exists(const wxString& path)
{
    struct stat st;
    return ::lstat(path.utf8_str().data(), &st) == 0;
}

// Gives the file a metadata element when it has none and records the source in it.
void SetOriginalPath(AudioFile* file, const wxString& sourcePath, N::Element* fromSource = nullptr)
{
    // Metadata the file already has wins; the source's element is used only to fill a gap. The
    // element is then read back from the file, so the path is written into the one the file really
    // holds.
    if (fromSource && !file->GetMetaData())
        file->SetMetaData(fromSource);
    N::Element* metaData = file->GetMetaData();
    if (!metaData) {
        N::Ref<MetaData> made(new MetaData);
        file->SetMetaData(made.get());
        metaData = made.get();
    }
    const N::Property original { UString(sourcePath) };
    metaData->SetValue(MetaDataNames::OriginalPath(), &original);
}

// The WAVE format tags for PCM, IEEE float and the extensible format. An extensible file passes on
// its tag alone, as its sub-format is not looked at here.
bool IsPcmOrFloat(uint32_t tag) { return tag == 1 || tag == 3 || tag == 0xFFFE; }

// Why the last import of this thread gave null, for the caller to show.
thread_local wxString t_importError;

// Returns nullptr_t so that "return Refuse(...)" fits a function returning any pointer, and the
// reason is recorded in the same statement that gives up.
std::nullptr_t Refuse(const wxString& reason)
{
    t_importError = reason;
    return nullptr;
}

wxString NotAudio() { return _("The file is not an audio file that can be imported."); }

// The kind of a WAV file that cannot be used as it is, by its format tag.
int KindOfWav(const AudioFile* file)
{
    const uint32_t tag = file->GetFormatTag();
    // A PCM or float file lands here when something other than its coding rules out direct use.
    // Samples of three bytes or more ask for a 24-bit conversion, but only when that is also the
    // default.
    if (IsPcmOrFloat(tag))
        return file->GetSampleWidth() >= 3 && IsDefault24Bit() ? SourceKinds::kBase | SourceKinds::k24Bit
                                                                : SourceKinds::kBase;
    if (tag == 0x50)
        return SourceKinds::kBase | SourceKinds::kMpegLayer2;
    if (tag == 0x55)
        return SourceKinds::kBase | SourceKinds::kId3;
    return SourceKinds::kBase | SourceKinds::kOtherFormat;
}

// The conversion's base name: the source's file name without extension, as one valid file name,
// so that no name from a stream or a device backup reaches outside the audio folder.
wxString ConversionName(const wxString& sourcePath)
{
    // Only the last path component without its extension is used: "/backup/take.mp3" starts from
    // "take". The fallback "Import" keeps the target from being just "^.wav" when no valid
    // character is left.
    wxString name = wxFileName(sourcePath).GetName();
    UString valid = MakeValidFileName(UString(name));
    return valid.IsEmpty() ? wxString("Import") : valid.ToWxString();
}

// Moves a stale conversion to a name of its own beside it, so that its last release deletes
// that file and never the new conversion written under the old name.
void MoveAside(AudioFile* file)
{
    // Tries "kick^~", then "kick^~1", "kick^~2" and so on for "kick^.wav". A name in use is
    // skipped, and so is one for which the rename fails. After 1000 attempts the file keeps its
    // name.
    const wxFileName path(file->GetName().ToWxString());
    const wxString base = path.GetName();
    for (int n = 0; n < 1000; ++n) {
        const wxString aside = n == 0 ? base + "~" : wxString::Format("%s~%d", base, n);
        wxFileName candidate(path);
        candidate.SetName(aside);
        if (Exists(candidate.GetFullPath()))
            continue;
        // With nothing on disk under the old name there is nothing to move, so the search ends
        // without a rename.
        if (!Exists(path.GetFullPath()) || file->Rename(aside))
            return;
    }
}

// Gives at most length bytes from offset: fewer when the file ends earlier, and none when it
// cannot be opened or the seek fails. Callers must go by the size of the result.
std::vector<uint8_t> ReadFileBytes(const wxString& path, uint64_t offset, size_t length)
{
    std::vector<uint8_t> bytes;
    wxFFile file(path, "rb");
    if (!file.IsOpened() || !file.Seek(wxFileOffset(offset)))
        return bytes;
    bytes.resize(length);
    bytes.resize(file.Read(bytes.data(), length));
    return bytes;
}

// The stream counterpart of ReadFileBytes, with the same short or empty results.
std::vector<uint8_t> ReadStreamBytes(wxInputStream& stream, uint64_t offset, size_t length)
{
    std::vector<uint8_t> bytes;
    if (stream.SeekI(wxFileOffset(offset)) == wxInvalidOffset)
        return bytes;
    bytes.resize(length);
    stream.Read(bytes.data(), length);
    bytes.resize(stream.LastRead());
    // Rewinds, because the same stream is later handed on for decoding and must not start in the
    // middle.
    stream.SeekI(0);
    return bytes;
}

} // namespace

// Decides whether a pool file may stand for a source, testing duration, then volume serial, then
// original path. Missing evidence counts as a match: a zero duration or serial skips its test, and
// a file without metadata or without a recorded path is accepted.
bool AudioPool::IsSameSource(AudioFile* file, int durationMs, int volumeSerial, const UString& sourcePath)
{
    if (!file)
        return false;
    // Lengths may differ by 50 ms, so 10000 against 10050 matches and 10051 does not. The
    // subtraction is done in 64 bits to keep the sign.
    if (durationMs != 0 && std::abs(int64_t(file->GetLength()) - durationMs) > 50)
        return false;
    const N::Element* metaData = file->GetMetaData();
    if (!metaData)
        return true;
    // A given serial settles the matter alone; the path is then not compared.
    if (volumeSerial != 0)
        return N::Property::ToInt(metaData->GetValue(MetaDataNames::VolumeSerial())) == volumeSerial;
    const UString original = N::Property::ToString(metaData->GetValue(MetaDataNames::OriginalPath()));
    if (sourcePath.IsEmpty() || original.IsEmpty())
        return true;
    return wxFileName(original.ToWxString()).SameAs(wxFileName(sourcePath.ToWxString()));
}

// Returns a file whose reference is held by the pool, not by the caller, or null with the reason
// in t_importError. A ready pool file is returned without importing; otherwise ImportFile does the
// work and the files it made are appended here.
AudioFile* AudioPool::AddFile(const wxString& path, int* rate, std::vector<AudioFile*>* list,
    std::unique_ptr<wxInputStream> stream, AudioFile** dropped)
{
    // Held through the whole import, so that no other thread taking this lock can add the same
    // file between the lookup and the append.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    t_importError.clear();
    const wxString source = Normalise(path);
    // The caller's list may already hold entries. Only those added after this point are appended
    // to the pool below.
    const size_t listStart = list ? list->size() : 0;
    AudioFile* existing = FindFile(UString(source), true);

    // A ".L"/".R" pair of files on disk (never for a stream, whose name does not name its data).
    const wxFileName name(source);
    const wxString stem = name.GetName();
    if (!existing && !stream && stem.length() >= 3 && stem[stem.length() - 2] == '.'
        && (stem.Last() == 'L' || stem.Last() == 'R')) {
        // For "kick.L.wav" the stem is "kick.L", so pair is "kick" and extension is ".wav". The
        // stereo file is first sought in the pool as "kick.wav", then both "kick.L.wav" and
        // "kick.R.wav" must exist on disk, whichever of them was asked for.
        const wxString pair = stem.Left(stem.length() - 2);
        const wxString extension = name.HasExt() ? "." + name.GetExt() : wxString();
        const wxString folder = name.GetPath();
        existing = FindFile(UString(Normalise(folder + "/" + pair + extension)), true);
        const wxString leftPath = folder + "/" + pair + ".L" + extension;
        const wxString rightPath = folder + "/" + pair + ".R" + extension;
        if (!existing && IsFile(leftPath) && IsFile(rightPath)) {
            AudioFile* left = ImportFile(Normalise(leftPath), rate, nullptr, nullptr, dropped);
            // With a rate pointer a failed left side ends the import, and its reason stays for the
            // caller. Without one, the code goes on and may still import the requested file by
            // itself.
            if (rate && !left)
                return nullptr;
            t_importError.clear();
            AudioFile* right = ImportFile(Normalise(rightPath), rate, nullptr, nullptr, dropped);
            // Only sides of equal, non-zero length are joined. Otherwise both references are given
            // back and the requested file is imported as an ordinary mono file.
            if (left && right && left->GetLength() != 0 && left->GetLength() == right->GetLength()) {
                AudioFile* stereo = Interleave(pair, left, right);
                if (stereo) {
                    stereo->SetLoudness(1e-20f);
                    stereo->SetDynamics(0);
                    if (list)
                        list->push_back(stereo);
                }
                return stereo;
            }
            AudioSource::Release(left);
            AudioSource::Release(right);
        }
    }

    // An existing pool file that is ready is the answer.
    if (existing && existing->IsReadable()) {
        if (list)
            list->push_back(existing);
        // A pool file may be ready yet closed. It is opened again here, provided its data is still
        // on disk.
        if (!existing->IsOpen() && Exists(existing->GetName().ToWxString()))
            existing->Open(existing->GetName(), 0);
        return existing;
    }

    // A stream's path is only a name, so nothing is expected on disk for it.
    if (!stream && !Exists(source))
        return Refuse(_("The file does not exist."));
    AudioFile* file = ImportFile(source, rate, list, std::move(stream), dropped);
    if (!file) {
        // A more precise reason set by ImportFile is kept; the general one fills in only when
        // there is none.
        if (t_importError.empty())
            t_importError = NotAudio();
        return nullptr;
    }
    if (file->GetLength() == 0) {
        file->Release();
        return Refuse(_("The file holds no audio."));
    }
    std::vector<AudioFile*> produced;
    if (list) {
        produced.assign(list->begin() + long(listStart), list->end());
        // ImportFile may or may not have put its result in the list, so it is added only when
        // absent and does not appear twice.
        if (std::find(produced.begin(), produced.end(), file) == produced.end()) {
            list->push_back(file);
            produced.push_back(file);
        }
    } else {
        produced.push_back(file);
    }
    // ImportFile's result carries one reference that must end up in exactly one place. A new file
    // passes it to the pool through AppendFile. A reused conversion is already contained, so
    // handedOver stays false and the Release below undoes the AddRef made in ImportFile.
    AudioFile* const result = file;
    bool handedOver = false;
    for (AudioFile* made : produced) {
        if (Contains(made))
            continue;
        made->SetLoudness(1e-20f);
        made->SetDynamics(0);
        // The result's own reference goes to the pool; the other files of the list belong to
        // the pool that made them, and this pool takes a reference of its own.
        if (made == result)
            handedOver = true;
        else
            made->AddRef();
        AppendFile(made);
    }
    // Already a pool file here: the reference ImportFile gave goes again.
    if (!handedOver)
        result->Release();
    return result;
}

// Returns a file with one reference for the caller, which is why pool files found here get an
// AddRef before they are returned. The order matters: use in place first, then splitting, then an
// earlier conversion, then one left on disk, and decoding last. A non-null rate receives the
// source's rate and makes the import stricter about it.
AudioFile* AudioPool::ImportFile(const wxString& path, int* rate, std::vector<AudioFile*>* list,
    std::unique_ptr<wxInputStream> stream, AudioFile** dropped)
{
    t_importError.clear();
    // The leading bytes.
    std::vector<uint8_t> head;
    uint64_t sourceSize = 0;
    if (stream) {
        const wxFileOffset length = stream->GetLength();
        // The stream is read here for its leading bytes and again later, so its length must be
        // known and it must allow seeking.
        if (length < 0 || !stream->IsSeekable())
            return Refuse(_("The file cannot be read."));
        sourceSize = uint64_t(length);
        head = ReadStreamBytes(*stream, 0, size_t(std::min<uint64_t>(sourceSize, kLeadingBytes)));
    } else {
        wxFFile file(path, "rb");
        if (!file.IsOpened())
            return Refuse(_("The file cannot be read."));
        const wxFileOffset length = file.Length();
        sourceSize = length > 0 ? uint64_t(length) : 0;
        head.resize(size_t(std::min<uint64_t>(sourceSize, kLeadingBytes)));
        // Cut to what was really read, so the signature tests never look at bytes that did not
        // come from the file.
        head.resize(file.Read(head.data(), head.size()));
    }
    if (sourceSize == 0)
        return Refuse(_("The file is empty."));
    // The size is tested before the compare, so a short file simply fails to match: looking for
    // "CDDA" at 8 needs at least 12 bytes.
    auto starts = [&](size_t at, const char* text) {
        const size_t n = std::strlen(text);
        return head.size() >= at + n && std::memcmp(head.data() + at, text, n) == 0;
    };

    // Stays empty unless a cut WAV is found. It is called just before a successful return, so a
    // refused import does not also report damage.
    std::function<void()> reportCut;
    SourceKind kind;
    if (stream) {
        // A stream is not opened in place, even when it holds a plain WAV; it goes through
        // classification and conversion.
        kind.kind = starts(0, "RIFF") || starts(0, "FORM") ? SourceKinds::kBase | SourceKinds::kStreamRiff
                                                          : SourceKinds::kBase;
    } else if (starts(0, "RIFF") || starts(0, "RF64")) {
        // A CD audio track is no file of its own.
        if (starts(8, "CDDA"))
            return Refuse(_("A CD audio track cannot be imported as a file."));
        auto* file = new AudioFile(UString(path), 0, 2);
        // A data chunk that claims more than the file holds: what is there is kept, and the
        // user told so once the import has succeeded.
        const uint64_t frameBytes
            = uint64_t(std::max(file->GetSampleWidth(), 0)) * uint64_t(std::max(file->GetChannels(), 0));
        // Compared in whole frames: with 4-byte frames, 4003 claimed and 4000 held bytes both give
        // 1000 frames and no report. The frameBytes test also guards the divisions against zero.
        // The lambda captures numbers and not the file, which may be released before it runs.
        if (file->IsOK() && IsPcmOrFloat(file->GetFormatTag()) && frameBytes > 0
            && file->GetClaimedDataSize() / frameBytes > file->GetDataSize() / frameBytes)
            reportCut
                = [path, read = file->GetDataSize() / frameBytes,
                      claimed = file->GetClaimedDataSize() / frameBytes, fileRate = file->GetSampleRate()] {
                      ReportDamagedImport(UString(path), read, claimed, fileRate);
                  };
        if (rate)
            *rate = file->GetSampleRate();
        // A wave with a title and a cart chunk but no cue points of its own may have them in a
        // text file of the same name with the extension "tmk". Files of 16 MiB or more are not
        // read.
        if (file->IsOK() && !file->GetCuePoints()
            && (file->GetChunkFlags() & AudioFile::kReadTitle) && (file->GetChunkFlags() & AudioFile::kCartChunk)) {
            wxFileName tmk(path);
            tmk.SetExt("tmk");
            wxFFile text(tmk.GetFullPath(), "rb");
            wxString content;
            if (text.IsOpened() && text.Length() < (wxFileOffset(1) << 24) && text.ReadAll(&content, wxConvUTF8)) {
                N::Ref<CuePoints> cues(ReadTmkCuePoints(content));
                if (cues)
                    file->SetCuePoints(cues.get());
            }
        }
        // Usable where it lies: the file becomes the result itself and its own path is recorded as
        // the original.
        if (file->IsOK() && file->IsReadable()) {
            SetOriginalPath(file, path);
            if (reportCut)
                reportCut();
            return file;
        }
        const uint32_t tag = file->GetFormatTag();
        kind.kind = KindOfWav(file);
        // For tag 0x55 the duration stays 0, meaning unknown, so the later comparisons with
        // earlier conversions skip their length test.
        kind.durationMs = IsPcmOrFloat(tag) || tag == 0x50 ? file->GetLength() : 0;
        // For MPEG audio inside a WAV the decoder is told where the data chunk lies.
        if (tag == 0x50 || tag == 0x55) {
            kind.dataOffset = file->GetDataOffset();
            kind.dataSize = file->GetDataSize();
        }
        // Taken over before the file is released below, because they are put on the finished
        // conversion at the end.
        kind.cuePoints = N::Ref<CuePoints>::Share(dynamic_cast<CuePoints*>(file->GetCuePoints()));
        kind.metaData = N::Ref<N::Element>::Share(file->GetMetaData());
        const int fileRate = file->GetSampleRate();
        // A caller passing a rate pointer gets a refusal instead of a resampled file: 44100 in a
        // 48000 session is refused, with 44100 left in *rate. Without the pointer the same file is
        // converted, and other rates such as 96000 go on in both cases.
        if (rate && (fileRate == 44100 || fileRate == 48000) && uint64_t(fileRate) != GetCurrentSampleRate()) {
            file->Release();
            return Refuse(_("The file's sample rate is not the session's."));
        }
        if (file->IsOK() && file->GetChannels() >= 3 && IsPcmOrFloat(tag)) {
            AudioFile* first = Get()->Deinterleave(ConversionName(path), file,
                rate ? fileRate : int(GetCurrentSampleRate()), list);
            file->Release();
            if (!first)
                return Refuse(NotAudio());
            // The split files are held by the pool that made them, so the caller's reference is
            // added on top.
            first->AddRef();
            if (reportCut)
                reportCut();
            return first;
        }
        file->Release();
    }

    if (stream || !(starts(0, "RIFF") || starts(0, "RF64"))) {
        // Lets the classifier look beyond the leading bytes without knowing whether the source is
        // a file or a stream.
        const ReadSourceBytes readAgain = [&](uint64_t offset, size_t length) {
            return stream ? ReadStreamBytes(*stream, offset, length) : ReadFileBytes(path, offset, length);
        };
        ClassifySource(head.data(), head.size(), sourceSize, path, bool(stream), readAgain, rate, kind);
        if (kind.rateRefused)
            return Refuse(_("The file's sample rate is not the session's."));
        if (kind.refused)
            return Refuse(NotAudio());
        // An AIFF file is opened even when it must be converted, because its cue points, metadata
        // and sample width are wanted for the conversion.
        if (!stream && starts(0, "FORM")) {
            auto* aiff = new AudioFileAIFF(UString(path), 0, 2);
            kind.cuePoints = N::Ref<CuePoints>::Share(dynamic_cast<CuePoints*>(aiff->GetCuePoints()));
            kind.metaData = N::Ref<N::Element>::Share(aiff->GetMetaData());
            if (aiff->NeedsDecoding())
                kind.kind |= SourceKinds::kAiffMarks;
            if (aiff->GetSampleWidth() >= 3)
                kind.kind |= SourceKinds::k24Bit;
            // Used in place only with one or two channels, the session's rate and no need for
            // decoding. A 44100 Hz file in a 48000 Hz session therefore goes on to conversion.
            if (aiff->IsOK() && aiff->GetFrameCount() > 0 && !aiff->NeedsDecoding() && aiff->GetChannels() <= 2
                && uint64_t(aiff->GetSampleRate()) == GetCurrentSampleRate()) {
                SetOriginalPath(aiff, path);
                return aiff;
            }
            aiff->Release();
        }
    }

    // The conversion's target in the current pool's audio folder.
    wxDateTime sourceTime;
    // For a stream the time stays invalid. The reuse test below needs two valid times, so it does
    // not accept an earlier conversion on the strength of this one.
    if (!stream)
        wxFileName(path).GetTimes(nullptr, &sourceTime, nullptr);
    AudioPool* current = Get();
    bool usedDefault = false;
    const wxString folder = current->GetAudioPath(true, &usedDefault);
    const wxString base = ConversionName(path);
    wxString target = Normalise(folder + "/" + base + "^.wav");

    // A conversion made earlier from this source.
    AudioFile* earlier = nullptr;
    const wxString targetName = base + "^";
    // The source is itself named like a conversion: "kick^.wav" gives the target name "kick^^",
    // and "kick.wav" is looked up instead. When found, its own time also serves as the source
    // time, so the staleness test compares it with itself.
    if (targetName.length() >= 5 && targetName.EndsWith("^^")) {
        const wxString shortened = Normalise(folder + "/" + targetName.Left(targetName.length() - 2) + ".wav");
        if (AudioFile* original = current->FindFile(UString(shortened), true)) {
            earlier = original;
            sourceTime = original->GetModificationTime();
            usedDefault = false;
        }
    }
    if (!earlier)
        earlier = current->FindFile(UString(target), true);
    // The name is taken by a conversion of some other source. "kick-1^.wav", "kick-2^.wav" and so
    // on are tried until one is free in the pool or belongs to this source, and that path becomes
    // the target.
    if (earlier && !IsSameSource(earlier, kind.durationMs, 0, UString(path))) {
        AudioFile* found = nullptr;
        for (int n = 1; n < INT_MAX; ++n) {
            const wxString numbered = Normalise(wxString::Format("%s/%s-%d^.wav", folder, base, n));
            AudioFile* candidate = current->FindFile(UString(numbered), true);
            if (!candidate || IsSameSource(candidate, kind.durationMs, 0, UString(path))) {
                target = numbered;
                found = candidate;
                break;
            }
        }
        earlier = found;
    }
    if (earlier) {
        const wxDateTime made = earlier->GetModificationTime();
        // Equal times count as unchanged; only a source later than its conversion makes it stale.
        if (sourceTime.IsValid() && made.IsValid() && !sourceTime.IsLaterThan(made)) {
            if (list)
                list->push_back(earlier);
            earlier->AddRef();
            return earlier;
        }
        // Stale: dropped, and moved aside first so that its last release takes only its own data.
        if (dropped) {
            // The caller gets a reference of its own, so the file outlives its removal from the
            // pool and the caller must release it.
            earlier->AddRef();
            *dropped = earlier;
        }
        MoveAside(earlier);
        current->DiscardFile(earlier);
    }

    // The per-track files of a multitrack conversion.
    if (list) {
        // Track files are named "kick-T1.wav" up to "kick-T16.wav". The first decides whether
        // there are any, and the search stops at the first gap.
        auto track = [&](int n) {
            return current->FindFile(UString(Normalise(wxString::Format("%s/%s-T%d.wav", folder, base, n))), true);
        };
        if (AudioFile* first = track(1)) {
            list->push_back(first);
            for (int n = 2; n <= 16; ++n) {
                AudioFile* next = track(n);
                if (!next)
                    break;
                list->push_back(next);
            }
            first->AddRef();
            return first;
        }
    }

    // A conversion kept on disk from an earlier run.
    AudioFile* result = nullptr;
    // This file is on disk but was not reused from the pool, so it must prove itself: readable,
    // not empty, at the session's rate, within 50 ms of a known duration and not older than the
    // source.
    if (IsFile(target)) {
        auto* kept = new AudioFile(UString(target), 0, 2);
        const wxDateTime made = kept->GetModificationTime();
        const bool keep = kept->IsOK() && kept->GetFrameCount() > 0
            && uint64_t(kept->GetSampleRate()) == GetCurrentSampleRate()
            && (kind.durationMs == 0 || std::abs(int64_t(kept->GetLength()) - kind.durationMs) <= 50)
            && !(sourceTime.IsValid() && made.IsValid() && sourceTime.IsLaterThan(made));
        if (keep) {
            kept->SetTemporary(usedDefault);
            result = kept;
        } else {
            // Removed so that the decoder below can write a new file under the same name.
            kept->Release();
            ::unlink(target.utf8_str().data());
        }
    }
    if (!result) {
        result = DecodeAudioFile(path, target, int(GetCurrentSampleRate()), kind.kind, kind.cuePoints.get(),
            kind.durationMs, list, kind.dataOffset, kind.dataSize, std::move(stream));
        if (!result)
            return Refuse(NotAudio());
    }
    // Done for kept and decoded files alike, so that IsSameSource can recognise this conversion by
    // its source path next time.
    SetOriginalPath(result, path, kind.metaData.get());
    if (kind.cuePoints)
        result->SetCuePoints(kind.cuePoints.get());
    if (reportCut)
        reportCut();
    return result;
}

// Imports a section of a container file. The name only supplies the base name of the conversion.
AudioFile* AudioPool::AddFromStream(const wxString& name, const wxString& containerPath, int64_t offset, int64_t length)
{
    wxString path = name;
    // Turns "Audio\kick.wav" into "Audio/kick.wav", so that the folder part is split off and the
    // conversion is named after "kick" alone.
    path.Replace("\\", "/");
    auto stream = std::make_unique<PackageStream>(UString(containerPath), wxFileOffset(offset), wxFileOffset(length));
    if (!stream->IsOk())
        return nullptr;
    return AddFile(path, nullptr, nullptr, std::move(stream), nullptr);
}

// Returns a version of the file at the session's rate. Null means there is none to switch to: the
// rate already fits, is unknown (0), or the import failed.
AudioFile* AudioPool::MatchSampleRate(AudioFile* file)
{
    if (!file)
        return nullptr;
    const wxString path = file->GetName().ToWxString();
    // A closed file is opened whatever its rate, as the rate has to be read before it can be
    // judged.
    if (!file->IsOpen() && Exists(path))
        file->Open(file->GetName(), AudioFile::kOpenAnyRate);
    const int rate = file->GetSampleRate();
    if (rate == 0 || uint64_t(rate) == GetCurrentSampleRate())
        return nullptr;
    AudioFile* matched = AddFile(path);
    if (matched) {
        // The transcript is stored on the file object and not taken over by the import, so it is
        // carried across here.
        if (const N::Property* transcript = file->GetLocalValue(GetTranscriptionPropertyName()))
            matched->SetValue(GetTranscriptionPropertyName(), transcript);
    }
    return matched;
}

// The text is kept per thread: ask on the thread that ran the import and before its next one,
// which clears it.
wxString AudioPool::GetImportError() { return t_importError; }
