// Gives the MP4 tag reader of the audio-file library the current session's cover: a picture
// read from an MP4 file opened as a document becomes the session's image.
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "Session/Document/Session.h"

namespace {

void SetSessionImage(const wxImage& image)
{
    if (Session* session = Session::GetCurrent())
        session->SetImage(image);
}

const bool s_installed = [] {
    GetMP4TagHooks().SetSessionImage = &SetSessionImage;
    return true;
}();

} // namespace
