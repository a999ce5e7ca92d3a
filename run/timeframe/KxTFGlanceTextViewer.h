// The text viewer of the glance views: it lists the appointments of a cell
// as single text lines, paints them into every cell of the glance, and puts
// a small control over the cell the user clicked. That control scrolls the
// lines (arrow buttons and keys), highlights the selected appointment,
// offers a drop-down button on the line under the pointer and edits a
// description in place.
#pragma once

#include <memory>

#include "vcl/StdCtrls.h"
#include "KxTFGlance.h"

namespace kx {

class TKxTFGlanceTextViewer;
class TKxTFGVTextControl;

// Colours of the selected appointment's line.
class TKxTFTxtVwApptAttr : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFTxtVwApptAttr, TPersistent)
 public:
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TColor GetFontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);
  void Assign(TPersistent* Source) override;
  TNotifyEvent OnChange;

 private:
  void Change();
  TColor FColor = clBlue;
  TColor FFontColor = clWhite;
};

// The memo that edits an appointment's description over its line.
class TKxTFGVTxtEditor : public TMemo {
  VCL_DECLARE_CLASS(TKxTFGVTxtEditor, TMemo)
 public:
  explicit TKxTFGVTxtEditor(TComponent* AOwner);
  TKxTFAppt* Appt() const { return FAppt; }

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoExit() override;

 private:
  friend class TKxTFGVTextControl;
  TKxTFGVTextControl* TextControl() const;
  TKxTFAppt* FAppt = nullptr;
  bool FCancelled = false;
};

// The control the viewer places over the body of the clicked cell.
class TKxTFGVTextControl : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxTFGVTextControl, TKxExCustomControl)
 public:
  explicit TKxTFGVTextControl(TComponent* AOwner);
  ~TKxTFGVTextControl() override;

  // The lines of DrawInfo's cell onto a canvas (the glance's, or this
  // control's own); the control's picture as every control gives it.
  void PaintTo(TCanvas* ACanvas, TKxTFGlTxtVwDrawInfo DrawInfo);
  using TKxExCustomControl::PaintTo;
  Integer CalcLineHeight();
  TRect LineRect(Integer AbsLine);
  Integer CalcAbsLineNum(Integer Y) { return Y / CalcLineHeight(); }
  void CalcPointInfo(Integer X, Integer Y);
  Integer AbsToRel(Integer AbsLine) { return AbsLine + GetTopLine(); }
  Integer RelToAbs(Integer RelLine) { return RelLine - GetTopLine(); }
  Integer ViewableLines();
  Integer FullViewableLines();
  Integer AbsLineCount();
  Integer LineCount();
  Integer GetTopLine();
  void SetTopLine(Integer Value);
  void Scroll(Integer Delta);
  TRect ScrollUpBtnRect(const TRect& ARect);
  TRect ScrollDnBtnRect(const TRect& ARect);
  void DrawScrollUpBtn(TCanvas* ACanvas, const TRect& ARect);
  void DrawScrollDnBtn(TCanvas* ACanvas, const TRect& ARect);
  void UpdateDDBtnRect();
  void DrawDDButton(TCanvas* ACanvas);
  static void DrawArrow(TCanvas* ACanvas, const TRect& ARect, TKxTFDirection Direction);
  void SetMouseLine(Integer Line);
  TKxTFAppt* FindApptAtLine(Integer RelLine);
  Integer GetApptRelLineNum(TKxTFAppt* Appt);
  TKxTFAppt* GetApptAt(Integer X, Integer Y);
  TKxTFAppt* GetApptAccel(Integer X, Integer Y);
  void MouseAccel(Integer X, Integer Y);
  String GetStartEndString(TKxTFAppt* Appt);
  void EditAppt(TKxTFGlanceCell* Cell, Integer RelLineNum, TKxTFAppt* Appt);
  bool Editing() const;
  void FinishEditAppt();
  // Ends an open edit without writing it, as Escape in the editor does.
  void CancelEditAppt();
  bool GetCanEdit() const { return FCanEdit; }
  void SetCanEdit(bool Value) { FCanEdit = Value; }
  bool GetShowDDButton() const { return FShowDDButton; }
  void SetShowDDButton(bool Value);
  TKxTFCustomGlance* GetGlanceControl() const;
  void DoViewerClick();
  void DoViewerDblClick();
  void DoViewerEnter();

  TKxTFGlanceTextViewer* Viewer() const { return FViewer; }
  TKxTFGVTxtEditor* Editor() const { return FEditor; }
  Integer MouseLine() const { return FMouseLine; }
  const TRect& DDBtnRect() const { return FDDBtnRect; }
  bool MouseInControl() const { return FMouseInControl; }

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  void Click() override;
  void DblClick() override;
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  bool DoEraseBackground(TCanvas* Canvas, LPARAM Param) override;
  void GetDlgCode(TDlgCodes& Code) override;

 private:
  void InitScrollUpBtnBMP();
  void InitScrollDnBtnBMP();
  TKxTFGlanceTextViewer* FViewer = nullptr;
  bool FPaintingElsewhere = true;
  Integer FMouseLine = -1;
  bool FCanEdit = true;
  bool FShowDDButton = true;
  Integer FLastX = 0, FLastY = 0;
  Integer FAbsLineNum = 0, FRelLineNum = 0;
  TRect FDDBtnRect{0, 0, 0, 0};
  bool FMouseInControl = false;
  std::unique_ptr<TBitmap> FScrollUpBMP;
  std::unique_ptr<TBitmap> FScrollDnBMP;
  TKxTFGVTxtEditor* FEditor;
  String FEditorApptID;  // of the editor's appointment
  Cardinal FMoveTime = 0;
  bool FDblClickHandled = false;
  bool FScrolled = false;
};

class TKxTFGlanceTextViewer : public TKxTFGlanceViewer {
  VCL_DECLARE_CLASS(TKxTFGlanceTextViewer, TKxTFGlanceViewer)
 public:
  explicit TKxTFGlanceTextViewer(TComponent* AOwner);
  ~TKxTFGlanceTextViewer() override;

  // The viewer base.
  void SetInplaceEdit(bool Value) override;
  void SetVisible(bool Value) override;
  void SetGlanceControl(TKxTFCustomGlance* Value) override;
  void ParentReconfig() override { FTopLines.Clear(); }
  void MouseAccel(Integer X, Integer Y) override;
  void FinishEditAppt() override;
  bool Editing() override;
  bool CanEdit() override;
  void Refresh() override;
  void Realign() override;
  void PaintTo(TCanvas* ACanvas, TKxTFGlanceCell* Cell) override;
  TKxTFAppt* GetApptAt(Integer X, Integer Y) override;

  TKxTFGlTxtVwDrawInfo GetDrawInfo(TKxTFGlanceCell* Cell);
  static String GetCellString(TKxTFGlanceCell* Cell);
  Integer GetTopLine(TKxTFGlanceCell* Cell) const;
  void SetTopLine(TKxTFGlanceCell* Cell, Integer Value);
  void ResetTopLines();
  // The highlighted appointment, nil once its manager no longer holds it.
  TKxTFAppt* GetSelAppt() const;
  void SetSelAppt(TKxTFAppt* Appt);
  void EditAppt(TKxTFGlanceCell* Cell, Integer RelLineNum, TKxTFAppt* Appt);
  void DoDrawAppt(TCanvas* ACanvas, const TKxTFGlTxtVwDrawInfo& DrawInfo, TKxTFAppt* Appt,
                  const TRect& Rect, bool& Handled);

  Integer GetLineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(Integer Value);
  TKxTFGlTxtVwEditorAlign GetEditorAlign() const { return FEditorAlign; }
  void SetEditorAlign(TKxTFGlTxtVwEditorAlign Value) { FEditorAlign = Value; }
  bool GetShowStartEnd() const { return FShowStartEnd; }
  void SetShowStartEnd(bool Value);
  bool GetShowLineDDButton() const;
  void SetShowLineDDButton(bool Value);
  TKxTFTxtVwApptAttr* GetSelApptAttr() const { return FSelApptAttr.get(); }
  void SetSelApptAttr(TKxTFTxtVwApptAttr* Value) { FSelApptAttr->Assign(Value); }
  void SelApptAttrChange(TObject* Sender);
  TKxTFGVTextControl* TextControl() const { return FTextControl; }

  virtual void Change() { Refresh(); }
  virtual void LineDDClick(Integer LineNum);
  virtual void DoDblClick();
  virtual void DoClick();
  virtual void DoEnter();

  TKxTFLineDDClickEvent OnLineDDClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnClick;
  TNotifyEvent OnEnter;
  TKxDrawApptEvent OnDrawAppt;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKxTFGVTextControl* FTextControl;
  Integer FLineSpacing = 0;
  TKxTFGlTxtVwEditorAlign FEditorAlign = eaLine;
  bool FShowStartEnd = true;
  TStringList FTopLines;  // cell key -> first visible line (as the object)
  std::unique_ptr<TKxTFTxtVwApptAttr> FSelApptAttr;
  TKxTFAppt* FSelAppt = nullptr;
  String FSelApptID;
};

}  // namespace kx
