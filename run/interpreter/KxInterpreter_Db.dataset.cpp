// The dataset, data link and data source bindings and the data events.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "KxInterpreter_Db.internal.h"

namespace kx {

// The dataset (and the field) an event serves are not freed by its script
// function: the framework goes on with them after it.
void TKxInterpreterDbEvent::HandleFieldNotify(TField* Sender) {
  // The field's dataset is read before the script runs, and a null Sender simply leaves nothing to
  // keep. Kept is declared before Args, so it is destroyed after it and still holds while the
  // call's arguments are torn down.
  adapt::TKeepAlive Kept{Sender, Sender ? Sender->DataSet() : nullptr};
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender)});
}
void TKxInterpreterDbEvent::HandleFieldGetText(TField* Sender, String& Text, bool DisplayText) {
  adapt::TKeepAlive Kept{Sender, Sender ? Sender->DataSet() : nullptr};
  TKxInterpreterArgs Args;
  // Text travels as argument 1 and is read back from that slot after the call. A script that
  // leaves the argument alone therefore leaves Text at the value it came in with. DisplayText is
  // argument 2 and is not read back.
  adapt::CallScript(this, Args, {O2V(Sender), Text, DisplayText});
  Text = Args.Values[1].AsString();
}
void TKxInterpreterDbEvent::HandleFieldSetText(TField* Sender, const String& Text) {
  adapt::TKeepAlive Kept{Sender, Sender ? Sender->DataSet() : nullptr};
  TKxInterpreterArgs Args;
  // Text comes in as a const reference, so nothing is read back. A script acts on the field
  // through Sender, and what it assigns to its Text argument ends with the call.
  adapt::CallScript(this, Args, {O2V(Sender), Text});
}
void TKxInterpreterDbEvent::HandleDataChange(TObject* Sender, TField* Field) {
  // Sender is declared as a plain object, so the cast finds out whether there is a data source to
  // ask. For another sender, or null, Source is null and just Field and its dataset are kept.
  auto* Source = dynamic_cast<TDataSource*>(Sender);
  adapt::TKeepAlive Kept{Field, Field ? Field->DataSet() : nullptr, Source ? Source->DataSet() : nullptr};
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), O2V(Field)});
}
void TKxInterpreterDbEvent::HandleDataSetNotify(TDataSet* DataSet) {
  adapt::TKeepAlive Kept{DataSet};
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(DataSet)});
}
void TKxInterpreterDbEvent::HandleDataSetError(TDataSet* DataSet, EDatabaseError* E, TDataAction& Action) {
  adapt::TKeepAlive Kept{DataSet};
  TKxInterpreterArgs Args;
  // Action crosses as its ordinal in a byte at index 2, the slot the line below reads. Changing
  // the argument order means changing that index too.
  adapt::CallScript(this, Args, {O2V(DataSet), O2V(E), Byte(Action)});
  // An ordinal outside the actions is refused rather than handed on.
  Action = adapt::ToEnum<TDataAction>(Args.Values[2]);
}
void TKxInterpreterDbEvent::HandleFilterRecord(TDataSet* DataSet, bool& Accept) {
  adapt::TKeepAlive Kept{DataSet};
  TKxInterpreterArgs Args;
  // Accept goes in with the caller's value and comes back from slot 1, so a script that never
  // touches it keeps the caller's answer. This runs once per record tested, with a fresh argument
  // block each time.
  adapt::CallScript(this, Args, {O2V(DataSet), Accept});
  Accept = Args.Values[1].AsBoolean();
}

namespace KxInterpreter_Db {
using namespace adapt;

// An empty bookmark becomes a nil pointer and takes no table entry. Otherwise the bytes go into
// the handle table and the entry's number is dressed as a pointer: entry 5 becomes the pointer
// value 5, which must never be dereferenced.
Variant BookmarkToVar(const TBookmark& B) {
  if (B.empty()) return P2V(nullptr);
  Integer H = Handles().Add(std::string(B.begin(), B.end()));
  return P2V(reinterpret_cast<void*>(intptr_t(H)));
}
namespace {
// Turns a script value back into a table number. Empty, Null and a nil pointer give 0, which the
// callers read as "no bookmark"; a value of another type, such as a string or an integer, raises
// EInvalidCast before the table is asked.
Integer BookmarkHandle(const Variant& V) {
  const TVarData& D = V.Data();
  if (D.VType == varEmpty || D.VType == varNull) return 0;
  if (D.VType != varPointer()) throw EInvalidCast("A bookmark must be a pointer value from GetBookmark");
  return Integer(reinterpret_cast<intptr_t>(D.VPointer));
}
}  // namespace
// Copies the bytes out and leaves the entry in the table, so a script can go to the same bookmark
// many times until it frees it. Handle 0 gives an empty bookmark without a lookup.
TBookmark VarToBookmark(const Variant& V) {
  Integer H = BookmarkHandle(V);
  if (!H) return {};
  const std::string& S = Handles().Get(H);
  return TBookmark(S.begin(), S.end());
}
// Freeing an empty, Null or nil value does nothing. For a real handle the entry is removed, after
// which the same number held in another script variable no longer names a bookmark.
void FreeBookmarkVar(const Variant& V) {
  if (Integer H = BookmarkHandle(V)) Handles().Remove(H);
}

namespace {

// The second form in which scripts see bookmarks: the raw bytes in a string, used by the Bookmark
// property. Both directions copy by iterator range, so zero bytes inside a bookmark survive the
// trip.
String BytesToStr(const TBookmark& B) { return String(B.begin(), B.end()); }
TBookmark StrToBytes(const String& S) { return TBookmark(S.begin(), S.end()); }

// A bookmark handed to a dataset, which reads its own bookmark size from
// it: one of another size (a string of the script's, another dataset's
// bookmark) is refused.
bool FitsDataSet(TDataSet* D, const TBookmark& B) {
  // An empty bookmark passes, and so does any length when the dataset reports a bookmark size of
  // zero or less, since there is then nothing to compare with. With a size of 4, a bookmark of 3
  // or 5 bytes does not fit.
  return B.empty() || D->BookmarkSize() <= 0 || Integer(B.size()) == D->BookmarkSize();
}
// The raising form of the check. It hands the bookmark back, so it can be wrapped around an
// argument in the very call that uses it.
TBookmark SizedBookmark(TDataSet* D, TBookmark B) {
  if (!FitsDataSet(D, B))
    throw EInvalidOperation("A bookmark of " + IntToStr(Integer(B.size())) + " bytes is no bookmark of " +
                            D->ClassName() + ", whose bookmarks have " + IntToStr(D->BookmarkSize()));
  return B;
}

// A writable copy of a script string, refused when shorter than Need bytes.
std::vector<char> Room(TKxInterpreterArgs& A, int I, size_t Need, const char* What) {
  // The length test looks at the string as the script passed it. For a source of 5 bytes Translate
  // asks for 6, so a destination of 5 is refused, while one of 8 is accepted and yields 9 bytes,
  // the last a zero added as a terminator.
  String S = Arg<String>(A, I);
  if (S.size() < Need)
    throw EInvalidOperation(String(What) + " buffer of " + IntToStr(Integer(S.size())) + " bytes is shorter than the " +
                            IntToStr(Integer(Need)) + " bytes needed");
  std::vector<char> R(S.begin(), S.end());
  R.resize(std::max(R.size(), Need) + 1, '\0');
  return R;
}

// The framework takes its open arrays as initializer lists; one of each
// length up to the argument block's 33 items is made over the items.
using TOpenCall = void (*)(TDataSet*, void (TDataSet::*)(TConstArray), const TVarRec*);
// Spells out one call with a fixed number of items: with I = 0, 1, 2 it becomes M({Items[0],
// Items[1], Items[2]}). With no indexes the braces are empty and Items is not read.
template <size_t... I>
void CallOpen(TDataSet* D, void (TDataSet::*M)(TConstArray), const TVarRec* Items) {
  (D->*M)({Items[I]...});
}
// Builds the table at compile time. For each N a lambda is called on the spot with the indexes 0
// to N-1 and returns the address of the matching CallOpen, so entry N takes exactly N items.
template <size_t... N>
constexpr std::array<TOpenCall, sizeof...(N)> OpenCalls(std::index_sequence<N...>) {
  return {[]<size_t... I>(std::index_sequence<I...>) -> TOpenCall { return &CallOpen<I...>; }(
      std::make_index_sequence<N>())...};
}
constexpr size_t MaxOpenItems = 33;
// The extra one is for the empty array: lengths 0 to 33 need 34 entries.
constexpr auto OpenCallTable = OpenCalls(std::make_index_sequence<MaxOpenItems + 1>());

// Serves the three members that take a list of field values. The count must be tested before the
// lookup, because it is used directly as the table index: 33 items reach the last entry, 34 are
// refused with an error.
void WithOpenArray(TKxInterpreterArgs& A, void (TDataSet::*M)(TConstArray)) {
  TDataSet* D = Self<TDataSet>(A);
  wrap::TOpen O = wrap::Open(A, 0);
  if (O.Count > MaxOpenItems)
    throw EInvalidOperation("At most " + IntToStr(Integer(MaxOpenItems)) + " values can be given, not " +
                            IntToStr(Integer(O.Count)));
  OpenCallTable[O.Count](D, M, O.Items);
}

// The getter and setter pair behind FieldValues. The one index is the field name in argument 0,
// and the same two functions also serve the form without a property name.
void FieldValueGet(Variant& V, TKxInterpreterArgs& A) { V = Self<TDataSet>(A)->GetFieldValue(Arg<String>(A, 0)); }
void FieldValueSet(const Variant& V, TKxInterpreterArgs& A) {
  Self<TDataSet>(A)->SetFieldValue(Arg<String>(A, 0), V);
}

// The dataset's own record buffers, reached from outside its class.
struct TRecordBufferAccess : TDataSet {
  // Naming the members through a derived class is what makes their addresses available here. The
  // pointers have the type of the class that declares the members, so they can be called on any
  // TDataSet, and no object of this struct is ever made.
  static constexpr auto Alloc = &TRecordBufferAccess::AllocRecordBuffer;
  static constexpr auto Release = &TRecordBufferAccess::FreeRecordBuffer;
};

}  // namespace

bool CurrentRecordOf(TDataSet* D, TKxInterpreterArgs& A, int I) {
  // The length is checked before a record buffer is allocated, so a refused call leaves nothing to
  // release. The local variable hides the function of the same name, hence the qualified call.
  std::vector<char> Room = KxInterpreter_Db::Room(A, I, D->RecordSize(), "Record");
  TRecordBuffer Buffer = (D->*TRecordBufferAccess::Alloc)();
  // A dataset that keeps no buffers of its own reads into the room a
  // record takes.
  if (!Buffer) return D->GetCurrentRecord(reinterpret_cast<TRecordBuffer>(Room.data()));
  // Gives the buffer back on every way out, also when GetCurrentRecord raises. It is set up after
  // the null test above, so a buffer the dataset never made is not released; the result is
  // computed before the destructor runs.
  struct TRelease {
    TDataSet* D;
    TRecordBuffer& B;
    ~TRelease() { (D->*TRecordBufferAccess::Release)(B); }
  } Release{D, Buffer};
  return D->GetCurrentRecord(Buffer);
}

// Each Class call opens an entry, and the members registered after it belong to that class until
// the next one. A line moved above or below a Class call therefore ends up on another class.
void RegisterLinks(TUnitReg& R) {
  R.Class<TDataLink>();
  R.Get("Create", &New<TDataLink>, 0);
  R.Method<&TDataLink::Edit>("Edit");
  R.Method<&TDataLink::UpdateRecord>("UpdateRecord");
  R.Prop<&TDataLink::GetActiveRecord, &TDataLink::SetActiveRecord>("ActiveRecord");
  R.Prop<&TDataLink::GetBufferCount, &TDataLink::SetBufferCount>("BufferCount");
  R.Prop<&TDataLink::GetDataSource, &TDataLink::SetDataSource>("DataSource");
  R.Prop<&TDataLink::GetDataSourceFixed, &TDataLink::SetDataSourceFixed>("DataSourceFixed");
  R.Prop<&TDataLink::GetReadOnly, &TDataLink::SetReadOnly>("ReadOnly");
  R.ReadOnly<&TDataLink::GetActive>("Active");
  R.ReadOnly<&TDataLink::GetEditing>("Editing");
  R.ReadOnly<&TDataLink::GetDataSet>("DataSet");
  R.ReadOnly<&TDataLink::GetRecordCount>("RecordCount");

  R.Class<TDataSource>();
  // The one argument is the owner, where the data link above is made without arguments.
  R.Get("Create", &NewOwned<TDataSource>, 1);
  R.Method<&TDataSource::Edit>("Edit");
  R.Method<&TDataSource::IsLinkedTo>("IsLinkedTo");
  R.Prop<&TDataSource::GetAutoEdit, &TDataSource::SetAutoEdit>("AutoEdit");
  R.Prop<&TDataSource::GetEnabled, &TDataSource::SetEnabled>("Enabled");
  R.Prop<&TDataSource::GetDataSet, &TDataSource::SetDataSet>("DataSet");
  R.ReadOnly<&TDataSource::GetState>("State");
}

// No Create is registered for TDataSet here, so this entry gives scripts members to use on
// datasets they already have. Most members bind straight to the framework's; the KX_GET ones
// convert arguments or check them first.
void RegisterDataSets(TUnitReg& R) {
  R.Class<TDataSet>();
  R.Method<&TDataSet::Append>("Append");
  R.Method<&TDataSet::Cancel>("Cancel");
  R.Method<&TDataSet::CheckBrowseMode>("CheckBrowseMode");
  R.Method<&TDataSet::ClearFields>("ClearFields");
  R.Method<&TDataSet::Close>("Close");
  R.Method<&TDataSet::CursorPosChanged>("CursorPosChanged");
  R.Method<&TDataSet::Delete>("Delete");
  R.Method<&TDataSet::DisableControls>("DisableControls");
  R.Method<&TDataSet::Edit>("Edit");
  R.Method<&TDataSet::EnableControls>("EnableControls");
  R.Method<&TDataSet::First>("First");
  R.Method<&TDataSet::Insert>("Insert");
  R.Method<&TDataSet::Last>("Last");
  R.Method<&TDataSet::Next>("Next");
  R.Method<&TDataSet::Open>("Open");
  R.Method<&TDataSet::Post>("Post");
  R.Method<&TDataSet::Prior>("Prior");
  R.Method<&TDataSet::Refresh>("Refresh");
  R.Method<&TDataSet::UpdateCursorPos>("UpdateCursorPos");
  R.Method<&TDataSet::UpdateRecord>("UpdateRecord");

  R.Method<&TDataSet::ControlsDisabled>("ControlsDisabled");
  R.Method<&TDataSet::FindFirst>("FindFirst");
  R.Method<&TDataSet::FindLast>("FindLast");
  R.Method<&TDataSet::FindNext>("FindNext");
  R.Method<&TDataSet::FindPrior>("FindPrior");
  R.Method<&TDataSet::IsEmpty>("IsEmpty");
  R.Method<&TDataSet::IsSequenced>("IsSequenced");

  R.Get("AppendRecord", KX_GET(WithOpenArray(A, &TDataSet::AppendRecord)), 1);
  R.Get("InsertRecord", KX_GET(WithOpenArray(A, &TDataSet::InsertRecord)), 1);
  R.Get("SetFields", KX_GET(WithOpenArray(A, &TDataSet::SetFields)), 1);

  // A bookmark of the wrong size answers False instead of raising, and the && keeps the dataset
  // from reading it at all. A value that is no pointer still raises in VarToBookmark.
  R.Get("BookmarkValid", KX_GET({
          TDataSet* D = Self<TDataSet>(A);
          TBookmark B = VarToBookmark(A.Values[0]);
          V = FitsDataSet(D, B) && D->BookmarkValid(B);
        }),
        1);
  // Both bookmarks are size-checked before the dataset compares them, as it reads its own bookmark
  // size from each.
  R.Get("CompareBookmarks", KX_GET({
          TDataSet* D = Self<TDataSet>(A);
          V = D->CompareBookmarks(SizedBookmark(D, VarToBookmark(A.Values[0])),
                                  SizedBookmark(D, VarToBookmark(A.Values[1])));
        }),
        2);
  R.Get("CreateBlobStream", KX_GET(V = O2V(Self<TDataSet>(A)->CreateBlobStream(NeedArg<TField>(A, 0),
                                                                               Arg<TBlobStreamMode>(A, 1)))),
        2);
  R.Get("FieldByName", KX_GET(V = O2V(Self<TDataSet>(A)->FieldByName(Arg<String>(A, 0)))), 1);
  R.Get("FindField", KX_GET(V = O2V(Self<TDataSet>(A)->FindField(Arg<String>(A, 0)))), 1);
  // The dataset is fetched just to check the call's object. The bytes live in the handle table, so
  // the entry is removed whichever dataset it came from.
  R.Get("FreeBookmark", KX_GET(Self<TDataSet>(A); FreeBookmarkVar(A.Values[0])), 1);
  R.Get("GotoBookmark", KX_GET({
          TDataSet* D = Self<TDataSet>(A);
          D->GotoBookmark(SizedBookmark(D, VarToBookmark(A.Values[0])));
        }),
        1);
  // Every call with a current bookmark adds a new table entry, even for the same row, so a script
  // pairs each GetBookmark with a FreeBookmark.
  R.Get("GetBookmark", KX_GET(V = BookmarkToVar(Self<TDataSet>(A)->GetBookmark())));
  R.Get("GetCurrentRecord", KX_GET(V = CurrentRecordOf(Self<TDataSet>(A), A, 0)), 1);
  R.Get("GetFieldList", KX_GET(Self<TDataSet>(A)->GetFieldList(NeedArg<TList>(A, 0), Arg<String>(A, 1))), 2);
  R.Get("GetFieldNames", KX_GET(Self<TDataSet>(A)->GetFieldNames(NeedArg<TStrings>(A, 0))), 1);
  R.Method<&TDataSet::IsLinkedTo>("IsLinkedTo");
  // The key values go on as the variant the script gave, so one value or an array of them is left
  // to the dataset. The options have two ordinals: masks 0 to 3 pass and 4 is refused.
  R.Get("Locate", KX_GET(V = Self<TDataSet>(A)->Locate(Arg<String>(A, 0), A.Values[1],
                                                      SetArg<TLocateOption>(A.Values[2], 2))),
        3);
  R.Get("Lookup", KX_GET(V = Self<TDataSet>(A)->Lookup(Arg<String>(A, 0), A.Values[1], Arg<String>(A, 2))), 3);
  R.Method<&TDataSet::MoveBy>("MoveBy");
  R.Get("Resync", KX_GET(Self<TDataSet>(A)->Resync(SetArg<TResyncModeItem>(A.Values[0], 2))), 1);
  R.Get("Translate", KX_GET({
          TDataSet* D = Self<TDataSet>(A);
          String Source = Arg<String>(A, 0);
          std::vector<char> Dest = Room(A, 1, Source.size() + 1, "Destination");
          D->Translate(Source.c_str(), Dest.data(), Arg<bool>(A, 2));
        }),
        3);
  // A copy of the active record's bytes, never its address.
  R.Get("ActiveBuffer", KX_GET({
          TDataSet* D = Self<TDataSet>(A);
          const Byte* B = D->ActiveBuffer();
          V = B ? String(reinterpret_cast<const char*>(B), D->RecordSize()) : String();
        }));

  R.Prop<&TDataSet::GetActive, &TDataSet::SetActive>("Active");
  R.Prop<&TDataSet::GetAutoCalcFields, &TDataSet::SetAutoCalcFields>("AutoCalcFields");
  R.Prop<&TDataSet::GetFiltered, &TDataSet::SetFiltered>("Filtered");
  // Unlike GetBookmark, the property gives the bytes themselves, so there is no handle to free.
  R.Get("Bookmark", KX_GET(V = BytesToStr(Self<TDataSet>(A)->GetBookmark())));
  // Assigning moves the dataset. The string may come from anywhere in a script, hence the size
  // check; an empty one passes it and is handed to GotoBookmark.
  R.Set("Bookmark", KX_SET({
          TDataSet* D = Self<TDataSet>(A);
          D->GotoBookmark(SizedBookmark(D, StrToBytes(V.AsString())));
        }));
  R.Prop<&TDataSet::FieldDefs, &TDataSet::SetFieldDefs>("FieldDefs");
  R.Prop<&TDataSet::GetFilter, &TDataSet::SetFilter>("Filter");
  // The set goes out as its bit mask wrapped as a set value, and the setter below takes it back
  // through the same range check as Locate's options.
  R.Get("FilterOptions", KX_GET(V = S2V(Integer(uint32_t(Self<TDataSet>(A)->GetFilterOptions().ToInt())))));
  R.Set("FilterOptions", KX_SET(Self<TDataSet>(A)->SetFilterOptions(SetArg<TFilterOption>(V, 2))));
  R.Prop<&TDataSet::RecNo, &TDataSet::SetRecNoValue>("RecNo");
  R.ReadOnly<&TDataSet::GetBof>("BOF");
  R.ReadOnly<&TDataSet::CanModify>("CanModify");
  R.ReadOnly<&TDataSet::DefaultFields>("DefaultFields");
  R.ReadOnly<&TDataSet::GetEof>("EOF");
  R.ReadOnly<&TDataSet::Found>("Found");
  R.ReadOnly<&TDataSet::GetModified>("Modified");
  R.ReadOnly<&TDataSet::DataSource>("DataSource");
  // No form designer runs here: a dataset never has one.
  R.Get("Designer", KX_GET(Self<TDataSet>(A); V = O2V(nullptr)));
  R.ReadOnly<&TDataSet::FieldCount>("FieldCount");
  R.ReadOnly<&TDataSet::RecordCount>("RecordCount");
  R.Get("RecordSize", KX_GET(V = Word(Self<TDataSet>(A)->RecordSize())));
  R.ReadOnly<&TDataSet::GetState>("State");

  R.IGet("Fields", KX_GET(V = O2V(Self<TDataSet>(A)->Fields()->GetField(Arg<Integer>(A, 0)))), 1);
  R.IGet("FieldValues", &FieldValueGet, 1);
  R.Adapter()->AddISet(TDataSet::StaticClass(), "FieldValues", &FieldValueSet, 1, {0});
  // Registered without a name, these make the field name usable as an index on the dataset itself,
  // so DataSet['Name'] reads and writes the same value as DataSet.FieldValues['Name'].
  R.Adapter()->AddIDGet(TDataSet::StaticClass(), &FieldValueGet, 1, {0}, 0);
  R.Adapter()->AddIDSet(TDataSet::StaticClass(), &FieldValueSet, 1, {0});
}

}  // namespace KxInterpreter_Db
}  // namespace kx
