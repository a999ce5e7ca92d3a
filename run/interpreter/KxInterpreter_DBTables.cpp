// The engine bindings' registration routine, the engine error classes,
// sessions and databases, and the helpers the other source files share.
#include "KxInterpreter_DBTables.internal.h"

namespace kx::KxInterpreter_DBTables {
using namespace adapt;

// Converts the script's array through wrap::Open and copies each element into a Variant in the
// same order, so an array of 5 and True gives an integer Variant followed by a Boolean one. An
// empty array gives an empty vector. FindKey, FindNearest and SetRange of the tables get their key
// values this way.
std::vector<Variant> OpenValues(TKxInterpreterArgs& A, int I) {
  wrap::TOpen O = wrap::Open(A, I);
  // The count is tested before memory is reserved, so an oversized array fails without allocating.
  // Exactly MaxOpenValues values still pass.
  if (O.Count > MaxOpenValues)
    throw EInvalidOperation(A.Identifier + " takes at most " + IntToStr(Integer(MaxOpenValues)) +
                            " values in one array, not " + IntToStr(Integer(O.Count)));
  std::vector<Variant> R;
  R.reserve(O.Count);
  for (size_t K = 0; K < O.Count; ++K) {
    const TVarRec& X = O.Items[K];
    switch (X.VType) {
      case TVarRec::vtInteger: R.emplace_back(X.VInteger); break;
      // The cast makes the Variant a Boolean whatever type the record keeps its flag in; without
      // it a script's True could arrive as a number.
      case TVarRec::vtBoolean: R.emplace_back(bool(X.VBoolean)); break;
      // Building a Currency first keeps the element a currency Variant instead of a plain number.
      case TVarRec::vtCurrency: {
        Currency C;
        C.Value = X.VCurrency;
        R.emplace_back(C);
        break;
      }
      // The record only points at the Variant; push_back copies it, so the result does not depend
      // on the argument block afterwards.
      case TVarRec::vtVariant: R.push_back(*X.VVariant); break;
      // One element of another kind rejects the whole array; no partly filled vector reaches the
      // caller.
      default: throw EInvalidCast(SInvalidCast);
    }
  }
  return R;
}

// Turns a script value into an update kind for the TUpdateSQL members, which all go through this
// check before they use the kind to pick a statement.
TUpdateKind UpdateKindArg(const Variant& V) {
  // Read as 64 bits so that the range test sees the full value: 4294967296 cut to 32 bits would be
  // 0 and pass as ukModify, while here it is refused.
  Int64 K = V.AsInt64();
  if (K < ukModify || K > ukDelete)
    throw ERangeError("Update kind " + IntToStr(K) + " is none of ukModify, ukInsert, ukDelete (0 to 2)");
  return TUpdateKind(K);
}

// The token is looked up from the owner's script value, so the number identifies the object that
// owns the handle and not the handle itself. A null owner, a missing handle and a failed token
// lookup all give 0, which lets callers pass an owner that may be null.
Integer HandleNumber(TObject* Owner, bool HasHandle) {
  Integer Token = 0;
  if (!Owner || !HasHandle || !KxObjectTokenOf(O2V(Owner), Token)) return 0;
  return Token;
}

// Returns a reference to the string inside the argument block, not a copy, so a caller must finish
// with it before that argument is overwritten. The index is not checked here; it has to lie within
// the member's registered parameters.
const String& BytesArg(TKxInterpreterArgs& A, int I, const String& Member) {
  const Variant& V = A.Values[size_t(I)];
  const String* S = VarStrPtr(V);
  if (!S)
    throw EInvalidOperation(Member + " takes its bytes as a string; a " +
                            (V.Data().VType == varPointer() ? String("pointer") : String("value of another kind")) +
                            " from a script is no buffer it can use");
  return *S;
}

// The test for null comes first, so a missing session goes straight to O2V and the session list is
// not consulted. The default session is recognised by its pointer, not by its name.
Variant SessionValue(TSession* S) {
  return S && S == Sessions()->DefaultSession() ? Held(S, "TSessionList") : O2V(S);
}

// Temporary is read on each call, and scripts can set that property, so the same database may come
// back as Held at one time and as a plain value at another.
Variant DatabaseValue(TDatabase* D) { return D && D->Temporary() ? Held(D, "TSession") : O2V(D); }

namespace {

// The list a member fills: a string list the script made, never nil.
TStrings* ListArg(TKxInterpreterArgs& A, int I) { return NeedArg<TStrings>(A, I); }

void RegisterErrors(TUnitReg& R) {
  R.Class<EDBEngineError>();
  // The new exception is reported through KxNoteCreatedException before the script receives it, so
  // both steps have to stay together and in this order.
  R.Get("Create", KX_GET({
          auto* E = new EDBEngineError(Narrow<Word>(A.Values[0]));
          KxNoteCreatedException(E);
          V = O2V(E);
        }),
        1);
  R.ReadOnly<&EDBEngineError::ErrorCount>("ErrorCount");
  // The entry belongs to the exception that lists it, hence Held: a script may read it but is not
  // the one to free it. The index goes to Errors as given.
  R.Get("Errors", KX_GET(V = Held(Self<EDBEngineError>(A)->Errors(Arg<Integer>(A, 0)), "EDBEngineError")), 1);
  R.Class<ENoResultSet>();
}

void RegisterSession(TUnitReg& R) {
  R.Class<TSession>();
  R.Get("Create", &NewOwned<TSession>, 1);
  R.Method<&TSession::AddAlias>("AddAlias");
  R.Method<&TSession::AddDriver>("AddDriver");
  R.Method<&TSession::AddStandardAlias>("AddStandardAlias");
  // Passwords stay in the session's memory; nothing here writes them out.
  R.Method<&TSession::AddPassword>("AddPassword");
  R.Method<&TSession::Close>("Close");
  R.Get("CloseDatabase", KX_GET(Self<TSession>(A)->CloseDatabase(NeedArg<TDatabase>(A, 0))), 1);
  R.Method<&TSession::DeleteAlias>("DeleteAlias");
  R.Method<&TSession::DeleteDriver>("DeleteDriver");
  R.Method<&TSession::DropConnections>("DropConnections");
  // The result passes through DatabaseValue, as it does for OpenDatabase and Databases below, so a
  // temporary database reaches the script as Held by the session whichever member found it.
  R.Get("FindDatabase", KX_GET(V = DatabaseValue(Self<TSession>(A)->FindDatabase(Arg<String>(A, 0)))), 1);
  R.Get("GetAliasNames", KX_GET(Self<TSession>(A)->GetAliasNames(ListArg(A, 0))), 1);
  // The name is converted in a statement of its own before the list is fetched. Within a single
  // call C++ leaves the order of the arguments open, and with it which of two bad arguments is
  // reported.
  R.Get("GetAliasParams", KX_GET({
          String Name = Arg<String>(A, 0);
          Self<TSession>(A)->GetAliasParams(Name, ListArg(A, 1));
        }),
        2);
  R.Method<&TSession::GetAliasDriverName>("GetAliasDriverName");
  R.Get("GetConfigParams", KX_GET({
          String Path = Arg<String>(A, 0), Section = Arg<String>(A, 1);
          Self<TSession>(A)->GetConfigParams(Path, Section, ListArg(A, 2));
        }),
        3);
  R.Get("GetDatabaseNames", KX_GET(Self<TSession>(A)->GetDatabaseNames(ListArg(A, 0))), 1);
  R.Get("GetDriverNames", KX_GET(Self<TSession>(A)->GetDriverNames(ListArg(A, 0))), 1);
  R.Get("GetDriverParams", KX_GET({
          String Name = Arg<String>(A, 0);
          Self<TSession>(A)->GetDriverParams(Name, ListArg(A, 1));
        }),
        2);
  R.Method<&TSession::GetPassword>("GetPassword");
  R.Get("GetTableNames", KX_GET({
          String Name = Arg<String>(A, 0), Pattern = Arg<String>(A, 1);
          bool Extensions = Arg<bool>(A, 2), System = Arg<bool>(A, 3);
          Self<TSession>(A)->GetTableNames(Name, Pattern, Extensions, System, ListArg(A, 4));
        }),
        5);
  R.Get("GetServerRoutineNames", KX_GET({
          String Name = Arg<String>(A, 0);
          Self<TSession>(A)->GetServerRoutineNames(Name, ListArg(A, 1));
        }),
        2);
  R.Method<&TSession::IsAlias>("IsAlias");
  R.Method<&TSession::ModifyAlias>("ModifyAlias");
  R.Method<&TSession::ModifyDriver>("ModifyDriver");
  R.Method<&TSession::Open>("Open");
  R.Get("OpenDatabase", KX_GET(V = DatabaseValue(Self<TSession>(A)->OpenDatabase(Arg<String>(A, 0)))), 1);
  R.Method<&TSession::RemoveAllPasswords>("RemoveAllPasswords");
  R.Method<&TSession::RemovePassword>("RemovePassword");
  R.Method<&TSession::SaveConfigFile>("SaveConfigFile");
  R.ReadOnly<&TSession::DatabaseCount>("DatabaseCount");
  R.Get("Databases", KX_GET(V = DatabaseValue(Self<TSession>(A)->Databases(Arg<Integer>(A, 0)))), 1);
  // The flag is simply true because the handle has just been asked for. TDatabase.Handle differs:
  // it tests its handle and yields 0 when that is null.
  R.Get("Handle", KX_GET({
          TSession* S = Self<TSession>(A);
          (void)S->Handle();  // opens the session, as asking for its handle does
          V = HandleNumber(S, true);
        }));
  R.Get("Locale", KX_GET(V = P2V(Self<TSession>(A)->Locale())));
  R.Get("ConfigMode", KX_GET(V = SetValue(Self<TSession>(A)->ConfigMode())));
  // The 3 matches the three cfm names registered in RegisterSessions. Sets travel as bit masks, so
  // the first and third modes together are 1 + 4 = 5.
  R.Set("ConfigMode", KX_SET(Self<TSession>(A)->SetConfigMode(KxInterpreter_Db::SetArg<TConfigModes>(V, 3))));
  R.Get("TraceFlags", KX_GET(V = SetValue(Self<TSession>(A)->TraceFlags())));
  R.Set("TraceFlags", KX_SET(Self<TSession>(A)->SetTraceFlags(KxInterpreter_Db::SetArg<TTraceFlag>(V, 11))));
  R.Prop<&TSession::GetActive, &TSession::SetActive>("Active");
  R.Prop<&TSession::GetAutoSessionName, &TSession::SetAutoSessionName>("AutoSessionName");
  R.Prop<&TSession::GetKeepConnections, &TSession::SetKeepConnections>("KeepConnections");
  R.Prop<&TSession::GetNetFileDir, &TSession::SetNetFileDir>("NetFileDir");
  R.Prop<&TSession::GetPrivateDir, &TSession::SetPrivateDir>("PrivateDir");
  R.Prop<&TSession::GetSessionName, &TSession::SetSessionName>("SessionName");
  R.Prop<&TSession::GetSQLHourGlass, &TSession::SetSQLHourGlass>("SQLHourGlass");
}

// Follows the pattern of RegisterSession: plain properties are bound by their getter and setter,
// while sets, handles and objects with an owner get bodies of their own.
void RegisterDatabase(TUnitReg& R) {
  R.Class<TDatabase>();
  R.Get("Create", &NewOwned<TDatabase>, 1);
  R.Method<&TDatabase::Close>("Close");
  R.Method<&TDatabase::CloseDataSets>("CloseDataSets");
  R.Method<&TDatabase::Commit>("Commit");
  R.Method<&TDatabase::FlushSchemaCache>("FlushSchemaCache");
  R.Method<&TDatabase::Open>("Open");
  R.Method<&TDatabase::Rollback>("Rollback");
  R.Method<&TDatabase::StartTransaction>("StartTransaction");
  R.Method<&TDatabase::ValidateName>("ValidateName");
  R.ReadOnly<&TDatabase::DataSetCount>("DataSetCount");
  R.IGet("DataSets", KX_GET(V = O2V(Self<TDatabase>(A)->DataSets(Arg<Integer>(A, 0)))), 1);
  R.ReadOnly<&TDatabase::IsSQLBased>("IsSQLBased");
  R.ReadOnly<&TDatabase::InTransaction>("InTransaction");
  R.Get("Locale", KX_GET(V = P2V(Self<TDatabase>(A)->Locale())));
  // Goes through SessionValue, so a database that runs on the default session hands scripts a Held
  // value and not one they could free.
  R.Get("Session", KX_GET(V = SessionValue(Self<TDatabase>(A)->Session())));
  R.ReadOnly<&TDatabase::SessionAlias>("SessionAlias");
  R.Prop<&TDatabase::GetDirectory, &TDatabase::SetDirectory>("Directory");
  R.Get("Handle", KX_GET({
          TDatabase* D = Self<TDatabase>(A);
          V = HandleNumber(D, D->Handle() != nullptr);
        }));
  // The connection is the engine's own: a script's number cannot become one.
  R.Set("Handle", KX_NOPE_SET("TDatabase.Handle",
                              "a database opens its own connection; scripts cannot hand it another"));
  R.Prop<&TDatabase::GetTemporary, &TDatabase::SetTemporary>("Temporary");
  R.Get("TraceFlags", KX_GET(V = SetValue(Self<TDatabase>(A)->TraceFlags())));
  R.Set("TraceFlags", KX_SET(Self<TDatabase>(A)->SetTraceFlags(KxInterpreter_Db::SetArg<TTraceFlag>(V, 11))));
  R.Prop<&TDatabase::GetAliasName, &TDatabase::SetAliasName>("AliasName");
  R.Prop<&TDatabase::GetConnected, &TDatabase::SetConnected>("Connected");
  R.Prop<&TDatabase::GetDatabaseName, &TDatabase::SetDatabaseName>("DatabaseName");
  R.Prop<&TDatabase::GetDriverName, &TDatabase::SetDriverName>("DriverName");
  R.Prop<&TDatabase::GetHandleShared, &TDatabase::SetHandleShared>("HandleShared");
  R.Prop<&TDatabase::GetKeepConnection, &TDatabase::SetKeepConnection>("KeepConnection");
  R.Prop<&TDatabase::GetLoginPrompt, &TDatabase::SetLoginPrompt>("LoginPrompt");
  R.Get("Params", KX_GET(V = Held(Self<TDatabase>(A)->GetParams(), "TDatabase")));
  // NeedValue refuses nil before SetParams is called, so the setter gets a real string list.
  R.Set("Params", KX_SET(Self<TDatabase>(A)->SetParams(NeedValue<TStrings>(V, "TDatabase.Params"))));
  R.Prop<&TDatabase::GetSessionName, &TDatabase::SetSessionName>("SessionName");
  R.Prop<&TDatabase::GetTransIsolation, &TDatabase::SetTransIsolation>("TransIsolation");
}

}  // namespace

// Enum receives names only, so a name's place in the list is its value: cfmVirtual is 0 and
// cfmSession is 2. Inserting or reordering names changes the numbers scripts pass to the engine.
void RegisterSessions(TUnitReg& R) {
  R.Enum({"cfmVirtual", "cfmPersistent", "cfmSession"});
  R.Enum({"dbOpen", "dbClose", "dbAdd", "dbRemove", "dbAddAlias", "dbDeleteAlias", "dbAddDriver", "dbDeleteDriver"});
  // Eleven names, 0 to 10. The bound of 11 in both TraceFlags setters has to grow with this list.
  R.Enum({"tfQPrepare", "tfQExecute", "tfError", "tfStmt", "tfConnect", "tfTransact", "tfBlob", "tfMisc",
          "tfVendor", "tfDataIn", "tfDataOut"});
  RegisterSession(R);
  R.Enum({"tiDirtyRead", "tiReadCommitted", "tiRepeatableRead"});
  RegisterDatabase(R);
}

// One TUnitReg carries the unit name and is passed through all the parts, so their classes and
// constants end up in the same unit of the adapter.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "DbTables");
  RegisterErrors(R);
  RegisterSessions(R);
  RegisterDataSets(R);
  RegisterBatchMove(R);
  RegisterQueries(R);
  RegisterUpdatesAndBlobs(R);
  // Streaming finds classes by name in a registry separate from the script adapter. A class that
  // forms are to load needs an entry here as well as its R.Class line; the base datasets, error
  // classes and blob stream are known to scripts only.
  RegisterClasses({TSession::StaticClass(), TDatabase::StaticClass(), TTable::StaticClass(), TQuery::StaticClass(),
                   TServerRoutine::StaticClass(), TBatchMove::StaticClass(), TParam::StaticClass(),
                   TParams::StaticClass(), TUpdateSQL::StaticClass()});
}

}  // namespace kx::KxInterpreter_DBTables
