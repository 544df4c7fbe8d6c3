/*
 * Holds one process-wide flag, false at start, which callers read and set through the returned
 * reference.
 */
#include "AudioFiles/Wave/DocumentImport.h"

bool& ImportingDocument()
{
    static bool importing = false;
    return importing;
}
