// Report boxes, the design surface and the report document: a report is the
// text form of a component stream of a parent control and its boxes; box
// texts may hold parameters the application fills in before painting or
// printing.
#pragma once

#include <unordered_set>

#include <memory>
#include <vector>

#include "KxComponentBase.h"
#include "KxExControls.h"
#include "vcl/Forms.h"

namespace kx {
using namespace vcl;

class TKxcReport;

class TKxcReportItem : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcReportItem, TKxExGraphicControl)
 public:
  explicit TKxcReportItem(TComponent* AOwner);
  ~TKxcReportItem() override;

  Integer GetBkColor() const { return FBkColor; }
  void SetBkColor(Integer V);
  Integer GetBvColor() const { return FBvColor; }
  void SetBvColor(Integer V);
  Integer GetTransparent() const { return FTransparent; }
  void SetTransparent(Integer V);
  Word GetAlignment() const { return FAlignment; }
  void SetAlignment(Word V);
  Word GetSideLeft() const { return FSides[0]; }
  void SetSideLeft(Word V) { SetSide(0, V); }
  Word GetSideTop() const { return FSides[1]; }
  void SetSideTop(Word V) { SetSide(1, V); }
  Word GetSideRight() const { return FSides[2]; }
  void SetSideRight(Word V) { SetSide(2, V); }
  Word GetSideBottom() const { return FSides[3]; }
  void SetSideBottom(Word V) { SetSide(3, V); }
  Integer GetPenStyle() const { return FPenStyle; }
  void SetPenStyle(Integer V);
  Word GetPenWidth() const { return FPenWidth; }
  void SetPenWidth(Word V);
  const String& GetText() const { return FText; }
  void SetText(const String& V);
  const String& GetCompName() const { return FCompName; }
  void SetCompName(const String& V) { FCompName = V; }
  String GetFName() const;
  void SetFName(const String& V);
  Integer GetFSize() const;
  void SetFSize(Integer V);
  Integer GetFColor() const;
  void SetFColor(Integer V);
  Integer GetFStyle() const;
  void SetFStyle(Integer V);
  bool GetContainOLE() const { return FContainOLE; }
  void SetContainOLE(bool V);
  const String& GetOLELinkToFile() const { return FOLELinkToFile; }
  void SetOLELinkToFile(const String& V);
  Word GetOLESizeMode() const { return FOLESizeMode; }
  void SetOLESizeMode(Word V) { FOLESizeMode = V; }
  Word GetFixed() const { return FFixed; }
  void SetFixed(Word V);

  // The text with the report's parameter values in place (empty: none).
  const String& GetSubstitutedText() const { return FSubstitutedText; }
  // The text with its parameters' values (which may be empty); cleared,
  // the box shows its raw text.
  void SetSubstitutedText(const String& V) {
    FSubstitutedText = V;
    FSubstituted = true;
  }
  void ClearSubstitutedText() {
    FSubstitutedText.clear();
    FSubstituted = false;
  }
  bool HasSubstitutedText() const { return FSubstituted; }
  bool GetSelected() const { return FSelected; }
  void SetSelected(bool V);
  TKxcReport* GetReport() const { return FReport; }
  void SetReport(TKxcReport* V) { FReport = V; }
  // The picture linked from OLELinkToFile, when one is loaded.
  TBitmap* LinkedPicture() const { return FPicture.get(); }
  Integer ActiveHandle() const { return FHandle; }

  // Paints the box; on another canvas than its own at (Left, Top) with the
  // substituted text.
  void PaintTo(TCanvas* Canvas);

 protected:
  void Paint() override;
  void FontChanged(TObject* Sender) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void CMMouseLeave(TMessage& M);

 public:
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave, TMessage)
  VCL_END_MESSAGE_MAP(TKxExGraphicControl)

 private:
  void SetSide(Integer I, Word V);
  // Loads the linked picture; anything but a readable .bmp file is refused.
  void LinkFile();
  TRect HandleRect(Integer I) const;

  Integer FBkColor = 0xFFFFFF, FBvColor = 0, FTransparent = 0;
  Word FAlignment = 1;
  Word FSides[4] = {1, 1, 1, 1};
  Integer FPenStyle = 0;
  Word FPenWidth = 1;
  String FText, FCompName, FSubstitutedText, FOLELinkToFile;
  bool FContainOLE = false;
  Word FOLESizeMode = 2, FFixed = 0;
  bool FSelected = false, FSizing = false, FSubstituted = false;
  Integer FHandle = 0;
  TPoint FPress;
  std::unique_ptr<TBitmap> FPicture;
  String FPictureFile;
  TKxcReport* FReport = nullptr;
};

// The design surface: a scroll box drawing a dot every 8 pixels.
class TKxcReportScrollBox : public TScrollBox {
  VCL_DECLARE_CLASS(TKxcReportScrollBox, TScrollBox)
 public:
  explicit TKxcReportScrollBox(TComponent* AOwner);
  ~TKxcReportScrollBox() override;
  TNotifyEvent OnEraseBackground;
  TBitmap* Pattern() const { return FPattern.get(); }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd, TMessage)
  VCL_END_MESSAGE_MAP(TScrollBox)

 protected:
  void WMEraseBkgnd(TMessage& M);

 private:
  std::unique_ptr<TBitmap> FPattern;
};

enum TKxcReportParamKind { gptUnknown, gptEdit, gptRadio, gptCheck };
VCL_DECLARE_ENUM(TKxcReportParamKind)

class TKxcReport;
using TKxcReportBeforePrintEvent = TEvent<void(TKxcReport* Sender)>;

class TKxcReport : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcReport, TKxComponent)
 public:
  explicit TKxcReport(TComponent* AOwner);
  ~TKxcReport() override;

  TStringList* GetReport() const { return FReport.get(); }
  TStringList* GetReportText() const { return FReport.get(); }
  void SetReportText(TStringList* V) { FReport->Assign(V); }
  TKxcReportBeforePrintEvent BeforePrint;

  TKxcReportItem* AddComponent();
  void SetUnicalName(TKxcReportItem* Item);
  bool SetParam(const String& Name, const String& Value);
  bool GetParam(const String& Name, String& Value) const;
  void Save();
  void SaveToFile(const String& FileName);
  void LoadFromFile(const String& FileName);
  void CreateReport(TWinControl* Parent, bool ClearOwnerItems);
  void PreviewTo(TWinControl* Control);
  void PaintTo(TCanvas* Canvas);
  void Print();
  void ClearReport();

  TStrings* ParamNames() const { return FNames.get(); }
  TStrings* ParamValues() const { return FValues.get(); }
  TStrings* ParamCaptions() const { return FCaptions.get(); }
  const std::vector<TKxcReportParamKind>& ParamKinds() const { return FKinds; }
  const std::vector<TKxcReportItem*>& Items() const { return FItems; }
  TWinControl* ParentControl() const { return FParent; }

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Analyse(TKxcReportItem* Item);
  void ReadBoxes();
  // A box of the report without a name yet.
  TKxcReportItem* NewBox();
  // While boxes are read: the names in use and the smallest number that
  // may still be free, so naming many boxes takes linear time.
  std::unordered_set<String>* FNamesInUse = nullptr;
  Integer FFreeFloor = 1;
  void FreeItems();
  void SetParentControl(TWinControl* P);

  std::unique_ptr<TStringList> FReport, FNames, FValues, FCaptions;
  std::vector<TKxcReportParamKind> FKinds;
  std::vector<TKxcReportItem*> FItems;
  TComponent* FOwnerOfItems = nullptr;
  TWinControl* FParent = nullptr;
};

class TKxcReportParamsEditor : public TComponent {
  VCL_DECLARE_CLASS(TKxcReportParamsEditor, TComponent)
 public:
  explicit TKxcReportParamsEditor(TComponent* AOwner) : TComponent(AOwner) {}
  ~TKxcReportParamsEditor() override { SetReport(nullptr); }
  TKxcReport* GetReport() const { return FReport; }
  void SetReport(TKxcReport* V);
  // A design-time editor; there is none in the run-time library.
  void Edit();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKxcReport* FReport = nullptr;
};

}  // namespace kx
