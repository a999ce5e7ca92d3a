#include "KxExDBGrids.h"

namespace kx {

VCL_CLASS_EX(TKxExCustomDBGrid, TCustomDBGrid, &DefaultFactory<TKxExCustomDBGrid>,
             { PublishExWinControl<TKxExCustomDBGrid>(Rec); })
VCL_CLASS_EX(TKxExDBGrid, TDBGrid, &DefaultFactory<TKxExDBGrid>, { PublishExWinControl<TKxExDBGrid>(Rec); })

}  // namespace kx
