// Reads arbitrary "Region", "VRegion" and "Clip" elements as the session file and the clip
// library do, with one pool file that carries a transcript, then edits and writes them back.
#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "Session/Transcription/Transcription.h"
#include "Session/Tracks/VRegion.h"

#include <cstddef>
#include <cstdint>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

namespace {

// The pool file, also held here: the default pool is a static object that goes before the
// process's final leak check, and the file must stay reachable until then.
AudioFile* g_poolFile = nullptr;

// Pool file 1, never opened (its length is known), with a transcript of two words.
bool AddPoolFile()
{
    auto* file = new AudioFile(UString("/nonexistent/Take.wav"), 60000, 2);
    g_poolFile = file;
    file->AddRef();
    file->SetId(1);
    N::Ref<Transcription> transcript(new Transcription(nullptr));
    for (double start : { 1.0, 2.0 }) {
        auto* word = new Word(UString("word"));
        N::Property s(start);
        word->SetValue(UString("s"), &s);
        transcript->AddChild(word);
    }
    file->SetValue(GetTranscriptionPropertyName(), transcript.get());
    AudioPool::Get()->AppendFile(file);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool added = AddPoolFile();
    (void)added;
    wxLogNull quiet;
    wxMemoryInputStream stream(data, size);
    wxXmlDocument document;
    if (!document.Load(stream) || !document.GetRoot())
        return 0;
    const wxXmlNode* root = document.GetRoot();
    VRegion::ResetSharedRegions();

    N::Ref<Region> region;
    if (root->GetName() == "Clip")
        region.Reset(new Clip(root));
    else if (root->GetName() == "VRegion")
        region.Reset(new VRegion(0, root));
    else
        region.Reset(new Region(0, root));

    region->GetTranscription();
    region->GetFileTime(int64_t(region->GetStart()) + region->GetLength());
    region->GetStretchedLength();
    region->AddEnvelopePoint(region->GetLength() / 3, region->GetLength() / 4, region->GetLength() / 2);
    N::Ref<Region> copy(region->Clone(true));
    copy->SetRatio(true, 1.7);
    copy->SetOffset(region->GetOffset() / 2, true);
    copy->SetLength(region->GetLength() / 2);
    *region = *copy;

    VRegion::ResetSharedRegions();
    wxXmlNode out(wxXML_ELEMENT_NODE, root->GetName());
    if (auto* clip = dynamic_cast<Clip*>(region.get())) {
        clip->GetText();
        clip->Save(&out);
    } else if (auto* virtualRegion = dynamic_cast<VRegion*>(region.get())) {
        virtualRegion->MergeTranscription(nullptr, 0, 10);
        virtualRegion->Save(&out, true);
    } else {
        region->Save(&out, true, nullptr);
    }
    VRegion::ResetSharedRegions();
    return 0;
}
