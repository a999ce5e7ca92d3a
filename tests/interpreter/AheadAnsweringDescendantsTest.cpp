// A class that answers names ahead of its locals and also overrides another
// lookup (an element store it refuses, a statement hook of its own) is asked
// for that lookup as the token reader asks it: a refused store is an error,
// the hook is told of every statement.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

class TAadAhead : public TKxInterpreterProgram {
 public:
  explicit TAadAhead(bool Reading) : TKxInterpreterProgram(nullptr) {
    if (Reading) KxSetTokenReading(*this, true);
  }
  int Statements = 0;
  bool RefuseNegative = false;
  bool CountStatements = false;

  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    if (RefuseNegative && VarIsOrdinal(Value) && Value.AsInt64() < 0) return false;
    return TKxInterpreterProgram::SetElement(Variable, Value, Args);
  }
  void DoOnStatement() override {
    if (CountStatements) ++Statements;
    TKxInterpreterProgram::DoOnStatement();
  }

 protected:
  bool NamesAhead() override { return true; }
  bool NameAhead(const String&, bool) override { return false; }
};

TEST(AheadAnsweringDescendants, OtherOverriddenLookupsAreAskedAsTheTokenReaderAsks) {
  RegisterTestBindings();
  const String Source =
      "unit A;\nvar Cells: array[0..3] of Integer;\nfunction main: string;\nvar i: Integer;\n"
      "begin\n  for i := 0 to 3 do Cells[i] := i;\n  Cells[1] := -5;\n"
      "  Result := IntToStr(Cells[1] + Cells[2]);\nend;\nend.";
  for (int Which = 0; Which < 2; ++Which) {
    SCOPED_TRACE(Which == 0 ? "a refused element store" : "a statement hook of its own");
    TAadAhead Read(true), Compiled(false);
    for (TAadAhead* P : {&Read, &Compiled}) {
      P->RefuseNegative = Which == 0;
      P->CountStatements = Which == 1;
    }
    for (int Run = 1; Run <= 2; ++Run) {
      const int ReadBefore = Read.Statements, CompiledBefore = Compiled.Statements;
      const String Want = OutcomeOf(Read, Source);
      if (Which == 0) EXPECT_NE(Want.find("176"), String::npos) << Want;
      if (Which == 1) EXPECT_GT(Read.Statements, ReadBefore);
      EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "run " << Run;
      EXPECT_EQ(Compiled.Statements - CompiledBefore, Read.Statements - ReadBefore) << "run " << Run;
    }
  }
}

}  // namespace
