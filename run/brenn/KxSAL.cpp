/*
 * Compiles and runs programs of a small stack language. Setting a script pulls in its units and
 * turns the text into a flat list of atoms, each with a name, an action and a value; Execute then
 * walks that list with a program counter, and the actions push values, select variables or move
 * the counter. Words are looked up while compiling, so they must be registered before the script
 * is set. Procedures may be called before they are defined, variables may not be used before.
 * Running and parsing exclude each other, and a shared flag reveals when a handler has freed the
 * interpreter.
 */
#include "KxSAL.h"

#include "KxSysUtils.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace kx {

VCL_CLASS(TKxAtom, TObject)
VCL_CLASS(TKxAtoms, TStringList)
VCL_CLASS(TKxSALProcAtom, TObject)

VCL_CLASS_EX(TKxSAL, TKxComponent, &DefaultFactory<TKxSAL>, {
  using P = TKxSAL;
  Published<P>(Rec).Prop("OnGetUnit", &P::FOnGetUnit);
})

namespace {

[[noreturn]] void SalFail(const String& Msg) { throw EQuillException(Msg); }
[[noreturn]] void SalFail(const String& Fmt, TConstArray Args) { throw EQuillException(Format(Fmt, Args)); }

// Changes A to Z only, whatever the locale, so the bytes of multi-byte characters stay as they
// are.
String SalLowerAscii(String S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C + 32);
  return S;
}

bool SalStartsWith(const String& S, size_t At, const String& Prefix) {
  // An empty prefix never matches, so an empty comment mark or string delimiter switches that
  // feature off instead of matching everywhere. At must not lie past the end of S, or compare
  // throws.
  return !Prefix.empty() && S.compare(At, Prefix.size(), Prefix) == 0;
}

bool SalEndsWith(const String& S, const String& Suffix) {
  return S.size() >= Suffix.size() && S.compare(S.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

// Blanks and control characters, which Trim removes.
inline bool SalBlank(char C) { return Byte(C) <= ' '; }

// What ends a token or a unit name: blanks, tabs and line ends, so that
// programs with Linux line ends (line feeds only) read as they look.
constexpr const char* SalSeparators = " \t\n\v\f";

}  // namespace

// ---------------------------------------------------------------------------
TKxAtoms::TKxAtoms() { SetCaseSensitive(false); }

TKxAtoms::~TKxAtoms() { ClearAll(); }

void TKxAtoms::ClearAll() {
  // The atoms are deleted here because the list holds only pointers to them; the pointers dangle
  // until Clear removes them.
  for (Integer I = 0; I < Count(); ++I) delete GetObject(I);
  Clear();
}

// ---------------------------------------------------------------------------
TKxSAL::TKxSAL(TComponent* AOwner)
    : TKxComponent(AOwner),
      FProcedures(std::make_unique<TKxSALHashList>(&ITinyHash, &HashSecondaryOne,
                                                   [](const String& A, const String& B) { return SameText(A, B); })),
      FAtoms(std::make_unique<TKxAtoms>()),
      FAlive(std::make_shared<bool>(true)) {
  FUnits.SetCaseSensitive(false);
}

// Methods that call out keep their own copy of this pointer, so they can still read the flag after
// the object is gone.
TKxSAL::~TKxSAL() { *FAlive = false; }

void TKxSAL::LoadFromFile(const String& FileName) { SetScript(kx::LoadString(FileName)); }

void TKxSAL::SetScript(const String& Value) {
  // Tested before FScript changes, because parsing deletes the atoms that a running program still
  // uses.
  if (FRunning || FParsing) SalFail(RsESALRunning);
  String S = Value;
  // SalSeparators has no CR, so one left in the text would become part of a token.
  for (char& C : S)
    if (C == '\r') C = ' ';
  FScript = Trim(S);
  ParseScript();
}

void TKxSAL::AddProcedure(const String& AName, const TKxSALProc& AAction, const TKxSALProc& AParser) {
  FProcedures->AddString(AName, AAction, AParser);
}

void TKxSAL::ClearProcedures() { FProcedures->Clear(); }

Integer TKxSAL::APO(const String& AName, const TKxSALProc& AActor) {
  auto* A = new TKxAtom();
  A->SetActor(AActor);
  const Integer I = FAtoms->AddObject(AName, A);
  const String Key = SalLowerAscii(AName.substr(0, 5));
  // Records where variables and procedures are defined, under lower-case names. The key is the
  // first five characters: "Var-Count" gives "var-c" and is kept as "var-count". With emplace the
  // first of several equal names wins.
  if (Key.rfind("var-", 0) == 0 || Key == "proc-") FFirst.emplace(SalLowerAscii(AName), I);
  return I;
}

Integer TKxSAL::FirstIndexOf(const String& Name) const {
  auto It = FFirst.find(SalLowerAscii(Name));
  return It == FFirst.end() ? -1 : It->second;
}

// ---------------------------------------------------------------------------
// Stacks
// ---------------------------------------------------------------------------
void TKxSAL::Push(const Variant& V) {
  // The stacks count from 1: 0 means empty, the top is at FStack[FSP], and slot 0 stays unused.
  if (FSP >= StackSize) SalFail(RsESALStackOverflow);
  FStack[++FSP] = V;
}

Variant TKxSAL::Pop() {
  if (FSP <= 0) SalFail(RsESALStackUnderflow);
  Variant V = std::move(FStack[FSP]);
  // The slot is emptied as well, so a popped value does not linger in the stack.
  FStack[FSP--] = Variant();
  return V;
}

void TKxSAL::BoolPush(bool V) {
  if (FBP >= StackSize) SalFail(RsEBooleanStackOverflow);
  FBoolStack[++FBP] = V;
}

bool TKxSAL::BoolPop() {
  if (FBP <= 0) SalFail(RsEBooleanStackUnderflow);
  return FBoolStack[FBP--];
}

void TKxSAL::RPush(Integer V) {
  // This stack has two uses: return positions while running, and the atoms of control words still
  // open while compiling.
  if (FRP >= StackSize) SalFail(RsESALReturnStackOverflow);
  FRStack[++FRP] = V;
}

Integer TKxSAL::RPop() {
  if (FRP <= 0) SalFail(RsESALReturnStackUnderflow);
  return FRStack[FRP--];
}

TKxAtom* TKxSAL::CurrentVariable() const {
  if (!FVariable) SalFail(RsENoVariableSelected);
  return FVariable;
}

// ---------------------------------------------------------------------------
// Compiling
// ---------------------------------------------------------------------------
String TKxSAL::IncludeUnits(String S) {
  FUnits.Clear();
  if (FUseDirective.empty()) return S;
  size_t From = 0;
  for (;;) {
    // Everything before From holds no directive any more: the text before
    // a directive had none, and an inserted unit is searched from its start.
    const size_t I = S.find(FUseDirective, From);
    if (I == String::npos) return S;
    // The unit name runs up to the next separator, so a directive needs one after its name even at
    // the end of the text.
    const size_t E = S.find_first_of(SalSeparators, I);
    if (E == String::npos) SalFail(RsEUnterminatedIncludeDirectiveNears, {S.substr(I, 50)});
    const String Name = SalLowerAscii(Trim(S.substr(I + FUseDirective.size(), E - (I + FUseDirective.size()))));
    if (!FOnGetUnit) SalFail(RsEOngetUnitEventHandlerIsNotAssigned);
    // A unit named again is dropped from the text. As a name is listed before its inserted text is
    // searched, units that include themselves or each other come to an end too.
    if (FUnits.IndexOf(Name) >= 0) {
      S.erase(I, E - I);
    } else {
      String Value;
      bool Handled = false;
      std::shared_ptr<bool> Alive = FAlive;
      // A copy keeps the handler alive while it runs, also when it frees
      // the component or takes itself off the event.
      const TOnGetUnitEvent Handler = FOnGetUnit;
      Handler(this, Name, Value, Handled);
      if (!*Alive) SalFail(RsESALFreedWhileRunning);
      if (!Handled) SalFail(RsECouldNotIncludeUnits, {Name});
      for (char& C : Value)
        if (C == '\r') C = ' ';
      S.replace(I, E - I, Value);
      FUnits.Add(Name);
    }
    From = I;
  }
}

void TKxSAL::ParseScript() {
  if (FRunning || FParsing) SalFail(RsESALRunning);
  // The old program goes first, with the variable that points into it.
  FVariable = nullptr;
  FVariableName.clear();
  FAtoms->ClearAll();
  FFirst.clear();
  std::shared_ptr<bool> Alive = FAlive;
  FParsing = true;
  try {
    // Return positions left by an earlier run would otherwise be taken for unclosed control words
    // below.
    FRP = 0;
    String Text = IncludeUnits(FScript);
    // A unit may bring blanks to the end; the tokens stop before them.
    size_t End = Text.size();
    while (End > 0 && SalBlank(Text[End - 1])) --End;
    Text.resize(End);
    Compile(Text);
    // A control word that was never closed would jump to a target never set.
    if (FRP > 0) {
      const Integer Open = FRStack[FRP];
      SalFail(RsEUnclosedControlWords, {Open >= 0 && Open < FAtoms->Count() ? FAtoms->Get(Open) : String()});
    }
    ResolveCalls();
  } catch (...) {
    // After a handler has freed the interpreter, its members must not be touched; only the local
    // copy of the flag may be read.
    if (*Alive) FParsing = false;
    throw;
  }
  FParsing = false;
}

void TKxSAL::Compile(const String& Text) {
  size_t P = 0;
  const size_t N = Text.size();
  auto SkipBlanks = [&] {
    while (P < N && SalBlank(Text[P])) ++P;
  };
  SkipBlanks();
  while (P < N) {
    // Comment marks and string delimiters count only where a token may start. Inside a token they
    // are ordinary characters, since a token runs to the next separator.
    if (SalStartsWith(Text, P, FBeginOfComment)) {
      const size_t E = Text.find(FEndOfComment, P);
      if (E == String::npos) SalFail(RsEUnterminatedCommentNears, {Text.substr(P)});
      // With equal marks (or an empty closing mark) the opening mark still goes.
      P = std::max(E + FEndOfComment.size(), P + FBeginOfComment.size());
    } else if (SalStartsWith(Text, P, FStringDelimiter)) {
      const size_t B = P + FStringDelimiter.size();
      const size_t E = Text.find(FStringDelimiter, B);
      if (E == String::npos) SalFail(RsESALUnterminatedStringNears, {Text.substr(B)});
      // There is no escape: the next delimiter ends the string, and blanks and line ends inside it
      // are kept.
      FToken = Text.substr(B, E - B);
      P = E + FStringDelimiter.size();
      const Integer I = APO("literal", TKxSALProc::Bind<&TKxSAL::xValue>(this));
      FAtoms->Atom(I)->SetValue(FToken);
    } else {
      size_t E = Text.find_first_of(SalSeparators, P);
      if (E == String::npos) E = N;
      FToken = Text.substr(P, E - P);
      P = E;
      // Blanks are skipped first so that P, handed on for error texts and the end-proc search,
      // stands at the next token.
      SkipBlanks();
      CompileToken(Text, P);
      continue;
    }
    SkipBlanks();
  }
}

// Rest of the text from At on: only errors copy it out.
void TKxSAL::CompileToken(const String& Text, size_t At) {
  auto Rest = [&Text, At] { return Text.substr(At); };
  if (FToken == ".") FToken = "+=";
  const String Token = FToken;
  Double D;
  // The order of these tests decides the meaning. Numbers and the built-in forms come first, so a
  // registered word that looks like one of them, such as a name ending in "()", is never looked
  // up.
  if (TryStrToFloat(Token, D)) {
    const Integer I = APO("literal", TKxSALProc::Bind<&TKxSAL::xValue>(this));
    FAtoms->Atom(I)->SetValue(D);
  } else if (SalStartsWith(Token, 0, "proc-")) {
    if (Text.find("end-proc", At) == String::npos) SalFail(RsEUnterminatedProcedureNears, {Rest()});
    APO(Token, TKxSALProc::Bind<&TKxSAL::xBoSub>(this));
  } else if (Token == "end-proc") {
    APO(Token, TKxSALProc::Bind<&TKxSAL::xEoSub>(this));
  } else if (SalEndsWith(Token, "()")) {
    APO(Token, TKxSALProc::Bind<&TKxSAL::xProc>(this));
  } else if (SalStartsWith(Token, 0, "var-")) {
    if (FirstIndexOf(Token) >= 0) SalFail(RsEVariablesAllreadyDefineds, {Token, Rest()});
    APO(Token, TKxSALProc::Bind<&TKxSAL::xDefVariable>(this));
  } else if (!Token.empty() && Token[0] == '$') {
    // "$count" looks for "var-count" and stores that atom's index, so running needs no search by
    // name.
    const Integer Def = FirstIndexOf("var-" + Token.substr(1));
    if (Def < 0) SalFail(RsEVariablesIsNotYetDefineds, {Token, Rest()});
    const Integer I = APO(Token, TKxSALProc::Bind<&TKxSAL::xVariable>(this));
    FAtoms->Atom(I)->SetValue(Def);
  } else {
    TKxSALProc Action, Parser;
    if (!FProcedures->Hash(Token, Action, Parser)) SalFail(RsEProceduresNears, {Token, Rest()});
    // A word with a parser adds its own atoms at compile time; its action is not added here.
    if (Parser) {
      std::shared_ptr<bool> Alive = FAlive;
      const TKxSALProc Handler = Parser;
      Handler();
      if (!*Alive) SalFail(RsESALFreedWhileRunning);
    } else {
      APO(Token, Action);
    }
  }
}

// Runs after the whole text is compiled, which is what allows calls to procedures further down.
// "draw()" is matched with "proc-draw", and the index found becomes the call's value.
void TKxSAL::ResolveCalls() {
  for (Integer I = 0; I < FAtoms->Count(); ++I) {
    const String& Name = FAtoms->Get(I);
    if (!SalEndsWith(Name, "()")) continue;
    const String Proc = "proc-" + Name.substr(0, Name.size() - 2);
    const Integer Target = FirstIndexOf(Proc);
    if (Target < 0) SalFail(RsEUndefinedProcedures, {Proc});
    FAtoms->Atom(I)->SetValue(Target);
  }
}

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------
void TKxSAL::Execute() {
  if (FRunning || FParsing) SalFail(RsESALRunning);
  FPC = 0;
  // Uses the old FSP to empty the slots left by the previous run, so it has to come before the
  // reset.
  for (Integer I = 1; I <= FSP; ++I) FStack[I] = Variant();
  FSP = FRP = FBP = 0;
  FStop = false;
  const Integer Count = FAtoms->Count();
  if (Count == 0) return;
  FTimeMark = GetTickCount();
  std::shared_ptr<bool> Alive = FAlive;
  FRunning = true;
  try {
    while (FPC < Count) {
      // A word may end the program by moving PC past the end or change
      // the list under a handler; the index is checked against the list.
      if (FPC < 0 || FPC >= FAtoms->Count()) break;
      FCurrentAtom = FPC;
      // Advanced before the action runs, so a jump can simply overwrite FPC and a call can save it
      // as the return position.
      ++FPC;
      {
        // A copy keeps the action alive while it runs, also when it frees
        // the interpreter.
        const TKxSALProc Actor = FAtoms->Atom(FCurrentAtom)->Actor();
        if (Actor) Actor();
      }
      if (!*Alive) SalFail(RsESALFreedWhileRunning);
      const Cardinal Now = GetTickCount();
      // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 10 it
      // gives 16.
      if (Cardinal(Now - FTimeMark) > PumpInterval) {
        FTimeMark = Now;
        Application->ProcessMessages();
        if (!*Alive) SalFail(RsESALFreedWhileRunning);
      }
      // A stop takes effect after the current atom and reaches the caller as an exception, not as
      // a normal end.
      if (FStop) SalFail(RsEProgramStopped);
    }
  } catch (...) {
    if (*Alive) FRunning = false;
    throw;
  }
  FRunning = false;
}

void TKxSAL::xValue() { Push(Current()->Value()); }

void TKxSAL::xDefVariable() {
  TKxAtom* A = Current();
  // Defining a variable also selects it. The name is turned into the form used by references:
  // "var-count" becomes "$count".
  FVariableName = "$" + FAtoms->Get(FCurrentAtom).substr(4);
  FVariable = A;
}

void TKxSAL::xVariable() {
  FVariableName = FAtoms->Get(FCurrentAtom);
  FVariable = FAtoms->Atom(Current()->Value().AsInteger());
}

void TKxSAL::xProc() {
  // For a call at atom 7 and a procedure at atom 2, this saves 8 and continues at 3. The 1 added
  // steps over the "proc-" atom, whose own action would skip the body.
  RPush(FPC);
  FPC = Current()->Value().AsInteger() + 1;
}

// The end found is kept in the atom's value (which nothing else uses), so a
// procedure passed again is skipped without a search.
void TKxSAL::xBoSub() {
  TKxAtom* A = Current();
  // Reached in the normal flow, a procedure's body is passed over: with "end-proc" at atom 5, the
  // program goes on at 6.
  if (A->Value().Data().VType == varInteger) {
    FPC = A->Value().Data().VInteger;
    return;
  }
  const Integer Count = FAtoms->Count();
  for (Integer I = FPC; I < Count; ++I) {
    if (FAtoms->Get(I) == "end-proc") {
      FPC = I + 1;
      A->SetValue(FPC);
      return;
    }
  }
  SalFail(RsECouldNotFindEndOfProcedure);
}

// Returns to the atom after the call. Reached without a call, RPop raises the return stack
// underflow error.
void TKxSAL::xEoSub() { FPC = RPop(); }

}  // namespace kx
