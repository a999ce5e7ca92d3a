/*
 * Registers the check-list box's class record, with a default factory and the windowed layer's
 * published members.
 */
#include "KxExCheckLst.h"

namespace kx {

VCL_CLASS_EX(TKxExCheckListBox, TCheckListBox, &DefaultFactory<TKxExCheckListBox>,
             { PublishExWinControl<TKxExCheckListBox>(Rec); })

}  // namespace kx
