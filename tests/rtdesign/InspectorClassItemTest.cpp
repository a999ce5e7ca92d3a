// The object, component, font, string-list and method items on live
// components: member rows edited through the keyboard, components chosen
// from their list and freed afterwards, the font dialog and the string-list
// editor answered headless, and events bound to registered methods.
#include "InspectorControlSupport.h"
#include "KxSysUtils.h"
#include "vcl/Dialogs.h"

namespace insptest {

namespace {

// Handlers an application registers with a method item.
class THandlers : public TComponent {
  VCL_DECLARE_CLASS(THandlers, TComponent)
 public:
  using TComponent::TComponent;
  void X(TObject*) { Calls += "X"; }
  void Y(TObject*) { Calls += "Y"; }
  void Z(TObject*) { Calls += "Z"; }
  String Calls;
};

// A component that may refer to itself.
class TBuddy : public TComponent {
  VCL_DECLARE_CLASS(TBuddy, TComponent)
 public:
  using TComponent::TComponent;
  TComponent* GetBuddy() const { return FBuddy; }
  void SetBuddy(TComponent* V) { FBuddy = V; }
  Integer GetLevel() const { return FLevel; }
  void SetLevel(Integer V) { FLevel = V; }

 private:
  TComponent* FBuddy = nullptr;
  Integer FLevel = 0;
};

// A text variable that holds a handler's name, as configuration data do:
// it carries no method pointers.
class TNamedHandlerData : public TKxInspectorVarData {
  VCL_DECLARE_CLASS(TNamedHandlerData, TKxInspectorVarData)
 public:
  static TKxCustomInspectorItem* New(TKxCustomInspectorItem* AParent, const String& AName, String* Address) {
    return RegisterInstance(new TNamedHandlerData(AName, TypeInfo<String>(), Address))->NewItem(AParent);
  }
  bool SupportsMethodPointers() const override { return false; }

 protected:
  using TKxInspectorVarData::TKxInspectorVarData;
};

}  // namespace

VCL_CLASS_EX(TNamedHandlerData, TKxInspectorVarData, nullptr, (void)0)
VCL_CLASS_EX(THandlers, TComponent, nullptr, {
  Published<THandlers>(Rec).Method<&THandlers::Z>("Z");
})
VCL_CLASS_EX(TBuddy, TComponent, nullptr, {
  Published<TBuddy>(Rec)
      .Prop("Buddy", &TBuddy::GetBuddy, &TBuddy::SetBuddy)
      .Prop("Level", &TBuddy::GetLevel, &TBuddy::SetLevel).Default(0);
})

namespace {

class InspectorClasses : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent();
    Edit = new TEdit(Form);
    Edit->SetName("Edit1");
    Edit->SetParent(Form);
    Edit->SetBounds(400, 80, 120, 24);
    Insp->SetDivider(120);
    Insp->SetHeight(380);
    ClearDialogAnswers();
    ClearShownDialogs();
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    ClearDialogAnswers();
    InspectorUiFixture::TearDown();
  }
  // Middle of the selected row's edit button.
  TPoint EditButton() {
    TRect B = Insp->GetSelected()->GetRects(iprEditButton);
    return TPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  }
  // The texts of the selected row's drop-down list, opened with Alt+Down.
  std::vector<String> DropDownTexts() {
    Key(VK_DOWN, false, false, true);
    std::vector<String> R;
    TKxCustomInspectorItem* It = Insp->GetSelected();
    if (!It->GetDroppedDown()) return R;
    for (Integer I = 0; I < It->GetListBox()->Items()->Count(); ++I) R.push_back(It->GetListBox()->Items()->Get(I));
    return R;
  }
  // Takes the entry Text from the open list with the arrow keys and Enter.
  void Choose(const String& Text) {
    TKxCustomInspectorItem* It = Insp->GetSelected();
    ASSERT_TRUE(It->GetDroppedDown());
    Integer Target = It->GetListBox()->Items()->IndexOf(Text);
    ASSERT_GE(Target, 0) << Text;
    Key(VK_HOME);
    for (Integer I = 0; I < Target; ++I) Key(VK_DOWN);
    Key(VK_RETURN);
  }
  TEdit* Edit = nullptr;
};

}  // namespace

// A font property: "(TFont)" with an edit button; its members are rows that
// edit the button's own font.
TEST_F(InspectorClasses, AClassPropertyExpandsIntoRowsOfItsMembers) {
  Inspect(Button);
  auto* Font = dynamic_cast<TKxInspectorFontItem*>(Row("Font"));
  ASSERT_TRUE(Font);
  EXPECT_EQ(Font->GetDisplayValue(), "(TFont)");
  EXPECT_TRUE(Font->GetFlags().Contains(iifEditButton));
  EXPECT_EQ(Font->GetItemClassFlags(), (TInspectorClassFlags{icfCreateMemberItems, icfShowClassName}));
  std::vector<String> Names;
  for (Integer I = 0; I < Font->GetCount(); ++I) Names.push_back(Font->GetItems(I)->GetDisplayName());
  for (const char* N : {"Color", "Name", "Size", "Style"})
    EXPECT_NE(std::find(Names.begin(), Names.end(), String(N)), Names.end()) << N;
  EXPECT_EQ(std::find(Names.begin(), Names.end(), String("OnChange")), Names.end()) << "no events among members";
  Pick("Font");
  const TRect Plus = Font->GetRects(iprBtnDstRect);
  ASSERT_FALSE(Plus.IsEmpty());
  Click(TPoint((Plus.Left + Plus.Right) / 2, (Plus.Top + Plus.Bottom) / 2));
  ASSERT_TRUE(Font->GetExpanded());
  Shoot();
  Pick("Size");
  Type("17");
  Key(VK_RETURN);
  EXPECT_EQ(Button->GetFont()->GetSize(), 17);
  // Turning members off removes exactly them; drawn as a category they are
  // back, and the row spans the value column.
  Integer N = Font->GetCount();
  Font->SetCreateMemberItems(false);
  EXPECT_EQ(Font->GetCount(), 0);
  Insp->SetSelectedIndex(-1);
  Insp->SetTopIndex(Insp->VisibleIndex(Font));
  Shoot();
  TRect R = Font->GetRects(iprItem);
  const Integer D = Insp->GetDividerAbs();
  EXPECT_EQ(Pixel(D, (R.Top + R.Bottom) / 2), Rgb(clBtnShadow)) << "the divider between name and value";
  Font->SetRenderAsCategory(true);
  EXPECT_TRUE(Font->IsCategory());
  EXPECT_EQ(Font->GetCount(), N);
  Shoot();
  R = Font->GetRects(iprItem);
  EXPECT_EQ(Pixel(D, (R.Top + R.Bottom) / 2), Rgb(clBtnFace)) << "a category row has no value column";
  EXPECT_TRUE(Font->GetRects(iprValue).IsEmpty());
}

// An object that refers to itself (or to one shown above it) gets no rows
// for it again: the tree would never end.
TEST_F(InspectorClasses, AnObjectReferringToItselfDoesNotRecurse) {
  auto* B = new TBuddy(Form);
  B->SetName("Buddy1");
  auto* Other = new TBuddy(Form);
  Other->SetName("Buddy2");
  B->SetBuddy(Other);
  Other->SetBuddy(B);
  Inspect(B);
  auto* Ref = static_cast<TKxInspectorClassItem*>(Row("Buddy"));
  ASSERT_EQ(Ref->ClassType(), TKxInspectorComponentItem::StaticClass());
  TKxInspectorClassItem* Back = nullptr;
  for (Integer I = 0; I < Ref->GetCount(); ++I)
    if (Ref->GetItems(I)->GetDisplayName() == "Buddy") Back = dynamic_cast<TKxInspectorClassItem*>(Ref->GetItems(I));
  ASSERT_TRUE(Back) << "Buddy2's own Buddy";
  EXPECT_EQ(static_cast<TKxInspectorPropData*>(Back->GetData())->GetInstance(), Other);
  // The object whose row holds this one is not offered for it.
  auto* BackList = dynamic_cast<TKxInspectorComponentItem*>(Back);
  ASSERT_TRUE(BackList);
  BackList->AddOwner(Form);
  TStringList L;
  BackList->GetValueList(&L);
  EXPECT_EQ(L.IndexOf("Buddy1"), -1);
  EXPECT_GE(L.IndexOf("Buddy2"), 0);
  EXPECT_EQ(Back->GetCount(), 0) << "Buddy1 is shown above";
  B->SetBuddy(B);
  Ref->InvalidateItem();
  EXPECT_EQ(Ref->GetCount(), 0);
}

// A component reference: its list holds the owners' components of the
// declared class; the one chosen is written and its rows follow it; freed,
// it leaves nothing behind in the row, the list or the owners.
TEST_F(InspectorClasses, AComponentChosenFromTheListAndFreedAfterwards) {
  auto* Label = new TLabel(Form);
  Label->SetName("Label1");
  Label->SetParent(Form);
  Insp->AfterItemCreate = TInspectorItemEvent([this](TObject*, TKxCustomInspectorItem* I) {
    if (auto* C = dynamic_cast<TKxInspectorComponentItem*>(I)) C->AddOwner(Form);
  });
  Inspect(Label);
  auto* Item = dynamic_cast<TKxInspectorComponentItem*>(Row("FocusControl"));
  ASSERT_TRUE(Item);
  EXPECT_FALSE(Item->GetShowClassName());
  EXPECT_EQ(Item->GetValueText(), "");
  Pick("FocusControl");
  std::vector<String> Listed = DropDownTexts();
  EXPECT_EQ(Listed, (std::vector<String>{"Button1", "Insp", "Edit1"})) << "windowed controls only, the label left out";
  Choose("Edit1");
  EXPECT_EQ(Label->GetFocusControl(), Edit);
  EXPECT_EQ(Item->GetDisplayValue(), "Edit1");
  ASSERT_GT(Item->GetCount(), 0);
  auto* Member = dynamic_cast<TKxInspectorPropData*>(Item->GetItems(0)->GetData());
  ASSERT_TRUE(Member);
  EXPECT_EQ(Member->GetInstance(), Edit);
  // Owner names as prefixes; text in any case finds its entry.
  Item->SetShowOwnerNames(true);
  TStringList L;
  Item->GetValueList(&L);
  EXPECT_EQ(L.Get(0), "UiForm.Button1");
  Item->SetDisplayValue("uiform.button1");
  EXPECT_EQ(Label->GetFocusControl(), Button);
  Item->SetShowOwnerNames(false);
  Editor()->SetText("");
  Key(VK_RETURN);
  EXPECT_EQ(Label->GetFocusControl(), nullptr) << "empty text: no component";
  Item->SetDisplayValue("Edit1");
  // Unknown text is refused and keeps the reference.
  Editor()->SetText("Edit9");
  Key(VK_RETURN);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "'Edit9' is not a valid value");
  EXPECT_EQ(Label->GetFocusControl(), Edit);
  // Freed: the label forgets it, and so does the row and its members.
  delete Edit;
  Edit = nullptr;
  Item->InvalidateItem();
  Shoot();
  EXPECT_EQ(Label->GetFocusControl(), nullptr);
  EXPECT_EQ(Item->GetCount(), 0) << "the members of the freed edit went with it";
  EXPECT_EQ(Item->GetDisplayValue(), "");
  L.Clear();
  Item->GetValueList(&L);
  EXPECT_EQ(L.IndexOf("Edit1"), -1);
  // An owner that goes leaves the owners.
  auto* Module = new TComponent(nullptr);
  Module->SetName("Module");
  EXPECT_EQ(Item->AddOwner(Module), 1);
  EXPECT_EQ(Item->AddOwner(Module), 1) << "listed once";
  delete Module;
  EXPECT_EQ(Item->OwnerCount(), 1);
  L.Clear();
  Item->GetValueList(&L);
  EXPECT_EQ(L.Count(), 2);
}

// The component list by its flags, with two owners listed Zeta first: the
// owners' order, the prefixes and the sorting; every entry reads back.
TEST_F(InspectorClasses, AComponentListOrderedByItsFlags) {
  auto* Zeta = new TComponent(Form);
  Zeta->SetName("Zeta");
  auto* Alpha = new TComponent(Form);
  Alpha->SetName("Alpha");
  for (auto [Owner, Name] : {std::pair{Zeta, "b2"}, {Zeta, "b1"}, {Alpha, "a1"}}) (new TBuddy(Owner))->SetName(Name);
  auto* Shown = new TBuddy(nullptr);
  Inspect(Shown);
  auto* Item = dynamic_cast<TKxInspectorComponentItem*>(Row("Buddy"));
  ASSERT_TRUE(Item);
  Item->AddOwner(Zeta);
  Item->AddOwner(Alpha);
  using F = TInspectorComponentFlags;
  const std::pair<F, std::vector<String>> Cases[] = {
      {F{}, {"b2", "b1", "a1"}},
      {F{icfSortComponents}, {"b1", "b2", "a1"}},
      {F{icfSortOwners}, {"a1", "b2", "b1"}},
      {F{icfSortOwners, icfKeepFirstOwnerAsFirst}, {"b2", "b1", "a1"}},
      {F{icfShowOwnerNames}, {"Zeta.b2", "Zeta.b1", "Alpha.a1"}},
      {F{icfShowOwnerNames, icfNoShowFirstOwnerName}, {"b2", "b1", "Alpha.a1"}},
      {F{icfShowOwnerNames, icfNoShowFirstOwnerName, icfSortOwners}, {"a1", "Zeta.b2", "Zeta.b1"}},
  };
  for (const auto& [Flags, Expected] : Cases) {
    SCOPED_TRACE(Expected[0] + "," + Expected[1]);
    Item->SetItemComponentFlags(Flags);
    TStringList L;
    Item->GetValueList(&L);
    std::vector<String> Got;
    for (Integer I = 0; I < L.Count(); ++I) Got.push_back(L.Get(I));
    EXPECT_EQ(Got, Expected);
    for (const String& E : Expected) {
      Item->SetDisplayValue(E);
      EXPECT_EQ(Item->GetDisplayValue(), E);
    }
  }
  delete Shown;
}

// The referenced component is freed while one of its member rows is being
// edited: the edit ends unapplied, the rows go, and the inspector goes on.
TEST_F(InspectorClasses, AComponentFreedWhileItsMemberRowIsEdited) {
  auto* Label = new TLabel(Form);
  Label->SetName("Label1");
  Label->SetParent(Form);
  Label->SetFocusControl(Edit);
  Inspect(Label);
  auto* Item = dynamic_cast<TKxInspectorComponentItem*>(Row("FocusControl"));
  ASSERT_TRUE(Item);
  Item->SetExpanded(true);
  Pump();
  Pick("Text");
  Type("typed");
  delete Edit;
  Edit = nullptr;
  Pump();
  Shoot();
  EXPECT_EQ(Item->GetCount(), 0);
  EXPECT_EQ(Label->GetFocusControl(), nullptr);
  Pick("FocusControl");
  Key(VK_DOWN);
  EXPECT_TRUE(Errors.empty());
}

// The font dialog opened by the edit button (mouse) and by Ctrl+Enter; the
// answer lands in the button's font and its member rows, Cancel keeps it.
TEST_F(InspectorClasses, AFontThroughTheFontDialog) {
  Inspect(Button);
  Button->GetFont()->SetName("Sans");
  Pick("Font");
  TRect B = Row("Font")->GetRects(iprEditButton);
  ASSERT_FALSE(B.IsEmpty());
  // The button's three dots are black on the button face.
  const Integer Y = (B.Top + B.Bottom) / 2;
  Integer Dots = 0;
  for (Integer X = B.Left + 1; X < B.Right - 1; ++X) Dots += Pixel(X, Y) == 0u;
  EXPECT_GE(Dots, 3);
  EXPECT_EQ(Pixel(B.Left + 2, B.Top + 2), Rgb(clBtnFace));
  // The rows overflow: the scroll bar hidden for the dialog comes back after it.
  Row("Font")->SetExpanded(true);
  Pump();
  auto HasVBar = [&] { return (GetWindowLong(Insp->Handle(), GWL_STYLE) & WS_VSCROLL) != 0; };
  ASSERT_TRUE(HasVBar());
  const Integer Top = Insp->GetTopIndex();
  QueueFontAnswer("Serif", 21, TFontStyles{fsBold}, clRed);
  Down(EditButton());
  Up(EditButton());
  EXPECT_TRUE(HasVBar());
  EXPECT_EQ(Insp->GetTopIndex(), Top);
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs()[0].Kind, TDialogKind::Font);
  EXPECT_EQ(ShownDialogs()[0].Text, "Sans") << "the dialog starts from the font";
  EXPECT_EQ(Button->GetFont()->GetName(), "Serif");
  EXPECT_EQ(Button->GetFont()->GetSize(), 21);
  EXPECT_EQ(Button->GetFont()->GetColor(), clRed);
  EXPECT_TRUE(Button->GetFont()->GetStyle().Contains(fsBold));
  EXPECT_EQ(Row("Size")->GetDisplayValue(), "21");
  QueueCancelAnswer(TDialogKind::Font);
  Pick("Font");
  Key(VK_RETURN, false, true);
  EXPECT_EQ(ShownDialogs().size(), 2u);
  EXPECT_TRUE(HasVBar()) << "also when nothing changed";
  EXPECT_EQ(Button->GetFont()->GetSize(), 21);
  EXPECT_EQ(PendingDialogAnswers(), 0);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(InspectorClasses, AFontNameFromTheScreensFonts) {
  Inspect(Button);
  Row("Font")->SetExpanded(true);
  Pump();
  auto* Name = dynamic_cast<TKxInspectorFontNameItem*>(Row("Name"));
  ASSERT_TRUE(Name);
  ASSERT_GE(Screen->Fonts().size(), 2u);
  Name->SetUseFont(true);
  Pick("Name");
  std::vector<String> Listed = DropDownTexts();
  EXPECT_EQ(Listed, Screen->Fonts());
  // Every row is as tall as the tallest name in its own font, and the list
  // as wide as the widest; the list's own font is smaller than some.
  TCustomListBox* LB = Name->GetListBox();
  Integer Tallest = 0, Widest = 0;
  for (const String& F : Listed) {
    TBitmap B;
    B.SetSize(1, 1);
    B.Canvas()->SetFont(LB->GetFont());
    B.Canvas()->Font()->SetName(F);
    Tallest = std::max(Tallest, CanvasMaxTextHeight(B.Canvas()));
    Widest = std::max(Widest, B.Canvas()->TextWidth(F));
  }
  const Integer OwnFont = LB->GetItemHeight();
  EXPECT_EQ(OwnFont, Tallest);
  EXPECT_GE(LB->ClientWidth(), Widest);
  Key(VK_ESCAPE);
  Name->SetUseFont(false);
  Pick("Name");
  DropDownTexts();
  EXPECT_LT(Name->GetListBox()->GetItemHeight(), OwnFont) << "the list's own font";
  const String Last = Screen->Fonts().back();
  Choose(Last);
  EXPECT_EQ(Button->GetFont()->GetName(), Last);
}

namespace {
// Fills the editor's memo by typing, then presses one of its buttons.
void TypeIntoEditor(TSLEditorForm* F, const std::vector<String>& Lines) {
  F->Memo()->SetFocus();
  F->Memo()->SelectAll();
  Pump();
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I) {
      SimulateKeyPress(VK_RETURN, false, false, false);
      Pump();
    }
    SimulateText(Lines[I]);
    Pump();
  }
}

void PressButton(TButton* B) {
  AdvanceTickCount(2000);
  SimulateClick(B->ClientToScreen(TPoint(B->GetWidth() / 2, B->GetHeight() / 2)));
  Pump();
}
}  // namespace

// The string-list editor: lines typed (any Unicode) land in the list with
// OK; with live updates Cancel puts the list back as it was.
TEST_F(InspectorClasses, AStringListThroughItsEditorForm) {
  auto* Memo = new TMemo(Form);
  Memo->SetParent(Form);
  Memo->SetBounds(400, 150, 150, 80);
  Memo->Lines()->SetText("one\ntwo\n");
  Inspect(Memo);
  auto* Item = dynamic_cast<TKxInspectorTStringsItem*>(Row("Lines"));
  ASSERT_TRUE(Item);
  EXPECT_EQ(Item->GetDisplayValue(), "(" + Memo->Lines()->ClassName() + ")");
  const std::vector<String> Typed = {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80"};
  String Caption, Count;
  Application->SetModalHook([&](TCustomForm* F) {
    auto* Ed = dynamic_cast<TSLEditorForm*>(F);
    ASSERT_TRUE(Ed);
    Caption = Ed->Caption();
    EXPECT_EQ(Ed->Memo()->Lines()->Count(), 2);
    EXPECT_EQ(Ed->Memo()->Lines()->Get(1), "two");
    TypeIntoEditor(Ed, Typed);
    Count = Ed->LineCountLabel()->Caption();
    PressButton(Ed->OKButton());
  });
  Pick("Lines");
  Down(EditButton());
  Up(EditButton());
  EXPECT_EQ(Caption, "String List Editor");
  EXPECT_EQ(Count, "3 lines");
  ASSERT_EQ(Memo->Lines()->Count(), 3);
  for (Integer I = 0; I < 3; ++I) EXPECT_EQ(Memo->Lines()->Get(I), Typed[size_t(I)]);

  // Live updates: the list follows the typing, and Cancel undoes it all.
  Item->SetAutoUpdate(true);
  const String Before = Memo->Lines()->Text();
  String Live;
  Application->SetModalHook([&](TCustomForm* F) {
    auto* Ed = static_cast<TSLEditorForm*>(F);
    TypeIntoEditor(Ed, {"gone"});
    Live = Memo->Lines()->Text();
    EXPECT_EQ(Ed->LineCountLabel()->Caption(), "1 line");
    PressButton(Ed->CancelButton());
  });
  Pick("Lines");
  Key(VK_RETURN, false, true);  // Ctrl+Enter: the edit button
  EXPECT_EQ(Live, "gone");
  EXPECT_EQ(Memo->Lines()->Text(), Before);
  EXPECT_TRUE(Errors.empty());
}

// The memo goes while its lines are being edited: OK finds no list to
// write to, and nothing reads the freed one.
TEST_F(InspectorClasses, AStringListWhoseOwnerGoesWhileTheEditorIsOpen) {
  auto* Memo = new TMemo(Form);
  Memo->SetParent(Form);
  Inspect(Memo);
  Row("Lines")->SetAutoUpdate(true);
  Application->SetModalHook([&](TCustomForm* F) {
    auto* Ed = static_cast<TSLEditorForm*>(F);
    delete Memo;
    TypeIntoEditor(Ed, {"late"});
    PressButton(Ed->OKButton());
  });
  Pick("Lines");
  Down(EditButton());
  Up(EditButton());
  Shoot();
  EXPECT_TRUE(Errors.empty());
}

// A read-only inspector, or a read-only row, opens neither the string-list
// editor nor the font dialog, by the edit button or by Ctrl+Enter.
TEST_F(InspectorClasses, ReadOnlyRowsOpenNoEditor) {
  auto* Memo = new TMemo(Form);
  Memo->SetParent(Form);
  Memo->Lines()->SetText("kept\n");
  Inspect(Memo);
  Integer Forms = 0;
  Application->SetModalHook([&](TCustomForm* F) {
    ++Forms;
    auto* Ed = static_cast<TSLEditorForm*>(F);
    TypeIntoEditor(Ed, {"changed"});
    PressButton(Ed->OKButton());
  });
  for (bool WholeInspector : {true, false}) {
    SCOPED_TRACE(WholeInspector ? "inspector read-only" : "rows read-only");
    Insp->SetReadOnly(WholeInspector);
    Row("Lines")->SetReadOnly(!WholeInspector);
    Row("Font")->SetReadOnly(!WholeInspector);
    for (const char* Name : {"Lines", "Font"}) {
      QueueFontAnswer("Serif", 30, TFontStyles{}, clRed);
      Pick(Name);
      if (!Row(Name)->GetRects(iprEditButton).IsEmpty()) {
        Down(EditButton());
        Up(EditButton());
      }
      Key(VK_RETURN, false, true);
      ClearDialogAnswers();
    }
  }
  EXPECT_EQ(Forms, 0);
  EXPECT_TRUE(ShownDialogs().empty());
  EXPECT_EQ(Memo->Lines()->Text(), "kept\n");
  EXPECT_NE(Memo->GetFont()->GetSize(), 30);
}

TEST_F(InspectorClasses, AStringListInPlaceWhenMultiLine) {
  auto* Memo = new TMemo(Form);
  Memo->SetParent(Form);
  Memo->Lines()->SetText("a\nb\n");
  Inspect(Memo);
  auto* Item = Row("Lines");
  Item->SetMultiline(true);
  EXPECT_FALSE(Item->GetFlags().Contains(iifEditButton)) << "the last flag added wins";
  EXPECT_TRUE(Item->GetRowSizing()->GetSizable());
  EXPECT_EQ(Item->GetDisplayValue(), "a\nb\n");
  Item->SetDisplayValue("c\nd");
  EXPECT_EQ(Memo->Lines()->Count(), 2);
  EXPECT_EQ(Memo->Lines()->Get(1), "d");
  Item->SetFlags(Item->GetFlags() + TInspectorItemFlags{iifEditButton});
  EXPECT_FALSE(Item->GetMultiline());
  EXPECT_FALSE(Item->GetRowSizing()->GetSizable());
  EXPECT_EQ(Item->GetDisplayValue(), "(" + Memo->Lines()->ClassName() + ")");
}

namespace {
class InspectorMethods : public InspectorClasses {
 protected:
  void SetUp() override {
    InspectorClasses::SetUp();
    A = new THandlers(Form);
    B = new THandlers(Form);
    Item = dynamic_cast<TKxInspectorTMethodItem*>(TKxInspectorPropData::New(Insp->GetRoot(), Button, "OnClick"));
    ASSERT_TRUE(Item);
    Item->AddInstance(A, "A");
    Item->AddInstance(B, "B");
    Item->AddMethod(TNotifyEvent::Bind<&THandlers::X>(A).AsMethod(), "X");
    Item->AddMethod(TNotifyEvent::Bind<&THandlers::Y>(A).AsMethod(), "Y");
    Item->AddMethod(B, B->MethodAddress("Z"), "Z");
    Pump();
    Shoot();
  }
  THandlers* A = nullptr;
  THandlers* B = nullptr;
  TKxInspectorTMethodItem* Item = nullptr;
};
}  // namespace

// An event bound from the drop-down, by typed text (any case) and cleared;
// the button then calls the chosen handler.
TEST_F(InspectorMethods, AnEventBoundToAMethodFromTheRegister) {
  Pick("OnClick");
  EXPECT_EQ(DropDownTexts(), (std::vector<String>{"X", "Y", "B.Z"}));
  Choose("B.Z");
  Button->Click();
  EXPECT_EQ(B->Calls, "Z");
  EXPECT_EQ(Item->GetDisplayValue(), "B.Z");
  Editor()->SetText("y");
  Key(VK_RETURN);
  Button->Click();
  EXPECT_EQ(A->Calls, "Y");
  EXPECT_EQ(Editor()->GetText(), "Y");
  // A name nobody registered is refused and keeps the handler.
  Editor()->SetText("B.Nope");
  Key(VK_RETURN);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "'B.Nope' is not a valid value");
  EXPECT_EQ(Item->GetDisplayValue(), "Y");
  Editor()->SetText("");
  Key(VK_RETURN);
  EXPECT_FALSE(Button->OnClick);
  // The drawn value: the name's text, in the value column.
  Insp->SetSelectedIndex(-1);
  Item->SetDisplayValue("X");
  Shoot();
  TRect V = Item->GetRects(iprValue);
  const Cardinal Back = Rgb(Insp->GetColor());
  Integer Ink = 0;
  for (Integer X = V.Left; X < V.Left + 12; ++X)
    for (Integer Yp = V.Top; Yp < V.Bottom; ++Yp) Ink += Pixel(X, Yp) != Back;
  EXPECT_GT(Ink, 3);
}

TEST_F(InspectorMethods, AbsoluteIndicesNamesAndErrors) {
  const TMethod X = Item->MethodFromName("X"), Z = Item->MethodFromName("b.z");
  ASSERT_TRUE(X.Assigned());
  ASSERT_TRUE(Z.Assigned());
  EXPECT_EQ(Item->AbsIndexFromMethod(X), 0);
  EXPECT_EQ(Item->AbsIndexFromMethod(Z), 2);
  EXPECT_EQ(Item->MethodFromAbsIndex(1), Item->MethodFromName("A.Y"));
  EXPECT_THROW(Item->MethodFromAbsIndex(3), EListError);
  EXPECT_FALSE(Item->MethodFromName("Q.Z").Assigned());
  EXPECT_FALSE(Item->MethodFromName("Z").Assigned()) << "a bare name is the first instance's";
  Item->DeleteMethod(X);
  EXPECT_EQ(Item->AbsIndexFromMethod(Item->MethodFromName("Y")), 0);
  EXPECT_EQ(Item->AbsIndexFromMethod(Z), 1);
  EXPECT_EQ(Item->MethodFromAbsIndex(1), Z);
  // Each refusal names its fault and changes nothing.
  THandlers Unlisted(nullptr);
  const std::pair<std::function<void()>, const char*> Refused[] = {
      {[&] { Item->AddInstance(A, "Other"); }, "Instance already exists with another name"},
      {[&] { Item->AddInstance(Form, "b"); }, "Name already exists for another instance"},
      {[&] { Item->AddInstance(nullptr, "Nobody"); }, "Instance does not exist"},
      {[&] { Item->AddMethod(Z, "Z2"); }, "Method already exists with another name"},
      {[&] { Item->AddMethod(TNotifyEvent::Bind<&THandlers::X>(B).AsMethod(), "z"); },
       "Name already exists for another method"},
      {[&] { Item->AddMethod(TNotifyEvent::Bind<&THandlers::X>(&Unlisted).AsMethod(), "W"); },
       "Instance does not exist"},
      {[&] { Item->DeleteInstance("C"); }, "Instance named 'C' does not exist"},
      {[&] { Item->DeleteMethod("A", "Q"); }, "Method named 'Q' does not exist"},
      {[&] { Item->AddMethod(A, &A->Calls, "W"); }, "The class THandlers publishes no method at that address"},
  };
  for (auto& [Act, Msg] : Refused) {
    SCOPED_TRACE(Msg);
    try {
      Act();
      ADD_FAILURE() << "accepted";
    } catch (EKxInspectorItem& E) {
      EXPECT_EQ(E.Message(), Msg);
    }
  }
  Item->AddInstance(A, "a");  // listed together already: nothing happens
  EXPECT_EQ(Item->InstanceCount(), 2);
  EXPECT_EQ(Item->MethodCount(A), 1);
  EXPECT_EQ(Item->MethodCount(B), 1);
  // A listed instance that goes takes its methods along.
  delete B;
  B = nullptr;
  EXPECT_EQ(Item->InstanceCount(), 1);
  EXPECT_FALSE(Item->MethodFromName("B.Z").Assigned());
  // With nobody listed a bare name finds nothing, and says so by an empty method.
  Item->ClearInstances();
  EXPECT_FALSE(Item->MethodFromName("Z").Assigned());
  TStringList L;
  Item->GetValueList(&L);
  EXPECT_EQ(L.Count(), 0);
}

// Instances sorted by name with the first listed one not kept in front: a
// bare name still means the first listed instance, so the list shows that
// one without a prefix, and every entry taken from it binds its own method.
TEST_F(InspectorMethods, EachListEntryBindsItsMethodWhenInstancesSort) {
  Item->DeleteInstance(A);
  Item->AddInstance(A, "A");  // now listed after B, sorted before it
  Item->AddMethod(TNotifyEvent::Bind<&THandlers::X>(A).AsMethod(), "X");
  Item->SetKeepFirstInstanceAsFirst(false);
  Pick("OnClick");
  const std::vector<String> Listed = DropDownTexts();
  EXPECT_EQ(Listed, (std::vector<String>{"A.X", "Z"}));
  for (const String& Entry : Listed) {
    SCOPED_TRACE(Entry);
    if (!Insp->GetSelected()->GetDroppedDown()) DropDownTexts();
    Choose(Entry);
    EXPECT_EQ(Item->GetDisplayValue(), Entry);
  }
  EXPECT_TRUE(Errors.empty());
}

// Data without method pointers store the name, normalised: the listed
// instance's and method's own spelling, no prefix for the first instance.
TEST_F(InspectorMethods, ANameStoredAsTextIsNormalised) {
  String Handler;
  Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent([](TObject*, TKxCustomInspectorData* D, TClass& C) {
    if (dynamic_cast<TNamedHandlerData*>(D)) C = TKxInspectorTMethodItem::StaticClass();
  });
  auto* Named = dynamic_cast<TKxInspectorTMethodItem*>(TNamedHandlerData::New(Insp->GetRoot(), "Handler", &Handler));
  ASSERT_TRUE(Named);
  Named->AddInstance(A, "A");
  Named->AddInstance(B, "B");
  Named->AddMethod(TNotifyEvent::Bind<&THandlers::X>(A).AsMethod(), "X");
  Named->AddMethod(B, B->MethodAddress("Z"), "Z");
  Pump();
  const std::pair<const char*, const char*> Cases[] = {{"b.z", "B.Z"}, {"x", "X"}, {"A.x", "X"}, {"", ""}};
  for (auto& [Typed, Stored] : Cases) {
    SCOPED_TRACE(Typed);
    Pick("Handler");
    Editor()->SetText(Typed);
    Key(VK_RETURN);
    EXPECT_EQ(Handler, Stored);
  }
  Handler = "B.Z";
  Pick("Handler");
  Editor()->SetText("B.Y");
  Key(VK_RETURN);
  EXPECT_EQ(Handler, "B.Z");
  EXPECT_EQ(Errors.size(), 1u);
}

// Only list entries can be typed into a reference or an event, but
// Backspace and Delete empty the editor, and the empty text clears the
// reference or the binding (on Enter, or when the row is left).
TEST_F(InspectorClasses, BackspaceOrDeleteClearsAComponentReference) {
  auto* Label = new TLabel(Form);
  Label->SetName("Label1");
  Label->SetParent(Form);
  Label->SetFocusControl(Edit);
  Insp->AfterItemCreate = TInspectorItemEvent([this](TObject*, TKxCustomInspectorItem* I) {
    if (auto* C = dynamic_cast<TKxInspectorComponentItem*>(I)) C->AddOwner(Form);
  });
  Inspect(Label);
  for (Integer VK : {VK_BACK, VK_DELETE}) {
    SCOPED_TRACE(VK);
    Label->SetFocusControl(Edit);
    Row("FocusControl")->InvalidateItem();
    Pick("FocusControl");
    ASSERT_EQ(Editor()->GetText(), "Edit1");
    Key(VK);
    EXPECT_EQ(Editor()->GetText(), "");
    EXPECT_EQ(Label->GetFocusControl(), Edit) << "nothing written before Enter";
    Key(VK_RETURN);
    EXPECT_EQ(Label->GetFocusControl(), nullptr);
    EXPECT_EQ(Row("FocusControl")->GetCount(), 0) << "the members of the edit went";
    Insp->SetSelectedIndex(-1);
  }
  EXPECT_TRUE(Errors.empty());
  // Leaving the row applies the emptied text as well.
  Label->SetFocusControl(Edit);
  Row("FocusControl")->InvalidateItem();
  Pick("FocusControl");
  Key(VK_BACK);
  Pick("Caption");
  EXPECT_EQ(Label->GetFocusControl(), nullptr);
}

TEST_F(InspectorMethods, BackspaceClearsAnEventBinding) {
  Item->SetDisplayValue("B.Z");
  Pick("OnClick");
  ASSERT_EQ(Editor()->GetText(), "B.Z");
  Key(VK_BACK);
  EXPECT_EQ(Editor()->GetText(), "");
  Key(VK_RETURN);
  EXPECT_FALSE(Button->OnClick);
  EXPECT_TRUE(Errors.empty());
}

}  // namespace insptest
