// Characters of several bytes typed into the edits: one WM_CHAR arrives per
// byte, yet the text changes (and OnChange fires) once per whole character.
#include <functional>

#include "ControlsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class EditTypedCharactersTest : public ControlsFixture {};

bool IsValidUtf8(const String& S) {
  for (size_t I = 0; I < S.size();) {
    Byte B = Byte(S[I]);
    size_t N = B < 0x80 ? 1 : (B & 0xE0) == 0xC0 ? 2 : (B & 0xF0) == 0xE0 ? 3 : (B & 0xF8) == 0xF0 ? 4 : 0;
    if (N == 0 || I + N > S.size()) return false;
    for (size_t K = 1; K < N; ++K)
      if ((Byte(S[I + K]) & 0xC0) != 0x80) return false;
    I += N;
  }
  return true;
}

TEST_F(EditTypedCharactersTest, OnChangeSeesOnlyWholeCharacters) {
  struct TCase {
    const char* Name;
    std::function<TCustomEdit*(TForm*)> Make;
  };
  const TCase Cases[] = {
      {"TEdit", [](TForm* F) -> TCustomEdit* { return new TEdit(F); }},
      {"TMemo", [](TForm* F) -> TCustomEdit* { return new TMemo(F); }},
      {"TComboBox", [](TForm* F) -> TCustomEdit* { return new TComboBox(F); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(50, 50, 300, 160);
    TCustomEdit* E = C.Make(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(5, 5, 200, 60);
    Form->Show();
    E->SetFocus();
    Pump();
    std::vector<String> Seen;
    E->OnChange = TNotifyEvent([&](TObject*) { Seen.push_back(E->GetText()); });
    SimulateText("Müller€日本");
    Pump();
    EXPECT_EQ(E->GetText(), "Müller€日本");
    // M ü l l e r € 日 本: nine characters, nine changes.
    ASSERT_EQ(Seen.size(), 9u);
    for (const String& S : Seen) EXPECT_TRUE(IsValidUtf8(S)) << S;
    EXPECT_EQ(Seen[1], "Mü");
    EXPECT_EQ(Seen[6], "Müller€");
    // A stray continuation byte and a lead byte cut short by a key are dropped.
    Seen.clear();
    E->Perform(WM_CHAR, WPARAM(0x80), 0);
    E->Perform(WM_CHAR, WPARAM(0xE2), 0);
    E->Perform(WM_CHAR, WPARAM('x'), 0);
    EXPECT_EQ(E->GetText(), "Müller€日本x");
    EXPECT_EQ(Seen.size(), 1u);
  }
}

}  // namespace
