// The display, its digit collection, the digit-class registry and the
// unlit colours. The digits' geometry is in KxSegmentedLEDDisplay.digits.cpp,
// the mapper in KxSegmentedLEDDisplay.mapper.cpp.
#include "KxSegmentedLEDDisplay.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "Classes.Streaming.h"
#include "KxHMIResources.h"
#include "KxThemes.h"
#include "Regions.h"

namespace kx {

VCL_ENUM(TSLDHitInfo, shiNowhere, shiDigit, shiDigitSegment, shiClientArea)
VCL_ENUM(TSegmentRenderType, srtNone, srtPolygon, srtRect, srtCircle)
VCL_ENUM(T7SegColonUsage, scuNone, scuLowOnly, scuFull, scuColonOnly)
VCL_CLASS(EQuillSegmentedLEDException, EQuillException)

namespace {

// Pseudo colours that GetRealUnlitColor resolves against the display's own colours when painting.
const TIdentMapEntry UnlitColorIdents[] = {{clDefaultBackground, "clDefaultBackground"},
                                           {clDefaultLitColor, "clDefaultLitColor"}};

}  // namespace

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------
bool IdentToUnlitColor(const String& Ident, Integer& Color) {
  // The two extra names are tried first; ordinary colour names remain valid.
  if (IdentToInt(Ident, Color, UnlitColorIdents)) return true;
  return IdentToColor(Ident, Color);
}

bool UnlitColorToIdent(Integer Color, String& Ident) {
  if (IntToIdent(Color, Ident, UnlitColorIdents)) return true;
  return ColorToIdent(Color, Ident);
}

PTypeInfo TypeInfoUnlitColor() {
  static PTypeInfo Info = [] {
    // Spans the whole signed 32-bit range, since the colour constants are not limited to plain RGB
    // values. The lowest value is written as a subtraction because 2147483648 does not fit an int.
    // The static initialiser makes the type and registers its converters a single time.
    PTypeInfo T = NewOrdTypeInfo(tkInteger, "TUnlitColor", otSLong, -2147483647 - 1, 2147483647);
    RegisterIntegerConsts(T, &IdentToUnlitColor, &UnlitColorToIdent);
    return T;
  }();
  return Info;
}

TUnlitColor StringToUnlitColor(const String& Text) {
  Integer C = 0;
  // A name is tried first; other text must be a number, or StrToInt raises its conversion error.
  if (IdentToUnlitColor(Text, C)) return C;
  return StrToInt(Text);
}

String UnlitColorToString(TUnlitColor Color) {
  String Ident;
  if (ColorToIdent(Color, Ident)) return Ident;
  // A colour without a name is written in Pascal hexadecimal, padded to eight digits, for example
  // $00123456.
  return Format("%s%.8x", {String("$"), Integer(Color)});
}

// Weighted brightness from 0 to 255, with red in the lowest byte. The weights add up to 100: pure
// green gives 255 * 59 / 100 = 150, pure blue 28 and white 255. ColorToRGB comes first because a
// system colour constant holds no channels of its own.
Integer ColorIntensity(TColor Color) {
  Cardinal V = Cardinal(ColorToRGB(Color));
  return Integer(((V & 0xFF) * 30 + ((V >> 8) & 0xFF) * 59 + ((V >> 16) & 0xFF) * 11) / 100);
}

// Each channel moves the percentage of its way towards white.
TColor BrightColor(TColor Color, Integer Percent) {
  Cardinal V = Cardinal(ColorToRGB(Color));
  Cardinal R = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    Integer C = Integer((V >> Shift) & 0xFF);
    // A channel of 100 at 30 percent becomes 100 + 155 * 30 / 100 = 146. The clamp matters for
    // percentages outside 0 to 100.
    C += (255 - C) * Percent / 100;
    R |= Cardinal(std::clamp(C, 0, 255)) << Shift;
  }
  return TColor(R);
}

// Each channel loses the percentage of its value.
TColor DarkColor(TColor Color, Integer Percent) {
  Cardinal V = Cardinal(ColorToRGB(Color));
  Cardinal R = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    Integer C = Integer((V >> Shift) & 0xFF);
    // A channel of 100 at 30 percent becomes 70; black stays black.
    C -= C * Percent / 100;
    R |= Cardinal(std::clamp(C, 0, 255)) << Shift;
  }
  return TColor(R);
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------
namespace {
// One cached instance per digit class, owned by the map. Lock guards both lookup and creation.
struct TPrototypes {
  std::mutex Lock;
  std::map<TClass, std::unique_ptr<TKxCustomSegmentedLEDDigit>> Map;
};
// Built on first use, so callers do not depend on the initialisation order of static objects in
// different units.
TPrototypes& Prototypes() {
  static TPrototypes P;
  return P;
}

// The caller must hold the thread list's lock, as L is the bare list inside it.
bool ClassListed(TList* L, TClass Class) {
  for (Integer I = 0; I < L->Count(); ++I)
    if (L->Get(I) == Class) return true;
  return false;
}

void EnsureBuiltInClasses();
}  // namespace

TThreadList* DigitClassList() {
  static TThreadList* List = new TThreadList();  // lives as long as the process
  return List;
}

// The check for a duplicate and the insertion share one lock, so two threads cannot both add the
// class. A duplicate raises before anything is changed, and the lock is released on that path too.
// RegisterClass then makes the class known by name, which SetDigitClassName needs for its
// FindClass call.
void RegisterSegmentedLEDDigitClass(TClass Class) {
  TList* L = DigitClassList()->LockList();
  try {
    if (ClassListed(L, Class)) throw EQuillSegmentedLEDException(RsEDuplicateDigitClass);
    L->Add(const_cast<TClassRec*>(Class));
  } catch (...) {
    DigitClassList()->UnlockList();
    throw;
  }
  DigitClassList()->UnlockList();
  RegisterClass(Class);
}

void RegisterSegmentedLEDDigitClasses(std::initializer_list<TClass> Classes) {
  // A duplicate ends the loop with an exception; the classes before it stay registered.
  for (TClass C : Classes) RegisterSegmentedLEDDigitClass(C);
}

void UnregisterSegmentedLEDDigitClass(TClass Class) {
  TList* L = DigitClassList()->LockList();
  L->Remove(const_cast<TClassRec*>(Class));
  DigitClassList()->UnlockList();
}

void UnregisterSegmentedLEDDigitClasses(std::initializer_list<TClass> Classes) {
  for (TClass C : Classes) UnregisterSegmentedLEDDigitClass(C);
}

// Drops from the list the classes that come from one shared library, or the whole list when Module
// is null. The library's file name from the loader is compared with the file that holds each
// class's code or type information. If the loader cannot identify the module, the list is left
// untouched.
void UnregisterModuleSegmentedLEDDigitClasses(HMODULE Module) {
  String ModuleFile;
  if (Module) {
    link_map* Map = nullptr;
    if (dlinfo(reinterpret_cast<void*>(Module), RTLD_DI_LINKMAP, &Map) != 0 || !Map) return;
    ModuleFile = Map->l_name ? Map->l_name : "";
  }
  TList* L = DigitClassList()->LockList();
  // Runs backwards because Delete moves the later entries down by one.
  for (Integer I = L->Count() - 1; I >= 0; --I) {
    bool Remove = !Module;
    if (!Remove) {
      // Class records live on the heap; the class's factory and its type
      // information live in the library that declared the class.
      auto* C = static_cast<TClass>(L->Get(I));
      const void* Where = C->Factory ? reinterpret_cast<const void*>(C->Factory)
                                     : static_cast<const void*>(C->CppType);
      Dl_info Info{};
      Remove = Where && dladdr(Where, &Info) && Info.dli_fname && ModuleFile == Info.dli_fname;
    }
    if (Remove) L->Delete(I);
  }
  DigitClassList()->UnlockList();
}

// Returns a shared instance that can be asked about a class, such as its segment count, without a
// display. It is made on the first request and remains owned by the map, so callers must not
// delete it. The result is null for a null class, for one without a factory and for one whose
// objects are not digits.
const TKxCustomSegmentedLEDDigit* DigitClassPrototype(TClass Class) {
  if (!Class || !Class->Factory) return nullptr;
  TPrototypes& P = Prototypes();
  // Held while the factory runs, so that two threads cannot create the same prototype twice. The
  // mutex is not recursive: a digit constructor that called this function would deadlock.
  std::lock_guard<std::mutex> G(P.Lock);
  auto It = P.Map.find(Class);
  if (It != P.Map.end()) return It->second.get();
  // The prototype is created without an owner, so digit code must cope with having no collection
  // and no display.
  TObject* O = Class->Factory(nullptr);
  auto* D = dynamic_cast<TKxCustomSegmentedLEDDigit*>(O);
  if (!D) {
    delete O;
    return nullptr;
  }
  P.Map[Class].reset(D);
  return D;
}

namespace {
void EnsureBuiltInClasses() {
  // The static runs this once per process. A second pass would raise the duplicate error, yet each
  // display constructor calls this function.
  static const bool Done = [] {
    RegisterSegmentedLEDDigitClasses({TKx7SegmentedLEDDigit::StaticClass(), TKx14SegmentedLEDDigit::StaticClass(),
                                      TKx16SegmentedLEDDigit::StaticClass()});
    TypeInfoUnlitColor();
    return true;
  }();
  (void)Done;
}
}  // namespace

// ---------------------------------------------------------------------------
// Collection
// ---------------------------------------------------------------------------
TKxSegmentedLEDDigits::TKxSegmentedLEDDigits(TKxCustomSegmentedLEDDisplay* Display, TClass ItemClass)
    : TOwnedCollection(Display, ItemClass), FDisplay(Display) {}

// The unchecked cast relies on the item class being a digit class, which SetDigitClass verifies
// before it creates a collection.
TKxCustomSegmentedLEDDigit* TKxSegmentedLEDDigits::GetItem(Integer Index) const {
  return static_cast<TKxCustomSegmentedLEDDigit*>(Items(Index));
}

// Runs when the collection or one of its items reports a change outside BeginUpdate and EndUpdate,
// and lays the display out again.
void TKxSegmentedLEDDigits::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  Assert(FDisplay != nullptr, "segmented LED digits without their display");
  FDisplay->UpdateBounds();
}

// ---------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------
TKxCustomSegmentedLEDDisplay::TKxCustomSegmentedLEDDisplay(TComponent* AOwner) : TKxExGraphicControl(AOwner) {
  // Comes first so that the built-in classes can be found by name before a form file sets
  // DigitClassName.
  EnsureBuiltInClasses();
  // OnClick, OnDblClick and the mouse events are published: the control takes the clicks.
  ControlStyle = ControlStyle + TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  IncludeThemeStyle(this, TControlStyle{csParentBackground});
  SetAutoSize(true);
  FDigitClass = TKx7SegmentedLEDDigit::StaticClass();
  FMapper = std::make_unique<TKxSegmentedLEDCharacterMapper>(this);
  FDigits = std::make_unique<TKxSegmentedLEDDigits>(this, FDigitClass);
  SetBounds(Left(), Top(), 20, 30);
}

// The digits go before the mapper, while the rest of the display still exists.
TKxCustomSegmentedLEDDisplay::~TKxCustomSegmentedLEDDisplay() {
  FDigits.reset();
  FMapper.reset();
}

TKxSegmentedLEDDigitClassName TKxCustomSegmentedLEDDisplay::GetDigitClassName() const {
  return FDigitClass ? FDigitClass->Name : String();
}

void TKxCustomSegmentedLEDDisplay::SetDigitClassName(const TKxSegmentedLEDDigitClassName& Value) {
  // An empty name is ignored rather than refused, so the display keeps its class. An unknown name
  // raises an exception in FindClass.
  if (Value == GetDigitClassName() || Value.empty()) return;
  TClass C = FindClass(Value);
  if (!C->InheritsFrom(TKxCustomSegmentedLEDDigit::StaticClass()))
    throw EQuillSegmentedLEDException(RsEInvalidClass);
  SetDigitClass(C);
}

// Replaces all digits by the same number of digits of another class. Settings made on the
// individual old digits are lost, and so is a customised mapping; the text is mapped again with
// the new class's default mapping.
void TKxCustomSegmentedLEDDisplay::SetDigitClass(TClass Value) {
  if (!Value || Value == FDigitClass) return;
  if (!Value->InheritsFrom(TKxCustomSegmentedLEDDigit::StaticClass()))
    throw EQuillSegmentedLEDException(RsEInvalidClass);
  // A class that cannot make digits (an abstract base) is refused, and the new
  // digits are made before the old ones go: a failure leaves the display as it was.
  if (!Value->Factory) throw EQuillSegmentedLEDException(RsEInvalidClass);
  Integer Count = FDigits->Count();
  auto Digits = std::make_unique<TKxSegmentedLEDDigits>(this, Value);
  // Holds back Update while FDigits still refers to the old collection. EndUpdate after the swap
  // then measures the new digits.
  Digits->BeginUpdate();
  for (Integer I = 0; I < Count; ++I) Digits->Add();
  FDigitClass = Value;
  FDigits.swap(Digits);
  // After the swap this variable holds the old collection, so this line is what destroys the old
  // digits.
  Digits.reset();
  FDigits->EndUpdate();
  FMapper->LoadDefaultMapping();
  // During loading the text is left alone, because Loaded maps it once all properties have been
  // read.
  if (!ComponentState().Contains(csLoading)) RemapText();
}

void TKxCustomSegmentedLEDDisplay::SetDigitHeight(Integer Value) {
  if (Value == FDigitHeight) return;
  FDigitHeight = Value;
  // The cached points go first, since HeightChanged asks the digits for their height.
  InvalidateDigits();
  HeightChanged();
  Invalidate();
}

void TKxCustomSegmentedLEDDisplay::SetDigitSpacing(Integer Value) {
  if (Value == FDigitSpacing) return;
  FDigitSpacing = Value;
  UpdateDigitsPositions();
}

void TKxCustomSegmentedLEDDisplay::SetDigitWidth(Integer Value) {
  if (Value == FDigitWidth) return;
  FDigitWidth = Value;
  UpdateDigitsPositions();
  if (FDigits->Count() > 0) FDigits->GetItem(0)->InvalidateRefPoints();
  // Every digit shares the width; the first one alone would leave the others stale.
  InvalidateDigits();
}

void TKxCustomSegmentedLEDDisplay::SetDotSize(Integer Value) {
  // Rounds odd sizes to even ones, so 5 becomes 4. Rounding precedes the comparison, so setting 5
  // on a display that has 4 counts as no change. Segment spacing and thickness follow the same
  // rule.
  Value -= Value % 2;
  if (Value == FDotSize) return;
  FDotSize = Value;
  InvalidateDigits();
}

void TKxCustomSegmentedLEDDisplay::SetSegmentLitColor(TColor Value) {
  if (Value == FSegmentLitColor) return;
  FSegmentLitColor = Value;
  Invalidate();
}

void TKxCustomSegmentedLEDDisplay::SetSegmentSpacing(Integer Value) {
  Value -= Value % 2;
  if (Value == FSegmentSpacing) return;
  FSegmentSpacing = Value;
  InvalidateDigits();
}

void TKxCustomSegmentedLEDDisplay::SetSegmentThickness(Integer Value) {
  Value -= Value % 2;
  if (Value == FSegmentThickness) return;
  FSegmentThickness = Value;
  InvalidateDigits();
}

void TKxCustomSegmentedLEDDisplay::SetSegmentUnlitColor(TUnlitColor Value) {
  if (Value == FSegmentUnlitColor) return;
  FSegmentUnlitColor = Value;
  Invalidate();
}

void TKxCustomSegmentedLEDDisplay::SetSlant(TSlantAngle Value) {
  // Larger angles are cut to 44 degrees without an error: 60 is stored as 44.
  Value = std::min<TSlantAngle>(Value, 44);
  if (Value == FSlant) return;
  FSlant = Value;
  InvalidateDigits();
  UpdateDigitsPositions();
}

void TKxCustomSegmentedLEDDisplay::SetText(const String& Value) {
  if (Value == FText) return;
  // A form file gives the text before the mapping stored with it: keep the
  // text as read and map it in Loaded, with the mapping then in place.
  if (ComponentState().Contains(csLoading)) {
    FText = Value;
    return;
  }
  PrimSetText(Value);
}

// Hands the text to the mapper digit by digit and then reads the result back from the digits. The
// flag keeps UpdateText from rebuilding FText after each single digit, when the later digits still
// show old content.
void TKxCustomSegmentedLEDDisplay::PrimSetText(const String& Value) {
  const String Source = Value;  // Value may be our own text
  const char* P = Source.c_str();
  FRebuildingText = true;
  for (Integer I = 0; I < FDigits->Count(); ++I) FMapper->MapText(P, FDigits->GetItem(I));
  FRebuildingText = false;
  UpdateText();
}

void TKxCustomSegmentedLEDDisplay::RemapText() { PrimSetText(FText); }

// FText is what the digits report, not what was assigned: characters that no digit took are
// dropped, and a display without digits ends up with an empty text.
void TKxCustomSegmentedLEDDisplay::UpdateText() {
  if (FRebuildingText) return;
  String T;
  for (Integer I = 0; I < FDigits->Count(); ++I) T += FDigits->GetItem(I)->GetText();
  FText = T;
  Invalidate();
}

void TKxCustomSegmentedLEDDisplay::UpdateBounds() {
  HeightChanged();
  UpdateDigitsPositions();
}

// The needed height is the largest sum of a digit's height and its downward shift: digits of 30
// with shifts of 0 and 4 need 34. Without digits it falls back to 13.
void TKxCustomSegmentedLEDDisplay::HeightChanged() {
  Integer H = 0;
  for (Integer I = 0; I < FDigits->Count(); ++I) {
    auto* D = FDigits->GetItem(I);
    H = std::max(H, D->GetHeight() + D->GetVertAdjust());
  }
  if (H == 0) H = 13;
  TAlign A = GetAlign();
  TAnchors An = GetAnchors();
  // With these alignments, or with anchors at both top and bottom, the parent governs the height,
  // so AutoSize must not fight it.
  if (GetAutoSize() && A != alLeft && A != alRight && A != alClient &&
      !(An.Contains(akTop) && An.Contains(akBottom)) && ClientHeight() != H) {
    Invalidate();
    SetClientHeight(H);
  }
}

// Shifts the digits down so that their bases line up. With base tops of 10 and 14 the maximum is
// 14, and the shifts are 4 and 0. Two passes are needed because no shift is known before the
// maximum is. The shifts add to the required height, hence the call at the end.
void TKxCustomSegmentedLEDDisplay::BaseTopChanged() {
  FMaxBaseTop = 0;
  for (Integer I = 0; I < FDigits->Count(); ++I) FMaxBaseTop = std::max(FMaxBaseTop, FDigits->GetItem(I)->GetBaseTop());
  for (Integer I = 0; I < FDigits->Count(); ++I) {
    auto* D = FDigits->GetItem(I);
    D->SetVertAdjust(FMaxBaseTop - D->GetBaseTop());
  }
  HeightChanged();
}

// Places the digits side by side and fits the control's width to them. Three digits of width 20
// with spacing 2 start at 0, 22 and 44 and need 64, as no gap follows the last one. Without digits
// the width stays as it is.
void TKxCustomSegmentedLEDDisplay::UpdateDigitsPositions() {
  Integer Count = FDigits->Count();
  if (Count == 0) return;
  Integer X = 0, Total = 0;
  for (Integer I = 0; I < Count; ++I) {
    auto* D = FDigits->GetItem(I);
    D->SetLeft(X);
    Integer W = D->GetWidth();
    X += W + FDigitSpacing;
    Total += W;
  }
  Total += FDigitSpacing * (Count - 1);
  TAlign A = GetAlign();
  TAnchors An = GetAnchors();
  // The counterpart of the test in HeightChanged: the width is left alone where alignment or
  // anchors on both sides determine it.
  if (GetAutoSize() && A != alTop && A != alBottom && A != alClient &&
      !(An.Contains(akLeft) && An.Contains(akRight)) && ClientWidth() != Total)
    SetClientWidth(Total);
  Invalidate();
}

void TKxCustomSegmentedLEDDisplay::InvalidateDigits() {
  for (Integer I = 0; I < FDigits->Count(); ++I) FDigits->GetItem(I)->InvalidateRefPoints();
}

void TKxCustomSegmentedLEDDisplay::InvalidateView() { Invalidate(); }

// Turns the stored setting into the colour to paint with. clNone gives the background colour,
// which hides unlit segments.
TColor TKxCustomSegmentedLEDDisplay::GetRealUnlitColor() const {
  TColor Back = GetColor();
  switch (FSegmentUnlitColor) {
    case TUnlitColor(clNone):
      return Back;
    case clDefaultBackground:
      // Moves 30 percent away from the background, towards white on a dark one and towards black
      // on a light one. A black background gives channels of 255 * 30 / 100 = 76.
      return ColorIntensity(Back) < 128 ? BrightColor(Back, 30) : DarkColor(Back, 30);
    case clDefaultLitColor:
      // Fades the lit colour towards the background's side. Lime on black drops from 255 to 255 -
      // 178 = 77 in green; black on white rises from 0 to 178 in each channel.
      return ColorIntensity(Back) < ColorIntensity(FSegmentLitColor) ? DarkColor(FSegmentLitColor, 70)
                                                                     : BrightColor(FSegmentLitColor, 70);
    default:
      return TColor(FSegmentUnlitColor);
  }
}

TSLDHitInfo TKxCustomSegmentedLEDDisplay::GetHitInfo(Integer X, Integer Y) {
  TKxCustomSegmentedLEDDigit* D = nullptr;
  Integer S = -1;
  return GetHitInfo(X, Y, D, S);
}

TSLDHitInfo TKxCustomSegmentedLEDDisplay::GetHitInfo(Integer X, Integer Y, TKxCustomSegmentedLEDDigit*& Digit,
                                                     Integer& SegmentIndex) {
  // Both results are reset first, so a miss always leaves null and -1 whatever the caller passed
  // in.
  Digit = nullptr;
  SegmentIndex = -1;
  if (!PtInRect(GetClientRect(), TPoint(X, Y))) return shiNowhere;
  // Goes from last to first, the reverse of the order in Paint: where slanted digits overlap, the
  // one painted on top is hit.
  for (Integer I = FDigits->Count() - 1; I >= 0; --I) {
    auto* D = FDigits->GetItem(I);
    Integer S = -1;
    TSLDHitInfo H = D->GetHitInfo(X, Y, S);
    if (H != shiNowhere) {
      Digit = D;
      SegmentIndex = S;
      return H;
    }
  }
  // The point lies inside the control but on no digit.
  return shiClientArea;
}

void TKxCustomSegmentedLEDDisplay::DefineProperties(TFiler* Filer) {
  TKxExGraphicControl::DefineProperties(Filer);
  // The mapping is written to the form file only if it differs from the class's default. When it
  // is absent, the default loaded with the digit class stays in force.
  Filer->DefineBinaryProperty(
      "MapperData", [this](TStream* S) { FMapper->LoadFromStream(S); },
      [this](TStream* S) { FMapper->SaveToStream(S); }, FMapper->IsModified());
}

void TKxCustomSegmentedLEDDisplay::Loaded() {
  TKxExGraphicControl::Loaded();
  // Maps the text that SetText merely stored during loading; by now the digits, their class and
  // the mapping are all in place.
  RemapText();
}

void TKxCustomSegmentedLEDDisplay::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(GetColor());
  C->Brush()->SetStyle(bsSolid);
  C->Pen()->SetStyle(psSolid);
  DrawThemedBackground(this, C, GetClientRect(), GetColor());
  // Each digit paints itself over the background, in index order. GetHitInfo searches in the
  // opposite order, so the two loops must be changed together.
  for (Integer I = 0; I < FDigits->Count(); ++I) FDigits->GetItem(I)->Paint();
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomSegmentedLEDDigit, TCollectionItem, nullptr, {})
VCL_CLASS_EX(TKxBaseSegmentedLEDDigit, TKxCustomSegmentedLEDDigit, nullptr, {
  using D = TKxBaseSegmentedLEDDigit;
  Published<D>(Rec).Prop("UseDP", &D::GetUseDP, &D::SetUseDP).NoDefault();
})
VCL_CLASS_EX(TKx7SegmentedLEDDigit, TKxBaseSegmentedLEDDigit, &DefaultFactory<TKx7SegmentedLEDDigit>, {
  using D = TKx7SegmentedLEDDigit;
  Published<D>(Rec)
      .Prop("Text", &D::GetText, &D::SetText)
      .Stored(false)
      .Prop("UseColon", &D::GetUseColon, &D::SetUseColon)
      .NoDefault();
})
VCL_CLASS_EX(TKx14SegmentedLEDDigit, TKxBaseSegmentedLEDDigit, &DefaultFactory<TKx14SegmentedLEDDigit>, {
  using D = TKx14SegmentedLEDDigit;
  Published<D>(Rec).Prop("Text", &D::GetText, &D::SetText).Stored(false);
})
VCL_CLASS_EX(TKx16SegmentedLEDDigit, TKx14SegmentedLEDDigit, &DefaultFactory<TKx16SegmentedLEDDigit>, {})
VCL_CLASS_EX(TKxSegmentedLEDDigits, TOwnedCollection, nullptr, {})
VCL_CLASS_EX(TKxSegmentedLEDCharacterMapper, TPersistent, nullptr, {})
VCL_CLASS_EX(TKxCustomSegmentedLEDDisplay, TKxExGraphicControl, nullptr, {})
VCL_CLASS_EX(TKxSegmentedLEDDisplay, TKxCustomSegmentedLEDDisplay, &DefaultFactory<TKxSegmentedLEDDisplay>, {
  using T = TKxSegmentedLEDDisplay;
  PublishExGraphicControl<T>(Rec);
  Published<T>(Rec)
      .Redeclare("AutoSize")
      .Default(true)
      .Prop("DigitClassName", &T::GetDigitClassName, &T::SetDigitClassName)
      .Stored(true)
      .Prop("DigitHeight", &T::GetDigitHeight, &T::SetDigitHeight)
      .Default(30)
      .Prop("Digits", &T::GetDigits, &T::SetDigits)
      .Prop("DigitSpacing", &T::GetDigitSpacing, &T::SetDigitSpacing)
      .Default(2)
      .Prop("DigitWidth", &T::GetDigitWidth, &T::SetDigitWidth)
      .Default(20)
      .Prop("DotSize", &T::GetDotSize, &T::SetDotSize)
      .Default(4)
      .Prop("SegmentLitColor", &T::GetSegmentLitColor, &T::SetSegmentLitColor)
      .Type(TypeInfoColor())
      .Default(clWindowText)
      .Prop("SegmentSpacing", &T::GetSegmentSpacing, &T::SetSegmentSpacing)
      .Default(2)
      .Prop("SegmentThickness", &T::GetSegmentThickness, &T::SetSegmentThickness)
      .Default(2)
      .Prop("SegmentUnlitColor", &T::GetSegmentUnlitColor, &T::SetSegmentUnlitColor)
      .Type(TypeInfoUnlitColor())
      .Default(clDefaultLitColor)
      .Prop("Slant", &T::GetSlant, &T::SetSlant)
      .Default(0)
      .Prop("Text", &T::GetText, &T::SetText);
})

}  // namespace kx
