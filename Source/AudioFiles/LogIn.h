// Log records that name the operation they report on (the public function, not a helper).
#pragma once
#include <wx/log.h>

#define QS_WARNING_IN(function) wxLogger(wxLOG_Warning, __FILE__, __LINE__, function, wxLOG_COMPONENT).Log
#define QS_ERROR_IN(function) wxLogger(wxLOG_Error, __FILE__, __LINE__, function, wxLOG_COMPONENT).Log
