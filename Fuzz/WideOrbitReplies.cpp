// Feeds arbitrary reply bodies of a WideOrbit server (at most the 256 KiB the client reads) to
// its reply reader: the station list read into a target, as XML and as another content type,
// and the asset check's parse.
#include "Hosts/WideOrbit.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"

#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > WideOrbit::kReplyLimit)
        size = WideOrbit::kReplyLimit;
    wxLogNull quiet; // the reader's warnings
    const UString body(reinterpret_cast<const char*>(data), size);
    N::Ref<N::Element> target(new N::Element(UString("Target")));
    wxString error;
    const int status = WideOrbit::ReadStationsReply(200, UString("text/xml"), body, wxString(), target.get(), UString("host"), error);
    if (status != 200 && status != 580)
        abort();
    // A second reading replaces the stations of the first.
    WideOrbit::ReadStationsReply(200, UString("text/xml"), body, wxString(), target.get(), UString("host"), error);
    WideOrbit::ReadStationsReply(404, UString("application/xml"), body, wxString(), target.get(), UString("host"), error);
    N::Ref<N::Element> root(WideOrbit::ParseReply(body));
    WideOrbit::GetChildText(root.get(), "status");
    return 0;
}
