// "HiResChapters": the process-wide choice of 900-pixel chapter images instead of 300, which the
// options dialog keeps from the preference; the chapter writers read it.
#pragma once

bool IsHiResChapters();
void SetHiResChapters(bool on);
