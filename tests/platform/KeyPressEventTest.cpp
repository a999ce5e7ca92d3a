// OnKeyPress gets each typed character once, whole (its code point), though
// its UTF-8 bytes arrive one WM_CHAR each; what a handler leaves in Key is
// what the control takes.
#include "GridsTestSupport.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class KeyPressEventTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 420, 300);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  template <class T>
  T* Show(Integer H = 22) {
    auto* C = new T(F);
    C->SetParent(F);
    C->SetBounds(5, 5, 300, H);
    F->Show();
    C->SetFocus();
    Pump();
    return C;
  }
  static void Type(const String& S) {
    SimulateText(S);
    Pump();
  }
  TForm* F = nullptr;
};

TEST_F(KeyPressEventTest, HandlersSeeEachCharacterOnceAndWhole) {
  TEdit* E = Show<TEdit>();
  std::u32string Seen;
  E->OnKeyPress = TKeyPressEvent([&](TObject* S, char32_t& K) {
    EXPECT_EQ(S, E);
    Seen += K;
  });
  Type("aαß€日😀");
  EXPECT_EQ(Seen, U"aαß€日😀");
  EXPECT_EQ(E->GetText(), "aαß€日😀");
  // Bytes that make no character reach neither the handler nor the text.
  Seen.clear();
  for (WPARAM B : {WPARAM(0x80), WPARAM(0xE2), WPARAM('x'), WPARAM(0xF0), WPARAM(0x9F)})
    E->Perform(WM_CHAR, B, 0);
  EXPECT_EQ(Seen, U"x");
  EXPECT_EQ(E->GetText(), "aαß€日😀x");
}

TEST_F(KeyPressEventTest, HandlerReplacesOrCancelsAnyCharacter) {
  struct TCase {
    const char* Typed;
    char32_t From, To;
    const char* Text;
  };
  const TCase Cases[] = {
      {"aαb", U'α', U'Ω', "aΩb"},     // two bytes for two
      {"xay", U'a', U'😀', "x😀y"},   // one byte for four
      {"1😀2", U'😀', U'z', "1z2"},   // four for one
      {"αβγ", U'β', 0, "αγ"},         // cancelled
      {"a日b", U'日', 0, "ab"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Typed);
    for (bool Memo : {false, true}) {
      TCustomEdit* E = Memo ? static_cast<TCustomEdit*>(Show<TMemo>(60)) : Show<TEdit>();
      E->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t& K) {
        if (K == C.From) K = C.To;
      });
      Type(C.Typed);
      EXPECT_EQ(E->GetText(), C.Text);
      delete E;
    }
  }
}

TEST_F(KeyPressEventTest, FormPreviewSeesTheCharacterFirst) {
  TEdit* E = Show<TEdit>();
  F->SetKeyPreview(true);
  std::u32string FormSaw, EditSaw;
  F->OnKeyPress = TKeyPressEvent([&](TObject* S, char32_t& K) {
    EXPECT_EQ(S, F);
    FormSaw += K;
    if (K == U'α') K = U'Ω';
    if (K == U'😀') K = 0;
  });
  E->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t& K) { EditSaw += K; });
  Type("α😀b");
  EXPECT_EQ(FormSaw, U"α😀b");
  EXPECT_EQ(EditSaw, U"Ωb");
  EXPECT_EQ(E->GetText(), "Ωb");
}

TEST_F(KeyPressEventTest, ReplacingWithANonCharacterRaisesAndTypesNothing) {
  TEdit* E = Show<TEdit>();
  String Error;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* X) { Error = X->Message(); });
  E->OnKeyPress = TKeyPressEvent([](TObject*, char32_t& K) {
    if (K == U'b') K = 0xD800;
  });
  Type("abc");
  EXPECT_NE(Error.find("U+D800"), String::npos) << Error;
  EXPECT_EQ(E->GetText(), "ac");
}

TEST_F(KeyPressEventTest, GridAndItsEditorPassWholeCharacters) {
  auto* G = Show<TStringGrid>(200);
  G->SetOptions(G->Options() + TGridOptions{goEditing});
  std::u32string Seen;
  G->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t& K) {
    Seen += K;
    if (K == U'β') K = U'Ω';
  });
  // A character typed on a closed cell opens the editor and goes in whole.
  Type("α");
  ASSERT_TRUE(G->EditorMode());
  EXPECT_EQ(G->Cells(G->Col(), G->Row()), "α");
  // A character replaced by the grid's handler opens it with the new one.
  Key(VK_ESCAPE);
  ASSERT_FALSE(G->EditorMode());
  Type("β");
  EXPECT_EQ(G->Cells(G->Col(), G->Row()), "Ω");
  // Enter typed in the editor reaches the grid's handler, which may cancel it.
  Seen.clear();
  G->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t& K) {
    Seen += K;
    K = 0;
  });
  Key(VK_RETURN);
  EXPECT_EQ(Seen, U"\r");
  EXPECT_TRUE(G->EditorMode());
  G->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t& K) { Seen += K; });
  Key(VK_RETURN);
  EXPECT_FALSE(G->EditorMode());
  EXPECT_EQ(G->Cells(G->Col(), G->Row()), "Ω");
}

}  // namespace
