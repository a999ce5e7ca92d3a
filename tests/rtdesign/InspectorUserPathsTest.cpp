// Paths a user walks through the inspector that must neither stop the
// program nor write anything the user did not type: a form freed under
// member rows, stored values the row cannot read, rows without a value
// walked over, read-only switched on under an open editor, references and
// events cleared by keys.
#include <memory>

#include "InspectorControlSupport.h"
#include "KxDesignSurface.h"
#include "IniFiles.h"
#include "KxInspDB.h"
#include "KxInspector.sources.h"
#include "KxMemoryDataset.h"

namespace insptest::userpaths {

// A component with an amount of money.
class TPriced : public TComponent {
  VCL_DECLARE_CLASS(TPriced, TComponent)
 public:
  using TComponent::TComponent;
  Currency GetPrice() const { return FPrice; }
  void SetPrice(Currency V) { FPrice = V; }

 private:
  Currency FPrice = Currency(5);
};
VCL_CLASS_EX(TPriced, TComponent, nullptr, { Published<TPriced>(Rec).Prop("Price", &TPriced::GetPrice, &TPriced::SetPrice); })

// Typed rows (not the text rows of the shared fixture), shown on a form.
class InspectorUserPaths : public TypedInspectorUiFixture {
 protected:
  void Show() {
    Pump();
    Shoot();
  }
};

// ---------------------------------------------------------------------------
// A form freed under member rows
// ---------------------------------------------------------------------------
TEST_F(InspectorUserPaths, FreeingAFormUnderMemberRowsOfAReferencedControl) {
  // The edit is made after the inspector, so it goes first when the form
  // is freed, while the inspector still shows its members; once with a
  // member row being edited, once without.
  for (bool Editing : {true, false}) {
    SCOPED_TRACE(Editing);
    TForm* F = Form;
    TKxInspector* I = Insp;
    if (!Editing) {
      F = CreateNewForm<TForm>(nullptr);
      I = new TKxInspector(F);
      I->SetParent(F);
      I->SetBounds(10, 10, 300, 300);
      F->Show();
    }
    auto* Label = new TLabel(F);
    Label->SetName("Label1");
    Label->SetParent(F);
    auto* Target = new TEdit(F);
    Target->SetName("Target");
    Target->SetParent(F);
    Label->SetFocusControl(Target);
    I->AddComponent(Label, "Label", true);
    Pump();
    TKxCustomInspectorItem* Ref = nullptr;
    for (Integer R = 0; R < I->VisibleCount(); ++R)
      if (I->VisibleItems(R)->GetDisplayName() == "FocusControl") Ref = I->VisibleItems(R);
    ASSERT_NE(Ref, nullptr);
    ASSERT_GT(Ref->GetCount(), 0) << "the referenced edit shows its members";
    Ref->SetExpanded(true);
    Pump();
    if (Editing) {
      TKxCustomInspectorItem* Member = nullptr;
      for (Integer M = 0; M < Ref->GetCount(); ++M)
        if (Ref->GetItems(M)->GetDisplayName() == "Hint") Member = Ref->GetItems(M);
      ASSERT_NE(Member, nullptr);
      I->SetSelected(Member);
      Shoot();
      Click(NameAt(I->GetSelectedIndex()));
      ASSERT_EQ(I->GetSelected(), Member);
      ASSERT_TRUE(Editor());
      Type("typed");
    }
    delete F;  // without the process ending
    if (F == Form) Form = nullptr;
    Pump();
  }
}

// ---------------------------------------------------------------------------
// Stored values the row cannot read, and rows without a value
// ---------------------------------------------------------------------------
class InspectorUserPathsFile : public InspectorUserPaths {
 protected:
  void SetUp() override {
    InspectorUserPaths::SetUp();
    Ini = std::make_unique<TMemIniFile>(String());
    // Without a value-error handler a refused write reaches the application.
    Insp->OnItemValueError = TInspectorValueErrorEvent();
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Shown.push_back(E->Message()); });
  }
  void TearDown() override {
    Application->OnException = TExceptionEvent();
    InspectorUserPaths::TearDown();
  }
  void AddKey(const String& Name, PTypeInfo T) {
    ASSERT_TRUE(TKxInspectorINIFileData::New(Insp->GetRoot(), Name, "Main", Name, T, Ini.get()));
  }
  String Stored(const String& K) { return Ini->ReadString("Main", K, "(missing)"); }
  std::unique_ptr<TMemIniFile> Ini;
  std::vector<String> Shown;
};

TEST_F(InspectorUserPathsFile, AValueTheRowCannotReadCanBeCorrectedOrLeft) {
  Ini->WriteString("Main", "Count", "300");  // beyond a Byte
  Ini->WriteString("Main", "Width", "abc");  // no number
  AddKey("Count", TypeInfo<Byte>());
  AddKey("Width", TypeInfo<Integer>());
  AddKey("Zone", TypeInfo<String>());
  Show();
  PickRow("Count");
  EXPECT_EQ(Editor()->GetText(), "") << "a value that cannot be read shows empty";
  Type("12");
  Key(VK_RETURN);
  EXPECT_EQ(Stored("Count"), "12");
  EXPECT_EQ(Editor()->GetText(), "12");
  // Walked over without typing: nothing is written and the selection moves.
  PickRow("Width");
  EXPECT_EQ(Editor()->GetText(), "");
  Key(VK_DOWN);
  EXPECT_EQ(Insp->GetSelected(), Row("Zone"));
  EXPECT_EQ(Stored("Width"), "abc");
  // Corrected and left with an arrow key.
  PickRow("Width");
  Type("40");
  Key(VK_DOWN);
  EXPECT_EQ(Stored("Width"), "40");
  EXPECT_EQ(Insp->GetSelected(), Row("Zone"));
  // A value list steps from before its first entry.
  bool Damaged = true;
  Int64 Mode = 1;
  auto* ModeData = dynamic_cast<TKxInspectorEventData*>(
      TKxInspectorEventData::New(Insp->GetRoot(), "Mode", TypeInfo<Boolean>())->GetData());
  ModeData->SetOnGetAsOrdinal(TKxInspAsInt64([&](TObject*, Int64& V) {
    if (Damaged) throw EConvertError("damaged");
    V = Mode;
  }));
  ModeData->SetOnSetAsOrdinal(TKxInspAsInt64([&](TObject*, Int64& V) {
    Mode = V;
    Damaged = false;
  }));
  Show();
  PickRow("Mode");
  EXPECT_EQ(Editor()->GetText(), "");
  Key(VK_DOWN, false, true);
  EXPECT_FALSE(Damaged);
  EXPECT_EQ(Mode, 0);
  EXPECT_EQ(Editor()->GetText(), "False");
  // Escape goes back to the (empty) text of the unreadable value.
  Ini->WriteString("Main", "Count", "-1");
  PickRow("Count");
  Type("9");
  Key(VK_ESCAPE);
  EXPECT_EQ(Editor()->GetText(), "");
  Key(VK_UP);
  EXPECT_EQ(Stored("Count"), "-1");
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

TEST_F(InspectorUserPathsFile, WalkingOverMissingKeysWritesNothing) {
  AddKey("Count", TypeInfo<Integer>());
  AddKey("Ratio", TypeInfo<Double>());
  AddKey("Zone", TypeInfo<String>());
  AddKey("On", TypeInfo<Boolean>());
  Show();
  PickRow("Count");
  for (Integer I = 0; I < 4; ++I) Key(VK_DOWN);
  for (Integer I = 0; I < 4; ++I) Key(VK_UP);
  EXPECT_TRUE(Shown.empty()) << Shown.front();
  TStringList Keys;
  Ini->ReadSection("Main", &Keys);
  EXPECT_EQ(Keys.Count(), 0) << "no key was made";
  // What the user types into a missing key is written.
  PickRow("Zone");
  Type("north");
  Key(VK_UP);
  EXPECT_EQ(Stored("Zone"), "north");
  EXPECT_EQ(Stored("Count"), "(missing)");
}

TEST_F(InspectorUserPaths, WalkingOverNullFieldsAndEmptyVariantsWritesNothing) {
  auto* Data = new TKxMemoryData(Form);
  Data->FieldDefs()->Add("Name", ftString, 20);
  Data->FieldDefs()->Add("Age", ftInteger);
  Data->FieldDefs()->Add("Score", ftFloat);
  Data->Open();
  Data->Append();
  Data->Post();  // every field null
  auto* Source = new TDataSource(Form);
  Source->SetDataSet(Data);
  TKxInspectorDBData::New(Insp->GetRoot(), Source);
  Variant Tag;
  ASSERT_TRUE(TKxInspectorVarData::New(Insp->GetRoot(), "Tag", TypeInfo<Variant>(), &Tag));
  // No value-error handler: an error would stop the walk.
  Insp->OnItemValueError = TInspectorValueErrorEvent();
  std::vector<String> Shown;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Shown.push_back(E->Message()); });
  Show();
  Insp->SetSelectedIndex(0);
  Shoot();
  Click(NameAt(0));
  const Integer Rows = Insp->VisibleCount();
  for (Integer I = 1; I < Rows; ++I) Key(VK_DOWN);
  EXPECT_EQ(Insp->GetSelectedIndex(), Rows - 1);
  for (Integer I = 1; I < Rows; ++I) Key(VK_UP);
  EXPECT_EQ(Insp->GetSelectedIndex(), 0);
  EXPECT_TRUE(Shown.empty()) << Shown.front();
  EXPECT_EQ(Data->State(), dsBrowse) << "the record was not put into edit mode";
  for (const char* F : {"Name", "Age", "Score"}) EXPECT_TRUE(Data->FieldByName(F)->IsNull()) << F;
  EXPECT_TRUE(VarIsEmpty(Tag));
  // Typed into a null field, the value is written.
  PickRow("Age");
  Type("41");
  Key(VK_RETURN);
  EXPECT_EQ(Data->FieldByName("Age")->AsInteger(), 41);
  Application->OnException = TExceptionEvent();
}

// ---------------------------------------------------------------------------
// A Currency property beyond its range
// ---------------------------------------------------------------------------
TEST_F(InspectorUserPaths, ACurrencyBeyondItsRangeIsRefusedAndKeepsTheAmount) {
  auto* Thing = new TPriced(Form);
  Insp->AddComponent(Thing, "Thing", true);
  Show();
  PickRow("Price");
  for (const char* Typed : {"1e300", "1e16", "-922337203685478"}) {
    SCOPED_TRACE(Typed);
    Errors.clear();
    Editor()->SelectAll();
    Type(Typed);
    Key(VK_RETURN);
    EXPECT_EQ(Thing->GetPrice(), Currency(5));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Value must be between -922337203685477.5808 and 922337203685477.5807");
  }
  Editor()->SelectAll();
  Type("922337203685477");
  Key(VK_RETURN);
  EXPECT_EQ(Thing->GetPrice(), Currency(Int64(922337203685477)));
}

// ---------------------------------------------------------------------------
// Read-only switched on under an open editor
// ---------------------------------------------------------------------------
TEST_F(InspectorUserPaths, ReadOnlyEndsTheOpenEditWithoutWriting) {
  Button->SetHint("Go");
  Insp->AddComponent(Button, "Button", true);
  Show();
  enum Where { Inspector, TheRow };
  for (Where W : {Inspector, TheRow}) {
    SCOPED_TRACE(int(W));
    PickRow("Hint");
    Type("typed");
    TKxCustomInspectorItem* Hint = Row("Hint");
    if (W == Inspector)
      Insp->SetReadOnly(true);
    else
      Hint->SetReadOnly(true);
    Pump();
    EXPECT_FALSE(Hint->GetEditing());
    EXPECT_EQ(Editor(), nullptr);
    Type("more");
    Key(VK_RETURN);
    EXPECT_EQ(Button->GetHint(), "Go");
    // Writable again, the selected row edits again, from the stored value.
    if (W == Inspector)
      Insp->SetReadOnly(false);
    else
      Hint->SetReadOnly(false);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetText(), "Go");
  }
}

// ---------------------------------------------------------------------------
// Beside an active design surface
// ---------------------------------------------------------------------------
TEST_F(InspectorUserPaths, TypingIntoTheInspectorBesideAnActiveDesignSurface) {
  Form->SetBounds(100, 100, 760, 420);
  auto* Design = new TKxDesignPanel(Form);
  Design->SetName("Design");
  Design->SetParent(Form);
  Design->SetBounds(330, 60, 400, 300);
  auto* Designed = new TButton(Design);
  Designed->SetName("Designed");
  Designed->SetParent(Design);
  Designed->SetBounds(20, 20, 100, 30);
  Designed->SetCaption("OK");
  Pump();
  Design->SetActive(true);
  Design->Surface()->Select(Designed);
  Pump();
  Insp->AddComponent(Designed, "Designed", true);
  Show();
  // The clicks alone: no focus is set by hand.
  Insp->SetSelectedIndex(RowIndex("Caption"));
  Shoot();
  Click(NameAt(Insp->GetSelectedIndex()));
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Editor()->Focused());
  Editor()->SelectAll();
  Type("Abort");
  Key(VK_RETURN);
  EXPECT_EQ(Designed->Caption(), "Abort");
  // A click on the design still goes to the surface, which then takes the
  // keys: Ctrl+Right moves the clicked control by a pixel.
  AdvanceTickCount(2000);
  SimulateClick(Design->ClientToScreen(TPoint(40, 30)));
  Pump();
  ASSERT_EQ(Design->Surface()->Count(), 1);
  EXPECT_EQ(Design->Surface()->Selection(0), Designed);
  Key(VK_RIGHT, false, true);
  EXPECT_EQ(Designed->GetLeft(), 21);
  EXPECT_EQ(Designed->Caption(), "Abort");
}

}  // namespace insptest::userpaths
