/*
 * Makes the standard controls usable from scripts and lets script functions act as their event
 * handlers. RegisterKxInterpreterAdapter adds the enumeration names, then one class after another
 * with its members, and last the event types. An event type is tied to a method of
 * TKxInterpreterStdCtrlsEvent: when a control fires, that method packs the native arguments into
 * Variants, runs the script function through CallScript and copies var arguments back. Shared
 * members are registered on the custom base classes, while each concrete class gets a constructor
 * of its own.
 */
#include "KxInterpreter_StdCtrls.h"

#include "KxInterpreterAdapterKit.internal.h"

namespace kx {

// The base class named here is the same one the header gives to VCL_DECLARE_CLASS; the two have to
// be changed together.
VCL_CLASS_EX(TKxInterpreterStdCtrlsEvent, TKxInterpreterEvent, nullptr, (void)0)

// The rectangle goes as a record value, which script functions do not take:
// the interpreter refuses the call (error 2).
void TKxInterpreterStdCtrlsEvent::HandleDrawItem(TWinControl* Control, Integer Index, TRect Rect,
                                                 TOwnerDrawState State) {
  // The state set travels as its bit pattern in an integer set value; going through uint32_t keeps
  // the bits as they are. Nothing is read back, since none of the arguments is a var argument.
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Control), Index, KxInterpreter_Windows::Rect2Var(Rect),
                         S2V(Integer(uint32_t(State.ToInt())))});
}
// Height goes in as the third argument and is read back from the same slot, so a script that does
// not assign it leaves the control's height unchanged. Args must outlive the call because the new
// value is found there.
void TKxInterpreterStdCtrlsEvent::HandleMeasureItem(TWinControl* Control, Integer Index, Integer& Height) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Control), Index, Height});
  Height = Args.Values[2].AsInteger();
}
void TKxInterpreterStdCtrlsEvent::HandleScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos) {
  // The code goes as a set value holding its ordinal.
  TKxInterpreterArgs Args;
  // For scPosition, the fifth name of the enumeration, the set value holds 4. The position goes in
  // as argument 2, so its index here and in the line that reads it back must stay equal.
  adapt::CallScript(this, Args, {O2V(Sender), S2V(Integer(ScrollCode)), ScrollPos});
  ScrollPos = Args.Values[2].AsInteger();
}

namespace KxInterpreter_StdCtrls {
using namespace adapt;

namespace {

// Opens class T in the registrar and gives it a one-argument Create that makes an owned T. Because
// the class stays open, the member lines after a Creator call are added to T; moving one past the
// next Creator call would attach it to another class.
template <class T>
void Creator(TUnitReg& R) {
  R.Class<T>();
  R.Get("Create", &NewOwned<T>, 1);
}

}  // namespace

// Takes the enumerations first, then classes with their members, then events.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "StdCtrls");
  // A list holds names without values, so a name's place must match the native enumeration:
  // tlCenter is second and stands for 1. Inserting or sorting names would silently change what
  // scripts pass.
  R.Enum({"tlTop", "tlCenter", "tlBottom"});
  R.Enum({"ecNormal", "ecUpperCase", "ecLowerCase"});
  R.Enum({"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  R.Enum({"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
  R.Enum({"odSelected", "odGrayed", "odDisabled", "odChecked", "odFocused"});
  R.Enum({"cbUnchecked", "cbChecked", "cbGrayed"});
  R.Enum({"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"});
  R.Enum({"scLineUp", "scLineDown", "scPageUp", "scPageDown", "scPosition", "scTrack", "scTop",
          "scBottom", "scEndScroll"});
  R.Enum({"sbsNone", "sbsSingle", "sbsSunken"});

  Creator<TGroupBox>(R);
  // Canvas is registered on TCustomLabel alone; TLabel below adds just its own constructor. The
  // edit, memo, combo box and list box pairs follow the same pattern.
  Creator<TCustomLabel>(R);
  R.ReadOnly<&TCustomLabel::Canvas>("Canvas");
  Creator<TLabel>(R);

  Creator<TCustomEdit>(R);
  R.Method<&TCustomEdit::Clear>("Clear");
  R.Method<&TCustomEdit::ClearSelection>("ClearSelection");
  R.Method<&TCustomEdit::CopyToClipboard>("CopyToClipboard");
  R.Method<&TCustomEdit::CutToClipboard>("CutToClipboard");
  R.Method<&TCustomEdit::PasteFromClipboard>("PasteFromClipboard");
  R.Method<&TCustomEdit::SelectAll>("SelectAll");
  R.Get("GetSelTextBuf", &GetSelTextBuf, 2);
  // The script passes a text rather than a buffer, which makes this the same as assigning SelText.
  R.Get("SetSelTextBuf", KX_GET(Self<TCustomEdit>(A)->SetSelText(Arg<String>(A, 0))), 1);
  R.Prop<&TCustomEdit::GetModified, &TCustomEdit::SetModified>("Modified");
  R.Prop<&TCustomEdit::GetSelLength, &TCustomEdit::SetSelLength>("SelLength");
  R.Prop<&TCustomEdit::GetSelStart, &TCustomEdit::SetSelStart>("SelStart");
  R.Prop<&TCustomEdit::GetSelText, &TCustomEdit::SetSelText>("SelText");
  Creator<TEdit>(R);

  Creator<TCustomMemo>(R);
  R.Prop<&TCustomMemo::GetLines, &TCustomMemo::SetLines>("Lines");
  Creator<TMemo>(R);

  Creator<TCustomComboBox>(R);
  R.Method<&TCustomComboBox::Clear>("Clear");
  // SelectAll and the three selection properties of the combo box use TCustomEdit's members, so a
  // change to those members also reaches combo boxes.
  R.Method<&TCustomEdit::SelectAll>("SelectAll");
  R.ReadOnly<&TCustomControl::Canvas>("Canvas");
  R.Prop<&TCustomComboBox::GetDroppedDown, &TCustomComboBox::SetDroppedDown>("DroppedDown");
  R.Prop<&TCustomComboBox::GetItems, &TCustomComboBox::SetItems>("Items");
  R.Prop<&TCustomComboBox::GetItemIndex, &TCustomComboBox::SetItemIndex>("ItemIndex");
  R.Prop<&TCustomEdit::GetSelLength, &TCustomEdit::SetSelLength>("SelLength");
  R.Prop<&TCustomEdit::GetSelStart, &TCustomEdit::SetSelStart>("SelStart");
  R.Prop<&TCustomEdit::GetSelText, &TCustomEdit::SetSelText>("SelText");
  Creator<TComboBox>(R);

  Creator<TButton>(R);
  R.Method<&TButton::Click>("Click");
  Creator<TCustomCheckBox>(R);
  Creator<TCheckBox>(R);
  Creator<TRadioButton>(R);

  Creator<TCustomListBox>(R);
  R.Method<&TCustomListBox::Clear>("Clear");
  R.Method<&TCustomListBox::ItemAtPos>("ItemAtPos");
  R.Method<&TCustomListBox::ItemRect>("ItemRect");
  R.ReadOnly<&TCustomControl::Canvas>("Canvas");
  R.ReadOnly<&TCustomListBox::SelCount>("SelCount");
  R.Prop<&TCustomListBox::GetItems, &TCustomListBox::SetItems>("Items");
  R.Prop<&TCustomListBox::GetItemIndex, &TCustomListBox::SetItemIndex>("ItemIndex");
  R.Prop<&TCustomListBox::GetTopIndex, &TCustomListBox::SetTopIndex>("TopIndex");
  // Selected takes its index in parentheses (a plain member with one argument).
  R.Method<&TCustomListBox::GetSelected>("Selected");
  // The index is argument 0, as in the getter, and the new state arrives separately in V.
  R.Set("Selected", KX_SET(Self<TCustomListBox>(A)->SetSelected(Arg<Integer>(A, 0), V.AsBoolean())), 1, {varNull});
  Creator<TListBox>(R);

  Creator<TScrollBar>(R);
  R.Method<&TScrollBar::SetParams>("SetParams");
  Creator<TCustomStaticText>(R);
  Creator<TStaticText>(R);

  // The template arguments tie the native event type to its handler, whose parameter list has to
  // match; the string is the type name scripts are matched against.
  R.Event<TDrawItemEvent, &TKxInterpreterStdCtrlsEvent::HandleDrawItem>("TDrawItemEvent");
  R.Event<TMeasureItemEvent, &TKxInterpreterStdCtrlsEvent::HandleMeasureItem>("TMeasureItemEvent");
  R.Event<TScrollEvent, &TKxInterpreterStdCtrlsEvent::HandleScroll>("TScrollEvent");

  // The framework gets the same classes that were opened above, custom base classes included.
  RegisterClasses({TGroupBox::StaticClass(), TCustomLabel::StaticClass(), TLabel::StaticClass(),
                   TCustomEdit::StaticClass(), TEdit::StaticClass(), TCustomMemo::StaticClass(),
                   TMemo::StaticClass(), TCustomComboBox::StaticClass(), TComboBox::StaticClass(),
                   TButton::StaticClass(), TCustomCheckBox::StaticClass(), TCheckBox::StaticClass(),
                   TRadioButton::StaticClass(), TCustomListBox::StaticClass(), TListBox::StaticClass(),
                   TScrollBar::StaticClass(), TCustomStaticText::StaticClass(), TStaticText::StaticClass()});
}

}  // namespace KxInterpreter_StdCtrls
}  // namespace kx
