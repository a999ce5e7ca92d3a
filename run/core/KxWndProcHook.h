// Hooks on a control's window procedure. Any number of hooks may sit on one
// control, before or after its own procedure, added and removed in any
// order: the control's WindowProc is replaced once, by a dispatcher that
// stays until the control goes, so a hook removed out of order never cuts
// off the others.
#pragma once

#include <functional>

#include "vcl/Controls.h"

namespace kx {

using namespace vcl;

enum TKxHookOrder { hoBeforeMsg, hoAfterMsg };

// A hook before the procedure answers true to consume the message (the
// control's own procedure and the later hooks do not see it); the answer of
// a hook after the procedure is ignored.
using TKxWndProcHook = std::function<bool(TMessage& Msg)>;

// Id tells the hook apart (usually the object that hooks); registering an id
// again replaces its hook. False for a null control.
bool RegisterWndProcHook(TControl* Control, const void* Id, TKxWndProcHook Hook, TKxHookOrder Order);
// False when the id had no such hook on the control.
bool UnRegisterWndProcHook(TControl* Control, const void* Id, TKxHookOrder Order);

}  // namespace kx
