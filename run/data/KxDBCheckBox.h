// The data-aware check box with a cancelable change and a direct-edit mode
// that writes each toggle into the record at once.
#pragma once

#include "db/DBCtrls.h"

namespace kx {
using namespace vcl;

using TKxDBCheckBoxChangingEvent = TEvent<void(TObject* Sender, bool& Allow)>;

class TKxDBCheckBox : public TDBCheckBox {
  VCL_DECLARE_CLASS(TKxDBCheckBox, TDBCheckBox)
 public:
  explicit TKxDBCheckBox(TComponent* AOwner);
  bool GetDirectEdit() const { return FDirectEdit; }
  void SetDirectEdit(bool V) { FDirectEdit = V; }
  void Toggle() override;
  TKxDBCheckBoxChangingEvent OnChanging;
  TNotifyEvent OnChange;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_EXIT, CMExit, TMessage)
  VCL_END_MESSAGE_MAP(TDBCheckBox)

 protected:
  virtual bool DoChanging();
  virtual void DoChange();
  void KeyPress(Char& Key) override;
  void CMExit(TMessage& M);

 private:
  TFieldDataLink* GetDataLink();
  void DataChange(TObject* Sender);
  bool FDirectEdit = true;
  TNotifyEvent FOldDataChange;
  Integer FDataChanging = 0;
  Integer FToggling = 0;
  Variant FOldValue;
};

}  // namespace kx
