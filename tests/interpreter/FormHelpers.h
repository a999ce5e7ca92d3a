// Shared pieces of the interpreter tests that run methods of form units:
// the adapter and the two ways of reading the methods, the folder a unit
// and its form file are written to, and a method's outcome.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Helpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_all.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
using namespace kx;

// The library's adapters, with TEdit known by name; made once.
inline TKxInterpreterAdapter* EditFormAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    kx::RegisterClasses({TEdit::StaticClass()});
    return R;
  }();
  return A;
}

// Says nothing about its names: its methods are read token by token.
class TEditFormReadFm : public TKxInterpreterFm {
 public:
  TEditFormReadFm() : TKxInterpreterFm(nullptr) { FSharedAdapter = EditFormAdapter(); }
};
// Answers names as the form interpreter does: its methods run compiled.
class TEditFormCompiledFm : public TKxInterpreterFm {
 public:
  TEditFormCompiledFm() : TKxInterpreterFm(nullptr) { FSharedAdapter = EditFormAdapter(); }

 protected:
  bool NamesAhead() override { return true; }
};

// The form file of form Name (class TName) 200 by 100 at 10, 10, holding
// Edit1, a TEdit whose text is 'e1'.
inline String EditFormDfm(const String& Name) {
  return "object " + Name + ": T" + Name + "\n  Left = 10\n  Top = 10\n  Width = 200\n  Height = 100\n" +
         "  object Edit1: TEdit\n    Left = 8\n    Top = 8\n    Width = 100\n    Height = 21\n" +
         "    Text = 'e1'\n  end\nend\n";
}

// Unit Name (Name.pas, Pas) and its form file (Name.dfm, Dfm) in a folder of
// their own (Prefix and the process id), removed with the object.
struct TFormUnitFolder {
  std::filesystem::path Dir;
  String Unit;
  TFormUnitFolder(const char* Prefix, const String& Name, const char* Pas, const String& Dfm)
      : Dir(std::filesystem::temp_directory_path() / (std::string(Prefix) + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(Dir);
    std::ofstream((Dir / (Name + ".pas")).string()) << Pas;
    std::ofstream((Dir / (Name + ".dfm")).string()) << Dfm;
    Unit = String((Dir / (Name + ".pas")).string());
  }
  ~TFormUnitFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Dir, Ignored);
  }
};

// Method of form FormName called on a fresh form of P made from Unit: its
// value or error (with its place), then LastError and the form's FLog.
inline String FormMethodOutcome(TKxInterpreterFm& P, const String& Unit, const char* FormName,
                                const char* Method) {
  std::unique_ptr<TKxInterpreterForm> F(P.MakeForm(Unit));
  String R;
  try {
    R = "= " + VarToStr(P.CallFunctionEx(F.get(), FormName, Method, nullptr, {}));
  } catch (EKxInterpreterError& E) {
    R = "error " + IntToStr(E.ErrCode) + " at " + IntToStr(E.ErrPos) + ": " + E.Message();
  } catch (Exception& E) {
    R = String(E.ClassName()) + ": " + E.Message();
  }
  const EKxInterpreterError* L = P.LastError();
  R += " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " " + L->Message();
  TKxInterpreterVar* Log = F->ScriptFields()->FindVar(String(), "FLog");
  return R + " | log " + (Log ? VarToStr(Log->Value) : String("-"));
}

// How many statements compiled code left to the token reader for their
// raise: the exception object read or given up that way.
inline std::uint64_t RaisesLeftToTokens() {
  const String All = KxTokenReadKinds();
  std::uint64_t N = 0;
  for (const char* Kind : {"raise: exception object read by tokens", "given up: raise's exception object"}) {
    const String Key = String(Kind) + " ";
    const size_t At = All.find(Key);
    if (At != String::npos) N += std::stoull(All.substr(At + Key.size()));
  }
  return N;
}

}  // namespace kxtest
