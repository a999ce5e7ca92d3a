// The dataset over a query: row positions in the record buffers, values
// converted from the statement's record cache.
#include "KxOspreyDataSet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "SysUtils.h"

namespace kx {

// The custom class passes a null factory, while the published class below passes DefaultFactory
// and its property list.
VCL_CLASS_EX(TKxOspreyCustomDataSet, TDataSet, nullptr, (void)0)
VCL_CLASS_EX(TKxOspreyDataSet, TKxOspreyCustomDataSet, &DefaultFactory<TKxOspreyDataSet>, {
  using C = TKxOspreyDataSet;
  Published<C>(Rec)
      .Prop("BufferChunks", &C::GetBufferChunks, &C::SetBufferChunks).Default(1000)
      .Prop("Transaction", &C::GetTransaction, &C::SetTransaction)
      .Prop("Database", &C::GetDatabase, &C::SetDatabase)
      .Prop("UniDirectional", &C::GetUniDirectional, &C::SetUniDirectional).Default(0)
      .Prop("OnClose", &C::GetOnClose, &C::SetOnClose).Default(etmCommit)
      .Prop("OnError", &C::GetOnError, &C::SetOnError).Default(etmRollback)
      .Prop("SQL", &C::GetSQL, &C::SetSQL)
      .Prop("FetchBlobs", &C::GetFetchBlobs, &C::SetFetchBlobs).Default(0)
      .Prop("Active", &TDataSet::GetActive, &C::SetActive).Default(0)
      .Prop("BeforeOpen", &TDataSet::BeforeOpen)
      .Prop("AfterOpen", &TDataSet::AfterOpen)
      .Prop("BeforeClose", &TDataSet::BeforeClose)
      .Prop("AfterClose", &TDataSet::AfterClose)
      .Prop("BeforeScroll", &TDataSet::BeforeScroll)
      .Prop("AfterScroll", &TDataSet::AfterScroll);
})

namespace {
// Day 2 counted from 1899-12-30, which is 1900-01-01, becomes 693596.
constexpr Integer DaysToDate = 693594;  // days from 0001-01-01 (plus one) to 1899-12-30

// Reads an integer column by its storage width. The low bit of sqltype only marks a nullable
// column, so it is masked off before the comparison; memcpy avoids any demand on the alignment of
// sqldata. The caller must have ruled out null and non-integer columns, since the default case
// reads 8 bytes.
Int64 RawInteger(const XSQLVAR& V) {
  switch (V.sqltype & ~1) {
    case SQL_SHORT: { int16_t X; std::memcpy(&X, V.sqldata, 2); return X; }
    case SQL_LONG: { int32_t X; std::memcpy(&X, V.sqldata, 4); return X; }
    default: { int64_t X; std::memcpy(&X, V.sqldata, 8); return X; }
  }
}

// The scaled integer as exact decimal text.
String ScaledText(Int64 N, Integer Scale) {
  const bool Neg = N < 0;
  // The magnitude in unsigned arithmetic: the smallest 64-bit value has no
  // positive counterpart.
  String Digits = std::to_string(Neg ? UInt64(0) - UInt64(N) : UInt64(N));
  // Scale is zero or negative, the negated number of decimals. For N = -5 and Scale = -2 the digit
  // "5" is padded to "005", the point goes in before the last two digits and the result is
  // "-0.05". The padding ensures a digit before the point.
  const size_t Places = size_t(-Scale);
  if (Digits.size() <= Places) Digits.insert(0, Places + 1 - Digits.size(), '0');
  if (Places) Digits.insert(Digits.size() - Places, ".");
  return Neg ? "-" + Digits : Digits;
}
}  // namespace

namespace {
// Default blob fields of the dataset: their text comes from the record's
// blob as the dataset holds it, with no stream between.
template <class TBase>
class TOspreyBlobTextField : public TBase {
 public:
  using TBase::TBase;
  String GetAsString() const override {
    // The field may belong to a dataset of another class, or to none, so the owner's class is
    // tested before the cast.
    TDataSet* Owner = this->DataSet();
    auto* D = Owner && Owner->InheritsFrom(TKxOspreyCustomDataSet::StaticClass())
                  ? static_cast<TKxOspreyCustomDataSet*>(Owner)
                  : nullptr;
    String Text;
    // BlobFieldText returns false when it cannot serve the field, and the inherited way through a
    // stream takes over. The const_cast is needed because it takes a non-const field.
    if (!D || !D->BlobFieldText(const_cast<TOspreyBlobTextField*>(this), Text)) Text = TBase::GetAsString();
    return Text;
  }
};
}  // namespace

// The class record names TMemoField as parent although the template stands between them in C++:
// the template declares no class record of its own.
class TKxOspreyMemoField : public TOspreyBlobTextField<TMemoField> {
  VCL_DECLARE_CLASS(TKxOspreyMemoField, TMemoField)
 public:
  using TOspreyBlobTextField::TOspreyBlobTextField;
};
class TKxOspreyBlobField : public TOspreyBlobTextField<TBlobField> {
  VCL_DECLARE_CLASS(TKxOspreyBlobField, TBlobField)
 public:
  using TOspreyBlobTextField::TOspreyBlobTextField;
};
VCL_CLASS(TKxOspreyMemoField, TMemoField)
VCL_CLASS(TKxOspreyBlobField, TBlobField)

TClass TKxOspreyCustomDataSet::GetFieldClass(TFieldType FieldType) const {
  // Only memo and blob fields get the classes above; the other types keep the framework's choice.
  switch (FieldType) {
    case ftMemo: return TKxOspreyMemoField::StaticClass();
    case ftBlob: return TKxOspreyBlobField::StaticClass();
    default: return TDataSet::GetFieldClass(FieldType);
  }
}

TKxOspreyCustomDataSet::TKxOspreyCustomDataSet(TComponent* AOwner)
    : TDataSet(AOwner), FStatement(new TKxOspreyStatement(nullptr)) {
  // A statement that is closed directly takes the dataset down with it through this handler.
  FStatement->OnClose = TNotifyEvent([this](TObject* S) { OnStatementClose(S); });
}

// The order matters. The handler is detached first, so that the closing statement does not call
// back into a dataset being destroyed; the statement is deleted last, because Close still works
// through InternalClose on it.
TKxOspreyCustomDataSet::~TKxOspreyCustomDataSet() {
  Destroying();
  FStatement->OnClose = TNotifyEvent();
  try {
    Close();
  } catch (...) {
    // Closing ends the transaction; a destructor has no one to report to.
  }
  delete FStatement;
}

void TKxOspreyCustomDataSet::ReadOnlyError() { DatabaseError(SDataSetReadOnly, this); }

void TKxOspreyCustomDataSet::SetSQL(TStrings* Value) {
  // The text can't be changed under an open cursor, whose fields and row numbers belong to the old
  // statement.
  CheckInactive();
  FStatement->SetSQL(Value);
  DataEvent(dePropertyChange, 0);
}

void TKxOspreyCustomDataSet::SetTransaction(TKxOspreyTransaction* Value) {
  FStatement->SetTransaction(Value);
  // The statement keeps the transaction; the dataset asks to be told when it is freed, so that
  // Notification can let go of it.
  if (Value) Value->FreeNotification(this);
}

void TKxOspreyCustomDataSet::SetDatabase(TKxOspreyDataBase* Value) {
  FStatement->SetDataBase(Value);
  if (Value) Value->FreeNotification(this);
}

void TKxOspreyCustomDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == GetTransaction()) {
    // The dataset is closed while the statement still has its transaction, since closing ends that
    // transaction; the reference is dropped afterwards. The database below follows the same order.
    Close();
    FStatement->SetTransaction(nullptr);
  }
  if (AComponent == GetDatabase()) {
    Close();
    FStatement->SetDataBase(nullptr);
  }
}

void TKxOspreyCustomDataSet::SetUniDirectional(bool Value) {
  TDataSet::SetUniDirectional(Value);
  // Going backwards needs the earlier rows, so the statement caches them unless the dataset is
  // one-way.
  FStatement->CachedFetch = !Value;
}

void TKxOspreyCustomDataSet::SetActive(bool Value) {
  TDataSet::SetActive(Value);
  // The statement can be prepared while the dataset is inactive, as InternalInitFieldDefs does. It
  // is therefore closed here too, and not just through InternalClose.
  if (!Value) FStatement->Close(FCloseMode);
}

void TKxOspreyCustomDataSet::OnStatementClose(TObject*) {
  DropBlobCache();
  // An inactive dataset is left alone, so the notice does not start a second close.
  if (Active()) Close();
}

void TKxOspreyCustomDataSet::DropBlobCache() {
  FBlobCache.clear();
  // No record has the number -1, so the next RecordBlob call for a real row starts afresh.
  FBlobCacheRow = -1;
}

// Returns the bytes of blob column Col, read at most once while the same record and blob are asked
// for. The statement must already stand on Row, because the identifier comes from its current
// record. The reference points into the cache: a later call may resize the list or refill the
// entry, so callers use or copy the bytes at once.
const String& TKxOspreyCustomDataSet::RecordBlob(Integer Row, Word Col) {
  if (Row != FBlobCacheRow) {
    // Another record: its blobs are read anew, into the room the last
    // record's took.
    for (TBlobCacheEntry& E : FBlobCache) E.Held = false;
    FBlobCacheRow = Row;
  }
  // The list is indexed by column number and grows on demand: column 3 needs four entries.
  if (FBlobCache.size() <= Col) FBlobCache.resize(size_t(Col) + 1);
  TBlobCacheEntry& E = FBlobCache[Col];
  // The blob's identifier as well: a one-way cursor run again, or another
  // statement behind the same record number, brings other blobs.
  const GDS_QUAD Id = FStatement->GetFields()->GetAsQuad(Col);
  if (E.Held && E.Id.gds_quad_high == Id.gds_quad_high && E.Id.gds_quad_low == Id.gds_quad_low) return E.Bytes;
  // The entry counts as empty until the read is complete. If ReadBlob throws, half-read bytes are
  // not served the next time.
  E.Held = false;
  // Read by the length the server gives: one pass, with no call past the
  // end of the blob.
  FStatement->ReadBlob(Col, E.Bytes);
  E.Id = Id;
  E.Held = true;
  return E.Bytes;
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------
void TKxOspreyCustomDataSet::InternalInitFieldDefs() {
  // The columns are known only after the statement is prepared.
  FStatement->Prepare();
  TSQLResult* R = FStatement->GetFields();
  TFieldDefs* Defs = FieldDefs();
  Defs->BeginUpdate();
  // Ends the update on every way out, including an exception from the loop.
  struct EndUpdate {
    TFieldDefs* D;
    ~EndUpdate() { D->EndUpdate(); }
  } Guard{Defs};
  Defs->Clear();
  for (Word i = 0; i < R->GetFieldCount(); ++i) {
    String Name = R->GetAliasName(i);
    // Field names must be unique, and the suffix is added to the name already extended. Three
    // columns called ID become ID, ID1 and ID12: the third finds ID taken, then ID1, and appends 2
    // to that.
    for (Integer n = 1; Defs->IndexOf(Name) >= 0; ++n) Name += IntToStr(n);
    TFieldDef* F = Defs->AddFieldDef();
    F->SetName(Name);
    // Field numbers start at 1 and columns at 0; GetFieldData and BlobFieldText subtract the 1
    // again.
    F->SetFieldNo(i + 1);
    F->SetRequired(!R->GetIsNullable(i));
    const XSQLVAR& V = R->Var(i);
    // The server gives decimals as a negative scale: -2 becomes 2 here.
    const Integer Scale = -V.sqlscale;
    switch (R->GetFieldType(i)) {
      case uftNumeric:
        switch (V.sqltype & ~1) {
          case SQL_DOUBLE: F->SetDataType(ftFloat); break;
          case SQL_LONG:
            // ftBCD carries at most four decimals, so a larger scale moves to ftFMTBcd.
            F->SetDataType(Scale <= 4 ? ftBCD : ftFMTBcd);
            F->SetSize(Scale);
            // The precision must exceed the scale to leave a digit before the point: with scale 9
            // it is 10, otherwise 9. The cases for 16-bit and 64-bit storage do the same at 4 and
            // 18.
            F->SetPrecision(Scale == 9 ? 10 : 9);
            break;
          case SQL_SHORT:
            F->SetDataType(ftBCD);
            F->SetSize(Scale);
            F->SetPrecision(Scale == 4 ? 5 : 4);
            break;
          case SQL_QUAD:
          case SQL_INT64:
            F->SetDataType(Scale <= 4 ? ftBCD : ftFMTBcd);
            F->SetSize(Scale);
            F->SetPrecision(Scale == 18 ? 19 : 18);
            break;
          default: break;
        }
        break;
      case uftChar: case uftVarchar: case uftCstring:
        // Past the framework's string limit the text is served as a memo,
        // read whole through a blob stream.
        if (R->GetSQLLen(i) > dsMaxStringSize) {
          F->SetDataType(ftMemo);
          F->SetSize(8);
        } else {
          F->SetDataType(ftString);
          F->SetSize(R->GetSQLLen(i));
        }
        break;
      case uftBoolean: F->SetDataType(ftBoolean); break;
      case uftSmallint: F->SetDataType(ftSmallint); break;
      case uftInteger: F->SetDataType(ftInteger); break;
      case uftFloat: case uftDoublePrecision: F->SetDataType(ftFloat); break;
      case uftTimestamp: F->SetDataType(ftDateTime); break;
      case uftBlob: case uftBlobId:
        // Subtype 1 marks a text blob; the other subtypes are served as binary.
        F->SetDataType(V.sqlsubtype == 1 ? ftMemo : ftBlob);
        F->SetSize(8);
        break;
      case uftDate: F->SetDataType(ftDate); break;
      case uftTime: F->SetDataType(ftTime); break;
      case uftInt64: F->SetDataType(ftLargeint); break;
      default:
        // A Boolean column may not be reported as uftBoolean, so its storage type is checked as
        // well.
        if ((V.sqltype & ~1) == SQL_BOOLEAN) F->SetDataType(ftBoolean);
        break;
    }
  }
}

// Builds the fields from the prepared statement, binds them and then runs the query. The
// definitions must come first because CreateFields works from them.
void TKxOspreyCustomDataSet::InternalOpen() {
  DropBlobCache();
  // A record buffer holds no column values, just a 4-byte row number; GetFieldData fetches the
  // values from the statement by that number.
  FRecordSize = 4;
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FStatement->Open(false);
  // -1 stands before the first row, so the first successful step forward lands on row 0.
  FCurrentRow = -1;
  FEndReached = false;
  FLastRow = FFirstRow = false;
  // 4 + 8 makes 12 bytes: the row number in bytes 0 to 3, the bookmark in 4 to 7 and the bookmark
  // flag in byte 8.
  FRecordBufferSize = FRecordSize + 8;
  SetBookmarkSize(4);
  FCursorOpen = true;
}

void TKxOspreyCustomDataSet::InternalClose() {
  DropBlobCache();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FCursorOpen = false;
  FCurrentRow = -1;
  FEndReached = false;
  // The statement is closed last, when the fields are unbound and the dataset's own cursor state
  // is reset. FCloseMode decides how its transaction ends.
  FStatement->Close(FCloseMode);
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
TRecordBuffer TKxOspreyCustomDataSet::AllocRecordBuffer() {
  auto* B = new Byte[size_t(FRecordBufferSize)];
  std::memset(B, 0, size_t(FRecordBufferSize));
  return B;
}

void TKxOspreyCustomDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  // The buffer came from new[] in AllocRecordBuffer; the caller's pointer is cleared through the
  // reference.
  delete[] Buffer;
  Buffer = nullptr;
}

void TKxOspreyCustomDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  std::memset(Buffer, 0, size_t(FRecordBufferSize));
}

void TKxOspreyCustomDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  // A bookmark is the row number itself, and its 4 bytes match the size set in InternalOpen.
  std::memcpy(Data, Buffer + FRecordSize, 4);
}
void TKxOspreyCustomDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(Buffer + FRecordSize, Data, 4);
}
TBookmarkFlag TKxOspreyCustomDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
  return TBookmarkFlag(Buffer[FRecordSize + 4]);
}
void TKxOspreyCustomDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  Buffer[FRecordSize + 4] = Byte(Value);
}

void TKxOspreyCustomDataSet::InternalFirst() {
  // A one-way cursor keeps only the row it fetched last: once past the
  // first row it starts again by running the query again.
  if (!FStatement->GetFields()->CachedFetch() && (FCurrentRow > 0 || FEndReached)) {
    DropBlobCache();
    FStatement->Open(false);
    FCurrentRow = -1;
    FEndReached = FFirstRow = FLastRow = false;
    return;
  }
  FStatement->First();
  // The statement already stands on the first row, so the next gmNext must deliver it without
  // moving. On an empty result the flag stays false and gmNext goes on to find the end.
  FFirstRow = !FStatement->GetEof();
  FCurrentRow = 0;
}

void TKxOspreyCustomDataSet::InternalLast() {
  FStatement->Last();
  // Last has fetched the whole result, so no further row is to be asked for. With 5 rows the
  // cursor stands on 4; FLastRow below makes the next gmPrior deliver that row before moving back.
  FEndReached = true;
  FCurrentRow = FStatement->GetFields()->GetRecordCount() - 1;
  // An empty result has no last row to stand on.
  FLastRow = FCurrentRow >= 0;
}

void TKxOspreyCustomDataSet::SetBufferCount(Integer Value) {
  // A one-way cursor keeps a single row, so more buffers would name rows whose values are gone.
  TDataSet::SetBufferCount(GetUniDirectional() ? 1 : Value);
}

bool TKxOspreyCustomDataSet::BookmarkValid(const TBookmark& Bookmark) {
  if (Bookmark.size() < 4 || !Active() || GetUniDirectional()) return false;
  Integer Row;
  std::memcpy(&Row, Bookmark.data(), 4);
  // Rows not fetched yet count as invalid, even if the query would still deliver them.
  return Row >= 0 && Row < FStatement->GetFields()->GetRecordCount();
}

Integer TKxOspreyCustomDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  // A bookmark shorter than 4 bytes counts as missing and sorts before a real one; two missing
  // ones are equal. Otherwise the row numbers decide, so 3 against 7 gives -1.
  const bool Missing1 = Bookmark1.size() < 4, Missing2 = Bookmark2.size() < 4;
  if (Missing1 || Missing2) return Missing1 == Missing2 ? 0 : (Missing1 ? -1 : 1);
  Integer A, B;
  std::memcpy(&A, Bookmark1.data(), 4);
  std::memcpy(&B, Bookmark2.data(), 4);
  return A < B ? -1 : (A > B ? 1 : 0);
}

void TKxOspreyCustomDataSet::InternalGotoBookmark(const void* Bookmark) {
  Integer Row;
  std::memcpy(&Row, Bookmark, 4);
  // A one-way cursor holds its current row only: it cannot go to another.
  if (GetUniDirectional() && Row != FCurrentRow) CheckBiDirectional();
  FCurrentRow = Row;
}

void TKxOspreyCustomDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
  // Uses the bookmark part of the buffer, which GetRecord fills with the same row number as the
  // record part.
  InternalGotoBookmark(Buffer + FRecordSize);
}

// Moves the cursor as GetMode asks and writes the row number reached into Buffer. Rows already in
// the cache are selected there; past them the statement fetches another.
TGetResult TKxOspreyCustomDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool) {
  TSQLResult* R = FStatement->GetFields();
  // GetFieldData may have left the statement on another row of the display. It is put back on the
  // cursor's row, so that Next and Prior start from there.
  if (FCurrentRow != -1 && R->CachedFetch() && FCurrentRow < R->GetRecordCount()) R->GetRecord(FCurrentRow);
  TGetResult Result = grOK;
  switch (GetMode) {
    case gmCurrent:
      Result = FCurrentRow >= 0 && FCurrentRow < R->GetRecordCount() ? grOK : grError;
      break;
    case gmNext:
      if (FFirstRow) {
        FFirstRow = false;
      } else if (R->CachedFetch() && FCurrentRow + 1 < R->GetRecordCount()) {
        R->GetRecord(FCurrentRow + 1);
        ++FCurrentRow;
      } else if (!FEndReached) {
        // At the end FCurrentRow stays on the last row and FEndReached is set, so later calls
        // return grEOF without asking the statement again.
        FStatement->Next();
        if (FStatement->GetEof())
          FEndReached = true, Result = grEOF;
        else
          ++FCurrentRow;
      } else {
        Result = grEOF;
      }
      break;
    case gmPrior:
      if (FLastRow) {
        FLastRow = false;
      } else if (R->GetCurrentRecord() > 0 && FCurrentRow > 0) {
        FStatement->Prior();
        --FCurrentRow;
      } else {
        Result = grBOF;
      }
      break;
  }
  // On grError the buffer is left as it was. At either end it is still filled, with the unmoved
  // row number and the flag bfBOF or bfEOF.
  if (Result == grError) return Result;
  std::memcpy(Buffer, &FCurrentRow, 4);
  std::memcpy(Buffer + FRecordSize, &FCurrentRow, 4);
  SetBookmarkFlag(Buffer, Result == grBOF ? bfBOF : Result == grEOF ? bfEOF : bfCurrent);
  return Result;
}

Integer TKxOspreyCustomDataSet::GetRecordCount() {
  CheckActive();
  // Counts the rows fetched so far, so with a cached cursor the number can grow while the user
  // scrolls.
  return FStatement->GetFields()->GetRecordCount();
}

Integer TKxOspreyCustomDataSet::GetRecNo() {
  // The framework's active record may differ from the cursor's row, so the two are brought
  // together before the row is read.
  UpdateCursorPos();
  return FCurrentRow + 1;
}

void TKxOspreyCustomDataSet::SetRecNo(Integer Value) {
  CheckBrowseMode();
  if (GetUniDirectional() && Value != FCurrentRow + 1) CheckBiDirectional();
  // A number outside the fetched rows is ignored without an error. Value 3 moves the cursor to row
  // 2, and Resync refills the buffers around it.
  if (Value >= 1 && Value <= FStatement->GetFields()->GetRecordCount()) {
    FCurrentRow = Value - 1;
    Resync(TResyncMode());
  }
}

void TKxOspreyCustomDataSet::InternalRefresh() {
  DropBlobCache();
  if (!FStatement->GetFields()->CachedFetch()) {
    // A one-way cursor cannot come back to the row it stood on: it runs the
    // query again and stands on the first row. The framework's resync does
    // nothing for such a dataset, so the buffers are refilled here.
    FStatement->Open(false);
    FCurrentRow = -1;
    FEndReached = FFirstRow = FLastRow = false;
    ClearBuffers();
    GetNextRecord();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // Runs the query again and fetches as many rows as were held before, or fewer if the result ends
  // sooner. With 50 rows before, the cursor on row 40 and 30 rows now, the cursor ends on 29; an
  // empty result gives -1.
  const Integer N = FStatement->GetFields()->GetRecordCount();
  FStatement->Open();
  while (FStatement->GetFields()->GetRecordCount() < N && !FStatement->GetEof()) FStatement->Next();
  FEndReached = FStatement->GetEof();
  FFirstRow = FLastRow = false;
  // A shorter result leaves the cursor on its last row, not past it.
  FCurrentRow = std::min(FCurrentRow, FStatement->GetFields()->GetRecordCount() - 1);
}

// ---------------------------------------------------------------------------
// Field values
// ---------------------------------------------------------------------------
bool TKxOspreyCustomDataSet::GetFieldData(TField* Field, void* Buffer) {
  CheckActive();
  return GetFieldData(Field->FieldNo(), Buffer);
}

// Converts one column of the active record to the framework's native form. False means null or no
// current row, and Buffer is then untouched. What Buffer points to depends on the type: a plain
// value, a character array or, for memos and blobs, a TStream.
bool TKxOspreyCustomDataSet::GetFieldData(Integer FieldNo, void* Buffer) {
  if (FCurrentRow < 0) return false;
  TSQLResult* R = FStatement->GetFields();
  Integer Row;
  // The row comes from the active buffer and not from FCurrentRow, since the framework may be
  // showing another of its buffered records.
  std::memcpy(&Row, ActiveBuffer(), 4);
  if (R->CachedFetch() && Row >= 0 && Row < R->GetRecordCount()) R->GetRecord(Row);
  const Word Col = Word(FieldNo - 1);
  if (R->GetIsNull(Col)) return false;
  // A null Buffer asks only whether the column has a value.
  if (!Buffer) return true;
  const XSQLVAR& V = R->Var(Col);
  if ((V.sqltype & ~1) == SQL_BOOLEAN) {
    const SmallInt B = V.sqldata[0] ? -1 : 0;  // the framework's native Boolean
    std::memcpy(Buffer, &B, sizeof B);
    return true;
  }
  switch (R->GetFieldType(Col)) {
    case uftNumeric:
      switch (V.sqltype & ~1) {
        case SQL_DOUBLE: std::memcpy(Buffer, V.sqldata, 8); break;
        case SQL_LONG: case SQL_SHORT: case SQL_QUAD: case SQL_INT64: {
          // Going through decimal text keeps the value exact where a double could round it. The
          // invariant settings match the point that ScaledText writes, whatever the user's locale.
          const TBcd B = StrToBcd(ScaledText(RawInteger(V), V.sqlscale), TFormatSettings::Invariant());
          std::memcpy(Buffer, &B, sizeof(TBcd));
          break;
        }
        default: throw Exception(EOsprey_UNEXPECTEDCASTERROR);
      }
      break;
    case uftChar: case uftCstring: case uftVarchar:
      // This limit mirrors the one in InternalInitFieldDefs, which made the field a memo or a
      // string. The two must change together, or Buffer would be taken for the wrong kind of
      // object.
      if (V.sqllen > dsMaxStringSize) {
        // A memo field: Buffer is the stream to fill.
        auto* S = static_cast<TStream*>(Buffer);
        if (R->GetFieldType(Col) == uftVarchar) {
          // Varying text starts with a 2-byte length, followed by that many bytes.
          uint16_t L;
          std::memcpy(&L, V.sqldata, 2);
          S->WriteBuffer(V.sqldata + 2, L);
        } else {
          // Fixed text in a set of wide characters comes in room for its
          // characters at their widest: its own characters are read.
          String Text;
          R->DecodeString(SQL_TEXT, Col, Text);
          S->WriteBuffer(Text.data(), Integer(Text.size()));
        }
        S->SetPosition(0);
        break;
      }
      if (R->GetFieldType(Col) == uftVarchar) {
        uint16_t L;
        std::memcpy(&L, V.sqldata, 2);
        std::memcpy(Buffer, V.sqldata + 2, L);
        // The terminator takes one more byte, so the buffer must have room for the length plus 1.
        static_cast<char*>(Buffer)[L] = 0;
        break;
      }
      {
        String Text;
        R->DecodeString(SQL_TEXT, Col, Text);
        std::memcpy(Buffer, Text.data(), Text.size());
        static_cast<char*>(Buffer)[Text.size()] = 0;
      }
      break;
    case uftSmallint: std::memcpy(Buffer, V.sqldata, 2); break;
    case uftInteger: std::memcpy(Buffer, V.sqldata, 4); break;
    case uftDoublePrecision: case uftInt64: std::memcpy(Buffer, V.sqldata, 8); break;
    case uftFloat: {
      float F;
      std::memcpy(&F, V.sqldata, 4);
      // The field was defined as ftFloat, whose native value is an 8-byte double.
      const double D = F;
      std::memcpy(Buffer, &D, 8);
      break;
    }
    case uftTimestamp: {
      // Straight from the server's day and time, cut to whole milliseconds
      // as a TIME is: the last fraction of a day stays in that day.
      int32_t Raw[2];
      std::memcpy(Raw, V.sqldata, 8);
      const double Days = double(DecodeSQLDateDays(Raw[0]) + DaysToDate);
      // The server counts time in ten-thousandths of a second: 12345, or 1.2345 s, becomes 1234
      // ms. The result is milliseconds from the framework's day zero, held in a double.
      const double Ms = Days * MSecsPerDay + double(uint32_t(Raw[1]) / 10);
      std::memcpy(Buffer, &Ms, 8);
      break;
    }
    case uftDate: {
      int32_t Raw;
      std::memcpy(&Raw, V.sqldata, 4);
      const int32_t Days = DecodeSQLDateDays(Raw) + DaysToDate;
      std::memcpy(Buffer, &Days, 4);
      break;
    }
    case uftTime: {
      uint32_t Raw;
      std::memcpy(&Raw, V.sqldata, 4);
      // Noon arrives as 432000000 and leaves as 43200000 milliseconds.
      const int32_t Ms = int32_t(Raw / 10);
      std::memcpy(Buffer, &Ms, 4);
      break;
    }
    case uftBlob: case uftBlobId: {
      auto* S = static_cast<TStream*>(Buffer);
      if (R->FetchBlobs()) {
        FStatement->ReadBlob(Col, S);  // fetched with the row
      } else {
        // Blobs not fetched with the row are read on first use and kept for the current record, so
        // repeated reads of a field need no new round to the server.
        const String& Bytes = RecordBlob(Row, Col);
        S->Seek(0, soBeginning);
        if (!Bytes.empty()) S->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
      }
      // The writes left the stream at its end; the reader expects it at the start.
      S->SetPosition(0);
      break;
    }
    default: throw EOspreyError(EOsprey_UNEXPECTEDERROR);
  }
  return true;
}

// Gives a blob column's text without a stream and returns false when the caller must take the
// inherited way. That happens for fields that are not plain data, with no current row, or in a
// state other than browsing.
bool TKxOspreyCustomDataSet::BlobFieldText(TField* Field, String& Text) {
  if (!FCursorOpen || Field->FieldKind() != fkData || FCurrentRow < 0 || GetState() != dsBrowse) return false;
  TSQLResult* R = FStatement->GetFields();
  const Integer FieldNo = Field->FieldNo();
  // Checked before the narrowing to Word, which would turn an invalid number such as 0 into column
  // 65535.
  if (FieldNo < 1 || FieldNo > Integer(R->GetFieldCount())) return false;
  const Word Col = Word(FieldNo - 1);
  const TOspreyFieldType T = R->GetFieldType(Col);
  // Long text columns are memo fields too, but hold no blob identifier; they go through
  // GetFieldData.
  if (T != uftBlob && T != uftBlobId) return false;
  Integer Row;
  std::memcpy(&Row, ActiveBuffer(), 4);
  if (R->CachedFetch() && Row >= 0 && Row < R->GetRecordCount()) R->GetRecord(Row);
  if (R->GetIsNull(Col)) {
    // A null blob is a valid answer, an empty text, so the method still returns true.
    Text.clear();
  } else if (R->FetchBlobs()) {
    FStatement->ReadBlob(Col, Text);
  } else {
    Text = RecordBlob(Row, Col);
  }
  return true;
}

TStream* TKxOspreyCustomDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  // Only reading is offered; the other modes get no stream.
  if (Mode != bmRead) return nullptr;
  auto S = std::make_unique<TMemoryStream>();
  // A null column leaves the stream empty, so the result needs no test. The unique_ptr frees the
  // stream if the read throws; after release it belongs to the caller.
  GetFieldData(Field, S.get());
  S->SetPosition(0);
  return S.release();
}

}  // namespace kx
