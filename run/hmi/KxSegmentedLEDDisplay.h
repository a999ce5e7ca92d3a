// Segmented LED display: a windowless control showing a text on a row of
// simulated LED digits (7, 14 or 16 segments, or a registered digit class of
// one's own), and the character mapper that decides which segments each
// character lights, with its binary mapping file.
#pragma once

#include <memory>
#include <vector>

#include "KxExControls.h"

namespace vcl {
class TStream;
class TFiler;
}  // namespace vcl

namespace kx {

// A colour that also takes the two special unlit values below.
using TUnlitColor = Integer;
constexpr TUnlitColor clDefaultBackground = 0x20100001;
constexpr TUnlitColor clDefaultLitColor = 0x20100002;
PTypeInfo TypeInfoUnlitColor();

using TSlantAngle = Byte;  // 0..44 degrees
enum TSLDHitInfo { shiNowhere, shiDigit, shiDigitSegment, shiClientArea };
VCL_DECLARE_ENUM(TSLDHitInfo)
enum TSegmentRenderType { srtNone, srtPolygon, srtRect, srtCircle };
VCL_DECLARE_ENUM(TSegmentRenderType)
using TPointArray = std::vector<TPoint>;
struct TSegmentRenderInfo {
  TSegmentRenderType RenderType = srtNone;
  TPointArray Points;
};
using TSegmentRenderInfoArray = std::vector<TSegmentRenderInfo>;
enum T7SegColonUsage { scuNone, scuLowOnly, scuFull, scuColonOnly };
VCL_DECLARE_ENUM(T7SegColonUsage)
using TKxSegmentedLEDDigitClassName = String;

VCL_DECLARE_EXCEPTION(EQuillSegmentedLEDException, EQuillException)

class TKxCustomSegmentedLEDDisplay;
class TKxSegmentedLEDCharacterMapper;

// ---------------------------------------------------------------------------
// Digits
// ---------------------------------------------------------------------------
class TKxCustomSegmentedLEDDigit : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxCustomSegmentedLEDDigit, TCollectionItem)
 public:
  // A digit made outside a collection (a class prototype) computes nothing.
  explicit TKxCustomSegmentedLEDDigit(TCollection* Collection);
  void AfterConstruction() override;

  // What the class is, asked through an instance (see DigitClassPrototype).
  virtual String MapperFileID() const { return String(); }
  virtual Integer SegmentCount() const { return 0; }
  virtual String GetSegmentName(Integer Index) const { (void)Index; return String(); }
  virtual Integer GetSegmentIndex(const String& Name) const { (void)Name; return 0; }

  virtual Integer GetBaseTop() const { return 0; }
  virtual void SetBaseTop(Integer) {}
  virtual Integer GetHeight() const;
  virtual Integer GetWidth() const;
  String GetText() const { return FText; }
  // Maps Value onto this digit alone, then rebuilds the display's text.
  virtual void SetText(const String& Value);
  virtual void InvalidateRefPoints();
  // Switches on every optional segment (decimal point, colon).
  virtual void EnableAllSegs() {}

  bool GetSegmentState(Integer Index) const;
  void SetSegmentState(Integer Index, bool Lit);
  UInt64 GetSegmentStates() const { return FSegmentStates; }
  void SetSegmentStates(UInt64 States);
  bool GetSegmentRenderInfo(Integer Index, TSegmentRenderType& RenderType, TPointArray& Points);
  void SetSegmentRenderInfo(Integer Index, TSegmentRenderType RenderType, const TPointArray& Points);
  TColor GetSegmentColor(Integer Index) const;
  TSLDHitInfo GetHitInfo(Integer X, Integer Y);
  TSLDHitInfo GetHitInfo(Integer X, Integer Y, Integer& SegmentIndex);
  virtual bool PtInSegment(Integer Index, const TPoint& Pt);
  // Stores the text when it differs and has the display rebuild its text.
  void UpdateText(const String& Value);
  void Paint();
  void PaintSegment(Integer Index);
  bool NeedsPainting() const { return FGeometryInvalid; }
  TKxCustomSegmentedLEDDisplay* Display() const;
  Integer GetLeft() const { return FLeft; }
  void SetLeft(Integer Value);
  Integer GetVertAdjust() const { return FVertAdjust; }
  void SetVertAdjust(Integer Value);
  void SetIndex(Integer Value) override;
  // The slant transform of a vertex.
  TPoint SlantPoint(Integer X, Integer Y) const;
  Integer SlantWidth() const { return FSlantWidth; }

 protected:
  virtual void RecalcRefPoints() = 0;
  virtual void RecalcSegments() = 0;
  virtual TColor GetLitSegColor() const;
  virtual TColor GetUnlitSegColor() const;
  void SetPolygon(Integer Index, std::initializer_list<std::pair<Integer, Integer>> Vertices);
  void SetCircle(Integer Index, Integer X, Integer Y);

  Integer FLeft = 0;
  bool FGeometryInvalid = true;
  Integer FVertAdjust = 0;
  UInt64 FSegmentStates = 0;
  TSegmentRenderInfoArray FRenderInfo;
  String FText;
  Integer FDotSize = 0, FSegmentThickness = 0, FSegmentSpacing = 0;
  Integer FSlant = 0;
  Integer FSlantWidth = 0;
};

class TKxBaseSegmentedLEDDigit : public TKxCustomSegmentedLEDDigit {
  VCL_DECLARE_CLASS(TKxBaseSegmentedLEDDigit, TKxCustomSegmentedLEDDigit)
 public:
  using TKxCustomSegmentedLEDDigit::TKxCustomSegmentedLEDDigit;
  Integer GetWidth() const override;
  void InvalidateRefPoints() override;
  Integer SegmentCount() const override { return 8; }
  String GetSegmentName(Integer Index) const override;
  Integer GetSegmentIndex(const String& Name) const override;
  virtual String GetSegmentString() const;
  bool GetUseDP() const { return FUseDP; }
  virtual void SetUseDP(bool Value);
  void EnableAllSegs() override { SetUseDP(true); }
  Integer DPWidth() const { return FDPWidth; }
  Integer X0() const { return FX0; }
  Integer XC() const { return FXC; }
  Integer X1() const { return FX1; }
  Integer Y0() const { return FY0; }
  Integer YC() const { return FYC; }
  Integer Y1() const { return FY1; }

 protected:
  virtual void UpdateDPWidth();
  void RecalcRefPoints() override;
  void RecalcSegments() override;
  virtual void CalcASeg();
  virtual void CalcBSeg();
  virtual void CalcCSeg();
  virtual void CalcDSeg();
  virtual void CalcESeg();
  virtual void CalcFSeg();
  virtual void CalcGSeg();
  virtual void CalcDPSeg();
  // Where the decimal point goes (the last segment index of the class).
  virtual Integer DPIndex() const { return 7; }

  Integer FDPWidth = 0;
  bool FUseDP = false;
  Integer FX0 = 0, FXC = 0, FX1 = 0, FY0 = 0, FYC = 0, FY1 = 0;
};

class TKx7SegmentedLEDDigit : public TKxBaseSegmentedLEDDigit {
  VCL_DECLARE_CLASS(TKx7SegmentedLEDDigit, TKxBaseSegmentedLEDDigit)
 public:
  using TKxBaseSegmentedLEDDigit::TKxBaseSegmentedLEDDigit;
  String MapperFileID() const override { return "SLDCM_7SEG"; }
  Integer SegmentCount() const override { return 10; }
  String GetSegmentName(Integer Index) const override;
  Integer GetSegmentIndex(const String& Name) const override;
  T7SegColonUsage GetUseColon() const { return FUseColon; }
  void SetUseColon(T7SegColonUsage Value);
  void EnableAllSegs() override;

 protected:
  void RecalcSegments() override;
  virtual void CalcCHSeg();
  virtual void CalcCLSeg();

 private:
  T7SegColonUsage FUseColon = scuNone;
};

class TKx14SegmentedLEDDigit : public TKxBaseSegmentedLEDDigit {
  VCL_DECLARE_CLASS(TKx14SegmentedLEDDigit, TKxBaseSegmentedLEDDigit)
 public:
  using TKxBaseSegmentedLEDDigit::TKxBaseSegmentedLEDDigit;
  String MapperFileID() const override { return "SLDCM_14SEG"; }
  Integer SegmentCount() const override { return 15; }
  String GetSegmentName(Integer Index) const override;
  Integer GetSegmentIndex(const String& Name) const override;

 protected:
  void RecalcSegments() override;
  Integer DPIndex() const override { return 14; }
  virtual void CalcG1Seg();
  virtual void CalcG2Seg();
  virtual void CalcHSeg();
  virtual void CalcISeg();
  virtual void CalcJSeg();
  virtual void CalcKSeg();
  virtual void CalcLSeg();
  virtual void CalcMSeg();
  // Where each segment of the 14-segment set goes in this class.
  virtual Integer Slot(Integer Index14) const { return Index14; }
};

class TKx16SegmentedLEDDigit : public TKx14SegmentedLEDDigit {
  VCL_DECLARE_CLASS(TKx16SegmentedLEDDigit, TKx14SegmentedLEDDigit)
 public:
  using TKx14SegmentedLEDDigit::TKx14SegmentedLEDDigit;
  String MapperFileID() const override { return "SLDCM_16SEG"; }
  Integer SegmentCount() const override { return 17; }
  String GetSegmentName(Integer Index) const override;
  Integer GetSegmentIndex(const String& Name) const override;

 protected:
  void RecalcSegments() override;
  Integer DPIndex() const override { return 16; }
  Integer Slot(Integer Index14) const override;
  virtual void CalcA1Seg();
  virtual void CalcA2Seg();
  virtual void CalcD1Seg();
  virtual void CalcD2Seg();
  void CalcISeg() override;
  void CalcLSeg() override;
};

class TKxSegmentedLEDDigits : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxSegmentedLEDDigits, TOwnedCollection)
 public:
  TKxSegmentedLEDDigits(TKxCustomSegmentedLEDDisplay* Display, TClass ItemClass);
  TKxCustomSegmentedLEDDisplay* Display() const { return FDisplay; }
  TKxCustomSegmentedLEDDigit* GetItem(Integer Index) const;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TKxCustomSegmentedLEDDisplay* FDisplay;
};

// ---------------------------------------------------------------------------
// The character mapper
// ---------------------------------------------------------------------------
// The 48-byte header of a mapping file (little-endian).
struct TSegCharMapHeader {
  Byte ID[12];
  Byte CharSet[32];
  Byte Flags[4];
};
static_assert(sizeof(TSegCharMapHeader) == 48);

class TKxSegmentedLEDCharacterMapper : public TPersistent {
  VCL_DECLARE_CLASS(TKxSegmentedLEDCharacterMapper, TPersistent)
 public:
  static constexpr Integer TableSize = 65536;
  explicit TKxSegmentedLEDCharacterMapper(TKxCustomSegmentedLEDDisplay* Display);

  UInt64 GetCharMapping(Integer Ch) const;
  void SetCharMapping(Integer Ch, UInt64 Mask);
  // Sets the modified flag and has the display map its text again.
  void Modified();
  bool IsModified() const { return FModified; }
  void Clear();
  // Maps the text at P onto Digit and moves P past what the digit took.
  void MapText(const char*& P, TKxCustomSegmentedLEDDigit* Digit);
  virtual void LoadDefaultMapping();
  // A damaged, short or foreign mapping is refused before the table changes:
  // the stream goes back to where it was and the table stays as it was.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const String& FileName);
  virtual void SaveToStream(TStream* Stream);
  void SaveToFile(const String& FileName);
  bool UpdateStates(UInt64& States, UInt64 Mask) const;
  TKxCustomSegmentedLEDDisplay* Display() const { return FDisplay; }

 protected:
  virtual void HandleDecimalSeparator(const char*& P, UInt64& States);
  virtual bool CharToSegments(Integer Ch, UInt64& States);
  virtual void ControlItemToSegments(const char*& P, UInt64& States);
  virtual void MapControlItems(const char*& P, UInt64& States);
  virtual void MapSimpleText(const char*& P, UInt64& States);
  virtual void MapSegNamesToSegments(const char*& P, UInt64& States);
  virtual void PrimMapText(const char*& P, UInt64& States);
  virtual Integer MaxSegments() const;
  virtual bool MapToSeparators() const { return true; }
  // Reads the entries that follow Header into Table (all 65536 cleared first).
  virtual void PrimReadMapping(TStream* Stream, const TSegCharMapHeader& Header, std::vector<UInt64>& Table);

 private:
  void AppendItemText(const String& Text, bool IsName);
  bool FNameOpen = false;
  TKxCustomSegmentedLEDDigit* FCurrentDigit = nullptr;
  String FMappedText;
  bool FClearing = false;
  std::vector<UInt64> FTable;
  bool FModified = false;
  TKxCustomSegmentedLEDDisplay* FDisplay;
};

// ---------------------------------------------------------------------------
// The display
// ---------------------------------------------------------------------------
class TKxCustomSegmentedLEDDisplay : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxCustomSegmentedLEDDisplay, TKxExGraphicControl)
 public:
  explicit TKxCustomSegmentedLEDDisplay(TComponent* AOwner);
  ~TKxCustomSegmentedLEDDisplay() override;

  TKxSegmentedLEDDigitClassName GetDigitClassName() const;
  void SetDigitClassName(const TKxSegmentedLEDDigitClassName& Value);
  TClass GetDigitClass() const { return FDigitClass; }
  void SetDigitClass(TClass Value);
  Integer GetDigitHeight() const { return FDigitHeight; }
  void SetDigitHeight(Integer Value);
  TKxSegmentedLEDDigits* GetDigits() const { return FDigits.get(); }
  void SetDigits(TKxSegmentedLEDDigits*) {}
  Integer GetDigitSpacing() const { return FDigitSpacing; }
  void SetDigitSpacing(Integer Value);
  Integer GetDigitWidth() const { return FDigitWidth; }
  void SetDigitWidth(Integer Value);
  Integer GetDotSize() const { return FDotSize; }
  void SetDotSize(Integer Value);
  TColor GetSegmentLitColor() const { return FSegmentLitColor; }
  void SetSegmentLitColor(TColor Value);
  Integer GetSegmentSpacing() const { return FSegmentSpacing; }
  void SetSegmentSpacing(Integer Value);
  Integer GetSegmentThickness() const { return FSegmentThickness; }
  void SetSegmentThickness(Integer Value);
  TUnlitColor GetSegmentUnlitColor() const { return FSegmentUnlitColor; }
  void SetSegmentUnlitColor(TUnlitColor Value);
  TSlantAngle GetSlant() const { return FSlant; }
  void SetSlant(TSlantAngle Value);
  String GetText() const { return FText; }
  void SetText(const String& Value);

  TSLDHitInfo GetHitInfo(Integer X, Integer Y);
  TSLDHitInfo GetHitInfo(Integer X, Integer Y, TKxCustomSegmentedLEDDigit*& Digit, Integer& SegmentIndex);
  void RemapText();
  void UpdateText();
  void UpdateBounds();
  void HeightChanged();
  void BaseTopChanged();
  void UpdateDigitsPositions();
  void InvalidateDigits();
  void InvalidateView();
  TColor GetRealUnlitColor() const;
  TKxSegmentedLEDCharacterMapper* Mapper() const { return FMapper.get(); }

 protected:
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;
  void Paint() override;
  virtual void PrimSetText(const String& Value);

 private:
  std::unique_ptr<TKxSegmentedLEDCharacterMapper> FMapper;
  TClass FDigitClass;
  std::unique_ptr<TKxSegmentedLEDDigits> FDigits;
  Integer FDotSize = 4;
  Integer FDigitHeight = 30;
  Integer FDigitSpacing = 2;
  Integer FDigitWidth = 20;
  Integer FMaxBaseTop = 0;
  TColor FSegmentLitColor = clWindowText;
  Integer FSegmentSpacing = 2;
  Integer FSegmentThickness = 2;
  TUnlitColor FSegmentUnlitColor = clDefaultLitColor;
  TSlantAngle FSlant = 0;
  String FText;
  bool FRebuildingText = false;
};

class TKxSegmentedLEDDisplay : public TKxCustomSegmentedLEDDisplay {
  VCL_DECLARE_CLASS(TKxSegmentedLEDDisplay, TKxCustomSegmentedLEDDisplay)
 public:
  using TKxCustomSegmentedLEDDisplay::TKxCustomSegmentedLEDDisplay;
};

// ---------------------------------------------------------------------------
// Digit-class registry and unlit colours
// ---------------------------------------------------------------------------
// The registry; lock it while walking it.
TThreadList* DigitClassList();
void RegisterSegmentedLEDDigitClass(TClass Class);
void RegisterSegmentedLEDDigitClasses(std::initializer_list<TClass> Classes);
void UnregisterSegmentedLEDDigitClass(TClass Class);
void UnregisterSegmentedLEDDigitClasses(std::initializer_list<TClass> Classes);
// Removes every registered class whose record lives in Module (0: all).
void UnregisterModuleSegmentedLEDDigitClasses(HMODULE Module);
// A shared instance of a digit class, outside any display, to ask what the
// class is (segment count and names, mapping ID).
const TKxCustomSegmentedLEDDigit* DigitClassPrototype(TClass Class);

bool IdentToUnlitColor(const String& Ident, Integer& Color);
bool UnlitColorToIdent(Integer Color, String& Ident);
TUnlitColor StringToUnlitColor(const String& Text);
String UnlitColorToString(TUnlitColor Color);

// The colour helpers the display derives its unlit colours with: intensity
// 0..255, and a colour lighter or darker by a percentage.
Integer ColorIntensity(TColor Color);
TColor BrightColor(TColor Color, Integer Percent);
TColor DarkColor(TColor Color, Integer Percent);

}  // namespace kx
