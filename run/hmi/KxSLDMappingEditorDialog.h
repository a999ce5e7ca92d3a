// The run-time character-mapping editor: the mapping frame with an
// information panel, shown modally for one display.
#pragma once

#include "KxComponent.h"
#include "KxSegmentedLEDDisplayMapperFrame.h"

namespace vcl {
class TLabel;
}

namespace kx {

class TfrmSLDMappingEditorDialog : public TKxForm {
  VCL_DECLARE_CLASS(TfrmSLDMappingEditorDialog, TKxForm)
 public:
  explicit TfrmSLDMappingEditorDialog(TComponent* AOwner);
  bool CloseQuery() override;

  TfmeKxSegmentedLEDDisplayMapper* EditorFrame = nullptr;
  TLabel *lblDigitClass = nullptr, *lblSegmentCount = nullptr, *lblChar = nullptr, *lblMapperValue = nullptr,
         *lblSegments = nullptr;

 private:
  void DigitClassUpdate(TObject* Sender);
  void InfoUpdate(TObject* Sender);
};

// Edits the mapping of Display in a modal dialog; the folders are those the
// file dialogs start in, and come back as the user left them.
void SegmentedLEDDisplayMappingEditor(TKxCustomSegmentedLEDDisplay* Display, String& LastOpenFolder,
                                      String& LastSaveFolder);

}  // namespace kx
