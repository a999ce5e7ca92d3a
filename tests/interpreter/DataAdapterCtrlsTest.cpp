// Scripts building a form of the twelve data-aware controls on a memory
// dataset; the test clicks and types into them and checks the data and
// what the scripts read back.
#include <gtest/gtest.h>

#include "DataUnits.h"
#include "db/DBCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

// ID, Name, Flag (Boolean), Notes (memo), Pic (graphic), Kind (a key of the
// kinds list), with three records.
class ScriptDataCtrls : public TScriptFormTest {
 protected:
  // Everything made here has Form as its owner, and the script creates its controls with the same
  // owner, which is what lets FindComponent find them by name later.
  void SetUp() override {
    TScriptFormTest::SetUp();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(10, 10, 640, 480);
    Data = new TKxMemoryData(Form.get());
    Data->FieldDefs()->Add("ID", ftInteger);
    Data->FieldDefs()->Add("Name", ftString, 20);
    Data->FieldDefs()->Add("Flag", ftBoolean);
    Data->FieldDefs()->Add("Notes", ftMemo);
    Data->FieldDefs()->Add("Pic", ftGraphic);
    Data->FieldDefs()->Add("Kind", ftInteger);
    Data->Open();
    const char* Names[] = {"one", "two", "three"};
    // Record 1 is "one" with Flag False and Kind 0, record 2 is "two" with True and 1, record 3 is
    // "three" with False and 0. Pic stays null in all three.
    for (int I = 0; I < 3; ++I)
      Data->AppendRecord({I + 1, Names[I], I == 1, String("note ") + Names[I], Variant(), I % 2});
    // Appending leaves the dataset on record 3; the tests expect to start on record 1.
    Data->First();
    // The lookup list: its codes 0 and 1 are the two values that I % 2 puts into Kind, so each
    // record finds a label.
    Kinds = new TKxMemoryData(Form.get());
    Kinds->FieldDefs()->Add("Code", ftInteger);
    Kinds->FieldDefs()->Add("Label", ftString, 10);
    Kinds->Open();
    Kinds->AppendRecord({0, "even"});
    Kinds->AppendRecord({1, "odd"});
    Src = new TDataSource(Form.get());
    Src->SetDataSet(Data);
    KindSrc = new TDataSource(Form.get());
    KindSrc->SetDataSet(Kinds);
    // The build script uses Form, Src and KindSrc without declaring them, so they have to be given
    // under exactly these names.
    D.Give("Form", Form.get());
    D.Give("Src", Src);
    D.Give("KindSrc", KindSrc);
  }
  // Finds a control by the name the script gave it. A missing name or a control of another class
  // gives null, which is reported as a failure with the name.
  template <class T>
  T* Ctl(const char* Name) {
    auto* C = dynamic_cast<T*>(Form->FindComponent(Name));
    EXPECT_TRUE(C) << Name;
    return C;
  }
  // X and Y count from the control's own top left corner. The messages are pumped before
  // returning, so the caller can check the result of the click at once.
  void ClickAt(TControl* C, Integer X, Integer Y) {
    SimulateClick(C->ClientToScreen(TPoint(X, Y)));
    Pump();
  }

  TDataScript D;
  TKxMemoryData* Data = nullptr;
  TKxMemoryData* Kinds = nullptr;
  TDataSource* Src = nullptr;
  TDataSource* KindSrc = nullptr;
};

// Build has to run before the other routines: it sets Nav, which Buttons and Press use, and names
// the controls that Read, Drop, Dropped and LoadRich look up. Place sets the parent before the
// bounds. Enumerations are assigned as ordinals, such as 0 for BorderStyle and 1 for
// DropDownAlign. The rich edit gets AutoDisplay False before its data source and field, so that
// binding it does not already show the memo.
const char* const CtrlsBuild = R"(
  unit Main;
  var Nav: TDBNavigator;
  procedure Place(C: TControl; Name: String; L, T, W, H: Integer);
  begin C.Name := Name; C.Parent := Form; C.SetBounds(L, T, W, H); end;
  procedure Build;
  var E: TDBEdit; X: TDBText; K: TDBCheckBox; CB: TDBComboBox; LB: TDBListBox; RG: TDBRadioGroup;
      M: TDBMemo; I: TDBImage; LL: TDBLookupListBox; LC: TDBLookupComboBox; RE: TDBRichEdit;
  begin
    E := TDBEdit.Create(Form); Place(E, 'Edit', 10, 10, 120, 24); E.DataSource := Src; E.DataField := 'Name';
    X := TDBText.Create(Form); Place(X, 'Text', 140, 10, 120, 20); X.DataSource := Src; X.DataField := 'ID';
    K := TDBCheckBox.Create(Form); Place(K, 'Check', 270, 10, 120, 20); K.DataSource := Src; K.DataField := 'Flag';
    K.ValueChecked := 'True;Yes'; K.ValueUnchecked := 'False;No';
    CB := TDBComboBox.Create(Form); Place(CB, 'Combo', 10, 40, 120, 24); CB.DataSource := Src; CB.DataField := 'Name';
    CB.Items.Add('alpha'); CB.Items.Add('beta');
    LB := TDBListBox.Create(Form); Place(LB, 'List', 140, 40, 120, 80); LB.DataSource := Src; LB.DataField := 'Name';
    LB.Items.Add('red'); LB.Items.Add('green'); LB.Items.Add('blue');
    RG := TDBRadioGroup.Create(Form); Place(RG, 'Radio', 270, 40, 150, 90); RG.DataSource := Src; RG.DataField := 'Kind';
    RG.Items.Add('Even'); RG.Items.Add('Odd'); RG.Values.Add('0'); RG.Values.Add('1');
    M := TDBMemo.Create(Form); Place(M, 'Memo', 10, 130, 200, 60); M.DataSource := Src; M.DataField := 'Notes';
    I := TDBImage.Create(Form); Place(I, 'Image', 220, 130, 80, 60); I.DataSource := Src; I.DataField := 'Pic';
    I.Stretch := True; I.Center := False; I.BorderStyle := 0;
    LL := TDBLookupListBox.Create(Form); Place(LL, 'LookList', 310, 130, 120, 60);
    LL.DataSource := Src; LL.DataField := 'Kind'; LL.ListSource := KindSrc; LL.KeyField := 'Code'; LL.ListField := 'Label';
    LL.BorderStyle := 0; LL.RowCount := 3;
    LC := TDBLookupComboBox.Create(Form); Place(LC, 'LookCombo', 440, 130, 120, 24);
    LC.DataSource := Src; LC.DataField := 'Kind'; LC.ListSource := KindSrc; LC.KeyField := 'Code'; LC.ListField := 'Label';
    LC.DropDownWidth := 200; LC.DropDownAlign := 1; LC.DropDownRows := 2;
    RE := TDBRichEdit.Create(Form); Place(RE, 'Rich', 10, 200, 200, 60); RE.AutoDisplay := False;
    RE.DataSource := Src; RE.DataField := 'Notes';
    Nav := TDBNavigator.Create(Form); Nav.Name := 'Nav'; Nav.Parent := Form; Nav.DataSource := Src;
    Nav.SetBounds(10, 300, 300, 25);
    Form.Show;
  end;
  procedure Buttons(Mask: Integer); begin Nav.VisibleButtons := Mask; end;
  procedure Press(Button: Integer); begin Nav.BtnClick(Button); end;
  function Read(Name: String): String;
  var C: TComponent;
  begin
    C := Form.FindComponent(Name);
    if Name = 'Edit' then Result := TDBEdit(C).Field.AsString + '/' + TDBEdit(C).DataField
    else if Name = 'Text' then Result := TDBText(C).Field.AsString
    else if Name = 'Check' then Result := TDBCheckBox(C).ValueChecked + '/' + TDBCheckBox(C).Field.AsString
    else if Name = 'Radio' then Result := TDBRadioGroup(C).Value + '/' + IntToStr(TDBRadioGroup(C).Values.Count)
    else if Name = 'Memo' then Result := TDBMemo(C).Field.AsString
    else if Name = 'Image' then Result := IntToStr(VarType(TDBImage(C).BorderStyle)) + IntToStr(TDBImage(C).BorderStyle)
      + TDBImage(C).Picture.ClassName
    else if Name = 'LookList' then Result := TDBLookupListBox(C).SelectedItem + IntToStr(TDBLookupListBox(C).RowCount)
      + IntToStr(TDBLookupListBox(C).BorderStyle)
    else if Name = 'LookCombo' then Result := TDBLookupComboBox(C).Text
      + IntToStr(VarType(TDBLookupComboBox(C).DropDownAlign)) + IntToStr(TDBLookupComboBox(C).DropDownWidth)
    else if Name = 'Nav' then Result := IntToStr(Nav.VisibleButtons) + ':' + IntToStr(Nav.Left) + ',' + IntToStr(Nav.Top)
      + ',' + IntToStr(Nav.Width) + ',' + IntToStr(Nav.Height);
  end;
  procedure Drop(Open: Boolean);
  var C: TDBLookupComboBox;
  begin C := TDBLookupComboBox(Form.FindComponent('LookCombo')); if Open then C.DropDown else C.CloseUp(False); end;
  function Dropped: Boolean; begin Result := TDBLookupComboBox(Form.FindComponent('LookCombo')).ListVisible; end;
  procedure LoadRich; begin TDBRichEdit(Form.FindComponent('Rich')).LoadMemo; end;
  end.)";

TEST_F(ScriptDataCtrls, EditCheckListRadioAndNavigatorByInput) {
  D.SetSource(CtrlsBuild);
  D.Compile();
  D.Call("Build");
  Pump();
  // A set reads as a mask with one bit for each member: ten buttons give 1023. The rest is the
  // left, top, width and height from Build.
  EXPECT_EQ(D.Call("Read", {"Nav"}).AsString(), IntToStr((1 << 10) - 1) + ":10,300,300,25");
  // 3 is bits 0 and 1, the first two buttons.
  D.Call("Buttons", {3});
  EXPECT_EQ(Ctl<TDBNavigator>("Nav")->GetVisibleButtons(), (TButtonSet{nbFirst, nbPrior}));
  // The Next button is clicked further down, so all ten have to be visible again.
  D.Call("Buttons", {(1 << 10) - 1});
  Pump();

  // Typing into the data edit edits the record; the navigator's Post stores it.
  auto* Edit = Ctl<TDBEdit>("Edit");
  // Selecting everything first makes the typed text replace "one" instead of being added to it.
  // Nothing here calls Edit: the typing itself must put the dataset into dsEdit.
  Edit->SetFocus();
  Edit->SelectAll();
  SimulateText("uno");
  Pump();
  EXPECT_EQ(Data->State(), dsEdit);
  D.Call("Press", {Integer(nbPost)});
  EXPECT_EQ(Data->FieldByName("Name")->GetAsString(), "uno");
  EXPECT_EQ(D.Call("Read", {"Edit"}).AsString(), "uno/Name");

  // Clicks on the check box, a list item and a radio button edit the
  // record; the navigator's Post stores what they show.
  auto* Check = Ctl<TDBCheckBox>("Check");
  // The post above ended the edit, so this click has to start a new one. Flag was False in record
  // 1, so one click checks the box.
  ClickAt(Check, 4, 8);
  EXPECT_TRUE(Check->GetChecked());
  EXPECT_EQ(Data->State(), dsEdit);
  auto* Radio = Ctl<TDBRadioGroup>("Radio");
  // Child 1 is the second button, "Odd"; the group's Values pair it with "1", which is what
  // reaches Kind.
  TControl* Odd = Radio->Controls(1);
  ClickAt(Odd, 4, Odd->Height() / 2);
  auto* List = Ctl<TDBListBox>("List");
  // Item 1 is "green", and two pixels below its top edge is inside it. The list is bound to Name,
  // so this replaces the "uno" posted before.
  ClickAt(List, 10, List->ItemRect(1).Top + 2);
  // There is no post between the three clicks, so this single one has to store the values of all
  // three controls.
  D.Call("Press", {Integer(nbPost)});
  EXPECT_TRUE(Data->FieldByName("Flag")->GetAsBoolean());
  EXPECT_EQ(Data->FieldByName("Name")->GetAsString(), "green");
  EXPECT_EQ(Data->FieldByName("Kind")->GetAsInteger(), 1);
  // ValueChecked reads back as the whole list it was given, while the field holds the Boolean
  // alone.
  EXPECT_EQ(D.Call("Read", {"Check"}).AsString(), "True;Yes/True");
  EXPECT_EQ(D.Call("Read", {"Radio"}).AsString(), "1/2");

  // The navigator's Next button, clicked, moves the dataset; the text follows.
  TNavButton* Next = Ctl<TDBNavigator>("Nav")->Buttons(nbNext);
  ClickAt(Next, Next->Width() / 2, Next->Height() / 2);
  EXPECT_EQ(Data->FieldByName("ID")->GetAsInteger(), 2);
  EXPECT_EQ(D.Call("Read", {"Text"}).AsString(), "2");
  // The combo box is bound to the same field as the edit and the list, and takes the new record's
  // value without being touched.
  EXPECT_EQ(Ctl<TDBComboBox>("Combo")->GetText(), "two");
  EXPECT_EQ(D.Call("Read", {"Memo"}).AsString(), "note two");

  // Typing into the data combo box and the data memo edits this record.
  auto* Combo = Ctl<TDBComboBox>("Combo");
  Combo->SetFocus();
  Combo->SelectAll();
  SimulateText("alpha");
  Pump();
  auto* Memo = Ctl<TDBMemo>("Memo");
  // Focus leaves the combo box while its edit is still unposted. The single post below must store
  // "alpha" from there as well as "typed" from here.
  Memo->SetFocus();
  Memo->SelectAll();
  SimulateText("typed");
  Pump();
  D.Call("Press", {Integer(nbPost)});
  EXPECT_EQ(Data->FieldByName("Name")->GetAsString(), "alpha");
  EXPECT_EQ(Data->FieldByName("Notes")->GetAsString(), "typed");
}

TEST_F(ScriptDataCtrls, ImageLookupsAndRichEdit) {
  D.SetSource(CtrlsBuild);
  D.Compile();
  D.Call("Build");
  Pump();
  // This is three readings run together: 3, the VarType of an Integer, as the enumeration reaches
  // the script as an ordinal; 0, the border style set by Build; and the class name of the picture.
  EXPECT_EQ(D.Call("Read", {"Image"}).AsString(), "30TPicture");
  auto* Image = Ctl<TDBImage>("Image");
  EXPECT_TRUE(Image->GetStretch());
  EXPECT_FALSE(Image->GetCenter());

  // The lookup list shows the kind of the record; a click on a row chooses it.
  EXPECT_EQ(D.Call("Read", {"LookList"}).AsString(), "even30");
  auto* LookList = Ctl<TDBLookupListBox>("LookList");
  // One row height plus four pixels falls into the second row, "odd", whose code is 1. The field
  // is checked without a post, so the click alone must change it.
  ClickAt(LookList, 10, 2 + LookList->ItemHeight() + 2);
  EXPECT_EQ(Data->FieldByName("Kind")->GetAsInteger(), 1);
  // The combo box is bound to the same Kind field, so it follows the click in the list. After its
  // text come VarType 3 for the alignment and 200 for the drop-down width.
  EXPECT_EQ(D.Call("Read", {"LookCombo"}).AsString(), "odd3200");

  // Dropped down by the script, the list is as wide as asked and its right
  // edge lines up with the box's.
  auto* Combo = Ctl<TDBLookupComboBox>("LookCombo");
  D.Call("Drop", {true});
  EXPECT_TRUE(D.Call("Dropped").AsBoolean());
  // The rectangle is in screen coordinates, so the box's right edge is converted before they are
  // compared. The box is 120 wide and the list 200, so the list starts 80 pixels to the left of
  // the box.
  TRect R = Combo->ListRect();
  EXPECT_EQ(R.Width(), 200);
  EXPECT_EQ(R.Right, Combo->ClientToScreen(TPoint(Combo->Width(), 0)).X);
  D.Call("Drop", {false});
  EXPECT_FALSE(Combo->ListVisible());
  // F4 on the focused box opens the list too.
  Combo->SetFocus();
  // Key presses go to the focused control, hence SetFocus just before. Escape then closes the list
  // by the same route.
  SimulateKeyPress(VK_F4);
  Pump();
  EXPECT_TRUE(D.Call("Dropped").AsBoolean());
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(Combo->ListVisible());

  // With AutoDisplay off the rich edit shows its memo once loaded.
  auto* Rich = Ctl<TDBRichEdit>("Rich");
  // The dataset is still on record 1, so the memo would read "note one" if binding alone had
  // loaded it.
  EXPECT_NE(Rich->GetText(), "note one");
  D.Call("LoadRich");
  EXPECT_EQ(Rich->GetText(), "note one");
}

// The controls are built by one script and misused by another, which has only Form and reaches
// them through FindComponent.
TEST_F(ScriptDataCtrls, WrongObjectsAndCountsLeaveControlsAlone) {
  D.SetSource(CtrlsBuild);
  D.Compile();
  D.Call("Build");
  TDataScript P;
  P.Give("Form", Form.get());
  // Want is the start of the outcome. A bare "E" accepts any exception class, as the interpreter's
  // own errors start with a small "error". The buttons have ordinals 0 to 9, so 10 is the first
  // outside them, and 1024 is the mask bit that would belong to it.
  struct TCase {
    const char* Source;
    const char* Want;
  } const Cases[] = {
      {"begin TDBEdit(Form.FindComponent('Edit')).DataSource := Form; end", "EInvalidCast"},
      {"begin TDBNavigator(Form.FindComponent('Nav')).SetBounds(1, 2, 3); end", "error 182"},
      {"begin TDBNavigator(Form.FindComponent('Nav')).BtnClick(10); end", "E"},
      {"begin TDBNavigator(Form.FindComponent('Nav')).VisibleButtons := 1024; end", "ERangeError"},
      {"begin TDBLookupComboBox(Form.FindComponent('LookCombo')).CloseUp; end", "error 182"},
      {"begin TDBRadioGroup(Form.FindComponent('Radio')).Values := 7; end", "EInvalidCast"},
  };
  // The outcome is cut to the length of Want, so the message text after it does not matter.
  for (const TCase& C : Cases)
    EXPECT_EQ(P.Outcome(C.Source).substr(0, strlen(C.Want)), C.Want) << C.Source;
  // These are still the values from Build: the failed assignments and the SetBounds call with
  // three arguments must not have been carried out in part.
  EXPECT_EQ(Ctl<TDBEdit>("Edit")->GetDataSource(), Src);
  EXPECT_EQ(Ctl<TDBNavigator>("Nav")->GetWidth(), 300);
  EXPECT_EQ(Ctl<TDBRadioGroup>("Radio")->GetValues()->Count(), 2);
}

}  // namespace

namespace {
using namespace kx;

// Gives the component's form file as text, by writing it in binary and converting that. The stream
// is rewound in between because writing leaves it at its end. The size is passed on because the
// stream's memory is not a terminated string.
String DataCtrlsFormText(TComponent* C) {
  TMemoryStream Bin, Text;
  Bin.WriteComponent(C);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  return String(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
}

// The lookup controls' list settings go through a form file and back; at
// their defaults they are not written.
TEST(DataCtrlsFormFile, LookupListSettingsRoundTrip) {
  TDBLookupComboBox Combo(nullptr);
  TDBLookupListBox List(nullptr);
  // Both texts are joined, so each name is looked for in both controls at once.
  String Plain = DataCtrlsFormText(&Combo) + DataCtrlsFormText(&List);
  for (const char* Name : {"DropDownWidth", "DropDownAlign", "BorderStyle"})
    EXPECT_EQ(Plain.find(Name), String::npos) << Name;
  // These values differ from the defaults, or they would not be written and the test would prove
  // nothing.
  Combo.SetDropDownWidth(240);
  Combo.SetDropDownAlign(taCenter);
  List.SetBorderStyle(bsNone);
  TMemoryStream A, B;
  A.WriteComponent(&Combo);
  B.WriteComponent(&List);
  A.SetPosition(0);
  B.SetPosition(0);
  // New controls start at the defaults, so the values checked below can only have come from the
  // streams.
  TDBLookupComboBox Combo2(nullptr);
  TDBLookupListBox List2(nullptr);
  A.ReadComponent(&Combo2);
  B.ReadComponent(&List2);
  EXPECT_EQ(Combo2.GetDropDownWidth(), 240);
  EXPECT_EQ(Combo2.GetDropDownAlign(), taCenter);
  EXPECT_EQ(List2.GetBorderStyle(), bsNone);
}

}  // namespace
