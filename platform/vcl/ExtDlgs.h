// Open and save dialogs for pictures: the plain file dialogs with a filter of
// the picture formats the platform reads (answered through the dialog hook
// like every dialog here).
#pragma once

#include "vcl/Dialogs.h"

namespace vcl {

class TOpenPictureDialog : public TOpenDialog {
  VCL_DECLARE_CLASS(TOpenPictureDialog, TOpenDialog)
 public:
  explicit TOpenPictureDialog(TComponent* AOwner);
};

class TSavePictureDialog : public TSaveDialog {
  VCL_DECLARE_CLASS(TSavePictureDialog, TSaveDialog)
 public:
  explicit TSavePictureDialog(TComponent* AOwner);
};

// "All pictures|*.bmp;*.png;...|Bitmaps (*.bmp)|*.bmp|..." for the registered formats.
String GraphicFilterText();

}  // namespace vcl
