// A list of strings kept in the form file, with an event on each read
// through Strings.
#pragma once

#include <memory>

#include "KxComponent.h"

namespace kx {

using TOnReadItem = TEvent<void(TObject* Sender, Integer Idx)>;

class TKxcStringContainer : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcStringContainer, TKxComponent)
 public:
  explicit TKxcStringContainer(TComponent* AOwner);
  ~TKxcStringContainer() override;

  TStrings* GetItems() const { return FItems.get(); }
  // Copies Value's lines; ignored while ReadOnly.
  void SetItems(TStrings* Value);
  Integer GetCount() const { return FItems->Count(); }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V) { FReadOnly = V; }
  TOnReadItem OnReadItem;

  // Item Idx, then OnReadItem(Idx). An index out of range raises the
  // list's error and fires nothing.
  String GetStrings(Integer Idx);
  // Ignored while ReadOnly.
  void SetStrings(Integer Idx, const String& Value);

 private:
  std::unique_ptr<TStringList> FItems;
  bool FReadOnly = false;
};

}  // namespace kx
