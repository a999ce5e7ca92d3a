// The script component: compiler, run loop and the words that work on the
// data stack alone. The words that reach variables, tables, documents, the
// host and the shell are in KxForth.host.cpp.
#include "KxForth.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

#include "KxForth.internal.h"
#include "KxXmlTree.h"
#include "Math.h"
#include "SysConst.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

// Compiles a small postfix script language into a flat list of steps and runs it on a stack of
// variants. SetScript hands a new text to ParseScript, which expands the include directives,
// strips comments and turns each token into an atom, filling in jump targets as blocks close. Link
// makes one step per atom and gives variables, tables and documents their slots; Fuse then marks
// certain pairs for a single dispatch. Execute clears what the last run left, lets Run walk the
// steps and returns the top of the stack. Run does the common words inline and passes the rest to
// DoWord. FRunning keeps the steps from being replaced while they are built or read, and the flag
// behind FAlive tells a caller that an event handler destroyed the component.
VCL_CLASS(EKxVekScriptError, EQuillException)
VCL_CLASS(TAtom, TObject)

VCL_ENUM(TToken, dfoError, dfoNop, dfoIf, dfoElse, dfoEndIf, dfoRepeat, dfoUntil, dfoSub, dfoEndSub, dfoCall,
         dfoDup, dfoDrop, dfoSwap, dfoCstr, dfoDSO, dfoSelDir, dfoDSOBase, dfoXML, dfoSystem, dfoIntVar,
         dfoExtVar, dfoInteger, dfoFloat, dfoSet, dfoString, dfoBoolean, dfoDate, dfoEq, dfoNe, dfoGt, dfoLt,
         dfoGe, dfoLe, dfoLike, dfoUnlike, dfoNot, dfoAnd, dfoXor, dfoOr, dfoIn, dfoAdd, dfoSubtract,
         dfoMultiply, dfoDivide, dfoPower, dfoAbs, dfoCrLf, dfoSin, dfoCos, dfoPi, dfoTan, dfoArcSin, dfoArcCos,
         dfoArcTan, dfoArcTan2, dfoNegate, dfoSqr, dfoSqrt, dfoLeft, dfoRight, dfoShellExecute, dfoNow,
         dfoTime, dfoDateStr, dfoTimeStr)

VCL_CLASS_EX(TKxForthScript, TKxComponent, &DefaultFactory<TKxForthScript>, {
  using P = TKxForthScript;
  Published<P>(Rec)
      .Prop("Script", &P::GetScript, &P::SetScript)
      .Prop("ScriptTimeOut", &P::GetScriptTimeOut, &P::SetScriptTimeOut).Default(30)
      .Prop("AllowShellExecute", &P::GetAllowShellExecute, &P::SetAllowShellExecute).Default(0)
      .Prop("AllowSelectDirectory", &P::GetAllowSelectDirectory, &P::SetAllowSelectDirectory).Default(0)
      .Prop("OnGetVariable", &P::OnGetVariable)
      .Prop("OnSetVariable", &P::OnSetVariable)
      .Prop("OnGetSystem", &P::OnGetSystem)
      .Prop("OnSetSystem", &P::OnSetSystem)
      .Prop("OnInclude", &P::OnInclude);
})

const String RsEParserTimedOutAfterdSecondsYouMayHa =
    "Parser timed out after %d seconds; you may have circular includes";
const String RsEUnterminatedIncludeNears = "Unterminated include near '%s'";
const String RsEIllegalSpaceCharacterInTheIncludeFi = "Illegal space character in the include file name '%s'";
const String RsEIncludeNameLeavesFolders = "The include file name '%s' leads out of the include folder";
const String RsEOnIncludeHandlerNotAssignedCanNotHa =
    "OnInclude handler not assigned: cannot handle include near '%s'";
const String RsECanNotFindIncludeFiles = "Cannot find include file '%s'";
const String RsEMissingCommentTerminatorNears = "Missing comment terminator near '%s'";
const String RsEUnterminatedStringNears = "Unterminated string near '%s'";
// Raised for a "[" that has no "]". An if without its endif raises nothing: Link sends its jump to
// the end of the script.
const String RsEUnterminatedBlockNear = "Unterminated block near '%s'";
const String RsEMissingXmlMethodSpecifierNears = "Missing XML method specifier near '%s'";
const String RsEMissingDataSourceMethodSpecifierNea = "Missing data source method specifier near '%s'";
const String RsEMissingSystemMethodSpecifierNears = "Missing system method specifier near '%s'";
const String RsEMissingExternalVariableMethodSpecif = "Missing external variable method specifier near '%s'";
const String RsEMissingInternalVariableMethodSpecif = "Missing internal variable method specifier near '%s'";
const String RsEUndefinedWordsNears = "Undefined word '%s' near '%s'";
const String RsEBlockMismatchNears = "'%s' does not close the open block near '%s'";
const String RsEScriptTimedOutAfterdSeconds = "Script timed out after %d seconds";
const String RsEStackOverflow = "Stack overflow";
const String RsEStackUnderflow = "Stack underflow";
// Also raised while compiling, when StackSize blocks are already open.
const String RsEReturnStackOverflow = "Return stack overflow";
// Raised while compiling for a closing word with no block open, and while running for a ";"
// reached without a call.
const String RsEReturnStackUnderflow = "Return stack underflow";
const String RsEUnrecognizedDataTypeInSetOperation = "Unrecognized data type in set operation";
// Raised for a bad element of a set when the value looked for is a float; for integers and dates a
// bad element just ends the search.
const String RsEInvalidNumbers = "Invalid number '%s'";
const String RsEVariablesNotDefined_ = "Variable '%s' not defined";
const String RsEUnrecognizedInternalVariableMethodss = "Unrecognized internal variable method '%s.%s'";
const String RsECanNotAssignVariables = "Cannot assign variable '%s'";
const String RsEVariablesNotDefined = "Variable '%s' not defined";
const String RsEUnrecognizedExternalVariableMethodss = "Unrecognized external variable method '%s.%s'";
const String RsECanNotAssignSystems = "Cannot assign system '%s'";
const String RsESystemsNotDefined = "System '%s' not defined";
const String RsEUnrecognizedSystemMethodss = "Unrecognized system method '%s.%s'";
const String RsEUnrecognizedDataSourceMethodss = "Unrecognized data source method '%s.%s'";
const String RsEDSOIndexOutOfRanged = "DSO index out of range: %d";
const String RsEDSOUnknownKeys = "DSO unknown key '%s'";
const String RsEDSOBadFieldNames = "'%s' cannot be a field name of a table";
const String RsEDSOBadKeys = "'%s' cannot be a record key of a table";
const String RsEDSOBadValues = "A table field value cannot hold a double quote: '%s'";
const String RsEIncrementIndexExpectedIns = "Increment index: '[' expected in '%s'";
const String RsEIncrementIndexExpectedIns_ = "Increment index: ']' expected in '%s'";
const String RsEIncrementIndexExpectedIntegerBetwee = "Increment index: integer expected between brackets in '%s'";
const String RsEFilesDoesNotExist = "File '%s' does not exist";
const String RsECanNotSaveToFiles = "Cannot save to file '%s'";
const String RsEXMLSelectionIsEmpty = "XML selection is empty";
const String RsENoXMLSelectionSelected = "No XML selection selected";
const String RsEXMLSelectionOutOfRange = "XML selection out of range";
const String RsEInvalidXmlMethodSpecifiers = "Invalid XML method specifier '%s'";
const String RsEShellExecuteNotAllowed = "shellexecute is not allowed for this script (AllowShellExecute is off)";
const String RsEShellExecuteFaileds = "The shell could not open '%s' (error %d)";
const String RsESelectDirectoryNotAllowed = "seldir is not allowed for this script (AllowSelectDirectory is off)";
const String RsEScriptChangedWhileRunning = "The script cannot be changed or started again while it runs";
const String RsEScriptFreedByHandler = "The script component was freed by its own event handler";

namespace forth {

// Takes the message as it stands. A text from an event handler goes through here, so a "%" in it
// is not read as a format.
void Fail(const String& Msg) { throw EKxVekScriptError(Msg); }
void Fail(const String& Fmt, TConstArray Args) { throw EKxVekScriptError(Format(Fmt, Args)); }

String ProgramFolder() { return ExtractFilePath(ParamStr(0)); }

// Puts the program's folder in place of the first "%" and leaves later ones alone. The folder
// keeps its trailing delimiter, so for a program in /opt/app the text "%data.xml" becomes
// "/opt/app/data.xml".
String WithProgramFolder(const String& S) {
  size_t P = S.find('%');
  if (P == String::npos) return S;
  String R = S;
  R.replace(P, 1, ProgramFolder());
  return R;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
// blanks and split UTF-8 words apart.
bool Blank(char C) { return static_cast<unsigned char>(C) <= ' '; }

}  // namespace forth

using namespace forth;

namespace {

// The script's text after a token, cut for a message.
String Near(const String& S) {
  constexpr size_t Max = 80;
  if (S.size() <= Max) return S;
  // S[Cut] is the first byte dropped. If a two-byte character sits at 79 and 80, S[80] is a
  // continuation byte, Cut steps back to 79 and the whole character is left out.
  size_t Cut = Max;  // not inside a character: continuation bytes are 10xxxxxx
  while (Cut > 0 && (static_cast<unsigned char>(S[Cut]) & 0xC0) == 0x80) --Cut;
  return S.substr(0, Cut) + "...";
}

// The built-in words, matched exactly: "if" is found and "IF" is not, while names of subroutines
// are caseless. The table is built at the first call and shared by all scripts after that.
const std::unordered_map<String, TToken>& NamedWords() {
  static const std::unordered_map<String, TToken> M = {
      {"cstr", dfoCstr}, {"seldir", dfoSelDir}, {"dsobase", dfoDSOBase}, {"dup", dfoDup}, {"drop", dfoDrop},
      {"swap", dfoSwap}, {"if", dfoIf}, {"endif", dfoEndIf}, {"else", dfoElse}, {"repeat", dfoRepeat},
      {"until", dfoUntil}, {"now", dfoNow}, {"datestr", dfoDateStr}, {"timestr", dfoTimeStr},
      {"shellexecute", dfoShellExecute}, {";", dfoEndSub}, {"crlf", dfoCrLf}, {"--", dfoNegate},
      {"-", dfoSubtract}, {"+", dfoAdd}, {"*", dfoMultiply}, {"/", dfoDivide}, {"^", dfoPower}, {"abs", dfoAbs},
      {"left", dfoLeft}, {"right", dfoRight}, {"sqr", dfoSqr}, {"sqrt", dfoSqrt}, {"sin", dfoSin},
      {"cos", dfoCos}, {"tan", dfoTan}, {"arcsin", dfoArcSin}, {"arccos", dfoArcCos}, {"arctan", dfoArcTan},
      {"arctan2", dfoArcTan2}, {"pi", dfoPi}, {"<>", dfoNe}, {">=", dfoGe}, {">", dfoGt}, {"<=", dfoLe},
      {"<", dfoLt}, {"=", dfoEq}, {"or", dfoOr}, {"and", dfoAnd}, {"in", dfoIn}, {"xor", dfoXor},
      {"not", dfoNot}, {"like", dfoLike}, {"unlike", dfoUnlike}};
  return M;
}

// Folds the ASCII letters and leaves other bytes alone, so the bytes of a longer UTF-8 character
// cannot be damaged.
String LowerAZ(String S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

Double ToFloat(const Variant& V) { return V.AsDouble(); }

// For functions that give NaN outside their domain: the root of -1 or the arcsine of 2 raises
// EInvalidOp instead of leaving NaN on the stack.
Double CheckDomain(Double R) {
  if (std::isnan(R)) throw EInvalidOp(SInvalidOp);
  return R;
}

// As the variant arithmetic does: finite operands whose result is not
// finite raise the processor's error (a zero base with a negative exponent
// divides by zero).
Double CheckFinite(Double R, Double Base, Double Exponent) {
  // A result that is infinite because an operand was infinite passes through. From finite
  // operands, 1e200 squared raises EOverflow, and -8 to the power 0.5 gives NaN and raises
  // EInvalidOp.
  if (std::isfinite(R) || !std::isfinite(Base) || !std::isfinite(Exponent)) return R;
  if (std::isnan(R)) throw EInvalidOp(SInvalidOp);
  if (Base == 0) throw EZeroDivide(SZeroDivide);
  throw EOverflow(SOverflow);
}

// Texts are UTF-8: characters are counted, so that a cut never falls
// inside one (continuation bytes are 10xxxxxx).
bool Continuation(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

// The first (or last) Count characters of S.
String LeftOf(const String& S, Integer Count) {
  if (Count <= 0) return String();
  size_t I = 0;
  for (Integer N = 0; I < S.size() && N < Count; ++N)
    do ++I;
    while (I < S.size() && Continuation(S[I]));
  return S.substr(0, I);
}
String RightOf(const String& S, Integer Count) {
  if (Count <= 0) return String();
  // Walks back from the end: a round stops on the first byte that is not a continuation byte,
  // which is where a character starts.
  size_t I = S.size();
  for (Integer N = 0; I > 0 && N < Count; ++N)
    do --I;
    while (I > 0 && Continuation(S[I]));
  return S.substr(I);
}

}  // namespace

// FAlive points to a flag that outlives the component. Code that calls a handler keeps its own
// copy of the pointer and looks at the flag afterwards, before it touches a member again.
TKxForthScript::TKxForthScript(TComponent* AOwner)
    : TKxComponent(AOwner), FAlive(std::make_shared<bool>(true)) {
  FIncludes.SetCaseSensitive(false);
  FDSOBase = ExcludeTrailingPathDelimiter(ProgramFolder());
}

TKxForthScript::~TKxForthScript() {
  *FAlive = false;
  FSelection.Clear();
}

// Compiles at once, so errors in the text come out of the assignment. Assigning the current text
// does nothing, even during a run. The text is stored before it is parsed and stays the property's
// value when parsing fails.
void TKxForthScript::SetScript(const String& Value) {
  if (Value == FScript) return;
  if (FRunning) Fail(RsEScriptChangedWhileRunning);
  FScript = Value;
  ParseScript();
}

// ---------------------------------------------------------------------------
// Stacks
// ---------------------------------------------------------------------------
void TKxForthScript::VPush(const Variant& Value) {
  // FSP counts the used slots: the top value is at FSP - 1 and the next free slot at FSP, so FSP
  // == StackSize means full.
  if (FSP >= StackSize) Fail(RsEStackOverflow);
  FStack[FSP++] = Value;
}

Variant TKxForthScript::VPop() {
  if (FSP <= 0) Fail(RsEStackUnderflow);
  return std::move(FStack[--FSP]);
}

// The reference points into the stack itself, so a word can replace its operand in place. The next
// push after a pop may overwrite it.
Variant& TKxForthScript::Top() {
  if (FSP <= 0) Fail(RsEStackUnderflow);
  return FStack[FSP - 1];
}

void TKxForthScript::RPush(Integer Index) {
  if (FRP >= StackSize) Fail(RsEReturnStackOverflow);
  FRStack[FRP++] = Index;
}

Integer TKxForthScript::RPop() {
  if (FRP <= 0) Fail(RsEReturnStackUnderflow);
  return FRStack[--FRP];
}

// ---------------------------------------------------------------------------
// Compiling
// ---------------------------------------------------------------------------
// Directives are expanded in one pass: the text before a directive holds
// none, so it moves to Out once; a fetched file's text goes in front of what
// is left and is read next. Expanding at the first directive of the whole
// text each time, as this does, gives the same text. What is left is kept
// last character first, so that putting a file's text in front of it and
// taking a piece off its front cost the length of that text or piece only;
// names already included are found by their caseless form.
String TKxForthScript::ExpandIncludes(String Text, Int64 Deadline) {
  String& Rest = Text;  // Rest[I] is character Rest.size() - 1 - I of what is left
  std::reverse(Rest.begin(), Rest.end());
  // What is left from the character kept at Rest[At] on.
  auto From = [&Rest](size_t At) { return String(std::make_reverse_iterator(Rest.begin() + At + 1), Rest.rend()); };
  std::unordered_multimap<String, String> Included;  // caseless form -> name
  String Out;
  for (;;) {
    // The directive's "$$" is kept at Rest[J + 1] and Rest[J], its ";" at Rest[K].
    const size_t J = Rest.rfind("$$");
    // No directive is left: the remainder is turned back into reading order and ends the output.
    if (J == String::npos) {
      Out.append(Rest.rbegin(), Rest.rend());
      return Out;
    }
    // Only expanding includes can take the parser long (circular ones).
    if (Int64(GetTickCount64()) > Deadline) Fail(RsEParserTimedOutAfterdSecondsYouMayHa, {FScriptTimeOut});
    // J of 0 means nothing follows the "$$", and J - 1 would wrap round. For "a $$b;c", kept as
    // "c;b$$ a", J is 3 and K is 1: the name is "b", "a " moves to Out, and cutting Rest to K
    // characters leaves "c".
    const size_t K = J == 0 ? String::npos : Rest.rfind(';', J - 1);
    if (K == String::npos) Fail(RsEUnterminatedIncludeNears, {Near(From(J + 1))});
    String FileName =
        String(std::make_reverse_iterator(Rest.begin() + J), std::make_reverse_iterator(Rest.begin() + K + 1)) +
        ".vek";
    if (FileName.find(' ') != String::npos) Fail(RsEIllegalSpaceCharacterInTheIncludeFi, {FileName});
    Out.append(Rest.rbegin(), std::make_reverse_iterator(Rest.begin() + J + 2));
    // Names the caseless comparison holds equal have the same folded form.
    const String Folded = AnsiLowerCase(AnsiUpperCase(FileName));
    bool Known = false;
    for (auto [It, End] = Included.equal_range(Folded); It != End && !Known; ++It)
      Known = AnsiCompareText(It->second, FileName) == 0;
    if (Known) {
      // A name fetched before is replaced by nothing, so a file's text goes in once however often
      // it is named.
      Rest.resize(K);
    } else {
      // The handler reads the file from folders of its choosing: a name that
      // climbs out of them (an absolute path, a ".." step) never reaches it.
      bool Leaves = FileName[0] == '/' || FileName[0] == '\\' || FileName.find(':') != String::npos;
      // Two dots count only as a whole path step: "a/../b" is refused, "a..b" passes. Reading
      // FileName[0] is valid even for "$$;", because the ".vek" added above keeps the name from
      // being empty.
      for (size_t I = 0; !Leaves && I + 1 < FileName.size(); ++I)
        Leaves = FileName[I] == '.' && FileName[I + 1] == '.' &&
                 (I == 0 || FileName[I - 1] == '/' || FileName[I - 1] == '\\') &&
                 (I + 2 >= FileName.size() || FileName[I + 2] == '/' || FileName[I + 2] == '\\');
      if (Leaves || Blank(FileName[0])) Fail(RsEIncludeNameLeavesFolders, {FileName});
      // Set before the handler runs, so that a handler which leaves both ErrorStr and Handled
      // alone still gives a message with the file's name.
      String ErrorStr = Format(RsECanNotFindIncludeFiles, {FileName});
      bool Handled = false;
      String Value;
      if (!OnInclude) Fail(RsEOnIncludeHandlerNotAssignedCanNotHa, {Near(From(J + 1))});
      std::shared_ptr<bool> Alive = FAlive;
      // A copy keeps the handler alive while it runs, also when it frees
      // the component or takes itself off the event.
      const TOnInclude Handler = OnInclude;
      Handler(this, FileName, Value, Handled, ErrorStr);
      // Must come before any use of a member: the handler may have freed the component, and Rest,
      // Out and Alive are locals that survive that.
      if (!*Alive) Fail(RsEScriptFreedByHandler);
      if (!Handled) Fail(ErrorStr);
      Rest.resize(K);
      // Appended in reverse, the file's first character ends up last in Rest and is read next.
      // Directives inside the file are therefore expanded in place, ahead of the text that
      // followed this one.
      Rest.append(Value.rbegin(), Value.rend());
      FIncludes.Add(FileName);
      Included.emplace(Folded, FileName);
    }
    // A "$" left before the directive and one after it make a new "$$".
    if (!Out.empty() && Out.back() == '$' && !Rest.empty() && Rest.back() == '$') {
      Out.pop_back();
      Rest.push_back('$');
    }
  }
}

// FAtoms owns the atom. The pointer stays valid while the vector grows, since each atom is its own
// heap object; the steps in FCode rely on that.
TAtom* TKxForthScript::AddAtom(TToken Kind, const String& Symbol, const Variant& Value) {
  auto A = std::make_unique<TAtom>();
  A->Kind = Kind;
  A->Symbol = Symbol;
  A->Value = Value;
  FAtoms.push_back(std::move(A));
  return FAtoms.back().get();
}

// Adds exactly one atom per token, which keeps atom indices usable as jump targets. The order of
// the tests is part of the language: built-in words come first, so ">=" is an operator and not the
// start of a subroutine named ">". Rest is used for messages only.
void TKxForthScript::AddToken(const String& Token, const String& Rest) {
  // The index the atom of this token will get, as nothing has been added yet.
  const Integer Index = Integer(FAtoms.size());
  auto Named = NamedWords().find(Token);
  if (Named != NamedWords().end()) {
    TToken K = Named->second;
    auto Open = [&](TToken Kind) {
      if (FOpen.size() >= size_t(StackSize)) Fail(RsEReturnStackOverflow);
      FOpen.push_back(Index);
      AddAtom(Kind, Token);
    };
    // Pops the open block a closing word belongs to; any other open block
    // is a mismatch that would send the jumps astray.
    auto Close = [&](TToken A, TToken B) {
      if (FOpen.empty()) Fail(RsEReturnStackUnderflow);
      Integer I = FOpen.back();
      TToken Has = FAtoms[size_t(I)]->Kind;
      if (Has != A && Has != B) Fail(RsEBlockMismatchNears, {Token, Near(Rest)});
      FOpen.pop_back();
      return I;
    };
    switch (K) {
      case dfoIf: Open(dfoIf); break;
      case dfoRepeat: Open(dfoRepeat); break;
      // The if is closed before the else is opened, so the else takes its place in FOpen. A false
      // if jumps behind the else. In "c if a else b endif" the atoms are 0 to 5: the if at 1 gets
      // 4, and the endif later gives the else at 3 the value 6.
      case dfoElse: {
        Integer If = Close(dfoIf, dfoIf);
        Open(dfoElse);
        FAtoms[size_t(If)]->Value = Index + 1;
        break;
      }
      case dfoEndIf: {
        Integer If = Close(dfoIf, dfoElse);
        AddAtom(dfoEndIf, Token);
        FAtoms[size_t(If)]->Value = Index + 1;
        break;
      }
      // Keeps the index of the matching repeat as the jump target. Unlike if and else it points
      // backwards, so it is known at once and needs no filling in later.
      case dfoUntil: AddAtom(dfoUntil, Token, Close(dfoRepeat, dfoRepeat)); break;
      default: AddAtom(K, Token); break;
    }
    return;
  }
  const char First = Token[0];
  if (First == '[') {
    // The text between the brackets is kept unparsed; ProcIn reads its elements when the word "in"
    // runs.
    AddAtom(dfoSet, Token, Token.substr(1, Token.size() - 2));
    return;
  }
  if (Token.size() > 1 && Token.back() == '=' && First != '"') {
    String Name = Token.substr(0, Token.size() - 1);
    AddAtom(dfoSub, Name);
    // Entered before the body is compiled, so a subroutine can call itself. The entry is the step
    // after the start, because the start itself jumps over the body.
    FSubs.emplace(AnsiUpperCase(Name), Index + 1);  // a second definition keeps the first entry
    return;
  }
  if (Token.size() > 1) {
    static const char Prefixes[] = "?_)>:";
    static const TToken Kinds[] = {dfoXML, dfoDSO, dfoSystem, dfoExtVar, dfoIntVar};
    static const String* const Missing[] = {&RsEMissingXmlMethodSpecifierNears, &RsEMissingDataSourceMethodSpecifierNea,
                                            &RsEMissingSystemMethodSpecifierNears,
                                            &RsEMissingExternalVariableMethodSpecif,
                                            &RsEMissingInternalVariableMethodSpecif};
    for (int P = 0; P < 5; ++P) {
      if (First != Prefixes[P]) continue;
      size_t Dot = Token.find('.');
      // Splits at the first dot: ":x.get" gives the symbol "x" and the method "get". A Dot below 2
      // means the name is empty or the dot is missing from its place, and a dot at the very end
      // means there is no method.
      if (Dot == String::npos || Dot < 2 || Dot + 1 >= Token.size()) Fail(*Missing[P], {Near(Token + " " + Rest)});
      AddAtom(Kinds[P], Token.substr(1, Dot - 1), Token.substr(Dot + 1));
      return;
    }
  }
  if (First == '"') {
    AddAtom(dfoString, Token, Token.substr(1, Token.size() - 2));
    return;
  }
  Integer I;
  // Integers are tried before floats, since "12" would pass as a float too and then miss the
  // integer paths of the run loop.
  if (TryStrToInt(Token, I)) {
    AddAtom(dfoInteger, Token, I);
    return;
  }
  Double D;
  if (TryStrToFloat(Token, D)) {
    AddAtom(dfoFloat, Token, D);
    return;
  }
  TDateTime Dt;
  if (TryStrToDate(Token, Dt)) {
    AddAtom(dfoDate, Token, VarFromDateTime(Dt));
    return;
  }
  // Reached when nothing else fits. The body must stand earlier in the text than the call, as
  // there is no second pass to fill in later definitions.
  auto Sub = FSubs.find(AnsiUpperCase(Token));
  if (Sub == FSubs.end()) Fail(RsEUndefinedWordsNears, {Token, Near(Rest)});
  AddAtom(dfoCall, Token, Sub->second);
}

void TKxForthScript::Tokenise(const String& Text) {
  const size_t N = Text.size();
  size_t I = 0;
  for (;;) {
    while (I < N && Blank(Text[I])) ++I;
    if (I >= N) return;
    size_t End;  // one past the token
    if (Text[I] == '"' || Text[I] == '[') {
      // A quote or bracket opens a text only at the start of a token, and the closing one ends it
      // without a blank: "a""b" is two strings. Blanks inside belong to the text.
      size_t Close = Text.find(Text[I] == '"' ? '"' : ']', I + 1);
      if (Close == String::npos)
        Fail(Text[I] == '"' ? RsEUnterminatedStringNears : RsEUnterminatedBlockNear, {Near(Text.substr(I))});
      End = Close + 1;
    } else {
      End = I;
      while (End < N && !Blank(Text[End])) ++End;
    }
    size_t From = End;  // the rest starts after the blanks that follow the token
    while (From < N && Blank(Text[From])) ++From;
    // A short piece is enough, as Near cuts at 80 bytes. Copying the whole remainder for every
    // token would make the cost grow with the square of the text.
    String Rest = Text.substr(From, 100);
    AddToken(Text.substr(I, End - I), Rest);
    I = End;
  }
}

// Gives names that differ in case alone the same number. emplace changes nothing for a known name
// and returns its entry; for a new one the slot is the count before the name is added, so
// Names[slot] is its first spelling.
Integer TKxForthScript::SlotOf(std::vector<String>& Names, TSlotMap& Map, const String& Name) {
  auto [It, Added] = Map.emplace(AnsiUpperCase(Name), Integer(Names.size()));
  if (Added) Names.push_back(Name);
  return It->second;
}

void TKxForthScript::Link() {
  FCode.clear();
  FVarNames.clear();
  FTableNames.clear();
  FXmlNames.clear();
  FVarSlots.clear();
  FTableSlots.clear();
  FXmlSlots.clear();
  const Integer Count = Integer(FAtoms.size());
  FCode.reserve(size_t(Count));
  // For each atom, the index after the next ";" that follows it (Count when
  // none does): where a subroutine start continues.
  std::vector<Integer> AfterEnd(size_t(Count) + 1, Count);
  // Runs backwards so that each entry can take over the one behind it. In "f= 1 ; f" the ";" is
  // atom 2: the start at 0 gets 3 and skips the body, while the call at 3 goes to 1 and returns to
  // 4, the end.
  for (Integer J = Count - 1; J > 0; --J)
    AfterEnd[size_t(J - 1)] = FAtoms[size_t(J)]->Kind == dfoEndSub ? J + 1 : AfterEnd[size_t(J)];
  for (Integer I = 0; I < Count; ++I) {
    const TAtom* A = FAtoms[size_t(I)].get();
    TStep S{uint8_t(A->Kind), 0, 0, 0, A};
    switch (A->Kind) {
      case dfoIf:
      case dfoElse:
      case dfoUntil:
      case dfoCall:
        // An if left open jumps to the end.
        S.Arg = VarIsOrdinal(A->Value) ? A->Value.AsInteger() : Count;
        break;
      case dfoSub: S.Arg = AfterEnd[size_t(I)]; break;
      case dfoInteger: S.Arg = A->Value.AsInteger(); break;
      case dfoIntVar:
        S.Arg = SlotOf(FVarNames, FVarSlots, A->Symbol);
        // Method names become numbers here, once, so that the run loop compares no texts.
        S.Method = IntVarMethod(VarToStr(A->Value));
        break;
      case dfoDSO:
        S.Arg = SlotOf(FTableNames, FTableSlots, A->Symbol);
        S.Method = DSOMethod(VarToStr(A->Value));
        break;
      case dfoXML:
        S.Arg = SlotOf(FXmlNames, FXmlSlots, A->Symbol);
        S.Method = XmlMethod(VarToStr(A->Value));
        break;
      case dfoExtVar:
      case dfoSystem: S.Method = SetGetMethod(VarToStr(A->Value)); break;
      default: break;
    }
    FCode.push_back(S);
  }
  Fuse();
}

namespace {

// Steps the run loop keeps to itself, after the atom kinds.
enum : uint8_t {
  // Starts above the atom kinds, which number 65, and must stay within the uint8_t that Op holds.
  xVarGet = 100,  // :x.get
  xVarSet,        // :x.set
  xVarDecUntil,   // :x.1-?0 until; Arg2 the until's target
  xLitOp,         // an integer literal (Arg) and the operator in Method
  xEnd,           // after the last step: every jump to the end lands here
};

// These are the operators the xLitOp branch of Run can compute itself. One added here needs a case
// there too, or it would fall into the default and be taken for "<=".
bool FusesWithLiteral(uint8_t Op) {
  switch (Op) {
    case dfoAdd: case dfoSubtract: case dfoMultiply: case dfoAnd: case dfoOr: case dfoXor:
    case dfoEq: case dfoNe: case dfoGt: case dfoLt: case dfoGe: case dfoLe: return true;
    default: return false;
  }
}

}  // namespace

// Rewrites steps in place and removes none, so jump targets stay right. The second step of a pair
// keeps its place and meaning: the fused step skips it on the fast path and leaves it to run when
// the fast path does not apply.
void TKxForthScript::Fuse() {
  const size_t N = FCode.size();
  for (size_t I = 0; I < N; ++I) {
    TStep& S = FCode[I];
    const TStep* Next = I + 1 < N ? &FCode[I + 1] : nullptr;
    if (S.Op == dfoIntVar) {
      if (S.Method == mGet) S.Op = xVarGet;
      else if (S.Method == mSet) S.Op = xVarSet;
      else if (S.Method == mDecTestZero && Next && Next->Op == dfoUntil) {
        S.Op = xVarDecUntil;
        S.Arg2 = Next->Arg;
      }
    } else if (S.Op == dfoInteger && Next && FusesWithLiteral(Next->Op)) {
      S.Op = xLitOp;
      S.Method = Next->Op;
    }
  }
  // Stops Run, which has no bounds check of its own. It sits at the index equal to the number of
  // atoms, the target used for jumps to the end.
  FCode.push_back(TStep{xEnd, 0, 0, 0, nullptr});
}

void TKxForthScript::ParseScript() {
  // The steps point to the atoms, so both are emptied together.
  FAtoms.clear();
  FCode.clear();
  FSubs.clear();
  FOpen.clear();
  FRP = 0;
  FIncludes.Clear();
  std::shared_ptr<bool> Alive = FAlive;
  // Set while parsing as well: an OnInclude handler that assigned another script or called Execute
  // would work on half-built lists. Both check this flag and raise.
  FRunning = true;
  const Int64 Deadline = Int64(GetTickCount64()) + Int64(FScriptTimeOut) * 1000;
  try {
    String Text = ExpandIncludes(FScript, Deadline);
    // One pass: line breaks to blanks, then comments out.
    String Clean;
    Clean.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) {
      // A CR LF pair counts as one blank. A line feed alone stays, and Tokenise takes it for a
      // blank, but inside a string it is kept as it is.
      if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
        Clean += ' ';
        ++I;
      } else {
        Clean += Text[I];
      }
    }
    Clean = Trim(Clean);
    String Code;
    Code.reserve(Clean.size());
    for (size_t I = 0; I < Clean.size();) {
      size_t Open = Clean.find('{', I);
      if (Open == String::npos) {
        Code.append(Clean, I, String::npos);
        break;
      }
      // The first "}" ends a comment, so comments do not nest. Quotes mean nothing yet at this
      // stage, hence a "{" within a string opens a comment too. Nothing is put in place of a
      // comment: "a{x}b" becomes "ab".
      size_t Close = Clean.find('}', Open);
      if (Close == String::npos) Fail(RsEMissingCommentTerminatorNears, {Near(Clean.substr(Open))});
      Code.append(Clean, I, Open - I);
      I = Close + 1;
    }
    Tokenise(Code);
  } catch (...) {
    // Atoms made before the error are linked as well, so FCode matches them and ends in xEnd.
    // Execute tests FAtoms alone, and would otherwise start Run on an empty list. A freed
    // component is left untouched.
    if (*Alive) {
      FRunning = false;
      Link();
    }
    throw;
  }
  FRunning = false;
  Link();
}

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------
void TKxForthScript::ResetRun() {
  // Empties the slots below FSP, what the last run left on the stack, so FSP must be right even
  // after a run that ended in an error.
  for (Integer I = 0; I < FSP; ++I) FStack[I] = Variant();
  FSP = 0;
  FRP = 0;
  FSelection.Clear();
  FSelIndex = -1;
  FVars.assign(FVarNames.size(), Variant());
  FVarSet.assign(FVarNames.size(), 0);
  // Cleared before resizing: a resize to the same count would keep the tables of the last run.
  FTables.clear();
  FTables.resize(FTableNames.size());
  FXmls.clear();
  FXmls.resize(FXmlNames.size());
}

// The result is the top of the stack, or Null when the stack is empty. Values beneath it stay
// until the next run resets them.
Variant TKxForthScript::Execute() {
  if (FRunning) Fail(RsEScriptChangedWhileRunning);
  ResetRun();
  // Without atoms FCode may have no end step, so Run must not start.
  if (FAtoms.empty()) return Null();
  std::shared_ptr<bool> Alive = FAlive;
  FRunning = true;
  try {
    Run();
  } catch (...) {
    if (*Alive) FRunning = false;
    throw;
  }
  FRunning = false;
  if (FSP > 0) return VPop();
  return Null();
}

void TKxForthScript::CheckAlive(const std::shared_ptr<bool>& Alive) {
  if (!*Alive) Fail(RsEScriptFreedByHandler);
}

// The loop keeps the program counter and the stack count in locals (Sp);
// FSP is brought up to date before anything else can see the stack (a word
// of its own, an error) and read back afterwards.
#define KX_SYNC() (FSP = Sp)
#define KX_LOAD() (Sp = FSP)
#define KX_NEED(N)                 \
  if (Sp < (N)) {                  \
    KX_SYNC();                     \
    Fail(RsEStackUnderflow);       \
  }
#define KX_ROOM()                  \
  if (Sp >= StackSize) {           \
    KX_SYNC();                     \
    Fail(RsEStackOverflow);        \
  }

void TKxForthScript::Run() {
  // Stays valid for the whole run because SetScript refuses a new text while FRunning is set.
  const TStep* const Code = FCode.data();
  // Widened to Int64 before the multiplication, so a large number of seconds does not overflow.
  const Int64 Deadline = Int64(GetTickCount64()) + Int64(FScriptTimeOut) * 1000;
  // Only a jump back or a call can make a run long: the clock is read at
  // every so many of them, not at every step (a step costs a few
  // nanoseconds, a clock read more than that); and after every word that
  // may itself take long (host words, tables, documents, variable files).
  constexpr Integer ClockEvery = 256;
  Integer Budget = ClockEvery;
  // Threaded dispatch: every word ends with its own jump to the next one,
  // which the processor predicts far better than one shared jump. A computed
  // jump runs no destructors: a local that has one ends its scope before.
  void* Jump[256];
  // Op is a uint8_t, so 256 entries cover every value and the dispatch needs no range check. Words
  // without an entry below go to DoWord.
  for (void*& L : Jump) L = &&L_default;
  Jump[xEnd] = &&Done;
  Jump[dfoAdd] = &&L_dfoAdd;
  Jump[dfoAnd] = &&L_dfoAnd;
  Jump[dfoBoolean] = &&L_dfoBoolean;
  Jump[dfoCall] = &&L_dfoCall;
  Jump[dfoDate] = &&L_dfoDate;
  Jump[dfoDrop] = &&L_dfoDrop;
  Jump[dfoDSO] = &&L_slow;
  Jump[dfoXML] = &&L_slow;
  Jump[dfoDup] = &&L_dfoDup;
  Jump[dfoElse] = &&L_dfoElse;
  Jump[dfoEndIf] = &&L_dfoEndIf;
  Jump[dfoEndSub] = &&L_dfoEndSub;
  Jump[dfoEq] = &&L_dfoEq;
  Jump[dfoError] = &&L_dfoError;
  Jump[dfoExtVar] = &&L_dfoExtVar;
  Jump[dfoFloat] = &&L_dfoFloat;
  Jump[dfoGe] = &&L_dfoGe;
  Jump[dfoGt] = &&L_dfoGt;
  Jump[dfoIf] = &&L_dfoIf;
  Jump[dfoIntVar] = &&L_dfoIntVar;
  Jump[dfoInteger] = &&L_dfoInteger;
  Jump[dfoLe] = &&L_dfoLe;
  Jump[dfoLt] = &&L_dfoLt;
  Jump[dfoMultiply] = &&L_dfoMultiply;
  Jump[dfoNe] = &&L_dfoNe;
  Jump[dfoNop] = &&L_dfoNop;
  Jump[dfoOr] = &&L_dfoOr;
  Jump[dfoRepeat] = &&L_dfoRepeat;
  Jump[dfoSelDir] = &&L_dfoSelDir;
  Jump[dfoSet] = &&L_dfoSet;
  Jump[dfoShellExecute] = &&L_dfoShellExecute;
  Jump[dfoString] = &&L_dfoString;
  Jump[dfoSub] = &&L_dfoSub;
  Jump[dfoSubtract] = &&L_dfoSubtract;
  Jump[dfoSwap] = &&L_dfoSwap;
  Jump[dfoSystem] = &&L_dfoSystem;
  Jump[dfoTime] = &&L_dfoTime;
  Jump[dfoUntil] = &&L_dfoUntil;
  Jump[dfoXor] = &&L_dfoXor;
  Jump[xLitOp] = &&L_xLitOp;
  Jump[xVarDecUntil] = &&L_xVarDecUntil;
  Jump[xVarGet] = &&L_xVarGet;
  Jump[xVarSet] = &&L_xVarSet;
  Integer PC = 0;
  Integer Sp = FSP;
  Variant* const St = FStack;
  const TStep* Sx;
// PC already names the following step while a word runs. A call can therefore store it as the
// return address, and a fused step adds 1 to skip its partner.
#define KX_NEXT         \
  do {                  \
    Sx = &Code[PC++];   \
    goto* Jump[Sx->Op]; \
  } while (0)
#define KX_TICK()                                             \
  if (--Budget == 0) {                                        \
    Budget = ClockEvery;                                      \
    if (Int64(GetTickCount64()) > Deadline) {                 \
      KX_SYNC();                                              \
      Fail(RsEScriptTimedOutAfterdSeconds, {FScriptTimeOut}); \
    }                                                         \
  }
  KX_NEXT;
  {
      L_dfoInteger:
        KX_ROOM();
        St[Sp++] = Variant(Sx->Arg);
        KX_NEXT;
      L_dfoFloat:
      L_dfoSet:
      L_dfoString:
      L_dfoBoolean:
      L_dfoDate:
        KX_ROOM();
        // Copied, not moved: the atom must keep the literal for the next pass of a loop and the
        // next run.
        St[Sp++] = Sx->Atom->Value;
        KX_NEXT;
      L_dfoIf: {
        KX_NEED(1);
        Variant& V = St[Sp - 1];
        bool B;
        if (V.Data().VType == varBoolean) {
          B = V.Data().VBoolean != 0;
        } else {
          // Converting a value that is not boolean may raise, so FSP has to be right before it.
          KX_SYNC();
          B = V.AsBoolean();
        }
        // Assigning an empty variant releases what the slot held, such as a text. Lowering Sp
        // alone would keep it until the slot is used again.
        V = Variant();
        --Sp;
        if (!B) PC = Sx->Arg;
        KX_NEXT;
      }
      L_dfoElse: PC = Sx->Arg; KX_NEXT;
      L_dfoEndIf:
      L_dfoRepeat:
      L_dfoNop:
      L_dfoError:
      L_dfoTime: KX_NEXT;
      L_dfoUntil: {
        KX_NEED(1);
        Variant& V = St[Sp - 1];
        bool Again;
        const TVarType T = V.Data().VType;
        if (T == varBoolean) {
          Again = !V.Data().VBoolean;
        } else if (T == varInteger) {
          // Follows the bitwise not used for integers: the complement is zero for -1 alone, so -1
          // ends the loop while 0 and 1 repeat it.
          Again = ~V.Data().VInteger != 0;
        } else {
          KX_SYNC();
          Again = (!V).AsBoolean();
        }
        V = Variant();
        --Sp;
        if (Again) {
          KX_TICK();
          PC = Sx->Arg;
        }
        KX_NEXT;
      }
      L_dfoSub: PC = Sx->Arg; KX_NEXT;
      L_dfoCall:
        if (FRP >= StackSize) {
          KX_SYNC();
          Fail(RsEReturnStackOverflow);
        }
        KX_TICK();
        FRStack[FRP++] = PC;
        PC = Sx->Arg;
        KX_NEXT;
      L_dfoEndSub:
        if (FRP <= 0) {
          KX_SYNC();
          Fail(RsEReturnStackUnderflow);
        }
        // Bodies are jumped over by their start step, so a ";" is normally reached through a call,
        // which left the return address here.
        PC = FRStack[--FRP];
        KX_NEXT;
      L_dfoDup:
        KX_NEED(1);
        KX_ROOM();
        St[Sp] = St[Sp - 1];
        ++Sp;
        KX_NEXT;
      L_dfoDrop:
        KX_NEED(1);
        St[--Sp] = Variant();
        KX_NEXT;
      L_dfoSwap:
        KX_NEED(2);
        // Swaps the records themselves, so neither value is copied or released.
        std::swap(St[Sp - 1].Data(), St[Sp - 2].Data());
        KX_NEXT;
      L_dfoAdd:
      L_dfoSubtract:
      L_dfoMultiply: {
        KX_NEED(2);
        TVarData& B = St[Sp - 2].Data();
        TVarData& A = St[Sp - 1].Data();
        // B is the lower operand and A the top one, so "5 3 -" gives 2. The result goes to R
        // first: on overflow both operands are still whole for the variant operators below.
        if (B.VType == varInteger && A.VType == varInteger) {
          Integer R;
          bool Over = Sx->Op == dfoAdd        ? __builtin_add_overflow(B.VInteger, A.VInteger, &R)
                      : Sx->Op == dfoSubtract ? __builtin_sub_overflow(B.VInteger, A.VInteger, &R)
                                            : __builtin_mul_overflow(B.VInteger, A.VInteger, &R);
          if (!Over) {
            B.VInteger = R;
            // An integer owns no memory, so marking the slot empty is enough here. The general
            // path has to assign a Variant.
            A.VType = varEmpty;
            --Sp;
            KX_NEXT;
          }
        }
        KX_SYNC();
        Variant& VB = St[Sp - 2];
        Variant& VA = St[Sp - 1];
        VB = Sx->Op == dfoAdd ? VB + VA : Sx->Op == dfoSubtract ? VB - VA : VB * VA;
        VA = Variant();
        --Sp;
        KX_NEXT;
      }
      L_dfoEq:
      L_dfoNe:
      L_dfoGt:
      L_dfoLt:
      L_dfoGe:
      L_dfoLe: {
        KX_NEED(2);
        Variant& B = St[Sp - 2];
        Variant& A = St[Sp - 1];
        bool R;
        // Two integers are compared directly; other pairs, including an integer with a float, go
        // to the variant operators, which may convert or raise.
        if (B.Data().VType == varInteger && A.Data().VType == varInteger) {
          const Integer L = B.Data().VInteger, Rt = A.Data().VInteger;
          switch (Sx->Op) {
            case dfoEq: R = L == Rt; break;
            case dfoNe: R = L != Rt; break;
            case dfoGt: R = L > Rt; break;
            case dfoLt: R = L < Rt; break;
            case dfoGe: R = L >= Rt; break;
            default: R = L <= Rt; break;
          }
          B.Data().VType = varBoolean;
          B.Data().VBoolean = R;
          A.Data().VType = varEmpty;
        } else {
          KX_SYNC();
          switch (Sx->Op) {
            case dfoEq: R = B == A; break;
            case dfoNe: R = B != A; break;
            case dfoGt: R = B > A; break;
            case dfoLt: R = B < A; break;
            case dfoGe: R = B >= A; break;
            default: R = B <= A; break;
          }
          B = Variant(R);
          A = Variant();
        }
        --Sp;
        KX_NEXT;
      }
      L_dfoAnd:
      L_dfoOr:
      L_dfoXor: {
        KX_NEED(2);
        Variant& B = St[Sp - 2];
        Variant& A = St[Sp - 1];
        const TVarType T = B.Data().VType;
        // Two integers are combined bit by bit, so "6 3 and" gives 2; two booleans are combined
        // logically. For xor the booleans are compared after a "!", as two different non-zero
        // values both mean true. Mixed types go to the variant operators.
        if ((T == varInteger || T == varBoolean) && A.Data().VType == T) {
          TVarData& D = B.Data();
          const TVarData& E = A.Data();
          if (T == varInteger)
            D.VInteger = Sx->Op == dfoAnd ? D.VInteger & E.VInteger
                         : Sx->Op == dfoOr ? D.VInteger | E.VInteger : D.VInteger ^ E.VInteger;
          else
            D.VBoolean = Sx->Op == dfoAnd ? (D.VBoolean && E.VBoolean)
                         : Sx->Op == dfoOr ? (D.VBoolean || E.VBoolean) : (!D.VBoolean != !E.VBoolean);
          A.Data().VType = varEmpty;
        } else {
          KX_SYNC();
          Variant R = Sx->Op == dfoAnd ? (B & A) : Sx->Op == dfoOr ? (B | A) : (B ^ A);
          B = std::move(R);
          A = Variant();
        }
        --Sp;
        KX_NEXT;
      }
      L_xVarGet: {
        const Variant& V = FVars[size_t(Sx->Arg)];
        // A variable that was never set and one that holds Null raise the same error.
        if (!FVarSet[size_t(Sx->Arg)] || V.Data().VType == varNull) {
          KX_SYNC();
          Fail(RsEVariablesNotDefined_, {Sx->Atom->Symbol});
        }
        KX_ROOM();
        St[Sp++] = V;
        KX_NEXT;
      }
      L_xVarSet:
        KX_NEED(1);
        // Moves the value out of the stack, so a long text is not copied, and marks the variable
        // as defined.
        FVars[size_t(Sx->Arg)] = std::move(St[--Sp]);
        FVarSet[size_t(Sx->Arg)] = 1;
        KX_NEXT;
      L_xVarDecUntil: {
        Variant& V = FVars[size_t(Sx->Arg)];
        Integer R;
        if (!FVarSet[size_t(Sx->Arg)] || V.Data().VType != varInteger || Sp >= StackSize ||
            __builtin_sub_overflow(V.Data().VInteger, 1, &R)) {
          // The general way, then the until on its own.
          KX_SYNC();
          ProcIntVar(*Sx);
          KX_LOAD();
          KX_NEXT;
        }
        // Counts down without touching the stack. Starting from 3 it goes back with 2 and with 1,
        // then at 0 skips the until behind it. An unset or non-integer variable, a full stack or
        // an overflow took the general way above.
        V.Data().VInteger = R;
        if (R != 0) {
          KX_TICK();
          PC = Sx->Arg2;
        } else {
          ++PC;
        }
        KX_NEXT;
      }
      L_xLitOp: {
        // The literal on its own would need a free slot, so a full stack raises here too, although
        // the fast path pushes nothing.
        KX_ROOM();
        // With no integer below, the operator still stands at PC and runs next. It does the
        // general arithmetic or raises the underflow error.
        if (Sp <= 0 || St[Sp - 1].Data().VType != varInteger) {
          St[Sp++] = Variant(Sx->Arg);  // the literal alone; its operator follows
          KX_NEXT;
        }
        TVarData& B = St[Sp - 1].Data();
        const Integer L = B.VInteger, A = Sx->Arg;
        Integer R = 0;
        bool Done = true;
        switch (Sx->Method) {
          case dfoAdd: Done = !__builtin_add_overflow(L, A, &R); break;
          case dfoSubtract: Done = !__builtin_sub_overflow(L, A, &R); break;
          case dfoMultiply: Done = !__builtin_mul_overflow(L, A, &R); break;
          case dfoAnd: R = L & A; break;
          case dfoOr: R = L | A; break;
          case dfoXor: R = L ^ A; break;
          default: {
            bool C;
            switch (Sx->Method) {
              case dfoEq: C = L == A; break;
              case dfoNe: C = L != A; break;
              case dfoGt: C = L > A; break;
              case dfoLt: C = L < A; break;
              case dfoGe: C = L >= A; break;
              default: C = L <= A; break;
            }
            B.VType = varBoolean;
            B.VBoolean = C;
            ++PC;
            KX_NEXT;
          }
        }
        // The sum, difference or product does not fit. B is unchanged, so pushing the literal and
        // letting the operator run gives what the unfused pair would give.
        if (!Done) {
          St[Sp++] = Variant(Sx->Arg);
          KX_NEXT;
        }
        B.VInteger = R;
        ++PC;
        KX_NEXT;
      }
      L_dfoExtVar:
      L_dfoSystem:
      L_dfoSelDir:
      L_dfoShellExecute:
        // Words that call the host or show a dialog: the component may be
        // gone afterwards.
        KX_SYNC();
        {
          std::shared_ptr<bool> Alive = FAlive;
          DoWord(*Sx);
          // Must come before FSP is read back, as that is a member. The error passes through
          // Execute, which looks at its own copy of the flag before it writes FRunning.
          CheckAlive(Alive);
        }
        KX_LOAD();
        // A handler may take long: the clock is read after each.
        Budget = 1;
        KX_TICK();
        KX_NEXT;
      L_dfoIntVar:
        KX_SYNC();
        ProcIntVar(*Sx);
        KX_LOAD();
        if (Sx->Method == mLoad || Sx->Method == mSave) {
          Budget = 1;  // a file word may take long
          KX_TICK();
        }
        KX_NEXT;
      L_slow:
        // Tables and documents: a word may scan a large table or document.
        KX_SYNC();
        DoWord(*Sx);
        KX_LOAD();
        Budget = 1;
        KX_TICK();
        KX_NEXT;
      L_default:
        KX_SYNC();
        DoWord(*Sx);
        KX_LOAD();
        KX_NEXT;
    }
Done:
  KX_SYNC();
}

#undef KX_NEXT
#undef KX_TICK
#undef KX_SYNC
#undef KX_LOAD
#undef KX_NEED
#undef KX_ROOM

// Works on FSP through VPop, Top and VPush, so Run has to store its count before the call and read
// it back after.
void TKxForthScript::DoWord(const TStep& S) {
  switch (S.Op) {
    case dfoCstr: {
      Variant& A = Top();
      A = Variant(VarToStr(A));
      break;
    }
    case dfoDivide: {
      // The right operand is on top and comes off first: "7 2 /" divides 7 by 2. The result then
      // replaces the left operand in place.
      Variant A = VPop();
      Variant& B = Top();
      B = B / A;
      break;
    }
    case dfoPower: {
      Variant A = VPop();
      Variant& B = Top();
      const Double Base = ToFloat(B), Exponent = ToFloat(A);
      B = Variant(CheckFinite(Double(Power(Base, Exponent)), Base, Exponent));
      break;
    }
    case dfoNegate: {
      Variant& A = Top();
      // Subtracting from an integer 0 leaves the type of the result to the variant arithmetic,
      // whereas abs below gives a Double even for an integer.
      A = Variant(0) - A;
      break;
    }
    case dfoAbs: Top() = Variant(std::fabs(ToFloat(Top()))); break;
    case dfoSqr: {
      Double X = ToFloat(Top());
      // Goes through the same check as the power word, so a square too large for a Double raises
      // EOverflow.
      Top() = Variant(CheckFinite(X * X, X, 2));
      break;
    }
    case dfoSqrt: Top() = Variant(CheckDomain(std::sqrt(ToFloat(Top())))); break;
    case dfoSin: Top() = Variant(CheckDomain(std::sin(ToFloat(Top())))); break;
    case dfoCos: Top() = Variant(CheckDomain(std::cos(ToFloat(Top())))); break;
    case dfoTan: Top() = Variant(CheckDomain(std::tan(ToFloat(Top())))); break;
    case dfoArcSin: Top() = Variant(CheckDomain(std::asin(ToFloat(Top())))); break;
    case dfoArcCos: Top() = Variant(CheckDomain(std::acos(ToFloat(Top())))); break;
    case dfoArcTan: Top() = Variant(std::atan(ToFloat(Top()))); break;
    case dfoArcTan2: {
      // The script gives y first and x on top: "1 0 arctan2" is half of pi.
      Double X = ToFloat(VPop());
      Variant& B = Top();
      B = Variant(Double(ArcTan2(ToFloat(B), X)));
      break;
    }
    case dfoPi: VPush(Variant(Double(3.1415926535897932385L))); break;
    case dfoNot: Top() = !Top(); break;
    case dfoLeft:
    case dfoRight: {
      // "text n left": the count is on top and is measured in characters, not bytes.
      Integer N = VPop().AsInteger();
      Variant& B = Top();
      String T = VarToStr(B);
      B = Variant(S.Op == dfoLeft ? LeftOf(T, N) : RightOf(T, N));
      break;
    }
    case dfoLike:
    case dfoUnlike: {
      // A plain search for a part, with no wildcards: "Hello" like "ELL" is true. Case is ignored
      // for A to Z only, and an empty part is found in any text.
      String A = LowerAZ(VarToStr(VPop()));
      Variant& B = Top();
      bool R = LowerAZ(VarToStr(B)).find(A) != String::npos;
      B = Variant(S.Op == dfoLike ? R : !R);
      break;
    }
    case dfoCrLf: VPush(Variant(String("\r\n"))); break;
    case dfoIn: ProcIn(); break;
    case dfoNow: VPush(VarFromDateTime(Now())); break;
    case dfoDateStr: VPush(Variant(FormatDateTime("dd-mmm-yyyy", Now()))); break;
    case dfoTimeStr: VPush(Variant(FormatDateTime("hh:nn:ss", Now()))); break;
    case dfoExtVar: ProcExtVar(S); break;
    case dfoSystem: ProcSystem(S); break;
    case dfoDSO: ProcDSO(S); break;
    case dfoXML: ProcXML(S); break;
    case dfoDSOBase: FDSOBase = VarToStr(VPop()); break;
    case dfoSelDir: ProcSelDir(); break;
    case dfoShellExecute: ProcShellExecute(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Set membership
// ---------------------------------------------------------------------------
namespace {

enum class TSetKind { Int, Float, Date, Text };

// The next element of a set text: between double quotes, or up to a blank.
bool NextElement(const String& S, size_t& I, String& Element) {
  while (I < S.size() && Blank(S[I])) ++I;
  if (I >= S.size()) return false;
  if (S[I] == '"') {
    // Quotes let an element contain spaces. They are dropped here, so the caller cannot tell a
    // quoted element from a plain one and still reads ".." in it as a range.
    size_t Close = S.find('"', I + 1);
    if (Close == String::npos) Fail(RsEUnterminatedStringNears, {Near(S.substr(I))});
    Element = S.substr(I + 1, Close - I - 1);
    I = Close + 1;
    return true;
  }
  size_t End = I;
  while (End < S.size() && S[End] != ' ') ++End;
  Element = S.substr(I, End - I);
  I = End;
  return true;
}

}  // namespace

// Takes the set from the top and the value from below it. "3 [1 2..5] in" tries 1, then the range
// 2 to 5 with both ends included, and pushes true. The type of the value decides how the elements
// are read.
void TKxForthScript::ProcIn() {
  String Set = VarToStr(VPop());
  Variant V = VPop();
  // Comes before the type is looked at, so an empty set gives false for any value.
  if (Set.empty()) {
    VPush(Variant(false));
    return;
  }
  TSetKind Kind;
  switch (VarType(V)) {
    case varInteger:
    case varByte: Kind = TSetKind::Int; break;
    case varSingle:
    case varDouble: Kind = TSetKind::Float; break;
    case varDate: Kind = TSetKind::Date; break;
    case varString:
    case varUString:
    case varOleStr: Kind = TSetKind::Text; break;
    // Booleans and Null, among others, end here. Fail throws, so Kind is set for everything below.
    default: Fail(RsEUnrecognizedDataTypeInSetOperation);
  }
  // Converts one bound; false ends the search without a match.
  auto Num = [&](const String& T, Double& Out) {
    switch (Kind) {
      case TSetKind::Int: {
        Integer I;
        // An integer value needs integer elements: "2 [1.5 2] in" gives false, because "1.5" ends
        // the search before 2 is reached.
        if (!TryStrToInt(T, I)) return false;
        Out = I;
        return true;
      }
      case TSetKind::Float:
        if (!TryStrToFloat(T, Out)) Fail(RsEInvalidNumbers, {T});
        return true;
      default: {
        TDateTime D;
        // A bound read this way has no time of day, so a value with one, such as the result of
        // now, lies above the bound of its own date.
        if (!TryStrToDate(T, D)) return false;
        Out = D;
        return true;
      }
    }
  };
  // Numbers and dates are compared as Doubles, which hold every 32-bit integer exactly. Text is
  // compared through Text, and X is not used for it.
  const Double X = Kind == TSetKind::Text ? 0 : Kind == TSetKind::Date ? Double(V.AsDateTime()) : V.AsDouble();
  const String Text = Kind == TSetKind::Text ? VarToStr(V) : String();
  size_t I = 0;
  String E;
  bool Found = false;
  while (!Found && NextElement(Set, I, E)) {
    size_t Dots = E.find("..");
    if (Kind == TSetKind::Text) {
      // A single element must equal the text exactly, case included.
      if (Dots == String::npos) Found = E == Text;
      else Found = Trim(E.substr(0, Dots)) <= Text && Text <= Trim(E.substr(Dots + 2));
      continue;
    }
    Double Lo, Hi;
    if (Dots == String::npos) {
      if (!Num(E, Lo)) break;
      Found = X == Lo;
    } else {
      // Trim serves quoted ranges such as "1 .. 5"; without quotes the spaces would make three
      // elements of it. Both ends must convert before anything is compared.
      if (!Num(Trim(E.substr(0, Dots)), Lo) || !Num(Trim(E.substr(Dots + 2)), Hi)) break;
      Found = Lo <= X && X <= Hi;
    }
  }
  VPush(Variant(Found));
}

}  // namespace kx
