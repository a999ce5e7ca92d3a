/*
 * Gives the open and save picture dialogs the same filter text, set once in each constructor.
 */
#include "vcl/ExtDlgs.h"

namespace vcl {

// Labels and pattern lists alternate, split by bars; a new format needs its own pair and a place
// in the first one.
String GraphicFilterText() {
  return "All pictures (*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.ico)|*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.ico|"
         "Bitmaps (*.bmp)|*.bmp|PNG images (*.png)|*.png|JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
         "GIF images (*.gif)|*.gif|Icons (*.ico)|*.ico";
}

VCL_CLASS_EX(TOpenPictureDialog, TOpenDialog, &DefaultFactory<TOpenPictureDialog>, (void)0)
VCL_CLASS_EX(TSavePictureDialog, TSaveDialog, &DefaultFactory<TSavePictureDialog>, (void)0)

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) { SetFilter(GraphicFilterText()); }

TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner) { SetFilter(GraphicFilterText()); }

}  // namespace vcl
