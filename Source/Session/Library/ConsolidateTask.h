// ConsolidateTask: renders one clip library item (a region, a clip or a virtual region) into a
// plain 16-bit WAV file on the task worker, so that it can be handed to another device. The item
// plays through the engine's item mixer straight into the output file's mapping, 1024 frames a
// step.
#pragma once

#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Values/Property.h"

#include <cstdint>

class AudioFile;
class AudioSource;
class Region;

class ConsolidateTask : public TaskManager::Task {
public:
    static constexpr uint64_t kStepFrames = 1024;
    // The item mixer's channel count for consolidation.
    static constexpr int kChannels = 1;

    // A new task, not yet queued (the caller queues it with TaskManager::AddTask).
    static ConsolidateTask* Create(Region* item, const UString& outputPath);

    // Made on the caller's thread: counts the item, makes its mixer and creates the output.
    ConsolidateTask(Region* item, const UString& outputPath);
    ~ConsolidateTask() override;

    // One step; -1 when the output cannot be mapped, 1 when the item is written.
    double Do() override;

    int64_t GetStart() const { return m_start; }
    int64_t GetEnd() const { return m_end; }
    int64_t GetPosition() const { return m_position; }
    AudioFile* GetOutput() const { return m_output; }
    AudioSource* GetSource() const { return m_source; }

private:
    N::Ref<Region> m_item;
    AudioSource* m_source = nullptr;
    AudioFile* m_output = nullptr;
    int64_t m_start = 0;
    int64_t m_end = 0;
    int64_t m_position = 0;
};
