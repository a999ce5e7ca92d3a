#include "KxDesignClip.h"

#include <new>

#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace kx {

Cardinal DesignComponentsFormat() {
  static const Cardinal Format = RegisterClipboardFormat("Delphi Components");
  return Format;
}

namespace {

void WriteLength(TStream* S, Int64 N) {
  Byte B[8];
  for (Integer I = 0; I < 8; ++I) B[I] = Byte(uint64_t(N) >> (8 * I));
  S->WriteBuffer(B, 8);
}

Int64 ReadLength(TStream* S) {
  Byte B[8];
  S->ReadBuffer(B, 8);
  uint64_t N = 0;
  for (Integer I = 0; I < 8; ++I) N |= uint64_t(B[I]) << (8 * I);
  return Int64(N);
}

}  // namespace

void DesignSaveComponentToBinaryStream(TStream* AStream, TComponent* AComponent) {
  TMemoryStream Binary;
  // The children a designed panel holds are owned by the design, not by the
  // panel: written with the panel as root they would be left out. A
  // component that owns child controls of its own keeps itself as root.
  TComponent* Root = AComponent->Owner() ? AComponent->Owner() : AComponent;
  if (auto* W = dynamic_cast<TWinControl*>(AComponent))
    for (Integer I = 0; I < W->ControlCount(); ++I)
      if (W->Controls(I)->Owner() == AComponent) Root = AComponent;
  {
    TWriter Writer(&Binary, 4096);
    Writer.SetRoot(Root);
    Writer.WriteSignature();
    Writer.WriteComponent(AComponent);
  }
  WriteLength(AStream, Binary.Size());
  Binary.SetPosition(0);
  AStream->CopyFrom(&Binary, Binary.Size());
}

TComponent* DesignLoadComponentFromBinaryStream(TStream* AStream, TComponent* AComponent, TReaderError OnError,
                                                TKxDesignClassCheck Check, std::vector<TComponent*>* ANamed) {
  const Int64 N = ReadLength(AStream);
  if (N < 0 || N > AStream->Size() - AStream->Position()) throw EReadError("Stream read error");
  TMemoryStream Binary;
  if (N > 0) Binary.CopyFrom(AStream, N);
  Binary.SetPosition(0);
  if (AComponent) {
    TKxDesignReader Reader(&Binary, 4096, std::move(Check));
    Reader.OnError = OnError;
    TComponent* Root = Reader.ReadRootComponent(AComponent);
    if (ANamed) *ANamed = Reader.Named();
    return Root;
  }
  // A root made here is a control read on its own: it sits on a hidden form
  // while it reads, as a design's controls do, so that children needing a
  // window for their parts (a radio group's buttons) are made alike; it
  // leaves the form once read.
  String ClassName;
  TClass Class;
  {
    TKxDesignReader Peek(&Binary, 4096, Check);
    Peek.ReadSignature();
    TFilerFlags Flags;
    Integer ChildPos = 0;
    Peek.ReadPrefix(Flags, ChildPos);
    ClassName = Peek.ReadStr();
    Class = Peek.FindComponentClass(ClassName);
  }
  Binary.SetPosition(0);
  std::unique_ptr<TComponent> Made(Class->CreateComponent(nullptr));
  std::unique_ptr<TForm> Host;
  auto* Control = dynamic_cast<TControl*>(Made.get());
  if (Control) {
    Host.reset(CreateNewForm<TForm>(nullptr));
    Control->SetParent(Host.get());
  }
  {
    TKxDesignReader Reader(&Binary, 4096, std::move(Check));
    Reader.OnError = OnError;
    Reader.ReadRootComponent(Made.get());
    if (ANamed) *ANamed = Reader.Named();
  }
  if (Control) Control->SetParent(nullptr);
  return Made.release();
}

void DesignCopyStreamToClipboard(Cardinal AFormat, TStream* AStream) {
  AStream->SetPosition(0);
  std::string Block;
  try {
    Block.resize(size_t(AStream->Size()));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  if (!Block.empty()) AStream->ReadBuffer(Block.data(), Int64(Block.size()));
  AStream->SetPosition(0);
  TClipboard* Clip = Clipboard();
  Clip->Open();
  struct TClose {
    TClipboard* C;
    ~TClose() { C->Close(); }
  } Close{Clip};
  Clip->SetBuffer(AFormat, Block);
}

void DesignCopyStreamFromClipboard(Cardinal AFormat, TStream* AStream) {
  TClipboard* Clip = Clipboard();
  if (!Clip->HasFormat(AFormat)) return;
  const std::string Block = Clip->GetBuffer(AFormat);
  if (!Block.empty()) AStream->WriteBuffer(Block.data(), Int64(Block.size()));
  AStream->SetPosition(0);
}

VCL_CLASS(TKxDesignComponentClipboard, TObject)

TKxDesignComponentClipboard::~TKxDesignComponentClipboard() {
  if (FOpen) Close();
}

void TKxDesignComponentClipboard::Open() {
  Clipboard()->Open();
  FOpen = true;
  FStream = std::make_unique<TMemoryStream>();
}

void TKxDesignComponentClipboard::OpenRead() {
  Open();
  DesignCopyStreamFromClipboard(DesignComponentsFormat(), FStream.get());
}

void TKxDesignComponentClipboard::SetComponent(TComponent* AComponent) {
  DesignSaveComponentToBinaryStream(FStream.get(), AComponent);
}

TComponent* TKxDesignComponentClipboard::GetComponent() {
  if (!FStream) return nullptr;
  const Int64 Left = FStream->Size() - FStream->Position();
  if (Left < 8) return nullptr;
  const Int64 Start = FStream->Position();
  // A zero length is the block's zero surplus.
  if (ReadLength(FStream.get()) == 0) return nullptr;
  FStream->SetPosition(Start);
  return DesignLoadComponentFromBinaryStream(
      FStream.get(), nullptr, TReaderError::Bind<&TKxDesignComponentClipboard::ReadError>(this), ClassCheck,
      &FLastNamed);
}

void TKxDesignComponentClipboard::CloseWrite() {
  DesignCopyStreamToClipboard(DesignComponentsFormat(), FStream.get());
  Close();
}

void TKxDesignComponentClipboard::Close() {
  FStream.reset();
  if (!FOpen) return;
  FOpen = false;
  Clipboard()->Close();
}

void TKxDesignComponentClipboard::ReadError(TReader*, const String&, bool& Handled) { Handled = true; }

}  // namespace kx
