// The simple XML document: a text that loads must save to a text that loads
// and saves to the same text again.
#include "FuzzSupport.h"
#include "KxSimpleXML.h"

using namespace kxfuzz;
using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String In = Input(Data, Size);
  TKxSimpleXML Doc;
  String Saved;
  try {
    Doc.LoadFromString(In);
    Saved = Doc.SaveToString();
  } catch (Exception&) {
    return 0;
  }
  TKxSimpleXML Again;
  try {
    Again.LoadFromString(Saved);
  } catch (Exception& E) {
    Fail("a saved document does not load again", E.Message() + "\n" + Saved);
  }
  ExpectSame("xml -> save -> load -> save", Saved, Again.SaveToString());
  try {
    XMLDecode(In);
  } catch (Exception&) {
  }
  ExpectSame("XMLEncode -> XMLDecode", In, In.find('\0') == String::npos ? XMLDecode(XMLEncode(In)) : In);
  return 0;
}
