// Binary form streams (and their resource wrapping): what converts to text
// must convert back to a stream that gives the same text.
#include "FuzzSupport.h"

using namespace kxfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String In = Input(Data, Size);
  String Text;
  try {
    TStringStream Probe(In);
    Text = FormToText(In, TestStreamFormat(&Probe) == sofBinary && In.compare(0, 4, "TPF0") != 0);
  } catch (Exception&) {
    return 0;
  }
  ExpectSame("binary -> text -> binary -> text", Text, FormToText(FormToBinary(Text), false));
  return 0;
}
