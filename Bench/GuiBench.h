// What the benchmarks of windows and views share: an application without a main window, wx and
// the benchmark library started on the display (they run under xvfb-run), the event queue
// drained, and a collection of string items.
#pragma once

#include "ObjectModel/Elements/Collection.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <wx/filename.h>
#include <wx/wx.h>

class GuiBenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Starts wx on the display and then the benchmark library. Without a display it says so and
// answers false: the benchmark then ends with 0, as a run without a display measures nothing.
inline bool StartGuiBench(int& argc, char** argv)
{
    setenv("GDK_BACKEND", "x11", 0);
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "%s needs a display (run it under xvfb-run)\n",
            wxFileName(argv[0]).GetFullName().utf8_string().c_str());
        return false;
    }
    benchmark::Initialize(&argc, argv);
    return true;
}

inline void EndGuiBench()
{
    benchmark::Shutdown();
    wxEntryCleanup();
}

// Handles what is queued and the idle work it causes, the given number of rounds, sleeping
// between them for events that arrive from the display.
inline void SettleEvents(int rounds = 5, int sleepMs = 0)
{
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        if (sleepMs > 0)
            wxMilliSleep(sleepMs);
    }
}

// "Take 0", "Take 1", ... as property items.
inline N::Ref<N::Collection> TakeStrings(size_t count)
{
    N::Ref<N::Collection> items(new N::Collection);
    char text[32];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "Take %zu", i);
        items->Add(N::Ref<N::Property>(new N::Property(text)).get());
    }
    return items;
}
