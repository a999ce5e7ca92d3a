// Bindings of statement parameters, queries, server routines, batch moves,
// update statements and blob streams.
#include <algorithm>
#include <vector>

#include "KxInterpreter_DBTables.internal.h"

namespace kx::KxInterpreter_DBTables {
using namespace adapt;

namespace {

// Raw parameter data travels as strings. GetData leaves the parameter's
// data (GetDataSize bytes) in its by-reference argument; SetData takes a
// string that holds at least the bytes the parameter's type reads (texts
// are read up to their end, which the binding marks).
bool TextData(TFieldType T) { return T == ftString || T == ftFixedChar || T == ftGuid; }

// Fills a local buffer and then replaces the script's argument with a new string, so what that
// argument held before, and how long it was, does not matter. The member has no result of its own.
void ParamGetData(Variant&, TKxInterpreterArgs& A) {
  TParam* P = Self<TParam>(A);
  Integer Size = P->GetDataSize();
  // A negative size counts as 0, and 16 spare bytes keep the buffer non-empty and leave room
  // behind the data. For a size of 4 the buffer has 20 bytes, of which the script gets the first
  // 4.
  std::vector<char> Room(size_t(std::max<Integer>(Size, 0)) + 16, '\0');
  P->GetData(Room.data());
  A.Values[0] = String(Room.data(), size_t(std::max<Integer>(Size, 0)));
}

// The parameter's type decides how much is read, so a script has to set DataType before it calls
// SetData. The bytes are copied into a buffer with room behind them, and the script's own string
// is left untouched.
void ParamSetData(Variant&, TKxInterpreterArgs& A) {
  TParam* P = Self<TParam>(A);
  const String& B = BytesArg(A, 0, "TParam.SetData");
  std::vector<char> Room(B.begin(), B.end());
  // Only types of fixed size are measured. A parameter that reads 4 bytes refuses a string of 3
  // and accepts one of 6, of which the rest is ignored. Texts skip the test because their end is
  // found by the zero byte added below.
  if (!TextData(P->DataType())) {
    Integer Need = P->GetDataSize();
    if (Integer(B.size()) < Need)
      throw EInvalidOperation("TParam.SetData: a buffer of " + IntToStr(Integer(B.size())) +
                              " bytes given where parameter " + P->Name() + " reads " + IntToStr(Need));
  }
  // The added bytes are zero and so end a text: "abc" becomes 19 bytes, and reading stops after
  // the third. An empty string still gives a valid pointer to an empty text.
  Room.resize(Room.size() + 16, '\0');
  P->SetData(Room.data());
}

// Takes the length from the script instead of from the parameter's type, so the bytes need no
// terminator and go to the parameter without the extra copy ParamSetData makes.
void ParamSetBlobData(Variant&, TKxInterpreterArgs& A) {
  TParam* P = Self<TParam>(A);
  const String& B = BytesArg(A, 0, "TParam.SetBlobData");
  Integer Size = Arg<Integer>(A, 1);
  // Size may be anything from 0 to the string's length: 3 of a 5-byte string passes the first 3
  // bytes, while 6 or -1 raises an error before the parameter is touched.
  if (Size < 0 || size_t(Size) > B.size())
    throw EInvalidOperation("TParam.SetBlobData: " + IntToStr(Size) + " bytes asked of a buffer of " +
                            IntToStr(Integer(B.size())));
  P->SetBlobData(B.data(), Size);
}

// Date-time values read as date-time Variants and are written from numbers.
template <void (TParam::*Setter)(TDateTime)>
void ParamDateSet(const Variant& V, TKxInterpreterArgs& A) {
  (Self<TParam>(A)->*Setter)(V.AsDouble());
}

// Several members share one getter and differ only in their setter, since the setter is what gives
// the parameter its type. Replacing a setter by a similar one would change the type sent to the
// engine, even if the value reads back the same.
void RegisterParam(TUnitReg& R) {
  R.Class<TParam>();
  // The owner is fetched with Arg and not NeedArg, so nil is accepted and makes a parameter that
  // belongs to no list.
  R.Get("Create", KX_GET({
          TParams* Owner = Arg<TParams*>(A, 0);
          TParamType Type = Arg<TParamType>(A, 1);
          V = O2V(new TParam(Owner, Type));
        }),
        2);
  R.Get("Assign", KX_GET(Self<TParam>(A)->Assign(NeedArg<TParam>(A, 0))), 1);
  R.Get("AssignField", KX_GET(Self<TParam>(A)->AssignField(NeedArg<TField>(A, 0))), 1);
  // The field must not be nil, but the value beside it is passed on as the Variant it is, so it
  // may be null or of any kind the parameter accepts.
  R.Get("AssignFieldValue", KX_GET(Self<TParam>(A)->AssignFieldValue(NeedArg<TField>(A, 0), A.Values[1])), 2);
  R.Method<&TParam::Clear>("Clear");
  // The extra list describes the parameter as one the member writes to; ParamGetData depends on
  // this, because it delivers its data by replacing the argument.
  R.Get("GetData", &ParamGetData, 1, {0x4000});
  R.Method<&TParam::GetDataSize>("GetDataSize");
  R.Method<&TParam::LoadFromFile>("LoadFromFile");
  R.Get("LoadFromStream", KX_GET({
          TStream* S = NeedArg<TStream>(A, 0);
          Self<TParam>(A)->LoadFromStream(S, Arg<TFieldType>(A, 1));
        }),
        2);
  R.Get("SetBlobData", &ParamSetBlobData, 2);
  R.Get("SetData", &ParamSetData, 1);
  // Scripts see BCD values as currency in both directions, so digits beyond what Currency can hold
  // are lost on the way in and out.
  R.Get("AsBCD", KX_GET(V = Self<TParam>(A)->GetAsCurrency()));
  R.Set("AsBCD", KX_SET(Self<TParam>(A)->SetAsBCD(CurrencyToBcd(V.AsCurrency()))));
  // Blob content is read as a string, as text and memo values are; only the setter marks the
  // parameter as a blob.
  R.Get("AsBlob", KX_GET(V = Self<TParam>(A)->GetAsString()));
  R.Set("AsBlob", KX_SET(Self<TParam>(A)->SetAsBlob(V.AsString())));
  R.Prop<&TParam::GetAsBoolean, &TParam::SetAsBoolean>("AsBoolean");
  R.Prop<&TParam::GetAsCurrency, &TParam::SetAsCurrency>("AsCurrency");
  // AsDate, AsTime and AsDateTime all read the parameter's full date-time value, so the
  // distinction between them lies in writing alone.
  R.Get("AsDate", KX_GET(V = wrap::DateV(Self<TParam>(A)->GetAsDateTime())));
  R.Set("AsDate", &ParamDateSet<&TParam::SetAsDate>);
  R.Get("AsDateTime", KX_GET(V = wrap::DateV(Self<TParam>(A)->GetAsDateTime())));
  R.Set("AsDateTime", &ParamDateSet<&TParam::SetAsDateTime>);
  R.Prop<&TParam::GetAsFloat, &TParam::SetAsFloat>("AsFloat");
  R.Prop<&TParam::GetAsInteger, &TParam::SetAsInteger>("AsInteger");
  // Reads as a full integer and writes as a small one; AsWord below is bound in the same way.
  R.Prop<&TParam::GetAsInteger, &TParam::SetAsSmallInt>("AsSmallInt");
  R.Get("AsMemo", KX_GET(V = Self<TParam>(A)->GetAsString()));
  R.Set("AsMemo", KX_SET(Self<TParam>(A)->SetAsMemo(V.AsString())));
  R.Prop<&TParam::GetAsString, &TParam::SetAsString>("AsString");
  R.Get("AsTime", KX_GET(V = wrap::DateV(Self<TParam>(A)->GetAsDateTime())));
  R.Set("AsTime", &ParamDateSet<&TParam::SetAsTime>);
  R.Prop<&TParam::GetAsInteger, &TParam::SetAsWord>("AsWord");
  R.Prop<&TParam::Bound, &TParam::SetBound>("Bound");
  R.Prop<&TParam::GetDataType, &TParam::SetDataType>("DataType");
  R.ReadOnly<&TParam::IsNull>("IsNull");
  R.Prop<&TParam::Name, &TParam::SetName>("Name");
  R.Prop<&TParam::GetParamType, &TParam::SetParamType>("ParamType");
  R.Prop<&TParam::GetText, &TParam::SetText>("Text");
  R.Prop<&TParam::Value, &TParam::SetValue>("Value");
}

// Lists made by scripts and lists that belong to a query or server routine share these members.
// Object arguments go through NeedArg, so nil is refused before the list is changed or compared.
void RegisterParams(TUnitReg& R) {
  R.Class<TParams>();
  // A script's own list is created without an owner, hence the null pointer.
  R.Get("Create", KX_GET(V = O2V(new TParams(nullptr))));
  R.Get("Assign", &Assign<TParams>, 1);
  R.Get("AssignValues", KX_GET(Self<TParams>(A)->AssignValues(NeedArg<TParams>(A, 0))), 1);
  R.Get("AddParam", KX_GET(Self<TParams>(A)->AddParam(NeedArg<TParam>(A, 0))), 1);
  R.Get("RemoveParam", KX_GET(Self<TParams>(A)->RemoveParam(NeedArg<TParam>(A, 0))), 1);
  // The script's order is type, name, kind. The new parameter is placed in the list it was created
  // from, and the script gets a reference to work on.
  R.Get("CreateParam", KX_GET({
          TFieldType Type = Arg<TFieldType>(A, 0);
          String Name = Arg<String>(A, 1);
          TParamType Kind = Arg<TParamType>(A, 2);
          V = O2V(Self<TParams>(A)->CreateParam(Type, Name, Kind));
        }),
        3);
  R.Get("Count", KX_GET(V = Self<TParams>(A)->Count()));
  R.Get("Clear", KX_GET(Self<TParams>(A)->Clear()));
  // The parameters are collected in a vector first and then appended to the script's list. Entries
  // already in that list stay, so a script that reuses one has to clear it itself.
  R.Get("GetParamList", KX_GET({
          TList* List = NeedArg<TList>(A, 0);
          String Names = Arg<String>(A, 1);
          std::vector<TParam*> Found;
          Self<TParams>(A)->GetParamList(Found, Names);
          // Given to scripts first, so that the script can read them back from its list.
          for (TParam* P : Found) {
            (void)O2V(P);
            // The list stores bare pointers and does not own the parameters. They stay valid only
            // as long as the parameters themselves exist.
            List->Add(P);
          }
        }),
        2);
  R.Get("IsEqual", KX_GET(V = Self<TParams>(A)->IsEqual(NeedArg<TParams>(A, 0))), 1);
  R.Method<&TParams::ParamByName>("ParamByName");
  R.Method<&TParams::Items>("Items");
}

// Offers much the same prepare and execute cycle as the query below, but the routine is chosen by
// name and overload number instead of by statement text.
void RegisterServerRoutine(TUnitReg& R) {
  R.Class<TServerRoutine>();
  R.Get("Create", &NewOwned<TServerRoutine>, 1);
  R.Get("CopyParams", KX_GET(Self<TServerRoutine>(A)->CopyParams(NeedArg<TParams>(A, 0))), 1);
  R.Method<&TServerRoutine::DescriptionsAvailable>("DescriptionsAvailable");
  R.Method<&TServerRoutine::ExecProc>("ExecProc");
  R.Method<&TServerRoutine::ParamByName>("ParamByName");
  R.Method<&TServerRoutine::Prepare>("Prepare");
  R.Method<&TServerRoutine::GetResults>("GetResults");
  R.Method<&TServerRoutine::UnPrepare>("UnPrepare");
  // Scripts see the count as a Word, so it is converted explicitly; otherwise the Variant would
  // take the type the C++ method returns.
  R.Get("ParamCount", KX_GET(V = Word(Self<TServerRoutine>(A)->ParamCount())));
  // Nothing is ever prepared over SQLite: the handle is nil.
  R.Get("StmtHandle", KX_GET(V = P2V(Self<TServerRoutine>(A)->StmtHandle())));
  R.Prop<&TServerRoutine::GetPrepared, &TServerRoutine::SetPrepared>("Prepared");
  R.Prop<&TServerRoutine::GetServerRoutineName, &TServerRoutine::SetServerRoutineName>("ServerRoutineName");
  R.Get("Overload", KX_GET(V = Word(Self<TServerRoutine>(A)->Overload())));
  R.Set("Overload", KX_SET(Self<TServerRoutine>(A)->SetOverload(Narrow<Word>(V))));
  // The parameter list belongs to the routine, hence Held. Assigning goes through SetParams with a
  // list that must not be nil.
  R.Get("Params", KX_GET(V = Held(Self<TServerRoutine>(A)->GetParams(), "TServerRoutine")));
  R.Set("Params",
        KX_SET(Self<TServerRoutine>(A)->SetParams(NeedValue<TParams>(V, "TServerRoutine.Params"))));
  R.Prop<&TServerRoutine::GetParamBindMode, &TServerRoutine::SetParamBindMode>("ParamBindMode");
}

// The statement text up to its first zero character.
String UpToZero(const String& S) { return S.substr(0, S.find('\0')); }

// The statement can be reached as the SQL string list, as Text and as SQLBinary. The last one is
// read from and written to the same list as SQL, so a change through either shows in both.
void RegisterQuery(TUnitReg& R) {
  R.Class<TQuery>();
  R.Get("Create", &NewOwned<TQuery>, 1);
  R.Method<&TQuery::ExecSQL>("ExecSQL");
  R.Method<&TQuery::ParamByName>("ParamByName");
  R.Method<&TQuery::Prepare>("Prepare");
  R.Method<&TQuery::UnPrepare>("UnPrepare");
  R.Get("ParamCount", KX_GET(V = Word(Self<TQuery>(A)->ParamCount())));
  R.Method<&TQuery::Local>("Local");
  // The prepared statement is the engine's own: nil while there is none,
  // refused while there is one.
  R.Get("StmtHandle", KX_GET({
          if (Self<TQuery>(A)->Prepared())
            Unavailable("TQuery.StmtHandle", "the engine's prepared statement is not handed to scripts");
          V = P2V(nullptr);
        }));
  R.Method<&TQuery::Text>("Text");
  R.Method<&TQuery::RowsAffected>("RowsAffected");
  R.Prop<&TQuery::Prepared, &TQuery::SetPrepared>("Prepared");
  // The engine runs statement texts only: a binary statement is the text
  // before its first zero character, which the query keeps as its SQL.
  R.Get("SQLBinary", KX_GET({
          String Text = UpToZero(Self<TQuery>(A)->SQL()->Text());
          // The list's text ends each line; the statement had no break after its last.
          if (!Text.empty() && Text.back() == '\n') Text.pop_back();
          if (!Text.empty() && Text.back() == '\r') Text.pop_back();
          V = Text;
        }));
  // Replaces all lines of the statement. When there is no zero character, find returns npos and
  // substr keeps the whole text; otherwise a string of "select 1", a zero and further bytes is
  // stored as "select 1" alone.
  R.Set("SQLBinary", KX_SET(Self<TQuery>(A)->SQL()->SetText(UpToZero(V.AsString()))));
  // Results are read-only here, so there is nothing to constrain.
  R.Get("Constrained", KX_GET(Self<TQuery>(A); V = false));
  // Setting False is accepted and changes nothing, so scripts and forms that write the default
  // keep working. Self is called although its result is dropped, so that the object is still
  // resolved as a query.
  R.Set("Constrained", KX_SET({
          Self<TQuery>(A);
          if (V.AsBoolean())
            Unavailable("TQuery.Constrained", "query results are read-only here; no change can be constrained");
        }));
  R.Get("DataSource", KX_GET(V = O2V(Self<TQuery>(A)->DataSource())));
  // Only nil can be assigned: it matches the state a query already has. A real data source raises
  // an error at once instead of being silently ignored when the query runs.
  R.Set("DataSource", KX_SET({
          Self<TQuery>(A);
          if (From<TDataSource*>(V))
            Unavailable("TQuery.DataSource", "queries take their parameter values from Params only");
        }));
  R.Prop<&TQuery::GetParamCheck, &TQuery::SetParamCheck>("ParamCheck");
  R.Prop<&TQuery::GetRequestLive, &TQuery::SetRequestLive>("RequestLive");
  R.Get("SQL", KX_GET(V = Held(Self<TQuery>(A)->GetSQL(), "TQuery")));
  // Takes any string list but nil, whereas reading the property gives the query's own list as
  // Held. Changing the lines of that list is the other way to edit the statement.
  R.Set("SQL", KX_SET(Self<TQuery>(A)->SetSQL(NeedValue<TStrings>(V, "TQuery.SQL"))));
  R.Get("Params", KX_GET(V = Held(Self<TQuery>(A)->GetParams(), "TQuery")));
  R.Set("Params", KX_SET(Self<TQuery>(A)->SetParams(NeedValue<TParams>(V, "TQuery.Params"))));
  // The setter carries another name than its getter suggests; both belong to the same property.
  R.Prop<&TQuery::GetUniDirectional, &TQuery::SetUniDirectionalValue>("UniDirectional");
}

}  // namespace

// Source, Destination and Mode are set first, then Execute does the move. The four counts that
// tell how it went are read-only, while RecordCount is writable because it is an input that limits
// the move.
void RegisterBatchMove(TUnitReg& R) {
  R.Class<TBatchMove>();
  R.Get("Create", &NewOwned<TBatchMove>, 1);
  R.Method<&TBatchMove::Execute>("Execute");
  R.ReadOnly<&TBatchMove::ChangedCount>("ChangedCount");
  R.ReadOnly<&TBatchMove::KeyViolCount>("KeyViolCount");
  R.ReadOnly<&TBatchMove::MovedCount>("MovedCount");
  R.ReadOnly<&TBatchMove::ProblemCount>("ProblemCount");
  R.Prop<&TBatchMove::AbortOnKeyViol, &TBatchMove::SetAbortOnKeyViol>("AbortOnKeyViol");
  R.Prop<&TBatchMove::AbortOnProblem, &TBatchMove::SetAbortOnProblem>("AbortOnProblem");
  R.Prop<&TBatchMove::CommitCount, &TBatchMove::SetCommitCount>("CommitCount");
  R.Prop<&TBatchMove::ChangedTableName, &TBatchMove::SetChangedTableName>("ChangedTableName");
  R.Prop<&TBatchMove::Destination, &TBatchMove::SetDestination>("Destination");
  R.Prop<&TBatchMove::KeyViolTableName, &TBatchMove::SetKeyViolTableName>("KeyViolTableName");
  // The mapping lines belong to the component, so they are read as Held and replaced as a whole
  // through SetMappings.
  R.Get("Mappings", KX_GET(V = Held(Self<TBatchMove>(A)->Mappings(), "TBatchMove")));
  R.Set("Mappings", KX_SET(Self<TBatchMove>(A)->SetMappings(NeedValue<TStrings>(V, "TBatchMove.Mappings"))));
  R.Prop<&TBatchMove::Mode, &TBatchMove::SetMode>("Mode");
  R.Prop<&TBatchMove::ProblemTableName, &TBatchMove::SetProblemTableName>("ProblemTableName");
  R.Prop<&TBatchMove::RecordCount, &TBatchMove::SetRecordCount>("RecordCount");
  R.Get("Source", KX_GET(V = O2V(Self<TBatchMove>(A)->Source())));
  // From lets nil through, so a script can detach the source again; NeedValue, used for Mappings,
  // would refuse it.
  R.Set("Source", KX_SET(Self<TBatchMove>(A)->SetSource(From<TBDEDataSet*>(V))));
  R.Prop<&TBatchMove::Transliterate, &TBatchMove::SetTransliterate>("Transliterate");
}

// The parameter kinds come first because the constructor of TParam and CreateParam of TParams take
// them as arguments. Their values follow the list: ptUnknown is 0, ptResult is 4.
void RegisterQueries(TUnitReg& R) {
  R.Enum({"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"});
  RegisterParam(R);
  RegisterParams(R);
  R.Enum({"pbByName", "pbByNumber"});
  RegisterServerRoutine(R);
  RegisterQuery(R);
}

namespace {

// Each member that works on one statement takes the update kind as its first argument and checks
// it with UpdateKindArg, so a kind such as 3 raises an error before it can select a statement.
void RegisterUpdateSQL(TUnitReg& R) {
  R.Class<TUpdateSQL>();
  R.Get("Create", &NewOwned<TUpdateSQL>, 1);
  // The call goes through a pointer to the base class, which selects the Apply declared there, the
  // one that takes an update kind. Removing the cast would leave the choice to the names
  // TUpdateSQL itself declares.
  R.Get("Apply", KX_GET({
          TUpdateKind K = UpdateKindArg(A.Values[0]);
          static_cast<TDataSetUpdateObject*>(Self<TUpdateSQL>(A))->Apply(K);
        }),
        1);
  R.Get("ExecSQL", KX_GET(Self<TUpdateSQL>(A)->ExecSQL(UpdateKindArg(A.Values[0]))), 1);
  R.Get("SetParams", KX_GET(Self<TUpdateSQL>(A)->SetParams(UpdateKindArg(A.Values[0]))), 1);
  // The query belongs to the update object, so it is Held and a script must not free it.
  R.Get("Query", KX_GET(V = Held(Self<TUpdateSQL>(A)->Query(UpdateKindArg(A.Values[0])), "TUpdateSQL")), 1);
  R.Get("SQL", KX_GET(V = Held(Self<TUpdateSQL>(A)->SQL(UpdateKindArg(A.Values[0])), "TUpdateSQL")), 1);
  // Here the kind is the index and the list is the assigned value V. The kind is checked first, so
  // with both wrong the script hears about the kind.
  R.Set("SQL", KX_SET({
          TUpdateKind K = UpdateKindArg(A.Values[0]);
          Self<TUpdateSQL>(A)->SetSQL(K, NeedValue<TStrings>(V, "TUpdateSQL.SQL"));
        }),
        1);
  // The three named properties reach the statement lists without a kind argument, which is what
  // property access by name requires. Nil is refused by each setter.
  R.Get("ModifySQL", KX_GET(V = Held(Self<TUpdateSQL>(A)->ModifySQL(), "TUpdateSQL")));
  R.Set("ModifySQL", KX_SET(Self<TUpdateSQL>(A)->SetModifySQL(NeedValue<TStrings>(V, "TUpdateSQL.ModifySQL"))));
  R.Get("InsertSQL", KX_GET(V = Held(Self<TUpdateSQL>(A)->InsertSQL(), "TUpdateSQL")));
  R.Set("InsertSQL", KX_SET(Self<TUpdateSQL>(A)->SetInsertSQL(NeedValue<TStrings>(V, "TUpdateSQL.InsertSQL"))));
  R.Get("DeleteSQL", KX_GET(V = Held(Self<TUpdateSQL>(A)->DeleteSQL(), "TUpdateSQL")));
  R.Set("DeleteSQL", KX_SET(Self<TUpdateSQL>(A)->SetDeleteSQL(NeedValue<TStrings>(V, "TUpdateSQL.DeleteSQL"))));
}

// Bytes move between a blob stream and script strings: Read fills its
// by-reference argument with the bytes it read (never more than Count, nor
// more than the stream holds), Write takes at most the string's length.
void BlobRead(Variant& V, TKxInterpreterArgs& A) {
  // Reads through the TStream interface, so size, position and reading all refer to the stream's
  // current state; the read itself moves the position on.
  TStream* S = Self<TStream>(A);
  Integer Count = Arg<Integer>(A, 1);
  if (Count < 0) throw EInvalidOperation("TBlobStream.Read: a count of " + IntToStr(Count) + " bytes");
  // A position beyond the end would make the difference negative; it is raised to 0, and the read
  // then asks for no bytes.
  Int64 Left = std::max<Int64>(0, S->Size() - S->Position());
  // The buffer is sized by what is left and not by Count alone, so a huge count costs no memory.
  // With a size of 10, a position of 7 and a count of 100 it has 3 bytes.
  String Buffer(size_t(std::min<Int64>(Count, Left)), '\0');
  Integer Got = S->Read(Buffer.data(), Integer(Buffer.size()));
  // The string is cut to the bytes really delivered, so no zero filling reaches the script. A
  // negative result becomes length 0 here but is still returned unchanged as the member's result.
  Buffer.resize(size_t(std::max<Integer>(Got, 0)));
  A.Values[0] = Buffer;
  V = Got;
}

void BlobWrite(Variant& V, TKxInterpreterArgs& A) {
  TStream* S = Self<TStream>(A);
  // SRef may answer with a reference to this string, so it has to be declared before Buffer and
  // live as long as it.
  String Scratch;
  const String& Buffer = wrap::SRef(A, 0, Scratch);
  Integer Count = Arg<Integer>(A, 1);
  // The count may be smaller than the string, which writes only its beginning, but not larger: 6
  // bytes of a 5-byte string would read past its end.
  if (Count < 0 || size_t(Count) > Buffer.size())
    throw EInvalidOperation("TBlobStream.Write: " + IntToStr(Count) + " bytes asked of a buffer of " +
                            IntToStr(Integer(Buffer.size())));
  // The result is the number of bytes the stream reports as written, which the script can compare
  // with the count it asked for.
  V = S->Write(Buffer.data(), Count);
}

void RegisterBlobStream(TUnitReg& R) {
  R.Class<TBlobStream>();
  // The field must not be nil, and it has to be a blob field. Scripts receive the new stream as a
  // plain value, since no other object here keeps it.
  R.Get("Create", KX_GET({
          TBlobField* F = NeedArg<TBlobField>(A, 0);
          TBlobStreamMode Mode = Arg<TBlobStreamMode>(A, 1);
          V = O2V(new TBlobStream(F, Mode));
        }),
        2);
  // The list has one entry for each parameter and differs for the two: the buffer is written back
  // by BlobRead, the count is only read.
  R.Get("Read", &BlobRead, 2, {0x4000, 0});
  R.Get("Write", &BlobWrite, 2);
  // The origin is checked as a number before it is cast to TSeekOrigin. The new position is 64
  // bits wide and is tested before it is narrowed: 3000000000 exceeds 2147483647 and raises an
  // error instead of turning negative. That test follows the seek, so the stream has already moved
  // by then.
  R.Get("Seek", KX_GET({
          Integer Offset = Arg<Integer>(A, 0);
          Integer Origin = Arg<Integer>(A, 1);
          if (Origin < soBeginning || Origin > soEnd)
            throw ERangeError("TBlobStream.Seek: origin " + IntToStr(Origin) + " is none of 0, 1, 2");
          Int64 Pos = Self<TStream>(A)->Seek(Offset, TSeekOrigin(Origin));
          if (Pos > std::numeric_limits<Integer>::max() || Pos < std::numeric_limits<Integer>::min())
            throw ERangeError("TBlobStream.Seek: position " + IntToStr(Pos) + " does not fit an integer");
          V = Integer(Pos);
        }),
        2);
  R.Method<&TBlobStream::Truncate>("Truncate");
}

}  // namespace

// Called last by the unit's registration; the update kinds and stream modes used here are plain
// numbers to scripts, converted and checked in the member bodies above.
void RegisterUpdatesAndBlobs(TUnitReg& R) {
  RegisterUpdateSQL(R);
  RegisterBlobStream(R);
}

}  // namespace kx::KxInterpreter_DBTables
