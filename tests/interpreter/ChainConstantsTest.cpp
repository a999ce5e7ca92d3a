// Chain stores of plain names whose right side is a lone name no slot holds
// (Btn.Font.Color := clRed, M.Items.OnClick := Clicked): the name is offered
// to the member as an event once the owner is read, and else read as what
// answers it when the statement runs (a host's constant, a value the host
// gives, a unit's constant, a routine's call). Each source runs token-read
// and compiled with the same value, error, place, line, last error, stream
// position, hook and name-event traces; a case marked compiled reads no
// statement by tokens in its second run.
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Host names: Shade gives 10, 20, 30, ... one more step each time it is
// read; Gone gives 7 until Forget is read, and is unknown after.
struct TChainConstantsHost {
  Integer Shade = 0;
  bool Forgotten = false;
};

String ChainConstantsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                         std::vector<String>& Lines) {
  TChainConstantsHost H;
  auto Answer = [&H](const String& Name, Variant& V) {
    if (SameText(Name, "Shade")) {
      H.Shade += 10;
      V = H.Shade;
    } else if (SameText(Name, "Gone") && !H.Forgotten) {
      V = 7;
    } else if (SameText(Name, "Forget")) {
      H.Forgotten = true;
      V = 0;
    } else {
      return false;
    }
    return true;
  };
  return WithLastErrorLine(P, AnsweredOutcomeOf(P, Source, Listen, Lines, Answer));
}

// A button and a popup menu; Clicked traces the menu's clicks, Named the
// calls of a routine given to a member that is no event.
const char* const ChainConstantsDecls =
    "unit X;\n"
    "const\n  Deep = 128;\n"
    "var\n  Btn, M: TObject;\n  Trace: string;\n  Tone: Integer;\n"
    "procedure Clicked(Sender: TObject);\nbegin\n  Trace := Trace + 'c';\nend;\n"
    "function Named: Integer;\nbegin\n  Trace := Trace + 'n';\n  Result := 5;\nend;\n"
    "procedure Make;\nbegin\n  Btn := TButton.Create(nil);\n  M := TPopupMenu.Create(nil);\nend;\n"
    "procedure Done;\nbegin\n  Btn.Free;\n  M.Free;\nend;\n";

class ChainConstants : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

TEST_F(ChainConstants, LoneNamesOnTheRightOfChainStores) {
  ExpectUnitCasesAgree(
      ChainConstantsDecls,
      {
          {"a host constant",
           "function main: string;\nbegin\n  Make;\n  Btn.Font.Color := clRed;\n"
           "  Result := IntToStr(Btn.Font.Color);\n  Done;\nend;",
           "= 255", true},
          {"a unit constant and a unit variable",
           "function main: string;\nbegin\n  Make;\n  Btn.Font.Size := Deep;\n  Result := IntToStr(Btn.Font.Size);\n"
           "  Tone := 9;\n  Btn.Font.Size := Tone;\n  Result := Result + ',' + IntToStr(Btn.Font.Size);\n  Done;\nend;",
           "= 128,9", true},
          {"a value the host gives anew each time, in a loop",
           "function main: string;\nvar i: Integer;\nbegin\n  Make;\n  for i := 1 to 3 do begin\n"
           "    Btn.Font.Size := Shade;\n    Result := Result + IntToStr(Btn.Font.Size) + ',';\n  end;\n  Done;\nend;",
           "= 10,20,30,", true},
          {"an event bound, fired and let go through the chain",
           "function main: string;\nbegin\n  Make;\n  M.Items.OnClick := Clicked;\n  M.Items.Click;\n"
           "  M.Items.OnClick := nil;\n  M.Items.Click;\n  Result := Trace;\n  Done;\nend;",
           "= c", true},
          {"a routine's name given to a member that is no event: called",
           "function main: string;\nbegin\n  Make;\n  Btn.Font.Size := Named;\n"
           "  Result := Trace + IntToStr(Btn.Font.Size);\n  Done;\nend;",
           "= n5", true},
          {"a host name the host forgets while the loop runs",
           "function main: string;\nvar i: Integer;\nbegin\n  Make;\n  for i := 1 to 2 do begin\n"
           "    Btn.Font.Size := Gone;\n    Result := Result + IntToStr(Btn.Font.Size) + ',';\n    Forget;\n  end;\nend;",
           "error 104 at 469 line 32: Error in unit 'X' on line 32 : Undeclared identifier 'Gone'", true},
          {"a name nothing answers",
           "function main: string;\nbegin\n  Make;\n  Btn.Font.Size := Nowhere;\n  Result := 'reached';\nend;",
           "error 104 at 424 line 30: Error in unit 'X' on line 30 : Undeclared identifier 'Nowhere'", true},
          {"a host value given to an event",
           "function main: string;\nbegin\n  Make;\n  M.Items.OnClick := Shade;\n  Result := 'reached';\nend;",
           "error 104 at 407 line 30: Error in unit 'X' on line 30 : Undeclared identifier 'OnClick'", true},
          {"nil given to a member that is no event",
           "function main: string;\nbegin\n  Make;\n  Btn.Font.Size := nil;\n  Result := 'reached';\nend;",
           "EVariantTypeCastError: Invalid variant type conversion at 427", true},
          {"the owner freed before the store",
           "function main: string;\nbegin\n  Make;\n  Btn.Free;\n  Btn.Font.Color := clRed;\n  Result := 'reached';\nend;",
           "error 109 at 423 line 31", true},
      },
      ChainConstantsRun);
}

}  // namespace
}  // namespace kxtest
