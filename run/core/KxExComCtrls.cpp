/*
 * Registers one class record for each common control of the layer. A record names the framework
 * class, not the template in between, as its base, supplies a default factory, and publishes the
 * properties that the windowed layer adds.
 */
#include "KxExComCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxExCustomTreeView, TCustomTreeView, &DefaultFactory<TKxExCustomTreeView>,
             { PublishExWinControl<TKxExCustomTreeView>(Rec); })
VCL_CLASS_EX(TKxExTreeView, TTreeView, &DefaultFactory<TKxExTreeView>, { PublishExWinControl<TKxExTreeView>(Rec); })
VCL_CLASS_EX(TKxExListView, TListView, &DefaultFactory<TKxExListView>, { PublishExWinControl<TKxExListView>(Rec); })
VCL_CLASS_EX(TKxExHotKey, THotKey, &DefaultFactory<TKxExHotKey>, { PublishExWinControl<TKxExHotKey>(Rec); })
VCL_CLASS_EX(TKxExProgressBar, TProgressBar, &DefaultFactory<TKxExProgressBar>,
             { PublishExWinControl<TKxExProgressBar>(Rec); })
VCL_CLASS_EX(TKxExDateTimePicker, TDateTimePicker, &DefaultFactory<TKxExDateTimePicker>,
             { PublishExWinControl<TKxExDateTimePicker>(Rec); })

}  // namespace kx
