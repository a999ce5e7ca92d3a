// Components on the system clipboard: a format of their own holding, per
// component, an 8-byte little-endian length and the component's binary stream.
#pragma once

#include <memory>
#include <vector>

#include "KxDesignUtils.h"

namespace kx {
using namespace vcl;

// The format number of "Delphi Components", registered on first use.
Cardinal DesignComponentsFormat();

// One record: the length, then the stream WriteComponent makes.
void DesignSaveComponentToBinaryStream(TStream* AStream, TComponent* AComponent);
// Reads one record as a root component (created from the stream's class when
// AComponent is null). A length beyond the data left raises EReadError.
// ANamed, when given, receives every component the record named.
TComponent* DesignLoadComponentFromBinaryStream(TStream* AStream, TComponent* AComponent, TReaderError OnError,
                                                TKxDesignClassCheck Check = nullptr,
                                                std::vector<TComponent*>* ANamed = nullptr);
void DesignCopyStreamToClipboard(Cardinal AFormat, TStream* AStream);
// Leaves the stream alone when the clipboard holds nothing under the format.
void DesignCopyStreamFromClipboard(Cardinal AFormat, TStream* AStream);

class TKxDesignComponentClipboard : public TObject {
  VCL_DECLARE_CLASS(TKxDesignComponentClipboard, TObject)
 public:
  TKxDesignComponentClipboard() = default;
  ~TKxDesignComponentClipboard() override;

  void Open();
  void OpenWrite() { Open(); }
  void OpenRead();
  void SetComponent(TComponent* AComponent);
  // The next component, or null at the end of the data. Classes the check
  // refuses raise EQuillException.
  TComponent* GetComponent();
  // The components the last record read named: the one GetComponent gave
  // and those it owns from the stream.
  const std::vector<TComponent*>& LastNamed() const { return FLastNamed; }
  void CloseWrite();
  void CloseRead() { Close(); }
  void Close();
  void ReadError(TReader* Reader, const String& Message, bool& Handled);

  // Which classes GetComponent may create (every registered one when empty).
  TKxDesignClassCheck ClassCheck;

 private:
  std::unique_ptr<TMemoryStream> FStream;
  std::vector<TComponent*> FLastNamed;
  bool FOpen = false;
};

}  // namespace kx
