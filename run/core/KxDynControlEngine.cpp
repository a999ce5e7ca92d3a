/*
 * Creates controls by kind name, so a dialog can be built without naming the classes behind its
 * controls. An engine keeps a table of kinds and classes, filled by RegisterControls on first use;
 * CreateControl looks the class up, and CreateControlClass makes the control, names and parents it
 * and lets it set its defaults. The plain engine's creating methods then set captions, items or
 * handlers through the interfaces the classes publish, so a class registered in place of another
 * has to serve those interfaces too. One shared default engine lives from its first request to the
 * unit's finalization.
 */
#include "KxDynControlEngine.h"

#include <algorithm>
#include <memory>

#include "SysUtils.h"
#include "TypInfo.h"
#include "Units.h"
#include "vcl/Menus.h"

namespace kx {

const String RsEIntfCastError = "The control does not support the requested interface";
// The class name comes first and the control kind second; the Format calls below pass them in that
// order.
const String RsEUnsupportedControlClass = "The control class %s cannot serve for the control kind \"%s\"";
const String RsEUnregisteredControlType = "No control class is registered for the control kind \"%s\"";

VCL_ENUM(TKxDynControlFileNameDialogKind, fdkOpen, fdkOpenPicture, fdkSave, fdkSavePicture)
VCL_ENUM(TSelectDirOpt, sdAllowCreate, sdPerformCreate, sdPrompt)

const TGUID IKxDynControlCommon::IID = TGUID::FromString("{A18BD96B-C06B-4984-B088-1649EB190BF1}");
// Supports finds an interface by its id, so no two interfaces may share one.
const TGUID IKxDynControlData::IID = TGUID::FromString("{3F2E2461-B8F1-42F8-B55E-A1ECA247DA8A}");
const TGUID IKxDynControlItems::IID = TGUID::FromString("{742897F8-90CF-4079-9F02-CC6A92693D16}");
const TGUID IKxDynControlReadOnlyFlag::IID = TGUID::FromString("{14280C90-08B4-4B71-9412-70B4CA7F0D67}");
const TGUID IKxDynControlEditSettings::IID = TGUID::FromString("{93F38065-5A7A-4066-A91C-A9C51EF915DC}");
const TGUID IKxDynControlPushButton::IID = TGUID::FromString("{FCA585F6-18FF-4E27-BF67-B92FDDA176CE}");
const TGUID IKxDynControlEditButton::IID = TGUID::FromString("{9D308E4C-1344-43ED-A497-7BAA624EEC9A}");
const TGUID IKxDynControlFileDialogSettings::IID = TGUID::FromString("{5AD408E9-4704-4A68-BE57-ED46E9E411E0}");
const TGUID IKxDynControlFolderDialogSettings::IID = TGUID::FromString("{3BE165CA-7EF9-49FC-8D4B-E06E9E212C0C}");
const TGUID IKxDynControlMemoSettings::IID = TGUID::FromString("{37523007-91AA-4EA7-B235-21B344FD2887}");
const TGUID IKxDynControlColumnCount::IID = TGUID::FromString("{77A0EC4D-DB52-4698-8693-BEC597860511}");
const TGUID IKxDynControlDoubleClick::IID = TGUID::FromString("{DD229289-DC5C-4DC4-A726-7A37AB7E2301}");
const TGUID IKxDynControlFreeEntry::IID = TGUID::FromString("{263F3CC5-1037-4AE2-8E89-9FBBE1DA62EF}");
const TGUID IKxDynControlPicture::IID = TGUID::FromString("{2A7D3698-2AF6-4DA3-966C-12F237F8DA15}");
const TGUID IKxDynControlDateSettings::IID = TGUID::FromString("{F0C6D8E8-CBDA-4ED6-83A8-11DCADCF1AE4}");
const TGUID IKxDynControlTimeSettings::IID = TGUID::FromString("{B26D1A15-3D24-43CD-A29F-B3A0CAF0147F}");
const TGUID IKxDynControlActionLink::IID = TGUID::FromString("{223C3362-8453-44BF-B310-AEAAD8B5F2DB}");
const TGUID IKxDynControlCheckBox::IID = TGUID::FromString("{ED344494-FE31-46BD-8632-364F20027B33}");
const TGUID IKxDynControlTreeView::IID = TGUID::FromString("{5268C60E-A2A8-4150-A2FF-AFE1774C3D2A}");
const TGUID IKxDynControlTabControl::IID = TGUID::FromString("{B6CA5DBA-5134-4432-989E-9BA76B3AD6DB}");
const TGUID IKxDynControlPageControl::IID = TGUID::FromString("{DE4F33F9-06E6-42C4-B439-079454505A99}");
const TGUID IKxDynControlFocusLink::IID = TGUID::FromString("{0250AB58-2460-4B6B-A9D3-226C1CB6AB93}");
const TGUID IKxDynControlPanelBorder::IID = TGUID::FromString("{16A44D5D-535E-4DED-A238-AD754AC90F47}");
const TGUID IKxDynControlAutoSize::IID = TGUID::FromString("{16E40838-B1B0-4E68-9C01-249432369979}");
const TGUID IKxDynControlBevelBorder::IID = TGUID::FromString("{7C6C68DB-BF97-4850-9AB1-047156B3820B}");
const TGUID IKxDynControlRTTIInspectorControl::IID = TGUID::FromString("{4B8E2F06-93D1-4C7A-A5E8-6F0B3D91C2A4}");

// Reads a loosely typed value as a flag. Null and Empty are false, a number is true unless it is
// 0, and a string is true when it is one of four words or a number other than 0. A value of a type
// not handled here gives false.
bool KxDynControlVariantToBoolean(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) return false;
  if (VarIsType(Value, varBoolean)) return Value.AsBoolean();
  if (VarIsNumeric(Value)) return Value.AsDouble() != 0;
  if (!VarIsStr(Value)) return false;
  // Spaces around the text and its case do not matter: " yes " is true.
  String S = Trim(VarToStr(Value));
  for (const char* T : {"TRUE", "T", "YES", "Y"})
    if (SameText(S, T)) return true;
  Extended Number = 0;
  // Text that is not a number ends as false, without an exception: "-1" gives true, "0" and "abc"
  // give false.
  return TryStrToFloat(S, Number) && Number != 0;
}

// ---------------------------------------------------------------------------
// TKxCustomDynControlEngine
// ---------------------------------------------------------------------------
VCL_CLASS(TKxCustomDynControlEngine, TPersistent)

void TKxCustomDynControlEngine::EnsureControlsRegistered() {
  if (FControlsRegistered) return;
  // Set before the call, because RegisterControls goes through RegisterControlType, which calls
  // this method again; with the flag still false the two would call each other without end.
  FControlsRegistered = true;
  RegisterControls();
}

// Kinds are compared without regard to case, so "edit" and "Edit" share one entry. The result is
// -1 for an unknown kind.
Integer TKxCustomDynControlEngine::IndexOfType(const TKxDynControlType& ControlType) const {
  for (size_t I = 0; I < FRegisteredControlTypes.size(); ++I)
    if (SameText(FRegisteredControlTypes[I].first, ControlType)) return Integer(I);
  return -1;
}

// Lets a new control set its own defaults. A control without the common interface is left as it
// is, which matters for classes given straight to CreateControlClass, where that interface is not
// demanded.
void TKxCustomDynControlEngine::AfterCreateControl(TControl* AControl) {
  IKxDynControlCommon* Common = nullptr;
  if (Supports(AControl, Common) && Common) Common->ControlSetDefaultProperties();
}

bool TKxCustomDynControlEngine::IsControlTypeValid(const TKxDynControlType& ControlType, TClass ControlClass) {
  // A null class fails at the first test, before it is dereferenced. The kind takes no part in the
  // check, so a class is accepted or refused alike for every kind.
  return ControlClass && ControlClass->InheritsFrom(TControl::StaticClass()) &&
         Supports(ControlClass, IKxDynControlCommon::IID);
}

void TKxCustomDynControlEngine::RegisterControlType(const TKxDynControlType& ControlType, TClass ControlClass) {
  // The engine's own classes go in first. Were they registered after the caller's class, they
  // would replace it, since the last registration of a kind wins.
  EnsureControlsRegistered();
  if (!IsControlTypeValid(ControlType, ControlClass))
    throw EQuillException(Format(RsEUnsupportedControlClass,
                                 {ControlClass ? ControlClass->Name : String("(none)"), ControlType}));
  Integer I = IndexOfType(ControlType);
  // A known kind keeps its place in the table and gets the new class. Controls already created
  // keep the class they were made from.
  if (I >= 0)
    FRegisteredControlTypes[size_t(I)].second = ControlClass;
  else
    FRegisteredControlTypes.emplace_back(ControlType, ControlClass);
}

// An unknown kind gives null here, while CreateControl raises for it, so a caller can use this
// method to ask whether a kind is served.
TClass TKxCustomDynControlEngine::GetControlClass(const TKxDynControlType& ControlType) {
  EnsureControlsRegistered();
  Integer I = IndexOfType(ControlType);
  return I < 0 ? nullptr : FRegisteredControlTypes[size_t(I)].second;
}

std::vector<TKxDynControlType> TKxCustomDynControlEngine::GetRegisteredControlTypes() {
  EnsureControlsRegistered();
  // The names are copied in the order in which the kinds were first registered, so the caller's
  // list does not follow later registrations.
  std::vector<TKxDynControlType> R;
  for (auto& E : FRegisteredControlTypes) R.push_back(E.first);
  return R;
}

TControl* TKxCustomDynControlEngine::CreateControl(const TKxDynControlType& ControlType, TComponent* Owner,
                                                   TWinControl* ParentControl, const String& ControlName) {
  TClass C = GetControlClass(ControlType);
  // Raised before anything is created, so a missing registration leaves no half-made control
  // behind.
  if (!C) throw EQuillException(Format(RsEUnregisteredControlType, {ControlType}));
  return CreateControlClass(C, Owner, ParentControl, ControlName);
}

TControl* TKxCustomDynControlEngine::CreateControlClass(TClass ControlClass, TComponent* Owner,
                                                        TWinControl* ParentControl, const String& ControlName) {
  // Only descent from TControl is required here, less than what registration demands; it is what
  // makes the static_cast below valid.
  if (!ControlClass || !ControlClass->InheritsFrom(TControl::StaticClass()))
    throw EQuillException(Format(RsEUnsupportedControlClass,
                                 {ControlClass ? ControlClass->Name : String("(none)"), String()}));
  auto* Control = static_cast<TControl*>(ControlClass->CreateComponent(Owner));
  // Until the control is set up, nobody but this routine holds an unowned one.
  std::unique_ptr<TControl> Guard(Owner ? nullptr : Control);
  // An empty name is not set, so several unnamed controls can share one owner without a clash of
  // names.
  if (!ControlName.empty()) Control->SetName(ControlName);
  if (ParentControl) Control->SetParent(ParentControl);
  // The defaults are applied after name and parent are set but before the caller gets the control,
  // so the captions and other settings made by the creating methods come later and win over them.
  AfterCreateControl(Control);
  // From here on the caller holds an unowned control and has to free it. With an Owner the guard
  // was empty from the start, because the owner frees the control, even after an exception above.
  Guard.release();
  return Control;
}

// ---------------------------------------------------------------------------
// TKxDynControlEngine
// ---------------------------------------------------------------------------
VCL_CLASS(TKxDynControlEngine, TKxCustomDynControlEngine)

void TKxDynControlEngine::RegisterControls() {
  // These calls come back through EnsureControlsRegistered, which returns at once because its flag
  // is already set. A kind left out here makes CreateControl raise until a class is registered for
  // it.
  RegisterControlType(kxctLabel, TKxDynControlVCLLabel::StaticClass());
  RegisterControlType(kxctStaticText, TKxDynControlVCLStaticText::StaticClass());
  RegisterControlType(kxctPanel, TKxDynControlVCLPanel::StaticClass());
  RegisterControlType(kxctEdit, TKxDynControlVCLEdit::StaticClass());
  RegisterControlType(kxctCheckBox, TKxDynControlVCLCheckBox::StaticClass());
  RegisterControlType(kxctComboBox, TKxDynControlVCLComboBox::StaticClass());
  RegisterControlType(kxctListBox, TKxDynControlVCLListBox::StaticClass());
  RegisterControlType(kxctTreeView, TKxDynControlVCLTreeView::StaticClass());
  RegisterControlType(kxctPageControl, TKxDynControlVCLPageControl::StaticClass());
  RegisterControlType(kxctButton, TKxDynControlVCLButton::StaticClass());
  RegisterControlType(kxctMemo, TKxDynControlVCLMemo::StaticClass());
  RegisterControlType(kxctGroupBox, TKxDynControlVCLGroupBox::StaticClass());
}

TControl* TKxDynControlEngine::CreateLabelControl(TComponent* AOwner, TWinControl* AParentControl,
                                                  const String& AControlName, const String& ACaption,
                                                  TWinControl* AFocusControl) {
  // The result is a plain TControl because a label has no window of its own, unlike the controls
  // of the methods below that return TWinControl.
  TControl* C = CreateControl(kxctLabel, AOwner, AParentControl, AControlName);
  IntfCast<IKxDynControlCommon>(C)->ControlSetCaption(ACaption);
  // The focus link is asked for only when there is a control to link, so a label class without
  // that interface serves as long as no focus control is given.
  if (AFocusControl) IntfCast<IKxDynControlFocusLink>(C)->ControlSetFocusControl(AFocusControl);
  return C;
}

TWinControl* TKxDynControlEngine::CreateStaticTextControl(TComponent* AOwner, TWinControl* AParentControl,
                                                          const String& AControlName, const String& ACaption) {
  // The cast means that a class registered for this kind has to descend from TWinControl, although
  // registration itself checks only for TControl.
  auto* C = As<TWinControl>(CreateControl(kxctStaticText, AOwner, AParentControl, AControlName));
  IntfCast<IKxDynControlCommon>(C)->ControlSetCaption(ACaption);
  return C;
}

TWinControl* TKxDynControlEngine::CreatePanelControl(TComponent* AOwner, TWinControl* AParentControl,
                                                     const String& AControlName, const String& ACaption,
                                                     TAlign AAlign) {
  auto* C = As<TWinControl>(CreateControl(kxctPanel, AOwner, AParentControl, AControlName));
  IntfCast<IKxDynControlCommon>(C)->ControlSetCaption(ACaption);
  // The alignment is set on the control itself, not through an interface, so it works for any
  // windowed class registered as the panel.
  C->SetAlign(AAlign);
  return C;
}

TWinControl* TKxDynControlEngine::CreateEditControl(TComponent* AOwner, TWinControl* AParentControl,
                                                    const String& AControlName) {
  return As<TWinControl>(CreateControl(kxctEdit, AOwner, AParentControl, AControlName));
}

TWinControl* TKxDynControlEngine::CreateCheckboxControl(TComponent* AOwner, TWinControl* AParentControl,
                                                        const String& AControlName, const String& ACaption) {
  auto* C = As<TWinControl>(CreateControl(kxctCheckBox, AOwner, AParentControl, AControlName));
  IntfCast<IKxDynControlCommon>(C)->ControlSetCaption(ACaption);
  return C;
}

TWinControl* TKxDynControlEngine::CreateComboBoxControl(TComponent* AOwner, TWinControl* AParentControl,
                                                        const String& AControlName, TStrings* AItems) {
  auto* C = As<TWinControl>(CreateControl(kxctComboBox, AOwner, AParentControl, AControlName));
  // A null list leaves the control's items untouched and does not ask for the items interface.
  if (AItems) IntfCast<IKxDynControlItems>(C)->ControlSetItems(AItems);
  return C;
}

TWinControl* TKxDynControlEngine::CreateListBoxControl(TComponent* AOwner, TWinControl* AParentControl,
                                                       const String& AControlName, TStrings* AItems) {
  auto* C = As<TWinControl>(CreateControl(kxctListBox, AOwner, AParentControl, AControlName));
  if (AItems) IntfCast<IKxDynControlItems>(C)->ControlSetItems(AItems);
  return C;
}

TWinControl* TKxDynControlEngine::CreateTreeViewControl(TComponent* AOwner, TWinControl* AParentControl,
                                                        const String& AControlName) {
  return As<TWinControl>(CreateControl(kxctTreeView, AOwner, AParentControl, AControlName));
}

TWinControl* TKxDynControlEngine::CreatePageControl(TComponent* AOwner, TWinControl* AParentControl,
                                                    const String& AControlName, TStrings* APages) {
  auto* C = As<TWinControl>(CreateControl(kxctPageControl, AOwner, AParentControl, AControlName));
  // The tab interface is fetched once and only when pages are given; without them the control
  // starts with no pages.
  if (APages) {
    auto* Tabs = IntfCast<IKxDynControlTabControl>(C);
    // Pages are added in the order of the list, so entry 0 becomes the first page and
    // ControlGetPageByIndex follows the same numbering.
    for (Integer I = 0; I < APages->Count(); ++I) Tabs->ControlCreateTab(APages->Get(I));
  }
  return C;
}

TButton* TKxDynControlEngine::CreateButtonControl(TComponent* AOwner, TWinControl* AParentControl,
                                                  const String& AButtonName, const String& ACaption,
                                                  const String& AHint, const TNotifyEvent& AOnClick, bool ADefault,
                                                  bool ACancel) {
  // A class registered for buttons has to descend from TButton, since the method returns one; the
  // plain engine's own class does so through TBitBtn.
  auto* C = As<TButton>(CreateControl(kxctButton, AOwner, AParentControl, AButtonName));
  auto* Common = IntfCast<IKxDynControlCommon>(C);
  Common->ControlSetCaption(ACaption);
  Common->ControlSetHint(AHint);
  Common->ControlSetOnClick(AOnClick);
  auto* Push = IntfCast<IKxDynControlPushButton>(C);
  // Both flags are written even when false, so they override whatever the control's defaults
  // chose.
  Push->ControlSetDefault(ADefault);
  Push->ControlSetCancel(ACancel);
  return C;
}

TCustomForm* TKxDynControlEngine::CreateDialogForm(const String& ACaption, const String& AHint) {
  // The form is created without an owner, so no component frees it; that is left to whoever asked
  // for the form.
  TForm* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption(ACaption);
  Form->SetHint(AHint);
  Form->SetBorderStyle(bsDialog);
  Form->SetPosition(poScreenCenter);
  return Form;
}

// Puts a label and an optional control on a borderless panel and fits the panel around them. The
// control keeps its size but moves to the panel as its new parent; its owner does not change. An
// ALabelWidth of 0 or less means the label's own width.
TWinControl* TKxDynControlEngine::CreateLabelledPanel(TComponent* AOwner, TWinControl* AParentControl,
                                                      const String& AControlName, const String& ACaption,
                                                      TWinControl* AFocusControl, bool ALabelOnTop,
                                                      Integer ALabelWidth) {
  // The panel gets no caption of its own, as that would be drawn behind the label.
  TWinControl* Panel = CreatePanelControl(AOwner, AParentControl, AControlName, "", alNone);
  auto* Border = IntfCast<IKxDynControlPanelBorder>(Panel);
  Border->ControlSetBevelInner(bvNone);
  Border->ControlSetBevelOuter(bvNone);
  TControl* Label = CreateLabelControl(AOwner, Panel, "", ACaption, AFocusControl);
  // The size is read before the control changes its parent, and the layout below works from these
  // values. Without a control both are 0, and the panel is fitted to the label alone.
  Integer ControlWidth = AFocusControl ? AFocusControl->Width() : 0;
  Integer ControlHeight = AFocusControl ? AFocusControl->Height() : 0;
  if (ALabelOnTop) {
    Label->SetBounds(0, 0, ALabelWidth > 0 ? ALabelWidth : Label->Width(), Label->Height());
    // One pixel separates label and control. With a label 60 by 13 and a control 100 by 21, the
    // control sits at top 14 and the panel becomes 100 wide and 35 high.
    Integer Top = Label->Height() + 1;
    if (AFocusControl) {
      AFocusControl->SetParent(Panel);
      AFocusControl->SetBounds(0, Top, ControlWidth, ControlHeight);
    }
    Panel->SetBounds(Panel->Left(), Panel->Top(), std::max(Label->Width(), ControlWidth), Top + ControlHeight);
  } else {
    Integer LabelWidth = ALabelWidth > 0 ? ALabelWidth : Label->Width();
    // The taller of the two gives the row its height, and the other is centred in it. With a label
    // 60 by 13 and a control 100 by 21, the row is 21 high and the label's top is (21 - 13) / 2 =
    // 4.
    Integer Height = std::max(Label->Height(), ControlHeight);
    Label->SetBounds(0, (Height - Label->Height()) / 2, LabelWidth, Label->Height());
    // Five pixels separate the two: a label 60 wide puts the control at 65, and a control 100 wide
    // then makes the panel 165 wide. The gap stays in the panel's width even without a control.
    Integer Left = LabelWidth + 5;
    if (AFocusControl) {
      AFocusControl->SetParent(Panel);
      AFocusControl->SetBounds(Left, (Height - ControlHeight) / 2, ControlWidth, ControlHeight);
    }
    Panel->SetBounds(Panel->Left(), Panel->Top(), Left + ControlWidth, Height);
  }
  return Panel;
}

namespace {
// Owned by this unit: made by DefaultDynControlEngine and deleted by FinalUnit, so callers must
// not delete it.
TKxDynControlEngine* GDefaultEngine = nullptr;
}  // namespace

// Creates the shared engine at the first request and returns the same one afterwards. A class
// registered with it therefore changes what every later user of the default engine gets.
TKxDynControlEngine* DefaultDynControlEngine() {
  if (!GDefaultEngine) GDefaultEngine = new TKxDynControlEngine;
  return GDefaultEngine;
}

// ---------------------------------------------------------------------------
// The plain engine's controls
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDynControlVCLLabel, TLabel, &DefaultFactory<TKxDynControlVCLLabel>,
             Published<TKxDynControlVCLLabel>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlFocusLink>()
                 .Implements<IKxDynControlAutoSize>())

VCL_CLASS_EX(TKxDynControlVCLPanel, TPanel, &DefaultFactory<TKxDynControlVCLPanel>,
             Published<TKxDynControlVCLPanel>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlPanelBorder>())

VCL_CLASS_EX(TKxDynControlVCLStaticText, TStaticText, &DefaultFactory<TKxDynControlVCLStaticText>,
             Published<TKxDynControlVCLStaticText>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlFocusLink>()
                 .Implements<IKxDynControlAutoSize>()
                 .Implements<IKxDynControlBevelBorder>())

VCL_CLASS_EX(TKxDynControlVCLEdit, TEdit, &DefaultFactory<TKxDynControlVCLEdit>,
             Published<TKxDynControlVCLEdit>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlData>()
                 .Implements<IKxDynControlReadOnlyFlag>()
                 .Implements<IKxDynControlEditSettings>())

VCL_CLASS_EX(TKxDynControlVCLCheckBox, TCheckBox, &DefaultFactory<TKxDynControlVCLCheckBox>,
             Published<TKxDynControlVCLCheckBox>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlData>()
                 .Implements<IKxDynControlCheckBox>())

VCL_CLASS_EX(TKxDynControlVCLComboBox, TComboBox, &DefaultFactory<TKxDynControlVCLComboBox>,
             Published<TKxDynControlVCLComboBox>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlData>()
                 .Implements<IKxDynControlItems>()
                 .Implements<IKxDynControlFreeEntry>())

VCL_CLASS_EX(TKxDynControlVCLListBox, TListBox, &DefaultFactory<TKxDynControlVCLListBox>,
             Published<TKxDynControlVCLListBox>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlData>()
                 .Implements<IKxDynControlItems>()
                 .Implements<IKxDynControlDoubleClick>())

VCL_CLASS_EX(TKxDynControlVCLTreeView, TTreeView, &DefaultFactory<TKxDynControlVCLTreeView>,
             Published<TKxDynControlVCLTreeView>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlReadOnlyFlag>()
                 .Implements<IKxDynControlTreeView>())

VCL_CLASS_EX(TKxDynControlVCLMemo, TMemo, &DefaultFactory<TKxDynControlVCLMemo>,
             Published<TKxDynControlVCLMemo>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlData>()
                 .Implements<IKxDynControlItems>()
                 .Implements<IKxDynControlReadOnlyFlag>()
                 .Implements<IKxDynControlMemoSettings>())

VCL_CLASS_EX(TKxDynControlVCLGroupBox, TGroupBox, &DefaultFactory<TKxDynControlVCLGroupBox>,
             Published<TKxDynControlVCLGroupBox>(Rec).Implements<IKxDynControlCommon>())

VCL_CLASS_EX(TKxDynControlVCLPageControl, TPageControl, &DefaultFactory<TKxDynControlVCLPageControl>,
             Published<TKxDynControlVCLPageControl>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlTabControl>()
                 .Implements<IKxDynControlPageControl>())

VCL_CLASS_EX(TKxDynControlVCLButton, TBitBtn, &DefaultFactory<TKxDynControlVCLButton>,
             Published<TKxDynControlVCLButton>(Rec)
                 .Implements<IKxDynControlCommon>()
                 .Implements<IKxDynControlPushButton>()
                 .Implements<IKxDynControlActionLink>())

void TKxDynControlVCLEdit::ControlSetValue(const Variant& Value) { SetText(VarToStr(Value)); }

void TKxDynControlVCLComboBox::ControlSetValue(const Variant& Value) {
  // A csDropDownList box has no free text, so the value has to be found among the items. One that
  // is not there gives index -1, which clears the selection. In the other styles the text is taken
  // as it comes, listed or not.
  if (GetStyle() == csDropDownList)
    SetItemIndex(GetItems()->IndexOf(VarToStr(Value)));
  else
    SetText(VarToStr(Value));
}

void TKxDynControlVCLListBox::ControlSetValue(const Variant& Value) {
  // An ordinal is taken as an item index and other values as an item's text: the number 2 selects
  // the third item, the string "2" the item that reads 2. Booleans are kept out of the first case
  // so that they are looked up by their text and not used as an index.
  if (VarIsOrdinal(Value) && !VarIsType(Value, varBoolean))
    SetItemIndex(Value.AsInteger());
  else
    SetItemIndex(GetItems()->IndexOf(VarToStr(Value)));
}

void TKxDynControlVCLPageControl::ControlCreateTab(const String& Caption) {
  // The page belongs to the page control's owner, as pages a designer
  // adds do, so the owner frees it with the rest of the form.
  auto* Page = new TTabSheet(Owner() ? Owner() : this);
  // The caption is set before the page joins the control, so the tab has its text from the moment
  // it appears.
  Page->SetCaption(Caption);
  Page->SetPageControl(this);
}

// Finds a page by its caption, ignoring case and the accelerator mark on either side, so "general"
// finds a page titled "&General". Of several pages with equal captions the first is returned, and
// null when none matches.
TWinControl* TKxDynControlVCLPageControl::ControlGetPage(const String& PageName) {
  for (Integer I = 0; I < GetPageCount(); ++I) {
    TTabSheet* Page = GetPage(I);
    if (SameText(StripHotkey(Page->Caption()), StripHotkey(PageName))) return Page;
  }
  return nullptr;
}

TWinControl* TKxDynControlVCLPageControl::ControlGetPageByIndex(Integer Index) {
  // An index outside 0 to GetPageCount() - 1 gives null and never reaches GetPage.
  return Index >= 0 && Index < GetPageCount() ? GetPage(Index) : nullptr;
}

namespace {
// Nothing to prepare, as the default engine is made on demand.
void InitUnit() {}
void FinalUnit() {
  delete GDefaultEngine;
  // Cleared so that DefaultDynControlEngine cannot hand out the deleted engine.
  GDefaultEngine = nullptr;
}
}  // namespace

// Ties FinalUnit to the unit's finalization, which is what frees the default engine; deleting null
// there is harmless when no engine was ever requested.
VCL_UNIT(KxDynControlEngine, "", InitUnit, FinalUnit)

}  // namespace kx
