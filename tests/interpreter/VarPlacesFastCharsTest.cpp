// c := s[i] leaves the one-character string as the last value without
// sharing c's text, and the next number stored as the last value keeps that
// text aside for the next c := s[i]. Neither may show: the last value a host
// sees at each statement, a copy of it the host keeps, c itself and the
// result must be what the token reader gives, in loops that alternate
// characters with numbers, Booleans and strings.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

enum TCharsWatch { cwNothing, cwEachStatement };

String CharsDescribe(const Variant& V) { return IntToStr(Integer(VarType(V))) + ":" + VarToStr(V); }

// The outcome and the last value after the run; watching, each statement
// writes the last value it finds into Lines and keeps a copy of it, and the
// copies are written out again after the run (a copy must keep what it got).
String CharsRun(TKxInterpreterProgram& P, const String& Source, TCharsWatch Watch, std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  std::vector<Variant> Kept;
  P.SetOnStatement(TNotifyEvent());
  if (Watch == cwEachStatement)
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      Lines.push_back("stmt@" + IntToStr(E.PosBeg()) + " " + CharsDescribe(P.Value()));
      Kept.push_back(P.Value());
    }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  Out += " last " + CharsDescribe(P.Value());
  for (const Variant& K : Kept) Lines.push_back("kept " + CharsDescribe(K));
  return Out;
}

TEST(VarPlacesFastChars, LastValueOfACharacterTakenFromAString) {
  RegisterTestBindings();
  const TBothWaysCase Cases[] = {
      {"characters and numbers in turn",
       "unit C;\nfunction main: Integer;\nvar s: string; i, j, h: Integer; c: Char;\nbegin\n"
       "  s := 'abcdefgh'; h := 0;\n"
       "  for j := 1 to 3 do\n    for i := 1 to Length(s) do begin\n"
       "      c := s[i];\n      h := (h * 31 + Ord(c)) mod 1000003;\n"
       "      if (i + j) mod 3 = 0 then s[i] := Chr(65 + h mod 26);\n    end;\n"
       "  Result := h;\nend;\nend.\n",
       "= ", true},
      {"two characters in a row, then the first read back",
       "unit C;\nfunction main: string;\nvar s: string; c, d: Char; i: Integer;\nbegin\n"
       "  s := 'xyz'; i := 1;\n  c := s[i];\n  d := s[i + 1];\n  i := 3;\n  c := s[i];\n"
       "  Result := c + d + s;\nend;\nend.\n",
       "= zyxyz", true},
      {"a character, then a Boolean and a string as the last value",
       "unit C;\nfunction main: string;\nvar s, t: string; c: Char; b: Boolean; i, n: Integer;\nbegin\n"
       "  s := 'abab'; n := 0;\n"
       "  for i := 1 to 4 do begin\n    c := s[i];\n    b := c = 'a';\n"
       "    if b then n := n + 1;\n    t := t + c;\n    c := s[5 - i];\n  end;\n"
       "  Result := t + IntToStr(n) + c;\nend;\nend.\n",
       "= abab2a", true},
      {"a character kept in a string while the next one is taken",
       "unit C;\nfunction main: string;\nvar s, t, u: string; c: Char; i: Integer;\nbegin\n"
       "  s := 'pq';\n  for i := 1 to 2 do begin\n    c := s[i];\n    t := c;\n    i := i;\n"
       "    c := s[3 - i];\n    u := u + t + c;\n  end;\n  Result := u;\nend;\nend.\n",
       "= pqqp", true},
      {"an index outside the string",
       "unit C;\nfunction main: Integer;\nvar s: string; c: Char; i: Integer;\nbegin\n"
       "  s := 'ab'; i := 1;\n  c := s[i];\n  i := 7;\n  c := s[i];\n  Result := Ord(c);\nend;\nend.\n",
       "", false},
  };
  for (const TBothWaysCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TCharsWatch>(C.Name, C.Source, {cwNothing, cwEachStatement}, C.Want,
                                                 C.Compiled, CharsRun);
}

// Look, a host routine: keeps a copy of the program's last value.
TKxInterpreterProgram* VarPlacesFastCharsHost = nullptr;
std::vector<Variant> VarPlacesFastCharsSeen;
void VarPlacesFastCharsLook(Variant& V, TKxInterpreterArgs&) {
  VarPlacesFastCharsSeen.push_back(VarPlacesFastCharsHost->Value());
  V = Integer(0);
}

// The last value after c := s[i] is a string of its own: changing c (or s)
// afterwards leaves what the host read unchanged, and the host holding the
// value keeps it from being written over by the next character.
TEST(VarPlacesFastChars, HostCopyOfTheLastValueStaysPut) {
  RegisterTestBindings();
  TKxInterpreterProgram P(nullptr);
  VarPlacesFastCharsHost = &P;
  VarPlacesFastCharsSeen.clear();
  static const bool Added = (GlobalKxInterpreterAdapter()->AddFunction("Test", "VarPlacesLook", VarPlacesFastCharsLook, 0, {}, 0), true);
  (void)Added;
  std::vector<Variant>& Seen = VarPlacesFastCharsSeen;
  P.SetSource(
      "unit C;\nfunction main: Integer;\nvar s: string; c: Char; i, n: Integer;\nbegin\n"
      "  s := 'klm'; n := 0;\n  for i := 1 to 3 do begin\n    c := s[i];\n    n := VarPlacesLook;\n"
      "    c := s[4 - i];\n  end;\n  Result := n;\nend;\nend.\n");
  for (int Pass = 1; Pass <= 2; ++Pass) {
    Seen.clear();
    P.Run();
    ASSERT_EQ(Seen.size(), 3u);
    EXPECT_EQ(VarToStr(Seen[0]), "k");
    EXPECT_EQ(VarToStr(Seen[1]), "l");
    EXPECT_EQ(VarToStr(Seen[2]), "m");
  }
}

}  // namespace
}  // namespace kxtest
