// Shared pieces of the interpreter tests: running sources and catching the
// interpreter's errors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <functional>
#include <vector>

#include "KxInterpreter.h"
#include "KxInterpreterTokenRead.internal.h"
#include "SysUtils.h"

namespace kxtest {
using namespace kx;

// Names the cases of a parameterised test by their place in the table.
template <class TCase>
std::string CaseIndexName(const ::testing::TestParamInfo<TCase>& I) {
  return "Case" + std::to_string(I.index);
}

// Runs a source (expression, block, unit or program) and gives its result.
inline Variant Eval(const String& Source) {
  TKxInterpreterProgram P(nullptr);
  P.SetSource(Source);
  P.Run();
  return P.Value();
}

// Runs Source and gives the interpreter error it raises (code -1 for none).
struct TErrorResult {
  Integer Code = -1;
  Integer Pos = -1;
  Integer Line = -1;
  String UnitName;
  String Name, Name2;
  String Message;
};

inline TErrorResult ErrorOf(TKxInterpreterProgram& P) {
  TErrorResult R;
  try {
    P.Run();
  } catch (EKxInterpreterError& E) {
    R.Code = E.ErrCode;
    R.Pos = E.ErrPos;
    R.Line = E.ErrLine;
    R.UnitName = E.ErrUnitName;
    R.Name = E.ErrName;
    R.Name2 = E.ErrName2;
    R.Message = E.Message();
  }
  return R;
}

inline TErrorResult ErrorOf(const String& Source) {
  TKxInterpreterProgram P(nullptr);
  P.SetSource(Source);
  return ErrorOf(P);
}

// Reads every routine body token by token, the reference run compiled
// bodies must match: the internal switch keeps this instance off compiled
// code (a descendant overriding no lookup would run compiled otherwise).
class TTokenRead : public TKxInterpreterProgram {
 public:
  TTokenRead() : TKxInterpreterProgram(nullptr) { KxSetTokenReading(*this, true); }
};

// Runs Source in P: the value as text, or the error it raised.
inline String OutcomeOf(TKxInterpreterProgram& P, const String& Source) {
  P.SetSource(Source);
  try {
    P.Run();
    return VarToStr(P.Value());
  } catch (EKxInterpreterError& E) {
    return "error " + IntToStr(E.ErrCode) + ": " + E.Message();
  } catch (Exception& E) {
    return String(E.ClassName()) + ": " + E.Message();
  }
}

// Runs P's source (set by the caller): "= " and the value, the
// interpreter's error with its code and place (and line, with WithLine),
// or another exception's class and message with the place P kept.
inline String PlacedOutcomeOf(TKxInterpreterProgram& P, bool WithLine = true) {
  try {
    P.Run();
    return "= " + VarToStr(P.Value());
  } catch (EKxInterpreterError& X) {
    if (WithLine) return Format("error %d at %d line %d: %s", {X.ErrCode, X.ErrPos, X.ErrLine, X.Message()});
    return Format("error %d at %d: %s", {X.ErrCode, X.ErrPos, X.Message()});
  } catch (Exception& X) {
    return String(X.ClassName()) + ": " + X.Message() + " at " + IntToStr(P.LastError()->ErrPos);
  }
}

// What a run is watched with: nothing, a statement hook, or the statement
// hook and the host name events.
enum TListenTo { ltNothing, ltStatements, ltAll };

// How a host answers a name the script reads: true with V set when it
// does.
using THostAnswer = std::function<bool(const String& Name, Variant& V)>;

// Source run in P (PlacedOutcomeOf) with the listeners Listen asks for
// writing into Lines where each statement, read and store of a host name
// stood (a stored value written by Shown, VarToStr when none); Answer,
// when given, answers reads of host names whatever Listen is. The outcome
// ends with where the stream stands. The listeners are taken away before
// and after.
inline String AnsweredOutcomeOf(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                                std::vector<String>& Lines, const THostAnswer& Answer,
                                String (*Shown)(const Variant&) = nullptr) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  if (Listen == ltAll || Answer) {
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&, Listen](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
          if (Listen == ltAll)
            Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" +
                            IntToStr(E.PosBeg()));
          if (Answer && Answer(Name, V)) Done = true;
        }));
  }
  if (Listen == ltAll) {
    P.SetOnSetValue(TKxInterpreterSetValue(
        [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool&) {
          Lines.push_back("set " + Name + "=" + (Shown ? Shown(Value) : VarToStr(Value)) + "/" +
                          IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        }));
  }
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  return Out + " stream@" + IntToStr(E.GetCurPos());
}

// The outcome of Source with nothing answering host names (see
// AnsweredOutcomeOf).
inline String ListenedOutcomeOf(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                                std::vector<String>& Lines) {
  return AnsweredOutcomeOf(P, Source, Listen, Lines, nullptr);
}

// What LastError holds after Out, as " last <code> at <place> line <line>:
// <message>" (nothing when it holds nothing).
inline String WithLastErrorLine(TKxInterpreterProgram& P, String Out) {
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

// The outcome (see ListenedOutcomeOf), then what LastError holds.
inline String ListenedOutcomeAndLastError(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                                          std::vector<String>& Lines) {
  const String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  const EKxInterpreterError* L = P.LastError();
  return Out + " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " " + L->Message();
}

// A case of a table of sources run both ways: its name, its source, the
// start of the outcome, and whether a second run reads no statement by
// tokens.
struct TBothWaysCase {
  const char *Name, *Source, *Want;
  bool Compiled;
};

// Runs Source in H, where reading the host name StartCounting gives Given
// and switches on a statement hook that counts from there: the count; the
// run's value is left in Value.
inline int CountStatementsOnceStarted(TKxInterpreterProgram& H, const String& Source, int Given,
                                      Variant& Value) {
  int Count = 0;
  H.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
        if (!Cmp(Name, "StartCounting")) return;
        H.SetOnStatement(TNotifyEvent([&](TObject*) { ++Count; }));
        V = Given;
        Done = true;
      }));
  // The handlers refer to this frame: gone with it, also when Run raises.
  struct TReset {
    TKxInterpreterProgram& H;
    ~TReset() {
      H.SetOnStatement(TNotifyEvent());
      H.SetOnGetValue(TKxInterpreterGetValue());
    }
  } Reset{H};
  H.SetSource(Source);
  H.Run();
  Value = H.Value();
  return Count;
}

// Runs Source token-read in Read, then twice in a program of the library's
// own class (the second run finds what the first kept): the same outcome
// each time (Want, when given), and in the compiled runs no more than
// MaxTokenRead statements (-1: any) read from the tokens. The outcome.
inline String ExpectCompiledAgrees(TKxInterpreterProgram& Read, const String& Source,
                                   const char* Want, int MaxTokenRead) {
  const String Outcome = OutcomeOf(Read, Source);
  if (*Want) {
    EXPECT_EQ(Outcome, Want);
  }
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) {
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(OutcomeOf(Compiled, Source), Outcome) << "run " << Run;
    if (MaxTokenRead >= 0) {
      EXPECT_LE(KxTokenReadStatements() - Before, std::uint64_t(MaxTokenRead)) << "run " << Run;
    }
  }
  return Outcome;
}

// Runs Source in a fresh program of the library's own class and in a fresh
// TRead, twice each, for each way of listening: Run(P, Source, Listen, Lines)
// gives the outcome and fills Lines with what the hooks saw, and both must
// agree, the outcome starting with Result. With Compiled, a run after the
// first reads no statement token by token.
template <class TRead, class TListen, class TRun>
void ExpectBothWaysAgree(const char* Name, const String& Source, std::initializer_list<TListen> Listens,
                         const char* Result, bool Compiled, TRun Run) {
  for (TListen Listen : Listens) {
    TKxInterpreterProgram CompiledP(nullptr);
    TRead Read;
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const String Got = Run(CompiledP, Source, Listen, A);
      const String Want = Run(Read, Source, Listen, B);
      EXPECT_EQ(Got, Want) << Name << ", listening " << Listen << ", run " << Pass;
      EXPECT_EQ(A, B) << Name << ", listening " << Listen << ", run " << Pass;
      EXPECT_EQ(Want.substr(0, std::strlen(Result)), Result) << Name << ": " << Want;
    }
  }
  if (!Compiled) return;
  TKxInterpreterProgram P(nullptr);
  P.SetSource(Source);
  P.Run();
  const std::uint64_t Before = KxTokenReadStatements();
  P.Run();
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Name << "\n" << KxTokenReadKinds();
}

// The statements the second run of Source in a fresh program of the
// library's own class (the first compiles it) handed to the token reader;
// Run(P, Source, Listen, Lines) runs it, listening to nothing, an error it
// raises taken as its outcome.
template <class TRun>
std::uint64_t SecondRunTokenReads(const String& Source, TRun Run) {
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Lines;
  Run(P, Source, ltNothing, Lines);
  const std::uint64_t Before = KxTokenReadStatements();
  Run(P, Source, ltNothing, Lines);
  return KxTokenReadStatements() - Before;
}

// What the second run of the case C (its source after the unit text
// Decls, closed with "end.") in a fresh program of the library's own class
// hands to the token reader, by kind, expressions included: nothing, for a
// case marked compiled. Run runs it as ExpectUnitCasesAgree's Run does.
template <class TRun>
void ExpectNothingHandedOver(const char* Decls, const TBothWaysCase& C, TRun Run) {
  if (!C.Compiled) return;
  const String Source = String(Decls) + C.Source + "\nend.";
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Lines;
  Run(P, Source, ltNothing, Lines);
  const String Before = KxTokenReadKinds();
  Run(P, Source, ltNothing, Lines);
  EXPECT_EQ(KxTokenReadKinds(), Before) << C.Name;
}

// Each case's source after the unit text Decls, closed with "end.", run
// both ways through Run in each of the three ways of listening (see
// ExpectBothWaysAgree); a case marked compiled reads no statement by
// tokens in its second run.
template <class TRun>
void ExpectUnitCasesAgree(const char* Decls, std::initializer_list<TBothWaysCase> Cases, TRun Run) {
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(Decls) + C.Source + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               false, Run);
    if (C.Compiled) {
      EXPECT_EQ(SecondRunTokenReads(Source, Run), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// Runs Sources in turn in Compiled, a program of the library's own class,
// each twice (the second run finds what the first kept, the first what the
// source before left): each time the outcome the token reader gives.
template <class TSources>
void ExpectSourcesInTurnAgree(TKxInterpreterProgram& Compiled, const TSources& Sources) {
  for (const String& Source : Sources) {
    TTokenRead Read;
    const String Want = OutcomeOf(Read, Source);
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << Source;
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << Source;
  }
}

// Runs Source twice in a program of the library's own class: each run
// raises Want (its code, place and message) as Of reports the error.
template <class TOf>
void ExpectCompiledError(const TErrorResult& Want, const String& Source, TOf Of, const char* Context) {
  TKxInterpreterProgram Compiled(nullptr);
  Compiled.SetSource(Source);
  for (int Run = 1; Run <= 2; ++Run) {
    const TErrorResult Got = Of(Compiled);
    EXPECT_EQ(Got.Code, Want.Code) << Context;
    EXPECT_EQ(Got.Pos, Want.Pos) << Context;
    EXPECT_EQ(Got.Line, Want.Line) << Context;
    EXPECT_EQ(Got.Message, Want.Message) << Context;
  }
}

// The same, token-read in a plain program and with any number of statements
// read from the tokens.
inline void ExpectCompiledAgrees(const String& Source, const String& Want) {
  TTokenRead Read;
  ExpectCompiledAgrees(Read, Source, Want.c_str(), -1);
}

// A program whose used units come from a map of sources.
class TUnitsProgram : public TKxInterpreterProgram {
 public:
  TUnitsProgram(std::initializer_list<std::pair<const String, String>> Units)
      : TKxInterpreterProgram(nullptr), FUnits(Units) {}
  bool GetUnitSource(const String& UnitName, String& Source) override {
    ++Requests[UnitName];
    auto It = FUnits.find(UnitName);
    if (It == FUnits.end()) return false;
    Source = It->second;
    return true;
  }
  std::map<String, int> Requests;

 private:
  std::map<String, String> FUnits;
};

}  // namespace kxtest
