// OnEditorKeyPress gets each character typed into a row's editor once and
// whole, also on a list row whose editor keeps the keys from its text.
#include "InspectorControlSupport.h"

namespace insptest {

namespace {

class InspectorEditorKeyPress : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->AddComponent(Button, "Button", true);
    Insp->SetDivider(120);
    Insp->SetHeight(360);
    Pump();
    Shoot();
    Insp->OnEditorKeyPress = TKeyPressEvent([this](TObject* S, char32_t& K) {
      EXPECT_EQ(S, Insp);
      Seen += K;
      if (K == U'α') K = U'Ω';
      if (K == U'😀') K = 0;
    });
  }
  void Pick(const String& Name) {
    Insp->SetSelectedIndex(RowIndex(Name));
    Shoot();
    Click(NameAt(Insp->GetSelectedIndex()));
    ASSERT_EQ(Insp->GetSelected(), Row(Name));
    ASSERT_TRUE(Editor());
  }
  std::u32string Seen;
};

}  // namespace

TEST_F(InspectorEditorKeyPress, TextRowTakesWhatTheHandlerLeaves) {
  Pick("Hint");
  Type("aα😀日");
  EXPECT_EQ(Seen, U"aα😀日");
  EXPECT_EQ(Editor()->GetText(), "aΩ日");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetHint(), "aΩ日");
}

TEST_F(InspectorEditorKeyPress, ListRowHandlerSeesWholeCharacters) {
  Pick("Enabled");
  Type("éα😀");
  EXPECT_EQ(Seen, U"éα😀");
  EXPECT_EQ(Editor()->GetText(), "True") << "a list value: typing does not change the text";
}

}  // namespace insptest
