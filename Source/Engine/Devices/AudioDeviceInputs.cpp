// Track input names: "Default" (or empty), a device's display name, or the display name followed
// by a blank and a channel suffix: "L", "R", a channel "1" to "64", or a pair "1-2" / "1+2".
#include "Engine/Devices/AudioDevices.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <cctype>

namespace {

// A channel number 1 to 64 written as plain digits; 0 otherwise.
int ChannelNumber(const UString& text)
{
    if (text.IsEmpty() || text.Length() > 2)
        return 0;
    int value = 0;
    for (size_t i = 0; i < text.Length(); ++i) {
        const char c = text.GetChar(i);
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= AudioDevices::kMaxChannels ? value : 0;
}

struct Suffix {
    int kind = 0; // 0: none
    int pair = 0;
};

// The channel suffix after the last blank, when it is one.
Suffix ParseSuffix(const UString& suffix)
{
    Suffix result;
    if (suffix == "L")
        result.kind = 1;
    else if (suffix == "R")
        result.kind = 2;
    else if (int channel = ChannelNumber(suffix)) {
        result.kind = channel % 2 ? 1 : 2;
        result.pair = (channel - 1) / 2;
    } else {
        long joint = suffix.Find('-');
        if (joint < 0)
            joint = suffix.Find('+');
        if (joint > 0) {
            const int first = ChannelNumber(suffix.Left(size_t(joint)));
            const int second = ChannelNumber(suffix.Mid(size_t(joint) + 1));
            if (first && second) {
                result.kind = 3;
                result.pair = (first - 1) / 2;
            }
        }
    }
    return result;
}

bool IsExcludedInput(const UString& name)
{
    return name == "ZoomAudioDevice" || name.Contains("Teams Audio") || name.Contains("Pro Tools");
}

} // namespace

AudioDevices::DeviceRecord* AudioDevices::ParseInputName(const UString& name, int& kind, int& pair) const
{
    kind = 3;
    pair = 0;
    const long blank = name.Find(' ', true);
    if (blank > 0) {
        const Suffix suffix = ParseSuffix(name.Mid(size_t(blank) + 1));
        if (suffix.kind) {
            const UString base = name.Left(size_t(blank));
            for (const auto& record : m_records) {
                if (!record->HasInputs() || GetDisplayName(record->name) != base)
                    continue;
                if (record->ins == 1) {
                    kind = 1;
                    return record.get();
                }
                if (suffix.pair * 2 >= record->ins) {
                    kind = 3;
                    return nullptr;
                }
                kind = suffix.kind;
                pair = suffix.pair;
                return record.get();
            }
        }
    }
    for (const auto& record : m_records)
        if (record->HasInputs() && GetDisplayName(record->name) == name) {
            kind = record->ins == 1 ? 1 : 3;
            return record.get();
        }
    return nullptr;
}

int AudioDevices::GetInputChannel(const UString& input, int& kind, int& pair) const
{
    if (input.IsEmpty() || input == "Default") {
        kind = GetChannelCount(m_inputIndex, 2) < 2 ? 1 : 3;
        pair = std::max(0, GetSelectedChannel(m_inputIndex, 2));
        return m_inputIndex;
    }
    const DeviceRecord* record = ParseInputName(input, kind, pair);
    if (!record)
        return -1;
    return record->inputIndex >= 0 ? record->inputIndex : record->outputIndex;
}

UString AudioDevices::JoinChannelNames(const UString& a, const UString& b)
{
    const size_t lengthA = a.Length();
    size_t i = 0;
    while (i < lengthA && i < b.Length() && a.GetChar(i) == b.GetChar(i)) {
        // A number at the end of a ("Mic 10") is compared whole.
        if (isdigit(uint8_t(a.GetChar(i))) && i > 0 && a.GetChar(i - 1) == ' ' && i + 3 >= lengthA)
            break;
        ++i;
    }
    if (a == b)
        return a;
    return a + "/" + b.Mid(i);
}

void AudioDevices::BuildInputMenu(wxMenu* menu, int firstId, const UString& currentInput)
{
    m_inputNames.Clear();
    int id = firstId;
    wxMenuItem* item = menu->AppendCheckItem(id++, _("Default"));
    item->Check(currentInput.IsEmpty());
    m_inputNames.Add(UString());
    for (const auto& record : m_records)
        if (record->HasInputs() && !IsExcludedInput(record->name))
            AddInputItems(menu, id, *record, currentInput);
}

void AudioDevices::AddInputItems(wxMenu* menu, int& id, const DeviceRecord& record, const UString& currentInput)
{
    const UString display = GetDisplayName(record.name);
    auto add = [&](wxMenu* into, const wxString& label, const UString& inputName) {
        wxMenuItem* item = into->AppendCheckItem(id++, label);
        item->Check(inputName == currentInput);
        m_inputNames.Add(inputName);
    };
    const int ins = std::min<int>(record.ins, kMaxChannels);
    const UStringArray& names = record.channelNames;
    if (ins == 1) {
        add(menu, display.ToWxString(), display);
        return;
    }
    auto* sub = new wxMenu;
    if (ins == 2 && names.GetCount() >= 2) {
        UString pairLabel = JoinChannelNames(names[0], names[1]);
        pairLabel.Replace("Left/Right", "");
        pairLabel = pairLabel.Trimmed(3);
        add(sub, pairLabel.IsEmpty() ? _("Stereo") : pairLabel.ToWxString(), display);
        add(sub, names[0].ToWxString(), display + " 1");
        add(sub, names[1].ToWxString(), display + " 2");
    } else if (ins == 2) {
        add(sub, _("Stereo"), display);
        add(sub, _("Left"), display + " L");
        add(sub, _("Right"), display + " R");
    } else {
        auto* mono = new wxMenu;
        auto* stereo = new wxMenu;
        const bool named = names.GetCount() >= size_t(ins);
        for (int k = 0; k < ins; k += 2) {
            UString numbers = UString::Format("%d-%d", k + 1, k + 2);
            UString label = numbers;
            if (named) {
                const UString joined = k + 1 < ins ? JoinChannelNames(names[k], names[k + 1]) : names[k];
                label += " (" + joined + ")";
            }
            add(stereo, label.ToWxString(), display + " " + numbers);
        }
        for (int k = 0; k < ins; ++k) {
            UString numbers = UString::Format("%d", k + 1);
            UString label = numbers;
            if (named)
                label += " (" + names[k] + ")";
            add(mono, label.ToWxString(), display + " " + numbers);
        }
        sub->AppendSubMenu(mono, _("Mono"));
        sub->AppendSubMenu(stereo, _("Stereo"));
    }
    menu->AppendSubMenu(sub, display.ToWxString());
}

UString AudioDevices::GetInputName(int position) const
{
    if (position < 0 || size_t(position) >= m_inputNames.GetCount())
        return UString();
    return m_inputNames[position];
}

UString AudioDevices::GetInputLabel(const UString& input, bool& hasDevice) const
{
    hasDevice = true;
    const DeviceRecord* record = nullptr;
    int kind = 3, pair = 0;
    UString label;
    UString suffix; // the channel suffix of a named input
    const bool isDefault = input.IsEmpty();
    if (isDefault) {
        if (m_inputName == "Loopback")
            return UString(_("Other applications"));
        if (m_inputName == "Comm Loopback")
            return "Communication Dev.";
        record = FindRecord(m_inputIndex, 2);
        if (!record) {
            hasDevice = false;
            return UString(_("Default"));
        }
        label = GetDisplayName(record->name);
    } else {
        record = ParseInputName(input, kind, pair);
        if (!record || !record->HasInputs())
            hasDevice = false;
        label = input;
        if (record) {
            const UString display = GetDisplayName(record->name);
            if (input.Length() > display.Length() + 1 && input.Left(display.Length()) == display)
                suffix = input.Mid(display.Length() + 1);
        }
    }

    if (record) {
        const UString& name = record->name;
        UString renamed;
        if (record->ins == 14 && name.Contains("RODECaster"))
            renamed = "R\xC3\x98" "DECaster";
        else if (record->ins == 12 && name.Contains("ZOOM L-8"))
            renamed = "Zoom L-8";
        if (!renamed.IsEmpty())
            label = suffix.IsEmpty() ? renamed : renamed + " " + suffix;
        if (record->ins > 2) {
            label.Replace(" One USB", "");
            label.Replace(" Two USB", "");
        }
        if (isDefault && record->ins > 2) {
            const int stored = std::max(0, GetSelectedChannel(record->inputIndex, 2));
            label += UString::Format(" %d-%d", stored * 2 + 1, stored * 2 + 2);
            const long blank = label.Find(' ', true);
            suffix = label.Mid(size_t(blank) + 1);
        }
        // A numeric suffix becomes the channel's own name when the device names all its inputs.
        const UStringArray& names = record->channelNames;
        if (!suffix.IsEmpty() && label != name && names.GetCount() >= size_t(record->ins) && record->ins > 0) {
            UString named;
            const int channel = ChannelNumber(suffix);
            if (channel >= 1 && channel <= 63 && size_t(channel) <= names.GetCount())
                named = names[channel - 1];
            else {
                const Suffix parsed = ParseSuffix(suffix);
                if (parsed.kind == 3) {
                    long joint = suffix.Find('-');
                    if (joint < 0)
                        joint = suffix.Find('+');
                    const int first = ChannelNumber(suffix.Left(size_t(joint)));
                    const int second = ChannelNumber(suffix.Mid(size_t(joint) + 1));
                    if (size_t(first) <= names.GetCount() && size_t(second) <= names.GetCount()) {
                        named = JoinChannelNames(names[first - 1], names[second - 1]);
                        if (named.Length() > 12) {
                            named.Replace("Left/Right", "");
                            named = named.Trimmed(3);
                        }
                    }
                }
            }
            if (!named.IsEmpty()) {
                named.Replace("Left", "L");
                named.Replace("Right", "R");
                label = label.Left(label.Length() - suffix.Length()) + named;
            }
        }
    }

    // "USB Audio (hw:1,0) 2" shows as "USB Audio 2".
    const long open = label.Find('(');
    const long close = label.Find(')', true);
    if (open >= 5 && close > open)
        label.Remove(size_t(open) - 1, size_t(close - open) + 2);
    return label;
}

bool AudioDevices::InputNamesMatch(const UString& a, const UString& b) const
{
    if (a == b)
        return true;
    const UString chosen = GetDisplayName(m_inputName);
    const UString& x = a.IsEmpty() ? chosen : a;
    const UString& y = b.IsEmpty() ? chosen : b;
    if (x == y)
        return true;
    auto extends = [](const UString& longer, const UString& shorter) {
        return longer.Length() == shorter.Length() + 2 && longer.GetChar(shorter.Length()) == ' '
            && longer.Left(shorter.Length()) == shorter;
    };
    return extends(x, y) || extends(y, x);
}
