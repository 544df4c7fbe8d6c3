// qs-transcribe-probe <wav> [code]: one file through the exchange with the transcription
// service, as the transcription dialog drives it, printing "start end text" per word.
#include "ObjectModel/Elements/Collection.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Service/TranscriptionService.h"

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void Tick() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

int Fail(const UString& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    TranscriptionService::Get().CloseSharedMemory();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <wav> [code]\n", argv[0]);
        return 2;
    }
    wxInitializer wx;
    wxLog::SetActiveTarget(new wxLogStderr);
    TranscriptionService& service = TranscriptionService::Get();
    if (const char* name = std::getenv("QS_TRANSCRIPTION_BLOCK"); name && *name)
        service.SetBlockName(name);
    if (!service.OpenSharedMemory())
        return Fail(UString("Failed to start service."));
    const UString folder = service.GetServiceFolder();
    if (folder.IsEmpty())
        return Fail(UString("Failed to locate transcription folder."));

    UString message;
    if (!service.EnsureService(message))
        return Fail(message);
    if (service.StartLanguage(folder + (argc > 2 ? argv[2] : "en"), message)) {
        int ticks = 0;
        for (;;) {
            const auto wait = service.WaitForLanguage(ticks, message);
            if (wait == TranscriptionService::LanguageWait::Loaded)
                break;
            if (wait == TranscriptionService::LanguageWait::GaveUp)
                return Fail(message);
            Tick();
        }
        // A language the service could not load comes back as an error.
        if (service.TakeFailure(true, message) != TranscriptionService::Failure::None)
            return Fail(message);
    }

    // The service runs in its own folder: it gets the full path.
    char* path = realpath(argv[1], nullptr);
    if (!path)
        return Fail(UString::Format("%s: no such file", argv[1]));
    const UString audio(path);
    std::free(path);
    service.SetBusy(true);
    if (!service.SendAudio(audio, UString("{}")))
        return Fail(UString("The service did not take the audio."));
    std::string result;
    for (;;) {
        if (service.TakeFailure(true, message) != TranscriptionService::Failure::None)
            return Fail(message);
        if (service.TakeResult(result))
            break;
        service.ReadProgress();
        Tick();
    }
    service.SetBusy(false);

    N::Ref<Transcription> transcript(new Transcription(nullptr));
    if (!transcript->ParseResult(UString(result.c_str(), result.size()), false))
        return Fail(UString("The service's result could not be read."));
    N::Collection* items = Transcription::GetItems(transcript.get());
    for (size_t i = 0; items && i < items->GetCount(); ++i) {
        auto* word = dynamic_cast<N::Element*>(items->Item(i));
        if (!word || word->GetType() != GetWordType())
            continue;
        const double start = N::Property::ToDouble(word->GetValue(UString("s")));
        const double length = N::Property::ToDouble(word->GetValue(UString("l")));
        std::printf("%.3f %.3f %s\n", start, start + length, TextElement::GetText(word).c_str());
    }
    service.CloseSharedMemory();
    return 0;
}
