// VideoView: the video pane ("Video"), floating when first shown, where the session's video plays
// in step with the transport. So far the pane's window itself; the player comes with the video
// views.
#pragma once

#include "Panes/SidePane.h"

class VideoView : public SidePane {
public:
    VideoView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
};
