// Bindings of the engine datasets and tables: cached updates, keys, ranges,
// indexes, locks and table definitions.
#include <algorithm>
#include <vector>

#include "KxInterpreter_DBTables.internal.h"

namespace kx::KxInterpreter_DBTables {
using namespace adapt;
using KxInterpreter_Db::SetArg;

namespace {

// A bookmark from a script for a dataset that reads its own bookmark size
// from it: a pointer value the data bindings handed out, of that size.
TBookmark BookmarkFor(TDataSet* D, const Variant& V) {
  // The size test has two exceptions: an empty bookmark passes, and a dataset that reports no
  // positive bookmark size is not compared at all. Otherwise the lengths must be equal, so 8 bytes
  // offered to a dataset with 4-byte bookmarks are refused before the dataset reads them.
  TBookmark B = KxInterpreter_Db::VarToBookmark(V);
  if (!B.empty() && D->BookmarkSize() > 0 && Integer(B.size()) != D->BookmarkSize())
    throw EInvalidOperation("A bookmark of " + IntToStr(Integer(B.size())) + " bytes is no bookmark of " +
                            D->ClassName() + ", whose bookmarks have " + IntToStr(D->BookmarkSize()));
  return B;
}

// A writable copy of a script string that must hold at least Need bytes.
std::vector<char> Room(TKxInterpreterArgs& A, int I, size_t Need, const char* What) {
  // Works on a copy, so the engine writes into the vector and not into a string the script may
  // share with other variables.
  String S = Arg<String>(A, I);
  // A string of exactly Need bytes is enough. The message names the calling member through
  // A.Identifier, and What tells which buffer was too short.
  if (S.size() < Need)
    throw EInvalidOperation(A.Identifier + ": " + What + " buffer of " + IntToStr(Integer(S.size())) +
                            " bytes is shorter than the " + IntToStr(Integer(Need)) + " bytes needed");
  std::vector<char> R(S.begin(), S.end());
  // One zero byte is added beyond the requested room. With Need at 4, a 4-byte string becomes a
  // vector of 5 bytes whose last is zero, so the data stays terminated even when all 4 bytes are
  // used.
  R.resize(std::max(R.size(), Need) + 1, '\0');
  return R;
}

// Members that the base class already offers are called through Self<TDataSet>, the engine's own
// through TBDEDataSet. Arguments that need checking, such as bookmarks and buffers, are handled in
// bodies and not bound directly.
void RegisterBDEDataSet(TUnitReg& R) {
  R.Class<TBDEDataSet>();
  R.Get("Create", &NewOwned<TBDEDataSet>, 1);
  R.Method<&TBDEDataSet::ApplyUpdates>("ApplyUpdates");
  // Asks a question, so a bookmark of the wrong size is answered with False here, where
  // BookmarkFor would raise an error. The && keeps such a bookmark from reaching the dataset; an
  // empty one is passed on for the dataset to judge.
  R.Get("BookmarkValid", KX_GET({
          TDataSet* D = Self<TDataSet>(A);
          TBookmark B = KxInterpreter_Db::VarToBookmark(A.Values[0]);
          bool Fits = B.empty() || D->BookmarkSize() <= 0 || Integer(B.size()) == D->BookmarkSize();
          V = Fits && D->BookmarkValid(B);
        }),
        1);
  R.Get("Cancel", KX_GET(Self<TDataSet>(A)->Cancel()));
  R.Method<&TBDEDataSet::CancelUpdates>("CancelUpdates");
  // Both bookmarks pass the size check before the dataset compares them, and the first is checked
  // first, so its error wins when both are wrong.
  R.Get("CompareBookmarks", KX_GET({
          TDataSet* D = Self<TDataSet>(A);
          TBookmark B1 = BookmarkFor(D, A.Values[0]), B2 = BookmarkFor(D, A.Values[1]);
          V = D->CompareBookmarks(B1, B2);
        }),
        2);
  R.Method<&TBDEDataSet::CommitUpdates>("CommitUpdates");
  R.Method<&TBDEDataSet::ConstraintsDisabled>("ConstraintsDisabled");
  // The field must not be nil. The stream comes back as a plain value and not as Held, because the
  // caller of CreateBlobStream is the one who frees the stream.
  R.Get("CreateBlobStream", KX_GET({
          TField* F = NeedArg<TField>(A, 0);
          TBlobStreamMode Mode = Arg<TBlobStreamMode>(A, 1);
          V = O2V(Self<TDataSet>(A)->CreateBlobStream(F, Mode));
        }),
        2);
  R.Method<&TBDEDataSet::DisableConstraints>("DisableConstraints");
  R.Method<&TBDEDataSet::EnableConstraints>("EnableConstraints");
  R.Method<&TBDEDataSet::FetchAll>("FetchAll");
  R.Method<&TBDEDataSet::FlushBuffers>("FlushBuffers");
  R.Get("GetCurrentRecord", KX_GET(V = KxInterpreter_Db::CurrentRecordOf(Self<TDataSet>(A), A, 0)), 1);
  R.Method<&TBDEDataSet::GetIndexInfo>("GetIndexInfo");
  // The key values are handed on as the Variant the script gave, since Locate accepts a single
  // value or an array of them, one for each field named. The options are a set limited to two
  // elements.
  R.Get("Locate", KX_GET({
          String Fields = Arg<String>(A, 0);
          TLocateOptions Options = SetArg<TLocateOption>(A.Values[2], 2);
          V = Self<TDataSet>(A)->Locate(Fields, A.Values[1], Options);
        }),
        3);
  // The strings are the first and third arguments; the key values between them stay a Variant, as
  // for Locate.
  R.Get("Lookup", KX_GET({
          String Keys = Arg<String>(A, 0), Results = Arg<String>(A, 2);
          V = Self<TDataSet>(A)->Lookup(Keys, A.Values[1], Results);
        }),
        3);
  R.Get("IsSequenced", KX_GET(V = Self<TDataSet>(A)->IsSequenced()));
  R.Get("Post", KX_GET(Self<TDataSet>(A)->Post()));
  R.Method<&TBDEDataSet::RevertRecord>("RevertRecord");
  R.Get("UpdateStatus", KX_GET(V = Byte(Self<TDataSet>(A)->UpdateStatus())));
  // The destination must hold the source and its terminating zero, so a source of "abc" asks for
  // at least 4 bytes. A shorter one is refused by Room before Translate writes anything.
  R.Get("Translate", KX_GET({
          TDataSet* D = Self<TDataSet>(A);
          String Source = Arg<String>(A, 0);
          std::vector<char> Dest = Room(A, 1, Source.size() + 1, "Destination");
          D->Translate(Source.c_str(), Dest.data(), Arg<bool>(A, 2));
        }),
        3);
  R.ReadOnly<&TBDEDataSet::ExpIndex>("ExpIndex");
  // The token is that of the dataset itself, and only while it has an engine handle; otherwise
  // scripts read 0.
  R.Get("Handle", KX_GET({
          TBDEDataSet* D = Self<TBDEDataSet>(A);
          V = HandleNumber(D, D->Handle() != nullptr);
        }));
  R.ReadOnly<&TBDEDataSet::KeySize>("KeySize");
  R.Get("Locale", KX_GET(V = P2V(Self<TBDEDataSet>(A)->Locale())));
  R.ReadOnly<&TBDEDataSet::UpdatesPending>("UpdatesPending");
  R.Prop<&TBDEDataSet::GetCacheBlobs, &TBDEDataSet::SetCacheBlobs>("CacheBlobs");
  R.Prop<&TBDEDataSet::GetUpdateObject, &TBDEDataSet::SetUpdateObject>("UpdateObject");
  R.Get("UpdateRecordTypes", KX_GET(V = SetValue(Self<TBDEDataSet>(A)->UpdateRecordTypes())));
  // The 4 matches the four rt names registered in RegisterDataSets. Inserted and deleted records
  // together are the mask 2 + 4 = 6.
  R.Set("UpdateRecordTypes",
        KX_SET(Self<TBDEDataSet>(A)->SetUpdateRecordTypes(SetArg<TUpdateRecordTypes_>(V, 4))));
  R.Prop<&TBDEDataSet::GetCachedUpdates, &TBDEDataSet::SetCachedUpdates>("CachedUpdates");
}

// No Create is registered for this class here; it gives scripts the members that tie a dataset to
// its database and session.
void RegisterDBDataSet(TUnitReg& R) {
  R.Class<TDBDataSet>();
  R.Method<&TDBDataSet::CheckOpen>("CheckOpen");
  R.Get("CloseDatabase", KX_GET(Self<TDBDataSet>(A)->CloseDatabase(NeedArg<TDatabase>(A, 0))), 1);
  // A database the session made for the dataset is the session's to free.
  R.Get("OpenDatabase", KX_GET(V = DatabaseValue(Self<TDBDataSet>(A)->OpenDatabase())));
  R.Get("Database", KX_GET(V = DatabaseValue(Self<TDBDataSet>(A)->Database())));
  // Unlike Handle of the dataset, this is the token of the database, so datasets on one database
  // report the same number while connected. A dataset without a database gives 0, since
  // HandleNumber accepts a null owner.
  R.Get("DBHandle", KX_GET({
          TDBDataSet* D = Self<TDBDataSet>(A);
          V = HandleNumber(D->Database(), D->DBHandle() != nullptr);
        }));
  R.Get("DBLocale", KX_GET(V = P2V(Self<TDBDataSet>(A)->DBLocale())));
  R.Get("DBSession", KX_GET(V = SessionValue(Self<TDBDataSet>(A)->DBSession())));
  R.Prop<&TDBDataSet::GetDatabaseName, &TDBDataSet::SetDatabaseName>("DatabaseName");
  R.Prop<&TDBDataSet::GetSessionName, &TDBDataSet::SetSessionName>("SessionName");
}

// Key and range members that take value lists convert them with OpenValues before touching the
// table, so a bad element raises its error while the table is still unchanged.
void RegisterTable(TUnitReg& R) {
  R.Class<TTable>();
  R.Get("Create", &NewOwned<TTable>, 1);
  R.Get("BatchMove", KX_GET({
          TBDEDataSet* Source = NeedArg<TBDEDataSet>(A, 0);
          TBatchMode Mode = Arg<TBatchMode>(A, 1);
          V = Self<TTable>(A)->BatchMove(Source, Mode);
        }),
        2);
  // Scripts pass three arguments; the fourth that TTable::AddIndex expects is filled with an empty
  // string here. The option set is limited to six elements.
  R.Get("AddIndex", KX_GET({
          String Name = Arg<String>(A, 0), Fields = Arg<String>(A, 1);
          TIndexOptions Options = SetArg<TIndexOption>(A.Values[2], 6);
          Self<TTable>(A)->AddIndex(Name, Fields, Options, String());
        }),
        3);
  R.Method<&TTable::ApplyRange>("ApplyRange");
  R.Method<&TTable::CancelRange>("CancelRange");
  R.Method<&TTable::CloseIndexFile>("CloseIndexFile");
  R.Method<&TTable::CreateTable>("CreateTable");
  R.Method<&TTable::DeleteIndex>("DeleteIndex");
  R.Method<&TTable::DeleteTable>("DeleteTable");
  R.Method<&TTable::EditKey>("EditKey");
  R.Method<&TTable::EditRangeEnd>("EditRangeEnd");
  R.Method<&TTable::EditRangeStart>("EditRangeStart");
  R.Method<&TTable::EmptyTable>("EmptyTable");
  R.Get("FindKey", KX_GET({
          std::vector<Variant> Keys = OpenValues(A, 0);
          V = Self<TTable>(A)->FindKey(Keys);
        }),
        1);
  // Gives no result, in contrast to FindKey, which reports whether the key was found.
  R.Get("FindNearest", KX_GET({
          std::vector<Variant> Keys = OpenValues(A, 0);
          Self<TTable>(A)->FindNearest(Keys);
        }),
        1);
  R.Get("GetIndexNames", KX_GET(Self<TTable>(A)->GetIndexNames(NeedArg<TStrings>(A, 0))), 1);
  R.Get("GotoCurrent", KX_GET(Self<TTable>(A)->GotoCurrent(NeedArg<TTable>(A, 0))), 1);
  R.Method<&TTable::GotoKey>("GotoKey");
  R.Method<&TTable::GotoNearest>("GotoNearest");
  R.Method<&TTable::LockTable>("LockTable");
  R.Method<&TTable::OpenIndexFile>("OpenIndexFile");
  R.Method<&TTable::RenameTable>("RenameTable");
  R.Method<&TTable::SetKey>("SetKey");
  // Each array has its own limit of MaxOpenValues. Both are converted before SetRange runs, so an
  // error in the end values does not leave a range with only its start set.
  R.Get("SetRange", KX_GET({
          std::vector<Variant> Start = OpenValues(A, 0);
          std::vector<Variant> End = OpenValues(A, 1);
          Self<TTable>(A)->SetRange(Start, End);
        }),
        2);
  R.Method<&TTable::SetRangeEnd>("SetRangeEnd");
  R.Method<&TTable::SetRangeStart>("SetRangeStart");
  R.Method<&TTable::UnlockTable>("UnlockTable");
  // The index definitions belong to the table, so scripts get them as Held.
  R.Get("IndexDefs", KX_GET(V = Held(Self<TTable>(A)->IndexDefs(), "TTable")));
  R.Get("IndexFieldCount", KX_GET(V = Self<TTable>(A)->IndexFieldCount()));
  R.IGet("IndexFields", KX_GET(V = O2V(Self<TTable>(A)->IndexFields(Arg<Integer>(A, 0)))), 1);
  // Key values are later written into the index fields: only a field of
  // the table itself can stand there (nil or another dataset's field would
  // be written through once that field is gone).
  R.Adapter()->AddISet(TTable::StaticClass(), "IndexFields", KX_SET({
                         // The index arrives among the arguments, the field to assign in V. The
                         // index is not checked here but passed to SetIndexFields as it is.
                         Integer Index = Arg<Integer>(A, 0);
                         TField* F = NeedValue<TField>(V, "TTable.IndexFields");
                         TTable* T = Self<TTable>(A);
                         // The owner is compared by pointer, so a field of a second TTable open on
                         // the same database table is refused too. F cannot be null at this point
                         // because NeedValue has already rejected nil.
                         if (F->DataSet() != T)
                           throw EInvalidOperation("TTable.IndexFields takes a field of the table itself, not " +
                                                   F->DisplayName() + " of another dataset");
                         T->SetIndexFields(Index, F);
                       }),
                       1, {0});
  R.Prop<&TTable::GetKeyExclusive, &TTable::SetKeyExclusive>("KeyExclusive");
  R.Prop<&TTable::GetKeyFieldCount, &TTable::SetKeyFieldCount>("KeyFieldCount");
  R.Prop<&TTable::GetTableLevel, &TTable::SetTableLevel>("TableLevel");
  R.Prop<&TTable::GetExclusive, &TTable::SetExclusive>("Exclusive");
  R.Prop<&TTable::GetIndexFieldNames, &TTable::SetIndexFieldNames>("IndexFieldNames");
  R.Get("IndexFiles", KX_GET(V = Held(Self<TTable>(A)->IndexFiles(), "TTable")));
  // The getter hands out the table's own list, while the setter takes any string list but nil.
  R.Set("IndexFiles", KX_SET(Self<TTable>(A)->SetIndexFiles(NeedValue<TStrings>(V, "TTable.IndexFiles"))));
  R.Prop<&TTable::GetIndexName, &TTable::SetIndexName>("IndexName");
  R.Prop<&TTable::GetMasterFields, &TTable::SetMasterFields>("MasterFields");
  R.Get("MasterSource", KX_GET(V = O2V(Self<TTable>(A)->DataSource())));
  // Uses From and not NeedValue, so nil is allowed here and detaches the table from its master.
  // The matching getter reads the same link through DataSource.
  R.Set("MasterSource", KX_SET(Self<TTable>(A)->SetMasterSource(From<TDataSource*>(V))));
  R.Prop<&TTable::GetReadOnly, &TTable::SetReadOnly>("ReadOnly");
  R.Prop<&TTable::GetTableName, &TTable::SetTableName>("TableName");
  R.Prop<&TTable::GetTableType, &TTable::SetTableType>("TableType");
}

}  // namespace

// The constants are registered next to the classes that use them. Enum values follow from
// position, so the order within each list must stay that of the engine's enumeration.
void RegisterDataSets(TUnitReg& R) {
  R.Enum({"rnDbase", "rnParadox", "rnNotSupported"});
  R.Enum({"uaFail", "uaAbort", "uaSkip", "uaRetry", "uaApplied"});
  // Four names, which is the bound used by the UpdateRecordTypes setter in RegisterBDEDataSet.
  R.Enum({"rtModified", "rtInserted", "rtDeleted", "rtUnmodified"});
  // Registered without members of its own, which makes the type known to scripts as the kind of
  // object the UpdateObject property holds.
  R.Class<TDataSetUpdateObject>();
  R.Enum({"kiLookup", "kiRangeStart", "kiRangeEnd", "kiCurRangeStart", "kiCurRangeEnd", "kiSave"});
  RegisterBDEDataSet(R);
  R.Enum({"upWhereAll", "upWhereChanged", "upWhereKeyOnly"});
  RegisterDBDataSet(R);
  // Serves two places: the mode argument of TTable.BatchMove and the Mode property of TBatchMove,
  // whose class is registered later.
  R.Enum({"batAppend", "batUpdate", "batAppendUpdate", "batDelete", "batCopy"});
  // The table types are registered one at a time with numbers taken from the C++ enumerators, so
  // unlike the Enum lists they do not depend on the order of these lines.
  R.Const("ttDefault", Variant(Integer(ttDefault)));
  R.Const("ttParadox", Variant(Integer(ttParadox)));
  R.Const("ttDBase", Variant(Integer(ttDBase)));
  R.Const("ttASCII", Variant(Integer(ttASCII)));
  R.Enum({"ltReadLock", "ltWriteLock"});
  RegisterTable(R);
}

}  // namespace kx::KxInterpreter_DBTables
