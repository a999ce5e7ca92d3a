// The common controls: tree and list views, tab and page controls, status
// and progress bars, the date-time picker, the hot-key edit, the rich edit,
// header controls, track bars and the animation control.
#pragma once

#include "vcl/ComCtrls.TreeView.h"
#include "vcl/ComCtrls.ListView.h"
#include "vcl/ComCtrls.Pages.h"
#include "vcl/ComCtrls.Bars.h"
#include "vcl/ComCtrls.DateTime.h"
#include "vcl/ComCtrls.RichEdit.h"
#include "vcl/ComCtrls.ToolBar.h"
#include "vcl/ComCtrls.Header.h"
