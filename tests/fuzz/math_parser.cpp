// The formula parser: any text ends with a result or a failure, never a
// crash or a hang; a failure gives 0, a syntax error a code of 1 to 7 and a
// position inside the formula (or just after it).
#include <cmath>

#include "FuzzSupport.h"
#include "KxVekTreeView.h"

using namespace kxfuzz;
using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TKxMathParser P(nullptr);
  Integer Reported = 0;
  P.OnGetVar = [](TObject*, String Name, Extended& Value, bool& Found) {
    Found = Name.size() % 2 == 1;
    Value = Extended(Name.size()) - 2;
  };
  P.OnParseError = [&](TObject*, Integer Code) { Reported = Code; };
  P.SetParseString(Input(Data, Size));
  P.Parse();
  if (P.Failed() && P.ResultValue() != 0) Fail("a failed parse has a result", P.GetParseString());
  if (!P.Failed() && !std::isfinite(P.ResultValue())) Fail("a result that is no number", P.GetParseString());
  if (P.SyntaxError() != Reported || P.SyntaxError() > 7 || P.SyntaxError() == 2)
    Fail("the reported error differs", P.GetParseString());
  if (P.SyntaxError() && (P.ScanPos() < 1 || size_t(P.ScanPos()) > Size + 1))
    Fail("an error position outside the formula", P.GetParseString());
  return 0;
}
