/*
 * Carries data that is not a published property in an object's stream, and keeps a block of bytes
 * that travels this way. DefineProperties holds the filer in FFiler while it runs;
 * DefineUnpublishedProperties names the properties meanwhile, and the filer's callbacks lead to
 * the virtual read and write methods, which tell properties apart by FLastProp. TKxDataEmbedded
 * keeps its block in FStream, shared, position included, by the form property, the accessors and
 * the file and stream methods. The Data methods fire events around a load or save; reading the
 * block from a form fires none.
 */
#include "KxDataEmbedded.h"

#include "KxNonVisualConst.h"
#include "SysUtils.h"

namespace kx {

// EmbeddedData is absent from these registrations because DefineUnpublishedProperties defines it
// by hand. The wrapper publishes Persistent so that the streaming system finds the wrapped object
// there.
VCL_CLASS_EX(TKxPersistentEmbedded, TPersistent, &DefaultFactory<TKxPersistentEmbedded>, {})
VCL_CLASS_EX(TKxComponentEmbedded, TComponent, &DefaultFactory<TKxComponentEmbedded>, {})
VCL_CLASS_EX(TPersistentWrapper, TComponent, &DefaultFactory<TPersistentWrapper>, {
  Published<TPersistentWrapper>(Rec).Prop("Persistent", &TPersistentWrapper::GetPersistent,
                                          &TPersistentWrapper::SetPersistent);
})
VCL_CLASS_EX(TKxDataEmbedded, TKxComponentEmbedded, &DefaultFactory<TKxDataEmbedded>, {
  using D = TKxDataEmbedded;
  Published<D>(Rec)
      .Prop("AboutQuill", &D::GetAboutQuill, &D::SetAboutQuill)
      .Stored(false)
      .Prop("OnLoading", &D::OnLoading)
      .Prop("OnLoaded", &D::OnLoaded)
      .Prop("OnSaving", &D::OnSaving)
      .Prop("OnSaved", &D::OnSaved)
      .Prop("OnChange", &D::OnChange);
})

// The two bases share their definitions through this helper.
#define KX_EMBEDDED_BASE(Class, Base)                                                                       \
  void Class::DefineProperties(TFiler* Filer) {                                                             \
    FFiler = Filer;                                                                                         \
    try {                                                                                                   \
      Base::DefineProperties(Filer);                                                                        \
      DefineUnpublishedProperties(Filer);                                                                   \
    } catch (...) {                                                                                         \
      FFiler = nullptr;                                                                                     \
      throw;                                                                                                \
    }                                                                                                       \
    FFiler = nullptr;                                                                                       \
  }                                                                                                         \
  bool Class::DefinePropertyIs(const String& Name) const { return AnsiSameText(Name, FLastProp); }          \
  void Class::DoDefineProperty(const String& Name, bool HasData) {                                          \
    FLastProp = Name;                                                                                       \
    if (FFiler && !Name.empty())                                                                            \
      FFiler->DefineProperty(                                                                               \
          Name, [this](TReader* R) { ReadUnpublished(R); }, [this](TWriter* W) { WriteUnpublished(W); },   \
          HasData);                                                                                         \
  }                                                                                                         \
  void Class::DoDefineBinaryProperty(const String& Name, bool HasData) {                                    \
    FLastProp = Name;                                                                                       \
    if (FFiler && !Name.empty())                                                                            \
      FFiler->DefineBinaryProperty(                                                                         \
          Name, [this](TStream* S) { ReadUnpublishedStream(S); },                                           \
          [this](TStream* S) { WriteUnpublishedStream(S); }, HasData);                                      \
  }

KX_EMBEDDED_BASE(TKxPersistentEmbedded, TPersistent)
KX_EMBEDDED_BASE(TKxComponentEmbedded, TComponent)
#undef KX_EMBEDDED_BASE

void TKxComponentEmbedded::SaveToStream(TStream* Stream) { Stream->WriteComponent(this); }

void TKxComponentEmbedded::LoadFromStream(TStream* Stream) {
  // The test is on the size, not on the bytes left. Reading starts at the stream's position, so a
  // stream just filled by SaveToStream must be rewound first.
  if (!Stream || Stream->Size() == 0) return;
  Stream->ReadComponent(this);
}

// WriteComponent takes a component, so the object goes out as the Persistent property of a
// temporary one. LoadFromStream needs the same wrapper to read it back.
void TKxPersistentEmbedded::SaveToStream(TStream* Stream) {
  std::unique_ptr<TPersistentWrapper> W(new TPersistentWrapper(nullptr));
  W->SetPersistent(this);
  Stream->WriteComponent(W.get());
}

void TKxPersistentEmbedded::LoadFromStream(TStream* Stream) {
  if (!Stream || Stream->Size() == 0) return;
  std::unique_ptr<TPersistentWrapper> W(new TPersistentWrapper(nullptr));
  W->SetPersistent(this);
  try {
    Stream->ReadComponent(W.get());
  } catch (...) {
    // Detached on failure as on success, so the wrapper is never destroyed while it still points
    // at this object.
    W->SetPersistent(nullptr);
    throw;
  }
  W->SetPersistent(nullptr);
}

// ---------------------------------------------------------------------------
// TKxDataEmbedded
// ---------------------------------------------------------------------------
TKxDataEmbedded::TKxDataEmbedded(TComponent* AOwner) : TKxComponentEmbedded(AOwner), FStream(new TMemoryStream) {}

TKxDataEmbedded::~TKxDataEmbedded() = default;

void TKxDataEmbedded::DefineUnpublishedProperties(TFiler* Filer) {
  TKxComponentEmbedded::DefineUnpublishedProperties(Filer);
  // An empty block is left out when writing. The flag does not matter when reading: there the name
  // found in the form decides.
  DoDefineBinaryProperty("EmbeddedData", FStream->Size() > 0);
}

void TKxDataEmbedded::ReadUnpublishedStream(TStream* Stream) {
  // Each binary property a descendant defines comes back through this one method, so the name must
  // be checked. FLastProp is the name defined last, which relies on the filer calling back before
  // the next one is defined.
  if (!DefinePropertyIs("EmbeddedData")) return;
  int32_t Count = 0;
  Stream->ReadBuffer(&Count, 4);
  // A damaged count (negative, or more than the form holds) is refused
  // before the data changes, and nothing huge is allocated for it.
  const Int64 Present = Stream->Size() - Stream->Position();
  // Present is taken after the count was read and so leaves out its 4 bytes: in a stream of 10
  // bytes read from the start, a count of 6 passes and 7 raises.
  if (Count < 0 || Count > Present) throw EReadError(Format(RsEEmbeddedDataDamaged, {Integer(Count), Integer(Present)}));
  FStream->Clear();
  FStream->SetSize(Count);
  if (Count > 0) Stream->ReadBuffer(FStream->Memory(), Count);
  FStream->SetPosition(0);
}

// The count goes first because ReadUnpublishedStream sizes the block by it: 3 bytes of data take 7
// in the property. The bytes come from Memory, so FStream's position plays no part.
void TKxDataEmbedded::WriteUnpublishedStream(TStream* Stream) {
  if (!DefinePropertyIs("EmbeddedData")) return;
  const int32_t Count = int32_t(FStream->Size());
  Stream->WriteBuffer(&Count, 4);
  if (Count > 0) Stream->WriteBuffer(FStream->Memory(), Count);
}

Int64 TKxDataEmbedded::GetSize() const { return FStream->Size(); }

void TKxDataEmbedded::SetSize(Int64 Value) {
  FStream->SetSize(Value);
  Change();
}

// Hands out the one internal stream, so a second call also rewinds it for a caller still reading
// from the first. Writing through the result changes the data without OnChange.
TStream* TKxDataEmbedded::GetStream() const {
  FStream->SetPosition(0);
  return FStream.get();
}

void TKxDataEmbedded::SetStream(TStream* Stream) {
  // Read before the data is emptied: the stream may be the data's own
  // (GetStream handed back).
  TMemoryStream Rest;
  if (Stream) {
    const Int64 Count = Stream->Size() - Stream->Position();
    // CopyFrom takes a count of 0 as the whole source from its start, so a stream already at its
    // end must skip the call; the data then becomes empty.
    if (Count > 0) Rest.CopyFrom(Stream, Count);
  }
  // Rest holds only what followed the position: a stream of 10 bytes at position 4 gives 6 bytes
  // of data.
  FStream->LoadFromStream(&Rest);
  FStream->SetPosition(0);
  Change();
}

void TKxDataEmbedded::DataSaveToFile(const String& FileName) {
  DoSaving();
  FStream->SaveToFile(FileName);
  DoSaved();
}

// Writes the bare bytes without the count that the form property has, and the whole block whatever
// FStream's position.
void TKxDataEmbedded::DataSaveToStream(TStream* Stream) {
  DoSaving();
  if (FStream->Size() > 0) Stream->WriteBuffer(FStream->Memory(), Integer(FStream->Size()));
  DoSaved();
}

// When the load raises, neither OnLoaded nor OnChange follows the OnLoading already sent.
void TKxDataEmbedded::DataLoadFromFile(const String& FileName) {
  DoLoading();
  FStream->LoadFromFile(FileName);
  DoLoaded();
}

void TKxDataEmbedded::DataLoadFromStream(TStream* Stream) {
  DoLoading();
  FStream->LoadFromStream(Stream);
  DoLoaded();
}

void TKxDataEmbedded::DoLoading() {
  // The handler is called through a local copy, so it may reassign the event while it runs. The
  // other events do the same.
  if (auto Handler = OnLoading) Handler(this);
}
// OnChange comes after OnLoaded, so a load reports both, in that order.
void TKxDataEmbedded::DoLoaded() {
  if (auto Handler = OnLoaded) Handler(this);
  Change();
}
void TKxDataEmbedded::DoSaving() {
  if (auto Handler = OnSaving) Handler(this);
}
void TKxDataEmbedded::DoSaved() {
  if (auto Handler = OnSaved) Handler(this);
}
void TKxDataEmbedded::Change() {
  if (auto Handler = OnChange) Handler(this);
}

}  // namespace kx
