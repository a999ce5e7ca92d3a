// A record or array value stored into a number variable is refused with a
// conversion error in both engines; the variable keeps what it held.
#include "Helpers.h"

namespace kxtest {
namespace {

TEST(RecordValueCast, RecordsAndArraysAreNoNumbers) {
  struct TCase {
    const char* Name;
    // One statement, pasted into the try block of the script below.
    const char* Body;
  };
  const TCase Cases[] = {
      {"record into an Integer", "b := r;"},
      {"record into a Double", "d := r;"},
      {"array into an Integer", "b := a;"},
  };
  // With the store refused, b goes from 7 to 1007 in the except part, and the untouched d = 1.5
  // adds 100, giving 1107. A store that raised nothing would miss the 1000.
  for (const TCase& C : Cases) {
    const String Source = String(
                              "unit U;\n"
                              "type TR = record X: Integer; end;\n"
                              "function main: Integer;\n"
                              "var r: TR; a: array[0..1] of Integer; b: Integer; d: Double;\n"
                              "begin\n"
                              "  r.X := 5; a[0] := 3; b := 7; d := 1.5;\n"
                              "  try\n    ") +
                          C.Body +
                          "\n  except\n    b := b + 1000;\n  end;\n"
                          "  Result := b;\n  if d = 1.5 then Result := Result + 100;\n"
                          "end;\nend.\n";
    // Each engine is held against the same fixed text, not against the other.
    for (bool TokenRead : {false, true}) {
      SCOPED_TRACE(String(C.Name) + (TokenRead ? " (token reader)" : " (compiled)"));
      std::unique_ptr<TKxInterpreterProgram> P(TokenRead ? new TTokenRead() : new TKxInterpreterProgram(nullptr));
      std::vector<String> Lines;
      // Seven characters take in the space after the number, so 11070 would not pass for 1107.
      EXPECT_EQ(ListenedOutcomeOf(*P, Source, ltNothing, Lines).substr(0, 7), "= 1107 ");
    }
  }
}

}  // namespace
}  // namespace kxtest
