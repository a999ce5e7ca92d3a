// Script compilation: any source either compiles or raises the interpreter's
// error. Used units come from the input too (never from files): the text up
// to a line "//unit" is the main source, each further part a unit named U1,
// U2, ...
#include <vector>

#include "FuzzSupport.h"
#include "KxInterpreter.h"

using namespace kxfuzz;
using namespace kx;

namespace {
class TFuzzProgram : public TKxInterpreterProgram {
 public:
  explicit TFuzzProgram(std::vector<String> Units) : TKxInterpreterProgram(nullptr), FUnits(std::move(Units)) {}
  bool GetUnitSource(const String& UnitName, String& Source) override {
    for (size_t I = 0; I < FUnits.size(); ++I)
      if (SameText(UnitName, "U" + IntToStr(Integer(I + 1)))) {
        Source = FUnits[I];
        return true;
      }
    return false;
  }

 private:
  std::vector<String> FUnits;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String In = Input(Data, Size);
  std::vector<String> Parts;
  for (size_t Start = 0;;) {
    size_t Mark = In.find("\n//unit\n", Start);
    Parts.push_back(In.substr(Start, Mark == String::npos ? String::npos : Mark - Start));
    if (Mark == String::npos) break;
    Start = Mark + 8;
  }
  String Main = Parts.front();
  Parts.erase(Parts.begin());
  TFuzzProgram P(Parts);
  try {
    P.SetSource(Main);
    P.Compile();
  } catch (Exception&) {
  }
  // A second compilation of the same program starts from a clean state.
  try {
    P.SetSource(Main);
    P.Compile();
  } catch (Exception&) {
  }
  return 0;
}
