// Feeds arbitrary bytes to the binary markup reader as the markup views read layouts: resource
// scopes, extensions in text values (nested ones among them), StaticResource elements and
// implicit styles meet hostile records. The tree is then released, and written again.
#include "UI/Controls/Markup/BamlReader.h"
#include "UI/Controls/Markup/BamlWriter.h"

#include <cstddef>
#include <cstdint>
#include <wx/mstream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxMemoryInputStream stream(data, size);
    BamlReader reader(&stream);
    if (N::Element* root = reader.GetRoot()) {
        wxMemoryOutputStream out;
        BamlWriter writer(&out);
        writer.WriteElement(root);
    }
    return 0;
}
