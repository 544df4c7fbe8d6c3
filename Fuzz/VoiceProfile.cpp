// Reads arbitrary bytes as a voice profile file; a profile that loads is saved and read back,
// which must give the same curve within the three decimals of the written form.
#include "Effects/Builtin/QuillstoneFFT.h"
#include "FuzzFiles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = FuzzFiles::MakeScratchFile("VoiceProfile");
    static const std::string output = FuzzFiles::MakeScratchFile("VoiceProfileOut");
    if (!FuzzFiles::WriteScratchFile(input, data, size))
        return 0;
    std::unique_ptr<QuillstoneFFT> reader(new QuillstoneFFT(nullptr));
    if (!reader->LoadProfile(input.c_str()))
        return 0;
    const float* curve = reader->profileCurve.get();
    for (int i = 0; i < QuillstoneFFT::kPoints; ++i)
        if (!std::isfinite(curve[i]))
            abort();
    if (!reader->SaveProfile(output.c_str()))
        return 0;
    std::unique_ptr<QuillstoneFFT> again(new QuillstoneFFT(nullptr));
    if (!again->LoadProfile(output.c_str()))
        abort();
    for (int i = 0; i < QuillstoneFFT::kPoints; ++i) {
        const double a = curve[i], b = again->profileCurve[i];
        if (std::fabs(a - b) > 0.0005 + 1e-6 * std::fabs(a))
            abort();
    }
    return 0;
}
