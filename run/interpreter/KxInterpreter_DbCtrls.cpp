/*
 * Registers the data-aware controls with the script interpreter, one class entry after another. A
 * template driven by a bit mask opens each entry and adds the constructor and whichever of the
 * four shared members the control has; the lines that follow add what is particular to it. Because
 * members go to the class opened last, each control's extra lines must directly follow its own
 * template call. At the end the classes are also registered with the framework by name.
 */
#include "KxInterpreter_DbCtrls.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "db/DBCtrls.RichEdit.h"
#include "db/DBCtrls.h"

namespace kx::KxInterpreter_DbCtrls {
using namespace adapt;

namespace {

// One bit for each shared member, combined into the mask that Common takes. The values must stay
// separate powers of two.
enum TCommon : unsigned { cmField = 1, cmDataField = 2, cmDataSource = 4, cmReadOnly = 8 };
constexpr unsigned cmAll = cmField | cmDataField | cmDataSource | cmReadOnly;

// The class entry and the members most data-aware controls share.
template <class T, unsigned Which>
void Common(TUnitReg& R) {
  // Opens the entry, so every registration up to the next Common call lands on T.
  R.Class<T>();
  R.Get("Create", &NewOwned<T>, 1);
  // The tests are made at compile time because a control without the member has no &T::Field to
  // name. A mask with a bit too many fails to compile rather than at run time.
  if constexpr (bool(Which & cmField)) R.ReadOnly<&T::Field>("Field");
  if constexpr (bool(Which & cmDataField)) R.Prop<&T::GetDataField, &T::SetDataField>("DataField");
  if constexpr (bool(Which & cmDataSource)) R.Prop<&T::GetDataSource, &T::SetDataSource>("DataSource");
  if constexpr (bool(Which & cmReadOnly)) R.Prop<&T::GetReadOnly, &T::SetReadOnly>("ReadOnly");
}

// Adds to the entry that is open, so it has to come right after Common for the same T. It serves
// the plain and the rich text memo, which have these members under the same names.
template <class T>
void Memo(TUnitReg& R) {
  R.Get("LoadMemo", KX_GET(Self<T>(A)->LoadMemo()));
  R.Prop<&T::GetAutoDisplay, &T::SetAutoDisplay>("AutoDisplay");
}

// The number of navigator buttons, and so of usable bits in a button set.
constexpr int NavButtons = 10;

}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "DbCtrls");
  Common<TDBEdit, cmAll>(R);
  // The text control only shows its field, so the read-only bit is left out.
  Common<TDBText, cmField | cmDataField | cmDataSource>(R);
  Common<TDBCheckBox, cmAll>(R);
  R.Prop<&TDBCheckBox::GetValueChecked, &TDBCheckBox::SetValueChecked>("ValueChecked");
  R.Prop<&TDBCheckBox::GetValueUnchecked, &TDBCheckBox::SetValueUnchecked>("ValueUnchecked");
  Common<TDBComboBox, cmAll>(R);
  Common<TDBListBox, cmAll>(R);
  Common<TDBRadioGroup, cmAll>(R);
  R.Prop<&TDBRadioGroup::GetValue, &TDBRadioGroup::SetValue>("Value");
  R.Prop<&TDBRadioGroup::GetValues, &TDBRadioGroup::SetValues>("Values");
  Common<TDBMemo, cmAll>(R);
  Memo<TDBMemo>(R);

  Common<TDBImage, cmAll>(R);
  R.Method<&TDBImage::CopyToClipboard>("CopyToClipboard");
  R.Method<&TDBImage::CutToClipboard>("CutToClipboard");
  R.Method<&TDBImage::LoadPicture>("LoadPicture");
  R.Method<&TDBImage::PasteFromClipboard>("PasteFromClipboard");
  R.Prop<&TDBImage::GetPicture, &TDBImage::SetPicture>("Picture");
  R.Prop<&TDBImage::GetAutoDisplay, &TDBImage::SetAutoDisplay>("AutoDisplay");
  R.Prop<&TDBImage::GetBorderStyle, &TDBImage::SetBorderStyle>("BorderStyle");
  R.Prop<&TDBImage::GetCenter, &TDBImage::SetCenter>("Center");
  R.Prop<&TDBImage::GetQuickDraw, &TDBImage::SetQuickDraw>("QuickDraw");
  R.Prop<&TDBImage::GetStretch, &TDBImage::SetStretch>("Stretch");

  // A navigator works on a whole dataset, not on one field, so of the shared members it takes just
  // the data source.
  Common<TDBNavigator, cmDataSource>(R);
  R.Get("SetBounds", KX_GET(Self<TDBNavigator>(A)->SetBounds(Arg<Integer>(A, 0), Arg<Integer>(A, 1),
                                                            Arg<Integer>(A, 2), Arg<Integer>(A, 3))),
        4);
  R.Get("BtnClick", KX_GET(Self<TDBNavigator>(A)->BtnClick(Arg<TNavigateBtn>(A, 0))), 1);
  R.Get("VisibleButtons", KX_GET(V = S2V(Integer(uint32_t(Self<TDBNavigator>(A)->GetVisibleButtons().ToInt())))));
  // Bits past the last button are refused before the control sees them: 1023 sets all ten buttons,
  // while 1024 shifted right by 10 leaves 1 and raises.
  R.Set("VisibleButtons", KX_SET({
          uint32_t Bits = uint32_t(ToSetBits(V));
          if (Bits >> NavButtons) throw EConvertError("Button set " + IntToStr(Integer(Bits)) + " out of range");
          Self<TDBNavigator>(A)->SetVisibleButtons(TButtonSet::FromInt(Bits));
        }));
  R.Prop<&TDBNavigator::GetFlat, &TDBNavigator::SetFlat>("Flat");
  R.Prop<&TDBNavigator::GetHints, &TDBNavigator::SetHints>("Hints");
  R.Prop<&TDBNavigator::GetConfirmDelete, &TDBNavigator::SetConfirmDelete>("ConfirmDelete");

  // With a mask of 0 the template registers the class and its constructor and none of the shared
  // members. The same goes for the lookup combo box below.
  Common<TDBLookupListBox, 0>(R);
  R.ReadOnly<&TDBLookupListBox::SelectedItem>("SelectedItem");
  R.Prop<&TDBLookupListBox::GetBorderStyle, &TDBLookupListBox::SetBorderStyle>("BorderStyle");
  R.Prop<&TDBLookupListBox::GetRowCount, &TDBLookupListBox::SetRowCount>("RowCount");

  Common<TDBLookupComboBox, 0>(R);
  R.Method<&TDBLookupComboBox::CloseUp>("CloseUp");
  R.Method<&TDBLookupComboBox::DropDown>("DropDown");
  R.ReadOnly<&TDBLookupComboBox::ListVisible>("ListVisible");
  R.ReadOnly<&TDBLookupComboBox::Text>("Text");
  R.Prop<&TDBLookupComboBox::GetDropDownAlign, &TDBLookupComboBox::SetDropDownAlign>("DropDownAlign");
  R.Prop<&TDBLookupComboBox::GetDropDownRows, &TDBLookupComboBox::SetDropDownRows>("DropDownRows");
  R.Prop<&TDBLookupComboBox::GetDropDownWidth, &TDBLookupComboBox::SetDropDownWidth>("DropDownWidth");

  Common<TDBRichEdit, cmAll>(R);
  Memo<TDBRichEdit>(R);

  // Makes the classes known to the framework by name, which is how streamed forms find the class
  // of a control. A control added above needs its place in this list as well.
  RegisterClasses({TDBEdit::StaticClass(), TDBText::StaticClass(), TDBCheckBox::StaticClass(),
                   TDBComboBox::StaticClass(), TDBListBox::StaticClass(), TDBRadioGroup::StaticClass(),
                   TDBMemo::StaticClass(), TDBImage::StaticClass(), TDBNavigator::StaticClass(),
                   TDBLookupListBox::StaticClass(), TDBLookupComboBox::StaticClass(), TDBRichEdit::StaticClass()});
}

}  // namespace kx::KxInterpreter_DbCtrls
