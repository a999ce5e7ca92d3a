/*
 * Registers the standard controls with their default factories and published properties. The edit,
 * memo, combo box, list box and button use the window-control publisher, while the label uses the
 * graphic-control one; each choice matches the template its class derives from.
 */
#include "KxExStdCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxExCustomEdit, TCustomEdit, &DefaultFactory<TKxExCustomEdit>,
             { PublishExWinControl<TKxExCustomEdit>(Rec); })
VCL_CLASS_EX(TKxExCustomMemo, TCustomMemo, &DefaultFactory<TKxExCustomMemo>,
             { PublishExWinControl<TKxExCustomMemo>(Rec); })
VCL_CLASS_EX(TKxExCustomComboBox, TCustomComboBox, &DefaultFactory<TKxExCustomComboBox>,
             { PublishExWinControl<TKxExCustomComboBox>(Rec); })
VCL_CLASS_EX(TKxExCustomListBox, TCustomListBox, &DefaultFactory<TKxExCustomListBox>,
             { PublishExWinControl<TKxExCustomListBox>(Rec); })
VCL_CLASS_EX(TKxExButton, TButton, &DefaultFactory<TKxExButton>, { PublishExWinControl<TKxExButton>(Rec); })
VCL_CLASS_EX(TKxExCustomLabel, TCustomLabel, &DefaultFactory<TKxExCustomLabel>,
             { PublishExGraphicControl<TKxExCustomLabel>(Rec); })

}  // namespace kx
