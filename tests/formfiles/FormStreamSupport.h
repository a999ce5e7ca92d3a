// A form streamed through a form file into a fresh form of its class: the
// binary format, or the binary format converted to text and back.
#pragma once

#include <memory>

#include "Classes.h"
#include "vcl/Forms.h"

namespace formfiles {

template <class F>
std::unique_ptr<F> ReadBack(vcl::TComponent* Root, bool AsText) {
  vcl::TMemoryStream Bin, Text, Again;
  Bin.WriteComponent(Root);
  Bin.SetPosition(0);
  vcl::TStream* From = &Bin;
  if (AsText) {
    vcl::ObjectBinaryToText(&Bin, &Text);
    Text.SetPosition(0);
    vcl::ObjectTextToBinary(&Text, &Again);
    Again.SetPosition(0);
    From = &Again;
  }
  std::unique_ptr<F> Copy(vcl::CreateNewForm<F>(nullptr));
  From->ReadComponent(Copy.get());
  return Copy;
}

}  // namespace formfiles
