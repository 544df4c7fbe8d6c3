/*
 * Holds the one decoder registry and builds and queues the prompt that tells the user how much of
 * a damaged import could be read.
 */
#include "AudioFiles/Codecs/Decoders.h"

#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Threads/Dispatcher.h"

#include <wx/filename.h>
#include <wx/intl.h>

DecoderRegistry& GetDecoderRegistry()
{
    // Constructed on the first call, so codecs can fill it from their own static initialisers,
    // whichever source file is initialised first.
    static DecoderRegistry registry;
    return registry;
}

namespace {

// Frames as minutes, seconds and milliseconds: "1:05.250".
wxString Duration(uint64_t frames, int sampleRate)
{
    // 3132000 frames at 48000 give 65250 ms, shown as 1:05.250. An unknown rate gives 0:00.000
    // instead of a division by zero.
    const uint64_t ms = sampleRate > 0 ? frames * 1000 / uint64_t(sampleRate) : 0;
    return wxString::Format("%llu:%02u.%03u", static_cast<unsigned long long>(ms / 60000),
        unsigned(ms / 1000 % 60), unsigned(ms % 1000));
}

class DamagedImportPrompt : public DispatcherOperation {
public:
    explicit DamagedImportPrompt(const wxString& message)
        : DispatcherOperation(2)
        , m_message(message)
    {
    }
    void Invoke() override
    {
        InfoDialog dialog(_("Damaged File"), m_message, wxOK);
        dialog.Run();
    }

private:
    wxString m_message;
};

} // namespace

wxString DamagedImportMessage(
    const UString& path, uint64_t framesRead, uint64_t framesDeclared, int sampleRate)
{
    const wxString name = wxFileName(path.ToWxString()).GetFullName();
    // A declared length of 0 (unknown), or one not above what was read, takes the message without
    // a total.
    if (framesDeclared > framesRead)
        return wxString::Format(_("\"%s\" is damaged: only %s of its %s could be read."), name,
            Duration(framesRead, sampleRate), Duration(framesDeclared, sampleRate));
    return wxString::Format(
        _("\"%s\" is damaged: only its first %s could be read."), name, Duration(framesRead, sampleRate));
}

void ReportDamagedImport(const UString& path, uint64_t framesRead, uint64_t framesDeclared, int sampleRate)
{
    Dispatcher::Get()->Enqueue(
        new DamagedImportPrompt(DamagedImportMessage(path, framesRead, framesDeclared, sampleRate)));
}
