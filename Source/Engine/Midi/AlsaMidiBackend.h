// The MIDI backend on the ALSA sequencer: the client with one "Input" port, to which every
// opened source and System:Announce are connected, and one "Output" port, from which messages
// go straight to the opened destinations. A receive thread decodes events into message bytes
// (snd_midi_event, without running status) and hands them to the callback of their source.
#pragma once

#include "Engine/Midi/MidiBackend.h"

#include <memory>

namespace MIDI {

std::unique_ptr<Backend> CreateAlsaMidiBackend();

} // namespace MIDI
