// qs-aaf-template: writes "AAFTemplate.z", the zlib stream of the compound file that holds the
// fixed objects of every AAF export (the meta-dictionary and the dictionary), made from the AAF
// writer's own tables.
//   qs-aaf-template <output path>
#include "Interchange/Aaf/AafModel.h"

#include <zlib.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: qs-aaf-template <output path>\n");
        return 2;
    }
    const std::string compound = Aaf::BuildTemplate();
    if (compound.empty()) {
        fprintf(stderr, "qs-aaf-template: the template could not be built\n");
        return 1;
    }
    uLongf size = compressBound(uLong(compound.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(compound.data()),
            uLong(compound.size()), Z_BEST_COMPRESSION)
        != Z_OK) {
        fprintf(stderr, "qs-aaf-template: compression failed\n");
        return 1;
    }
    packed.resize(size);
    // Through a temporary name, so that a failed run leaves no partial template.
    const std::string path = argv[1];
    const std::string temporary = path + ".part";
    FILE* file = fopen(temporary.c_str(), "wb");
    bool ok = file && fwrite(packed.data(), 1, packed.size(), file) == packed.size();
    if (file)
        ok = fclose(file) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        remove(temporary.c_str());
        fprintf(stderr, "qs-aaf-template: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
