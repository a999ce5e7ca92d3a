// The data-control engine over the platform's own data-aware controls: one
// wrapper class per kind (the data control, or for the three edits with a
// button a panel holding a data edit and a button) that answers the engine's
// interfaces, so forms built through the engine never name the classes.
#pragma once

#include "KxDynControlEngineDB.h"
#include "db/DBCtrls.h"
#include "db/DBGrids.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"

namespace kx {

// The data binding of a control that has DataSource/DataField.
template <class Base>
class TKxDynControlDBT : public TKxDynControlCommonT<Base>, public IKxDynControlDatabase {
 public:
  using TKxDynControlCommonT<Base>::TKxDynControlCommonT;
  void ControlSetDataSource(TDataSource* Value) override { this->SetDataSource(Value); }
  TDataSource* ControlGetDataSource() override { return this->GetDataSource(); }
  void ControlSetDataField(const String& Value) override {
    // The test is made at compile time for each Base, and the call is dropped where the control
    // has no such member. TDBEdit receives the field name, while for TDBNavigator, which works on
    // a whole data set, the call does nothing.
    if constexpr (requires(Base& B) { B.SetDataField(Value); }) this->SetDataField(Value);
  }
  String ControlGetDataField() override {
    // The same test for reading. A control without a field reports an empty string, which a caller
    // cannot tell from a field that was never set.
    if constexpr (requires(Base& B) { B.GetDataField(); })
      return this->GetDataField();
    else
      return String();
  }
  // Stands in each class here that adds an interface base; TKxDynControlDBPlainT adds none and
  // goes without it.
  KX_DYNCONTROL_IINTERFACE
};

// The wrappers whose members are the same over the platform's and the
// library's data controls: the plain edit, the combo box, the image, and
// controls without caption or click (text, grid, navigator).
template <class EditT>
class TKxDynControlDBEditT : public TKxDynControlDBT<EditT>,
                             public IKxDynControlEditSettings,
                             public IKxDynControlReadOnlyFlag,
                             public IKxDynControlData {
 public:
  using TKxDynControlDBT<EditT>::TKxDynControlDBT;
  // Ignored on purpose of the value: in the VCL Caption and Text are the same window text, so a
  // caption passed on would replace what the edit shows.
  void ControlSetCaption(const String&) override {}
  void ControlSetOnClick(const TNotifyEvent&) override {}
  void ControlSetPasswordChar(Char Value) override { this->SetPasswordChar(Value); }
  // Ignored; a TDBEdit takes its mask from the EditMask of the bound field.
  void ControlSetEditMask(const String&) override {}
  void ControlSetReadOnly(bool Value) override { this->SetReadOnly(Value); }
  void ControlSetOnChange(const TNotifyEvent& Value) override { this->OnChange = Value; }
  // Null becomes an empty string, so it clears the edit. Only the text is set: nothing here puts
  // the record in edit mode, as TakeChosenValue does for the composite edits.
  void ControlSetValue(const Variant& Value) override { this->SetText(VarToStr(Value)); }
  // The result is a string whatever the field's type, so a numeric field showing 12 is returned as
  // "12".
  Variant ControlGetValue() override { return Variant(this->GetText()); }
  KX_DYNCONTROL_IINTERFACE
};

// In drop-down-list style the value chooses the item of that text; in the
// other styles it is the text.
template <class ComboT>
class TKxDynControlDBComboBoxT : public TKxDynControlDBT<ComboT>,
                                 public IKxDynControlFreeEntry,
                                 public IKxDynControlItems,
                                 public IKxDynControlData {
 public:
  using TKxDynControlDBT<ComboT>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  // The style set here also decides how ControlSetValue reads its argument, so call this before
  // setting a value.
  void ControlSetNewEntriesAllowed(bool Value) override { this->SetStyle(Value ? csDropDown : csDropDownList); }
  void ControlSetSorted(bool Value) override { this->SetSorted(Value); }
  // Assign copies the strings; the caller keeps its own list.
  void ControlSetItems(TStrings* Value) override { this->Items()->Assign(Value); }
  TStrings* ControlGetItems() override { return this->Items(); }
  void ControlSetOnChange(const TNotifyEvent&) override {}
  void ControlSetValue(const Variant& Value) override {
    // With the items "red" and "green", the value "green" selects index 1. A text that is not
    // listed gives -1 and leaves nothing selected, whereas the other styles show it as typed.
    if (this->GetStyle() == csDropDownList)
      this->SetItemIndex(this->Items()->IndexOf(VarToStr(Value)));
    else
      this->SetText(VarToStr(Value));
  }
  // Returns the text in every style, unlike the list box and the radio group, which return an
  // index.
  Variant ControlGetValue() override { return Variant(this->GetText()); }
  KX_DYNCONTROL_IINTERFACE
};

// Forwards auto size, centring, stretching and the picture itself. Tab order, focus events,
// incremental display, proportional and transparent settings are accepted and dropped, so a form
// can set them without asking which control it got.
template <class ImageT>
class TKxDynControlDBImageT : public TKxDynControlDBT<ImageT>, public IKxDynControlPicture {
 public:
  using TKxDynControlDBT<ImageT>::TKxDynControlDBT;
  void ControlSetTabOrder(Integer) override {}
  void ControlSetOnEnter(const TNotifyEvent&) override {}
  void ControlSetOnExit(const TNotifyEvent&) override {}
  void ControlSetAutoSize(bool Value) override { this->SetAutoSize(Value); }
  void ControlSetIncrementalDisplay(bool) override {}
  void ControlSetCenter(bool Value) override { this->SetCenter(Value); }
  void ControlSetProportional(bool) override {}
  void ControlSetStretch(bool Value) override { this->SetStretch(Value); }
  void ControlSetTransparent(bool) override {}
  // Copies into the picture the control already owns, so the caller still owns Value and has to
  // free it.
  void ControlSetPicture(TPicture* Value) override { this->Picture()->Assign(Value); }
  // TPicture accepts a bare graphic in Assign and copies it, so no temporary picture is needed.
  void ControlSetGraphic(TGraphic* Value) override { this->Picture()->Assign(Value); }
  TPicture* ControlGetPicture() override { return this->Picture(); }
  KX_DYNCONTROL_IINTERFACE
};

// Gets its whole data binding from TKxDynControlDBT; setting a field name works for the text
// control and does nothing for a control without one.
template <class Base>
class TKxDynControlDBPlainT : public TKxDynControlDBT<Base> {
 public:
  using TKxDynControlDBT<Base>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnClick(const TNotifyEvent&) override {}
};

// Gives a template instance a plain class name that can be registered. VCL_DECLARE_CLASS receives
// the framework's control as the base, not the template, so the same base has to be named in
// KX_DB_WRAPPER. The constructors are inherited from the template.
#define KX_DYNCONTROL_WRAPPER(Class_, Template_, Base_) \
  class Class_ : public Template_<Base_> {             \
    VCL_DECLARE_CLASS(Class_, Base_)                   \
   public:                                             \
    using Template_<Base_>::Template_;                 \
  };

KX_DYNCONTROL_WRAPPER(TKxDynControlVCLDBEdit, TKxDynControlDBEditT, TDBEdit)

// A panel holding a data edit (client-aligned) and a button on the right;
// EditT is the data edit class (the platform's or the library's).
template <class EditT>
class TKxDynControlDBCompositeEditT : public TKxDynControlCommonT<TPanel>,
                                      public IKxDynControlDatabase,
                                      public IKxDynControlReadOnlyFlag,
                                      public IKxDynControlData {
 public:
  // Builds the panel and its two children. AOwner owns both children, while the panel is only
  // their parent, so they can be freed before the panel; FreeNotification makes sure that
  // Notification hears of it.
  explicit TKxDynControlDBCompositeEditT(TComponent* AOwner) : TKxDynControlCommonT<TPanel>(AOwner) {
    FEdit = new EditT(AOwner);
    FEdit->SetParent(this);
    FEdit->SetAlign(alClient);
    FEdit->FreeNotification(this);
    FButton = new TBitBtn(AOwner);
    FButton->SetParent(this);
    FButton->SetAlign(alRight);
    FButton->SetCaption("...");
    FButton->FreeNotification(this);
    // The panel takes the height of the edit first, because the next line derives the button's
    // width from the panel. An edit 21 high gives a panel 21 high and a button 21 wide.
    this->SetHeight(FEdit->GetHeight());
    FButton->SetWidth(this->GetHeight());
    this->SetBevelInner(bvNone);
    // Has to agree with the default that KX_COMPOSITE redeclares: form streaming leaves out a
    // property that equals its declared default.
    this->SetBevelOuter(bvNone);
  }
  ~TKxDynControlDBCompositeEditT() override {
    // The children belong to the panel's owner but go with the panel, first.
    EditT* E = FEdit;
    TBitBtn* B = FButton;
    // Both members are cleared before the deletes, so code that runs while a child is being
    // destroyed finds null and not a half-destroyed control. A child that was freed earlier is
    // null already, and deleting null does nothing.
    FEdit = nullptr;
    FButton = nullptr;
    delete E;
    delete B;
  }
  // Null once the edit has been freed ahead of the panel; see Notification.
  EditT* Edit() const { return FEdit; }
  TBitBtn* Button() const { return FButton; }
  // A panel draws its caption, which by default follows its name; a blank keeps that name from
  // showing.
  void ControlSetDefaultProperties() override { this->SetCaption(" "); }
  // Ignored, so that the blank caption set above stays.
  void ControlSetCaption(const String&) override {}
  // The focus events go to the inner edit, so moving from the edit to the button already counts as
  // leaving. TKxDynControlDBButtonEditT overrides this.
  void ControlSetOnEnter(const TNotifyEvent& Value) override { FEdit->OnEnter = Value; }
  void ControlSetOnExit(const TNotifyEvent& Value) override { FEdit->OnExit = Value; }
  void ControlSetOnClick(const TNotifyEvent&) override {}
  void ControlSetDataSource(TDataSource* Value) override { FEdit->SetDataSource(Value); }
  TDataSource* ControlGetDataSource() override { return FEdit->GetDataSource(); }
  void ControlSetDataField(const String& Value) override { FEdit->SetDataField(Value); }
  String ControlGetDataField() override { return FEdit->GetDataField(); }
  void ControlSetReadOnly(bool Value) override {
    FEdit->SetReadOnly(Value);
    // The edit becomes read-only in every composite, but the button follows only where the
    // subclass asks for it. The file and folder edits do; the button edit keeps its button usable,
    // since its action belongs to the caller.
    if (ReadOnlyDisablesButton()) FButton->SetEnabled(!Value);
  }
  void ControlSetOnChange(const TNotifyEvent& Value) override { FEdit->OnChange = Value; }
  void ControlSetValue(const Variant& Value) override { FEdit->SetText(VarToStr(Value)); }
  Variant ControlGetValue() override { return Variant(FEdit->GetText()); }
  // What a click on the button does (the file and folder edits' choosers).
  virtual void DefaultOnButtonClick(TObject* Sender) {}
  KX_DYNCONTROL_IINTERFACE

 protected:
  // Forgets a child that is destroyed on its own, so neither FocusEdit nor the destructor touches
  // it afterwards. Insertions are of no interest, and the inherited handling runs first in both
  // cases.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TKxDynControlCommonT<TPanel>::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FEdit) FEdit = nullptr;
    if (AComponent == FButton) FButton = nullptr;
  }
  // Whether read-only also disables the button.
  virtual bool ReadOnlyDisablesButton() const { return false; }
  void FocusEdit() {
    // SetFocus raises an exception on a control that is hidden or disabled, so CanFocus is asked
    // first.
    if (FEdit && FEdit->CanFocus()) FEdit->SetFocus();
  }
  // Focus first and put the record in edit mode, so that the choice is what
  // the field receives when the edit is left (a data edit shows its field
  // again when it gets the focus).
  void TakeChosenValue(const String& Value) {
    FocusEdit();
    // The data link is not a public member of a data edit. The control hands it out as the result
    // of this message, and zero means there is none.
    auto* Link = reinterpret_cast<TFieldDataLink*>(FEdit->Perform(CM_GETDATALINK, 0, 0));
    // Without a bound field there is no record to edit, and the value is only shown as text. Edit
    // mode has to come before the text is set, or the data link would not take the change as a
    // modification.
    if (Link && Link->Field()) Link->Edit();
    ControlSetValue(Value);
  }

 private:
  EditT* FEdit = nullptr;
  TBitBtn* FButton = nullptr;
};

// A composite whose button does whatever the caller assigns: no chooser is attached, and
// DefaultOnButtonClick is not connected. Clicks on the edit and on the button have separate
// events.
template <class EditT>
class TKxDynControlDBButtonEditT : public TKxDynControlDBCompositeEditT<EditT>,
                                   public IKxDynControlPushButton,
                                   public IKxDynControlEditButton,
                                   public IKxDynControlEditSettings {
 public:
  using TKxDynControlDBCompositeEditT<EditT>::TKxDynControlDBCompositeEditT;
  // Uses the panel's own event, which the VCL raises when focus enters from outside. Moving
  // between the edit and the button therefore raises neither this event nor OnExit.
  void ControlSetOnEnter(const TNotifyEvent& Value) override { this->OnEnter = Value; }
  void ControlSetOnExit(const TNotifyEvent& Value) override { this->OnExit = Value; }
  // This is the click on the edit; the button's click is set by ControlSetOnButtonClick.
  void ControlSetOnClick(const TNotifyEvent& Value) override { this->Edit()->OnClick = Value; }
  // Default and Cancel act on the inner button, so Enter or Escape in the form can click it.
  void ControlSetDefault(bool Value) override { this->Button()->SetDefault(Value); }
  void ControlSetCancel(bool Value) override { this->Button()->SetCancel(Value); }
  void ControlSetGlyph(TBitmap* Value) override { this->Button()->SetGlyph(Value); }
  void ControlSetNumGlyphs(Integer Value) override { this->Button()->SetNumGlyphs(Value); }
  void ControlSetLayout(TButtonLayout Value) override { this->Button()->SetLayout(Value); }
  void ControlSetOnButtonClick(const TNotifyEvent& Value) override { this->Button()->OnClick = Value; }
  // Replaces the "..." that the base constructor gave the button.
  void ControlSetButtonCaption(const String& Value) override { this->Button()->SetCaption(Value); }
  void ControlSetPasswordChar(Char Value) override { this->Edit()->SetPasswordChar(Value); }
  void ControlSetEditMask(const String&) override {}
  KX_DYNCONTROL_IINTERFACE
};

// The file chooser of the file-name edits.
bool KxDynChooseFile(TComponent* Owner, TKxDynControlFileNameDialogKind Kind, TOpenOptions Options,
                     const String& Title, const String& Filter, Integer FilterIndex, const String& InitialDir,
                     const String& DefaultExt, String& FileName);
// What the folder chooser says about a chosen folder that does not exist.
extern const String RsEDirectoryDoesNotExist;
extern const String RsCreateDirectoryQuestion;
extern const String RsECannotCreateDirectory;
// The folder chooser of the directory edits: a missing folder starts at the
// root. A chosen folder that does not exist is taken only with sdAllowCreate
// (asking first with sdPrompt, created with sdPerformCreate).
bool KxDynChooseDirectory(const String& InitialDir, TSelectDirOpts Options, Integer HelpContext, String& Dir);

// A click runs DefaultOnButtonClick, which passes the stored settings and the current text to
// KxDynChooseFile. An accepted name goes through TakeChosenValue into the edit; a cancelled dialog
// changes nothing. In both cases the focus goes back to the edit.
template <class EditT>
class TKxDynControlDBFileNameEditT : public TKxDynControlDBCompositeEditT<EditT>,
                                     public IKxDynControlFileDialogSettings {
 public:
  explicit TKxDynControlDBFileNameEditT(TComponent* AOwner) : TKxDynControlDBCompositeEditT<EditT>(AOwner) {
    // The handler calls the virtual method at the time of the click, so a subclass that overrides
    // DefaultOnButtonClick is reached without connecting the button again.
    this->Button()->OnClick = TNotifyEvent([this](TObject* S) { DefaultOnButtonClick(S); });
  }
  // The dialog settings are only stored. A new dialog is made for each click, so a change takes
  // effect at the next one.
  void ControlSetInitialDir(const String& Value) override { FInitialDir = Value; }
  void ControlSetDefaultExt(const String& Value) override { FDefaultExt = Value; }
  void ControlSetDialogTitle(const String& Value) override { FTitle = Value; }
  // Replaces the whole set, including the two default options; a caller that wants to keep those
  // has to pass them again.
  void ControlSetDialogOptions(TOpenOptions Value) override { FOptions = Value; }
  void ControlSetFilter(const String& Value) override { FFilter = Value; }
  void ControlSetFilterIndex(Integer Value) override { FFilterIndex = Value; }
  void ControlSetDialogKind(TKxDynControlFileNameDialogKind Value) override { FKind = Value; }
  void DefaultOnButtonClick(TObject*) override {
    // The current text is the starting name, and the chooser overwrites it only when the dialog is
    // accepted.
    String Name = VarToStr(this->ControlGetValue());
    bool Chosen = false;
    try {
      Chosen = KxDynChooseFile(this, FKind, FOptions, FTitle, FFilter, FFilterIndex, FInitialDir, FDefaultExt, Name);
    } catch (...) {
      // The click moved the focus to the button, so it is returned even when the dialog fails, and
      // the error then goes on to the caller.
      this->FocusEdit();
      throw;
    }
    if (Chosen)
      this->TakeChosenValue(Name);
    else
      this->FocusEdit();
  }
  KX_DYNCONTROL_IINTERFACE

 protected:
  // The chooser writes into the edit, so a read-only control must not offer it.
  bool ReadOnlyDisablesButton() const override { return true; }

 private:
  String FInitialDir, FDefaultExt, FTitle, FFilter;
  Integer FFilterIndex = 0;
  // The same two options that a TOpenDialog has by default.
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  // Kind 0 is the plain open dialog in KxDynChooseFile.
  TKxDynControlFileNameDialogKind FKind = TKxDynControlFileNameDialogKind(0);
};

// Works like the file-name edit, with KxDynChooseDirectory as the chooser: it shares the click
// handling, the return of the focus and TakeChosenValue, and differs in the settings it keeps.
template <class EditT>
class TKxDynControlDBDirectoryEditT : public TKxDynControlDBCompositeEditT<EditT>,
                                      public IKxDynControlFolderDialogSettings {
 public:
  explicit TKxDynControlDBDirectoryEditT(TComponent* AOwner) : TKxDynControlDBCompositeEditT<EditT>(AOwner) {
    // Connected through the virtual method, as in the file-name edit.
    this->Button()->OnClick = TNotifyEvent([this](TObject* S) { DefaultOnButtonClick(S); });
  }
  void ControlSetInitialDir(const String& Value) override { FInitialDir = Value; }
  // Kept; the directory selection shows no title.
  void ControlSetDialogTitle(const String& Value) override { FTitle = Value; }
  void ControlSetDialogOptions(TSelectDirOpts Value) override { FOptions = Value; }
  void DefaultOnButtonClick(TObject*) override {
    // With an empty edit the chooser falls back to FInitialDir, and to the root if that is empty
    // too.
    String D = VarToStr(this->ControlGetValue());
    bool Chosen = false;
    try {
      // The help context is the panel's own, and the chooser also uses it for its messages.
      Chosen = KxDynChooseDirectory(FInitialDir, FOptions, this->GetHelpContext(), D);
    } catch (...) {
      this->FocusEdit();
      throw;
    }
    if (Chosen)
      this->TakeChosenValue(D);
    else
      this->FocusEdit();
  }
  KX_DYNCONTROL_IINTERFACE

 protected:
  // Choosing a folder changes the value, so read-only has to block the button as well.
  bool ReadOnlyDisablesButton() const override { return true; }

 private:
  String FInitialDir, FTitle;
  // Starts empty, so until options are set a chosen folder that does not exist is refused with an
  // error message.
  TSelectDirOpts FOptions;
};

// Written out because KX_DYNCONTROL_WRAPPER uses one name for both roles: here the template
// argument is the inner edit, TDBEdit, while the registered base is the panel.
class TKxDynControlVCLDBButtonEdit : public TKxDynControlDBButtonEditT<TDBEdit> {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBButtonEdit, TPanel)
 public:
  using TKxDynControlDBButtonEditT<TDBEdit>::TKxDynControlDBButtonEditT;
};

class TKxDynControlVCLDBFileNameEdit : public TKxDynControlDBFileNameEditT<TDBEdit> {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBFileNameEdit, TPanel)
 public:
  using TKxDynControlDBFileNameEditT<TDBEdit>::TKxDynControlDBFileNameEditT;
};

class TKxDynControlVCLDBDirectoryEdit : public TKxDynControlDBDirectoryEditT<TDBEdit> {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBDirectoryEdit, TPanel)
 public:
  using TKxDynControlDBDirectoryEditT<TDBEdit>::TKxDynControlDBDirectoryEditT;
};

class TKxDynControlVCLDBCheckBox : public TKxDynControlDBT<TDBCheckBox>,
                                   public IKxDynControlDBCheckbox,
                                   public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBCheckBox, TDBCheckBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBCheckBox>::TKxDynControlDBT;
  // TDBCheckBox compares the text of the field with this string, so the value is converted: the
  // integer 1 becomes "1".
  void ControlSetValueChecked(const Variant& Value) override { SetValueChecked(VarToStr(Value)); }
  void ControlSetValueUnChecked(const Variant& Value) override { SetValueUnchecked(VarToStr(Value)); }
  // A check box has no change event; OnClick is raised when its state changes. Both uses share one
  // handler, so assigning OnClick later replaces this one.
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnClick = Value; }
  void ControlSetValue(const Variant& Value) override { SetChecked(KxDynControlVariantToBoolean(Value)); }
  // A greyed box, as shown for a null field, reads as false.
  Variant ControlGetValue() override { return Variant(GetChecked()); }
};

class TKxDynControlVCLDBMemo : public TKxDynControlDBT<TDBMemo>,
                               public IKxDynControlReadOnlyFlag,
                               public IKxDynControlMemoSettings,
                               public IKxDynControlItems,
                               public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBMemo, TDBMemo)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBMemo>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetReadOnly(bool Value) override { SetReadOnly(Value); }
  void ControlSetWantTabs(bool Value) override { SetWantTabs(Value); }
  void ControlSetWantReturns(bool Value) override { SetWantReturns(Value); }
  void ControlSetWordWrap(bool Value) override { SetWordWrap(Value); }
  void ControlSetScrollBars(TScrollStyle Value) override { SetScrollBars(Value); }
  // Ignored, because the lines of a memo are its text and sorting would alter the value.
  void ControlSetSorted(bool) override {}
  // Items and value are the same content here: ControlSetItems and ControlSetValue both replace
  // the memo's text, and the later call wins.
  void ControlSetItems(TStrings* Value) override { Lines()->Assign(Value); }
  TStrings* ControlGetItems() override { return Lines(); }
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnChange = Value; }
  void ControlSetValue(const Variant& Value) override { SetText(VarToStr(Value)); }
  Variant ControlGetValue() override { return Variant(GetText()); }
};

// List controls choose by index (an integer) or by item text.
void KxDynSelectItem(TStrings* Items, const Variant& Value, const std::function<void(Integer)>& Select);

class TKxDynControlVCLDBRadioGroup : public TKxDynControlDBT<TDBRadioGroup>,
                                     public IKxDynControlColumnCount,
                                     public IKxDynControlItems,
                                     public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBRadioGroup, TDBRadioGroup)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBRadioGroup>::TKxDynControlDBT;
  void ControlSetColumns(Integer Value) override { SetColumns(Value); }
  // Ignored; the buttons keep the order in which the items were given.
  void ControlSetSorted(bool) override {}
  void ControlSetItems(TStrings* Value) override { Items()->Assign(Value); }
  TStrings* ControlGetItems() override { return Items(); }
  // OnClick serves as the change event, as with the check box.
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnClick = Value; }
  void ControlSetValue(const Variant& Value) override {
    // The items have to be assigned before a value is chosen by text, since the lookup runs at
    // once against the current list.
    KxDynSelectItem(Items(), Value, [this](Integer I) { SetItemIndex(I); });
  }
  // Returns the index even if the value was set by text: with "red" and "green", setting "green"
  // reads back as 1. The result can be passed to ControlSetValue again, and -1 means no choice.
  Variant ControlGetValue() override { return Variant(GetItemIndex()); }
};

class TKxDynControlVCLDBListBox : public TKxDynControlDBT<TDBListBox>,
                                  public IKxDynControlDoubleClick,
                                  public IKxDynControlItems,
                                  public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBListBox, TDBListBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBListBox>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnDblClick(const TNotifyEvent& Value) override { OnDblClick = Value; }
  // Sorting moves the items, so an index read earlier may name another item: "b", "a" becomes "a",
  // "b", and index 0 changes from "b" to "a".
  void ControlSetSorted(bool Value) override { SetSorted(Value); }
  void ControlSetItems(TStrings* Value) override { Items()->Assign(Value); }
  TStrings* ControlGetItems() override { return Items(); }
  // Dropped without notice; a form that needs to react has to use the click or double-click event.
  void ControlSetOnChange(const TNotifyEvent&) override {}
  void ControlSetValue(const Variant& Value) override {
    // An integer is taken as a position and anything else as item text, so a list of numbers needs
    // its value passed as a string.
    KxDynSelectItem(Items(), Value, [this](Integer I) { SetItemIndex(I); });
  }
  Variant ControlGetValue() override { return Variant(GetItemIndex()); }
};

KX_DYNCONTROL_WRAPPER(TKxDynControlVCLDBComboBox, TKxDynControlDBComboBoxT, TDBComboBox)

KX_DYNCONTROL_WRAPPER(TKxDynControlVCLDBImage, TKxDynControlDBImageT, TDBImage)

KX_DYNCONTROL_WRAPPER(TKxDynControlVCLDBText, TKxDynControlDBPlainT, TDBText)

KX_DYNCONTROL_WRAPPER(TKxDynControlVCLDBGrid, TKxDynControlDBPlainT, TDBGrid)

KX_DYNCONTROL_WRAPPER(TKxDynControlVCLDBNavigator, TKxDynControlDBPlainT, TDBNavigator)

class TKxDynControlEngineVCLDB : public TKxDynControlEngineDB {
  VCL_DECLARE_CLASS(TKxDynControlEngineVCLDB, TKxDynControlEngineDB)
 public:
  void RegisterControls() override;
  TDataSource* GetDataSourceFromDataComponent(TComponent* ADataComponent) override;
};

// The engine the unit made at start (null before and after).
TKxDynControlEngineVCLDB* DynControlEngineVCLDB();

}  // namespace kx
