// Script units, the host's calls into script functions and the program
// component.
#include "KxInterpreter.h"
#include "SysUtils.h"

namespace kx {

// Reads script text token by token, hands the declarations it finds to the adapter, and runs
// routines by jumping back to their recorded place in the source. Running or compiling first
// resets the state, then takes declarations one at a time; a used unit is read by the same code in
// the middle of its user's text. A later call looks up the stored descriptor, switches to the
// source of the routine's unit if needed and interprets the body there. One tokenizer, current
// unit name, section, argument block and instance are shared by all of this, so nested reads and
// calls save them and put them back, also when an exception passes through. Declarations must have
// been read before a routine can be called.
VCL_CLASS(TKxInterpreterUnit, TKxInterpreterFunction)
VCL_CLASS(TKxInterpreterProgramStrings, TStringList)

namespace {
// The lambda runs during static initialisation, so the names are registered once. The constant
// exists to carry that side effect.
const bool EventTypesRegistered = [] {
  // Looked up first so that the framework's own event type keeps its name.
  EventTypeInfo(TNotifyEvent::Signature());
  RegisterEventType("TKxInterpreterGetValue", TKxInterpreterGetValue::Signature());
  RegisterEventType("TKxInterpreterSetValue", TKxInterpreterSetValue::Signature());
  RegisterEventType("TKxInterpreterGetUnitSource", TKxInterpreterGetUnitSource::Signature());
  return true;
}();
}  // namespace

VCL_CLASS_EX(TKxInterpreterProgram, TKxInterpreterUnit, &DefaultFactory<TKxInterpreterProgram>, {
  (void)EventTypesRegistered;
  Published<TKxInterpreterProgram>(Rec)
      .Prop("Pas", &TKxInterpreterProgram::GetPas, &TKxInterpreterProgram::SetPas)
      .Prop("OnGetValue", &TKxInterpreterProgram::GetOnGetValue, &TKxInterpreterProgram::SetOnGetValue)
      .Prop("OnSetValue", &TKxInterpreterProgram::GetOnSetValue, &TKxInterpreterProgram::SetOnSetValue)
      .Prop("OnGetUnitSource", &TKxInterpreterProgram::GetOnGetUnitSource,
            &TKxInterpreterProgram::SetOnGetUnitSource)
      .Prop("OnStatement", &TKxInterpreterProgram::GetOnStatement,
            &TKxInterpreterProgram::SetOnStatement);
})

// ===========================================================================
// TKxInterpreterUnit
// ===========================================================================
TKxInterpreterUnit::TKxInterpreterUnit(TComponent* AOwner) : TKxInterpreterFunction(AOwner) {}

// Puts parsing back to the point before the first declaration. Array type names have to go, or a
// second run of the same text would stop at the duplicate name check in InterpretType. A section
// left at usInterface would make InterpretFunction take bodies for bare headers.
void TKxInterpreterUnit::Init() {
  TKxInterpreterFunction::Init();
  GetAdapter()->ClearSource();
  FArrayTypes.clear();
  FUnitSection = usUnknown;
}

void TKxInterpreterUnit::SourceChanged() {
  // Declarations read from the old text no longer describe the source.
  FCompiled = false;
}

// Needs the unit's declarations to be registered already, as main is found through its descriptor.
// BodyStart lies just behind the semicolon of the header, so the jump sets that semicolon as the
// current token and NextToken moves to the first token of the body.
void TKxInterpreterUnit::RunMain() {
  TKxInterpreterFunctionDesc* Main = GetAdapter()->FindFunDesc(FCurUnitName, "main", String());
  if (!Main) KxInterpreterError(55, -1);
  JumpTo(Main->BodyStart, ttSemicolon);
  NextToken();
  InFunction(Main);
}

// The first token decides what kind of text this is. A bare block is executed at once, a lone
// routine is only declared, a unit is read whole before its main runs, and the rest goes to
// RunExpressionScript.
void TKxInterpreterUnit::Run() {
  // What the run reads of its adapter outlives the adapter freed meanwhile.
  TKxInterpreterAdapter::TRunHold Hold(GetAdapter());
  TTopRun Going(*this);
  Init();
  NextToken();
  switch (FTTyp) {
    case ttBegin:
    case ttVar:
      InFunction(nullptr);
      break;
    case ttProcedure:
    case ttFunction:
      InterpretFunction();
      break;
    case ttUnit:
      try {
        InterpretUnit();
        // Set before main runs, so an exception out of main still leaves the declarations marked
        // as read.
        FCompiled = true;
        RunMain();
      } catch (Exception& E) {
        UpdateExceptionPos(E, FCurUnitName);
        throw;
      }
      break;
    default:
      RunExpressionScript();
      break;
  }
  FCompiled = true;
}

// Reads the declarations of a unit without running main. Text that does not begin with the word
// unit is refused, which also limits what CallFunctionEx can compile on demand.
void TKxInterpreterUnit::Compile() {
  Init();
  NextToken();
  if (FTTyp != ttUnit) ErrorExpected("'unit'");
  try {
    InterpretUnit();
  } catch (Exception& E) {
    UpdateExceptionPos(E, FCurUnitName);
    throw;
  }
  FCompiled = true;
}

// Done starts as false, so a handler must set it to have its text accepted. With no handler the
// answer is false too, and ReadUnit turns that into error 56.
bool TKxInterpreterUnit::GetUnitSource(const String& UnitName, String& Source) {
  if (!FOnGetUnitSource) return false;
  bool Done = false;
  FOnGetUnitSource(UnitName, Source, Done);
  return Done;
}

// Expects the current token to be the first word of a declaration. True means it was consumed and
// the token behind it is current; false means nothing was consumed, and the caller decides whether
// that token is a proper end or an error.
bool TKxInterpreterUnit::InterpretDeclaration(String& UsesList) {
  switch (FTTyp) {
    case ttProcedure:
    case ttFunction:
      InterpretFunction();
      // InterpretFunction stops in front of this semicolon for an external routine, a bare header
      // and a full body alike, so one check serves all three.
      if (FTTyp != ttSemicolon) ErrorExpected("';'");
      NextToken();
      return true;
    case ttVar:
      InterpretVar([this](const String& UnitName, const String& Identifier, const String& Typ,
                          Word VTyp, const Variant& Value, const IKxInterpreterDataTypePtr& DataType) {
        GetAdapter()->AddSrcVar(UnitName, Identifier, Typ, VTyp, Value, DataType);
      });
      return true;
    case ttConst:
      InterpretConst([this](const String& UnitName, const String& Identifier, const String& Typ,
                            Word VTyp, const Variant& Value, const IKxInterpreterDataTypePtr& DataType) {
        GetAdapter()->AddSrcVar(UnitName, Identifier, Typ, VTyp, Value, DataType);
        // Constants are stored among the source variables. The flag goes on afterwards, by looking
        // up the entry just added.
        if (TKxInterpreterVar* V = GetAdapter()->SrcVars()->FindVar(UnitName, Identifier)) V->Const = true;
      });
      return true;
    case ttUses:
      InterpretUses(UsesList);
      return true;
    case ttType:
      InterpretType();
      return true;
    case ttInterface:
      FUnitSection = usInterface;
      NextToken();
      return true;
    case ttImplementation:
      FUnitSection = usImplementation;
      NextToken();
      return true;
    default:
      return false;
  }
}

// Starts on the word unit and ends on the point after end. The words interface and implementation
// are handled as ordinary declarations that switch the section, so neither is required here.
void TKxInterpreterUnit::InterpretUnit() {
  NextToken();
  if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
  SetCurUnitName(FTokenStr);
  NextToken();
  if (FTTyp != ttSemicolon) ErrorExpected("';'");
  NextToken();
  String UsesList;
  for (;;) {
    if (InterpretDeclaration(UsesList)) continue;
    // An empty token means the text ran out, which gets its own message naming the missing end.
    if (FTTyp == ttEmpty) ErrorExpected("'end'");
    if (FTTyp != ttEnd) ErrorExpected(RsEInterpreter303);
    NextToken();
    if (FTTyp != ttPoint) ErrorExpected("'.'");
    // The uses list is complete only at this point, so the full entry is made last. For a used
    // unit, ReadUnit has already made one with empty texts.
    GetAdapter()->AddSrcUnit(FCurUnitName, GetSource(), UsesList);
    return;
  }
}

// Appends to the list instead of replacing it, so several clauses add up: "uses A, B in 'b.pas';"
// gives "A,B", and a later "uses C;" makes it "A,B,C". Each unit is read as soon as its name is
// met, which relies on ReadUnit putting the tokenizer back on that name.
void TKxInterpreterUnit::InterpretUses(String& UsesList) {
  for (;;) {
    NextToken();
    String Name;
    if (FTTyp == ttIdentifier) Name = FTokenStr;
    else if (FTTyp == ttString) Name = FToken.AsString();
    else ErrorExpected(RsEInterpreter302);
    UsesList += (UsesList.empty() ? "" : ",") + Name;
    ReadUnit(Name);
    NextToken();
    if (FTTyp == ttIn) {
      // The first step lands on the file name after in, the second moves past it. The file name is
      // not used.
      NextToken();
      NextToken();
    }
    // ttCol is the comma; the colon is ttColon.
    if (FTTyp == ttCol) continue;
    if (FTTyp != ttSemicolon) ErrorExpected("','");
    NextToken();
    return;
  }
}

void TKxInterpreterUnit::ReadUnit(const String& UnitName) {
  // Units the host registers (AddExtUnit) are usually on the global adapter.
  if (GetAdapter()->UnitExists(UnitName)) return;
  if (FSharedAdapter != FAdapter && FSharedAdapter->UnitExists(UnitName)) return;
  // Entered before its text is read, so units that use each other in a circle meet the existence
  // check above instead of being read without end.
  GetAdapter()->AddSrcUnit(UnitName, String(), String());
  String SavedUnit = FCurUnitName;
  String SavedSource = GetSource();
  TUnitSection SavedSection = FUnitSection;
  TTokenMark Saved = Mark();
  // The source goes back before the mark, because the mark is a position in that text.
  auto RestoreAll = [&] {
    SetCurUnitName(SavedUnit);
    SwitchSource(SavedSource);
    FUnitSection = SavedSection;
    Restore(Saved);
  };
  String Source;
  // Nothing has been switched yet, so this error needs no restoring and points at the name in the
  // uses clause.
  if (!GetUnitSource(UnitName, Source)) KxInterpreterErrorN(56, PosBeg(), UnitName);
  try {
    SetCurUnitName(UnitName);
    // The section belongs to one unit. A uses clause often stands in an interface part, and that
    // value must not carry over into the unit being read.
    FUnitSection = usUnknown;
    SwitchSource(Source);
    NextToken();
    if (FTTyp != ttUnit) ErrorExpected("'unit'");
    InterpretUnit();
  } catch (Exception& E) {
    // Done while the used unit's source is still the current one, before RestoreAll brings back
    // the user's text.
    UpdateExceptionPos(E, UnitName);
    RestoreAll();
    throw;
  }
  RestoreAll();
}

// Handles "type A = class...; B = array...;" as one declaration. Each branch must leave the token
// behind its closing semicolon current, since the loop goes on only if that is another identifier.
// Classes and records go to the adapter, array types stay in FArrayTypes.
void TKxInterpreterUnit::InterpretType() {
  NextToken();
  if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
  // Every declaration up to the next section word belongs to the section.
  while (FTTyp == ttIdentifier) {
    String Name = FTokenStr;
    // A unit declares an array type's name once (a second one would
    // silently replace the first for what follows).
    for (const auto& Known : FArrayTypes)
      if (Cmp(Known.first, Name)) KxInterpreterErrorN(111, PosBeg(), Name);
    NextToken();
    if (FTTyp != ttEqu) ErrorExpected("'='");
    NextToken();
    if (FTTyp == ttClass) {
      InterpretClass(Name);
    } else if (FTTyp == ttRecord) {
      InterpretRecord(Name);
    } else if (FTTyp == ttArray) {
      // An array type by name: a variable or a field of it is that array.
      IKxInterpreterDataTypePtr T = ParseDataType();
      if (FTTyp != ttSemicolon) ErrorExpected("';'");
      NextToken();
      FArrayTypes.emplace_back(Name, std::move(T));
    } else {
      ErrorExpected(RsEInterpreter305);
    }
  }
}

void TKxInterpreterUnit::InterpretClass(const String& ClassName) {
  NextToken();
  if (FTTyp != ttLB) ErrorExpected("'('");
  NextToken();
  // The parent must be an identifier, but its name is not stored in the entry.
  if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
  NextToken();
  if (FTTyp != ttRB) ErrorExpected("')'");
  // Owned here until AddSrcClass receives it, so a syntax error in the class body frees the
  // half-filled entry.
  auto Entry = std::make_unique<TKxInterpreterClass>();
  Entry->UnitName = FCurUnitName;
  Entry->Identifier = ClassName;
  TKxInterpreterVarList* Fields = Entry->FFields;
  TKxInterpreterAddVarFunc AddField = [Fields](const String& UnitName, const String& Identifier,
                                               const String& Typ, Word VTyp, const Variant& Value,
                                               const IKxInterpreterDataTypePtr& DataType) {
    Fields->AddVar(UnitName, Identifier, Typ, VTyp, Value, DataType);
  };
  // InterpretVar steps over the current token first, as it does for the word var. Here that token
  // is the closing bracket, and fields listed before a visibility word are picked up this way.
  InterpretVar(AddField);
  for (;;) {
    switch (FTTyp) {
      case ttPublic:
      case ttPrivate:
      case ttProtected:
      case ttPublished:
        InterpretVar(AddField);
        continue;
      case ttProcedure:
      case ttFunction: {
        // The header is parsed to get past it and then dropped. The method becomes callable when
        // InterpretFunction meets its body under the qualified name.
        TKxInterpreterFunctionDesc Header;
        ReadFunctionHeader(&Header);
        NextToken();
        continue;
      }
      case ttEnd:
        NextToken();
        if (FTTyp != ttSemicolon) ErrorExpected("';'");
        NextToken();
        GetAdapter()->AddSrcClass(Entry.release());
        return;
      default:
        ErrorExpected(RsEInterpreter303);
    }
  }
}

// Starts with the word record as the current token, which InterpretVar steps over before reading
// the fields.
void TKxInterpreterUnit::InterpretRecord(const String& RecordName) {
  auto* Rec = new TKxInterpreterRecord;
  Rec->Identifier = RecordName;
  try {
    InterpretVar([Rec](const String& UnitName, const String& Identifier, const String& Typ, Word VTyp,
                       const Variant& Value, const IKxInterpreterDataTypePtr& DataType) {
      Rec->AddField(UnitName, Identifier, Typ, VTyp, Value, DataType);
    });
    if (FTTyp != ttEnd) ErrorExpected("'end'");
    NextToken();
    if (FTTyp != ttSemicolon) ErrorExpected("';'");
    NextToken();
  } catch (...) {
    // The record has not reached the adapter on this path, so the reference made above is given up
    // here.
    Rec->Release();
    throw;
  }
  GetAdapter()->AddRecord(Rec);
}

// Leaves the closing semicolon as the current token. For "function T.F(var A, B: Integer; const C:
// String): Integer;" it stores class T, name F and ParamCount 3, with varByRef set in the first
// two parameter types and 0x8000 in the third.
void TKxInterpreterUnit::ReadFunctionHeader(TKxInterpreterFunctionDesc* FunDesc) {
  bool IsFunction = FTTyp == ttFunction;
  NextToken();
  if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
  FunDesc->UnitName = FCurUnitName;
  FunDesc->Identifier = FTokenStr;
  NextToken();
  if (FTTyp == ttPoint) {
    NextToken();
    if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
    // The name read first turns out to be the class once a point follows, so it moves over and the
    // next identifier takes its place.
    FunDesc->ClassIdentifier = FunDesc->Identifier;
    FunDesc->Identifier = FTokenStr;
    NextToken();
  }
  FunDesc->ParamCount = 0;
  if (FTTyp == ttLB) {
    NextToken();
    // Empty brackets end the loop at once, and a semicolon just before the closing bracket is
    // accepted as well.
    while (FTTyp != ttRB) {
      Word Bits = 0;
      if (FTTyp == ttVar) {
        Bits = varByRef;
        NextToken();
      } else if (FTTyp == ttConst) {
        Bits = 0x8000;
        NextToken();
      }
      // Names come before their type, so they are collected first and then all given the same type
      // and modifier.
      std::vector<String> Names;
      for (;;) {
        if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
        Names.push_back(FTokenStr);
        NextToken();
        if (FTTyp != ttCol) break;
        NextToken();
      }
      if (FTTyp != ttColon) ErrorExpected("':'");
      NextToken();
      if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
      String TypeName = FTokenStr;
      NextToken();
      for (const String& Name : Names) {
        // Checked before the count is raised, which keeps the index below KxMaxArgs.
        if (FunDesc->ParamCount >= KxMaxArgs) KxInterpreterError(181, PosBeg());
        size_t I = size_t(FunDesc->ParamCount++);
        FunDesc->ParamNames[I] = Name;
        FunDesc->ParamTypeNames[I] = TypeName;
        FunDesc->ParamTypes[I] = Word(TypeName2VarTyp(TypeName) | Bits);
      }
      if (FTTyp == ttSemicolon) {
        NextToken();
        continue;
      }
      if (FTTyp != ttRB) ErrorExpected("')'");
    }
    NextToken();
  }
  if (IsFunction) {
    if (FTTyp != ttColon) ErrorExpected("':'");
    NextToken();
    if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
    FunDesc->ResTypName = FTokenStr;
    FunDesc->ResDataType = ParseDataType();
    Word T = FunDesc->ResDataType->GetTyp();
    // A result type without a code of its own becomes varVariant, so that zero in ResTyp is left
    // to mean a procedure.
    FunDesc->ResTyp = T ? T : varVariant;
  } else {
    FunDesc->ResTyp = 0;
  }
  if (FTTyp != ttSemicolon) ErrorExpected("';'");
}

// Declares a routine without running it. An external one is registered with its library, one in
// the interface section is read as a header only, and otherwise the body is skipped and its start
// and end are recorded for ExecFunction.
void TKxInterpreterUnit::InterpretFunction() {
  TKxInterpreterFunctionDesc D;
  ReadFunctionHeader(&D);
  // Finding out whether external follows means reading one token too far; this mark lets the
  // interface case step back to the semicolon.
  TTokenMark AtSemicolon = Mark();
  D.BodyStart = GetCurPos();
  NextToken();
  if (FTTyp == ttExternal) {
    NextToken();
    String DllName;
    if (FTTyp == ttString) {
      DllName = FToken.AsString();
    } else if (FTTyp == ttIdentifier) {
      // The library name may be an identifier, such as a script constant, whose value is fetched
      // now, at declaration time. The argument block has to be released on the error path too.
      Variant V;
      TKxInterpreterArgs* Args = AcquireArgs();
      bool Found;
      try {
        Found = GetValue(FTokenStr, V, *Args);
      } catch (...) {
        ReleaseArgs(Args);
        throw;
      }
      ReleaseArgs(Args);
      if (!Found) KxInterpreterErrorN(104, PosBeg(), FTokenStr);
      DllName = VarToStr(V);
    } else {
      ErrorExpected(RsEInterpreter308);
    }
    NextToken();
    String FunctionName;
    // Just one of the two is filled: with name the index stays -1, with index the function name
    // stays empty.
    Integer Index = -1;
    if (FTTyp == ttIdentifier && Cmp(FTokenStr, "name")) {
      NextToken();
      if (FTTyp != ttString) ErrorExpected(RsEInterpreter308);
      FunctionName = FToken.AsString();
    } else if (FTTyp == ttIdentifier && Cmp(FTokenStr, "index")) {
      NextToken();
      if (FTTyp != ttInteger) ErrorExpected(RsEInterpreter306);
      Index = FToken.AsInteger();
    } else {
      ErrorExpected("'name" + RsEXOrX + "index'");
    }
    NextToken();
    GetAdapter()->AddExtFunEx(FCurUnitName, D.Identifier, nullptr, DllName, FunctionName, Index,
                              D.ParamCount, D.ParamTypes.data(), KxMaxArgs, D.ResTyp, nullptr);
    return;
  }
  // Tested after external, so an external routine can be declared in the interface section as
  // well.
  if (FUnitSection == usInterface) {
    Restore(AtSemicolon);
    return;
  }
  // Local declarations before begin are passed over here. They are still read at each call,
  // because BodyStart lies in front of them.
  FindToken(ttBegin);
  SkipToEnd();
  GetAdapter()->AddSrcFun(FCurUnitName, D.Identifier, D.ClassIdentifier, D.BodyStart, PosBeg(),
                          D.ParamCount, D.ParamTypes.data(), D.ParamTypeNames.data(),
                          D.ParamNames.data(), D.ResTyp, D.ResTypName, D.ResDataType, nullptr);
}

// Runs the body at its place in the source and then returns the tokenizer to the caller's
// position. FCurrArgs and FCurInstance must be set beforehand, as GetValue and CallFunctionEx do.
void TKxInterpreterUnit::ExecFunction(TKxInterpreterFunctionDesc* FunDesc) {
  // The routine may come from an adapter put in after the run began (no
  // run holds that one yet): it stays while the routine runs.
  TKxInterpreterAdapter::TRunHold Hold(GetAdapter());
  PushState();
  const TStackPtr Top = FStateTop;
  FAllowAssignment = true;
  String SavedUnit = FCurUnitName;
  String SavedSource;
  // A descriptor without a unit name, or with the current one, runs in the text already loaded.
  bool Switched = !FunDesc->UnitName.empty() && !Cmp(FunDesc->UnitName, FCurUnitName);
  // The caller's source returns before its state is popped, since that state describes a place in
  // it. An exception may leave extra states above Top; these are dropped first so that PopState
  // meets the one pushed here.
  auto RestoreAll = [&] {
    if (Switched) {
      SetCurUnitName(SavedUnit);
      SwitchSource(SavedSource);
    }
    while (FStateTop > Top) RemoveState();
    PopState();
  };
  try {
    if (Switched) {
      SavedSource = GetSource();
      String Source;
      GetAdapter()->CurUnitChanged(FunDesc->UnitName, Source);
      SetCurUnitName(FunDesc->UnitName);
      SwitchSource(Source);
    }
    JumpTo(FunDesc->BodyStart, ttSemicolon);
    NextToken();
    FCallerUnit = &SavedUnit;
    InFunction(FunDesc);
  } catch (Exception& E) {
    UpdateExceptionPos(E, FunDesc->UnitName);
    RestoreAll();
    throw;
  } catch (...) {
    RestoreAll();
    throw;
  }
  RestoreAll();
}

// The base lookup goes first, so a script routine is tried only for names it does not resolve.
// Without an object the search starts from the current unit, with a unit object it is limited to
// that unit, and with a script class instance it looks for a method.
bool TKxInterpreterUnit::GetValue(const String& Identifier, Variant& Value,
                                  TKxInterpreterArgs& Args) {
  if (TKxInterpreterFunction::GetValue(Identifier, Value, Args)) return true;
  TKxInterpreterFunctionDesc* D = nullptr;
  TObject* Instance = nullptr;
  if (!Args.Obj) {
    D = GetAdapter()->FindFunDesc(FCurUnitName, Identifier, String());
  } else if (Args.ObjTyp == varObject()) {
    auto* O = static_cast<TObject*>(Args.Obj);
    String UnitName, ClassName;
    if (auto* U = dynamic_cast<TKxInterpreterSrcUnit*>(O)) {
      D = GetAdapter()->FindFunDesc(U->Identifier, Identifier, String());
      // The lookup can return a routine of another unit, which a call qualified with this unit's
      // name must not run.
      if (D && !Cmp(D->UnitName, U->Identifier)) D = nullptr;
    } else if (GetScriptClass(O, UnitName, ClassName)) {
      // A method of the script class behind the object runs for that object.
      D = GetAdapter()->FindFunDesc(UnitName, Identifier, ClassName);
      if (D && !Cmp(D->ClassIdentifier, ClassName)) D = nullptr;
      Instance = O;
    }
  }
  if (!D) return false;
  if (Args.FromScript) Args.Identifier = Identifier;
  // Done before the shared fields change, so a mismatch raises with nothing to restore.
  GetAdapter()->CheckArgs(Args, D->ParamCount, D->ParamTypes);
  TKxInterpreterArgs* Saved = FCurrArgs;
  TObject* SavedInstance = FCurInstance;
  FCurrArgs = &Args;
  // Only a method call replaces the instance. A plain routine called from a method keeps the one
  // already set.
  if (Instance) FCurInstance = Instance;
  TKxObjectInUse InUse(Instance ? O2V(Instance) : Variant());
  try {
    ExecFunction(D);
  } catch (...) {
    FCurrArgs = Saved;
    FCurInstance = SavedInstance;
    throw;
  }
  FCurrArgs = Saved;
  FCurInstance = SavedInstance;
  Value = FValue;
  return true;
}

Variant TKxInterpreterUnit::CallFunction(const String& FunctionName, TKxInterpreterArgs* Args,
                                         std::initializer_list<Variant> Params) {
  return CallFunctionEx(nullptr, String(), FunctionName, Args, Params);
}

// Params is used only when Args is null; otherwise the caller's block is passed on and stays the
// caller's to release. Errors found before the body starts carry position -1, as they belong to no
// place in the script.
Variant TKxInterpreterUnit::CallFunctionEx(TObject* Instance, const String& UnitName,
                                           const String& FunctionName, TKxInterpreterArgs* Args,
                                           std::initializer_list<Variant> Params) {
  // A call made while the script runs (from a host event) must not reset it.
  if (!FCompiled && !Running()) Compile();
  TObject* SavedInstance = FCurInstance;
  TKxInterpreterArgs* SavedArgs = FCurrArgs;
  TKxInterpreterArgs* Own = nullptr;
  // Captures by reference, so it sees Own even though that is acquired later. FCurrArgs is put
  // back before Own is released and so does not keep pointing at it.
  auto RestoreAll = [&] {
    FCurInstance = SavedInstance;
    FCurrArgs = SavedArgs;
    if (Own) ReleaseArgs(Own);
  };
  // The instance stays whole while its method runs (freed after, or refused).
  TKxObjectInUse InUse(Instance ? O2V(Instance) : Variant());
  TKxInterpreterAdapter::TRunHold Hold(GetAdapter());
  try {
    FCurInstance = Instance;
    TKxInterpreterFunctionDesc* D = GetAdapter()->FindFunDesc(UnitName, FunctionName, String());
    if (!D) KxInterpreterErrorN(104, -1, FunctionName);
    if (!Args) {
      Own = AcquireArgs();
      for (const Variant& P : Params) {
        if (Own->Count >= KxMaxArgs) KxInterpreterError(181, -1);
        Own->Values[size_t(Own->Count++)] = P;
      }
      Args = Own;
    }
    // Break and continue flags or an error left by earlier work would otherwise carry over into
    // this call.
    FBreak = FContinue = false;
    FinishLastError();
    FLastError->Clear();
    FCurrArgs = Args;
    ExecFunction(D);
  } catch (...) {
    RestoreAll();
    throw;
  }
  RestoreAll();
  return FValue;
}

bool TKxInterpreterUnit::FunctionExists(const String& UnitName, const String& FunctionName) {
  return GetAdapter()->FindFunDesc(UnitName, FunctionName, String()) != nullptr;
}

// Borrows the tokenizer for one declaration supplied by the host, then returns to the previous
// text and position. The routine is registered under the current unit name. For an external
// declaration the closing semicolon may be left out, since it is not checked here.
void TKxInterpreterUnit::DeclareExternalFunction(const String& Declaration) {
  String SavedSource = GetSource();
  TTokenMark Saved = Mark();
  auto RestoreAll = [&] {
    SwitchSource(SavedSource);
    Restore(Saved);
  };
  try {
    SwitchSource(Declaration);
    NextToken();
    if (FTTyp != ttProcedure && FTTyp != ttFunction)
      ErrorExpected("'function" + RsEXOrX + "procedure'");
    InterpretFunction();
  } catch (...) {
    RestoreAll();
    throw;
  }
  RestoreAll();
}

// ===========================================================================
// TKxInterpreterProgram
// ===========================================================================
void TKxInterpreterProgramStrings::Changed() {
  // Each change to the lines passes the whole text on as the new source. FProgram is tested
  // because the list can exist without a program.
  TStringList::Changed();
  if (FProgram) FProgram->SetSource(GetTextStr());
}

TKxInterpreterProgram::TKxInterpreterProgram(TComponent* AOwner)
    : TKxInterpreterUnit(AOwner), FPas(new TKxInterpreterProgramStrings(this)) {}

TKxInterpreterProgram::~TKxInterpreterProgram() { delete FPas; }

TStrings* TKxInterpreterProgram::GetPas() const { return FPas; }

// Copies the lines into the program's own list, which the destructor deletes; the list passed in
// stays with the caller.
void TKxInterpreterProgram::SetPas(TStrings* Value) { FPas->Assign(Value); }

void TKxInterpreterProgram::DoOnStatement() {
  if (FOnStatement) FOnStatement(this);
}

// Takes the program path only if the text begins with the word program and a space, eight
// characters in all. Shorter or different text is run as a unit, block or expression.
void TKxInterpreterProgram::Run() {
  // A program's main block reads its adapter as a unit's run does.
  TKxInterpreterAdapter::TRunHold Hold(GetAdapter());
  TTopRun Going(*this);
  const String& Source = GetSource();
  if (Source.size() < 8 || !Cmp(Source.substr(0, 8), "program ")) {
    TKxInterpreterUnit::Run();
    return;
  }
  Init();
  NextToken();
  try {
    // The first token is the word program itself; this step reaches its name.
    NextToken();
    if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
    SetCurUnitName(FTokenStr);
    NextToken();
    if (FTTyp != ttSemicolon) ErrorExpected("';'");
    NextToken();
    String UsesList;
    // Text that runs out ends the loop with an error, because InterpretDeclaration returns false
    // for an empty token.
    while (FTTyp != ttBegin && FTTyp != ttEnd) {
      if (!InterpretDeclaration(UsesList)) ErrorExpected("'end'");
    }
    // Set before the main block runs, so the declarations count as read even if that block raises.
    FCompiled = true;
    GetAdapter()->AddSrcUnit(FCurUnitName, GetSource(), UsesList);
    if (FTTyp == ttBegin) RunMainBlock();
    else NextToken();
    // An exit, break or continue can leave the main block early, with the current token somewhere
    // inside it. The check for the final point is then skipped, and the flags are cleared so they
    // do not affect the next run.
    if (AnyFlag()) {
      FBreak = FContinue = FExit = false;
      return;
    }
    if (FTTyp != ttPoint) ErrorExpected("'.'");
  } catch (Exception& E) {
    UpdateExceptionPos(E, FCurUnitName);
    throw;
  }
}

}  // namespace kx
