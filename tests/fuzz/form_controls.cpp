// Form text holding the library's controls and components (data-aware and
// standard ones, datasets): what reads into components must write text that
// reads into components writing the same text again. Every form read is
// painted and freed.
#include <memory>

#include "ControlClasses.h"
#include "FuzzSupport.h"

using namespace kxfuzz;

namespace {

std::unique_ptr<TComponent> Read(const String& Binary) {
  TStringStream S(Binary);
  return std::unique_ptr<TComponent>(S.ReadComponent(nullptr));
}

String Write(TComponent* C) {
  TStringStream S;
  S.WriteComponent(C);
  return FormToText(S.DataString());
}

// A control that cannot paint on its own (one that needs a parent window)
// says so with the library's error.
void Paint(TComponent* C) {
  auto* W = dynamic_cast<TWinControl*>(C);
  if (!W) return;
  TBitmap B(64, 48);
  try {
    W->PaintTo(B.Canvas(), -5, -5);
  } catch (Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Registered = (RegisterControlClasses(), true);
  (void)Registered;
  std::unique_ptr<TComponent> First;
  try {
    First = Read(FormToBinary(Input(Data, Size)));
  } catch (Exception&) {
    return 0;
  }
  Paint(First.get());
  const String Text = Write(First.get());
  std::unique_ptr<TComponent> Second;
  try {
    Second = Read(FormToBinary(Text));
  } catch (Exception& E) {
    Fail("written form text does not read", E.Message() + "\n" + Text);
  }
  Paint(Second.get());
  ExpectSame("components -> text -> components -> text", Text, Write(Second.get()));
  Second.reset();
  First.reset();
  if (Application) Application->ProcessMessages();
  return 0;
}
