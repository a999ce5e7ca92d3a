/*
 * Builds a fixed-style dialog around the mapping frame and shows facts about the digit being
 * edited in a column of labels. The frame does the editing and reports through two events: a
 * change of display refreshes the class and segment count, a change of digit or character
 * refreshes the rest. The function at the end runs the dialog modally and carries the folders in
 * and out.
 */
#include "KxSLDMappingEditorDialog.h"

#include <memory>

#include "vcl/StdCtrls.h"

namespace kx {

TfrmSLDMappingEditorDialog::TfrmSLDMappingEditorDialog(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("frmSLDMappingEditorDialog");
  SetCaption("Mapping Editor...");
  SetBorderStyle(bsDialog);
  SetClientWidth(410);
  SetClientHeight(175);
  Constraints()->SetMinHeight(221);
  Constraints()->SetMaxHeight(224);
  EditorFrame = new TfmeKxSegmentedLEDDisplayMapper(this);
  EditorFrame->SetName("EditorFrame");
  // The frame keeps its own width: wider, it would cover the caption labels at x 120.
  EditorFrame->SetBounds(5, 5, 105, 135);
  EditorFrame->SetParent(this);
  // The menu belongs to the frame, but a form has to show it.
  SetMenu(EditorFrame->mnuCharMapEdit);
  const char* Captions[] = {"Digit class:", "# of segments:", "Character:", "Mapping value:", "Segments:"};
  TLabel** Values[] = {&lblDigitClass, &lblSegmentCount, &lblChar, &lblMapperValue, &lblSegments};
  const char* Names[] = {"lblDigitClass", "lblSegmentCount", "lblChar", "lblMapperValue", "lblSegments"};
  for (int I = 0; I < 5; ++I) {
    auto* Caption = new TLabel(this);
    Caption->SetCaption(Captions[I]);
    Caption->SetBounds(120, 15 + 25 * I, 80, 13);
    Caption->SetParent(this);
    auto* Value = new TLabel(this);
    Value->SetName(Names[I]);
    Value->SetCaption("");
    Value->SetAutoSize(false);
    Value->SetBounds(205, 15 + 25 * I, 200, 13);
    Value->SetAnchors({akLeft, akTop, akRight});
    Value->GetFont()->SetColor(clNavy);
    Value->SetParent(this);
    *Values[I] = Value;
  }
  // Hooked up last, because both handlers write to the labels made above.
  EditorFrame->OnDisplayChanged = TNotifyEvent::Bind<&TfrmSLDMappingEditorDialog::DigitClassUpdate>(this);
  EditorFrame->OnInfoUpdate = TNotifyEvent::Bind<&TfrmSLDMappingEditorDialog::InfoUpdate>(this);
}

void TfrmSLDMappingEditorDialog::DigitClassUpdate(TObject*) {
  TClass C = EditorFrame->GetDigitClass();
  const TKxCustomSegmentedLEDDigit* P = DigitClassPrototype(C);
  lblDigitClass->SetCaption(C ? C->Name : String());
  lblSegmentCount->SetCaption(P ? IntToStr(P->SegmentCount()) : String());
}

void TfrmSLDMappingEditorDialog::InfoUpdate(TObject*) {
  TKxCustomSegmentedLEDDigit* Digit = EditorFrame->EditDigit();
  if (!EditorFrame->GetDisplay() || !Digit) {
    for (TLabel* L : {lblChar, lblMapperValue, lblSegments}) L->SetCaption("");
    return;
  }
  String Ch;
  if (EditorFrame->CharSelected()) {
    Integer C = EditorFrame->CurrentChar();
    // Printable characters from '!' to 'z' appear with their code, as in "A (#65)"; others, such
    // as the space, appear as "#32".
    if (C >= '!' && C <= 'z')
      Ch = String(1, char(C)) + " (#" + IntToStr(C) + ")";
    else
      Ch = "#" + IntToStr(C);
  }
  lblChar->SetCaption(Ch);
  lblMapperValue->SetCaption(UIntToStr(Digit->GetSegmentStates()));
  auto* Base = dynamic_cast<TKxBaseSegmentedLEDDigit*>(Digit);
  lblSegments->SetCaption(Base ? Base->GetSegmentString() : String());
}

// The frame is asked only after the inherited check has agreed to close.
bool TfrmSLDMappingEditorDialog::CloseQuery() { return TKxForm::CloseQuery() && EditorFrame->CanClose(); }

void SegmentedLEDDisplayMappingEditor(TKxCustomSegmentedLEDDisplay* Display, String& LastOpenFolder,
                                      String& LastSaveFolder) {
  std::unique_ptr<TfrmSLDMappingEditorDialog> Dialog(new TfrmSLDMappingEditorDialog(Application));
  Dialog->EditorFrame->SetDisplay(Display);
  Dialog->EditorFrame->LastOpenFolder = LastOpenFolder;
  Dialog->EditorFrame->LastSaveFolder = LastSaveFolder;
  Dialog->ShowModal();
  // Copied back however the user closed the dialog.
  LastOpenFolder = Dialog->EditorFrame->LastOpenFolder;
  LastSaveFolder = Dialog->EditorFrame->LastSaveFolder;
}

VCL_CLASS_EX(TfrmSLDMappingEditorDialog, TKxForm, nullptr, {})

}  // namespace kx
