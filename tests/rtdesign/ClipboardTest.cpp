// The component clipboard: records under the designer's own format, pasting
// with fresh names, and what a foreign or hostile clipboard gets.
#include "DesignTestSupport.h"

#include <sstream>

namespace rtdtest {

namespace {

// The bytes the designer put on the clipboard.
std::string ClipBlock() { return Clipboard()->GetBuffer(DesignComponentsFormat()); }

// Takes raw bytes, so a test can offer a padded, empty or damaged block that the designer itself
// would not write.
void PutBlock(const std::string& Block) {
  Clipboard()->Open();
  Clipboard()->SetBuffer(DesignComponentsFormat(), Block);
  Clipboard()->Close();
}

// Puts the given components on the clipboard, followed by a component of a
// class the surface does not list, as another program could.
void PutWithAStranger(std::initializer_list<TComponent*> Before) {
  auto* Stranger = new TComponent(nullptr);
  Stranger->SetName("Stranger");
  // With the class registered, a refusal comes from the surface's own list and not from a class
  // the reader cannot find. The registration is global and outlives this helper, so the calling
  // test has to undo it.
  RegisterClass(TComponent::StaticClass());
  TKxDesignComponentClipboard Clip;
  Clip.OpenWrite();
  for (TComponent* C : Before) Clip.SetComponent(C);
  Clip.SetComponent(Stranger);
  Clip.CloseWrite();
  // The stranger has no owner to free it. Its record is already written, so the clipboard does not
  // need the object any more.
  delete Stranger;
}

}  // namespace

TEST_F(DesignFixture, CopiedControlsReadBackInOrderWhateverTheSurplus) {
  auto* A = Add<TButton>(P, 10, 10, 80, 30, "Button1");
  auto* B = Add<TEdit>(P, 10, 60, 120, 24, "Edit1");
  A->SetCaption("Über ✓");
  S()->SetActive(true);
  // The order of the selection is the order of the records, which the reads below rely on.
  S()->SetSelected({A, B});
  S()->CopyComponents();
  const std::string Block = ClipBlock();
  // Record layout: 8-byte little-endian length, then a binary stream.
  ASSERT_GE(Block.size(), 16u);
  uint64_t N = 0;
  // The lowest byte comes first: 0x2C followed by 0x01 gives 44 + 256 = 300. The cast to Byte
  // keeps bytes from 0x80 up from being extended as negative numbers.
  for (int I = 0; I < 8; ++I) N |= uint64_t(Byte(Block[I])) << (8 * I);
  EXPECT_EQ(Block.compare(8, 4, "TPF0"), 0);

  // Fewer than 8 spare bytes cannot hold a length, 8 zeros read as a length of zero, and 20 go
  // beyond one whole length. Each must end the reading quietly with null.
  for (size_t Surplus : {0u, 3u, 7u, 8u, 20u}) {
    PutBlock(Block + std::string(Surplus, '\0'));
    TKxDesignComponentClipboard Clip;
    Clip.OpenRead();
    // The caller owns what GetComponent returns, hence the unique_ptr.
    std::unique_ptr<TComponent> First(Clip.GetComponent());
    std::unique_ptr<TComponent> Second(Clip.GetComponent());
    ASSERT_NE(First, nullptr) << Surplus;
    ASSERT_NE(Second, nullptr) << Surplus;
    EXPECT_STREQ(First->ClassName().c_str(), "TButton");
    EXPECT_EQ(dynamic_cast<TButton*>(First.get())->Caption(), "Über ✓");
    EXPECT_STREQ(Second->ClassName().c_str(), "TEdit");
    EXPECT_EQ(Clip.GetComponent(), nullptr) << Surplus;
    Clip.CloseRead();
  }
  // The first record takes 8 + N bytes; a larger block shows that the second record follows it.
  EXPECT_EQ(N + 8 < Block.size(), true);
}

TEST_F(DesignFixture, PasteNamesFreshlyAndKeepsControlsInReach) {
  auto* A = Add<TButton>(P, 10, 10, 80, 30, "Button1");
  auto* Far = Add<TButton>(P, 390, 20, 80, 30, "Button7");
  S()->SetActive(true);
  S()->SetSelected({A, Far});
  S()->CopyComponents();
  auto* Sub = Add<TPanel>(P, 100, 100, 200, 150, "Panel1");
  // The selected panel becomes the parent of what is pasted. It was added after the copy, so it is
  // not among the records itself.
  S()->Select(Sub);
  Integer Changes = 0;
  // Set only now, so the count covers the paste alone: two controls arrive but one change is
  // reported.
  S()->OnChange = [&Changes](TObject*) { ++Changes; };
  S()->PasteComponents();
  ASSERT_EQ(S()->Count(), 2);
  TControl* PA = S()->Selection(0);
  TControl* PF = S()->Selection(1);
  // Button1 and Button7 are taken, so the copies get the lowest free numbers, 2 and 3, and do not
  // continue from 7.
  EXPECT_EQ(PA->GetName(), "Button2");
  EXPECT_EQ(PF->GetName(), "Button3");
  EXPECT_EQ(PA->Parent(), Sub);
  EXPECT_EQ(PA->Left(), 10);                            // fits: kept
  EXPECT_EQ(PF->Left(), Sub->ClientWidth() - 80);      // right of the panel: pulled in
  EXPECT_TRUE(PA->ComponentState().Contains(csDesigning));
  EXPECT_EQ(Changes, 1);
}

TEST_F(DesignFixture, CopiedPanelTakesItsControlsAlong) {
  // The panel's edit owned by the design (as a load makes it) or by the panel.
  for (bool PanelOwns : {false, true}) {
    auto* Sub = Add<TPanel>(P, 20, 20, 200, 150, "Panel1");
    auto* In = Add<TEdit>(Sub, 10, 10, 90, 24, "Edit1", PanelOwns ? static_cast<TComponent*>(Sub) : P);
    In->SetText("Grüße");
    S()->SetActive(true);
    S()->Select(Sub);
    S()->CopyComponents();
    // With the panel still selected, the paste would go into it instead of onto the design.
    S()->ClearSelection();
    S()->PasteComponents();
    ASSERT_EQ(S()->Count(), 1);
    auto* Pasted = dynamic_cast<TPanel*>(S()->Selection(0));
    ASSERT_NE(Pasted, nullptr);
    ASSERT_EQ(Pasted->ControlCount(), 1) << PanelOwns;
    auto* Copy = dynamic_cast<TEdit*>(Pasted->Controls(0));
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->GetText(), "Grüße");
    // Names have to be unique within their owner. An edit owned by the panel leaves "Edit1" free
    // in the design, so its copy keeps the name; one owned by the design forces "Edit2". Both
    // copies end up owned by the design.
    EXPECT_EQ(Copy->GetName(), PanelOwns ? "Edit1" : "Edit2");
    EXPECT_EQ(Copy->Owner(), P);
    EXPECT_TRUE(Copy->ComponentState().Contains(csDesigning));
    // Selectable inside its panel, and kept by a save.
    EXPECT_EQ(S()->FindControl(Pasted->Left() + 20, Pasted->Top() + 20), Copy);
    TStringStream Saved("");
    S()->SaveToStream(&Saved);
    EXPECT_NE(Saved.DataString().find("object " + Copy->GetName() + ": TEdit"), String::npos);
    S()->SetActive(false);
    // Both panels go, so the second pass starts with the same free names as the first.
    delete Pasted;
    delete Sub;
  }
}

TEST_F(DesignFixture, CutRemovesAndPasteRestores) {
  Add<TButton>(P, 10, 10, 80, 30, "Button1");
  S()->SetActive(true);
  S()->Select(P->Controls(0));
  // The keys below reach the designer only while the design has the focus.
  FocusDesign();
  Key('X', false, true);
  EXPECT_EQ(P->FindComponent("Button1"), nullptr);
  Key('V', false, true);
  // The cut freed the name, so the paste can use "Button1" again instead of numbering on.
  auto* Back = dynamic_cast<TButton*>(P->FindComponent("Button1"));
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->BoundsRect(), TRect(10, 10, 90, 40));
}

// A cut whose records would not paste back (the class is no longer allowed
// on the surface) raises and keeps the control where it was.
TEST_F(DesignFixture, CutThatCannotPasteBackKeepsTheControl) {
  auto* B = Add<TButton>(P, 10, 10, 80, 30, "Button1");
  S()->SetActive(true);
  S()->Select(B);
  // Disallowed only after the button is in place, so the control exists but its record could no
  // longer be pasted.
  S()->DisallowClass(TButton::StaticClass());
  FocusDesign();
  Key('X', false, true);  // the key's error goes to the application
  EXPECT_EQ(P->FindComponent("Button1"), B);
  EXPECT_ANY_THROW(S()->CutComponents());
  // Comparing the pointer shows that the control was never removed, not that an equal one was made
  // anew.
  EXPECT_EQ(P->FindComponent("Button1"), B);
  EXPECT_EQ(B->Parent(), P);
  EXPECT_EQ(B->BoundsRect(), TRect(10, 10, 90, 40));
}

TEST_F(DesignFixture, CopyOrCutOfNothingKeepsTheClipboard) {
  S()->SetActive(true);
  FocusDesign();
  for (Integer Letter : {'C', 'X'}) {
    // Set anew for each key, so a copy that emptied the clipboard could not hide behind the cut.
    Clipboard()->SetAsText("kept \u2713");
    Key(Letter, false, true);
    EXPECT_EQ(Clipboard()->GetAsText(), "kept \u2713") << char(Letter);
    EXPECT_FALSE(Clipboard()->HasFormat(DesignComponentsFormat()));
  }
}

TEST_F(DesignFixture, ForeignOrEmptyClipboardPastesNothing) {
  S()->SetActive(true);
  // This resembles a component written as text but lies under the text format, which the paste
  // does not read.
  Clipboard()->SetAsText("object Button1: TButton end");
  S()->PasteComponents();
  // The first eight zeros read as a length of zero, which ends the reading without an error.
  PutBlock(std::string(16, '\0'));
  S()->PasteComponents();
  EXPECT_EQ(P->ControlCount(), 0);
}

TEST_F(DesignFixture, PasteRefusesClassesTheSurfaceDoesNotAllow) {
  PutWithAStranger({});
  S()->SetActive(true);
  // Caught by hand because the message is checked too: it has to name the refused class.
  try {
    S()->PasteComponents();
    FAIL() << "pasted a class the surface does not allow";
  } catch (EQuillException& E) {
    EXPECT_NE(E.Message().find("TComponent"), String::npos) << E.Message();
  }
  EXPECT_EQ(P->FindComponent("Stranger"), nullptr);
  EXPECT_EQ(P->FindComponent("Component1"), nullptr);
  EXPECT_TRUE(S()->Active());
  UnRegisterClass(TComponent::StaticClass());
}

TEST_F(DesignFixture, ARefusedRecordAfterGoodOnesPastesNothing) {
  auto* A = Add<TButton>(P, 10, 10, 80, 30, "Button1");
  // The button's record is valid and comes first, so a paste that added controls while still
  // reading would leave a Button2 behind.
  PutWithAStranger({A});
  S()->SetActive(true);
  S()->Select(A);
  Integer Changes = 0;
  S()->OnChange = [&Changes](TObject*) { ++Changes; };
  EXPECT_THROW(S()->PasteComponents(), EQuillException);
  UnRegisterClass(TComponent::StaticClass());
  Integer Buttons = 0;
  for (Integer I = 0; I < P->ControlCount(); ++I) Buttons += dynamic_cast<TButton*>(P->Controls(I)) != nullptr;
  EXPECT_EQ(Buttons, 1);
  EXPECT_EQ(P->FindComponent("Button2"), nullptr);
  // The earlier selection must survive as well, and no change may be reported, since the failed
  // paste changed nothing.
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), A);
  EXPECT_EQ(Changes, 0);
}

TEST_F(DesignFixture, DamagedRecordEndsTheReadWithAnError) {
  Add<TButton>(P, 10, 10, 80, 30, "Button1");
  S()->SetActive(true);
  S()->Select(P->Controls(0));
  S()->CopyComponents();
  std::string Block = ClipBlock();
  // The button's record is the only one, so its length already reaches the end of the block.
  Block[0] = char(Byte(Block[0]) + 40);  // longer than the data left
  PutBlock(Block);
  TKxDesignComponentClipboard Clip;
  Clip.OpenRead();
  // A record cut short raises, unlike the spare zeros after a whole record, which only give null.
  EXPECT_THROW(Clip.GetComponent(), EReadError);
}

}  // namespace rtdtest
