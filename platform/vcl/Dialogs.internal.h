// Private to the dialog sources: running a dialog that has a form of its own
// on the display.
#pragma once

#include <functional>

#include "vcl/Dialogs.h"

namespace vcl {

// RunDialog, except that when neither the dialog hook nor a queued answer
// answers and a display runs, OnDisplay shows the dialog's form and fills
// the answer (its Accepted false when the user cancelled).
TDialogAnswer RunDialogOrForm(const TDialogRequest& Request, const std::function<void(TDialogAnswer&)>& OnDisplay);

}  // namespace vcl
