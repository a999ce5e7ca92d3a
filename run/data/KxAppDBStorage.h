// An application storage that keeps its settings as records of a dataset:
// one record per value, with text fields for the section (the folder part
// of the path), the key (the value name) and the value.
//
// Strings, integers, floats (as text with '.'), dates and Booleans (through
// those) are kept; byte blocks and enumerating folders or values raise
// EKxAppDBStorageError, and so does a text the fields cannot hold whole
// (longer than a field, or holding a NUL), which leaves the table as it was. Without a data source, an open dataset and the three
// fields, reads give the defaults and writes reach only OnRead / OnWrite, so
// an application can keep settings through the events alone.
#pragma once

#include "KxAppStorage.h"
#include "db/DB.h"

namespace kx {

VCL_DECLARE_EXCEPTION(EKxAppDBStorageError, Exception)

using TKxDBStorageReadEvent =
    TEvent<void(TObject* Sender, const String& Section, const String& Key, String& Value)>;
using TKxDBStorageWriteEvent =
    TEvent<void(TObject* Sender, const String& Section, const String& Key, const String& Value)>;

class TKxCustomAppDBStorage : public TKxCustomAppStorage {
  VCL_DECLARE_CLASS(TKxCustomAppDBStorage, TKxCustomAppStorage)
 public:
  explicit TKxCustomAppDBStorage(TComponent* AOwner);
  ~TKxCustomAppDBStorage() override;

  bool FieldsAssigned() const;
  TDataSource* GetDataSource() const { return FSectionLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  String GetSectionField() const { return FSectionLink->FieldName(); }
  void SetSectionField(const String& Value) { FSectionLink->SetFieldName(Value); }
  String GetKeyField() const { return FKeyLink->FieldName(); }
  void SetKeyField(const String& Value) { FKeyLink->SetFieldName(Value); }
  String GetValueField() const { return FValueLink->FieldName(); }
  void SetValueField(const String& Value) { FValueLink->SetFieldName(Value); }

  // The record's value ("" when there is none), then OnRead. Leaves the
  // dataset on the record read.
  virtual String ReadValue(const String& Section, const String& Key);
  // Appends or edits and posts the record unless it already holds exactly
  // Value; OnWrite runs after a change, and always without fields.
  virtual void WriteValue(const String& Section, const String& Key, const String& Value);
  // Clears the value of the record in place (the dataset must be editing).
  void RemoveValue(const String& Section, const String& Key);
  bool SectionExists(const String& Section, bool RestorePosition);
  bool ValueExists(const String& Section, const String& Key, bool RestorePosition);
  // Remember / go back to the dataset's position; the controls are
  // disabled in between.
  void StoreDataset();
  void RestoreDataset();

  // Not kept by a dataset: raise EKxAppDBStorageError.
  void EnumFolders(const String& Path, TStrings* Strings) override;
  void EnumValues(const String& Path, TStrings* Strings) override;

  TKxDBStorageReadEvent OnRead;
  TKxDBStorageWriteEvent OnWrite;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool IsFolderInt(const String& Path) override;
  bool PathExistsInt(const String& Path) override;
  bool ValueStoredInt(const String& Path) override;
  void DeleteValueInt(const String& Path) override;
  void DeleteSubTreeInt(const String& Path) override;
  Integer DoReadInteger(const String& Path, Integer Default) override;
  void DoWriteInteger(const String& Path, Integer Value) override;
  Extended DoReadFloat(const String& Path, Extended Default) override;
  void DoWriteFloat(const String& Path, Extended Value) override;
  String DoReadString(const String& Path, const String& Default) override;
  void DoWriteString(const String& Path, const String& Value) override;
  Integer DoReadBinary(const String& Path, void* Buf, Integer BufSize) override;
  void DoWriteBinary(const String& Path, const void* Buf, Integer BufSize) override;
  bool GetPhysicalReadOnly() const override;

 private:
  TDataSet* DataSet() const;
  bool Usable() const;
  String ReadStoredValue(const String& Section, const String& Key, bool& Found);
  // Sets Field's text; raises EKxAppDBStorageError when the field would
  // keep another text than Text.
  static void SetChecked(TField* Field, const String& Text);
  static bool InFolder(const String& Section, const String& Folder);
  bool FolderExists(const String& Folder);
  [[noreturn]] void NotSupported() const;
  TFieldDataLink* FSectionLink;
  TFieldDataLink* FKeyLink;
  TFieldDataLink* FValueLink;
  TBookmark FBookmark;
  bool FPositionStored = false;
};

class TKxAppDBStorage : public TKxCustomAppDBStorage {
  VCL_DECLARE_CLASS(TKxAppDBStorage, TKxCustomAppDBStorage)
 public:
  using TKxCustomAppDBStorage::TKxCustomAppDBStorage;
};

}  // namespace kx
