/*
 * Gives scripts the menu classes and the routines that build menu items and convert shortcuts.
 * RegisterKxInterpreterAdapter opens a class in the registrar and then adds its members, so an
 * entry belongs to the class opened last before it and the order of the lines matters. Most
 * entries bind a native member directly; the functions above the registration serve those that
 * need arguments rearranged, values written back or ownership marked. Menu items that may be the
 * root of a menu pass through MenuItemValue, so that scripts cannot free what the menu owns.
 * Entries that would need a native menu handle are refused with one shared message.
 */
#include "KxInterpreter_Menus.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "vcl/Menus.h"

namespace kx::KxInterpreter_Menus {
using namespace adapt;

namespace {

const String NoMenuHandles = "there are no menu handles on this platform";
// A menu item as scripts get it: the root item of a menu is the menu's, so
// a script's Free of it is refused; other items are the script's to free.
Variant MenuItemValue(TMenuItem* Item) {
  // An item without a parent is either the root of a menu or a loose item, so the menu's own Items
  // must be compared as well. A submenu item has a parent, which leaves Menu null and makes it an
  // ordinary object value. A null Item takes that path too.
  TMenu* Menu = Item && !Item->Parent() ? Item->GetParentMenu() : nullptr;
  return Menu && Menu->Items() == Item ? Held(Item, "TMenu") : O2V(Item);
}
// ShortCutToKey(ShortCut, var Key, var Shift).
void ShortCutToKey(Variant&, TKxInterpreterArgs& A) {
  // Key and Shift are filled by the native routine and stored in arguments 1 and 2. Key goes back
  // as an Integer and the shift state as a set value.
  Word Key = 0;
  TShiftState Shift;
  vcl::ShortCutToKey(TShortCut(Arg<Integer>(A, 0)), Key, Shift);
  A.Values[1] = Integer(Key);
  A.Values[2] = To(Shift);
}

// NewItem takes a click handler in fifth place, which it does not use: a
// script binds OnClick afterwards.
void NewItem(Variant& V, TKxInterpreterArgs& A) {
  // Argument 4, the handler, is skipped, so the help context is argument 5 and the name argument
  // 6. Arguments are read before the item is made; one that does not convert raises while there is
  // nothing to clean up.
  String Caption = Arg<String>(A, 0), Name = Arg<String>(A, 6);
  TShortCut SC = Arg<Word>(A, 1);
  bool Checked = Arg<bool>(A, 2), Enabled = Arg<bool>(A, 3);
  Word Help = Arg<Word>(A, 5);
  V = O2V(vcl::NewItem(Caption, SC, Checked, Enabled, TNotifyEvent(), Help, Name));
}

}  // namespace

// Members must follow the R.Class line of their own class. The plain routines, such as ShortCut
// and NewItem, come after the classes and belong to the unit.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "Menus");
  R.Class(EMenuError::StaticClass(), "EMenuError");

  R.Class<TMenuItem>();
  R.Get("Create", &NewOwned<TMenuItem>, 1);
  R.ReadOnly<&TMenuItem::Command>("Command");
  R.Get("Handle", KX_NOPE("TMenuItem.Handle", NoMenuHandles));
  R.ReadOnly<&TMenuItem::Count>("Count");
  // The parent of a top-level item is the menu's root item, which is why this getter needs
  // MenuItemValue rather than a plain object value.
  R.Get("Parent", KX_GET(V = MenuItemValue(Self<TMenuItem>(A)->Parent())));
  R.Prop<&TMenuItem::GetCaption, &TMenuItem::SetCaption>("Caption");
  R.Prop<&TMenuItem::GetHint, &TMenuItem::SetHint>("Hint");
  R.Prop<&TMenuItem::GetChecked, &TMenuItem::SetChecked>("Checked");
  R.Prop<&TMenuItem::GetDefault, &TMenuItem::SetDefault>("Default");
  R.Prop<&TMenuItem::GetEnabled, &TMenuItem::SetEnabled>("Enabled");
  R.Prop<&TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem>("RadioItem");
  R.Prop<&TMenuItem::GetVisible, &TMenuItem::SetVisible>("Visible");
  R.Prop<&TMenuItem::GetMenuIndex, &TMenuItem::SetMenuIndex>("MenuIndex");
  R.Prop<&TMenuItem::GetBreak, &TMenuItem::SetBreak>("Break");
  R.Prop<&TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex>("GroupIndex");
  R.Prop<&TMenuItem::GetHelpContext, &TMenuItem::SetHelpContext>("HelpContext");
  R.Prop<&TMenuItem::GetShortCut, &TMenuItem::SetShortCut>("ShortCut");
  R.IGet("Items", &Call<&TMenuItem::Items>);
  R.Method<&TMenuItem::Insert>("Insert");
  R.Method<&TMenuItem::Delete>("Delete");
  R.Method<&TMenuItem::Click>("Click");
  R.Get("IndexOf", KX_GET(V = Self<TMenuItem>(A)->IndexOf(Arg<TMenuItem*>(A, 0))), 1);
  R.Get("Add", KX_GET(Self<TMenuItem>(A)->Add(Arg<TMenuItem*>(A, 0))), 1);
  R.Method<&TMenuItem::Remove>("Remove");

  R.Class<TMenu>();
  R.Get("Handle", KX_NOPE("TMenu.Handle", NoMenuHandles));
  // Items is the root item itself, so the script receives a held value: it can add to it but not
  // free it.
  R.Get("Items", KX_GET(V = MenuItemValue(Self<TMenu>(A)->Items())));
  R.Get("WindowHandle", KX_NOPE("TMenu.WindowHandle", NoMenuHandles));
  R.Set("WindowHandle", KX_NOPE_SET("TMenu.WindowHandle", NoMenuHandles));
  R.Get("DispatchCommand", KX_GET(V = Self<TMenu>(A)->DispatchCommand(Arg<Word>(A, 0))), 1);
  R.Get("DispatchPopup", KX_NOPE("TMenu.DispatchPopup", NoMenuHandles), 1);
  // Kind is a plain number from the script, so it is checked against the first and last kind
  // before the cast. Anything outside fkCommand to fkShortCut raises ERangeError and FindItem is
  // not called.
  R.Get("FindItem", KX_GET({
          TMenu* M = Self<TMenu>(A);
          Integer Value = Arg<Integer>(A, 0), Kind = Arg<Integer>(A, 1);
          if (Kind < fkCommand || Kind > fkShortCut) throw ERangeError(SRangeError);
          V = O2V(M->FindItem(Value, TFindItemKind(Kind)));
        }), 2);
  R.Method<&TMenu::GetHelpContext>("GetHelpContext");

  R.Class<TMainMenu>();
  R.Get("Create", &NewOwned<TMainMenu>, 1);
  R.Prop<&TMainMenu::GetAutoMerge, &TMainMenu::SetAutoMerge>("AutoMerge");
  R.Method<&TMainMenu::Merge>("Merge");
  R.Method<&TMainMenu::Unmerge>("Unmerge");

  R.Class<TPopupMenu>();
  R.Get("Create", &NewOwned<TPopupMenu>, 1);
  R.Prop<&TPopupMenu::PopupComponent, &TPopupMenu::SetPopupComponent>("PopupComponent");
  R.Prop<&TPopupMenu::GetAlignment, &TPopupMenu::SetAlignment>("Alignment");
  // A menu's help context is its root item's.
  R.Get("HelpContext", KX_GET(V = Self<TPopupMenu>(A)->Items()->GetHelpContext()));
  // Writes to the same root item the getter above reads, so both sides agree.
  R.Set("HelpContext", KX_SET(Self<TPopupMenu>(A)->Items()->SetHelpContext(V.AsInteger())));
  R.Prop<&TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup>("AutoPopup");
  R.Method<&TPopupMenu::Popup>("Popup");

  R.Function("ShortCut", KX_GET(V = Word(vcl::ShortCut(Arg<Word>(A, 0), Arg<TShiftState>(A, 1)))), 2);
  // The two varByRef entries are Key and Shift, which ShortCutToKey stores; the shortcut itself is
  // passed by value.
  R.Function("ShortCutToKey", &ShortCutToKey, 3, {0, varByRef, varByRef});
  R.Function("ShortCutToText", KX_GET(V = vcl::ShortCutToText(TShortCut(Arg<Integer>(A, 0)))), 1);
  R.Function("TextToShortCut", KX_GET(V = Word(vcl::TextToShortCut(Arg<String>(A, 0)))), 1);
  R.Function("NewItem", &NewItem, 7);
  R.Function("NewLine", KX_GET(V = O2V(vcl::NewLine())), 0);

  // This registers the classes with the framework, apart from the script table, so that they can
  // be found by name. A class added above needs an entry here as well if it is to be found that
  // way.
  RegisterClasses({TMainMenu::StaticClass(), TPopupMenu::StaticClass(), TMenuItem::StaticClass()});
}

}  // namespace kx::KxInterpreter_Menus
