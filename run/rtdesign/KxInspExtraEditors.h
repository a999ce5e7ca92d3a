// Items for values the plain kinds show poorly: a control's alignment and
// anchors drawn as a box whose edges are clicked, and a colour with a swatch
// and a list of named colours. None is chosen on its own: an application
// calls RegisterAsDefaultItem of the classes it wants.
#pragma once

#include "ImgList.h"
#include "KxInspector.h"

namespace kx {

// The type of image indexes: an integer that names a picture of a list.
PTypeInfo TypeInfoImageIndex();

// Publishes one property per type ("TAlignProp", "TAnchorsProp",
// "TColorProp", "TImageIndexProp") so that TypeInfoFromName finds them.
class TKxTypeInfoExtraHelper : public TPersistent {
  VCL_DECLARE_CLASS(TKxTypeInfoExtraHelper, TPersistent)
};

// The colours of the edit box's edges, for the items that draw one.
class TKxEdgeColors {
 public:
  TColor GetNoValueEdgeColor() const { return FNoValue; }
  void SetNoValueEdgeColor(TColor V) { FNoValue = V; }
  TColor GetUnsetEdgeColor() const { return FUnset; }
  void SetUnsetEdgeColor(TColor V) { FUnset = V; }
  TColor GetSetEdgeColor() const { return FSet; }
  void SetSetEdgeColor(TColor V) { FSet = V; }

 private:
  TColor FNoValue = clGrayText;
  TColor FUnset = clWindowText;
  TColor FSet = clBlue;
};

class TKxInspectorAlignItem : public TKxInspectorEnumItem, public TKxEdgeColors {
  VCL_DECLARE_CLASS(TKxInspectorAlignItem, TKxInspectorEnumItem)
 public:
  using TKxInspectorEnumItem::TKxInspectorEnumItem;
  static void RegisterAsDefaultItem();
  static void UnregisterAsDefaultItem();
  void InitEdit() override;
  void DoneEdit(bool CancelEdits) override;
  void DrawValue(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) override;
  virtual void PaintAlignBox(TAlign Align, TCanvas* ACanvas, const TRect& R, bool Unassigned);

 private:
  void Write(TAlign Toggled);
};

class TKxInspectorAnchorsItem : public TKxInspectorSetItem, public TKxEdgeColors {
  VCL_DECLARE_CLASS(TKxInspectorAnchorsItem, TKxInspectorSetItem)
 public:
  TKxInspectorAnchorsItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  static void RegisterAsDefaultItem();
  static void UnregisterAsDefaultItem();
  void SetItemSetFlags(TInspectorSetFlags Value) override;
  void InitEdit() override;
  void DoneEdit(bool CancelEdits) override;
  void DrawValue(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) override;
  virtual void PaintAnchorsBox(TAnchors Anchors, TCanvas* ACanvas, const TRect& R, bool Unassigned);

 private:
  TAnchors Current();
  void Write(TAnchors Value);
};

class TKxInspectorColorItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorColorItem, TKxCustomInspectorItem)
 public:
  TKxInspectorColorItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  static void RegisterAsDefaultItem();
  static void UnregisterAsDefaultItem();
  void SetFlags(TInspectorItemFlags Value) override;
  void GetValueList(TStrings* Strings) override;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  void SetRects(TInspectorPaintRect Kind, const TRect& Value) override;
  void DrawValue(TCanvas* ACanvas) override;
  void DoDrawListItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State) override;
  void DoMeasureListItem(TWinControl* Control, Integer Index, Integer& Height) override;
  void DoMeasureListItemWidth(TWinControl* Control, Integer Index, Integer& Width) override;
  virtual void PaintValue(TColor Color, const String& Text, TCanvas* ACanvas, const TRect& R);
  static String NameForColor(TColor Color);
  // The frame of a swatch on a background: black when both are light,
  // white when neither is, else the colour itself.
  static TColor BorderColor(TColor BackColor, TColor Color);
  // The application's own named colours: each line a name, its object the
  // colour (see ColorObject).
  TStringList* GetColors() const { return FColors.get(); }
  TStringList* GetStandardColorList() const { return FStandard.get(); }
  bool GetListStandardColors() const { return FListStandardColors; }
  void SetListStandardColors(bool Value) { FListStandardColors = Value; }
  static TObject* ColorObject(TColor Color);
  static TColor ObjectColor(TObject* Object);

 protected:
  void AddStdColor(const String& Name);

 private:
  std::unique_ptr<TStringList> FColors, FStandard;
  bool FListStandardColors = true;
};

// An image index with the picture it names in an image list, and a list of
// the list's pictures to choose from.
class TKxInspectorTImageIndexItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorTImageIndexItem, TKxCustomInspectorItem)
 public:
  TKxInspectorTImageIndexItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  static void RegisterAsDefaultItem();
  static void UnregisterAsDefaultItem();
  void SetFlags(TInspectorItemFlags Value) override;
  void GetValueList(TStrings* Strings) override;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  void SetRects(TInspectorPaintRect Kind, const TRect& Value) override;
  void DrawValue(TCanvas* ACanvas) override;
  void DoDrawListItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State) override;
  void DoMeasureListItem(TWinControl* Control, Integer Index, Integer& Height) override;
  void DoMeasureListItemWidth(TWinControl* Control, Integer Index, Integer& Width) override;
  virtual void PaintValue(Integer Index, const String& Text, TCanvas* ACanvas, const TRect& R);
  // Not owned; null until the application sets it.
  // Forgotten when the list is freed.
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  ~TKxInspectorTImageIndexItem() override;

 private:
  class TImagesWatch;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TComponent> FImagesWatch;
};

}  // namespace kx
