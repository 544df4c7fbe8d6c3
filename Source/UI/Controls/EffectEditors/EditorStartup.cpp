// Gives the built-in effects their editors when this library's static initialisers run.
#include "Effects/Builtin/BuiltinEditorHooks.h"
#include "Effects/Builtin/QuillstoneCL.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Effects/Builtin/QuillstoneFFT.h"
#include "Effects/Builtin/QuillstoneNR.h"
#include "Effects/Builtin/QuillstonePPM.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "UI/Controls/EffectEditors/CLEditor.h"
#include "UI/Controls/EffectEditors/EQEditor.h"
#include "UI/Controls/EffectEditors/FFTEditor.h"
#include "UI/Controls/EffectEditors/LUEditor.h"
#include "UI/Controls/EffectEditors/NREditor.h"
#include "UI/Controls/EffectEditors/PPMEditor.h"

namespace {

// The id alone decides which class the pointer is cast to, and static_cast checks nothing at run
// time, so uniqueId must belong to the very effect passed in. QuillstoneEQ::kUniqueId, for
// example, makes an EQEditor on a QuillstoneEQ.
AEffEditor* CreateEditor(AudioEffect* effect, int32_t uniqueId)
{
    switch (uniqueId) {
    case QuillstoneCL::kUniqueId:
        return new CLEditor(static_cast<QuillstoneCL*>(effect));
    case QuillstoneEQ::kUniqueId:
        return new EQEditor(static_cast<QuillstoneEQ*>(effect));
    case QuillstoneFFT::kUniqueId:
        return new FFTEditor(static_cast<QuillstoneFFT*>(effect));
    case QuillstoneNR::kUniqueId:
        return new NREditor(static_cast<QuillstoneNR*>(effect));
    case QuillstoneLU::kUniqueId:
        return new LUEditor(static_cast<QuillstoneLU*>(effect));
    case QuillstonePPM::kUniqueId:
        return new PPMEditor(static_cast<QuillstonePPM*>(effect));
    default:
        // An id without a case gets no editor, so a further effect with an editor needs its own
        // case above.
        return nullptr;
    }
}

// Nothing outside this unit can name the variable, so the object file itself must be linked in for
// the hook to be set.
const bool installed = [] {
    GetBuiltinEditorHooks().CreateEditor = &CreateEditor;
    return true;
}();

} // namespace
