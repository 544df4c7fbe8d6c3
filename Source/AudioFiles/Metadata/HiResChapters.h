// HiResChapters: the process-wide choice of the chapter-image size written into exported tags
// (900 pixels when set, else 300). The application sets it from the preferences.
#pragma once

bool GetHiResChapters();
void SetHiResChapters(bool on);
