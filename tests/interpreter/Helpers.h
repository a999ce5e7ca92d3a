// Shared pieces of the interpreter tests: running sources and catching the
// interpreter's errors.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "KxInterpreter.h"
#include "SysUtils.h"

namespace kxtest {
using namespace kx;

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

// Reads every routine body token by token: the library's own program class
// runs compiled bodies, and a descendant may answer names first.
class TTokenRead : public TKxInterpreterProgram {
 public:
  TTokenRead() : TKxInterpreterProgram(nullptr) {}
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

// Runs Source token-read, then compiled twice (the second run takes the
// frames and bodies the first kept): all three end alike, as Want says when
// it is not empty.
inline void ExpectCompiledAgrees(const String& Source, const String& Want) {
  TTokenRead Read;
  const String Read1 = OutcomeOf(Read, Source);
  if (!Want.empty()) {
    EXPECT_EQ(Read1, Want);
  }
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, Source), Read1) << "run " << Run;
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
