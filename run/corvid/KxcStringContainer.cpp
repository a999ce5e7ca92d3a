// The string container.
#include "KxcStringContainer.h"

namespace kx {

// Keeps a string list for the form file and reports reads by index through an event. ReadOnly is
// tested in SetItems and SetStrings, not in the list GetItems returns.
VCL_CLASS_EX(TKxcStringContainer, TKxComponent, &DefaultFactory<TKxcStringContainer>, {
  using C = TKxcStringContainer;
  RegisterEventType("TOnReadItem", TOnReadItem::Signature());
  Published<C>(Rec)
      .Prop("Items", &C::GetItems, &C::SetItems)
      .Prop("Count", &C::GetCount, nullptr)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly)
      .Default(false)
      .Prop("OnReadItem", &C::OnReadItem);
})

TKxcStringContainer::TKxcStringContainer(TComponent* AOwner)
    : TKxComponent(AOwner), FItems(std::make_unique<TStringList>()) {}

TKxcStringContainer::~TKxcStringContainer() = default;

void TKxcStringContainer::SetItems(TStrings* Value) {
  if (!FReadOnly) FItems->Assign(Value);
}

String TKxcStringContainer::GetStrings(Integer Idx) {
  // Copied before the event fires, so a handler that changes the list does not alter the result of
  // this read.
  String S = FItems->Strings(Idx);
  if (OnReadItem) OnReadItem(this, Idx);
  return S;
}

void TKxcStringContainer::SetStrings(Integer Idx, const String& Value) {
  if (!FReadOnly) FItems->Put(Idx, Value);
}

}  // namespace kx
