// SAL, a small postfix stack language. Setting Script compiles the text into
// a flat list of atoms, each a value and an action; Execute runs them in
// order. The interpreter knows literals, variables, procedures and units
// itself; every other word comes from a word set registered with
// AddProcedure before the script is set (see KxSALCore.h, KxSALMath.h).
//
// A run gives the message loop a turn every 250 ms, so that a button can call
// Stop. A message handler that frees the interpreter (closing its form) ends
// the run: Execute then raises RsESALFreedWhileRunning without touching the
// freed component.
#pragma once

#include <memory>
#include <unordered_map>

#include "Classes.h"
#include "KxBrennConst.h"
#include "KxComponentBase.h"
#include "KxSALHashList.h"
#include "Variants.h"

namespace kx {

class TKxSAL;

// AUnit in lower case; the handler puts the unit's text into AValue and
// sets Handled.
using TOnGetUnitEvent = TEvent<void(TObject* Sender, String AUnit, String& AValue, bool& Handled)>;

class TKxAtom : public TObject {
  VCL_DECLARE_CLASS(TKxAtom, TObject)
 public:
  void SetActor(const TKxSALProc& A) { FActor = A; }
  void SetValue(const Variant& V) { FValue = V; }
  const TKxSALProc& Actor() const { return FActor; }
  const Variant& Value() const { return FValue; }
  Variant& Value() { return FValue; }

 private:
  Variant FValue;
  TKxSALProc FActor;
};

// The compiled program: entry i is atom i, named by its token ("literal"
// for literals); an index is the address jumps use. Owns its atoms; names
// are looked up without regard to letter case.
class TKxAtoms : public TStringList {
  VCL_DECLARE_CLASS(TKxAtoms, TStringList)
 public:
  TKxAtoms();
  ~TKxAtoms() override;
  // Frees every atom and empties the list.
  void ClearAll();
  TKxAtom* Atom(Integer Index) const { return static_cast<TKxAtom*>(GetObject(Index)); }
};

// A parser and an actor; a public type that nothing here creates.
class TKxSALProcAtom : public TObject {
  VCL_DECLARE_CLASS(TKxSALProcAtom, TObject)
 public:
  void SetParser(const TKxSALProc& P) { FParser = P; }
  void SetActor(const TKxSALProc& A) { FActor = A; }
  const TKxSALProc& Parser() const { return FParser; }
  const TKxSALProc& Actor() const { return FActor; }

 private:
  TKxSALProc FParser;
  TKxSALProc FActor;
};

class TKxSAL : public TKxComponent {
  VCL_DECLARE_CLASS(TKxSAL, TKxComponent)
 public:
  static constexpr Integer StackSize = 256;
  // How often a run hands the message loop a turn, in milliseconds.
  static constexpr Cardinal PumpInterval = 250;

  explicit TKxSAL(TComponent* AOwner);
  ~TKxSAL() override;

  // Reads the file as text and sets Script.
  void LoadFromFile(const String& FileName);
  const String& GetScript() const { return FScript; }
  // Carriage returns become blanks and the text is trimmed; the old program
  // is freed and the new one compiled. A compile error is raised here and
  // leaves the atoms made up to it. Refused while a run is in progress.
  void SetScript(const String& Value);
  // Compiles Script afresh: the old atoms and the current variable go first.
  void ParseScript();
  // Runs the compiled program from its first atom. Refused while running.
  void Execute();
  // The run ends after the atom being run, with RsEProgramStopped.
  void Stop() { FStop = true; }
  bool Running() const { return FRunning; }

  // Registers a word. Parser, when assigned, is called at compile time
  // instead of the interpreter's own atom creation and makes the atoms
  // itself (through APO, named after Token).
  void AddProcedure(const String& AName, const TKxSALProc& AAction, const TKxSALProc& AParser = nullptr);
  void ClearProcedures();
  // Appends an atom and returns its index.
  Integer APO(const String& AName, const TKxSALProc& AActor);

  void Push(const Variant& V);
  Variant Pop();
  void BoolPush(bool V);
  bool BoolPop();
  void RPush(Integer V);
  Integer RPop();
  Integer StackCount() const { return FSP; }
  Integer BoolStackCount() const { return FBP; }
  Integer ReturnStackCount() const { return FRP; }

  // The interpreter's own actions, for word sets to reuse.
  void xValue();
  void xDefVariable();
  void xVariable();
  void xProc();
  void xBoSub();
  void xEoSub();
  void xNoParser() {}

  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  const String& GetUseDirective() const { return FUseDirective; }
  void SetUseDirective(const String& V) { FUseDirective = V; }
  const String& GetBeginOfComment() const { return FBeginOfComment; }
  void SetBeginOfComment(const String& V) { FBeginOfComment = V; }
  const String& GetEndOfComment() const { return FEndOfComment; }
  void SetEndOfComment(const String& V) { FEndOfComment = V; }
  const String& GetStringDelimiter() const { return FStringDelimiter; }
  void SetStringDelimiter(const String& V) { FStringDelimiter = V; }
  Integer GetPC() const { return FPC; }
  void SetPC(Integer V) { FPC = V; }
  const String& GetToken() const { return FToken; }
  void SetToken(const String& V) { FToken = V; }
  TKxAtom* GetVariable() const { return FVariable; }
  void SetVariable(TKxAtom* V) { FVariable = V; }
  const String& GetVariableName() const { return FVariableName; }
  void SetVariableName(const String& V) { FVariableName = V; }
  const Variant& GetSelection() const { return FSelection; }
  void SetSelection(const Variant& V) { FSelection = V; }
  TKxAtoms* Atoms() const { return FAtoms.get(); }
  Integer CurrentAtom() const { return FCurrentAtom; }
  // The atom being run.
  TKxAtom* Current() const { return FAtoms->Atom(FCurrentAtom); }
  // The current variable's atom; raises RsENoVariableSelected when none.
  TKxAtom* CurrentVariable() const;
  const TKxSALHashList& Procedures() const { return *FProcedures; }

  const TOnGetUnitEvent& GetOnGetUnit() const { return FOnGetUnit; }
  void SetGetUnit(const TOnGetUnitEvent& E) { FOnGetUnit = E; }
  TOnGetUnitEvent FOnGetUnit;

 private:
  String IncludeUnits(String Text);
  void Compile(const String& Text);
  void CompileToken(const String& Text, size_t At);
  void ResolveCalls();
  Integer FirstIndexOf(const String& Name) const;

  bool FStop = false;
  String FCaption = "SAL";
  Integer FSP = 0;
  Integer FRP = 0;
  Integer FBP = 0;
  Variant FStack[StackSize + 1];
  bool FBoolStack[StackSize + 1] = {};
  Integer FRStack[StackSize + 1] = {};
  std::unique_ptr<TKxSALHashList> FProcedures;
  String FScript;
  TStringList FUnits;
  Cardinal FTimeMark = 0;
  String FVariableName;
  TKxAtom* FVariable = nullptr;
  Variant FSelection;
  String FUseDirective = "use::";
  String FBeginOfComment = "{";
  String FEndOfComment = "}";
  String FStringDelimiter = "\"";
  Integer FPC = 0;
  std::unique_ptr<TKxAtoms> FAtoms;
  Integer FCurrentAtom = 0;
  String FToken;
  bool FRunning = false;
  bool FParsing = false;
  // Lower-cased atom names that compiling looks up ("var-" and "proc-"
  // names) to the first index of each, so that a look-up does not walk
  // the whole program.
  std::unordered_map<String, Integer> FFirst;
  // Ends with the component: a handler that frees it ends the compile or run.
  std::shared_ptr<bool> FAlive;
};

}  // namespace kx
