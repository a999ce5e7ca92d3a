// Form text: converted to the binary form and back, the text written must
// convert to the same binary again.
#include "FuzzSupport.h"

using namespace kxfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String Binary;
  try {
    Binary = FormToBinary(Input(Data, Size));
  } catch (Exception&) {
    return 0;
  }
  String Text = FormToText(Binary);
  ExpectSame("text -> binary -> text -> binary", Binary, FormToBinary(Text));
  return 0;
}
