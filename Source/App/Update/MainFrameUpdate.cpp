// The main window's update command: the Help menu's "Check for Update..." and the program event
// that asks for the same (queued by the background poll when it found an update).
#include "App/MainFrame/MainFrame.h"

#include "App/Update/AutoUpdateDialog.h"
#include "Foundation/Prompts/InfoDialog.h"

void MainFrame::OnCheckForUpdate(wxCommandEvent&)
{
    AutoUpdateDialog dialog(this);
    // Marked as the modal dialog while it runs; a quit request closes it by force.
    ModalDialogMarker::Scope marker(static_cast<void*>(&dialog), &AutoUpdateDialog::CloseByForce);
    dialog.ShowModal();
}
