/*
 * Builds the shared table on first call and returns that same one afterwards.
 */
#include "Transcription/Manuscript/ManuscriptHooks.h"

ManuscriptHooks& GetManuscriptHooks()
{
    static ManuscriptHooks hooks;
    return hooks;
}
