// A form holding every data-aware edit, picker, panel, label and search
// control streams through a form file and back with each published property
// (and event) kept, those that change nothing on this platform included.
#include <map>
#include <set>

#include "KxDBCheckBox.h"
#include "KxDBCombobox.h"
#include "KxDBControls.h"
#include "KxDBDatePickerEdit.h"
#include "KxDBDateTimePicker.h"
#include "KxDBFindEdit.h"
#include "KxDBHTLabel.h"
#include "KxDBProgressBar.h"
#include "KxDBRadioPanel.h"
#include "KxDBRichEdit.h"
#include "KxDBSearchComboBox.h"
#include "KxDBSearchEdit.h"
#include "KxDBSpinEdit.h"
#include "KxMemoryDataset.h"
#include "PublishedValuesSupport.h"
#include "TypInfo.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace kx;

namespace {

// The handlers do nothing because the streaming test compares which handler an event names, never
// what it does. Each signature has to match the event type it is bound to below, for example
// Accept with TKxDBAcceptValueEvent. They sit on the form itself so that a second form of this
// class offers the same methods when the stream is read back.
class TDBHostForm : public TForm {
  VCL_DECLARE_CLASS(TDBHostForm, TForm)
 public:
  using TForm::TForm;
  void Changed(TObject*) {}
  void EndDock(TObject*, TObject*, Integer, Integer) {}
  void StartDock(TObject*, TDragDockObject*&) {}
  void Accept(TObject*, const String&, String&, bool&, bool&) {}
  void Link(TObject*, String) {}
  void Changing(TObject*, bool&) {}
  void DrawItem(TWinControl*, Integer, TRect, TOwnerDrawState) {}
  void MeasureItem(TWinControl*, Integer, Integer&) {}
};
// A form file holds an event as a method name, so reading one needs a table from name to method.
// Each string here must equal the one passed to Bind in the test. A handler added to the class but
// not registered here could be bound in memory, yet its name could not be resolved on loading.
VCL_CLASS_EX(TDBHostForm, TForm, &DefaultFactory<TDBHostForm>, {
  Published<TDBHostForm>(Rec)
      .Method<&TDBHostForm::Changed>("Changed")
      .Method<&TDBHostForm::EndDock>("EndDock")
      .Method<&TDBHostForm::StartDock>("StartDock")
      .Method<&TDBHostForm::Accept>("Accept")
      .Method<&TDBHostForm::Link>("Link")
      .Method<&TDBHostForm::Changing>("Changing")
      .Method<&TDBHostForm::DrawItem>("DrawItem")
      .Method<&TDBHostForm::MeasureItem>("MeasureItem");
})

// Properties whose value follows others, or that the test gives on purpose.
const std::set<String> Left{"Name",     "Left",     "Top",       "Width",       "Height",     "TabOrder", "EditMask",
                            "DataField", "DateFormat", "Text",    "Caption",     "Mask",       "Action",   "DataResult",
                            "AutoSize",  "Visible",  "ParentFont", "ParentShowHint", "ParentBiDiMode", "ParentColor", "Cursor"};

// Gives every published setting of C a value other than its own: booleans
// and enumerations the next value, numbers and characters another one,
// strings a word, TNotifyEvent handlers Changed. A setting that refuses the
// new value must say which control and setting it is, and keep its value;
// the names of those settings are returned.
std::set<String> ChangeEverything(TComponent* C, TDBHostForm* F) {
  std::set<String> Refused;
  // Bound once and shared by all notify events of C. The method pointer is tied to F, so F must
  // outlive the use of C's events.
  const TMethod Changed = TNotifyEvent::Bind<&TDBHostForm::Changed>(F, "Changed").AsMethod();
  for (PPropInfo P : GetPropList(C->ClassType())) {
    if (Left.count(P->Name) || !P->IsWritable()) continue;
    // Read afresh for each property, because setting an earlier one may have moved this one. It is
    // taken before the try so that the handler below can compare against it.
    String Before = kxtest::PublishedValues(C)[P->Name];
    try {
      switch (P->Kind()) {
        case tkEnumeration: {
          // Steps to the next ordinal and wraps at the end of the type. A Boolean at True gives 1
          // + 1 = 2, which is above the maximum of 1, so it becomes the minimum, False; one at
          // False simply becomes True.
          Int64 V = GetOrdProp(C, P) + 1;
          SetOrdProp(C, P, V > P->PropType->MaxValue ? P->PropType->MinValue : V);
          break;
        }
        // Flipping the lowest bit adds the first element if it is absent and removes it if
        // present, so the new set differs from the old one whatever it held.
        case tkSet: SetOrdProp(C, P, GetOrdProp(C, P) ^ 1); break;
        case tkInteger: SetOrdProp(C, P, GetOrdProp(C, P) + 3); break;
        // Two candidates are needed so that a property already holding '*' still changes: it gets
        // '#', and any other character gets '*'.
        case tkChar: SetOrdProp(C, P, GetOrdProp(C, P) == '*' ? '#' : '*'); break;
        case tkString: case tkLString: case tkUString: case tkWString: SetStrProp(C, P, "Word"); break;
        case tkMethod:
          // Only this event type fits the signature of Changed. Events of other types are passed
          // over here, and the test binds a number of them by hand with handlers of their own.
          if (P->PropType->Name == "TNotifyEvent") SetMethodProp(C, P, Changed);
          break;
        // Object-valued properties such as DataSource and PopupMenu end up here untouched; the
        // caller links them.
        default: break;
      }
    } catch (EPropertyError& E) {
      // Only EPropertyError counts as a refusal. An exception of another type leaves the function
      // and fails the test.
      EXPECT_NE(E.Message().find(C->ClassType()->Name + "." + P->Name), String::npos) << E.Message();
      EXPECT_EQ(kxtest::PublishedValues(C)[P->Name], Before) << C->GetName() << "." << P->Name;
      Refused.insert(P->Name);
    }
  }
  return Refused;
}

// One control of each class on F.
std::vector<TControl*> MakeAllControls(TForm* F) {
  // The names matter: the test finds controls by them with FindComponent, and they are the keys of
  // both Refused and Expected. A new class added here must also go into the RegisterClasses call,
  // or the form cannot be read back.
  return {kxtest::MakeOn<TKxDBMaskEdit>(F, "Mask1"),         kxtest::MakeOn<TKxDBComboEdit>(F, "ComboEdit1"),
          kxtest::MakeOn<TKxDBDateEdit>(F, "DateEdit1"),     kxtest::MakeOn<TKxDBCalcEdit>(F, "Calc1"),
          kxtest::MakeOn<TKxDBDatePickerEdit>(F, "Picker1"), kxtest::MakeOn<TKxDBDateTimePicker>(F, "DTP1"),
          kxtest::MakeOn<TKxDBRadioPanel>(F, "Radio1"),      kxtest::MakeOn<TKxDBCheckBox>(F, "Check1"),
          kxtest::MakeOn<TKxDBRichEdit>(F, "Rich1"),         kxtest::MakeOn<TKxDBSpinEdit>(F, "Spin1"),
          kxtest::MakeOn<TKxDBProgressBar>(F, "Progress1"),  kxtest::MakeOn<TKxDBSearchEdit>(F, "Search1"),
          kxtest::MakeOn<TKxDBSearchComboBox>(F, "SearchCombo1"), kxtest::MakeOn<TKxDBFindEdit>(F, "Find1"),
          kxtest::MakeOn<TKxDBHTLabel>(F, "Label1"),         kxtest::MakeOn<TKxDBComboBox>(F, "DBCombo1"),
          kxtest::MakeOn<TKxDBStatusLabel>(F, "Status1"),    kxtest::MakeOn<TKxDBNavigator>(F, "Navigator1")};
}

TEST(DBControlsStreamingTest, EveryPublishedPropertySurvivesAFormFile) {
  // The reader creates components from the class names in the stream, so each class placed on the
  // form has to be registered first, the dataset, data source and menu included.
  RegisterClasses({TKxMemoryData::StaticClass(), TDataSource::StaticClass(), TPopupMenu::StaticClass(),
                   TKxDBMaskEdit::StaticClass(), TKxDBComboEdit::StaticClass(), TKxDBDateEdit::StaticClass(),
                   TKxDBCalcEdit::StaticClass(), TKxDBDatePickerEdit::StaticClass(),
                   TKxDBDateTimePicker::StaticClass(), TKxDBRadioPanel::StaticClass(), TKxDBCheckBox::StaticClass(),
                   TKxDBRichEdit::StaticClass(), TKxDBSpinEdit::StaticClass(), TKxDBProgressBar::StaticClass(),
                   TKxDBSearchEdit::StaticClass(), TKxDBSearchComboBox::StaticClass(), TKxDBFindEdit::StaticClass(),
                   TKxDBHTLabel::StaticClass(), TKxDBComboBox::StaticClass(), TKxDBStatusLabel::StaticClass(),
                   TKxDBNavigator::StaticClass()});
  std::unique_ptr<TDBHostForm> F(CreateNewForm<TDBHostForm>(nullptr));
  F->SetName("DBHost");
  auto* Data = kxtest::MakeOn<TKxMemoryData>(F.get(), "Data");
  Data->FieldDefs()->Add("Name", ftString, 30);
  auto* Src = kxtest::MakeOn<TDataSource>(F.get(), "Src");
  Src->SetDataSet(Data);
  auto* Menu = kxtest::MakeOn<TPopupMenu>(F.get(), "Menu");
  (void)Menu;

  std::vector<TControl*> All = MakeAllControls(F.get());
  std::map<String, std::set<String>> Refused;
  for (TControl* C : All) {
    // The general sweep runs before the settings made by hand, so that the values chosen below are
    // the ones that get streamed.
    Refused[C->GetName()] = ChangeEverything(C, F.get());
    // Not each control has these properties, hence the checks. The field name "Name" is the one
    // defined on Data above.
    if (GetPropInfo(C, "DataSource")) SetObjectProp(C, "DataSource", Src);
    if (GetPropInfo(C, "DataField")) SetStrProp(C, "DataField", "Name");
    if (IsPublishedProp(C, "PopupMenu")) SetObjectProp(C, "PopupMenu", Menu);
  }
  auto* Mask1 = static_cast<TKxDBMaskEdit*>(F->FindComponent("Mask1"));
  Mask1->SetEditMask("000;1;_");
  Mask1->OnAcceptNewValue = TKxDBAcceptValueEvent::Bind<&TDBHostForm::Accept>(F.get(), "Accept");
  auto* Picker = static_cast<TKxDBDatePickerEdit*>(F->FindComponent("Picker1"));
  // The sweep merely flips StoreDateFormat from whatever it started as, so it is set outright
  // here. DateFormat is on the Left list and gets its only explicit value on the next line.
  Picker->SetStoreDateFormat(true);
  Picker->SetDateFormat("dd.mm.yyyy");
  auto* Label = static_cast<TKxDBHTLabel*>(F->FindComponent("Label1"));
  Label->SetMask("<b><FIELD=\"Name\"></b>");
  Label->SetAutoSize(false);
  // A reference to another control on the same form, which is streamed as a component name and has
  // to be resolved again once the form is loaded.
  Label->SetFocusControl(Picker);
  Label->OnHyperLinkClick = THyperLinkClick::Bind<&TDBHostForm::Link>(F.get(), "Link");
  auto* Check = static_cast<TKxDBCheckBox*>(F->FindComponent("Check1"));
  Check->OnChanging = TKxDBCheckBoxChangingEvent::Bind<&TDBHostForm::Changing>(F.get(), "Changing");
  auto* Combo = static_cast<TKxDBSearchComboBox*>(F->FindComponent("SearchCombo1"));
  Combo->SetDataResult("Name");
  Combo->SetText("Abc");
  Combo->OnDrawItem = TDrawItemEvent::Bind<&TDBHostForm::DrawItem>(F.get(), "DrawItem");
  Combo->OnMeasureItem = TMeasureItemEvent::Bind<&TDBHostForm::MeasureItem>(F.get(), "MeasureItem");
  for (TControl* C : All) {
    // Both events are assigned through TControl, so the loop covers the whole list, whichever
    // class a control belongs to.
    C->OnEndDock = TEndDragEvent::Bind<&TDBHostForm::EndDock>(F.get(), "EndDock");
    C->OnStartDock = TStartDockEvent::Bind<&TDBHostForm::StartDock>(F.get(), "StartDock");
  }

  // What the published blocks must hold beyond the usual control settings.
  const std::map<String, std::vector<const char*>> Expected{
      {"Mask1", {"AutoSelect", "BorderStyle", "ClickKey", "CharCase", "PasswordChar", "OnAcceptNewValue", "PopupMenu",
                 "OnEndDock", "ClipboardCommands", "DisabledColor", "ImeMode", "Flat", "ParentFlat"}},
      {"ComboEdit1", {"Action", "ButtonFlat", "Glyph", "ImageKind", "ImageIndex", "Images", "NumGlyphs", "ButtonWidth",
                      "HideSelection", "OnButtonClick", "MaxLength", "BeepOnError"}},
      {"DateEdit1", {"BlanksChar", "CalendarHints", "DialogTitle", "GroupIndex", "PopupAlign", "PopupColor",
                     "CalendarStyle", "StartOfWeek", "Weekends", "WeekendColor", "YearDigits", "DirectInput"}},
      {"Calc1", {"Action", "ButtonHint", "ButtonFlat", "DirectInput", "ImageKind", "HideSelection", "PopupAlign"}},
      {"Picker1", {"Action", "AlwaysReturnEditDate", "CalendarAppearance", "Caret", "DateFormat", "DateSeparator",
                   "EnableValidation", "HintColor", "HotTrack", "OEMConvert", "NoDateShortcut", "StoreDateFormat",
                   "OnCheckClick", "OnEnabledChanged", "OnGetValidDateString", "OnKillFocus", "OnSetFocus",
                   "OnParentColorChange", "OnStartDock"}},
      {"Radio1", {"PopupMenu", "OnChange", "OnEndDock", "OnStartDock"}},
      {"Check1", {"DirectEdit", "OnChange", "OnChanging"}},
      {"Rich1", {"Zoom", "UndoLimit", "SelectionBar", "Alignment", "AllowObjects", "LangOptions", "StreamFormat",
                 "StreamMode", "Title", "WordSelection", "PopupMenu", "ImeMode", "OnURLClick", "OnTextNotFound",
                 "OnCloseFindDialog", "OnSaveClipboard", "OnProtectChangeEx", "OnEndDock"}},
      {"Search1", {"Flat", "ParentFlat", "ImeMode", "ImeName", "OEMConvert", "PopupMenu", "OnParentColorChange"}},
      {"SearchCombo1", {"CharCase", "Style", "DropDownCount", "ItemHeight", "MaxLength", "Text", "OnDropDown",
                        "OnCloseUp", "OnDrawItem", "OnMeasureItem", "PopupMenu", "Flat", "ParentFlat"}},
      {"Find1", {"BorderStyle", "Flat", "ParentFlat", "PopupMenu", "OnEndDock", "OnStartDock", "EditMask"}},
      {"Label1", {"Layout", "FocusControl", "PopupMenu", "Transparent", "OnEndDock", "OnStartDock"}},
      {"DBCombo1", {"ImeMode", "ImeName", "ItemHeight", "PopupMenu", "Sorted", "OnChange", "OnDrawItem", "OnDropDown",
                    "OnMeasureItem", "OnEndDock", "OnStartDock"}},
      {"Status1", {"OnGetDataName", "OnGetRecNo", "OnGetRecordCount", "Layout", "ShadowSize", "Alignment", "PopupMenu",
                   "ShadowColor", "ShadowPos", "Transparent", "WordWrap"}},
  };
  for (const auto& [Name, Names] : Expected) {
    TComponent* C = F->FindComponent(Name);
    // An assertion rather than an expectation, since the loop below would use the null pointer.
    ASSERT_NE(C, nullptr) << Name;
    for (const char* P : Names) EXPECT_TRUE(IsPublishedProp(C, P)) << Name << "." << P;
  }
  // Every setting a form file can hold is kept, whether or not this
  // platform acts on it.
  for (const auto& [Name, Names] : Refused) EXPECT_EQ(Names, std::set<String>()) << Name;

  TMemoryStream Bin;
  Bin.WriteComponent(F.get());
  // Writing leaves the position at the end of the stream; without the rewind the reader would find
  // no data.
  Bin.SetPosition(0);
  // A second form receives the data while F stays alive, because All still points to F's controls
  // and their values are the reference for the comparison.
  std::unique_ptr<TDBHostForm> G(CreateNewForm<TDBHostForm>(nullptr));
  Bin.ReadComponent(G.get());
  for (TControl* Was : All) {
    TComponent* Now = G->FindComponent(Was->GetName());
    ASSERT_NE(Now, nullptr) << Was->GetName();
    // Both sides are compared as text. Lookup by control name makes the check independent of the
    // order in which the controls were loaded.
    std::map<String, String> Before = kxtest::PublishedValues(Was), After = kxtest::PublishedValues(Now);
    for (const auto& [Prop, Value] : Before)
      if (!(Was->GetName() == "DateEdit1" && Prop == "MaxLength")) {  // follows the date mask, never stored
        // If a property is absent from After, the index operator yields an empty string, so the
        // loss shows up as a mismatch whenever the original value was not empty.
        EXPECT_EQ(After[Prop], Value) << Was->GetName() << "." << Prop;
      }
  }
}

// Streaming leaves out a value equal to its declared default and relies on the constructor to
// restore it. If the two disagreed, a control set to the declared default would load with the
// constructor's value instead. The controls are therefore checked fresh, without ChangeEverything.
TEST(DBControlsStreamingTest, ConstructorValuesAreTheDeclaredDefaults) {
  std::unique_ptr<TDBHostForm> F(CreateNewForm<TDBHostForm>(nullptr));
  // The two names are exempt from the check. TabOrder, for one, depends on how many controls were
  // placed on the form before, so it has no fixed constructor value.
  kxtest::ExpectConstructorValuesDeclared(MakeAllControls(F.get()), {"TabOrder", "Cursor"});
}

}  // namespace
