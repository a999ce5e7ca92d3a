// A data-aware control whose own handler, run as the control shows a new
// value (the dataset scrolled, a field set in code, an edit cancelled) or
// as the user clicks it, closes the form the control is on. The control
// stops there; the dataset and the controls of the form that stays go on.
// The address sanitizer reports any use of the freed control or its link.
#include "DBCtrlsTestSupport.h"

#include "db/DBCtrls.RichEdit.h"
#include "vcl/ComponentWatch.h"

using namespace dbctltest;

namespace {

// Runs a handler that deletes the whole form its data-aware control sits on, in two parameterized
// suites: one for value changes and mouse clicks, one for keys. Each case table row picks a
// control, what sets it off and, for keys, which handler frees the form. The tests put the control
// on Panel, over a data source of its own on the fixture's dataset, so freeing Panel leaves the
// dataset and the controls of Form alive to be checked. The handler clears Panel before deleting
// the form, so that TearDown does not delete it again.
enum TDchfKind { dchfEdit, dchfMemo, dchfBlobMemo, dchfCheckBox, dchfComboBox, dchfListComboBox, dchfRadioGroup,
                 dchfListBox, dchfRichEdit, dchfBlobRichEdit, dchfImage, dchfNavigator,
                 dchfFormattedEdit, dchfFormattedMemo, dchfFormattedRichEdit };
enum TDchfTrigger { dchfNavigatorNext, dchfFirst, dchfSetField, dchfCancel, dchfUserClick, dchfLeave };

// One row of the first suite. Kind selects the control and its field, Trigger the event that must
// make the handler run exactly once.
struct TDchfCase {
  const char* Name;
  TDchfKind Kind;
  TDchfTrigger Trigger;
};

// Kind and field must fit together: the formatted kinds need the numeric ID for its two formats,
// and the list kinds need Color because their items R, G and X are its values. The default serves
// the plain edit, memo and rich edit.
const char* DchfFieldOf(TDchfKind K) {
  switch (K) {
    case dchfBlobMemo:
    case dchfBlobRichEdit: return "Notes";
    case dchfCheckBox: return "Active";
    case dchfFormattedEdit:
    case dchfFormattedMemo:
    case dchfFormattedRichEdit: return "ID";
    case dchfComboBox:
    case dchfListComboBox:
    case dchfRadioGroup:
    case dchfListBox: return "Color";
    default: return "Name";
  }
}

class DBControlsHandlerFreesTest : public DBControlsFixture, public ::testing::WithParamInterface<TDchfCase> {
 protected:
  // Panel is null here when the handler did its work. If the trigger never fired, the form still
  // exists and goes now, before the fixture's own teardown, because its data source points at DS.
  void TearDown() override {
    delete Panel;
    DBControlsFixture::TearDown();
  }
  // The control on a form of its own, over its own source on the shared
  // dataset; Free runs from the control's handler.
  TControl* MakeControl(TDchfKind Kind, TDchfTrigger Trigger, const std::function<void()>& Free) {
    Panel = CreateNewForm<TForm>(nullptr);
    Panel->SetBounds(600, 60, 320, 240);
    // Owned by Panel, so the source and its link to the control go in the same delete as the
    // control.
    auto* S = new TDataSource(Panel);
    S->SetDataSet(DS);
    // The focus stays here: the data control only shows the record.
    Plain = new TEdit(Panel);
    Plain->SetParent(Panel);
    Plain->SetBounds(10, 180, 100, 21);
    // The parent comes first, then the source and the field. From the data field on, the control
    // has a record to show.
    auto Place = [&](auto* C, Integer H) {
      C->SetParent(Panel);
      C->SetBounds(10, 10, 200, H);
      C->SetDataSource(S);
      C->SetDataField(DchfFieldOf(Kind));
      return C;
    };
    // Keeps its own copy of Free, because the control holds this handler long after MakeControl
    // has returned.
    TNotifyEvent Handler = [Free](TObject*) { Free(); };
    bool Clicks = Trigger == dchfUserClick;
    TControl* Result = nullptr;
    switch (Kind) {
      case dchfEdit:
      case dchfFormattedEdit: {
        auto* C = Place(new TDBEdit(Panel), 21);
        C->OnChange = Handler;
        Result = C;
        break;
      }
      case dchfMemo:
      case dchfBlobMemo:
      case dchfFormattedMemo: {
        auto* C = Place(new TDBMemo(Panel), 80);
        C->OnChange = Handler;
        Result = C;
        break;
      }
      case dchfCheckBox: {
        auto* C = Place(new TDBCheckBox(Panel), 17);
        C->SetValueChecked("True");
        C->SetValueUnchecked("False");
        Result = C;
        // The check box reports through OnClick in its dataset-driven cases as well as in the
        // clicked one.
        C->OnClick = Handler;
        break;
      }
      case dchfComboBox:
      case dchfListComboBox: {
        auto* C = new TDBComboBox(Panel);
        // The items go in before Place binds the field, so the first value shown can already be
        // matched to one of them.
        C->Items()->SetText("R\nG\nX");
        if (Kind == dchfListComboBox) C->SetStyle(csDropDownList);
        Place(C, 21);
        C->OnChange = Handler;
        Result = C;
        break;
      }
      case dchfRadioGroup: {
        auto* C = new TDBRadioGroup(Panel);
        C->Items()->SetText("R\nG\nX");
        Place(C, 100);
        // The radio group has a separate event for each way in: OnClick for the user's click,
        // OnChange for a value coming from the dataset. One handler is set, so a single trigger
        // cannot be counted twice.
        if (Clicks) C->OnClick = Handler;
        else C->OnChange = Handler;
        Result = C;
        break;
      }
      case dchfListBox: {
        auto* C = new TDBListBox(Panel);
        C->Items()->SetText("R\nG\nX");
        Place(C, 80);
        C->OnClick = Handler;
        Result = C;
        break;
      }
      case dchfRichEdit:
      case dchfBlobRichEdit:
      case dchfFormattedRichEdit: {
        auto* C = Place(new TDBRichEdit(Panel), 80);
        C->OnChange = Handler;
        Result = C;
        break;
      }
      default: ADD_FAILURE() << "no notice case for this kind"; break;
    }
    return Result;
  }
  // The form to be freed. Null before MakeControl and again once the handler has run.
  TForm* Panel = nullptr;
  // Holds the focus away from the data control, and is what dchfLeave clicks to take the focus off
  // it.
  TEdit* Plain = nullptr;
};

// A value other than the shown one for the field of the control.
void DchfChangeField(TField* F) {
  // The dataset must already be in an edit state. A Boolean is flipped, and Color gets "G" because
  // the value has to be one of the list items. The text "changed" would not suit the numeric ID,
  // so the formatted kinds are paired with clicking and leaving alone.
  if (F->DataType() == ftBoolean) F->SetAsBoolean(!F->AsBoolean());
  else F->SetAsString(F->FieldName() == "Color" ? "G" : "changed");
}

// Goes in three stages: build and settle both forms with the handler asleep, arm it and cause one
// trigger, then use the dataset, Stay and Nav to show that the rest still works. After the trigger
// Ctl points at a freed control and must not be touched.
TEST_P(DBControlsHandlerFreesTest, TheControlStopsAndTheRestGoesOn) {
  const TDchfCase& C = GetParam();
  auto* Nav = new TDBNavigator(Form);
  Nav->SetParent(Form);
  Nav->SetBounds(10, 10, 250, 25);
  Nav->SetDataSource(Source);
  auto* Stay = Add<TDBEdit>(10, 60, 100, 21, "Name");
  Fill();
  // Starts on the second record, since First() from the first one would change nothing and the
  // handler would not run.
  if (C.Trigger == dchfFirst) DS->Next();
  // Shown as "1 pcs", edited as "1": entering and leaving change the text.
  if (C.Kind == dchfFormattedEdit || C.Kind == dchfFormattedMemo || C.Kind == dchfFormattedRichEdit) {
    auto* ID = static_cast<TNumericField*>(DS->FieldByName("ID"));
    ID->SetDisplayFormat("0 'pcs'");
    ID->SetEditFormat("0");
  }
  Form->Show();
  int Fired = 0;
  // Binding the field, showing the form and entering the control can run the handler too. Until
  // this is set such calls return at once and are not counted.
  bool Armed = false;
  // Freeing the form frees this handler too: nothing of it is used after.
  TControl* Ctl = MakeControl(C.Kind, C.Trigger, [&] {
    if (!Armed) return;
    ++Fired;
    // The order matters: the pointer moves to a local and Panel is cleared before the delete. The
    // delete comes last because it destroys the control that holds this handler.
    TForm* Gone = Panel;
    Panel = nullptr;
    delete Gone;
  });
  Panel->Show();
  Pump();
  // Enters the control while the handler is still asleep, so the switch to the edit text is not
  // counted and leaving is the one change left to see.
  if (C.Trigger == dchfLeave) static_cast<TWinControl*>(Ctl)->SetFocus();
  Pump();
  // Has to be set up while Panel is alive. It tells later whether the form was really destroyed,
  // which a null Panel alone would not prove.
  TComponentWatch PanelWatch(Panel);
  if (C.Trigger == dchfSetField || C.Trigger == dchfCancel) {
    DS->Edit();
    // For a cancel the new value is written before arming, so that the handler runs on the return
    // to the old value and not on the change itself.
    if (C.Trigger == dchfCancel) DchfChangeField(DS->FieldByName(DchfFieldOf(C.Kind)));
  }
  Pump();
  // The Pump before this has drained what the setup left in the queue, so a late message cannot
  // count as the trigger.
  Armed = true;
  switch (C.Trigger) {
    case dchfNavigatorNext: {
      TNavButton* B = Nav->Buttons(nbNext);
      Click(B, B->Width() / 2, B->Height() / 2);
      break;
    }
    case dchfFirst: DS->First(); break;
    case dchfSetField: DchfChangeField(DS->FieldByName(DchfFieldOf(C.Kind))); break;
    case dchfCancel: DS->Cancel(); break;
    case dchfLeave: Click(Plain, 5, 5); break;
    case dchfUserClick:
      if (C.Kind == dchfRadioGroup) {
        // Index 1 is the item G, and the click lands near the button's left edge at half its
        // height. The list box case aims at the same item through its rectangle.
        TControl* Button = static_cast<TDBRadioGroup*>(Ctl)->Buttons(1);
        Click(Button, 6, Button->Height() / 2);
      } else if (C.Kind == dchfListBox) {
        TRect R = static_cast<TDBListBox*>(Ctl)->ItemRect(1);
        Click(Ctl, R.Left + 6, (R.Top + R.Bottom) / 2);
      } else {
        // A click near the corner toggles the check box, or gives a formatted control the focus so
        // that "1 pcs" turns into "1".
        Click(Ctl, 6, 6);
      }
      break;
  }
  Pump();
  EXPECT_EQ(Fired, 1);
  EXPECT_TRUE(PanelWatch.Gone());
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? String() : Errors[0]);
  // The dataset goes on, and the form that stays follows it.
  if (dsEditModes.Contains(DS->State())) DS->Cancel();
  EXPECT_EQ(Stay->GetText(), DS->FieldByName("Name")->Text());
  DS->Last();
  EXPECT_EQ(Stay->GetText(), "Cy");
  // The navigator on the form that stays must still drive the dataset: from the last record, Cy,
  // back to the first, Ann.
  Nav->Buttons(nbFirst)->Click();
  EXPECT_EQ(Stay->GetText(), "Ann");
}

// The first member becomes the test's name in GoogleTest, so it must be unique and made of
// letters, digits or underscores. dchfLeave is paired with the formatted kinds, whose text differs
// between focused and unfocused.
const TDchfCase DchfCases[] = {
    {"EditShowsTheNextRecord", dchfEdit, dchfNavigatorNext},
    {"EditShowsTheFirstRecord", dchfEdit, dchfFirst},
    {"EditShowsAFieldSetInCode", dchfEdit, dchfSetField},
    {"EditShowsACancelledChange", dchfEdit, dchfCancel},
    {"EditEnteredShowsTheEditText", dchfFormattedEdit, dchfUserClick},
    {"EditLeftShowsTheDisplayText", dchfFormattedEdit, dchfLeave},
    {"MemoEnteredShowsTheEditText", dchfFormattedMemo, dchfUserClick},
    {"MemoLeftShowsTheDisplayText", dchfFormattedMemo, dchfLeave},
    {"MemoShowsTheNextRecord", dchfMemo, dchfNavigatorNext},
    {"MemoShowsAFieldSetInCode", dchfMemo, dchfSetField},
    {"BlobMemoShowsTheNextRecord", dchfBlobMemo, dchfNavigatorNext},
    {"BlobMemoShowsACancelledChange", dchfBlobMemo, dchfCancel},
    {"CheckBoxShowsTheNextRecord", dchfCheckBox, dchfNavigatorNext},
    {"CheckBoxShowsACancelledChange", dchfCheckBox, dchfCancel},
    {"CheckBoxClicked", dchfCheckBox, dchfUserClick},
    {"ComboBoxShowsTheNextRecord", dchfComboBox, dchfNavigatorNext},
    {"DropDownListShowsTheNextRecord", dchfListComboBox, dchfNavigatorNext},
    {"DropDownListShowsACancelledChange", dchfListComboBox, dchfCancel},
    {"RadioGroupShowsTheNextRecord", dchfRadioGroup, dchfNavigatorNext},
    {"RadioGroupShowsAFieldSetInCode", dchfRadioGroup, dchfSetField},
    {"RadioGroupClicked", dchfRadioGroup, dchfUserClick},
    {"ListBoxClicked", dchfListBox, dchfUserClick},
    {"RichEditShowsTheNextRecord", dchfRichEdit, dchfNavigatorNext},
    {"RichEditShowsAFieldSetInCode", dchfRichEdit, dchfSetField},
    {"BlobRichEditShowsTheFirstRecord", dchfBlobRichEdit, dchfFirst},
    {"RichEditEnteredShowsTheEditText", dchfFormattedRichEdit, dchfUserClick},
    {"RichEditLeftShowsTheDisplayText", dchfFormattedRichEdit, dchfLeave},
};

INSTANTIATE_TEST_SUITE_P(Controls, DBControlsHandlerFreesTest, ::testing::ValuesIn(DchfCases),
                         [](const ::testing::TestParamInfo<TDchfCase>& I) { return std::string(I.param.Name); });

// Keys on a focused data control whose handler frees the control's form:
// its OnKeyDown / OnKeyPress, or the OnChange that Escape runs as the field
// shows again.
enum TDchfKeyHandler { dchfOnKeyDown, dchfOnKeyPress, dchfOnChangeOfEscape };

struct TDchfKeyCase {
  const char* Name;
  TDchfKind Kind;
  TDchfKeyHandler Handler;
  Integer Key;
};

// Has its own Panel under the same rule as above: the handler clears it before the delete, and
// TearDown removes whatever is left.
class DBControlsKeyHandlerFreesTest : public DBControlsFixture, public ::testing::WithParamInterface<TDchfKeyCase> {
 protected:
  void TearDown() override {
    delete Panel;
    DBControlsFixture::TearDown();
  }
  TForm* Panel = nullptr;
};

TEST_P(DBControlsKeyHandlerFreesTest, TheKeyEndsThere) {
  const TDchfKeyCase& C = GetParam();
  auto* Stay = Add<TDBEdit>(10, 60, 100, 21, "Name");
  Fill();
  Form->Show();
  Panel = CreateNewForm<TForm>(nullptr);
  Panel->SetBounds(600, 60, 320, 240);
  auto* S = new TDataSource(Panel);
  S->SetDataSet(DS);
  TWinControl* Ctl = nullptr;
  // Also records the control in Ctl, through which the rest of the test sets the focus and the
  // handlers.
  auto Place = [&](auto* W, const char* Field, Integer H) {
    W->SetParent(Panel);
    W->SetBounds(10, 10, 200, H);
    W->SetDataSource(S);
    W->SetDataField(Field);
    Ctl = W;
    return W;
  };
  switch (C.Kind) {
    case dchfEdit: Place(new TDBEdit(Panel), "Name", 21); break;
    case dchfComboBox: Place(new TDBComboBox(Panel), "Color", 21); break;
    case dchfCheckBox: Place(new TDBCheckBox(Panel), "Active", 17); break;
    case dchfListBox: {
      auto* L = new TDBListBox(Panel);
      L->Items()->SetText("R\nG\nX");
      Place(L, "Color", 80);
      break;
    }
    case dchfImage: Place(new TDBImage(Panel), "Photo", 80); break;
    // The navigator is bound to the dataset as a whole and has no data field, so it is set up
    // without Place.
    default: {
      auto* N = new TDBNavigator(Panel);
      N->SetParent(Panel);
      N->SetBounds(10, 10, 250, 25);
      N->SetDataSource(S);
      Ctl = N;
      break;
    }
  }
  Panel->Show();
  Ctl->SetFocus();
  Pump();
  // Gives Escape an edit to undo. It comes before OnChange is set, so the typing itself is not
  // counted.
  if (C.Handler == dchfOnChangeOfEscape) Type("x");
  int Fired = 0;
  // A local of the test, so it outlives the event handler that calls it, even though the delete
  // destroys that handler along with the control.
  auto Free = [&] {
    ++Fired;
    TForm* Gone = Panel;
    Panel = nullptr;
    delete Gone;
  };
  TComponentWatch PanelWatch(Panel);
  switch (C.Handler) {
    case dchfOnKeyDown: Ctl->OnKeyDown = [&](TObject*, Word&, TShiftState) { Free(); }; break;
    case dchfOnKeyPress: Ctl->OnKeyPress = [&](TObject*, char32_t&) { Free(); }; break;
    case dchfOnChangeOfEscape: {
      TNotifyEvent H = [&](TObject*) { Free(); };
      // Escape rows exist for the edit and the combo box. Another kind in such a row would make
      // the cast below wrong.
      if (auto* E = dynamic_cast<TDBEdit*>(Ctl)) E->OnChange = H;
      else static_cast<TDBComboBox*>(Ctl)->OnChange = H;
      break;
    }
  }
  Press(C.Key);
  EXPECT_EQ(Fired, 1);
  EXPECT_TRUE(PanelWatch.Gone());
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? String() : Errors[0]);
  // Nothing typed was kept, and the form that stays follows the dataset.
  EXPECT_EQ(DS->StoredValue(0, "Name"), Variant("Ann"));
  // The typed "x" may have left the dataset editing, so that is dropped before moving to the last
  // record.
  if (dsEditModes.Contains(DS->State())) DS->Cancel();
  DS->Last();
  EXPECT_EQ(Stay->GetText(), "Cy");
}

// The keys are ones the control would go on to act on after OnKeyDown, such as Delete, which cuts
// the picture of an image. That work has to stop once the handler has freed the form.
const TDchfKeyCase DchfKeyCases[] = {
    {"EditEscape", dchfEdit, dchfOnChangeOfEscape, VK_ESCAPE},
    {"ComboBoxEscape", dchfComboBox, dchfOnChangeOfEscape, VK_ESCAPE},
    {"ListBoxKeyDown", dchfListBox, dchfOnKeyDown, VK_DOWN},
    {"ImageKeyDown", dchfImage, dchfOnKeyDown, VK_DELETE},
    {"NavigatorKeyDown", dchfNavigator, dchfOnKeyDown, VK_RIGHT},
};

INSTANTIATE_TEST_SUITE_P(Keys, DBControlsKeyHandlerFreesTest, ::testing::ValuesIn(DchfKeyCases),
                         [](const ::testing::TestParamInfo<TDchfKeyCase>& I) { return std::string(I.param.Name); });

}  // namespace
