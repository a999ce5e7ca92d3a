// A small postfix script language in the style of Forth: words separated by
// blanks, literals pushed onto a data stack of variants, every other word
// taking its operands from there. Setting Script compiles the text once into
// a flat list of atoms and links them into steps with their jump targets,
// variable, table and document slots resolved; Execute runs the steps by
// threaded dispatch.
//
// Scripts reach the host through events (includes, external variables,
// system values); they keep internal variables, keyed text tables and XML
// documents of their own. The shell word and the folder dialog are off
// until the host allows them (AllowShellExecute, AllowSelectDirectory).
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "KxComponentBase.h"
#include "KxTypes.h"
#include "Variants.h"

namespace kx {

class TKxXMLTree;
class TKxXMLNode;

VCL_DECLARE_EXCEPTION(EKxVekScriptError, EQuillException)

enum TToken {
  dfoError, dfoNop, dfoIf, dfoElse, dfoEndIf, dfoRepeat, dfoUntil, dfoSub, dfoEndSub, dfoCall,
  dfoDup, dfoDrop, dfoSwap, dfoCstr, dfoDSO, dfoSelDir, dfoDSOBase, dfoXML, dfoSystem, dfoIntVar,
  dfoExtVar, dfoInteger, dfoFloat, dfoSet, dfoString, dfoBoolean, dfoDate, dfoEq, dfoNe, dfoGt,
  dfoLt, dfoGe, dfoLe, dfoLike, dfoUnlike, dfoNot, dfoAnd, dfoXor, dfoOr, dfoIn,
  dfoAdd, dfoSubtract, dfoMultiply, dfoDivide, dfoPower, dfoAbs, dfoCrLf, dfoSin, dfoCos, dfoPi,
  dfoTan, dfoArcSin, dfoArcCos, dfoArcTan, dfoArcTan2, dfoNegate, dfoSqr, dfoSqrt, dfoLeft, dfoRight,
  dfoShellExecute, dfoNow, dfoTime, dfoDateStr, dfoTimeStr
};
VCL_DECLARE_ENUM(TToken)

// One compiled word: its kind, the symbol (the word, or the name of a
// prefixed word or subroutine) and the value (a literal's value, a prefixed
// word's method, a jump target or a call's entry).
class TAtom : public TObject {
  VCL_DECLARE_CLASS(TAtom, TObject)
 public:
  TToken Kind = dfoError;
  String Symbol;
  Variant Value;
};

// One record table: entries key=name="value" name="value" ...
class TKxVekDSO : public TStringList {
  VCL_DECLARE_CLASS(TKxVekDSO, TStringList)
 public:
  // Key: a text that converts to an integer is a record index from 0,
  // any other text a record key (compared without regard to case).
  String GetValue(const String& Key, const String& Field) const;
  // Adds a record for a key it does not know. A field name or key the
  // record format cannot hold, or a value with a double quote, is refused.
  void SetValue(const String& Key, const String& Field, const String& Value);

 protected:
  // Every change of the lines drops the key index.
  void Changed() override;

 private:
  // The record index of Key, or -1 for a key the table lacks.
  Integer RecordIndex(const String& Key) const;
  // The first record of each upper-cased key, built at the first lookup
  // after a change, so that a lookup does not walk every record.
  mutable std::unordered_map<String, Integer> FKeys;
  mutable bool FKeysValid = false;
  bool FKeepKeys = false;  // a change that SetValue puts into the index itself
};

using TOnInclude = TEvent<void(TObject* Sender, String IncludeFile, String& Value, bool& Handled, String& ErrorStr)>;
using TOnGetVariable = TEvent<void(TObject* Sender, String Symbol, Variant& Value, bool& Handled, String& ErrorStr)>;
using TOnSetVariable = TEvent<void(TObject* Sender, String Symbol, Variant Value, bool& Handled, String& ErrorStr)>;
using TOnGetSystem =
    TEvent<void(TObject* Sender, String Symbol, String Prompt, Variant& Value, bool& Handled, String& ErrorStr)>;
using TOnSetSystem = TEvent<void(TObject* Sender, String Symbol, Variant Value, bool& Handled, String& ErrorStr)>;

class TKxForthScript : public TKxComponent {
  VCL_DECLARE_CLASS(TKxForthScript, TKxComponent)
 public:
  static constexpr Integer StackSize = 1000;

  explicit TKxForthScript(TComponent* AOwner);
  ~TKxForthScript() override;

  // Compiles at once when the text differs; a compile error is raised here
  // and leaves the new text with the atoms made before the error.
  const String& GetScript() const { return FScript; }
  void SetScript(const String& Value);
  Integer GetScriptTimeOut() const { return FScriptTimeOut; }
  void SetScriptTimeOut(Integer Value) { FScriptTimeOut = Value; }
  // "shellexecute" and "seldir" raise unless the host allows them.
  bool GetAllowShellExecute() const { return FAllowShellExecute; }
  void SetAllowShellExecute(bool Value) { FAllowShellExecute = Value; }
  bool GetAllowSelectDirectory() const { return FAllowSelectDirectory; }
  void SetAllowSelectDirectory(bool Value) { FAllowSelectDirectory = Value; }

  // Runs the program from fresh stacks, variables, tables and documents and
  // returns the value left on top (Null when none).
  Variant Execute();

  void PushValue(const Variant& Value) { VPush(Value); }
  Variant PopValue() { return VPop(); }
  bool CanPushValue() const { return FSP < StackSize; }
  bool CanPopValue() const { return FSP > 0; }

  // The compiled program.
  Integer AtomCount() const { return Integer(FAtoms.size()); }
  // An index outside 0 .. AtomCount() - 1 raises the list index error.
  const TAtom* Atom(Integer Index) const {
    if (Index < 0 || Index >= AtomCount()) TList::Error(SListIndexError, Index);
    return FAtoms[size_t(Index)].get();
  }
  // The folder of the keyed-table files, without a trailing delimiter.
  const String& DSOBase() const { return FDSOBase; }
  void SetDSOBase(const String& Value) { FDSOBase = Value; }

  TOnInclude OnInclude;
  TOnGetVariable OnGetVariable;
  TOnSetVariable OnSetVariable;
  TOnGetSystem OnGetSystem;
  TOnSetSystem OnSetSystem;

 protected:
  void VPush(const Variant& Value);
  Variant VPop();
  void RPush(Integer Index);
  Integer RPop();
  void ParseScript();

 private:
  // A compiled step: the atom's kind, a method code, and a jump target,
  // call entry or slot, all resolved once by the compiler.
  // A few common pairs run as one step (a literal and the operator that
  // takes it, a count-down and the until that tests it); the second atom
  // keeps its own step for jumps that land on it.
  struct TStep {
    uint8_t Op;
    uint8_t Method;
    Integer Arg;
    Integer Arg2;
    const TAtom* Atom;
  };
  void Fuse();

  String ExpandIncludes(String Text, Int64 Deadline);
  void Tokenise(const String& Text);
  void AddToken(const String& Token, const String& Rest);
  TAtom* AddAtom(TToken Kind, const String& Symbol, const Variant& Value = Variant());
  void Link();
  using TSlotMap = std::unordered_map<String, Integer>;  // upper-cased name -> slot
  static Integer SlotOf(std::vector<String>& Names, TSlotMap& Map, const String& Name);
  void ResetRun();
  void Run();
  static void CheckAlive(const std::shared_ptr<bool>& Alive);
  void DoWord(const TStep& S);
  void ProcIntVar(const TStep& S);
  void ProcExtVar(const TStep& S);
  void ProcSystem(const TStep& S);
  // Offers the top of the stack to Event as Name's new value: without a
  // handler nothing happens, one that leaves it unhandled fails with ErrorStr.
  void OfferValue(const TOnSetVariable& Event, const String& Name, String ErrorStr);
  void ProcDSO(const TStep& S);
  void ProcXML(const TStep& S);
  void ProcIn();
  void ProcSelDir();
  void ProcShellExecute();
  TKxVekDSO* Table(const TStep& S);
  TKxXMLTree* Xml(const TStep& S);
  TKxXMLNode* SelectedNode();
  Variant& Top();

  String FScript;
  Integer FScriptTimeOut = 30;
  bool FAllowShellExecute = false;
  bool FAllowSelectDirectory = false;
  std::vector<std::unique_ptr<TAtom>> FAtoms;
  std::vector<TStep> FCode;
  TSlotMap FSubs;         // upper-cased name -> index of the first atom of the body
  TStringList FIncludes;  // names included by the current compile
  std::vector<Integer> FOpen;  // open control words while compiling

  Variant FStack[StackSize];
  Integer FSP = 0;
  Integer FRStack[StackSize];
  Integer FRP = 0;
  bool FRunning = false;
  // Ends with the component: a handler that frees it ends the compile or run.
  std::shared_ptr<bool> FAlive;

  String FDSOBase;
  // Internal variables, tables and documents by slot; the compiler gives
  // each name (without regard to case) one slot.
  std::vector<String> FVarNames, FTableNames, FXmlNames;
  TSlotMap FVarSlots, FTableSlots, FXmlSlots;
  std::vector<Variant> FVars;
  std::vector<uint8_t> FVarSet;
  std::vector<std::unique_ptr<TKxVekDSO>> FTables;
  std::vector<std::unique_ptr<TKxXMLTree>> FXmls;
  TList FSelection;  // of TKxXMLNode
  Integer FSelIndex = -1;
};

// Message texts of the script language.
extern const String RsEParserTimedOutAfterdSecondsYouMayHa;  // %d seconds
extern const String RsEUnterminatedIncludeNears;             // %s the text from "$$"
extern const String RsEIllegalSpaceCharacterInTheIncludeFi;  // %s file name
extern const String RsEIncludeNameLeavesFolders;             // %s file name
extern const String RsEOnIncludeHandlerNotAssignedCanNotHa;  // %s the text from "$$"
extern const String RsECanNotFindIncludeFiles;               // %s file name
extern const String RsEMissingCommentTerminatorNears;
extern const String RsEUnterminatedStringNears;
extern const String RsEUnterminatedBlockNear;
extern const String RsEMissingXmlMethodSpecifierNears;
extern const String RsEMissingDataSourceMethodSpecifierNea;
extern const String RsEMissingSystemMethodSpecifierNears;
extern const String RsEMissingExternalVariableMethodSpecif;
extern const String RsEMissingInternalVariableMethodSpecif;
extern const String RsEUndefinedWordsNears;  // %s the word, %s the rest
extern const String RsEBlockMismatchNears;   // %s the word, %s the rest
extern const String RsEScriptTimedOutAfterdSeconds;
extern const String RsEStackOverflow;
extern const String RsEStackUnderflow;
extern const String RsEReturnStackOverflow;
extern const String RsEReturnStackUnderflow;
extern const String RsEUnrecognizedDataTypeInSetOperation;
extern const String RsEInvalidNumbers;
extern const String RsEVariablesNotDefined_;
extern const String RsEUnrecognizedInternalVariableMethodss;
extern const String RsECanNotAssignVariables;
extern const String RsEVariablesNotDefined;
extern const String RsEUnrecognizedExternalVariableMethodss;
extern const String RsECanNotAssignSystems;
extern const String RsESystemsNotDefined;
extern const String RsEUnrecognizedSystemMethodss;
extern const String RsEUnrecognizedDataSourceMethodss;
extern const String RsEDSOIndexOutOfRanged;
extern const String RsEDSOUnknownKeys;
extern const String RsEDSOBadFieldNames;
extern const String RsEDSOBadKeys;
extern const String RsEDSOBadValues;
extern const String RsEIncrementIndexExpectedIns;
extern const String RsEIncrementIndexExpectedIns_;
extern const String RsEIncrementIndexExpectedIntegerBetwee;
extern const String RsEFilesDoesNotExist;
extern const String RsECanNotSaveToFiles;
extern const String RsEXMLSelectionIsEmpty;
extern const String RsENoXMLSelectionSelected;
extern const String RsEXMLSelectionOutOfRange;
extern const String RsEInvalidXmlMethodSpecifiers;
extern const String RsEShellExecuteNotAllowed;
extern const String RsEShellExecuteFaileds;  // %s the text, %d the shell's error code
extern const String RsESelectDirectoryNotAllowed;
extern const String RsEScriptChangedWhileRunning;
extern const String RsEScriptFreedByHandler;

}  // namespace kx
