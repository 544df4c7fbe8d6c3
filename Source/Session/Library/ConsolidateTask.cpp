#include "Session/Library/ConsolidateTask.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Document/Session.h"
#include "Session/EngineHooks.h"
#include "Session/Tracks/Region.h"

#include <wx/intl.h>

#include <algorithm>

namespace {
// Deletes the mixer (with its own tracks) and drops the item on the UI thread: the task itself
// goes on the worker, which must not change model objects.
class ReleaseOnUiThread : public DispatcherOperation {
public:
    ReleaseOnUiThread(AudioSource* source, N::Ref<Region> item)
        : DispatcherOperation(2)
        , m_source(source)
        , m_item(std::move(item))
    {
    }
    ~ReleaseOnUiThread() override { AudioSource::Release(m_source); }
    void Invoke() override { }

private:
    AudioSource* m_source;
    N::Ref<Region> m_item;
};

int64_t MsToFrames(int ms, int64_t rate)
{
    return int64_t(ms) * rate / 1000;
}
} // namespace

ConsolidateTask* ConsolidateTask::Create(Region* item, const UString& outputPath)
{
    return new ConsolidateTask(item, outputPath);
}

ConsolidateTask::ConsolidateTask(Region* item, const UString& outputPath)
    : m_item(N::Ref<Region>::Share(item))
{
    m_text = _("Consolidating ...");
    m_source = MakeItemMixer(item, kChannels);
    const int64_t rate = m_source ? m_source->GetSampleRate() : 0;
    if (item) {
        m_start = MsToFrames(item->GetStart(), rate);
        m_end = m_start + MsToFrames(item->GetLength(), rate);
    }
    m_position = m_start;
    const uint32_t channels = uint32_t(m_source ? m_source->GetChannels() : kChannels);
    // The frames are the item's at the mixer's rate, so the file says that rate; the session's
    // rate stands in only while the mixer knows none.
    const uint64_t fileRate = rate > 0 ? uint64_t(rate) : Session::GetCurrentSampleRate();
    // Without a mixer nothing can be rendered, and no empty file is left behind.
    if (m_source)
        m_output = new AudioFile(outputPath, uint64_t(std::max<int64_t>(m_end - m_start, 0)), false, channels, fileRate, 2);
}

ConsolidateTask::~ConsolidateTask()
{
    delete m_output;
    if (m_source || m_item)
        Dispatcher::Get()->Enqueue(new ReleaseOnUiThread(m_source, std::move(m_item)));
}

double ConsolidateTask::Do()
{
    if (!m_source || !m_output)
        return -1;
    const int64_t remaining = m_end - m_position;
    uint64_t count = 0;
    if (remaining > 0) {
        uint8_t* out = nullptr;
        // Asking for no more than the item holds keeps the file from growing past its end.
        const uint64_t given = m_output->GetPointer(&out, std::min<uint64_t>(kStepFrames, uint64_t(remaining)),
            m_position - m_start, false);
        if (given == 0 || !out)
            return -1;
        count = std::min<uint64_t>(given, uint64_t(remaining));
        m_source->Read(reinterpret_cast<int16_t*>(out), count, m_position);
        m_position += int64_t(count);
    }
    if (m_position < m_end)
        return std::min(double(m_position - m_start) / double(m_end - m_start), 0.99);
    m_output->EndWrite(UString());
    return 1;
}
