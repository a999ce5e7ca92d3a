// Member places of compiled bodies against changes a host may make while
// objects exist: a published property added to, replaced in or removed
// from a class's table after a place found its answer, and a published
// property given an argument list. Each program's outcome must be the one
// the token reader gives at that moment.
#include <memory>

#include "Classes.h"
#include "MemberSites.h"
#include "TypInfo.h"

using namespace kxtest;

namespace member_tables {

using member_sites::RegisterHostUnits;
using member_sites::TTokenReadProgram;

String Program(const char* Body) {
  return String("unit T;\nfunction main: string;\n") + Body + "\nend.";
}

// An integer property of TStringList, read as Value gives it.
void PublishOnStringList(const char* Name, Int64 Value) {
  auto Info = std::make_unique<TPropInfo>();
  Info->Name = Name;
  Info->PropType = TypeInfo<Integer>();
  Info->GetOrd = [Value](const TObject*) { return Value; };
  AddPublishedProp(TStringList::StaticClass(), std::move(Info));
}

// A getter first; then, while the place runs, a published property of the
// same name added to the class of the objects it meets, replaced, and
// removed (the host's routine Publish does it): each pass of the place
// answers as the token reader does.
TEST(MemberSiteTables, PublishedTableChangesWhileThePlaceRuns) {
  RegisterHostUnits();
  GlobalKxInterpreterAdapter()->AddGet(TStrings::StaticClass(), "NineProbe",
                                       [](Variant& V, TKxInterpreterArgs&) { V = 9; }, 0, {}, 0);
  const String Source = Program(
      "var L: TStringList; i: Integer; s: string;\nbegin\n  L := TStringList.Create;\n"
      "  for i := 1 to 4 do begin\n    s := s + IntToStr(L.NineProbe) + ' ';\n    Publish(i);\n  end;\n"
      "  L.Free;\n  Result := s;\nend;");
  const auto Publish = [](TObject*, const String& Id, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
    if (!SameText(Id, "Publish")) return;
    Done = true;
    V = Variant();
    const Integer Step = Args.Values[0].AsInteger();
    if (Step == 1) PublishOnStringList("NineProbe", 90);
    if (Step == 2) PublishOnStringList("NineProbe", 900);  // replaces (and frees) the first record
    if (Step == 3) RemovePublishedProp(TStringList::StaticClass(), "NineProbe");
  };
  TTokenReadProgram Read;
  Read.SetOnGetValue(Publish);
  EXPECT_EQ(OutcomeOf(Read, Source), "9 90 900 9 ");
  TKxInterpreterProgram Compiled(nullptr);
  Compiled.SetOnGetValue(Publish);
  EXPECT_EQ(OutcomeOf(Compiled, Source), "9 90 900 9 ");
  RemovePublishedProp(TStringList::StaticClass(), "NineProbe");
}

// o.f(...) where f is a published property: what the token reader makes of
// the argument list, compiled as well.
TEST(MemberSiteTables, PublishedPropertyWithAnArgumentList) {
  RegisterHostUnits();
  const char* Bodies[] = {
      "var B: TButton; i, t: Integer;\nbegin\n  B := TButton.Create(nil);\n  B.Left := 4;\n  try\n"
      "    for i := 1 to 3 do t := t + B.Left(7);\n  finally\n    B.Free;\n  end;\n"
      "  Result := IntToStr(t);\nend;",
      "var B: TButton; i, t: Integer;\nbegin\n  B := TButton.Create(nil);\n  B.Left := 4;\n  try\n"
      "    for i := 1 to 3 do t := t + B.Left();\n  finally\n    B.Free;\n  end;\n"
      "  Result := IntToStr(t);\nend;",
  };
  for (const char* Body : Bodies) {
    TTokenReadProgram Read;
    ExpectCompiledAgrees(Read, Program(Body), "", -1);
  }
}

}  // namespace member_tables
