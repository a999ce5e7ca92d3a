// Data of an object's own in the form, beside its published properties:
// TKxComponentEmbedded and TKxPersistentEmbedded let descendants define
// unpublished properties (DefineUnpublishedProperties) and save or load the
// whole object to a stream; TKxDataEmbedded carries a block of bytes as the
// binary property "EmbeddedData" (a 32-bit little-endian count, then the
// bytes), written only when the block is not empty. A form whose count is
// negative or beyond the bytes it holds raises EReadError and leaves the data
// as it was.
#pragma once

#include <memory>

#include "KxComponentBase.h"

namespace kx {
using namespace vcl;

class TKxPersistentEmbedded : public TPersistent {
  VCL_DECLARE_CLASS(TKxPersistentEmbedded, TPersistent)
 public:
  TKxPersistentEmbedded() = default;
  virtual void SaveToStream(TStream* Stream);
  // Nothing for a null or empty stream.
  virtual void LoadFromStream(TStream* Stream);

 protected:
  void DefineProperties(TFiler* Filer) override;
  virtual void DefineUnpublishedProperties(TFiler* Filer) {}
  virtual bool DefinePropertyIs(const String& Name) const;
  virtual void DoDefineProperty(const String& Name, bool HasData);
  virtual void DoDefineBinaryProperty(const String& Name, bool HasData);
  virtual void ReadUnpublished(TReader* Reader) {}
  virtual void WriteUnpublished(TWriter* Writer) {}
  virtual void ReadUnpublishedStream(TStream* Stream) {}
  virtual void WriteUnpublishedStream(TStream* Stream) {}
  TFiler* FFiler = nullptr;
  String FLastProp;
};

class TKxComponentEmbedded : public TComponent {
  VCL_DECLARE_CLASS(TKxComponentEmbedded, TComponent)
 public:
  explicit TKxComponentEmbedded(TComponent* AOwner) : TComponent(AOwner) {}
  virtual void SaveToStream(TStream* Stream);
  // Nothing for a null or empty stream.
  virtual void LoadFromStream(TStream* Stream);

 protected:
  void DefineProperties(TFiler* Filer) override;
  virtual void DefineUnpublishedProperties(TFiler* Filer) {}
  virtual bool DefinePropertyIs(const String& Name) const;
  virtual void DoDefineProperty(const String& Name, bool HasData);
  virtual void DoDefineBinaryProperty(const String& Name, bool HasData);
  virtual void ReadUnpublished(TReader* Reader) {}
  virtual void WriteUnpublished(TWriter* Writer) {}
  virtual void ReadUnpublishedStream(TStream* Stream) {}
  virtual void WriteUnpublishedStream(TStream* Stream) {}
  TFiler* FFiler = nullptr;
  String FLastProp;
};

// Streams a persistent object as the sub-object of a component.
class TPersistentWrapper : public TComponent {
  VCL_DECLARE_CLASS(TPersistentWrapper, TComponent)
 public:
  explicit TPersistentWrapper(TComponent* AOwner) : TComponent(AOwner) {}
  TPersistent* GetPersistent() const { return FPersistent; }
  void SetPersistent(TPersistent* Value) { FPersistent = Value; }

 private:
  TPersistent* FPersistent = nullptr;
};

class TKxDataEmbedded : public TKxComponentEmbedded {
  VCL_DECLARE_CLASS(TKxDataEmbedded, TKxComponentEmbedded)
 public:
  explicit TKxDataEmbedded(TComponent* AOwner);
  ~TKxDataEmbedded() override;

  Int64 GetSize() const;
  void SetSize(Int64 Value);
  // The data, positioned at its start; the caller must not free it.
  TStream* GetStream() const;
  // Replaces the data with Stream from its position to its end (null
  // empties it).
  void SetStream(TStream* Stream);
  void DataSaveToFile(const String& FileName);
  void DataSaveToStream(TStream* Stream);
  void DataLoadFromFile(const String& FileName);
  void DataLoadFromStream(TStream* Stream);

  TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }
  void SetAboutQuill(TQuillAboutInfo) {}

  TNotifyEvent OnLoading;
  TNotifyEvent OnLoaded;
  TNotifyEvent OnSaving;
  TNotifyEvent OnSaved;
  TNotifyEvent OnChange;

 protected:
  void DefineUnpublishedProperties(TFiler* Filer) override;
  void ReadUnpublishedStream(TStream* Stream) override;
  void WriteUnpublishedStream(TStream* Stream) override;
  virtual void DoLoading();
  virtual void DoLoaded();
  virtual void DoSaving();
  virtual void DoSaved();
  virtual void Change();

 private:
  std::unique_ptr<TMemoryStream> FStream;
};

}  // namespace kx
