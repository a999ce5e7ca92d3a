// A read-only dataset over a query of the database server: record buffers
// hold row positions in the statement's record cache, and field values are
// converted from the cached row on each read.
#pragma once

#include "db/DB.h"
#include "KxOsprey.h"

namespace kx {

class TKxOspreyCustomDataSet : public TDataSet {
  VCL_DECLARE_CLASS(TKxOspreyCustomDataSet, TDataSet)
 public:
  explicit TKxOspreyCustomDataSet(TComponent* AOwner);
  ~TKxOspreyCustomDataSet() override;

  TKxOspreyStatement* Statement() const { return FStatement; }
  TStrings* GetSQL() const { return FStatement->GetSQL(); }
  void SetSQL(TStrings* Value);
  TKxOspreyTransaction* GetTransaction() const { return FStatement->GetTransaction(); }
  void SetTransaction(TKxOspreyTransaction* Value);
  TKxOspreyDataBase* GetDatabase() const { return FStatement->GetDataBase(); }
  void SetDatabase(TKxOspreyDataBase* Value);
  Cardinal GetBufferChunks() const { return FStatement->BufferChunks; }
  void SetBufferChunks(Cardinal Value) { FStatement->BufferChunks = Value; }
  bool GetUniDirectional() const { return !FStatement->CachedFetch; }
  void SetUniDirectional(bool Value);
  TEndTransMode GetOnClose() const { return FCloseMode; }
  void SetOnClose(TEndTransMode Value) { FCloseMode = Value; }
  TEndTransMode GetOnError() const { return FStatement->OnError; }
  void SetOnError(TEndTransMode Value) { FStatement->OnError = Value; }
  bool GetFetchBlobs() const { return FStatement->FetchBlobs; }
  void SetFetchBlobs(bool Value) { FStatement->FetchBlobs = Value; }
  void SetActive(bool Value) override;

  void Execute() { FStatement->Execute(); }
  void ExecSQL() { FStatement->ExecSQL(); }
  TSQLParams* GetParams() const { return FStatement->Params(); }
  TSQLResult* GetInternalFields() const { return FStatement->GetFields(); }
  Cardinal GetRowsAffected() { return FStatement->GetRowsAffected(); }
  void ReadBlob(Word Index, TStream* Stream) { FStatement->ReadBlob(Index, Stream); }
  void ReadBlob(Word Index, String& Str) { FStatement->ReadBlob(Index, Str); }
  void ReadBlob(Word Index, Variant& Value) { FStatement->ReadBlob(Index, Value); }
  void ReadBlob(const String& Name, TStream* Stream) { FStatement->ReadBlob(Name, Stream); }
  void ReadBlob(const String& Name, String& Str) { FStatement->ReadBlob(Name, Str); }
  void ReadBlob(const String& Name, Variant& Value) { FStatement->ReadBlob(Name, Value); }
  void ParamsSetBlob(Word Index, TStream* Stream) { FStatement->ParamsSetBlob(Index, Stream); }
  void ParamsSetBlob(Word Index, const String& Str) { FStatement->ParamsSetBlob(Index, Str); }
  void ParamsSetBlob(Word Index, const void* Buffer, Word Size) { FStatement->ParamsSetBlob(Index, Buffer, Size); }
  void ParamsSetBlob(const String& Name, TStream* Stream) { FStatement->ParamsSetBlob(Name, Stream); }
  void ParamsSetBlob(const String& Name, const String& Str) { FStatement->ParamsSetBlob(Name, Str); }
  void ParamsSetBlob(const String& Name, const void* Buffer, Word Size) {
    FStatement->ParamsSetBlob(Name, Buffer, Size);
  }

  using TDataSet::GetFieldData;
  bool GetFieldData(TField* Field, void* Buffer) override;
  bool GetFieldData(Integer FieldNo, void* Buffer) override;
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  // The text of a blob field of the current record, read as the blob
  // stream would give it; false when the field is not one the dataset
  // answers this way.
  bool BlobFieldText(TField* Field, String& Text);
  TClass GetFieldClass(TFieldType FieldType) const override;
  bool GetCanModify() override { return false; }
  // Bookmarks are row positions: they order like the rows, and stay good
  // while the row is in the result.
  bool BookmarkValid(const TBookmark& Bookmark) override;
  Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  Integer GetRecordCount() override;
  Integer GetRecNo() override;
  void SetRecNo(Integer Value) override;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  Word GetRecordSize() override { return Word(FRecordSize); }
  void InternalAddRecord(void*, bool) override { ReadOnlyError(); }
  void InternalDelete() override { ReadOnlyError(); }
  void InternalClose() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalHandleException() override {}
  void InternalInitFieldDefs() override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalOpen() override;
  void InternalRefresh() override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  bool IsCursorOpen() override { return FCursorOpen; }
  // A one-way cursor holds only the row it fetched last, so it serves one
  // record buffer whatever its links ask for.
  void SetBufferCount(Integer Value) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  [[noreturn]] void ReadOnlyError();
  void OnStatementClose(TObject* Sender);
  // The bytes of the blob in column Col of the record at Row, read from
  // the server once while the dataset stays on that record.
  const String& RecordBlob(Integer Row, Word Col);
  void DropBlobCache();
  struct TBlobCacheEntry {
    bool Held = false;
    GDS_QUAD Id;
    String Bytes;
  };
  TKxOspreyStatement* FStatement;
  TEndTransMode FCloseMode = etmCommit;
  bool FLastRow = false;
  bool FFirstRow = false;
  Integer FCurrentRow = -1;
  bool FEndReached = false;
  bool FCursorOpen = false;
  Integer FRecordSize = 0;
  Integer FRecordBufferSize = 0;
  // Blobs of the record FBlobCacheRow by column; a read on another record
  // marks them all stale (their room is used again).
  std::vector<TBlobCacheEntry> FBlobCache;
  Integer FBlobCacheRow = -1;
};

class TKxOspreyDataSet : public TKxOspreyCustomDataSet {
  VCL_DECLARE_CLASS(TKxOspreyDataSet, TKxOspreyCustomDataSet)
 public:
  using TKxOspreyCustomDataSet::TKxOspreyCustomDataSet;
};

}  // namespace kx
