#include "KxExDBGrids.h"
#include "KxPublishedDefaults.h"

namespace kx {

VCL_CLASS_EX(TKxExCustomDBGrid, TCustomDBGrid, &DefaultFactory<TKxExCustomDBGrid>, {
  PublishExWinControl<TKxExCustomDBGrid>(Rec);
  RedeclareDefaults(Rec, {{"ParentColor", 0}, {"TabStop", 1}});
})
VCL_CLASS_EX(TKxExDBGrid, TDBGrid, &DefaultFactory<TKxExDBGrid>, {
  PublishExWinControl<TKxExDBGrid>(Rec);
  RedeclareDefaults(Rec, {{"ParentColor", 0}, {"TabStop", 1}});
})

}  // namespace kx
