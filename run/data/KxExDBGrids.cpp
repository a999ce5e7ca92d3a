/*
 * Registers the two extended data grids as VCL classes, publishing the windowed layer's properties
 * and redeclaring the defaults of ParentColor as false and TabStop as true.
 */
#include "KxExDBGrids.h"

namespace kx {

VCL_CLASS_EX(TKxExCustomDBGrid, TCustomDBGrid, &DefaultFactory<TKxExCustomDBGrid>, {
  PublishExWinControl<TKxExCustomDBGrid>(Rec);
  Published<TKxExCustomDBGrid>(Rec).RedeclareDefaults({{"ParentColor", 0}, {"TabStop", 1}});
})
VCL_CLASS_EX(TKxExDBGrid, TDBGrid, &DefaultFactory<TKxExDBGrid>, {
  PublishExWinControl<TKxExDBGrid>(Rec);
  Published<TKxExDBGrid>(Rec).RedeclareDefaults({{"ParentColor", 0}, {"TabStop", 1}});
})

}  // namespace kx
