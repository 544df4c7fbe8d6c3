/*
 * Writes a composition as an AAF compound file with its audio embedded. The source files are
 * checked first, then the template is opened for its two dictionaries and its table of referenced
 * paths. Builder makes the header's object tree in memory, and a Writer puts it into storages
 * beside the copied dictionaries. Everything goes to a temporary file that is renamed over the
 * target only when each step has succeeded. Progress and cancelling run through StepSource and a
 * shared WriteContext.
 */
#include "Interchange/Aaf/AAFWriter.h"

#include "Foundation/Prompts/Progress.h"
#include "Foundation/Text/ProductInfo.h"
#include "Interchange/Aaf/AafModel.h"
#include "Interchange/Aaf/AafStored.h"
#include "Session/Document/AAFComposition.h"
#include "Session/Document/Session.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <wx/filename.h>
#include <wx/intl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Aaf;

namespace {

// The name of a property's storage or stream: the property's name and its id in hex.
std::string Name(const char* property, uint16_t pid)
{
    char text[64];
    snprintf(text, sizeof text, "%s-%x", property, pid);
    return text;
}

// Ids are raw bytes that may hold zeros, so the length is given explicitly instead of ending at
// the first zero.
std::string Key(const MobId& id) { return std::string(reinterpret_cast<const char*>(id.bytes), 32); }
std::string Key(const Auid& id) { return std::string(reinterpret_cast<const char*>(id.bytes), 16); }

Bytes Stamp(const AAFComposition::Timestamp& t)
{
    // The year takes two bytes and the other six fields one each, eight in all; their order is
    // part of the file format.
    return Bytes().I16(t.year).U8(t.month).U8(t.day).U8(t.hour).U8(t.minute).U8(t.second).U8(t.fraction);
}

// A source as it is embedded: the file's size and the WAV header before its samples.
struct Essence {
    uint64_t size = 0;
    std::string summary;
};

// Reads the RIFF header of a WAV file up to its "data" chunk; false when it is none.
bool ReadEssence(const std::string& path, Essence& essence)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    essence.size = uint64_t(info.st_size);
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Only the first 64 KiB are read, so a file whose "data" chunk starts later counts as
    // unreadable.
    std::string head(size_t(std::min<uint64_t>(essence.size, 1 << 16)), '\0');
    const size_t got = fread(head.data(), 1, head.size(), file);
    fclose(file);
    // Cut to what was really read, so the checks below never look at filler bytes.
    head.resize(got);
    if (head.size() < 12 || (head.compare(0, 4, "RIFF") != 0 && head.compare(0, 4, "RF64") != 0)
        || head.compare(8, 4, "WAVE") != 0)
        return false;
    size_t at = 12;
    // Each round needs a whole eight-byte chunk header: a four-letter name and a little-endian
    // size.
    while (at + 8 <= head.size()) {
        const uint32_t size = uint32_t(uint8_t(head[at + 4])) | uint32_t(uint8_t(head[at + 5])) << 8
            | uint32_t(uint8_t(head[at + 6])) << 16 | uint32_t(uint8_t(head[at + 7])) << 24;
        if (head.compare(at, 4, "data") == 0) {
            // The summary ends after the "data" chunk's own header, before the first sample. With
            // a 16-byte "fmt " chunk straight after the RIFF header, the walk goes from 12 to 36
            // and the summary is 44 bytes long.
            essence.summary = head.substr(0, at + 8);
            return true;
        }
        // RIFF pads chunks to an even length: a chunk of 5 bytes is passed in 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

struct WriteContext {
    wxString title;
    // Tells a cancel from a failure, so that Write ends without an error message when the user
    // stopped it.
    bool cancelled = false;
};

// One progress unit per embedded source; false when the user cancelled.
bool StepSource(void* context)
{
    auto* write = static_cast<WriteContext*>(context);
    // A false answer counts as a cancel only while a progress display is active; without one the
    // export goes on.
    if (!StepProgress(1, wxString()) && IsProgressActive()) {
        write->cancelled = true;
        return false;
    }
    return true;
}

// Builds the objects of the header's tree in memory; samples are named by path and size, not
// loaded. It keeps references to the composition and the tags, so both must outlive it. The
// current time is taken once, so every "now" stamp in the file is the same.
class Builder {
public:
    Builder(const AAFComposition& composition, const uint16_t (&tags)[kTagCount])
        : m_composition(composition), m_tags(tags), m_now(AAFComposition::TimestampOf(wxDateTime::UNow()))
    {
    }

    // A weak reference names its target by two things: the tag, which stands for the path to a set
    // of definitions, and the id, which is the key within that set.
    WeakRef Definition(Tag tag, const Auid& id) const { return { m_tags[tag], kDefinitionIdentification, Key(id) }; }

    Aaf::ObjectPtr Component(const char* cls, int64_t length) const
    {
        Aaf::ObjectPtr object = std::make_unique<Aaf::Object>(ClassId(cls));
        object->Weak(kComponentDataDefinition, Definition(kTagDataDefinitions, DataDefSound()));
        object->I64(kComponentLength, length);
        return object;
    }

    Aaf::ObjectPtr SourceClip(int64_t length, const MobId* source, uint32_t slot, int64_t start) const
    {
        Aaf::ObjectPtr clip = Component("SourceClip", length);
        // A null source writes a default MobId, as the file mobs do because nothing lies behind
        // them. The temporary lives until the end of this statement, long enough for its 32 bytes
        // to be copied.
        clip->Data(kSourceReferenceSourceId, std::string(reinterpret_cast<const char*>(source ? source->bytes : MobId().bytes), 32));
        clip->U32(kSourceReferenceSourceMobSlotId, slot);
        clip->I64(kSourceClipStartTime, start);
        return clip;
    }

    // Input and parameter are both optional: a null input leaves out the segment list, and a
    // default id leaves out the parameter. The dissolve of a transition uses neither, gain and pan
    // use both.
    Aaf::ObjectPtr Operation(const Auid& operation, int64_t length, const Auid& parameter, int32_t numerator,
        int32_t denominator, Aaf::ObjectPtr input) const
    {
        Aaf::ObjectPtr group = Component("OperationGroup", length);
        group->Weak(kOperationGroupOperation, Definition(kTagOperationDefinitions, operation));
        if (input) {
            group->Vector(kOperationGroupInputSegments, Name("InputSegments", kOperationGroupInputSegments));
            group->Append(kOperationGroupInputSegments, std::move(input));
        }
        if (!(parameter == Auid())) {
            Aaf::ObjectPtr value = std::make_unique<Aaf::Object>(ClassId("ConstantValue"));
            value->Id(kParameterDefinition, parameter);
            // The value carries its own byte order and type id ahead of the two numbers, so the
            // order of these calls is the layout.
            value->Data(kConstantValueValue,
                Bytes().U8(kLittleEndian).Id(TypeId("Rational")).I32(numerator).I32(denominator));
            group->Vector(kOperationGroupParameters, Name("Parameters", kOperationGroupParameters));
            group->Append(kOperationGroupParameters, std::move(value));
        }
        return group;
    }

    Aaf::ObjectPtr Slot(uint32_t id, const std::string& name, int32_t rate, Aaf::ObjectPtr segment) const
    {
        Aaf::ObjectPtr slot = std::make_unique<Aaf::Object>(ClassId("TimelineMobSlot"));
        slot->U32(kMobSlotSlotId, id);
        if (!name.empty())
            slot->Text(kMobSlotSlotName, name);
        slot->Strong(kMobSlotSegment, Name("Segment", kMobSlotSegment), std::move(segment));
        // The slot id doubles as the track number, so ids should start at 1 and follow the track
        // order.
        slot->U32(kMobSlotPhysicalTrackNumber, id);
        slot->Rational(kTimelineMobSlotEditRate, rate, 1);
        slot->I64(kTimelineMobSlotOrigin, 0);
        return slot;
    }

    Aaf::ObjectPtr Mob(const char* cls, const MobId& id, const std::string& name, const AAFComposition::Timestamp& stamp) const
    {
        Aaf::ObjectPtr mob = std::make_unique<Aaf::Object>(ClassId(cls));
        mob->Data(kMobMobId, Key(id));
        mob->Text(kMobName, name);
        // The slot list is made here, so callers can append slots straight away.
        mob->Vector(kMobSlots, Name("Slots", kMobSlots));
        mob->Data(kMobLastModified, Stamp(m_now));
        mob->Data(kMobCreationTime, Stamp(stamp));
        return mob;
    }

    // The content storage: the mobs of every source, then the composition; the essence of the
    // usable sources.
    Aaf::ObjectPtr Content(const std::string& compositionName, const std::vector<Essence>& essences) const
    {
        Aaf::ObjectPtr content = std::make_unique<Aaf::Object>(ClassId("ContentStorage"));
        content->Set(kContentStorageMobs, Name("Mobs", kContentStorageMobs), kMobMobId, 32);
        content->Set(kContentStorageEssenceData, Name("EssenceData", kContentStorageEssenceData), kEssenceDataMobId, 32);
        // Has one entry per source, in the same order, because clips find their master by source
        // index.
        std::vector<MobId> masters;
        const auto& sources = m_composition.GetSources();
        for (size_t i = 0; i < sources.size(); ++i) {
            const AAFComposition::Source& source = sources[i];
            const std::string name = source.name.c_str();
            // An unusable source still gets its two mobs, with length 0, the current time and no
            // essence. Skipping it would shift the indexes in masters and point later clips at the
            // wrong audio.
            const AAFComposition::Timestamp stamp = source.usable ? source.modified : m_now;
            const int64_t frames = source.usable ? source.frames : 0;

            const MobId fileId = MobId::Random();
            Aaf::ObjectPtr file = Mob("SourceMob", fileId, name, stamp);
            file->Append(kMobSlots, Slot(1, std::string(), source.sampleRate, SourceClip(frames, nullptr, 0, 0)));
            Aaf::ObjectPtr descriptor = std::make_unique<Aaf::Object>(ClassId("WAVEDescriptor"));
            descriptor->Rational(kFileDescriptorSampleRate, source.sampleRate, 1);
            descriptor->I64(kFileDescriptorLength, frames);
            if (source.usable) {
                descriptor->Weak(kFileDescriptorContainerFormat, Definition(kTagContainerDefinitions, ContainerDefAaf()));
                descriptor->Weak(kFileDescriptorCodecDefinition, Definition(kTagCodecDefinitions, CodecDefWave()));
            }
            descriptor->Data(kWaveDescriptorSummary, essences[i].summary);
            file->Strong(kSourceMobEssenceDescription, Name("EssenceDescription", kSourceMobEssenceDescription),
                std::move(descriptor));

            const MobId masterId = MobId::Random();
            Aaf::ObjectPtr master = Mob("MasterMob", masterId, name, stamp);
            // The chain runs from clip to master mob to file mob, each link naming slot 1 of the
            // next.
            master->Append(kMobSlots, Slot(1, std::string(), source.sampleRate, SourceClip(frames, &fileId, 1, 0)));
            masters.push_back(masterId);

            if (source.usable) {
                Aaf::ObjectPtr data = std::make_unique<Aaf::Object>(ClassId("EssenceData"));
                // The essence carries the file mob's id; this is what ties the samples to their
                // description.
                data->Data(kEssenceDataMobId, Key(fileId));
                data->FileStream(kEssenceDataData, Name("Data", kEssenceDataData), source.path.c_str(), essences[i].size);
                content->Append(kContentStorageEssenceData, std::move(data), Key(fileId));
            }
            content->Append(kContentStorageMobs, std::move(file), Key(fileId));
            content->Append(kContentStorageMobs, std::move(master), Key(masterId));
        }

        const MobId compositionId = MobId::Random();
        Aaf::ObjectPtr composition = Mob("CompositionMob", compositionId, compositionName, m_now);
        const auto& tracks = m_composition.GetTracks();
        for (size_t t = 0; t < tracks.size(); ++t) {
            const AAFComposition::Track& track = tracks[t];
            Aaf::ObjectPtr sequence = Component("Sequence", 0);
            sequence->Vector(kSequenceComponents, Name("Components", kSequenceComponents));
            // The position the sequence has reached, in edit units. Clips come sorted, so each one
            // is compared only with this value.
            int64_t at = 0;
            for (const AAFComposition::Clip& clip : m_composition.SortedClips(t)) {
                if (clip.start > at)
                    sequence->Append(kSequenceComponents, Component("Filler", clip.start - at));
                // A clip that starts before the position overlaps the one before it. If that one
                // ends at 1000 and this one starts at 800, the transition is 200 long with its cut
                // point at 100.
                if (clip.start < at) {
                    const int64_t overlap = at - clip.start;
                    Aaf::ObjectPtr transition = Component("Transition", overlap);
                    transition->Strong(kTransitionOperationGroup, Name("OperationGroup", kTransitionOperationGroup),
                        Operation(OperationDefMonoAudioDissolve(), overlap, Auid(), 0, 0, nullptr));
                    transition->I64(kTransitionCutPoint, overlap / 2);
                    sequence->Append(kSequenceComponents, std::move(transition));
                }
                // The clip's source must be a valid index into the composition's sources; it is
                // not checked here.
                Aaf::ObjectPtr source = SourceClip(clip.length, &masters[size_t(clip.source)], 1, clip.offset);
                if (clip.fadeIn > 0)
                    source->I64(kSourceClipFadeInLength, clip.fadeIn).I32(kSourceClipFadeInType, 1);
                if (clip.fadeOut > 0)
                    source->I64(kSourceClipFadeOutLength, clip.fadeOut).I32(kSourceClipFadeOutType, 1);
                // Gain wraps the single clip, so each clip keeps its own value.
                sequence->Append(kSequenceComponents,
                    Operation(OperationDefMonoAudioGain(), clip.length, ParameterDefAmplitude(), clip.gain.numerator,
                        clip.gain.denominator, std::move(source)));
                // Set from the clip's start, not added to the position, so an overlap is counted
                // once: with the numbers above and a length of 500, it becomes 1300. The cast
                // comes first so that the sum is done in 64 bits.
                at = int64_t(clip.start) + clip.length;
            }
            // A closing filler brings the sequence up to the track's length; a track without clips
            // is one filler.
            if (track.length > at) {
                sequence->Append(kSequenceComponents, Component("Filler", track.length - at));
                at = track.length;
            }
            // The sequence was made with length 0, since its length is known only now. The pan
            // operation below takes the same value, so the two agree.
            SetLength(*sequence, at);
            // Pan wraps the whole sequence and so holds for the entire track. Slots of the
            // composition count in its edit rate, those of the sources in their sample rate.
            composition->Append(kMobSlots,
                Slot(uint32_t(t + 1), track.name.c_str(), m_composition.GetEditRate(),
                    Operation(OperationDefMonoAudioPan(), at, ParameterDefPan(), track.pan.numerator,
                        track.pan.denominator, std::move(sequence))));
        }
        content->Append(kContentStorageMobs, std::move(composition), Key(compositionId));
        return content;
    }

    Aaf::ObjectPtr Header(const std::string& compositionName, const std::vector<Essence>& essences) const
    {
        Aaf::ObjectPtr header = std::make_unique<Aaf::Object>(ClassId("Header"));
        header->Data(kHeaderByteOrder, Bytes().U16(0x4949));
        header->Data(kHeaderLastModified, Stamp(m_now));
        header->Strong(kHeaderContent, Name("Content", kHeaderContent), Content(compositionName, essences));
        // The dictionary's storage is the template's, copied beside the header's own.
        header->entries.push_back({ kHeaderDictionary, kStrongReference, Bytes().Text(kDictionaryName).Str() });
        header->Data(kHeaderVersion, Bytes().U8(1).U8(1));
        header->U32(kHeaderObjectModelVersion, 1);
        header->Data(kHeaderEssenceContainers, Bytes().Id(ContainerDefAaf()));
        header->Vector(kHeaderIdentificationList, Name("IdentificationList", kHeaderIdentificationList));

        static constexpr uint8_t kProduct[8] = { 0x8f, 0x2d, 0x51, 0x6b, 0x0e, 0x71, 0x43, 0x9a };
        const ProductVersionNumbers version = GetProductVersionNumbers();
        Aaf::ObjectPtr identification = std::make_unique<Aaf::Object>(ClassId("Identification"));
        identification->Text(kIdentificationCompanyName, "Quillstone Systems");
        identification->Text(kIdentificationProductName, "Quillstone");
        identification->Data(kIdentificationProductVersion, Bytes()
                                                                .U16(uint16_t(version.major))
                                                                .U16(uint16_t(version.minor))
                                                                .U16(uint16_t(version.build))
                                                                .U16(0)
                                                                .U8(1));
        identification->Text(kIdentificationProductVersionString, GetVersionString().c_str());
        identification->Id(kIdentificationProductId, Auid::Guid(0x51c7a3e2, 0x4b6d, 0x4f0e, kProduct));
        identification->Data(kIdentificationDate, Stamp(m_now));
        identification->Text(kIdentificationPlatform, "Linux");
        const MobId generation = MobId::Random();
        Auid generationId;
        // The second half of a fresh 32-byte mob id serves as a random 16-byte id for this export.
        memcpy(generationId.bytes, generation.bytes + 16, 16);
        identification->Id(kIdentificationGenerationAuid, generationId);
        header->Append(kHeaderIdentificationList, std::move(identification));
        return header;
    }

private:
    // Overwrites the length entry that Component has added; an object without that entry stays as
    // it is.
    static void SetLength(Aaf::Object& component, int64_t length)
    {
        for (Aaf::Object::Entry& entry : component.entries)
            if (entry.pid == kComponentLength)
                entry.value = Bytes().I64(length).Str();
    }

    const AAFComposition& m_composition;
    const uint16_t (&m_tags)[kTagCount];
    AAFComposition::Timestamp m_now;
};

// The library reports -1 children for a plain stream, so an empty storage, with 0, still counts as
// one.
bool IsStorage(GsfInput* input) { return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0; }

// The template's fixed storages and the tags of the paths the writer refers to; false when it
// does not read as one.
struct Template {
    GsfInput* memory = nullptr;
    GsfInfile* root = nullptr;
    GsfInfile* metaDictionary = nullptr;
    GsfInfile* dictionary = nullptr;
    std::string referenced;
    uint16_t tags[kTagCount] = {};

    // Every member may still be null when Open stopped halfway. The storages are released before
    // the root, and the root before the memory it reads from.
    ~Template()
    {
        for (GsfInfile* storage : { dictionary, metaDictionary, root })
            if (storage)
                g_object_unref(storage);
        if (memory)
            g_object_unref(memory);
    }

    bool Open(const std::string& bytes)
    {
        if (bytes.empty())
            return false;
        // FALSE leaves the buffer with the caller and makes no copy, so the template's bytes must
        // outlive this object.
        memory = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), gsf_off_t(bytes.size()), FALSE);
        GError* error = nullptr;
        root = gsf_infile_msole_new(memory, &error);
        if (error)
            g_error_free(error);
        if (!root)
            return false;
        std::vector<std::vector<uint16_t>> paths;
        if (!ReadStream(root, "referenced properties", referenced) || !ParseReferencedProperties(referenced, paths))
            return false;
        for (int tag = 0; tag < kTagCount; ++tag) {
            const auto found = std::find(paths.begin(), paths.end(), TagPath(Tag(tag)));
            if (found == paths.end())
                return false;
            // A tag is the position of its path in the stream: the third path has tag 2. Write
            // copies this stream unchanged into the new file, which keeps the positions valid
            // there.
            tags[tag] = uint16_t(found - paths.begin());
        }
        metaDictionary = Storage(kMetaDictionaryName);
        dictionary = Storage(kDictionaryName);
        return metaDictionary && dictionary;
    }

    // A storage of the root whose properties stream parses.
    GsfInfile* Storage(const char* name) const
    {
        // The caller gets the reference to the child; on failure it is given back here.
        GsfInput* child = gsf_infile_child_by_name(root, name);
        if (!child)
            return nullptr;
        std::string properties;
        std::vector<Aaf::Object::Entry> entries;
        if (!IsStorage(child) || !ReadStream(GSF_INFILE(child), "properties", properties)
            || !ParseProperties(properties, entries)) {
            g_object_unref(child);
            return nullptr;
        }
        return GSF_INFILE(child);
    }
};

bool Close(GsfOutput* output, bool ok)
{
    // The close comes first in the expression, so the output is closed even after an earlier
    // failure, and a failing close turns success into failure.
    ok = gsf_output_close(output) && ok;
    g_object_unref(output);
    return ok;
}

bool Fail(const wxString& message)
{
    ProgressError(message);
    return false;
}

} // namespace

// Returns true only when the whole file stands at the path. On failure or cancel an existing file
// there stays as it was, because only the final rename touches it.
bool AAFWriter::Write(const wxString& path, const std::string& templ, const AAFComposition& composition,
    const UString& title)
{
    const wxFileName target(path);
    const std::string targetPath = path.utf8_string();

    // Every embedded file is looked at before anything is written.
    const auto& sources = composition.GetSources();
    // Runs parallel to the sources; entries of unusable ones stay empty and are still looked up by
    // index.
    std::vector<Essence> essences(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].usable)
            continue;
        const wxString file = wxString::FromUTF8(sources[i].path.c_str());
        if (!ReadEssence(sources[i].path.c_str(), essences[i]))
            return Fail(wxString::Format(_("The audio file \"%s\" could not be read as a WAV file."), file));
        if (essences[i].size > kMaxStreamSize)
            return Fail(wxString::Format(_("The audio file \"%s\" is too large to be embedded in an AAF file (2 GB at most)."), file));
    }

    Template fixed;
    if (!fixed.Open(templ))
        return Fail(_("The AAF template could not be read."));

    // A hidden temporary file beside the target (one file system for the rename), renamed over
    // it once whole, with the permissions a new file gets.
    const size_t slash = targetPath.rfind('/');
    // "/music/mix.aaf" gives "/music/.mix.aaf.XXXXXX"; without a slash the folder is empty and the
    // file goes into the current directory.
    const std::string folder = slash == std::string::npos ? std::string() : targetPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    // Replaces the X's within the string itself, so from here on temporary holds the real name.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return Fail(wxString::Format(_("\"%s\" could not be written."), path));
    // The mask can only be read by setting it, so it is put back at once. A temporary file starts
    // as 0600; with a mask of 022 the next call makes it 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* stream = fdopen(fd, "wb");
    // Once this has succeeded the stream owns the descriptor; until then it must be closed by
    // hand.
    if (!stream) {
        close(fd);
        unlink(temporary.c_str());
        return Fail(wxString::Format(_("\"%s\" could not be written."), path));
    }
    // FALSE means the stream is not kept open: closing the sink closes it too.
    GsfOutput* sink = gsf_output_stdio_new_FILE(temporary.c_str(), stream, FALSE);
    GsfOutfile* root = gsf_outfile_msole_new_full(sink, 512, 64);
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), FileKind().bytes);

    WriteContext context;
    context.title = title.ToWxString();
    BeginProgress(int(sources.size()), context.title);
    StepProgress(0, context.title);
    bool ok = true;
    // The progress counts every source, but the writer steps only for embedded ones, so the units
    // of the unusable sources are used up here.
    for (const AAFComposition::Source& source : sources)
        if (!source.usable && ok)
            ok = StepSource(&context);

    Writer writer(root, &StepSource, &context);
    if (ok) {
        Aaf::Object rootObject(FileKind());
        // The two entries are added by hand because their storages are made in separate steps
        // below. The names must match those used there.
        rootObject.entries.push_back({ kRootMetaDictionary, kStrongReference, Bytes().Text(kMetaDictionaryName).Str() });
        rootObject.entries.push_back({ kRootHeader, kStrongReference, Bytes().Text(Name("Header", kRootHeader)).Str() });
        ok = Writer::WriteStream(root, "properties", PropertiesStream(rootObject.entries))
            && Writer::WriteStream(root, "referenced properties", fixed.referenced);
    }
    if (ok) {
        Auid classId;
        gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(fixed.metaDictionary), classId.bytes);
        GsfOutfile* meta = Writer::NewStorage(root, kMetaDictionaryName, classId);
        // The copy is an argument of Close, so it runs first and the storage is closed whatever
        // its result.
        ok = meta && Close(GSF_OUTPUT(meta), writer.CopyTree(fixed.metaDictionary, meta));
    }
    if (ok) {
        Builder builder(composition, fixed.tags);
        // The composition is named after the file, without folder and extension: "mix.aaf" gives
        // "mix".
        Aaf::ObjectPtr header = builder.Header(target.GetName().utf8_string(), essences);
        GsfOutfile* storage = Writer::NewStorage(root, Name("Header", kRootHeader), header->ClassId());
        ok = storage != nullptr;
        if (ok) {
            Auid classId;
            gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(fixed.dictionary), classId.bytes);
            // The dictionary belongs inside the header's storage, under the name that the header's
            // own entry refers to.
            GsfOutfile* dictionary = Writer::NewStorage(storage, kDictionaryName, classId);
            ok = dictionary && Close(GSF_OUTPUT(dictionary), writer.CopyTree(fixed.dictionary, dictionary));
            ok = ok && writer.WriteObject(storage, *header);
            ok = Close(GSF_OUTPUT(storage), ok);
        }
    }
    // Storages are closed from the inside out, the root last, as closing it completes the compound
    // file.
    ok = Close(GSF_OUTPUT(root), ok);
    // Closing the root may already have closed the sink, so this is asked first.
    if (!gsf_output_is_closed(sink))
        ok = gsf_output_close(sink) && ok;
    g_object_unref(sink);
    // The stdio output closed the stream. The header's class id field holds the file kind too,
    // as readers that tell AAF from other compound files expect; then the data reach the disk
    // before the rename.
    if (ok) {
        const int check = open(temporary.c_str(), O_WRONLY);
        // The class id field takes bytes 8 to 23 of the compound file's header, right after its
        // eight-byte signature.
        ok = check >= 0 && pwrite(check, FileKind().bytes, 16, 8) == 16 && fsync(check) == 0;
        if (check >= 0)
            ok = close(check) == 0 && ok;
    }
    ok = ok && rename(temporary.c_str(), targetPath.c_str()) == 0;
    // Also reached when the rename itself failed, so no temporary file is left behind.
    if (!ok)
        unlink(temporary.c_str());
    EndProgress(false);
    // A cancel is the user's own choice and ends quietly; for other failures the writer's reason
    // is added when it has one.
    if (!ok && !context.cancelled) {
        wxString message = wxString::Format(_("\"%s\" could not be written."), path);
        if (!writer.Error().empty())
            message += " (" + wxString::FromUTF8(writer.Error()) + ")";
        return Fail(message);
    }
    return ok;
}

namespace {
// Static initialisation puts the writer into the export hooks, and the comma expression only
// supplies a value for the constant. Write must keep the signature that the hook expects.
const bool s_installed = (GetAafExportHooks().Write = &AAFWriter::Write, true);
} // namespace
