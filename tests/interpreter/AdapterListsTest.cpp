// What each framework unit's adapter registers: every routine, class,
// constant and member of the units' tables is there with its parameter
// count, and scripts reach the routines and constants by name.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "Helpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_Classes.h"
#include "KxInterpreter_Contnrs.h"
#include "KxInterpreter_KxInterpreter.h"
#include "KxInterpreter_SysUtils.h"
#include "KxInterpreter_System.h"
#include "KxInterpreter_Types.h"
#include "KxInterpreter_Windows.h"

namespace {
using namespace kx;

// The registrations of an adapter as "kind Class.Name/count" entries.
class TListedAdapter : public TKxInterpreterAdapter {
 public:
  TListedAdapter() : TKxInterpreterAdapter(nullptr) {}

  // Flattens the adapter's lists into sortable text. A multiset is used so that an entry
  // registered twice shows up twice instead of vanishing into the first. A routine reads like "F
  // IntToStr/1", a constant like "K " and its name.
  std::multiset<String> Entries() const {
    std::multiset<String> R;
    // Serves the lists whose items are TKxInterpreterMethod; the cast is unchecked, so a list of
    // another item type must not be passed. The class prefix is left out when an item has no
    // class, as with plain routines.
    auto Methods = [&R](const char* Kind, const TKxInterpreterIdentifierList* L) {
      for (TKxInterpreterIdentifier* I : L->Items()) {
        auto* M = static_cast<TKxInterpreterMethod*>(I);
        String Cls = M->FClassType ? M->FClassType->Name + "." : String();
        R.insert(String(Kind) + " " + Cls + M->Identifier + "/" + IntToStr(M->ParamCount));
      }
    };
    Methods("G", FGetters);
    Methods("S", FSetters);
    Methods("IG", FIndexedGetters);
    Methods("IS", FIndexedSetters);
    Methods("DG", FDefaultGetters);
    Methods("DS", FDefaultSetters);
    Methods("F", FFunctions);
    // These kinds carry no parameter count, so their entries end with the name and have no slash.
    // Code that splits an entry must look at the kind first.
    for (TKxInterpreterIdentifier* I : FClasses->Items()) R.insert("C " + I->Identifier);
    for (TKxInterpreterIdentifier* I : FConsts->Items()) R.insert("K " + I->Identifier);
    for (TKxInterpreterIdentifier* I : FRecords->Items()) R.insert("R " + I->Identifier);
    for (TKxInterpreterIdentifier* I : FExtUnits->Items()) R.insert("U " + I->Identifier);
    for (TKxInterpreterIdentifier* I : FEventHandlers->Items()) R.insert("E " + I->Identifier);
    // Record members are items of another type, which names its record in UnitName rather than
    // through a class pointer, so they cannot go through Methods.
    for (TKxInterpreterIdentifier* I : FRecGetters->Items()) {
      auto* M = static_cast<TKxInterpreterRecMethod*>(I);
      R.insert("RG " + M->UnitName + "." + M->Identifier + "/" + IntToStr(M->ParamCount));
    }
    for (TKxInterpreterIdentifier* I : FRecSetters->Items()) {
      auto* M = static_cast<TKxInterpreterRecMethod*>(I);
      R.insert("RS " + M->UnitName + "." + M->Identifier + "/" + IntToStr(M->ParamCount));
    }
    for (TKxInterpreterIdentifier* I : FExtFunctions->Items()) R.insert("X " + I->Identifier);
    return R;
  }
};

using TRegister = void (*)(TKxInterpreterAdapter*);
// One row of the expectation table. Counts is compared as a whole map, so a kind missing from it
// means that the unit must register nothing of that kind; writing it with 0 would make the
// comparison fail.
struct TUnit {
  const char* Name;
  TRegister Register;
  // Registrations by kind: C classes, G getters and methods, S setters, IG
  // and IS indexed, DG and DS default indexed, F routines, K constants,
  // R records, RG and RS record members, U unit names, E event types.
  std::map<String, int> Counts;
};

// Both tests below walk this table, so a unit added here is counted and also tried from scripts. A
// unit that gains or loses a registration needs its row changed with it.
const std::vector<TUnit>& AdapterUnits() {
  static const std::vector<TUnit> U = {
      {"System", KxInterpreter_System::RegisterKxInterpreterAdapter,
       {{"C", 2}, {"G", 8}, {"F", 42}, {"K", 24}}},
      // Getters: Message and HelpContext, and the eight constructors of
      // Exception and of each of its 29 descendants.
      {"SysUtils", KxInterpreter_SysUtils::RegisterKxInterpreterAdapter,
       {{"C", 30}, {"G", 2 + 8 * 30}, {"S", 2}, {"F", 153}, {"K", 15}, {"R", 1}}},
      {"Classes", KxInterpreter_Classes::RegisterKxInterpreterAdapter,
       {{"C", 11}, {"G", 115}, {"S", 18}, {"IG", 7}, {"IS", 5}, {"DG", 3}, {"DS", 3}, {"K", 23},
        {"E", 2}}},
      // MessageBox is served by the platform's message box, not a library call.
      {"Windows", KxInterpreter_Windows::RegisterKxInterpreterAdapter,
       {{"U", 1}, {"R", 2}, {"F", 4}, {"RG", 2}, {"RS", 2}, {"K", 137}}},
      {"Types", KxInterpreter_Types::RegisterKxInterpreterAdapter,
       {{"U", 1}, {"R", 2}, {"F", 3}, {"RG", 2}, {"RS", 2}}},
      {"Contnrs", KxInterpreter_Contnrs::RegisterKxInterpreterAdapter,
       {{"C", 8}, {"G", 30}, {"S", 4}}},
      {"KxInterpreter", KxInterpreter_KxInterpreter::RegisterKxInterpreterAdapter,
       {{"C", 1}, {"G", 10}}},
      {"KxInterpreterFm", KxInterpreterFm::RegisterKxInterpreterAdapter, {{"F", 4}}},
  };
  return U;
}

// Works in two passes: totals by kind for each unit on its own, then the exact names and parameter
// counts of the routines of SysUtils and System.
TEST(AdapterLists, EveryUnitRegistersItsTables) {
  for (const TUnit& U : AdapterUnits()) {
    // A new adapter for each unit keeps the totals of one from running into the next.
    TListedAdapter A;
    U.Register(&A);
    std::map<String, int> Counts;
    // The kind is the text before the first space: "F IntToStr/1" adds one to "F".
    for (const String& E : A.Entries()) ++Counts[E.substr(0, E.find(' '))];
    EXPECT_EQ(Counts, U.Counts) << U.Name;
  }
  // Names and parameter counts of the larger tables.
  TListedAdapter A;
  // Both units go into one adapter because the list below covers both. A routine registered by
  // both with the same count would then be found twice.
  KxInterpreter_SysUtils::RegisterKxInterpreterAdapter(&A);
  KxInterpreter_System::RegisterKxInterpreterAdapter(&A);
  std::multiset<String> E = A.Entries();
  // Pairs of name and parameter count, split at white space. A literal that is followed by another
  // must end with a space, or its last count would run into the next name.
  const char* SysUtilsRoutines =
      "AllocMem 1, UpperCase 1, LowerCase 1, CompareStr 2, CompareMem 3, CompareText 2, "
      "AnsiUpperCase 1, AnsiLowerCase 1, AnsiCompareStr 2, AnsiCompareText 2, AnsiStrComp 2, "
      "AnsiStrIComp 2, AnsiStrLComp 3, AnsiStrLIComp 3, AnsiStrLower 1, AnsiStrUpper 1, "
      "AnsiLastChar 1, AnsiStrLastChar 1, Trim 1, TrimLeft 1, TrimRight 1, QuotedStr 1, "
      "AnsiQuotedStr 2, AnsiExtractQuotedStr 2, ExtractQuotedString 2, AdjustLineBreaks 1, "
      "IsValidIdent 1, IntToStr 1, IntToHex 2, StrToInt 1, StrToIntDef 2, LoadStr 1, FileOpen 2, "
      "FileCreate 1, FileRead 3, FileWrite 3, FileSeek 3, FileClose 1, FileAge 1, FileExists 1, "
      "FindFirst 3, FindNext 1, FindClose 1, FileGetDate 1, FileSetDate 2, FileGetAttr 1, "
      "FileSetAttr 2, DeleteFile 1, RenameFile 2, ChangeFileExt 2, ExtractFilePath 1, "
      "ExtractFileDir 1, ExtractFileDrive 1, ExtractFileName 1, ExtractFileExt 1, "
      "ExpandFileName 1, ExpandUNCFileName 1, ExtractRelativePath 2, FileSearch 2, DiskFree 1, "
      "DiskSize 1, FileDateToDateTime 1, DateTimeToFileDate 1, GetCurrentDir 0, SetCurrentDir 1, "
      "CreateDir 1, RemoveDir 1, StrLen 1, StrEnd 1, StrMove 3, StrCopy 2, StrECopy 2, StrLCopy 3, "
      "StrPCopy 2, StrPLCopy 3, StrCat 2, StrLCat 3, StrComp 2, StrIComp 2, StrLComp 3, "
      "StrLIComp 3, StrScan 2, StrRScan 2, StrPos 2, StrUpper 1, StrLower 1, StrPas 1, "
      "StrAlloc 1, StrBufSize 1, StrNew 1, StrDispose 1, Format 2, FmtStr 3, StrFmt 3, StrLFmt 4, "
      "FormatBuf 5, FloatToStr 1, CurrToStr 1, FloatToStrF 4, CurrToStrF 3, FormatFloat 2, "
      "FormatCurr 2, StrToFloat 1, StrToCurr 1, EncodeDate 3, EncodeTime 4, DecodeDate 4, "
      "DecodeTime 5, DayOfWeek 1, Date 0, Time 0, Now 0, IncMonth 2, IsLeapYear 1, DateToStr 1, "
      "TimeToStr 1, DateTimeToStr 1, StrToDate 1, StrToTime 1, StrToDateTime 1, "
      "FormatDateTime 2, DateTimeToString 3, SysErrorMessage 1, GetLocaleStr 3, "
      "GetLocaleChar 3, GetFormatSettings 0, ExceptObject 0, ExceptAddr 0, "
      "ExceptionErrorMessage 4, ShowException 2, Abort 0, OutOfMemoryError 0, Beep 0, "
      "ByteType 2, StrByteType 2, ByteToCharLen 2, CharToByteLen 2, ByteToCharIndex 2, "
      "CharToByteIndex 2, IsPathDelimiter 2, IsDelimiter 3, LastDelimiter 2, "
      "AnsiCompareFileName 2, AnsiLowerCaseFileName 1, AnsiUpperCaseFileName 1, AnsiPos 2, "
      "AnsiStrPos 2, AnsiStrRScan 2, AnsiStrScan 2, LoadPackage 1, UnloadPackage 1, "
      "RaiseLastWin32Error 0, Win32Check 1, "
      // System
      "Move 3, ParamCount 0, ParamStr 1, Randomize 0, Random 1, UpCase 1, VarType 1, "
      "VarAsType 2, VarIsEmpty 1, VarIsNull 1, VarToStr 1, VarFromDateTime 1, VarToDateTime 1, "
      "VarArrayCreate 2, VarArrayOf 1, VarArrayDimCount 1, VarArrayLowBound 2, "
      "VarArrayHighBound 2, VarIsArray 1, ord 1, Chr 1, Abs 1, Length 1, Copy 3, Round 1, "
      "Trunc 1, Pos 2, Delete 3, Insert 3, Sqr 1, Sqrt 1, Exp 1, Ln 1, Sin 1, Cos 1, Tan 1, "
      "ArcTan 1, SetLength 2, High 1, Low 1, DeleteFromArray 2, InsertIntoArray 3";
  std::istringstream In(SysUtilsRoutines);
  String Name, Count;
  int N = 0;
  // Reads two words at a time and stops at the end of the text. For "Trim 1, TrimLeft 1" the first
  // pair is "Trim" and "1,".
  while (In >> Name >> Count) {
    // The comma sticks to the count and has to go before the lookup; the last pair has none.
    if (!Count.empty() && Count.back() == ',') Count.pop_back();
    // Exactly one: 0 means a missing routine or another parameter count, 2 a double registration.
    EXPECT_EQ(E.count("F " + Name + "/" + Count), 1u) << Name;
    ++N;
  }
  // 195 pairs, the same as the F totals of the two units above. It also catches a list that was
  // cut short while being read, which would otherwise pass with fewer checks.
  EXPECT_EQ(N, 153 + 42);
}

// A program that looks names up in one unit's adapter.
class TUnitProgram : public TKxInterpreterProgram {
 public:
  // Stores the bare pointer, so the adapter has to outlive the program.
  explicit TUnitProgram(TKxInterpreterAdapter* A) : TKxInterpreterProgram(nullptr) { FSharedAdapter = A; }
};

// Goes from the registered entries to the interpreter, so a new routine, constant or class is
// tried without being listed here. Members, setters, records and event types are passed over; they
// match neither branch.
TEST(AdapterLists, ScriptsReachEveryRoutineConstantAndClass) {
  for (const TUnit& U : AdapterUnits()) {
    // Declared before the program that points to it, and so destroyed after it.
    TListedAdapter A;
    U.Register(&A);
    TUnitProgram P(&A);
    for (const String& E : A.Entries()) {
      String Kind = E.substr(0, E.find(' '));
      String Rest = E.substr(E.find(' ') + 1);
      if (Kind == "F") {
        // One argument too many: found by name, refused before it runs.
        String Name = Rest.substr(0, Rest.find('/'));
        // The count follows the slash. The call starts with one argument and gains one more for
        // each parameter: a routine of 1 gives "IntToStr(0, 0)", one of 0 gives "Now(0)".
        int Count = std::stoi(Rest.substr(Rest.find('/') + 1));
        String Call = Name + "(0";
        for (int I = 0; I < Count; ++I) Call += ", 0";
        P.SetSource(Call + ")");
        // 181 is the refusal of too many arguments, so getting it proves that the name was found.
        // It also lets routines such as DeleteFile or Abort be tried without their effects.
        EXPECT_EQ(kxtest::ErrorOf(P).Code, 181) << U.Name << " " << Call;
      } else if (Kind == "K" || Kind == "C") {
        // The bare name is the whole script. The code -1 means that it ran without an error, so
        // the value can be read afterwards.
        P.SetSource(Rest);
        EXPECT_EQ(kxtest::ErrorOf(P).Code, -1) << U.Name << " " << Rest;
        // A constant may hold a value of any type, but a class name must evaluate to a class
        // reference.
        if (Kind == "C") {
          EXPECT_EQ(P.Value().Data().VType, varClass()) << Rest;
        }
      }
    }
  }
}

}  // namespace
