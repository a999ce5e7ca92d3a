// Which getter answers a member, once the answer has been kept: a program's
// shared adapter replaced by another (which may take the freed one's address),
// sibling classes with the same member name, names in any case, and the same
// members read by programs on two threads at once.
#include <gtest/gtest.h>

#include <thread>

#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace memberanswerskept {

class TBase : public TObject {
  VCL_DECLARE_CLASS(TBase, TObject)
};
class TLeft : public TBase {
  VCL_DECLARE_CLASS(TLeft, TBase)
};
class TRight : public TBase {
  VCL_DECLARE_CLASS(TRight, TBase)
};
VCL_CLASS(TBase, TObject)
VCL_CLASS(TLeft, TBase)
VCL_CLASS(TRight, TBase)

void BaseKind(Variant& V, TKxInterpreterArgs&) { V = "base"; }
void LeftKind(Variant& V, TKxInterpreterArgs&) { V = "left"; }
void RightKind(Variant& V, TKxInterpreterArgs&) { V = "right"; }
void Other(Variant& V, TKxInterpreterArgs&) { V = "other"; }
void NewLeft(Variant& V, TKxInterpreterArgs&) { V = O2V(new TLeft); }
void NewRight(Variant& V, TKxInterpreterArgs&) { V = O2V(new TRight); }

// An adapter of the program's own with the classes and the getters Kind
// answers through.
TKxInterpreterAdapter* NewAdapter(TKxInterpreterGetProc Left) {
  auto* A = new TKxInterpreterAdapter(nullptr);
  A->AddFunction("Test", "NewLeftSibling", NewLeft, 0, {}, 0);
  A->AddFunction("Test", "NewRightSibling", NewRight, 0, {}, 0);
  A->AddClass("Test", TBase::StaticClass(), "TBase");
  A->AddClass("Test", TLeft::StaticClass(), "TLeft");
  A->AddClass("Test", TRight::StaticClass(), "TRight");
  A->AddGet(TBase::StaticClass(), "Kind", BaseKind, 0, {}, 0);
  if (Left) A->AddGet(TLeft::StaticClass(), "Kind", Left, 0, {}, 0);
  A->AddGet(TRight::StaticClass(), "kind", RightKind, 0, {}, 0);
  return A;
}

// A program whose shared adapter the test makes, frees and makes again.
class TOwnShared : public TKxInterpreterProgram {
 public:
  explicit TOwnShared(TKxInterpreterGetProc Left) : TKxInterpreterProgram(nullptr) {
    FSharedAdapter = NewAdapter(Left);
  }
  ~TOwnShared() override { delete FSharedAdapter; }
  void Renew(TKxInterpreterGetProc Left) {
    delete FSharedAdapter;
    FSharedAdapter = NewAdapter(Left);
  }
};

const char* const Source =
    "unit T;\nfunction main: Variant;\nvar l, r: TObject; i: Integer; s: string;\nbegin\n"
    "  l := NewLeftSibling; r := NewRightSibling; s := '';\n"
    "  for i := 1 to 2 do s := s + l.Kind + ',' + R.KIND + ',' + l.kInD + ';';\n"
    "  l.Free; r.Free; Result := s\nend;\nend.\n";

TEST(MemberAnswersKept, SiblingsCaseAndReplacedAdapter) {
  TOwnShared P(LeftKind);
  EXPECT_EQ(OutcomeOf(P, Source), "left,right,left;left,right,left;");
  // Freed and made again, the lists may stand at the same addresses: what
  // answered before is no answer now.
  for (auto Left : {TKxInterpreterGetProc(nullptr), TKxInterpreterGetProc(Other)}) {
    P.Renew(Left);
    EXPECT_EQ(OutcomeOf(P, Source),
              Left ? "other,right,other;other,right,other;" : "base,right,base;base,right,base;");
  }
}

TEST(MemberAnswersKept, TwoThreadsTwoPrograms) {
  String Got[2];
  auto Run = [&](int N, TKxInterpreterGetProc Left) {
    TOwnShared P(Left);
    for (int I = 0; I < 20; ++I) Got[N] += OutcomeOf(P, Source) + "|";
  };
  std::thread A(Run, 0, TKxInterpreterGetProc(LeftKind)), B(Run, 1, TKxInterpreterGetProc(Other));
  A.join();
  B.join();
  String WantA, WantB;
  for (int I = 0; I < 20; ++I) {
    WantA += "left,right,left;left,right,left;|";
    WantB += "other,right,other;other,right,other;|";
  }
  EXPECT_EQ(Got[0], WantA);
  EXPECT_EQ(Got[1], WantB);
}

}  // namespace memberanswerskept
