#include "AudioFiles/Codecs/Decoders.h"

DecoderRegistry& GetDecoderRegistry()
{
    static DecoderRegistry registry;
    return registry;
}
