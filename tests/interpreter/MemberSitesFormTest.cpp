// Members in bodies the form interpreter runs: members of a form are its
// components and fields first (a component may bear the name of a
// published property of the form), members of other objects are the
// adapters' as in a program, whichever way the body runs.
#include "AdapterKit.h"
#include "Classes.h"
#include "KxInterpreterFm.h"
#include "vcl/StdCtrls.h"

using namespace kxtest;

namespace member_form {

TEST(MemberSiteForms, FormMembersAreItsComponentsOthersTheAdapters) {
  RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
  std::unique_ptr<TKxInterpreterForm> Form(TKxInterpreterForm::CreateNew(nullptr));
  auto* B = new TButton(Form.get());
  B->SetName("Hint");  // a published property of the form bears this name
  B->SetLeft(5);
  const String Source =
      "unit T;\nfunction main: string;\n"
      "var F: TForm; B: TButton; i, t: Integer; s: string;\nbegin\n  F := HostForm;\n"
      "  for i := 1 to 3 do begin\n    B := F.Hint;\n    t := t + B.Left + B.Width;\n"
      "    s := s + B.Name + F.Caption;\n  end;\n  Result := IntToStr(t) + s;\nend;\nend.";
  TKxInterpreterFm P(nullptr);
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "HostForm")) V = O2V(Form.get()), Done = true;
  });
  Form->SetCaption("!");
  const String Want = IntToStr(3 * (5 + B->Width())) + "Hint!Hint!Hint!";
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(P, Source), Want) << "run " << Run;
}

}  // namespace member_form
