/*
 * A modal dialog that edits the types and values of query parameters. EditQueryParams builds the
 * form, and Edit fills the lists and shows it. Choosing a name loads that parameter into the
 * controls; a new type is written at once, a value when its edit is left or OK is pressed. All
 * writing goes straight into the caller's TParams. FInChange marks check box changes made by code,
 * and FInCheck keeps the value check from entering itself when it moves the focus.
 */
#include "KxDBQueryParamsForm.h"

#include <cmath>
#include <memory>

#include "KxDBUtils.h"
#include "KxDataConst.h"
#include "vcl/StdCtrls.h"

namespace kx {

const std::vector<String>& KxQueryParamTypeNames() {
  static const std::vector<String> Names = [] {
    std::vector<String> V;
    Integer Pos = 1;
    const String& All = RsDataTypes;
    while (Pos <= Integer(All.size())) V.push_back(ExtractFieldNameEx(All, Pos));
    // A closing semicolon stands for one more, empty name, which the loop does not reach: "A;B;"
    // gives A and B there and the empty third here.
    if (!All.empty() && All.back() == ';') V.push_back(String());
    // The index is the TFieldType ordinal. Padding up to ftFMTBcd lets ParamListChange index by
    // type without a range test.
    V.resize(size_t(ftFMTBcd) + 1);
    return V;
  }();
  return Names;
}

namespace {

TFieldType TypeOfName(const String& Name) {
  const auto& Names = KxQueryParamTypeNames();
  // Unnamed types are skipped, so an empty combo text gives ftUnknown and not the first type
  // without a name.
  for (size_t I = 0; I < Names.size(); ++I)
    if (!Names[I].empty() && Names[I] == Name) return TFieldType(I);
  return ftUnknown;
}

template <class T>
T* Make(TKxQueryParamsDialog* Form, TWinControl* Parent, const char* Name, Integer L, Integer T_, Integer W, Integer H) {
  auto* C = new T(Form);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(L, T_, W, H);
  return C;
}

// The typed text as the value the parameter's type holds; a text the type
// does not accept raises the conversion error.
Variant TextForType(TFieldType T, const String& Text) {
  switch (T) {
    // Numbers, dates and booleans are trimmed, text is not: " 42 " becomes 42 for an integer but
    // keeps its blanks for a string.
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return StrToInt(Trim(Text));
    case ftLargeint: return static_cast<long long>(StrToInt64(Trim(Text)));
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return StrToFloat(Trim(Text));
    case ftDate: return VarFromDateTime(StrToDate(Trim(Text)));
    case ftTime: return VarFromDateTime(StrToTime(Trim(Text)));
    case ftDateTime: case ftTimeStamp: return VarFromDateTime(StrToDateTime(Trim(Text)));
    case ftBoolean: return StrToBool(Trim(Text));
    default: return Text;
  }
}

}  // namespace

VCL_CLASS_EX(TKxQueryParamsDialog, TKxForm, nullptr, (void)0)

TKxQueryParamsDialog::TKxQueryParamsDialog(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("KxQueryParamsDialog");
  SetBounds(210, 119, GetWidth(), GetHeight());
  // The client size is set before the controls are made, because anchors keep the distances found
  // at that time: the group ends at 9+328 = 337, 17 short of the right edge.
  SetClientWidth(354);
  SetClientHeight(179);
  SetCaption("Query parameters");
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  const TAnchors All{akLeft, akTop, akRight, akBottom}, TopRight{akTop, akRight};
  auto* Group = Make<TGroupBox>(this, this, "GroupBox1", 9, 3, 328, 109);
  Group->SetCaption("Define Parameters");
  Group->SetAnchors(All);
  ParamList = Make<TListBox>(this, Group, "ParamList", 8, 36, 113, 59);
  // Sorted, so a row's index is not the parameter's index; SelectedParam goes by name for that
  // reason.
  ParamList->SetSorted(true);
  ParamList->SetAnchors(All);
  ParamList->OnClick = TNotifyEvent([this](TObject* S) { ParamListChange(S); });
  TypeList = Make<TComboBox>(this, Group, "TypeList", 200, 36, 121, 21);
  TypeList->SetStyle(csDropDownList);
  TypeList->SetSorted(true);
  TypeList->SetAnchors(TopRight);
  TypeList->OnChange = TNotifyEvent([this](TObject* S) { TypeListChange(S); });
  ParamValue = Make<TEdit>(this, Group, "ParamValue", 200, 62, 121, 21);
  ParamValue->SetAnchors(TopRight);
  ParamValue->OnExit = TNotifyEvent([this](TObject* S) { ParamValueExit(S); });
  auto AddLabel = [&](const char* Name, const char* Caption, Integer L, Integer T, TWinControl* Focus, TAnchors A) {
    auto* Lbl = Make<TLabel>(this, Group, Name, L, T, 80, 13);
    Lbl->SetCaption(Caption);
    Lbl->SetFocusControl(Focus);
    Lbl->SetAnchors(A);
  };
  AddLabel("Label1", "&Parameter name:", 8, 20, ParamList, TAnchors{akLeft, akTop});
  AddLabel("Label3", "&Data type:", 135, 40, TypeList, TopRight);
  AddLabel("Label2", "&Value:", 135, 66, ParamValue, TopRight);
  // Under the value edit, inside the group: placed below the group it would
  // lie under the Cancel button.
  NullValue = Make<TCheckBox>(this, Group, "NullValue", 200, 86, 82, 17);
  NullValue->SetCaption("&Null Value");
  NullValue->SetAnchors(TopRight);
  NullValue->OnClick = TNotifyEvent([this](TObject* S) { NullValueClick(S); });
  OkBtn = Make<TButton>(this, this, "OkBtn", 46, 119, 75, 25);
  OkBtn->SetCaption("OK");
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  OkBtn->SetAnchors(TAnchors{akLeft, akBottom});
  OkBtn->OnClick = TNotifyEvent([this](TObject* S) { OkBtnClick(S); });
  CancelBtn = Make<TButton>(this, this, "CancelBtn", 139, 119, 75, 25);
  CancelBtn->SetCaption("Cancel");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetAnchors(TAnchors{akLeft, akBottom});
  HelpBtn = Make<TButton>(this, this, "HelpBtn", 262, 119, 75, 25);
  HelpBtn->SetCaption("&Help");
  HelpBtn->SetAnchors(TAnchors{akRight, akBottom});
  HelpBtn->OnClick = TNotifyEvent([this](TObject* S) { HelpBtnClick(S); });
  SetActiveControl(ParamList);
}

TParam* TKxQueryParamsDialog::SelectedParam() const {
  Integer I = ParamList->GetItemIndex();
  return I < 0 ? nullptr : FParams->ParamByName(ParamList->Items()->Strings(I));
}

bool TKxQueryParamsDialog::Edit(TParams* Params) {
  FParams = Params;
  for (const String& Name : KxQueryParamTypeNames())
    if (!Name.empty()) TypeList->Items()->Add(Name);
  if (Params->Count() > 0) {
    for (Integer I = 0; I < Params->Count(); ++I) {
      const String Name = Params->Items(I)->GetName();
      // A parameter name that occurs more than once is listed once.
      if (ParamList->Items()->IndexOf(Name) < 0) ParamList->Items()->Add(Name);
    }
    ParamList->SetItemIndex(0);
    // Called directly, as selecting a row from code is not a click.
    ParamListChange(this);
    SetActiveControl(OkBtn);
  } else {
    // With no parameters there is nothing to edit; OkBtnClick later reads the disabled type list
    // as the sign of this case.
    ParamValue->SetEnabled(false);
    NullValue->SetEnabled(false);
    TypeList->SetEnabled(false);
    ParamList->SetEnabled(false);
  }
  return ShowModal() == mrOk;
}

void TKxQueryParamsDialog::ParamListChange(TObject*) {
  TParam* P = SelectedParam();
  if (!P) return;
  // Ticking the box below would otherwise run NullValueClick and change the parameter just being
  // shown. The guard object resets the flag even when an exception leaves the method.
  FInChange = true;
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } Done{FInChange};
  const String& TypeName = KxQueryParamTypeNames()[size_t(P->GetDataType())];
  if (!TypeName.empty()) {
    TypeList->SetItemIndex(TypeList->Items()->IndexOf(TypeName));
    ParamValue->SetText(P->Bound() ? P->AsString() : String());
  } else {
    TypeList->SetItemIndex(-1);
    ParamValue->SetText(String());
  }
  NullValue->SetChecked(P->IsNull());
}

void TKxQueryParamsDialog::TypeListChange(TObject*) {
  TParam* P = SelectedParam();
  if (!P) return;
  P->SetDataType(TypeOfName(TypeList->GetText()));
  // The old text may not fit the new type, so it is dropped.
  ParamValue->SetText(String());
  FInChange = true;
  NullValue->SetChecked(P->IsNull());
  FInChange = false;
}

void TKxQueryParamsDialog::Unbind(TParam* P) {
  // The order matters. Assigning a value, here 1, ends the null state but also marks the parameter
  // bound and may affect its type, so the type and the unbound state are set afterwards.
  P->SetAsVariant(1);
  P->SetDataType(TypeOfName(TypeList->GetText()));
  P->SetBound(false);
}

void TKxQueryParamsDialog::CheckValue(TParam* P) {
  try {
    const TFieldType T = P->GetDataType();
    const String Text = ParamValue->GetText();
    if ((T == ftDate || T == ftTime || T == ftDateTime) && SameText(Text, "Now")) {
      // Stored as a date and time value, not as text: the parameter keeps its
      // type and the seconds' fraction.
      const TDateTime N = Now();
      // A date-time counts days, with the time as the fraction: 45000.75 splits into the date
      // 45000 and the time 0.75, which is 18:00.
      if (T == ftDate)
        P->SetAsDate(std::floor(N));
      else if (T == ftTime)
        P->SetAsTime(N - std::floor(N));
      else
        P->SetAsDateTime(N);
    } else {
      P->SetAsVariant(TextForType(T, Text));
    }
  } catch (...) {
    // Takes the user back to the text that failed, then passes the error on so that OkBtnClick can
    // keep the dialog open.
    if (ParamValue->CanFocus()) ParamValue->SetFocus();
    ParamValue->SelectAll();
    throw;
  }
}

void TKxQueryParamsDialog::ParamValueExit(TObject* Sender) {
  // Leaving the edit for Cancel must not raise an error about a value being given up.
  if (FInCheck || (ActiveControl() == CancelBtn && Sender == ParamValue)) return;
  TParam* P = SelectedParam();
  if (!P) return;
  FInCheck = true;
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } Done{FInCheck};
  const String Text = ParamValue->GetText();
  // Typed text wins over a ticked null box.
  if (!Text.empty()) NullValue->SetChecked(false);
  if (TypeList->GetText().empty()) {
    if (TypeList->CanFocus()) TypeList->SetFocus();
    throw EQuillException(RsEInvalidParamFieldType);
  }
  // Three outcomes: text is converted and stored, an empty edit with the box ticked makes the
  // parameter null, and an empty edit without it leaves the parameter unbound.
  if (!Text.empty())
    CheckValue(P);
  else if (NullValue->GetChecked())
    P->Clear();
  else
    Unbind(P);
}

void TKxQueryParamsDialog::NullValueClick(TObject*) {
  if (FInChange) return;
  TParam* P = SelectedParam();
  if (!P) return;
  if (NullValue->GetChecked()) {
    P->Clear();
    ParamValue->SetText(String());
  } else {
    Unbind(P);
  }
}

void TKxQueryParamsDialog::OkBtnClick(TObject* Sender) {
  if (!TypeList->GetEnabled()) return;
  try {
    // Enter presses the default button without moving the focus, so the edit's exit event may not
    // have run yet.
    ParamValueExit(Sender);
  } catch (...) {
    // The button has already given the form its modal result; mrNone takes it back and the dialog
    // stays open.
    SetModalResult(mrNone);
    throw;
  }
}

void TKxQueryParamsDialog::HelpBtnClick(TObject*) { Application->HelpContext(GetHelpContext()); }

bool EditQueryParams(TDataSet* DataSet, TParams* Params, Integer HelpContext) {
  std::unique_ptr<TKxQueryParamsDialog> D(new TKxQueryParamsDialog(Application));
  D->SetHelpContext(HelpContext);
  if (HelpContext == 0) {
    D->HelpBtn->SetVisible(false);
    // Without Help the other two move right by half its width: 75 / 2 = 37, so OK goes from 46 to
    // 83 and Cancel from 139 to 176.
    const Integer Shift = D->HelpBtn->GetWidth() / 2;
    D->OkBtn->SetLeft(D->OkBtn->GetLeft() + Shift);
    D->CancelBtn->SetLeft(D->CancelBtn->GetLeft() + Shift);
  }
  if (DataSet && DataSet->ComponentState().Contains(csDesigning))
    D->SetCaption(Format(RsParamEditor, {DataSet->Owner() ? DataSet->Owner()->GetName() : String(), String("."),
                                         DataSet->GetName()}));
  return D->Edit(Params);
}

}  // namespace kx
