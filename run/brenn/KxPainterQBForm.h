// The quick-backdrop window of the paint image control: patterned pictures
// computed per channel from each pixel's row and column by one of 41
// formulas, with named presets kept in a file.
#pragma once

#include "KxComponent.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TKxDrawImage;
class TPainterQBForm;

// One formula: the channel value of row Y, column X.
using TQBFormula = Integer (*)(const TPainterQBForm& F, Integer Y, Integer X);
constexpr Integer QBFormulaCount = 41;
// "Prod", "Sum", ... in table order.
extern const char* const QBFormulaNames[QBFormulaCount];

class TPainterQBForm : public TKxForm {
  VCL_DECLARE_CLASS(TPainterQBForm, TKxForm)
 public:
  explicit TPainterQBForm(TComponent* AOwner);
  void SetDrawImage(TKxDrawImage* V) { FDrawImage = V; }

  TBevel* Bevel1;
  TRadioButton* redradio;
  TRadioButton* greenradio;
  TRadioButton* blueradio;
  TComboBox* qbpresets;
  TPanel* Panel1;
  TListBox* QBList;
  TShape* Shape1;
  TShape* Shape2;
  TShape* Shape3;
  TScrollBar* trkred;
  TScrollBar* trkgreen;
  TScrollBar* trkblue;
  TScrollBar* trkfactor;
  TPopupMenu* presetspop;

  // The generator: the formula of each channel, the channel offsets and the
  // shared factor (16 .. 255).
  Integer RedIndex = 0, GreenIndex = 0, BlueIndex = 0;
  Byte QBDRed = 0, QBDGreen = 0, QBDBlue = 0;
  Byte Factor = 255;
  // The presets file: "PainterQB.txt" in the application's settings folder.
  String QBFile;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void SetLabels();
  void QBListClick(TObject* Sender);
  void QuickBack();
  void qbpresetsClick(TObject* Sender);
  void AddBackdrop1Click(TObject* Sender);
  void DeleteBackdrop1Click(TObject* Sender);
  void UpdateBackdrop1Click(TObject* Sender);
  // Applies a preset line "name=r,g,b,red,green,blue,factor". A line that
  // does not hold seven valid fields shows RsErrorInPresets and changes
  // nothing; a line without "=" is ignored.
  void StrToQuickBack(const String& Line);
  // The current settings as a preset line under Name.
  String QuickBackToStr(const String& Name) const;
  void LoadPresets();
  void SavePresets();
  // The window's own parts are made by the constructor, not by a form file.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 private:
  TKxDrawImage* FDrawImage = nullptr;
  bool FApplying = false;
  // Changes the list and rewrites the file; a file that cannot be written
  // gives the list back as it was and raises.
  template <class F>
  void ChangePresets(F Change);
};

// The settings folder of the running application: $XDG_CONFIG_HOME (or
// ~/.config) / the executable's name.
String QBSettingsFolder();

}  // namespace kx
