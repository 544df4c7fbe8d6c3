#include "Session/Tracks/Region.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "Session/Document/SessionXml.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Transcription/Transcription.h"
#include "Session/Tracks/VRegion.h"

#include <wx/filename.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int32_t ClampTime(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A time computed in doubles, truncated toward zero and clamped; not-a-number gives 0.
int32_t TruncTime(double value)
{
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

class RegionTypeImpl : public ObjectTypeImpl {
public:
    RegionTypeImpl()
        : ObjectTypeImpl(UString("Region"), GetObjectType())
    {
        SetFlags(kCloneThroughType);
    }
    N::Property* CreateInstance() const override { return new Region(0, static_cast<AudioFile*>(nullptr), 0); }
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        auto* region = dynamic_cast<const Region*>(value);
        return region ? region->Clone(false) : nullptr;
    }
};

const UString& RevisionName()
{
    static const UString name("Revision");
    return name;
}

UString TextOf(std::string_view text)
{
    return UString(text.data(), text.size());
}

bool IsSetFalse(const N::Element* element, const UString& name)
{
    const N::Property* local = element->GetLocalValue(name);
    return local && !N::Property::ToBool(local);
}

// The name of a region made on a file: the path's base name without a trailing caret.
UString NameFromPath(const UString& path)
{
    wxString name = wxFileName(path.ToWxString()).GetName();
    if (!name.empty() && name.Last() == '^')
        name.RemoveLast();
    return UString(name).Trimmed(2);
}

} // namespace

N::PropertyType* GetRegionType()
{
    static N::PropertyType* type = new RegionTypeImpl;
    return type;
}

N::FlagsTypeImpl* GetRegionFlagsType()
{
    static N::FlagsTypeImpl* type = N::FlagsTypeImpl::Create("RegionFlags",
        { { "Effects", kRegionEffects }, { "Reverse", kRegionReverse }, { "Tape", kRegionTape },
            { "Grouped", kRegionGrouped }, { "Record", kRegionRecord } });
    return type;
}

namespace {
const bool s_regionTypesRegistered = (GetRegionType(), GetRegionFlagsType(), true);

// The declared properties of the Region type, made once by the first region.
void RegisterRegionProperties()
{
    N::PropertyType* type = GetRegionType();
    N::Property noGain(0.0);
    new N::PropertyDescriptor(type, "ClipGain", &noGain);
    new N::PropertyDescriptor(type, "IsMusic", N::GetBooleanType());
    new N::PropertyDescriptor(type, "Flags", static_cast<const N::PropertyType*>(GetRegionFlagsType()));
    Time zero(0);
    new N::PropertyDescriptor(type, "Length", &zero);
    new N::PropertyDescriptor(type, "Start", &zero);
    new N::PropertyDescriptor(type, "StartOffset", &zero);
    new N::PropertyDescriptor(type, "UseTranscription", N::GetTrue());
}
} // namespace

namespace RegionNames {
#define QS_REGION_NAME(function, text)                                                                                 \
    const UString& function()                                                                                          \
    {                                                                                                                  \
        static const UString name(text);                                                                               \
        return name;                                                                                                   \
    }
QS_REGION_NAME(Length, "Length")
QS_REGION_NAME(Colour, "Colour")
QS_REGION_NAME(Flags, "Flags")
QS_REGION_NAME(IsMusic, "IsMusic")
QS_REGION_NAME(UseTranscription, "UseTranscription")
QS_REGION_NAME(WaveBrush, "WaveBrush")
#undef QS_REGION_NAME
} // namespace RegionNames

RegionHooks& GetRegionHooks()
{
    static RegionHooks hooks;
    return hooks;
}

bool& TranscriptsChanged()
{
    static bool changed = false;
    return changed;
}

double SnapGain(double dB)
{
    // A level that is no number (a damaged file) would silence or blow up the mix.
    if (!std::isfinite(dB))
        return 0.0;
    return std::fabs(dB) < 0.1 ? 0.0 : dB;
}

// ---------------------------------------------------------------------------------------------
// Fade

Fade::Fade(int start, int length, double gain)
    : Property(nullptr, 0)
    , m_start(start)
    , m_length(length)
    , m_gain(gain)
{
}

bool Fade::Save(wxXmlNode* element) const
{
    CLocaleScope scope;
    if (m_start != 0)
        element->AddAttribute("Start", FormatMilliseconds(m_start));
    if (m_length != 0)
        element->AddAttribute("Length", FormatMilliseconds(m_length));
    if (m_gain != 0) {
        // One decimal, rounded half away from zero.
        const double tenths = std::trunc(m_gain * 10 + (m_gain < 0 ? -0.5 : 0.5));
        element->AddAttribute("Gain", wxString::Format("%g", tenths * 0.1));
    }
    return true;
}

template <class Source>
void Fade::Read(const Source& element)
{
    m_start = ParseMillisecondsUtf8(element.Get("Start"));
    m_length = ParseMillisecondsUtf8(element.Get("Length"));
    if (const auto gain = element.Find("Gain"))
        m_gain = SnapGain(ParseDoubleUtf8(*gain));
}

bool Fade::Load(const wxXmlNode* element)
{
    Read(SessionXml::WxSource(element));
    return true;
}

bool Fade::Load(const SessionXml::Element* element)
{
    Read(SessionXml::CompactSource(element));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Construction

void Region::Init()
{
    static const bool registered = (RegisterRegionProperties(), true);
    (void)registered;
}

Region::Region(int track, AudioFile* file, int start, const N::PropertyType* type)
    : Object(UString(), 0, type ? type : GetRegionType())
    , m_track(track)
    , m_start(start)
{
    Init();
    if (!file)
        return;
    file->AddRef();
    m_file = file;
    const int length = file->GetLength();
    m_length = length;
    SetSourceLength(length);
    Time value(length);
    SetValue(RegionNames::Length(), &value);
    SetName(NameFromPath(file->GetName()));
    DeriveCuePoints(dynamic_cast<CuePoints*>(file->GetCuePoints()));
    if (file->GetLocalValue(GetTranscriptionPropertyName()))
        TranscriptsChanged() = true;
}

Region::Region(int track, const UString& name, int length, int start, const N::PropertyType* type)
    : Object(name, length, type ? type : GetRegionType())
    , m_track(track)
    , m_start(start)
    , m_length(length)
{
    Init();
    Time value(length);
    SetValue(RegionNames::Length(), &value);
}

Region::Region(int track, const wxXmlNode* element)
    : Region(track, static_cast<AudioFile*>(nullptr), 0)
{
    if (element)
        Region::Load(element);
}

Region::Region(int track, const SessionXml::Element* element)
    : Region(track, static_cast<AudioFile*>(nullptr), 0)
{
    if (element)
        Region::Load(element);
}

Region::Region(const Region& other)
    : Region(other, other.GetType())
{
}

Region::Region(const Region& other, const N::PropertyType* type)
    : Object(other.GetName(), other.GetSourceLength(), type)
    , m_file(other.m_file)
    , m_track(other.m_track)
    , m_start(other.m_start)
    , m_length(other.m_length)
    , m_offset(other.m_offset)
    , m_fadeIn(other.m_fadeIn)
    , m_fadeOut(other.m_fadeOut)
    , m_gain(other.m_gain)
    , m_clipGain(other.m_clipGain)
    , m_muted(other.m_muted)
    , m_loudness(other.m_loudness)
    , m_dynamics(other.m_dynamics)
    , m_ratio(other.m_ratio)
    , m_subRegionRatio(other.m_subRegionRatio)
{
    Init();
    SetId(other.GetId());
    if (m_file)
        m_file->AddRef();
    Time value(m_length);
    SetValue(RegionNames::Length(), &value);
    m_envelope = other.CopyEnvelope();
    DeriveCuePoints(other.m_cuePoints);
    if (other.GetLocalValue(RegionNames::Colour()))
        SetColour(other.GetColour());
    for (const UString* name : { &RegionNames::IsMusic(), &RegionNames::UseTranscription() })
        if (const N::Property* local = other.GetLocalValue(*name))
            SetValue(*name, local);
}

WaveRegion::Shape Region::GetWaveShape() const
{
    Shape shape;
    shape.file = m_file;
    shape.start = m_start;
    shape.length = m_length;
    shape.offset = m_offset;
    shape.fadeIn = m_fadeIn;
    shape.fadeOut = m_fadeOut;
    shape.gain = m_gain;
    shape.clipGain = m_clipGain;
    shape.ratio = m_ratio;
    return shape;
}

WaveRegion::GainPoint Region::GetWaveEnvelopePoint(size_t index) const
{
    GainPoint point;
    if (m_envelope && index < m_envelope->size()) {
        const Fade* fade = (*m_envelope)[index].get();
        point.start = fade->GetStart();
        point.length = fade->GetLength();
        point.gain = fade->GetGain();
    }
    return point;
}

Region::~Region()
{
    if (m_file)
        m_file->Release();
    if (m_cuePoints)
        m_cuePoints->Release();
    if (m_transcript)
        m_transcript->Release();
    if (m_effects)
        m_effects->Release();
    DeleteEnvelope();
}

Region& Region::operator=(const Region& other)
{
    if (&other == this)
        return *this;
    // The name and its "Name" mirror go together, so that an undone rename shows again.
    SetName(other.GetName());
    m_track = other.m_track;
    const bool sameFile = m_file == other.m_file;
    SetFile(other.m_file);
    m_start = other.m_start;
    StoreLength(other.m_length);
    m_offset = other.m_offset;
    m_fadeIn = other.m_fadeIn;
    m_fadeOut = other.m_fadeOut;
    m_gain = other.m_gain;
    m_clipGain = other.m_clipGain;
    m_muted = other.m_muted;
    m_loudness = other.m_loudness;
    m_dynamics = other.m_dynamics;
    m_ratio = other.m_ratio;
    m_subRegionRatio = other.m_subRegionRatio;
    DeleteEnvelope();
    m_envelope = other.CopyEnvelope();
    if (other.GetLocalValue(RegionNames::Colour()))
        SetColour(other.GetColour());
    else
        SetValue(RegionNames::Colour(), N::GetNull());
    // The own cue points are placed again for the new span; after a change of file they are
    // derived from the new file's list instead, so that they never show another file's points.
    if (sameFile)
        PlaceCuePoints();
    else
        DeriveCuePoints(m_file ? dynamic_cast<CuePoints*>(m_file->GetCuePoints()) : nullptr);
    for (const UString* name : { &RegionNames::IsMusic(), &RegionNames::UseTranscription() }) {
        // Only the other's own value: a default read back would be stored as the region's own
        // and written to the session file.
        const N::Property* value = other.GetLocalValue(*name);
        if (!value || value->GetType() == N::GetTypeType())
            SetValue(*name, N::GetNull());
        else
            SetValue(*name, value);
    }
    InvalidateTranscription();
    return *this;
}

Region* Region::Clone(bool) const
{
    return new Region(*this);
}

bool Region::IsEqual(const Region& other) const
{
    if (GetName() != other.GetName() || m_track != other.m_track || m_file != other.m_file
        || m_start != other.m_start || m_length != other.m_length || m_offset != other.m_offset
        || m_fadeIn != other.m_fadeIn || m_fadeOut != other.m_fadeOut || m_gain != other.m_gain
        || m_muted != other.m_muted)
        return false;
    if (!m_envelope || !other.m_envelope)
        return !m_envelope && !other.m_envelope;
    if (m_envelope->size() != other.m_envelope->size())
        return false;
    for (size_t i = 0; i < m_envelope->size(); ++i) {
        const Fade& a = *(*m_envelope)[i];
        const Fade& b = *(*other.m_envelope)[i];
        if (a.GetStart() != b.GetStart() || a.GetLength() != b.GetLength() || a.GetGain() != b.GetGain())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fields

void Region::SetFile(AudioFile* file)
{
    if (file == m_file)
        return;
    if (file)
        file->AddRef();
    if (m_file)
        m_file->Release();
    m_file = file;
}

void Region::SetStart(int start)
{
    m_start = start;
    PlaceCuePoints();
}

void Region::StoreLength(int length)
{
    m_length = length;
    Time value(length);
    SetValue(RegionNames::Length(), &value);
}

void Region::SetLength(int length)
{
    if (GetSourceLength() == 0)
        SetSourceLength(length);
    const int old = m_length;
    StoreLength(length);
    if (length <= old && m_envelope) {
        const int64_t limit = int64_t(length) - m_fadeOut;
        auto& points = *m_envelope;
        points.erase(std::remove_if(points.begin(), points.end(),
                         [limit](const N::Ref<Fade>& point) { return point->GetEnd() > limit; }),
            points.end());
        if (points.empty())
            DeleteEnvelope();
    }
    m_fadeIn = std::min(m_fadeIn, length);
    m_fadeOut = std::min(m_fadeOut, length);
    if (m_cuePoints && !m_recording)
        PlaceCuePoints();
    InvalidateTranscription();
}

void Region::SetOffset(int offset, bool moveEnvelope)
{
    const int newOffset = std::max(offset, 0);
    const int64_t delta = int64_t(m_offset) - newOffset;
    m_offset = newOffset;
    if (moveEnvelope && m_envelope) {
        auto& points = *m_envelope;
        for (size_t i = 0; i < points.size();) {
            Fade& point = *points[i];
            const int64_t start = point.GetStart() + delta;
            if (start < m_fadeIn) {
                // The part of the ramp that still lies after the fade-in.
                const int64_t rest = start - m_fadeIn + point.GetLength();
                if (rest < 0) {
                    m_gain = SnapGain(point.GetGain());
                    points.erase(points.begin() + ptrdiff_t(i));
                    continue;
                }
                point.SetStart(m_fadeIn);
                point.SetLength(ClampTime(rest));
            } else {
                point.SetStart(ClampTime(start));
            }
            ++i;
        }
        if (points.empty())
            DeleteEnvelope();
    }
    PlaceCuePoints();
    InvalidateTranscription();
}

void Region::SetGain(bool shiftEnvelope, double dB)
{
    const double delta = dB - m_gain;
    m_gain = SnapGain(dB);
    if (shiftEnvelope && m_envelope)
        for (auto& point : *m_envelope)
            point->SetGain(SnapGain(point->GetGain() + delta));
}

void Region::SetRecording(bool on)
{
    m_recording = on;
    if (on) {
        SetFlags(kRegionRecord);
    } else {
        SetFlags(0);
        if (m_file)
            SetSourceLength(m_file->GetLength(true));
    }
}

void Region::SetRatio(bool rescale, double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0.1)
        return;
    if (rescale) {
        ScaleTimes(1 / m_ratio);
        ScaleTimes(ratio);
    }
    m_ratio = ratio;
    PlaceCuePoints();
}

void Region::ScaleTimes(double factor)
{
    auto rounded = [factor](int value) { return TruncTime(value * factor + 0.5); };
    StoreLength(rounded(m_length));
    m_offset = rounded(m_offset);
    m_fadeIn = rounded(m_fadeIn);
    m_fadeOut = rounded(m_fadeOut);
    if (m_envelope)
        for (auto& point : *m_envelope) {
            point->SetStart(TruncTime(point->GetStart() * factor));
            point->SetLength(TruncTime(point->GetLength() * factor));
        }
}

int Region::StretchSourceLength() const
{
    return TruncTime(GetSourceLength() * m_ratio);
}

int Region::GetStretchedLength()
{
    if (m_file) {
        const int fileLength = m_file->GetLength();
        if (fileLength != 0 && fileLength != GetSourceLength())
            SetSourceLength(fileLength);
    }
    return StretchSourceLength();
}

double Region::GetFileTime(int64_t time) const
{
    return double(int64_t(m_offset) + (time - int64_t(m_start))) / m_ratio;
}

int Region::GetColour() const
{
    return N::Property::ToInt(GetValue(RegionNames::Colour()));
}

void Region::SetColour(int colour)
{
    N::Property value(colour);
    SetValue(RegionNames::Colour(), &value);
}

uint32_t Region::GetFlags() const
{
    return uint32_t(N::Property::ToInt(GetLocalValue(RegionNames::Flags())));
}

void Region::SetFlags(uint32_t bits)
{
    if (bits == 0) {
        SetValue(RegionNames::Flags(), N::GetNull());
        return;
    }
    N::Property value(static_cast<int>(bits));
    SetValue(RegionNames::Flags(), &value);
}

void Region::ChangeFlags(uint32_t bits, bool on)
{
    const uint32_t current = GetFlags();
    SetFlags(on ? current | bits : current & ~bits);
}

bool Region::HasFlag(uint32_t bits) const
{
    return GetLocalValue(RegionNames::Flags()) && (GetFlags() & bits) != 0;
}

// ---------------------------------------------------------------------------------------------
// Cue points, effects, brush

void Region::PlaceCuePoints()
{
    if (m_cuePoints)
        m_cuePoints->Place(m_start, m_offset, m_length, m_ratio);
}

void Region::DeriveCuePoints(CuePoints* source)
{
    if (m_cuePoints) {
        m_cuePoints->Release();
        m_cuePoints = nullptr;
    }
    if (!source)
        return;
    m_cuePoints = new CuePoints(source);
    PlaceCuePoints();
}

void Region::SetCuePoints(CuePoints* cues, bool take)
{
    if (take && cues) {
        if (m_cuePoints)
            m_cuePoints->Release();
        m_cuePoints = cues;
        return;
    }
    DeriveCuePoints(cues);
}

void Region::SetEffects(PluginCollection* effects)
{
    if (effects == m_effects)
        return;
    if (effects)
        effects->AddRef();
    if (m_effects)
        m_effects->Release();
    m_effects = effects;
}

N::Element* Region::InvalidateWaveBrush()
{
    auto* brush = dynamic_cast<N::Element*>(GetLocalValue(RegionNames::WaveBrush()));
    if (brush && GetRegionHooks().ResetWaveBrush)
        GetRegionHooks().ResetWaveBrush(brush);
    return brush;
}

// ---------------------------------------------------------------------------------------------
// Transcripts

bool Region::HasTranscription() const
{
    return m_transcript || (m_file && m_file->GetLocalValue(GetTranscriptionPropertyName()));
}

Transcription* Region::GetTranscription()
{
    Transcription* fileTranscript = nullptr;
    if (m_file)
        fileTranscript = dynamic_cast<Transcription*>(m_file->GetLocalValue(GetTranscriptionPropertyName()));
    if (IsSetFalse(this, RegionNames::UseTranscription()) || HasFlag(kRegionReverse))
        return nullptr;
    if (!fileTranscript)
        return nullptr;

    int revision = N::Property::ToInt(fileTranscript->GetValue(RevisionName()));
    if (revision == 0)
        revision = 1;
    if (m_transcript && N::Property::ToInt(m_transcript->GetLocalValue(RevisionName())) == revision)
        return m_transcript;
    if (!m_transcript || m_transcript->GetSource() != fileTranscript)
        SetOwnTranscript(new Transcription(fileTranscript));
    N::Property value(revision);
    m_transcript->SetValue(RevisionName(), &value);
    m_transcript->Extract(TruncTime(m_offset / m_ratio), TruncTime(m_length / m_ratio));
    return m_transcript;
}

void Region::SetOwnTranscript(Transcription* transcript)
{
    if (m_transcript && m_transcript != transcript)
        m_transcript->Release();
    m_transcript = transcript;
}

void Region::InvalidateTranscription()
{
    if (m_transcript) {
        m_transcript->SetValue(RevisionName(), N::GetNull());
        TranscriptsChanged() = true;
    } else if (m_file && m_file->GetLocalValue(GetTranscriptionPropertyName())) {
        TranscriptsChanged() = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Gain envelope

void Region::DeleteEnvelope()
{
    delete m_envelope;
    m_envelope = nullptr;
}

Fade* Region::AddEnvelopePoint(int t, int len, int ref)
{
    if (int64_t(t) > int64_t(m_length) - m_fadeOut)
        return nullptr;
    const int64_t spanEnd = int64_t(t) + len;
    Fade* governing = nullptr;
    long previous = -1;
    long following = -1;
    if (!m_envelope) {
        m_envelope = new FadeList;
    } else {
        auto& points = *m_envelope;
        const long count = long(points.size());
        bool touching = false;
        for (long i = 0; i < count; ++i) {
            Fade* p = points[size_t(i)].get();
            if (!governing && p->GetEnd() < ref && (i == count - 1 || points[size_t(i) + 1]->GetStart() >= ref))
                governing = p;
            if (p->GetStart() == t)
                return governing;
            if (p->GetEnd() <= t) {
                previous = i;
                continue;
            }
            if (spanEnd < p->GetStart()) {
                following = i;
                break;
            }
            if (spanEnd == p->GetStart()) {
                touching = true;
                continue;
            }
            // The new span overlaps p.
            if (p->GetStart() > ref || previous >= 0)
                return governing;
            return p;
        }
        if (previous >= 0 && points[size_t(previous)]->GetStart() > ref)
            return governing;
        // The point has to fit exactly between its neighbours. A point that ends where a later
        // one starts, with nothing after that, would be appended behind it: refused too.
        if (previous >= 0 && (following >= 0 ? previous + 1 != following : previous != count - 1))
            return governing;
        if (following >= 0 && following - 1 != previous)
            return governing;
        if (touching && following < 0)
            return governing;
    }

    auto& points = *m_envelope;
    Fade* before = previous >= 0 ? points[size_t(previous)].get() : nullptr;
    const double level = before ? before->GetGain() : m_gain;
    auto* point = new Fade(t, len, level);
    const size_t at = following >= 0 ? size_t(following) : points.size();
    points.insert(points.begin() + ptrdiff_t(at), N::Ref<Fade>(point));
    if (t < ref && int64_t(ref) < spanEnd) {
        // A reference inside the span makes two ramps around a plateau the caller then raises
        // or lowers; the second returns to the level before.
        const int ramp = std::min(len / 6, 2500);
        point->SetLength(ramp);
        points.insert(points.begin() + ptrdiff_t(at) + 1, N::Ref<Fade>(new Fade(ClampTime(spanEnd - ramp), ramp, level)));
    }
    InvalidateWaveBrush();
    return ref > t ? point : before;
}

Fade* Region::AddEnvelopePointWithGain(int t, int len, double dB)
{
    Fade* point = AddEnvelopePoint(t, len, m_length);
    if (point)
        point->SetGain(SnapGain(dB));
    return point;
}

bool Region::RemoveEnvelopePoint(Fade* point)
{
    if (!m_envelope || !point)
        return false;
    auto& points = *m_envelope;
    auto it = std::find_if(points.begin(), points.end(), [point](const N::Ref<Fade>& p) { return p.get() == point; });
    if (it == points.end())
        return false;
    const double level = it == points.begin() ? m_gain : (*(it - 1))->GetGain();
    it = points.erase(it);
    // A following ramp to the level that already holds would do nothing.
    if (it != points.end() && (*it)->GetGain() == level)
        points.erase(it);
    if (points.empty())
        DeleteEnvelope();
    return true;
}

bool Region::RemoveEnvelopeRange(int start, int length)
{
    if (!m_envelope)
        return false;
    if (start == 0 && length == m_length) {
        DeleteEnvelope();
        return true;
    }
    // A part of the region: the points lying wholly inside it go.
    auto& points = *m_envelope;
    const int64_t end = int64_t(start) + length;
    const size_t before = points.size();
    points.erase(std::remove_if(points.begin(), points.end(),
                     [start, end](const N::Ref<Fade>& p) { return p->GetStart() >= start && p->GetEnd() <= end; }),
        points.end());
    const bool removed = points.size() != before;
    if (points.empty())
        DeleteEnvelope();
    return removed;
}

Region::FadeList* Region::CopyEnvelope() const
{
    if (!m_envelope)
        return nullptr;
    auto* copy = new FadeList;
    copy->reserve(m_envelope->size());
    for (const auto& point : *m_envelope)
        copy->emplace_back(new Fade(point->GetStart(), point->GetLength(), point->GetGain()));
    return copy;
}

// ---------------------------------------------------------------------------------------------
// XML form

bool Region::Save(wxXmlNode* element, bool writeTrack, wxXmlNode* preceding)
{
    if (!element)
        return false;
    CLocaleScope scope;
    auto add = [element](const char* name, const wxString& value) { element->AddAttribute(name, value); };
    if (m_file)
        add("Ref", wxString::Format("%d", m_file->GetId()));
    if (GetId() != 0)
        add("Id", wxString::Format("%d", GetId()));
    if (writeTrack)
        add("Track", wxString::Format("%d", m_track));
    if (!GetName().IsEmpty())
        add("Name", GetName().ToWxString());
    if (m_start != 0)
        add("Start", FormatMilliseconds(m_start));
    if (m_length != 0)
        add("Length", FormatMilliseconds(m_length));
    if (m_offset > 0)
        add("Offset", FormatMilliseconds(m_offset));
    if (m_fadeIn > 0)
        add("FadeIn", FormatMilliseconds(m_fadeIn));
    if (m_fadeOut > 0)
        add("FadeOut", FormatMilliseconds(m_fadeOut));
    if (m_gain != 0)
        add("Gain", wxString::Format("%.1f", m_gain));
    if (m_clipGain != 0)
        add("ClipGain", wxString::Format("%.1f", m_clipGain));
    if (m_ratio != 1.0)
        add("Ratio", wxString::Format("%.5g", m_ratio));
    if (m_muted)
        add("Muted", "True");
    if (const int colour = GetColour())
        add("Colour", wxString::Format("%d", colour));
    if (m_loudness != 0)
        add("Leq", m_loudness == kLoudnessUnmeasured ? wxString("-") : wxString::Format("%3.1f", double(m_loudness)));
    if (m_dynamics > 0.1f)
        add("Dyn", wxString::Format("%3.2f", double(m_dynamics)));
    for (const UString* name : { &RegionNames::Flags(), &RegionNames::IsMusic(), &RegionNames::UseTranscription() })
        if (const N::Property* local = GetLocalValue(*name)) {
            const UString text = N::Property::ToString(local);
            if (!text.IsEmpty())
                add(name->c_str(), text.ToWxString());
        }

    if (m_envelope) {
        wxXmlNode* previous = preceding;
        for (const auto& point : *m_envelope) {
            auto* child = new wxXmlNode(wxXML_ELEMENT_NODE, "Fade");
            if (previous)
                element->InsertChildAfter(child, previous);
            else if (element->GetChildren())
                element->InsertChild(child, element->GetChildren());
            else
                element->AddChild(child);
            point->Save(child);
            previous = child;
        }
    }
    if (m_effects && m_effects->GetCount() > 0) {
        m_effects->StoreStates();
        N::Element::ToXmlNode(element, m_effects);
    }
    return true;
}

bool Region::Load(const wxXmlNode* element)
{
    return element && Read(SessionXml::WxSource(element));
}

bool Region::Load(const SessionXml::Element* element)
{
    return element && Read(SessionXml::CompactSource(element));
}

template <class Source>
bool Region::Read(const Source& element)
{
    // The file's cue points are derived once the span is read: placing them is the costly part
    // of reading a region, and each placement replaces the one before.
    bool derive = false;
    CuePoints* cues = nullptr;
    if (const auto ref = element.Find("Ref")) {
        AudioFile* file = AudioPool::Get()->FindById(ParseIntegerUtf8(*ref));
        SetFile(file);
        if (file) {
            SetSourceLength(file->GetLength());
            DeriveCuePoints(nullptr);
            derive = true;
            cues = dynamic_cast<CuePoints*>(file->GetCuePoints());
        }
    }
    SetId(ParseIntegerUtf8(element.Get("Id")));
    if (const auto name = element.Find("Name"))
        SetName(TextOf(*name).Trimmed(2));
    SetLength(ParseMillisecondsUtf8(element.Get("Length")));
    SetStart(ParseMillisecondsUtf8(element.Get("Start")));
    SetOffset(ParseMillisecondsUtf8(element.Get("Offset")), true);
    if (derive)
        DeriveCuePoints(cues);
    m_fadeIn = ParseMillisecondsUtf8(element.Get("FadeIn"));
    m_fadeOut = ParseMillisecondsUtf8(element.Get("FadeOut"));
    if (const auto gain = element.Find("Gain"))
        m_gain = SnapGain(ParseDoubleUtf8(*gain));
    if (const auto text = element.Find("ClipGain")) {
        const double clipGain = ParseDoubleUtf8(*text);
        if (std::isfinite(clipGain))
            m_clipGain = clipGain;
    }
    if (const auto ratio = element.Find("Ratio"))
        SetRatio(false, ParseDoubleUtf8(*ratio));
    m_muted = element.Get("Muted") == "True";
    if (const auto flags = element.Find("Flags")) {
        N::Property value { TextOf(*flags) };
        SetValue(RegionNames::Flags(), &value);
    }
    if (const auto track = element.Find("Track"))
        m_track = ParseIntegerUtf8(*track);
    if (m_length == -1)
        SetLength(GetSourceLength());
    if (const auto colour = element.Find("Colour"))
        SetColour(ParseIntegerUtf8(*colour));
    for (const UString* name : { &RegionNames::IsMusic(), &RegionNames::UseTranscription() })
        if (const auto text = element.Find(name->c_str())) {
            N::Property value { TextOf(*text) };
            SetValue(*name, &value);
        }

    element.ForEachChild([this](const auto& child) {
        if (child.NameIs("Fade")) {
            if (!m_envelope)
                m_envelope = new FadeList;
            auto* point = new Fade(0, 0, 0);
            point->Load(child.Raw());
            m_envelope->emplace_back(point);
        } else if (child.NameIs("Plugins")) {
            const wxXmlNode* node = child.GetWxNode();
            N::Ref<N::Property> read(node ? N::Element::FromXmlNode(node, nullptr, true) : nullptr);
            if (auto* chain = dynamic_cast<PluginCollection*>(read.get()))
                SetEffects(chain);
        }
    });

    const auto leq = element.Find("Leq");
    if (!leq || leq->empty())
        return true;
    if (*leq == "-") {
        m_loudness = kLoudnessUnmeasured;
        return true;
    }
    m_loudness = float(ParseDoubleUtf8(*leq));
    m_dynamics = float(ParseDoubleUtf8(element.Get("Dyn")));
    if (m_dynamics == 0)
        m_dynamics = 0.05f;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Groups and sorting

RegionGroup::RegionGroup()
    : Object(UString(), 0, GetObjectType())
{
}

bool RegionGroup::Contains(const Region* region) const
{
    return std::find(m_regions.begin(), m_regions.end(), region) != m_regions.end();
}

int CompareRegionsByStart(const Region* a, const Region* b)
{
    return a->GetStart() < b->GetStart() ? -1 : a->GetStart() > b->GetStart() ? 1 : 0;
}

int CompareRegionsByTrack(const Region* a, const Region* b)
{
    return a->GetTrack() < b->GetTrack() ? -1 : a->GetTrack() > b->GetTrack() ? 1 : 0;
}

void SortRegionsByStart(Region::List& regions)
{
    std::stable_sort(regions.begin(), regions.end(),
        [](const Region* a, const Region* b) { return CompareRegionsByStart(a, b) < 0; });
}
