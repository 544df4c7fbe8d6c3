// G.711 companding: 16-bit linear samples to 8-bit A-law and mu-law codes and back, by the
// standard's segment encoding (the 13-bit A-law and 14-bit mu-law magnitudes, eight segments,
// four mantissa bits, A-law's even bits inverted, mu-law's bits all inverted).
#pragma once

#include <cstdint>

uint8_t LinearToALaw(int16_t sample);
int16_t ALawToLinear(uint8_t code);
uint8_t LinearToMuLaw(int16_t sample);
int16_t MuLawToLinear(uint8_t code);
