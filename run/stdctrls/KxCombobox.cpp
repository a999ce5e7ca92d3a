/*
 * Registers the two combo box classes and completes typed text from the item list. Each key
 * arrives in KeyPress, which may first drop the list down and then looks for an item that begins
 * with the text before the selection plus the new key. On a match the item is selected, its
 * untyped tail is highlighted and Select is called. Without a match, or with completion off, the
 * key goes on to the inherited handler.
 */
#include "KxCombobox.h"

#include "KxListBox.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxCustomComboBox, TKxExCustomComboBox, nullptr,
             Published<TKxCustomComboBox>(Rec).RedeclareDefaults({{"Cursor", crIBeam}, {"ParentColor", 0}, {"Color", clWindow}, {"TabStop", 1}}))
VCL_CLASS_EX(TKxComboBox, TKxCustomComboBox, &DefaultFactory<TKxComboBox>, {
  Published<TKxComboBox>(Rec)
      .Prop("AutoComplete", &TKxComboBox::GetAutoComplete, &TKxComboBox::SetAutoComplete).Default(true)
      .Prop("AutoDropDown", &TKxComboBox::GetAutoDropDown, &TKxComboBox::SetAutoDropDown).Default(false)
      .Prop("DropDownCount", &TKxComboBox::GetDropDownCount, &TKxComboBox::SetDropDownCount).Default(8)
      .Prop("ItemIndex", &TKxComboBox::GetItemIndex, &TKxComboBox::SetItemIndex).Default(-1)
      .Prop("Items", &TKxComboBox::GetItems, &TKxComboBox::SetItems)
      .Prop("Sorted", &TKxComboBox::GetSorted, &TKxComboBox::SetSorted).Default(false)
      .Prop("Style", &TKxComboBox::GetStyle, &TKxComboBox::SetStyle).Default(csDropDown)
      .Prop("Text", &TKxComboBox::GetCaptionProp, &TKxComboBox::SetCaption)
      .Prop("OnChange", &TKxComboBox::OnChange)
      .Prop("OnSelect", &TKxComboBox::OnSelect);
})

TKxCustomComboBox::TKxCustomComboBox(TComponent* AOwner) : TKxExCustomComboBox(AOwner) {}

void TKxCustomComboBox::KeyPress(Char& Key) {
  // Codes below 32, such as Backspace (8), are not typing, so they neither open the list nor
  // complete.
  const bool Typing = Byte(Key) >= 32 && GetStyle() != csDropDownList && !GetReadOnly();
  if (Typing && FAutoDropDown && !GetDroppedDown()) SetDroppedDown(true);
  if (!Typing || !FAutoComplete) {
    TKxExCustomComboBox::KeyPress(Key);
    return;
  }
  // The typed text replaces the selection; the first item it begins (case
  // ignored) completes it, with the completed tail selected so the next key
  // replaces it.
  String T = GetText();
  // With "Apple" shown, "ple" selected and 'r' pressed, Typed is "Apr".
  String Typed = T.substr(0, size_t(GetSelStart())) + Key;
  Integer I = IndexOfPrefix(Items(), Typed);
  if (I < 0) {
    TKxExCustomComboBox::KeyPress(Key);
    return;
  }
  // The item's text already holds this character, so the key is consumed; passing it on would
  // enter it twice.
  Key = 0;
  SetItemIndex(I);
  SetSelStart(Integer(Typed.size()));
  SetSelLength(GetTextLen() - Integer(Typed.size()));
  Select();
}

}  // namespace kx
