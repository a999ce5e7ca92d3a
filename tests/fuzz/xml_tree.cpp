// The XML object model: text that reads must write to text that reads back
// into the same document, and the paths and patterns of the input's first
// line must not crash whatever the tree holds.
#include "FuzzSupport.h"
#include "KxXmlTree.h"

using namespace kxfuzz;
using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String In = Input(Data, Size);
  TKxXMLTree Doc;
  try {
    Doc.SetText(In);
  } catch (Exception&) {
    return 0;
  }
  String Path = In.substr(0, In.find('\n'));
  TList L;
  Doc.SelectNodes(Path, &L);
  Doc.SelectSingleNode(Path);
  Doc.GetNamePathNode(Path);
  TKxXMLFilter F(Path);
  String Saved;
  try {
    Saved = Doc.GetText();
  } catch (EKxXMLError&) {
    return 0;  // a name or text the writer refuses
  }
  TKxXMLTree Again;
  try {
    Again.SetText(Saved);
  } catch (Exception& E) {
    Fail("a written document does not read again", E.Message() + "\n" + Saved);
  }
  ExpectSame("read -> write -> read -> write", Saved, Again.GetText());
  try {
    Doc.ForceNamePathNode(Path);
  } catch (EKxXMLError&) {
  }
  return 0;
}
