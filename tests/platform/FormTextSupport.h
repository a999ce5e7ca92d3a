// Form text helpers the streaming tests of several families share: a
// component written as form text, and form text read into a new form.
#pragma once

#include <memory>

#include "vcl/Forms.h"

namespace formtext {

using namespace vcl;

inline String TextOf(TComponent* C) {
  TStringStream Bin, Text;
  Bin.WriteComponent(C);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  return Text.DataString();
}

inline std::unique_ptr<TForm> ReadForm(const String& Text) {
  TStringStream In(Text), Bin;
  ObjectTextToBinary(&In, &Bin);
  Bin.SetPosition(0);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  Bin.ReadComponent(F.get());
  return F;
}

}  // namespace formtext
