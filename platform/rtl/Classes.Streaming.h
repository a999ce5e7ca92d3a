// Reading and writing components in the form-resource formats.
// (Placeholder: the streaming system replaces this file.)
#pragma once

#include "Classes.Component.h"

namespace vcl {

class TFiler : public TObject {
  VCL_DECLARE_CLASS(TFiler, TObject)
};

class TReader : public TFiler {
  VCL_DECLARE_CLASS(TReader, TFiler)
 public:
  void ReadData(TComponent* Instance);
};

class TWriter : public TFiler {
  VCL_DECLARE_CLASS(TWriter, TFiler)
 public:
  void WriteData(TComponent* Instance);
};

}  // namespace vcl
