// AudioDevices: the process-wide catalogue of audio devices. The device stream fills it with the
// devices of each scan (the scanned records); the stored catalogue (a second AudioDevices)
// remembers across runs, in "AudioDevices.xml" in the user data folder, which output and input
// the user chose, the channel pair used on each device and how to react when devices come and go.
// CheckDevices reconciles the two after every scan, falls back when a chosen device disappears
// and asks in an "Audio configuration" dialog whether to use a newly connected device.
//
// The names of the inputs that tracks record from are built on the scanned records
// (AudioDeviceInputs.cpp). Used on the UI thread only.
#pragma once

#include "Foundation/Text/UString.h"
#include <cstdint>
#include <memory>
#include <vector>

class InfoDialog;
class wxMenu;

class AudioDevices {
public:
    enum : uint32_t {
        kChosenOutput = 0x0001,
        kChosenInput = 0x0002,
        kFormerOutput = 0x0004,   // the output when it disappeared, or before the user chose another
        kFormerInput = 0x0008,
        kDefaultOutput = 0x0010,  // the system's default output
        kDefaultInput = 0x0020,
        kUseAsOutput = 0x0040,    // use as output when it is connected
        kUseAsInput = 0x0080,
        kDontAsk = 0x0100,
        kOtherDriverMode = 0x0200, // never set here; such records are passed over
        kPresent = 0x1000,         // present at the last check
        kHidden = 0x2000,          // never offered as an output, never announced
    };
    static constexpr int kMaxChannels = 64;

    struct DeviceRecord {
        UString name;
        uint32_t flags = 0;
        int32_t outputIndex = -1;
        int32_t inputIndex = -1;
        int32_t outs = 0;
        int32_t ins = 0;
        int32_t outSel = 0; // pair k: channels 2k + 1 and 2k + 2
        int32_t inSel = 0;
        int32_t sampleRate = 0;
        double realRate = 0;
        UStringArray channelNames;

        bool HasOutputs() const { return outs > 0; }
        bool HasInputs() const { return ins > 0; }
        bool IsHidden() const { return (flags & kHidden) != 0; }
    };

    // filePath: where the settings live; empty for the user data folder's "AudioDevices.xml".
    explicit AudioDevices(const UString& filePath = UString());
    virtual ~AudioDevices();
    AudioDevices(const AudioDevices&) = delete;
    AudioDevices& operator=(const AudioDevices&) = delete;

    static AudioDevices& Get();

    // Deletes the scanned records.
    void Clear();
    // Adds or merges one scanned device side: direction bit 1 output, bit 2 input; 0x10 and
    // 0x20 mark the system defaults. Returns the position of the record merged into, -1 when a
    // record was appended or nothing was added (no channels).
    int AddDevice(int deviceIndex, const UString& name, uint32_t flags, int channels, int sampleRate,
        const UStringArray* channelNames = nullptr);
    // The device index of that side (1 output, 2 input) of the first record whose name or display
    // name is the name; direction -1 gives the record's position. -1 when none.
    int FindDevice(const UString& name, int direction) const;
    DeviceRecord* FindByName(const UString& name) const;
    DeviceRecord* FindRecord(int deviceIndex, int direction) const;
    UString GetDeviceName(int deviceIndex, int direction) const;
    int GetChannelCount(int deviceIndex, int direction) const;
    // The stored pair of that device side; -1 when the device is not stored.
    int GetSelectedChannel(int deviceIndex, int direction) const;
    void SetSelectedChannel(int deviceIndex, int direction, int pair);
    // The output device to open: the system default's while following it.
    int GetOutputIndex() const;
    int GetInputIndex() const { return m_inputIndex; }
    const UString& GetOutputName() const { return m_outputName; }
    const UString& GetInputName() const { return m_inputName; }
    bool IsFollowingDefault() const { return m_followDefault; }
    const UString& GetFilePath();

    static UString GetDisplayName(const UString& name);
    void GetDeviceNames(UString& outputName, UString& inputName, UStringArray& outputChoices,
        UStringArray& inputChoices) const;
    // The user's choice in the preferences, by display names; saved at once.
    void SetDevices(const UString& outputName, const UString& inputName);
    // Reconciles the scanned devices with the stored ones after a scan; false only when its
    // dialog was closed by a newer check.
    bool CheckDevices();
    bool IsDialogShown() const;
    // The process-wide catalogue follows the system's default output (no device chosen by name).
    static bool FollowsDefaultDevice();
    // The modal dialog running now is the catalogue's device-change dialog.
    static bool IsSetupDialogModal();

    bool Load();
    bool Save();
    void SaveIfModified();
    bool IsModified() const { return m_modified; }

    // Exclusive device access is not supported here: false, with the stored choice.
    bool GetExclusiveMode(bool& chosen) const;
    void SetExclusiveMode(bool on);
    int GetDriverMode() const { return 0; }
    void SetDriverMode(int) { }

    // Track input names.
    // kind: 1 left or odd channel, 2 right or even channel, 3 pair or whole device.
    DeviceRecord* ParseInputName(const UString& name, int& kind, int& pair) const;
    // The input device index a track records from, or -1.
    int GetInputChannel(const UString& input, int& kind, int& pair) const;
    void BuildInputMenu(wxMenu* menu, int firstId, const UString& currentInput);
    UString GetInputName(int position) const;
    static UString JoinChannelNames(const UString& a, const UString& b);
    UString GetInputLabel(const UString& input, bool& hasDevice) const;
    bool InputNamesMatch(const UString& a, const UString& b) const;

    size_t GetCount() const { return m_records.size(); }
    DeviceRecord* GetRecord(size_t position) const { return m_records[position].get(); }
    // The remembered devices; null before the first Load or CheckDevices.
    AudioDevices* GetStored() const { return m_stored.get(); }

    // Parses the settings text into a fresh stored catalogue (the reading rules of Load); false
    // when it is not well-formed XML with a "Devices" root.
    bool ReadSettings(const char* bytes, size_t length);
    // The settings text of the stored catalogue.
    UString WriteSettings() const;

private:
    static bool IsHiddenScanned(const UString& name);
    static bool IsHiddenStored(const UString& name);
    DeviceRecord* FindStored(const UString& name) const;
    bool IsScanned(const UString& name) const;
    void AddInputItems(wxMenu* menu, int& id, const DeviceRecord& record, const UString& currentInput);

    bool m_modified = false;
    bool m_followDefault = false;
    bool m_suppressDialog = false;
    bool m_exclusive = false;
    bool m_loadFailed = false; // the settings file exists but could not be read
    UString m_filePath;
    UString m_outputName = "Default";
    UString m_inputName;
    UString m_pendingName;
    bool m_pendingRemoved = false;
    UStringArray m_inputNames;
    InfoDialog* m_dialog = nullptr;
    int32_t m_outputIndex = -1;
    int32_t m_inputIndex = -1;
    std::vector<std::unique_ptr<DeviceRecord>> m_records;
    std::unique_ptr<AudioDevices> m_stored;
};
