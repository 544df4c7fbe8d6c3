// The reference of the start-up benchmark: a bare wx program that shows one frame where the
// main window appears and paints it, nothing else.
#include <wx/wx.h>

class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare", wxPoint(10, 10), wxSize(1520, 950));
        frame->Bind(wxEVT_PAINT, [frame](wxPaintEvent&) {
            wxPaintDC dc(frame);
            dc.SetBackground(*wxLIGHT_GREY_BRUSH);
            dc.Clear();
        });
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
