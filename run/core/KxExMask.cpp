/*
 * Registers the masked edit with its factory and published window-control properties.
 */
#include "KxExMask.h"

namespace kx {

VCL_CLASS_EX(TKxExCustomMaskEdit, TCustomMaskEdit, &DefaultFactory<TKxExCustomMaskEdit>,
             { PublishExWinControl<TKxExCustomMaskEdit>(Rec); })

}  // namespace kx
