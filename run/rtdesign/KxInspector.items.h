// The typed items: each shows one family of values as text and turns text
// back into a value through its data object's accessors. Included at the end
// of KxInspector.h; include that header instead.
#pragma once

#include "KxInspector.h"

namespace kx {

// Text of an integer of a type (its identifier where the type has an
// identifier table, else decimal) and back. Text that names no identifier
// and is no number raises EConvertError.
String TypedIntToStr(Integer Value, PTypeInfo TypeInfo);
Integer StrToTypedInt(const String& Text, PTypeInfo TypeInfo);
// A set held in a byte buffer (bit 0 is the ordinal SetTypeFirstOrdinal) as
// "[a,b]" with the member names, and back; unknown names raise
// EKxInspectorItem. Bytes is the buffer's size.
String SetBufferToStr(PTypeInfo SetType, const void* Buffer, Integer Bytes);
void StrToSetBuffer(PTypeInfo SetType, const String& Text, void* Buffer, Integer Bytes);
// The name of an enumeration ordinal, or its decimal text when the type has
// no name for it.
String EnumNameOrNumber(PTypeInfo TypeInfo, Int64 Ordinal);

class TKxInspectorStringItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorStringItem, TKxCustomInspectorItem)
 public:
  using TKxCustomInspectorItem::TKxCustomInspectorItem;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
};

class TKxInspectorIntegerItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorIntegerItem, TKxCustomInspectorItem)
 public:
  using TKxCustomInspectorItem::TKxCustomInspectorItem;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
};

class TKxInspectorEnumItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorEnumItem, TKxCustomInspectorItem)
 public:
  TKxInspectorEnumItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  void GetValueList(TStrings* Strings) override;
  void SetFlags(TInspectorItemFlags Value) override;
};

class TKxInspectorFloatItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorFloatItem, TKxCustomInspectorItem)
 public:
  using TKxCustomInspectorItem::TKxCustomInspectorItem;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  String GetFormat() const { return FFormat; }
  void SetFormat(const String& Value);

 private:
  String FFormat;
};

enum TInspectorSetFlag { isfEditString, isfCreateMemberItems, isfRenderAsCategory };
VCL_DECLARE_ENUM(TInspectorSetFlag)
using TInspectorSetFlags = Set<TInspectorSetFlag>;
VCL_DECLARE_SET(TInspectorSetFlags)

class TKxInspectorSetItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorSetItem, TKxCustomInspectorItem)
 public:
  using TKxCustomInspectorItem::TKxCustomInspectorItem;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  bool CanEdit() const override;
  bool IsCategory() const override { return GetRenderAsCategory(); }
  void InvalidateMetaData() override;
  void SetFlags(TInspectorItemFlags Value) override;

  virtual void CreateMembers();
  virtual void DeleteMembers();
  virtual bool GetCreateMemberItems() const { return FItemSetFlags.Contains(isfCreateMemberItems); }
  virtual bool GetEditString() const { return FItemSetFlags.Contains(isfEditString); }
  virtual bool GetRenderAsCategory() const { return FItemSetFlags.Contains(isfRenderAsCategory); }
  virtual TInspectorSetFlags GetItemSetFlags() const { return FItemSetFlags; }
  virtual void SetCreateMemberItems(bool Value) { SetSetFlag(isfCreateMemberItems, Value); }
  virtual void SetEditString(bool Value) { SetSetFlag(isfEditString, Value); }
  virtual void SetRenderAsCategory(bool Value) { SetSetFlag(isfRenderAsCategory, Value); }
  virtual void SetItemSetFlags(TInspectorSetFlags Value);

 private:
  void SetSetFlag(TInspectorSetFlag F, bool On);
  TInspectorSetFlags FItemSetFlags{isfCreateMemberItems};
};

class TKxInspectorCharItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorCharItem, TKxCustomInspectorItem)
 public:
  using TKxCustomInspectorItem::TKxCustomInspectorItem;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
};

class TKxInspectorInt64Item : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorInt64Item, TKxCustomInspectorItem)
 public:
  using TKxCustomInspectorItem::TKxCustomInspectorItem;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
};

class TKxInspectorVariantItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorVariantItem, TKxCustomInspectorItem)
 public:
  using TKxCustomInspectorItem::TKxCustomInspectorItem;
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
};

// A Boolean, as an enumeration (False/True from a list) or as a check box
// that a click on the box or the space bar toggles.
class TKxInspectorBooleanItem : public TKxInspectorEnumItem {
  VCL_DECLARE_CLASS(TKxInspectorBooleanItem, TKxInspectorEnumItem)
 public:
  using TKxInspectorEnumItem::TKxInspectorEnumItem;
  void DrawValue(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) override;
  void InitEdit() override;
  void DoneEdit(bool CancelEdits) override;
  virtual bool GetShowAsCheckBox() const { return FShowAsCheckBox; }
  virtual void SetShowAsCheckBox(bool Value);
  // The box as drawn by the last paint.
  TRect GetCheckBoxRect() const { return FCheckBoxRect; }

 private:
  void Toggle();
  bool FShowAsCheckBox = false;
  TRect FCheckBoxRect;
};

// Checks a date format of day (d, dd), month (m, mm) and year (yy, yyyy)
// specifiers, lower case, parted by two date separators; raises
// EKxInspectorData naming the first fault.
void CheckDateFormat(const String& Format, Char Separator);

// A date: shown and read with Format (the locale's short date format at
// first); editing the date keeps the time of day.
class TKxInspectorDateItem : public TKxInspectorFloatItem {
  VCL_DECLARE_CLASS(TKxInspectorDateItem, TKxInspectorFloatItem)
 public:
  TKxInspectorDateItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  String GetDateFormat() const { return GetFormat(); }
  // Checks the format first; a refused one leaves the old in place.
  void SetDateFormat(const String& Value);
};

// A time of day: "hh:nn", ":ss" with ShowSeconds, " ampm" with ShowAMPM;
// editing the time keeps the date.
class TKxInspectorTimeItem : public TKxInspectorFloatItem {
  VCL_DECLARE_CLASS(TKxInspectorTimeItem, TKxInspectorFloatItem)
 public:
  TKxInspectorTimeItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& Value) override;
  bool GetShowAMPM() const { return FShowAMPM; }
  void SetShowAMPM(bool Value);
  bool GetShowSeconds() const { return FShowSeconds; }
  void SetShowSeconds(bool Value);

 private:
  void Rederive(bool& Field, bool Value);
  bool FShowAMPM = false;
  bool FShowSeconds = true;
};

}  // namespace kx

// Compound rows, among them the date-time item.
#include "KxInspector.compound.h"
