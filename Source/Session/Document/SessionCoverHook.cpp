// Gives the tag readers of the audio-file library (MP4 and ID3) the current session's cover: a
// picture read from a file opened as a document becomes the session's image.
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Metadata/ID3Tag.h"
#include "Session/Document/Session.h"

namespace {

void SetSessionImage(const wxImage& image)
{
    if (Session* session = Session::GetCurrent())
        session->SetImage(image);
}

const bool s_installed = [] {
    GetMP4TagHooks().SetSessionImage = &SetSessionImage;
    GetID3TagHooks().SetSessionImage = &SetSessionImage;
    return true;
}();

} // namespace
