// Designators whose links follow a call's arguments, on host objects: a
// class cast as the owner of a member (TStrings(o).Text := TStrings(o).Text
// + 'x', TStringList(o).Add(s);), a routine's object result with members
// after it (Pick(i).Add(s), Pick(i).Text := ...), and such chains read in
// right sides, and links after an indexed member of a local's object
// (L.Objects[i].Text := ...). Each source runs token-read and compiled with the same
// value, error, place, line, last error, stream position, last value and
// hook trace, and a second compiled run hands no statement to the token
// reader.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String HostFormsChainsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                          std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The last value may be an object or a class, which have no text.
  const Variant V = P.Value();
  try {
    return Out + " value " + VarToStr(V);
  } catch (EVariantError&) {
    return Out + " value of type " + IntToStr(V.Data().VType);
  }
}

// Two lists held as plain objects; Pick gives one of them (nil past 1),
// Note traces the order of calls, Drop frees the first list.
const char* const HostFormsChainsDecls =
    "unit X;\n"
    "var\n  A, B: TObject;\n  Trace: string;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function Pick(n: Integer): TObject;\nbegin\n"
    "  if n = 0 then Result := A else if n = 1 then Result := B else Result := nil;\nend;\n"
    "function Drop: string;\nbegin\n  A.Free;\n  Result := 'gone';\nend;\n"
    "procedure Make;\nbegin\n  A := TStringList.Create;\n  B := TStringList.Create;\nend;\n";

class HostFormsChains : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

TEST_F(HostFormsChains, CastsAsOwnersOfMembers) {
  ExpectUnitCasesAgree(HostFormsChainsDecls, {
      {"a cast's member assigned what the same cast reads, in a loop",
       "function main: string;\nvar i: Integer;\nbegin\n  Make;\n"
       "  for i := 1 to 5 do TStrings(A).CommaText := TStrings(A).CommaText + IntToStr(i);\n"
       "  Result := TStrings(A).CommaText + ' ' + IntToStr(TStrings(A).Count);\nend;",
       "= 12345 1", true},
      {"methods called through casts as statements, with and without arguments",
       "function main: string;\nvar i: Integer; o: TObject;\nbegin\n  Make;\n  o := B;\n"
       "  for i := 1 to 4 do TStringList(o).Add(IntToStr(i * i));\n"
       "  TStringList(A).Add('a');\n  TStringList(A).Clear;\n"
       "  Result := IntToStr(TStringList(o).Count) + TStringList(o).CommaText + IntToStr(TStrings(A).Count);\nend;",
       "= 41,4,9,160", true},
      {"a cast whose argument calls, the owner read before the right side",
       "function main: string;\nbegin\n  Make;\n"
       "  TStrings(Pick(Note(1))).Text := IntToStr(Note(2));\n"
       "  TStrings(Pick(Note(0))).Add(IntToStr(Note(3)));\n"
       "  Result := Trace + Trim(TStrings(B).Text) + TStrings(A).CommaText;\nend;",
       "= 1,2,0,3,23", true},
      {"a cast of a name that holds no object",
       "function main: string;\nbegin\n  Make;\n  TStrings(A).Add('x');\n"
       "  A := nil;\n  TStrings(A).Text := 'y';\n  Result := 'reached';\nend;",
       "error", true},
      {"a member called through a cast of nil",
       "function main: string;\nbegin\n  TStringList(nil).Clear;\n  Result := 'reached';\nend;",
       "error", true},
      {"an owner the right side frees takes no value",
       "function main: string;\nbegin\n  Make;\n  TStrings(A).Text := Drop + '!';\n  Result := 'reached';\nend;",
       "error", true},
      {"casts as owners caught by a handler on some passes",
       "function main: string;\nvar i: Integer;\nbegin\n  Make;\n"
       "  for i := 0 to 3 do\n    try\n      TStrings(Pick(i mod 3)).Add(IntToStr(i));\n"
       "    except\n      on E: Exception do Trace := Trace + '!';\n    end;\n"
       "  Result := IntToStr(TStrings(A).Count) + IntToStr(TStrings(B).Count) + Trace;\nend;",
       "= 21!", true},
  }, HostFormsChainsRun);
}

TEST_F(HostFormsChains, RoutineResultsWithMembersAfterThem) {
  ExpectUnitCasesAgree(HostFormsChainsDecls, {
      {"members of a routine's object result, assigned, called and read",
       "function main: string;\nvar i: Integer;\nbegin\n  Make;\n"
       "  for i := 0 to 5 do Pick(i mod 2).CommaText := Pick(i mod 2).CommaText + IntToStr(i);\n"
       "  Pick(0).Add('z');\n"
       "  Result := Pick(0).CommaText + '|' + Pick(1).CommaText + IntToStr(Pick(0).Count);\nend;",
       "= 024,z|1352", true},
      {"the calls of the owner and of the right side, in the evaluator's order",
       "function main: string;\nbegin\n  Make;\n"
       "  Pick(Note(1) - Note(0)).Text := IntToStr(Note(5) + Pick(Note(0)).Count);\n"
       "  Result := Trace + Trim(Pick(1).Text);\nend;",
       "= 1,0,5,0,5", true},
      // The error is placed at the failing statement (line 27), not at the
      // last assignment Pick ran (Result := nil, line 12).
      {"a local's method result with members after it, assigned, called and read",
       "function main: string;\nvar C: TCollection; i: Integer;\nbegin\n"
       "  C := TCollection.Create(TCollectionItem);\n  for i := 1 to 4 do C.Add;\n"
       "  C.FindItemID(Note(2)).Index := 0;\n  C.FindItemID(3).Index := C.FindItemID(1).Index + Note(1);\n"
       "  C.FindItemID(0).Free;\n"
       "  Result := IntToStr(C.Count) + IntToStr(C.Items[0].ID) + IntToStr(C.FindItemID(3).Index) + ' ' + Trace;\nend;",
       "= 322 2,1,", true},
      {"a member of nil a routine gives",
       "function main: string;\nbegin\n  Make;\n  Pick(2).Text := 'x';\n  Result := 'reached';\nend;",
       "error 104 at 456 line 27: ", true},
      {"a link on a value that is no object",
       "function main: string;\nbegin\n  Make;\n  Note(4).Text := 'x';\n  Result := 'reached';\nend;",
       "error", true},
      {"a link on a value that is no object, as a statement",
       "function main: string;\nbegin\n  Make;\n  Note(4).Clear;\n  Result := 'reached';\nend;",
       "error", true},
  }, HostFormsChainsRun);
}

TEST_F(HostFormsChains, IndexedMembersWithLinksAfterThem) {
  ExpectUnitCasesAgree(HostFormsChainsDecls, {
      {"links after an indexed member of a local's object, assigned, called and read",
       "function main: string;\nvar L: TStringList; i: Integer;\nbegin\n  Make;\n  L := TStringList.Create;\n"
       "  L.AddObject('a', A);\n  L.AddObject('b', B);\n"
       "  for i := 0 to 4 do L.Objects[i mod 2].CommaText := L.Objects[i mod 2].CommaText + IntToStr(i);\n"
       "  L.Objects[1].Add('q');\n  L.Objects[Note(0)].Clear;\n"
       "  Result := IntToStr(TStrings(A).Count) + ' ' + L.Objects[1].CommaText + ' ' + Trace;\nend;",
       "= 0 13,q 0,", true},
      {"an index past the list's end, as a statement",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
       "  L.Objects[3].Clear;\n  Result := 'reached';\nend;",
       "EStringListError", true},
      {"an index past the list's end, as a target's owner",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
       "  L.Objects[3].Text := 'x';\n  Result := 'reached';\nend;",
       "EStringListError", true},
      // A chained target whose first object is gone is read whole by the
      // statement interpreter.
      {"a local that holds no object any more",
       "function main: string;\nvar L: TStringList;\nbegin\n  Make;\n  L := TStringList.Create;\n"
       "  L.AddObject('a', A);\n  L.Objects[0].Text := 'x';\n  L := nil;\n  L.Objects[0].Text := 'y';\n"
       "  Result := 'reached';\nend;",
       "error", false},
  }, HostFormsChainsRun);
}

}  // namespace
}  // namespace kxtest
