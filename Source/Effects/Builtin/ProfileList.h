// ProfileList: the process-wide list of voice profile paths behind the track view's profile
// menu. Entry 0 is the empty path, which stands for the generic target; the others are the
// profile files found when QuillstoneFFT::FillProfileMenu last built the menu. A voice profiler
// given an entry by position (its parameter 8193) loads the path there. The list is guarded by a
// mutex, so a menu rebuilt on the UI thread never tears a path that another thread reads.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstddef>

class ProfileList {
public:
    static void Clear();
    // Appends a path; returns the new number of entries.
    static size_t Add(const UString& path);
    static size_t GetCount();
    // The path of an entry; false when the index is beyond the list.
    static bool GetPath(size_t index, UString& path);
};
