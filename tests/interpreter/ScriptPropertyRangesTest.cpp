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
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

// A statement that stores a value, and what the member holds afterwards.
struct TAssignCase {
  const char* Statement;
  std::function<Int64()> Read;
  Int64 After;            // the value the member holds afterwards
  const char* Refusal;    // part of the error, or null when the value is taken
};

template <size_t N>
void ExpectAssignments(TUnitsScript& P, const TAssignCase (&Cases)[N]) {
  for (const TAssignCase& C : Cases) {
    String Got = OutcomeOf(P, String("begin ") + C.Statement + "; Result := 'stored'; end");
    if (C.Refusal) {
      EXPECT_NE(Got.find(C.Refusal), String::npos) << C.Statement << " gave " << Got.c_str();
    } else {
      EXPECT_EQ(Got, "stored") << C.Statement;
    }
    EXPECT_EQ(C.Read(), C.After) << C.Statement;
  }
}

TEST(ScriptPropertyRanges, OutOfRangeAssignmentsAreRefusedAndChangeNothing) {
  TMenuItem M(nullptr);
  TTimer T(nullptr);
  TBevel B(nullptr);
  TPanel Pn(nullptr);
  THeader H(nullptr);
  H.Sections()->Add("A");
  H.SetSectionWidth(0, 40);
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    const std::pair<const char*, TObject*> Hosts[] = {{"M", &M}, {"T", &T}, {"B", &B}, {"Pn", &Pn}, {"H", &H}};
    for (auto& [Name, O] : Hosts)
      if (SameText(Id, Name)) V = O2V(O), Done = true;
  });
  M.SetGroupIndex(3);
  T.SetInterval(1000);
  B.SetShape(bsFrame);
  const TAssignCase Cases[] = {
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
      {"H.SectionWidth(0) := 4294967336", [&] { return Int64(H.GetSectionWidth(0)); }, 40, "ERangeError"},
      {"H.SectionWidth(0) := 50", [&] { return Int64(H.GetSectionWidth(0)); }, 50, nullptr},
  };
  ExpectAssignments(P, Cases);
}

// Sets and characters are taken whole or refused: a set element or an
// integer with no place in the set's 32 bits, or a character of several
// bytes for a one-byte Char, used to arrive by its low bits.
TEST(ScriptPropertyRanges, SetsAndCharactersAreTakenWholeOrRefused) {
  TPanel Pn(nullptr);
  TEdit E(nullptr);
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Pn")) V = O2V(&Pn), Done = true;
    if (SameText(Id, "E")) V = O2V(&E), Done = true;
  });
  auto Style = [&] { return Int64(Pn.Font()->GetStyle().ToInt()); };
  auto Password = [&] { return Int64(Byte(E.GetPasswordChar())); };
  auto Nothing = [] { return Int64(0); };
  E.SetPasswordChar('*');
  const TAssignCase Cases[] = {
      // Published sets: an array's element beyond 31 was taken as element and 31.
      {"Pn.Font.Style := VarArrayOf([1, 33])", Style, 0, "33 is no element of a set"},
      {"Pn.Font.Style := [fsBold, fsStrikeOut]", Style, 9, nullptr},
      // An integer beyond 32 bits was taken by its low bits, an object by its address.
      {"Pn.Font.Style := 4294967297", Style, 9, "ERangeError"},
      {"Pn.Font.Style := Pn", Style, 9, "EInvalidCast"},
      {"Pn.Font.Style := nil", Style, 0, nullptr},
      // Sets passed to registered routines take the same check.
      {"ShortCut(65, [33])", Nothing, 0, "33 is no element of a set"},
      {"ShortCut(65, 1048576)", Nothing, 0, "ERangeError"},
      // A Char holds one byte of text: a character of several bytes was cut to its first byte.
      {"E.PasswordChar := '\u2022'", Password, '*', "ERangeError"},
      {"E.PasswordChar := '#'", Password, '#', nullptr},
  };
  ExpectAssignments(P, Cases);
}

TEST(ScriptPropertyRanges, CharactersByType) {
  PTypeInfo Char = GetTypeInfo(static_cast<const vcl::Char*>(nullptr));
  PTypeInfo Wide = GetTypeInfo(static_cast<const WideChar*>(nullptr));
  struct TCase {
    PTypeInfo Type;
    const char* Text;
    Int64 Ordinal;  // -1: refused
  };
  const TCase Cases[] = {
      {Char, "", 0},           {Char, "ab", 'a'},          {Char, "\xC3\xA9", -1},
      {Wide, "\xC3\xA9", 0xE9}, {Wide, "\xE2\x82\xAC!", 0x20AC}, {Wide, "\xF0\x9F\x98\x80", -1},
      {Wide, "\xC3", -1},        {Wide, "\xED\xA0\x80", -1},  // a lone byte of a sequence; a surrogate
  };
  for (const TCase& C : Cases) {
    Int64 Got = -1;
    try {
      Got = KxCharValue(C.Type, C.Text);
    } catch (ERangeError&) {
    }
    EXPECT_EQ(Got, C.Ordinal) << C.Type->Name.c_str() << " " << C.Text;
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
