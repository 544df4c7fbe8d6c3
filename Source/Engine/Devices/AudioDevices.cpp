#include "Engine/Devices/AudioDevices.h"

#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Xml/XmlParser.h"

#include <wx/intl.h>
#include <wx/mstream.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kVideoCall = "Video Call L + R";
const char* const kOwnDevice = "Quillstone";

int LimitChannels(long count)
{
    return int(std::clamp<long>(count, 0, AudioDevices::kMaxChannels));
}

// The reader of the settings file: the root "Devices" and its "Device" children.
class DeviceFileParser : public XmlParser {
public:
    bool followDefault = false;
    bool sawRoot = false;
    std::vector<std::unique_ptr<AudioDevices::DeviceRecord>> records;

    void OnStartElement(const char* name, const char** attributes) override
    {
        ++m_depth;
        if (m_depth == 1) {
            sawRoot = strcmp(name, "Devices") == 0;
            if (const char* value = Find(attributes, "DefaultOut"))
                followDefault = strcmp(value, "True") == 0;
            return;
        }
        if (m_depth != 2 || !sawRoot || strcmp(name, "Device") != 0)
            return;
        const char* deviceName = Find(attributes, "Name");
        UString recordName = deviceName ? UString(deviceName) : UString();
        for (const auto& record : records)
            if (record->name == recordName)
                return;
        auto record = std::make_unique<AudioDevices::DeviceRecord>();
        record->name = recordName;
        record->flags = uint32_t(Integer(attributes, "Flags")) & 0xFFFF;
        record->outs = LimitChannels(Integer(attributes, "Outs"));
        record->ins = LimitChannels(Integer(attributes, "Ins"));
        record->outSel = Pair(Integer(attributes, "OutSel"));
        record->inSel = Pair(Integer(attributes, "InSel"));
        record->sampleRate = std::max(0, Integer(attributes, "SampleRate"));
        if (const char* value = Find(attributes, "RealRate"))
            record->realRate = ParseDouble(wxString::FromUTF8(value));
        records.push_back(std::move(record));
    }
    void OnEndElement(const char*) override { --m_depth; }

private:
    static const char* Find(const char** attributes, const char* name)
    {
        for (const char** a = attributes; a[0] && a[1]; a += 2)
            if (strcmp(a[0], name) == 0)
                return a[1];
        return nullptr;
    }
    static int Integer(const char** attributes, const char* name)
    {
        const char* value = Find(attributes, name);
        return value ? ParseInteger(wxString::FromUTF8(value)) : 0;
    }
    // "OutSel" and "InSel" hold the pair's first channel, 1-based.
    static int Pair(int value)
    {
        return value > 1 ? std::min((value - 1) / 2, AudioDevices::kMaxChannels / 2 - 1) : 0;
    }

    int m_depth = 0;
};

// Writes the text to a temporary file beside the path, forces it to disk and renames it over the
// path, so a failed write leaves the old file as it was.
bool WriteFileReplacing(const UString& path, const UString& text)
{
    std::string temp = std::string(path.c_str()) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    fchmod(fd, 0600);
    const char* data = text.c_str();
    size_t left = text.Length();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= size_t(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

bool FileExists(const UString& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

AudioDevices::AudioDevices(const UString& filePath)
    : m_filePath(filePath)
{
}

AudioDevices::~AudioDevices()
{
    if (m_dialog)
        m_dialog->Close();
}

AudioDevices& AudioDevices::Get()
{
    static AudioDevices devices;
    return devices;
}

void AudioDevices::Clear()
{
    m_records.clear();
}

bool AudioDevices::IsHiddenScanned(const UString& name)
{
    return name.Contains("Loopback") || name == "AirPlay" || name.StartsWith("Soundflower") || name == kOwnDevice;
}

bool AudioDevices::IsHiddenStored(const UString& name)
{
    return name == "AirPlay" || name.StartsWith("SoundFlower") || name == "ZoomAudioDevice" || name == kOwnDevice;
}

int AudioDevices::AddDevice(int deviceIndex, const UString& rawName, uint32_t flags, int channels, int sampleRate,
    const UStringArray* channelNames)
{
    if (channels <= 0)
        return -1;
    UString name = rawName;
    if (name.Left(16) == kVideoCall)
        name = UString("Vocaster") + name.Mid(16);
    int position = FindDevice(name, -1);
    DeviceRecord* record;
    if (position >= 0)
        record = m_records[position].get();
    else {
        m_records.push_back(std::make_unique<DeviceRecord>());
        record = m_records.back().get();
        record->name = name;
    }
    if (IsHiddenScanned(name))
        record->flags |= kHidden;
    const int count = LimitChannels(channels);
    if (flags & 1) {
        if (record->outputIndex == -1)
            record->outputIndex = deviceIndex;
        record->outs = count;
        record->flags |= flags & kDefaultOutput;
    }
    if (flags & 2) {
        if (record->inputIndex == -1)
            record->inputIndex = deviceIndex;
        record->ins = count;
        record->flags |= flags & kDefaultInput;
    }
    if (channelNames)
        for (size_t i = 0; i < channelNames->GetCount(); ++i)
            record->channelNames.Add(channelNames->Item(i));
    if (sampleRate != 0)
        record->sampleRate = sampleRate;
    return position;
}

int AudioDevices::FindDevice(const UString& name, int direction) const
{
    for (size_t i = 0; i < m_records.size(); ++i) {
        const DeviceRecord& record = *m_records[i];
        if (direction == 1 && record.outputIndex < 0 && !record.HasOutputs())
            continue;
        if (direction == 2 && record.inputIndex < 0 && !record.HasInputs())
            continue;
        if (record.name == name || GetDisplayName(record.name) == name)
            return direction == 1 ? record.outputIndex : direction == 2 ? record.inputIndex : int(i);
    }
    return -1;
}

AudioDevices::DeviceRecord* AudioDevices::FindByName(const UString& name) const
{
    for (const auto& record : m_records)
        if (record->name == name)
            return record.get();
    return nullptr;
}

AudioDevices::DeviceRecord* AudioDevices::FindRecord(int deviceIndex, int direction) const
{
    if (deviceIndex < 0)
        return nullptr;
    for (const auto& record : m_records)
        if ((direction == 1 ? record->outputIndex : record->inputIndex) == deviceIndex)
            return record.get();
    return nullptr;
}

UString AudioDevices::GetDeviceName(int deviceIndex, int direction) const
{
    const DeviceRecord* record = FindRecord(deviceIndex, direction);
    return record ? record->name : UString();
}

int AudioDevices::GetChannelCount(int deviceIndex, int direction) const
{
    if (deviceIndex < 0)
        return -1;
    for (const auto& record : m_records)
        if (record->inputIndex == deviceIndex)
            return LimitChannels(direction == 1 ? record->outs : record->ins);
    for (const auto& record : m_records)
        if (record->outputIndex == deviceIndex)
            return LimitChannels(record->outs);
    return -1;
}

int AudioDevices::GetSelectedChannel(int deviceIndex, int direction) const
{
    if (!m_stored || deviceIndex < 0)
        return -1;
    for (const auto& record : m_stored->m_records) {
        if (direction == 1 && record->outputIndex == deviceIndex)
            return record->outSel;
        if (direction == 2 && record->inputIndex == deviceIndex)
            return record->inSel;
    }
    return -1;
}

void AudioDevices::SetSelectedChannel(int deviceIndex, int direction, int pair)
{
    if (!m_stored || deviceIndex < 0)
        return;
    pair = std::clamp(pair, 0, kMaxChannels / 2 - 1);
    for (const auto& record : m_stored->m_records) {
        if (direction == 1 && record->outputIndex == deviceIndex)
            record->outSel = pair;
        else if (direction == 2 && record->inputIndex == deviceIndex)
            record->inSel = pair;
    }
    m_modified = true;
}

int AudioDevices::GetOutputIndex() const
{
    if (m_followDefault) {
        for (const auto& record : m_records)
            if (record->flags & kDefaultOutput)
                return record->outputIndex;
        return -1;
    }
    return m_outputIndex;
}

const UString& AudioDevices::GetFilePath()
{
    if (m_filePath.IsEmpty())
        m_filePath = GetUserDataFolder(true) + "/AudioDevices.xml";
    return m_filePath;
}

UString AudioDevices::GetDisplayName(const UString& name)
{
    if (name == "Default")
        return UString(_("Default"));
    if (name.IsEmpty())
        return "???";
    if (name == kOwnDevice)
        return UString(_("Other applications"));
    const long close = name.Find(')');
    if (close > 0 && size_t(close) == name.Length() - 1 && name.GetChar(size_t(close) - 1) == ' ') {
        size_t start = size_t(close);
        while (start > 0 && name.GetChar(start - 1) == ' ')
            --start;
        return name.Left(start) + ")";
    }
    return name;
}

void AudioDevices::GetDeviceNames(UString& outputName, UString& inputName, UStringArray& outputChoices,
    UStringArray& inputChoices) const
{
    outputName = GetDisplayName(m_outputName);
    inputName = GetDisplayName(m_inputName);
    outputChoices.Add(GetDisplayName("Default"));
    for (const auto& record : m_records) {
        if (record->HasOutputs() && !record->IsHidden())
            outputChoices.Add(GetDisplayName(record->name));
        if (record->HasInputs())
            inputChoices.Add(GetDisplayName(record->name));
    }
}

void AudioDevices::SetDevices(const UString& outputName, const UString& inputName)
{
    if (!m_stored)
        m_stored = std::make_unique<AudioDevices>(GetFilePath());
    UString previousOutput, previousInput;
    if (GetDisplayName(m_outputName) != outputName)
        previousOutput = GetDisplayName(m_outputName);
    if (GetDisplayName(m_inputName) != inputName)
        previousInput = GetDisplayName(m_inputName);

    if (outputName == GetDisplayName("Default")) {
        m_outputName = "Default";
        m_outputIndex = -1;
        m_followDefault = true;
    } else
        m_followDefault = false;

    for (const auto& record : m_stored->m_records) {
        if (record->flags & kOtherDriverMode)
            continue;
        uint32_t flags = record->flags;
        flags = (flags & ~0x000Fu) | ((flags & (kChosenOutput | kChosenInput)) << 4);
        const UString display = GetDisplayName(record->name);
        if (record->HasOutputs() && display == outputName && !m_followDefault) {
            m_outputName = record->name;
            m_outputIndex = record->outputIndex;
            flags |= kChosenOutput;
            if (!(flags & kUseAsOutput))
                flags &= ~kDontAsk;
        }
        if (!previousOutput.IsEmpty() && display == previousOutput) {
            flags |= kFormerOutput;
            if (flags & kUseAsOutput)
                flags &= ~kDontAsk;
        }
        if (record->HasInputs() && display == inputName) {
            m_inputName = record->name;
            m_inputIndex = record->inputIndex;
            flags |= kChosenInput;
            if (!(flags & kUseAsInput))
                flags &= ~kDontAsk;
        }
        if (!previousInput.IsEmpty() && display == previousInput && (flags & kUseAsInput))
            flags &= ~kDontAsk;
        record->flags = flags;
    }
    m_modified = true;
    Save();
}

AudioDevices::DeviceRecord* AudioDevices::FindStored(const UString& name) const
{
    if (!m_stored)
        return nullptr;
    const int position = m_stored->FindDevice(name, -1);
    return position >= 0 ? m_stored->m_records[position].get() : nullptr;
}

bool AudioDevices::IsScanned(const UString& name) const
{
    return FindDevice(name, -1) >= 0;
}

bool AudioDevices::IsDialogShown() const
{
    return m_dialog && m_dialog->IsRunning();
}

bool AudioDevices::FollowsDefaultDevice()
{
    return Get().IsFollowingDefault();
}

bool AudioDevices::IsSetupDialogModal()
{
    // The dialog runs its own loop; another modal dialog registered over it takes precedence.
    const AudioDevices& devices = Get();
    void* marker = ModalDialogMarker::Get();
    return devices.IsDialogShown() && (!marker || marker == static_cast<void*>(devices.m_dialog));
}

bool AudioDevices::CheckDevices()
{
    if (!m_stored) {
        if (FileExists(GetFilePath()))
            Load();
        if (!m_stored) {
            m_followDefault = true;
            m_suppressDialog = true;
            m_stored = std::make_unique<AudioDevices>(GetFilePath());
        }
    }
    auto& stored = m_stored->m_records;
    bool changed = false;
    DeviceRecord* presentOutput = nullptr;
    DeviceRecord* presentInput = nullptr;
    DeviceRecord* systemOutput = nullptr;
    DeviceRecord* systemInput = nullptr;

    // Merge the scan into the stored records.
    for (const auto& scanned : m_records) {
        DeviceRecord* record = FindStored(scanned->name);
        if (!record) {
            stored.push_back(std::make_unique<DeviceRecord>());
            record = stored.back().get();
            record->name = scanned->name;
            record->flags = scanned->flags | (scanned->HasInputs() ? uint32_t(kUseAsInput) : 0u);
            changed = true;
        } else {
            if (record->flags & kChosenOutput)
                presentOutput = record;
            if (record->flags & kChosenInput)
                presentInput = record;
        }
        record->outputIndex = scanned->outputIndex;
        record->inputIndex = scanned->inputIndex;
        record->outs = scanned->outs;
        record->ins = scanned->ins;
        if (record->sampleRate != scanned->sampleRate)
            record->realRate = 0;
        record->sampleRate = scanned->sampleRate;
        if (scanned->flags & kDefaultOutput) {
            record->flags |= kDefaultOutput;
            systemOutput = record;
        } else
            record->flags &= ~kDefaultOutput;
        if (scanned->flags & kDefaultInput) {
            record->flags |= kDefaultInput;
            systemInput = record;
        }
        if (scanned->flags & kOtherDriverMode)
            record->flags |= kOtherDriverMode;
    }

    // Removals and discoveries.
    DeviceRecord* removedOutput = nullptr;
    DeviceRecord* removedInput = nullptr;
    DeviceRecord* outputCandidate = nullptr;
    DeviceRecord* inputCandidate = nullptr;
    for (const auto& owned : stored) {
        DeviceRecord* record = owned.get();
        if (record->flags & kOtherDriverMode)
            continue;
        const int position = FindDevice(record->name, -1);
        if (position < 0) {
            if (record->flags & kPresent) {
                if (record->flags & kChosenOutput)
                    removedOutput = record;
                if (record->flags & kChosenInput)
                    removedInput = record;
                record->flags = (record->flags & ~(kFormerOutput | kFormerInput))
                    | ((record->flags & (kChosenOutput | kChosenInput)) << 2);
                record->flags &= ~kPresent;
                changed = true;
            }
            continue;
        }
        const DeviceRecord& scanned = *m_records[position];
        if ((record->flags & (kPresent | kHidden)) || scanned.IsHidden())
            continue;
        record->flags |= kPresent;
        changed = true;
        if (!outputCandidate && record->HasOutputs()
            && !((record->flags & kDontAsk) && !(record->flags & kUseAsOutput)))
            outputCandidate = record;
        if (!inputCandidate && record->HasInputs()
            && !((record->flags & kDontAsk) && !(record->flags & kUseAsInput)))
            inputCandidate = record;
        if (m_pendingName.IsEmpty() && !m_suppressDialog) {
            m_pendingName = record->name;
            m_pendingRemoved = false;
        }
    }
    bool outputIsCurrent = false;
    bool inputIsCurrent = false;

    // Output fallback.
    DeviceRecord* fallback = nullptr;
    if (!presentOutput && !m_followDefault) {
        // The removed output carries 0x0004 too, so only a present one can be the previous.
        for (const auto& record : stored)
            if ((record->flags & kFormerOutput) && !(record->flags & kOtherDriverMode) && IsScanned(record->name)) {
                fallback = record.get();
                break;
            }
        if (!fallback)
            fallback = systemOutput;
    }
    if (fallback || removedOutput) {
        for (const auto& record : stored)
            record->flags &= ~kChosenOutput;
        if (fallback)
            fallback->flags |= kChosenOutput;
        outputCandidate = fallback;
        outputIsCurrent = true;
        if (removedOutput && m_pendingName.IsEmpty()) {
            m_pendingName = removedOutput->name;
            m_pendingRemoved = true;
        }
        changed = true;
    }

    // Input fallback.
    fallback = nullptr;
    if (!presentInput) {
        for (const auto& record : stored)
            if ((record->flags & kFormerInput) && !(record->flags & kOtherDriverMode) && IsScanned(record->name)) {
                fallback = record.get();
                break;
            }
        if (!fallback)
            fallback = systemInput;
    }
    if (fallback || removedInput) {
        for (const auto& record : stored)
            record->flags &= ~kChosenInput;
        if (fallback) {
            fallback->flags |= kChosenInput | kUseAsInput;
            if (!inputCandidate) {
                inputCandidate = fallback;
                inputIsCurrent = true;
            }
        }
        if (removedInput && m_pendingName.IsEmpty()) {
            m_pendingName = removedInput->name;
            m_pendingRemoved = true;
        }
        changed = true;
    }

    // Decisions taken without asking.
    auto takeOutput = [&](DeviceRecord* chosen) {
        for (const auto& record : stored)
            record->flags &= ~kChosenOutput;
        chosen->flags |= kChosenOutput | kUseAsOutput;
        if (!(chosen->flags & kDefaultOutput))
            m_followDefault = false;
        changed = true;
    };
    auto takeInput = [&](DeviceRecord* chosen) {
        for (const auto& record : stored)
            record->flags &= ~kChosenInput;
        chosen->flags |= kChosenInput | kUseAsInput;
        changed = true;
    };
    DeviceRecord* askOutput = outputIsCurrent ? nullptr : outputCandidate;
    DeviceRecord* askInput = inputIsCurrent ? nullptr : inputCandidate;
    if (askOutput
        && (((askOutput->flags & kUseAsOutput) && (askOutput->flags & kDontAsk))
            || (removedOutput && (removedOutput->flags & kDontAsk)))) {
        takeOutput(askOutput);
        askOutput = nullptr;
    }
    if (askInput && (askInput->flags & kUseAsInput) && (askInput->flags & kDontAsk)) {
        takeInput(askInput);
        askInput = nullptr;
    }
    if (!askInput && m_followDefault && askOutput) {
        if (askOutput->flags & kDefaultOutput)
            takeOutput(askOutput);
        askOutput = nullptr;
    }

    // The dialog: one at most; an older one is closed as cancelled first.
    if (m_dialog)
        m_dialog->Close();
    bool replaced = false;
    bool askedInput = false;
    const bool removal = m_pendingRemoved && !m_pendingName.IsEmpty();
    if (!m_suppressDialog && (askOutput || askInput || removal)) {
        UString message;
        if (m_pendingName.IsEmpty())
            message = UString(_("Your device setup has changed."));
        else {
            const UString display = GetDisplayName(m_pendingName).Trimmed(3);
            message = UString::Format(m_pendingRemoved ? _("\"%s\" device was removed.").utf8_str().data()
                                                       : _("\"%s\" device was discovered.").utf8_str().data(),
                display.c_str());
        }
        InfoDialog dialog(_("Audio configuration"), message.ToWxString());
        dialog.SetHeading(m_pendingRemoved ? _("Device removed.") : _("New device discovered."));
        int inputItem = -1;
        int outputItem = -1;
        if (askInput)
            inputItem = dialog.AddItem(_("Use as Input:") + "\n" + GetDisplayName(askInput->name).ToWxString(),
                (askInput->flags & kUseAsInput) ? 2 : 1);
        else if (inputIsCurrent && inputCandidate)
            dialog.AddItem(_("Current Input:") + "\n" + GetDisplayName(inputCandidate->name).ToWxString(), 0);
        if (askOutput && !(askOutput->flags & kOtherDriverMode))
            outputItem = dialog.AddItem(_("Use as Output:") + "\n" + GetDisplayName(askOutput->name).ToWxString(),
                (askOutput->flags & kUseAsOutput) ? 2 : 1);
        else {
            UString current = m_followDefault ? UString("Default") : UString();
            for (const auto& record : stored)
                if (record->flags & kChosenOutput)
                    current = record->name;
            if (!m_followDefault && !current.IsEmpty())
                dialog.AddItem(_("Current Output:") + "\n" + GetDisplayName(current).ToWxString(), 0);
        }
        if (!askOutput && !askInput)
            dialog.AddItem(wxString(), 0);
        if (!m_pendingRemoved && !m_pendingName.IsEmpty())
            dialog.ShowDontAskAgain();

        m_dialog = &dialog;
        const int answer = dialog.Run();
        m_dialog = nullptr;
        replaced = dialog.WasClosed();
        if (!replaced && answer == wxID_OK) {
            if (outputItem >= 0) {
                if (dialog.IsChecked(outputItem) & 2)
                    takeOutput(askOutput);
                else
                    askOutput->flags &= ~kUseAsOutput;
                changed = true;
            }
            if (inputItem >= 0) {
                askedInput = true;
                if (dialog.IsChecked(inputItem) & 2)
                    takeInput(askInput);
                else
                    askInput->flags &= ~kUseAsInput;
                changed = true;
            }
            if (dialog.IsChecked(-1) & 2) {
                if (outputItem >= 0)
                    askOutput->flags |= kDontAsk;
                if (inputItem >= 0)
                    askInput->flags |= kDontAsk;
            }
        }
    }
    m_pendingName.Clear();
    m_pendingRemoved = false;

    // The chosen devices.
    DeviceRecord* chosenOutput = nullptr;
    DeviceRecord* chosenInput = nullptr;
    for (const auto& record : stored) {
        if ((record->flags & kChosenOutput) && !chosenOutput)
            chosenOutput = record.get();
        if ((record->flags & kChosenInput) && !chosenInput)
            chosenInput = record.get();
    }
    if (chosenOutput && !m_followDefault) {
        m_outputName = chosenOutput->name;
        m_outputIndex = chosenOutput->outputIndex;
    } else {
        m_outputName = m_followDefault ? UString("Default") : (chosenOutput ? chosenOutput->name : UString());
        m_outputIndex = chosenOutput && !m_followDefault ? chosenOutput->outputIndex : -1;
    }
    m_inputName = chosenInput ? chosenInput->name : UString();
    m_inputIndex = chosenInput ? chosenInput->inputIndex : -1;

    // A Vocaster's usual channels once it is taken as input.
    if (askedInput && changed && askInput && askInput->name.StartsWith("Vocaster")) {
        if (askInput->inSel < 1 && askInput->ins > 4)
            askInput->inSel = 2;
        if (chosenOutput && chosenOutput->outSel < 1 && chosenOutput->outs > 2)
            chosenOutput->outSel = 1;
        Save();
    } else if (changed || m_modified)
        Save();

    // Scanned records: default input first, then ordinary, hidden, hidden default input.
    auto rank = [](const DeviceRecord& r) {
        const bool input = r.flags & kDefaultInput;
        return r.IsHidden() ? (input ? 3 : 2) : (input ? 0 : 1);
    };
    std::stable_sort(m_records.begin(), m_records.end(), [&](const auto& a, const auto& b) {
        const int ra = rank(*a), rb = rank(*b);
        if (ra != rb)
            return ra < rb;
        return strcmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    m_suppressDialog = false;
    return !replaced;
}

bool AudioDevices::GetExclusiveMode(bool& chosen) const
{
    chosen = m_exclusive;
    return false;
}

void AudioDevices::SetExclusiveMode(bool on)
{
    if (on != m_exclusive) {
        m_exclusive = on;
        m_modified = true;
    }
}

bool AudioDevices::ReadSettings(const char* bytes, size_t length)
{
    auto stored = std::make_unique<AudioDevices>(GetFilePath());
    DeviceFileParser parser;
    bool ok = false;
    try {
        // As a stream, so that a document cut short is an error.
        wxMemoryInputStream stream(bytes, length);
        parser.SetSourceName("AudioDevices.xml");
        ok = parser.ParseStream(stream) && parser.sawRoot;
    } catch (...) {
        ok = false;
    }
    if (!ok)
        return false;
    for (auto& record : parser.records) {
        if (IsHiddenStored(record->name))
            record->flags |= kHidden;
        stored->m_records.push_back(std::move(record));
    }
    m_followDefault = parser.followDefault;
    m_stored = std::move(stored);
    return true;
}

bool AudioDevices::Load()
{
    const UString path = GetFilePath();
    m_stored.reset();
    m_loadFailed = false;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string text;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof(block), file)) > 0)
        text.append(block, n);
    const bool readError = ferror(file);
    fclose(file);
    if (readError || !ReadSettings(text.data(), text.size())) {
        wxLogWarning(_("The audio device settings \"%s\" could not be read; they are kept as they are."),
            path.ToWxString());
        m_loadFailed = true;
        return false;
    }
    m_modified = false;
    return true;
}

UString AudioDevices::WriteSettings() const
{
    UString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += UString::Format("<Devices DefaultOut=\"%s\">\n", m_followDefault ? "True" : "False");
    if (m_stored)
        for (const auto& record : m_stored->m_records) {
            text += " <Device Name=\"";
            text += XmlEscape(record->name, false, true);
            text += "\"";
            if (record->flags)
                text += UString::Format(" Flags=\"0x%04x\"", unsigned(record->flags));
            if (record->outs)
                text += UString::Format(" Outs=\"%d\"", int(record->outs));
            if (record->outSel)
                text += UString::Format(" OutSel=\"%d\"", int(record->outSel) * 2 + 1);
            if (record->ins)
                text += UString::Format(" Ins=\"%d\"", int(record->ins));
            if (record->inSel)
                text += UString::Format(" InSel=\"%d\"", int(record->inSel) * 2 + 1);
            if (record->sampleRate)
                text += UString::Format(" SampleRate=\"%d\"", int(record->sampleRate));
            if (record->realRate != 0)
                text += UString::Format(" RealRate=\"%g\"", record->realRate);
            text += " />\n";
        }
    text += "</Devices>\n";
    return text;
}

bool AudioDevices::Save()
{
    const UString path = GetFilePath();
    if (!m_stored && !m_loadFailed && FileExists(path)) {
        // Nothing read yet: the remembered devices are kept, not saved over.
        Load();
    }
    if (m_loadFailed && FileExists(path)) {
        // The settings that could not be read stay beside the new ones.
        const UString kept = path + ".damaged";
        if (rename(path.c_str(), kept.c_str()) != 0)
            return false;
        m_loadFailed = false;
    }
    if (!WriteFileReplacing(path, WriteSettings())) {
        wxLogWarning(_("The audio device settings could not be saved to \"%s\"."), path.ToWxString());
        return false;
    }
    m_modified = false;
    return true;
}

void AudioDevices::SaveIfModified()
{
    if (m_modified)
        Save();
}
