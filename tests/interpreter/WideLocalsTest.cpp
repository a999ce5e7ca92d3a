// Locals declared Int64 stored to by plain assignments: a wide value is
// worked out in place, an Integer result stays an Integer (the local is
// untyped to its frame), and anything else (a character of a text, an
// operator that raises) goes the general way with its error in its place.
// Compiled bodies and the token reader agree on value, error, place, hooks
// and name events.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String WideLocalsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                     std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

}  // namespace

class WideLocals : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(WideLocals, AssignmentsAgreeBothWays) {
  ExpectUnitCasesAgree(
      "unit W;\n",
      {
          {"a hash stepped by xor and shifts in a loop",
           "function main: String;\nvar h: Int64; i: Integer;\nbegin\n  h := 1469598103;\n"
           "  for i := 0 to 99 do begin\n    h := h xor (i * 7919);\n"
           "    h := (h * 31 + (h shr 7)) and 1099511627775;\n"
           "    h := h xor ((h shl 5) and 1099511627775);\n  end;\n  Result := IntToStr(h);\nend;",
           "= 465437093243", true},
          {"past Integer and back",
           "function main: String;\nvar h: Int64;\nbegin\n  h := 2147483647;\n  h := h + 1;\n"
           "  Result := IntToStr(h);\n  h := h - 2147483648;\n  h := h - 1;\n"
           "  Result := Result + ',' + IntToStr(h) + ',' + IntToStr(h * 3000000000);\nend;",
           "= 2147483648,-1,-3000000000", true},
          {"a division by zero once wide",
           "function main: String;\nvar h, z: Int64;\nbegin\n  h := 5000000000;\n  z := 0;\n"
           "  Result := 'x';\n  h := h div z;\n  Result := IntToStr(h);\nend;",
           "EDivByZero: Division by zero at 114", true},
          {"a character of a text",
           "function main: String;\nvar h: Int64; s: String;\nbegin\n  s := 'abc';\n  h := 5000000000;\n"
           "  h := s[2];\n  Result := h;\nend;",
           "= b", true},
      },
      WideLocalsRun);
}

}  // namespace kxtest
