// The script words that reach beyond the data stack: internal variables,
// external variables and system values, keyed tables, XML documents, the
// table folder and the shell.
#include <cstdint>

#include "KxForth.h"
#include "KxForth.internal.h"
#include "KxSysUtils.h"
#include "KxXmlTree.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/ShellAPI.h"
#include "win/Windows.h"

namespace kx {

VCL_CLASS(TKxVekDSO, TStringList)

namespace forth {

uint8_t IntVarMethod(const String& M) {
  static const std::pair<const char*, TMethod> Map[] = {
      {"set", mSet}, {"get", mGet}, {"1+", mInc}, {"1-", mDec}, {"1-?0", mDecTestZero}, {"+", mAdd},
      {"-", mSub}, {"*", mMul}, {"/", mDiv}, {"--", mNeg}, {"[1+]", mIncIndex}, {"load", mLoad},
      {"save", mSave}};
  for (auto& [Name, Code] : Map)
    if (M == Name) return Code;
  return mUnknown;
}

uint8_t DSOMethod(const String& M) {
  static const std::pair<const char*, TMethod> Map[] = {
      {"set", mSet}, {"get", mGet}, {"load", mLoad}, {"save", mSave}, {"Clear", mClear}, {"Count", mCount}};
  for (auto& [Name, Code] : Map)
    if (M == Name) return Code;
  return mUnknown;
}

uint8_t XmlMethod(const String& M) {
  static const std::pair<const char*, TMethod> Map[] = {
      {"set", mSet}, {"@set", mAtSet}, {"get", mGet}, {"@get", mAtGet}, {"Count", mCount},
      {"load", mLoad}, {"save", mSave}, {"astext", mAsText}, {"Delete", mDelete}, {"@Delete", mAtDelete},
      {"select", mSelect}, {"selectfirst", mSelectFirst}, {"selectnext", mSelectNext},
      {"selectget", mSelectGet}, {"@selectget", mAtSelectGet}};
  for (auto& [Name, Code] : Map)
    if (M == Name) return Code;
  return mUnknown;
}

uint8_t SetGetMethod(const String& M) {
  if (M == "set") return mSet;
  if (M == "get") return mGet;
  return mUnknown;
}

}  // namespace forth

using namespace forth;

namespace {

String MethodOf(const TAtom* A) { return VarToStr(A->Value); }

// Finds the field Name (without regard to case) in the record text R,
// walking the fields name="value" one by one, so that a longer name ending
// in Name or a value holding name="..." is never taken for it. Start is the
// first character of the value; Stop the closing quote, npos when missing.
bool FindField(const String& R, const String& Name, size_t& Start, size_t& Stop) {
  size_t P = 0;
  const size_t N = R.size();
  for (;;) {
    while (P < N && R[P] == ' ') ++P;
    if (P >= N) return false;
    size_t Eq = R.find('=', P);
    if (Eq == String::npos) return false;
    // A piece that is no name="value" (a file written elsewhere may hold
    // one) is stepped over up to the next blank: the fields after it stay
    // readable and writable.
    size_t Space = R.find(' ', P);
    if (Space < Eq) {
      P = Space;
      continue;
    }
    if (Eq + 1 >= N || R[Eq + 1] != '"') {
      P = R.find(' ', Eq);
      if (P == String::npos) return false;
      continue;
    }
    size_t Close = R.find('"', Eq + 2);
    if (SameText(R.substr(P, Eq - P), Name)) {
      Start = Eq + 2;
      Stop = Close;
      return true;
    }
    if (Close == String::npos) return false;
    P = Close + 1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Keyed tables
// ---------------------------------------------------------------------------
void TKxVekDSO::Changed() {
  if (!FKeepKeys) FKeysValid = false;
  TStringList::Changed();
}

Integer TKxVekDSO::RecordIndex(const String& Key) const {
  Integer I;
  if (TryStrToInt(Key, I)) {
    if (I < 0 || I >= Count()) Fail(RsEDSOIndexOutOfRanged, {I});
    return I;
  }
  if (!FKeysValid) {
    FKeys.clear();
    for (Integer J = 0; J < Count(); ++J) {
      const String E = Strings(J);
      FKeys.emplace(UpperCase(E.substr(0, E.find('='))), J);  // the first of a key stays
    }
    FKeysValid = true;
  }
  auto It = FKeys.find(UpperCase(Key));
  return It == FKeys.end() ? -1 : It->second;
}

String TKxVekDSO::GetValue(const String& Key, const String& Field) const {
  Integer I = RecordIndex(Key);
  if (I < 0) Fail(RsEDSOUnknownKeys, {Key});
  const String E = Strings(I);
  size_t Eq = E.find('=');
  const String R = Eq == String::npos ? E : E.substr(Eq + 1);
  size_t Start, Stop;
  if (!FindField(R, Field, Start, Stop) || Stop == String::npos) return String();
  return StringReplace(R.substr(Start, Stop - Start), "~~", "\r\n", {rfReplaceAll});
}

void TKxVekDSO::SetValue(const String& Key, const String& Field, const String& Value) {
  // What the record format cannot hold is refused before anything changes:
  // a quote would end the value early and shift every later field, a line
  // break would split the record when the table is written.
  bool BadName = Field.empty();
  for (char C : Field) BadName = BadName || Blank(C) || C == '=' || C == '"';
  if (BadName) Fail(RsEDSOBadFieldNames, {Field});
  if (Value.find('"') != String::npos) Fail(RsEDSOBadValues, {Value});
  String V = StringReplace(Value, "\r\n", "~~", {rfReplaceAll});
  V = StringReplace(StringReplace(V, "\r", "~~", {rfReplaceAll}), "\n", "~~", {rfReplaceAll});
  Integer I = RecordIndex(Key);
  // The new record and the rewritten one keep their keys: the index is
  // brought up to date here instead of being built again.
  struct TKeep {
    TKxVekDSO* T;
    explicit TKeep(TKxVekDSO* Table) : T(Table) { T->FKeepKeys = T->FKeysValid && !T->Sorted(); }
    ~TKeep() { T->FKeepKeys = false; }
  } Keep(this);
  if (I < 0) {
    if (Key.find_first_of("=\r\n") != String::npos) Fail(RsEDSOBadKeys, {Key});
    I = Add(Key + "=");
    if (FKeepKeys) FKeys.emplace(UpperCase(Key), I);
  }
  const String E = Strings(I);
  size_t Eq = E.find('=');
  const String K = Eq == String::npos ? E : E.substr(0, Eq);
  String R = Eq == String::npos ? E : E.substr(Eq + 1);
  size_t Start, Stop;
  if (R.empty()) {
    R = Field + "=\"" + V + "\"";
  } else if (FindField(R, Field, Start, Stop)) {
    if (Stop == String::npos) return;
    R.replace(Start, Stop - Start, V);
  } else {
    R += " " + Field + "=\"" + V + "\"";
  }
  Put(I, K + "=" + R);
}

TKxVekDSO* TKxForthScript::Table(const TStep& S) {
  auto& T = FTables[size_t(S.Arg)];
  if (!T) T = std::make_unique<TKxVekDSO>();
  return T.get();
}

void TKxForthScript::ProcDSO(const TStep& S) {
  TKxVekDSO* T = Table(S);
  const String File = FDSOBase + PathDelim + S.Atom->Symbol + ".txt";
  switch (S.Method) {
    case mSet: {
      String Key = VarToStr(VPop());
      String Field = VarToStr(VPop());
      String Value = VarToStr(VPop());
      T->SetValue(Key, Field, Value);
      break;
    }
    case mGet: {
      String Key = VarToStr(VPop());
      String Field = VarToStr(VPop());
      VPush(Variant(T->GetValue(Key, Field)));
      break;
    }
    case mLoad: T->LoadFromFile(File); break;
    // The text the string list writes, put in place of the old file only
    // once it is whole: a failed save keeps the old table.
    case mSave: SaveString(File, T->Text()); break;
    case mClear: T->Clear(); break;
    case mCount: VPush(Variant(T->Count())); break;
    default: Fail(RsEUnrecognizedDataSourceMethodss, {S.Atom->Symbol, MethodOf(S.Atom)});
  }
}

// ---------------------------------------------------------------------------
// Internal variables
// ---------------------------------------------------------------------------
void TKxForthScript::ProcIntVar(const TStep& S) {
  const size_t Slot = size_t(S.Arg);
  Variant& V = FVars[Slot];
  auto Need = [&] {
    if (!FVarSet[Slot]) Fail(RsEVariablesNotDefined_, {S.Atom->Symbol});
  };
  switch (S.Method) {
    case mSet:
      V = VPop();
      FVarSet[Slot] = true;
      return;
    case mGet:
      if (!FVarSet[Slot] || VarIsNull(V)) Fail(RsEVariablesNotDefined_, {S.Atom->Symbol});
      VPush(V);
      return;
    case mInc:
    case mDec:
    case mDecTestZero: {
      Need();
      const Integer D = S.Method == mInc ? 1 : -1;
      Integer R;
      if (V.Data().VType == varInteger && !__builtin_add_overflow(V.Data().VInteger, D, &R)) V.Data().VInteger = R;
      else V = V + Variant(D);
      if (S.Method == mDecTestZero)
        VPush(Variant(V.Data().VType == varInteger ? V.Data().VInteger == 0 : V == Variant(0)));
      return;
    }
    case mAdd:
    case mSub:
    case mMul:
    case mDiv: {
      Need();
      Variant A = VPop();
      V = S.Method == mAdd ? V + A : S.Method == mSub ? V - A : S.Method == mMul ? V * A : V / A;
      return;
    }
    case mNeg:
      Need();
      V = Variant(0) - V;
      return;
    case mIncIndex: {
      Need();
      const String T = VarToStr(V);
      size_t Open = T.rfind('[');
      if (Open == String::npos) Fail(RsEIncrementIndexExpectedIns, {T});
      size_t Close = T.rfind(']');
      if (Close == String::npos) Fail(RsEIncrementIndexExpectedIns_, {T});
      Integer N;
      if (Close < Open || !TryStrToInt(T.substr(Open + 1, Close - Open - 1), N) || N == INT32_MAX)
        Fail(RsEIncrementIndexExpectedIntegerBetwee, {T});
      V = Variant(T.substr(0, Open) + "[" + IntToStr(N + 1) + "]");
      VPush(V);
      return;
    }
    case mLoad: {
      String File = WithProgramFolder(VarToStr(VPop()));
      Need();
      V = Variant(LoadString(File));
      return;
    }
    case mSave: {
      String File = WithProgramFolder(VarToStr(VPop()));
      Need();
      SaveString(File, VarToStr(V));
      return;
    }
    default: Fail(RsEUnrecognizedInternalVariableMethodss, {S.Atom->Symbol, MethodOf(S.Atom)});
  }
}

// ---------------------------------------------------------------------------
// External variables and system values
// ---------------------------------------------------------------------------
void TKxForthScript::OfferValue(const TOnSetVariable& Event, const String& Name, String ErrorStr) {
  std::shared_ptr<bool> Alive = FAlive;
  bool Handled = false;
  Variant Value = Top();
  if (!Event) return;
  const TOnSetVariable Handler = Event;  // alive while it runs (see ExpandIncludes)
  Handler(this, Name, Value, Handled, ErrorStr);
  CheckAlive(Alive);
  if (!Handled) Fail(ErrorStr);
}

void TKxForthScript::ProcExtVar(const TStep& S) {
  const String Name = S.Atom->Symbol;
  std::shared_ptr<bool> Alive = FAlive;
  bool Handled = false;
  switch (S.Method) {
    case mSet: OfferValue(OnSetVariable, Name, Format(RsECanNotAssignVariables, {Name})); return;
    case mGet: {
      Variant Value;
      String ErrorStr = Format(RsEVariablesNotDefined, {Name});
      if (const TOnGetVariable Handler = OnGetVariable) Handler(this, Name, Value, Handled, ErrorStr);
      CheckAlive(Alive);
      if (!Handled) Fail(ErrorStr);
      VPush(Value);
      return;
    }
    default: Fail(RsEUnrecognizedExternalVariableMethodss, {Name, MethodOf(S.Atom)});
  }
}

void TKxForthScript::ProcSystem(const TStep& S) {
  const String Name = S.Atom->Symbol;
  std::shared_ptr<bool> Alive = FAlive;
  bool Handled = false;
  switch (S.Method) {
    case mSet: OfferValue(OnSetSystem, Name, Format(RsECanNotAssignSystems, {Name})); return;
    case mGet: {
      String Prompt = VarToStr(VPop());
      Variant Value;
      String ErrorStr = Format(RsESystemsNotDefined, {Name});
      if (const TOnGetSystem Handler = OnGetSystem) Handler(this, Name, Prompt, Value, Handled, ErrorStr);
      CheckAlive(Alive);
      if (!Handled) Fail(ErrorStr);
      VPush(Value);
      return;
    }
    default: Fail(RsEUnrecognizedSystemMethodss, {Name, MethodOf(S.Atom)});
  }
}

// ---------------------------------------------------------------------------
// XML documents
// ---------------------------------------------------------------------------
TKxXMLTree* TKxForthScript::Xml(const TStep& S) {
  auto& D = FXmls[size_t(S.Arg)];
  // The root bears the name as the word that first uses the document in
  // this run spells it.
  if (!D) D = std::make_unique<TKxXMLTree>(S.Atom->Symbol, Variant(String()));
  return D.get();
}

TKxXMLNode* TKxForthScript::SelectedNode() {
  if (FSelection.Count() == 0) Fail(RsEXMLSelectionIsEmpty);
  if (FSelIndex == -1) Fail(RsENoXMLSelectionSelected);
  if (FSelIndex < 0 || FSelIndex >= FSelection.Count()) Fail(RsEXMLSelectionOutOfRange);
  return static_cast<TKxXMLNode*>(FSelection[FSelIndex]);
}

void TKxForthScript::ProcXML(const TStep& S) {
  TKxXMLTree* D = Xml(S);
  // Loading and deleting free nodes the selection may hold: it is emptied.
  auto DropSelection = [&] {
    FSelection.Clear();
    FSelIndex = -1;
  };
  switch (S.Method) {
    case mSet: {
      String Path = VarToStr(VPop());
      Variant Value = VPop();
      D->ForceNamePathNode(Path)->Value = Value;
      break;
    }
    case mAtSet: {
      String Path = VarToStr(VPop());
      String Name = VarToStr(VPop());
      Variant Value = VPop();
      D->ForceNamePathNodeAttribute(Path, Name, Value);
      break;
    }
    case mGet: {
      TKxXMLNode* N = D->GetNamePathNode(VarToStr(VPop()));
      VPush(N ? N->Value : Variant(String()));
      break;
    }
    case mAtGet: {
      String Path = VarToStr(VPop());
      String Name = VarToStr(VPop());
      TKxXMLAttribute* A = D->GetNamePathNodeAttribute(Path, Name);
      VPush(A ? A->Value : Variant(String()));
      break;
    }
    case mCount: {
      TKxXMLNode* N = D->GetNamePathNode(VarToStr(VPop()));
      if (!N) {
        VPush(Variant(0));
        break;
      }
      String Child = VarToStr(VPop());
      Integer C = 0;
      for (Integer I = 0; I < N->Nodes.Count(); ++I) C += N->Node(I)->Name == Child;
      VPush(Variant(C));
      break;
    }
    case mLoad: {
      String File = WithProgramFolder(VarToStr(VPop()));
      if (!FileExists(File)) Fail(RsEFilesDoesNotExist, {File});
      DropSelection();
      D->LoadFromFile(File);
      break;
    }
    case mSave: {
      String File = WithProgramFolder(VarToStr(VPop()));
      try {
        // What SaveToFile writes, put in place of the old file only once it
        // is whole: a failed save keeps the old document.
        TMemoryStream Text;
        D->SaveToStream(&Text);
        SaveString(File, String(static_cast<const char*>(Text.Memory()), size_t(Text.Size())));
      } catch (Exception& E) {
        Fail(Format(RsECanNotSaveToFiles, {File}) + ": " + E.Message());
      }
      break;
    }
    case mAsText: VPush(Variant(D->AsText())); break;
    case mDelete: {
      String Path = VarToStr(VPop());
      DropSelection();
      D->DeleteNamePathNode(Path);
      break;
    }
    case mAtDelete: {
      String Path = VarToStr(VPop());
      String Name = VarToStr(VPop());
      D->DeleteNamePathNodeAttribute(Path, Name);
      break;
    }
    case mSelect: {
      String Pattern = StringReplace(VarToStr(VPop()), "'", "\"", {rfReplaceAll});
      DropSelection();
      D->SelectNodes(Pattern, &FSelection);
      VPush(Variant(FSelection.Count() > 0));
      break;
    }
    case mSelectFirst:
      FSelIndex = FSelection.Count() > 0 ? 0 : -1;
      VPush(Variant(FSelIndex == 0));
      break;
    case mSelectNext:
      if (FSelection.Count() == 0 || FSelIndex + 1 >= FSelection.Count()) FSelIndex = -1;
      else ++FSelIndex;
      VPush(Variant(FSelIndex >= 0));
      break;
    case mSelectGet: VPush(SelectedNode()->Value); break;
    case mAtSelectGet: {
      TKxXMLNode* N = SelectedNode();
      VPush(N->GetAttributeValue(VarToStr(VPop())));
      break;
    }
    default: Fail(RsEInvalidXmlMethodSpecifiers, {MethodOf(S.Atom)});
  }
}

// ---------------------------------------------------------------------------
// Folder dialog and shell
// ---------------------------------------------------------------------------
void TKxForthScript::ProcSelDir() {
  if (!FAllowSelectDirectory) Fail(RsESelectDirectoryNotAllowed);
  String Dir = FDSOBase;
  if (SelectDirectory(Dir)) FDSOBase = Dir.size() > 1 ? ExcludeTrailingPathDelimiter(Dir) : Dir;
}

void TKxForthScript::ProcShellExecute() {
  if (!FAllowShellExecute) Fail(RsEShellExecuteNotAllowed);
  String Target = WithProgramFolder(VarToStr(VPop()));
  TForm* Main = Application ? Application->MainForm() : nullptr;
  // The platform's shell hands the text to the desktop's opener as one
  // argument; no command shell ever reads it.
  HINSTANCE R = ShellExecute(Main ? Main->Handle() : HWND(0), "open", Target, String(), String(), SW_SHOWNORMAL);
  if (R <= 32) Fail(RsEShellExecuteFaileds, {Target, Integer(R)});
}

}  // namespace kx
