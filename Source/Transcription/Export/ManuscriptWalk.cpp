// Manuscript::WriteTo: the walk over the current session's transcripts. Each track has a cursor
// over its regions' transcript items; the walk takes items in session time order, staying on one
// track while its items end before the other tracks' next items begin, and turns changes of
// track, speaker, chapter and long pauses into the writer's speaker and paragraph calls.
#include "Transcription/Manuscript/Manuscript.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/Property.h"
#include "Session/Document/Session.h"
#include "Session/EngineHooks.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Export/ManuscriptWriter.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int64_t kNever = INT_MAX;

const UString& SName()
{
    static const UString name("s");
    return name;
}
const UString& LName()
{
    static const UString name("l");
    return name;
}
const UString& SpName()
{
    static const UString name("sp");
    return name;
}

int ToMs(int64_t time) { return int(std::clamp<int64_t>(time, INT_MIN, INT_MAX)); }

// A service label "S<n>" names a speaker of one file only; the file's id makes it unique in the
// session ("F12 S1"). "UU" is the service's unknown speaker.
UString MapSpeakerLabel(const UString& label, const Region* region)
{
    if (label == "UU")
        return UString();
    if (label.Length() >= 2 && label.GetChar(0) == 'S' && label.GetChar(1) >= '0' && label.GetChar(1) <= '9'
        && region->GetFile())
        return UString::Format("F%d ", region->GetFile()->GetId()) + label;
    return label;
}

bool IsUsable(Region* region)
{
    if (region->IsMuted())
        return false;
    const N::Collection* items = Transcription::GetItems(region->GetTranscription());
    return items && items->GetCount() > 0;
}

struct Cursor {
    Track* track = nullptr;
    size_t regionIndex = 0;
    Region* region = nullptr;
    int64_t regionStart = 0;
    int64_t regionOffset = 0;
    N::Ref<Transcription> transcript; // held while the cursor reads it
    N::Collection* items = nullptr;
    size_t next = 0;
    bool present = false; // the cursor has a current item
    N::Element* element = nullptr; // the current item when it is an element
    int64_t start = kNever; // file time of the current item, ms
    int64_t end = kNever;
    UString label;

    int64_t SessionStart() const { return present ? start + regionStart - regionOffset : kNever; }
    int64_t SessionEnd() const { return present ? end + regionStart - regionOffset : kNever; }

    // Makes the region at the index current, with its first item.
    void TakeRegion(size_t index, ManuscriptWriter* writer)
    {
        regionIndex = index;
        region = (*track)[index];
        writer->BeginRegion(region);
        regionStart = region->GetStart();
        regionOffset = region->GetOffset();
        transcript = N::Ref<Transcription>::Share(region->GetTranscription());
        items = Transcription::GetItems(transcript.get());
        next = 0;
        ReadItem();
    }

    // Finds the next usable region from the index on; false when the track has none left.
    bool FindRegion(size_t from, ManuscriptWriter* writer)
    {
        for (size_t i = from; i < track->size(); ++i)
            if (IsUsable((*track)[i])) {
                TakeRegion(i, writer);
                return true;
            }
        present = false;
        element = nullptr;
        region = nullptr;
        items = nullptr;
        transcript.Reset();
        return false;
    }

    // Reads the item at `next`: its times and speaker label, or those of the item before.
    void ReadItem()
    {
        present = true;
        // By the registered type: a dynamic_cast across the libraries compares type names at
        // every item of the hour.
        N::Property* item = items->Item(next);
        element = item && N::PropertyType::IsKindOf(item->GetType(), N::GetElementType()) ? static_cast<N::Element*>(item) : nullptr;
        if (!element)
            return;
        if (const N::Property* s = element->GetLocalValue(SName())) {
            start = int64_t((N::Property::ToDouble(s) + 0.0005) * 1000);
            const N::Property* l = element->GetLocalValue(LName());
            end = int64_t(((l ? N::Property::ToDouble(l) : 0.0) + 0.0005) * 1000 + double(start));
        }
        if (const N::Property* sp = element->GetLocalValue(SpName()))
            label = MapSpeakerLabel(N::Property::ToString(sp), region);
    }

    void Advance(ManuscriptWriter* writer)
    {
        if (++next < items->GetCount())
            ReadItem();
        else
            FindRegion(regionIndex + 1, writer);
    }
};

bool ByStart(const Region* a, const Region* b) { return a->GetStart() < b->GetStart(); }

} // namespace

bool Manuscript::WriteTo(ManuscriptWriter* writer)
{
    Session* session = Session::GetCurrent();

    // 1. The header, only with a title.
    MetaData* meta = session->GetMetaData();
    const UString title = N::Property::ToString(meta->GetValue(MetaDataNames::Title()));
    if (!title.IsEmpty())
        writer->WriteHeader(title, N::Property::ToString(meta->GetValue(MetaDataNames::Album())),
            N::Property::ToString(meta->GetValue(MetaDataNames::Author())));

    // 2. The chapters in time order.
    std::vector<Marker*> chapters;
    if (Markers* markers = session->GetMarkers())
        for (Marker* marker : markers->GetList())
            if (marker->IsChapter())
                chapters.push_back(marker);
    std::stable_sort(chapters.begin(), chapters.end(),
        [](const Marker* a, const Marker* b) { return a->GetTime() < b->GetTime(); });
    size_t chapterIndex = 0;
    auto nextChapter = [&]() -> int64_t {
        return chapterIndex < chapters.size() ? chapters[chapterIndex]->GetTime() : kNever;
    };
    auto writeChapter = [&]() {
        Marker* chapter = chapters[chapterIndex++];
        writer->WriteChapter(chapter->GetTime(), chapter->GetName(), chapter);
    };

    // 3. One cursor per track on its first usable region. The track's own list is sorted, under
    // the engine lock since the mixer reads it.
    std::vector<Cursor> cursors(session->GetTracks().size());
    for (size_t t = 0; t < cursors.size(); ++t) {
        Track* track = session->GetTracks()[t];
        if (!std::is_sorted(track->begin(), track->end(), ByStart)) {
            const bool locked = LockAudioEngine(true);
            SortRegionsByStart(*track);
            if (locked)
                LockAudioEngine(false);
        }
        cursors[t].track = track;
        // An untimed first item takes the region's start.
        for (size_t i = 0; i < track->size(); ++i)
            if (IsUsable((*track)[i])) {
                cursors[t].start = cursors[t].end = (*track)[i]->GetOffset();
                cursors[t].TakeRegion(i, writer);
                break;
            }
    }

    // 4.
    UString currentLabel;
    Cursor* current = nullptr;
    int64_t previous = 0;
    int64_t lastReference = 0;
    bool paragraphPending = true;
    bool previousWasWord = false;
    bool compare = true;
    int64_t chosenStart = 0;

    for (;;) {
        // 5. Compare the cursors, or go on with the current track.
        Cursor* chosen = current;
        int64_t reference = 0;
        bool chapterWritten = false;
        if (compare) {
            chosen = nullptr;
            for (Cursor& cursor : cursors)
                if (cursor.present && (!chosen || cursor.SessionStart() < chosen->SessionStart()))
                    chosen = &cursor;
            const int64_t earliest = chosen ? chosen->SessionStart() : kNever;
            // 6. Chapters before the element.
            while (earliest > nextChapter()) {
                const int64_t time = nextChapter();
                writer->EndParagraph(ToMs(time - 1));
                writer->EndSpeaker(ToMs(time - 1));
                writeChapter();
                previous = 0;
                chapterWritten = true;
            }
            // 7. The end.
            if (!chosen) {
                if (previous > 0) {
                    writer->EndParagraph(ToMs(previous));
                    writer->EndSpeaker(ToMs(previous));
                }
                return previous > 0;
            }
            reference = earliest;
            chosenStart = earliest;
        } else {
            reference = current->SessionEnd();
        }

        const int64_t sessionStart = chosen->SessionStart();
        if (chosen != current || chapterWritten) {
            // 8. A change of track, or after a chapter.
            if (previous > 0) {
                writer->EndParagraph(ToMs(lastReference - 1));
                writer->EndSpeaker(ToMs(lastReference - 1));
            }
            current = chosen;
            currentLabel = current->label.IsEmpty() ? current->track->GetName() : current->label;
            writer->BeginSpeaker(ToMs(sessionStart), currentLabel);
            paragraphPending = true;
        } else if (reference > nextChapter()) {
            // 9. A chapter inside a continuing track.
            writer->EndParagraph(ToMs(previous));
            writer->EndSpeaker(ToMs(previous));
            writeChapter();
            if (!current->label.IsEmpty())
                currentLabel = current->label;
            writer->BeginSpeaker(ToMs(sessionStart), currentLabel);
            paragraphPending = true;
            previous = 0;
        } else if (!current->label.IsEmpty() && current->label != currentLabel) {
            // 10. Another speaker.
            if (previous > 0) {
                writer->EndParagraph(ToMs(sessionStart - 1));
                writer->EndSpeaker(ToMs(sessionStart - 1));
            }
            currentLabel = current->label;
            writer->BeginSpeaker(ToMs(sessionStart), currentLabel);
            paragraphPending = true;
        }

        // 11. A pause of more than two seconds.
        if (reference - previous >= 2001)
            paragraphPending = true;

        // 12. The element.
        N::Element* element = current->element;
        if (element && N::PropertyType::IsKindOf(element->GetType(), GetLineBreakType())) {
            paragraphPending = true;
            if (previous > 0)
                writer->EndParagraph(ToMs(previous));
        } else {
            if (paragraphPending) {
                if (previous > 0)
                    writer->EndParagraph(ToMs(previous));
                writer->BeginParagraph(ToMs(reference));
                paragraphPending = false;
                previousWasWord = false;
            }
            if (element && N::PropertyType::IsKindOf(element->GetType(), GetWordType())) {
                if (previousWasWord) {
                    N::Ref<Run> blank(new Run(UString::Blank()));
                    writer->WriteWord(ManuscriptWriter::kNoTime, ManuscriptWriter::kNoTime, blank.get());
                }
                writer->WriteWord(ToMs(sessionStart), ToMs(current->SessionEnd()), element);
                previousWasWord = true;
            } else {
                if (element)
                    writer->WriteWord(ManuscriptWriter::kNoTime, ManuscriptWriter::kNoTime, element);
                previousWasWord = false;
            }
        }

        // 13. The next element of the track.
        current->Advance(writer);
        previous = reference;
        lastReference = reference;
        if (!current->present) {
            compare = true;
        } else {
            int64_t others = kNever;
            for (const Cursor& cursor : cursors)
                if (&cursor != current)
                    others = std::min(others, cursor.SessionStart());
            const int64_t end = current->SessionEnd();
            compare = end >= others || end < chosenStart;
        }
    }
}
