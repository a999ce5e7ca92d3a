/*
 * Makes speed buttons and bitmap buttons usable from scripts by registering their classes,
 * constructors, methods and properties with the adapter it is given. Plain members go through the
 * kit's Read, Write, Call and Prop templates, while the glyph count has its own pair of functions
 * because its value must be range-checked. The classes are also registered with the framework at
 * the end.
 */
#include "KxInterpreter_Buttons.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "vcl/Buttons.h"

namespace kx::KxInterpreter_Buttons {
using namespace adapt;

namespace {
// A glyph count is 1 to 4.
template <class T>
void SetGlyphs(const Variant& V, TKxInterpreterArgs& A) {
  T* B = Self<T>(A);
  Integer N = V.AsInteger();
  // Checked on the full integer and before the setter runs, so a refused count leaves the button
  // as it was: 4 is stored, while 0 or 5 raises ERangeError.
  if (N < 1 || N > 4) throw ERangeError(SRangeError);
  B->SetNumGlyphs(N);
}
template <class T>
void GetGlyphs(Variant& V, TKxInterpreterArgs& A) {
  V = Byte(Self<T>(A)->GetNumGlyphs());
}
}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  // Get, Set and Prop name no class, so each member belongs to the class given by the latest
  // R.Class call; moving a line across such a call moves it to another class.
  TUnitReg R(Adapter, "Buttons");
  const Word Obj = varObject(), Bool = varBoolean, Int = varInteger;

  R.Class<TSpeedButtonActionLink>();

  R.Class<TSpeedButton>();
  R.Get("Create", &NewOwned<TSpeedButton>, 1, {0}, Obj);
  R.Get("Click", &Call<&TSpeedButton::Click>, 0, {0}, Obj);
  // Booleans and integers carry their type codes; they change nothing in a call.
  R.Get("AllowAllUp", &Read<&TSpeedButton::GetAllowAllUp>, 0, {0}, Bool);
  R.Set("AllowAllUp", &Write<&TSpeedButton::SetAllowAllUp>, 0, {Bool});
  R.Get("Down", &Read<&TSpeedButton::GetDown>, 0, {0}, Bool);
  R.Set("Down", &Write<&TSpeedButton::SetDown>, 0, {Bool});
  R.Get("Flat", &Read<&TSpeedButton::GetFlat>, 0, {0}, Bool);
  R.Set("Flat", &Write<&TSpeedButton::SetFlat>, 0, {Bool});
  R.Get("Transparent", &Read<&TSpeedButton::GetTransparent>, 0, {0}, Bool);
  R.Set("Transparent", &Write<&TSpeedButton::SetTransparent>, 0, {Bool});
  R.Get("GroupIndex", &Read<&TSpeedButton::GetGroupIndex>, 0, {0}, Int);
  R.Set("GroupIndex", &Write<&TSpeedButton::SetGroupIndex>, 0, {Int});
  R.Get("Margin", &Read<&TSpeedButton::GetMargin>, 0, {0}, Int);
  R.Set("Margin", &Write<&TSpeedButton::SetMargin>, 0, {Int});
  R.Get("Spacing", &Read<&TSpeedButton::GetSpacing>, 0, {0}, Int);
  R.Set("Spacing", &Write<&TSpeedButton::SetSpacing>, 0, {Int});
  R.Prop<&TSpeedButton::GetGlyph, &TSpeedButton::SetGlyph>("Glyph");
  R.Prop<&TSpeedButton::GetLayout, &TSpeedButton::SetLayout>("Layout");
  // Read and Write would pass the number straight on; this pair keeps the 1 to 4 rule for both
  // button classes.
  R.Get("NumGlyphs", &GetGlyphs<TSpeedButton>);
  R.Set("NumGlyphs", &SetGlyphs<TSpeedButton>);

  R.Class<TBitBtn>();
  R.Get("Create", &NewOwned<TBitBtn>, 1, {0}, Bool);
  R.Get("Click", &Call<&TBitBtn::Click>, 0, {0}, Bool);
  R.Prop<&TBitBtn::GetGlyph, &TBitBtn::SetGlyph>("Glyph");
  R.Prop<&TBitBtn::GetKind, &TBitBtn::SetKind>("Kind");
  R.Prop<&TBitBtn::GetLayout, &TBitBtn::SetLayout>("Layout");
  R.Prop<&TBitBtn::GetStyle, &TBitBtn::SetStyle>("Style");
  R.Get("Margin", &Read<&TBitBtn::GetMargin>, 0, {0}, Int);
  R.Set("Margin", &Write<&TBitBtn::SetMargin>, 0, {Int});
  R.Get("Spacing", &Read<&TBitBtn::GetSpacing>, 0, {0}, Int);
  R.Set("Spacing", &Write<&TBitBtn::SetSpacing>, 0, {Int});
  R.Get("NumGlyphs", &GetGlyphs<TBitBtn>);
  R.Set("NumGlyphs", &SetGlyphs<TBitBtn>);

  RegisterClasses({TSpeedButton::StaticClass(), TBitBtn::StaticClass()});
}

}  // namespace kx::KxInterpreter_Buttons
