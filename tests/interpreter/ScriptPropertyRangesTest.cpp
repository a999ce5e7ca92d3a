// A script value stored into a property of a narrower ordinal type (a byte,
// a word, a 16-bit cursor, an unsigned count, an enumeration, a set) is
// refused with a range error naming the value and the type,
// and the property keeps what it held; values that fit are stored whole.
#include <gtest/gtest.h>

#include <functional>

#include "AdapterKit.h"
#include "KxInterpreterRanges.internal.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"

namespace {
using namespace kx;
using namespace kxtest;

TEST(ScriptPropertyRanges, OutOfRangeAssignmentsAreRefusedAndChangeNothing) {
  TMenuItem M(nullptr);
  TTimer T(nullptr);
  TBevel B(nullptr);
  TPanel Pn(nullptr);
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    const std::pair<const char*, TObject*> Hosts[] = {{"M", &M}, {"T", &T}, {"B", &B}, {"Pn", &Pn}};
    for (auto& [Name, O] : Hosts)
      if (SameText(Id, Name)) V = O2V(O), Done = true;
  });
  struct TCase {
    const char* Statement;
    std::function<Int64()> Read;
    Int64 After;            // the value the property holds afterwards
    const char* Refusal;    // part of the error, or null when the value is taken
  };
  M.SetGroupIndex(3);
  T.SetInterval(1000);
  B.SetShape(bsFrame);
  const TCase Cases[] = {
      // Byte (published): the reported fault stored 0 here.
      {"M.GroupIndex := 256", [&] { return Int64(M.GetGroupIndex()); }, 3, "256 is no value of Byte (0..255)"},
      {"M.GroupIndex := -1", [&] { return Int64(M.GetGroupIndex()); }, 3, "ERangeError"},
      {"M.GroupIndex := 255", [&] { return Int64(M.GetGroupIndex()); }, 255, nullptr},
      // Word.
      {"M.ShortCut := 65536", [&] { return Int64(M.GetShortCut()); }, 0, "of Word"},
      {"M.ShortCut := 65535", [&] { return Int64(M.GetShortCut()); }, 65535, nullptr},
      // The cursor's 16-bit signed range.
      {"Pn.Cursor := 32768", [&] { return Int64(Pn.GetCursor()); }, 0, "ERangeError"},
      {"Pn.Cursor := -32768", [&] { return Int64(Pn.GetCursor()); }, -32768, nullptr},
      // Cardinal: neither negative nor beyond 32 bits.
      {"T.Interval := -1", [&] { return Int64(T.GetInterval()); }, 1000, "of Cardinal"},
      {"T.Interval := 4294967296", [&] { return Int64(T.GetInterval()); }, 1000, "ERangeError"},
      {"T.Interval := 4294967295", [&] { return Int64(T.GetInterval()); }, 4294967295, nullptr},
      // A 32-bit integer given a wider value.
      {"Pn.Width := 2147483648", [&] { return Int64(Pn.Width()); }, Pn.Width(), "ERangeError"},
      // Enumerations by ordinal, and Booleans.
      {"B.Shape := 7", [&] { return Int64(B.GetShape()); }, bsFrame, "ERangeError"},
      {"B.Shape := -1", [&] { return Int64(B.GetShape()); }, bsFrame, "ERangeError"},
      {"T.Enabled := 2", [&] { return Int64(T.GetEnabled()); }, 1, "ERangeError"},
      // A set with an element its type does not have.
      {"Pn.Font.Style := 16", [&] { return Int64(Pn.Font()->GetStyle().ToInt()); }, 0, "ERangeError"},
      {"Pn.Font.Style := 3", [&] { return Int64(Pn.Font()->GetStyle().ToInt()); }, 3, nullptr},
      // A registered member of a narrower type takes the same check.
      {"Screen.Cursor := 5000000000", [&] { return Int64(Screen->GetCursor()); }, 0, "ERangeError"},
  };
  for (const TCase& C : Cases) {
    String Got = OutcomeOf(P, String("begin ") + C.Statement + "; Result := 'stored'; end");
    if (C.Refusal)
      EXPECT_NE(Got.find(C.Refusal), String::npos) << C.Statement << " gave " << Got.c_str();
    else
      EXPECT_EQ(Got, "stored") << C.Statement;
    EXPECT_EQ(C.Read(), C.After) << C.Statement;
  }
}

TEST(ScriptPropertyRanges, SubrangesAndSmallTypes) {
  PTypeInfo Percent = NewOrdTypeInfo(tkInteger, "TPercent", otUByte, 0, 100);
  struct TCase {
    PTypeInfo Type;
    Int64 Value;
    bool Fits;
  };
  const TCase Cases[] = {
      {Percent, 100, true},
      {Percent, 101, false},
      {Percent, -1, false},
      {GetTypeInfo(static_cast<const ShortInt*>(nullptr)), -128, true},
      {GetTypeInfo(static_cast<const ShortInt*>(nullptr)), 128, false},
      {GetTypeInfo(static_cast<const SmallInt*>(nullptr)), -32769, false},
      {GetTypeInfo(static_cast<const Integer*>(nullptr)), -2147483648LL, true},
  };
  for (const TCase& C : Cases) {
    bool Fits = true;
    try {
      KxCheckOrdValue(C.Type, C.Value);
    } catch (ERangeError& E) {
      Fits = false;
      EXPECT_NE(E.Message().find(C.Type->Name), String::npos);
    }
    EXPECT_EQ(Fits, C.Fits) << C.Type->Name.c_str() << " " << C.Value;
  }
}

}  // namespace
