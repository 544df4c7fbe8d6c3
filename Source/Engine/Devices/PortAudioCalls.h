// The PortAudio calls the device stream makes, as one table: the real functions by default;
// tests put fakes in its place to play devices that the test machine does not have.
#pragma once

#include <portaudio.h>

struct PortAudioCalls {
    PaError (*Initialize)() = Pa_Initialize;
    PaError (*Terminate)() = Pa_Terminate;
    PaDeviceIndex (*GetDeviceCount)() = Pa_GetDeviceCount;
    PaDeviceIndex (*GetDefaultOutputDevice)() = Pa_GetDefaultOutputDevice;
    PaDeviceIndex (*GetDefaultInputDevice)() = Pa_GetDefaultInputDevice;
    const PaDeviceInfo* (*GetDeviceInfo)(PaDeviceIndex) = Pa_GetDeviceInfo;
    PaHostApiIndex (*HostApiTypeIdToHostApiIndex)(PaHostApiTypeId) = Pa_HostApiTypeIdToHostApiIndex;
    PaError (*OpenStream)(PaStream**, const PaStreamParameters*, const PaStreamParameters*, double, unsigned long,
        PaStreamFlags, PaStreamCallback*, void*) = Pa_OpenStream;
    PaError (*StartStream)(PaStream*) = Pa_StartStream;
    PaError (*StopStream)(PaStream*) = Pa_StopStream;
    PaError (*CloseStream)(PaStream*) = Pa_CloseStream;
    PaError (*IsStreamActive)(PaStream*) = Pa_IsStreamActive;
    const PaHostErrorInfo* (*GetLastHostErrorInfo)() = Pa_GetLastHostErrorInfo;
    const char* (*GetErrorText)(PaError) = Pa_GetErrorText;
};

// The table in use; UI thread only.
PortAudioCalls& GetPortAudioCalls();
