// Integer and Int64 operator trees over operands of every simple type, and
// record fields of array elements, run compiled beside the token reader:
// the same value, the same type, the same error; trees over Int64s only
// give the values of Pascal's 64-bit arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <span>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// Runs Source in P: the value as text with its Variant type, or the error.
String OrdRvOutcome(TKxInterpreterProgram& P, const String& Source) {
  const String Text = OutcomeOf(P, Source);
  if (Text.rfind("error ", 0) == 0 || Text.find(": ") != String::npos) return Text;
  return Text + " " + IntToStr(VarType(P.Value()));
}

// Each source token-read, then twice compiled in one program that ran
// the sources before it: the token reader's outcome each time. Gives the
// token reader's outcomes.
std::vector<String> OrdRvAgree(const std::vector<std::pair<String, String>>& Sources) {
  RegisterTestBindings();
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  std::vector<String> Outcomes;
  for (const auto& [Name, Source] : Sources) {
    const String Want = OrdRvOutcome(Read, Source);
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(OrdRvOutcome(Compiled, Source), Want) << Name << ", run " << Run;
    Outcomes.push_back(Want);
  }
  return Outcomes;
}

const char* const OrdRvLocals =
    "var i, j: Integer; h, g: Int64; b: Byte; w: Word; c: Cardinal; bo: Boolean;\n"
    "  d: Double; cu: Currency; v: Variant; s: String; k: Integer;\n";

// Two sets of starting values: boundaries, and small ones.
const char* const OrdRvStarts[] = {
    "i := 2147483647; j := -2147483647 - 1; h := 9223372036854775807; g := -h - 1;\n"
    "  b := 255; w := 32767; c := 4294967295; bo := True; d := 2.5; cu := 1.25; v := 7; s := '12';\n",
    "i := 7; j := -3; h := 5000000000; g := -1; b := 3; w := -20000; c := 3000000000;\n"
    "  bo := False; d := -0.5; cu := 3; v := '5'; s := 'x';\n",
};

String OrdRvSource(const char* Start, const String& Line) {
  return String("unit T;\nfunction main: Variant;\n") + OrdRvLocals + "begin\n  " + Start +
         "  for k := 1 to 2 do begin\n    " + Line + ";\n  end;\nend;\nend.";
}

TEST(ReviewOrdinalReads, EveryOperatorOverEveryOperandKind) {
  // Ordinal operands (locals, literals, shift counts, a group) paired with
  // each other, and a few of them with operands of the other types.
  const char* const Ordinals[] = {"i", "j", "h", "g", "0", "-1", "32", "64", "$FFFFFFFF", "(h + 0)"};
  const char* const Some[] = {"i", "h", "-1", "64"};
  const char* const Others[] = {"b", "bo", "d", "cu", "v", "s"};
  const char* const Ops[] = {"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr"};
  std::vector<std::pair<const char*, const char*>> Pairs;
  for (const char* L : Ordinals)
    for (const char* Rt : Ordinals) Pairs.emplace_back(L, Rt);
  const size_t OrdinalPairs = Pairs.size();
  for (const char* L : Some)
    for (const char* X : Others) {
      Pairs.emplace_back(L, X);
      Pairs.emplace_back(X, L);
    }
  std::vector<std::pair<String, String>> Sources;
  // (The other types at the boundaries only.)
  for (size_t Start = 0; Start < std::size(OrdRvStarts); ++Start)
    for (const char* Op : Ops)
      for (size_t P = 0; P < (Start == 0 ? Pairs.size() : OrdinalPairs); ++P) {
        const String E = String(Pairs[P].first) + " " + Op + " " + Pairs[P].second;
        Sources.emplace_back(E, OrdRvSource(OrdRvStarts[Start], "Result := " + E));
      }
  const std::vector<String> Outcomes = OrdRvAgree(Sources);
  // A few pinned at the boundaries, so that both ways going wrong alike
  // shows too.
  std::map<String, String> Pinned = {
      {"i shl 32", "2147483647 3"},          {"h shl 64", "9223372036854775807 20"},
      {"i xor $FFFFFFFF", "2147483648 20"}, {"i * i", "4611686014132420609 20"},
      {"g mod -1", "0 20"},                 {"h shr 64", "9223372036854775807 20"},
  };
  for (size_t N = 0; N < Sources.size(); ++N)
    if (auto It = Pinned.find(Sources[N].first); It != Pinned.end()) {
      EXPECT_EQ(Outcomes[N], It->second) << It->first;
      Pinned.erase(It);
    }
  EXPECT_TRUE(Pinned.empty());
  // The smallest Int64 div -1 overflows.
  const auto Smallest = std::find_if(Sources.begin(), Sources.end(),
                                     [](const auto& S) { return S.first == "g div -1"; });
  ASSERT_NE(Smallest, Sources.end());
  EXPECT_EQ(Outcomes[size_t(Smallest - Sources.begin())].rfind("error ", 0), 0u);
}

// Random trees of the operators Ops over Leaves, Count of them, each
// given to Result, an Int64 and an Integer.
void OrdRvRandomTrees(std::span<const char* const> Leaves, std::span<const char* const> Ops,
                      uint32_t Seed, int Count) {
  std::mt19937 Rng(Seed);
  std::function<String(int)> Tree = [&](int Depth) -> String {
    if (Depth == 0 || Rng() % 4 == 0) {
      String L = Leaves[Rng() % std::size(Leaves)];
      if (Rng() % 6 == 0) L = "-" + L;
      if (Rng() % 8 == 0) L = "not " + L;
      return L;
    }
    return "(" + Tree(Depth - 1) + " " + Ops[Rng() % std::size(Ops)] + " " + Tree(Depth - 1) + ")";
  };
  std::vector<std::pair<String, String>> Sources;
  for (int N = 0; N < Count; ++N) {
    const String E = Tree(3);
    const char* Start = OrdRvStarts[N % 2];
    Sources.emplace_back(E, OrdRvSource(Start, "Result := " + E));
    Sources.emplace_back("h := " + E, OrdRvSource(Start, "h := " + E + "; Result := h"));
    Sources.emplace_back("i := " + E, OrdRvSource(Start, "i := " + E + "; Result := i"));
  }
  OrdRvAgree(Sources);
}

TEST(ReviewOrdinalReads, RandomNestedTrees) {
  const char* const Leaves[] = {"i", "j", "h", "g", "b", "w", "c", "k", "v", "0", "1", "-1", "7",
                                "31", "32", "63", "64", "$7FFFFFFF", "$FFFFFFFF", "5000000000",
                                "-5", "2147483647"};
  const char* const Ops[] = {"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr"};
  OrdRvRandomTrees(Leaves, Ops, 1234, 200);
}

TEST(ReviewOrdinalReads, RandomTreesWithComparisonsAndOtherTypes) {
  const char* const Leaves[] = {"i", "j", "h", "g", "b", "c", "bo", "d", "cu", "v", "s", "True", "0",
                                "1", "-1", "32", "64", "2.5", "5000000000", "(h < i)", "(i = j)"};
  const char* const Ops[] = {"+", "-", "*", "/", "div", "mod", "and", "or", "xor", "shl", "shr",
                             "<", "=", "<>", ">="};
  OrdRvRandomTrees(Leaves, Ops, 98765, 200);
}

TEST(ReviewOrdinalReads, ChainsWithoutGroups) {
  // Operators of every priority in a row: the tree takes them in the
  // token reader's order.
  const char* const Leaves[] = {"i", "j", "h", "g", "k", "3", "-2", "64", "5000000000", "bo"};
  const char* const Ops[] = {"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr", "=", "<", ">="};
  std::mt19937 Rng(777);
  std::vector<std::pair<String, String>> Sources;
  for (int N = 0; N < 400; ++N) {
    String E = Leaves[Rng() % std::size(Leaves)];
    for (int Len = 2 + int(Rng() % 4); Len > 0; --Len)
      E += String(" ") + Ops[Rng() % std::size(Ops)] + " " + Leaves[Rng() % std::size(Leaves)];
    Sources.emplace_back(E, OrdRvSource(OrdRvStarts[N % 2], "Result := " + E));
  }
  OrdRvAgree(Sources);
}

TEST(ReviewOrdinalReads, ResultsStoredIntoNarrowerTypes) {
  // Results past the target's range: the token reader's error or value,
  // never another wrapped one.
  const char* const Targets[] = {"b", "w", "c", "cu", "i", "h", "d", "bo", "s", "v"};
  const char* const Exprs[] = {"i + 1", "i * 2", "h shr 1", "h div 3", "j - 1", "c + c", "b + 1", "i xor j",
                               "g mod -1", "(h and 255) + 1", "w * w * w", "i shl 31", "1 shl 63"};
  std::vector<std::pair<String, String>> Sources;
  for (const char* Start : OrdRvStarts)
    for (const char* T : Targets)
      for (const char* E : Exprs) {
        const String Line = String(T) + " := " + E + "; Result := " + T;
        Sources.emplace_back(Line, OrdRvSource(Start, Line));
      }
  OrdRvAgree(Sources);
}

TEST(ReviewOrdinalReads, BuiltinsInsideOperatorTrees) {
  // Ord gives a Byte for a character: read beside Integers and Int64s
  // under every operator, and in a hash over a string.
  const char* const Exprs[] = {
      "Ord(s[1]) + h", "Ord(s[1]) xor 5", "Ord(s[1]) shl 2", "(Ord(s[1]) and 7) * h", "h mod Ord(s[1])",
      "Ord('A') + i", "Ord(True) + 1", "Ord(b) - 300", "Length(s) * h", "(h shl 5) xor Ord(s[1])",
      "Ord(s[1]) div 2 + i", "not Ord(s[1])", "-Ord(s[1]) + j", "Ord(Chr(200)) * 2", "b * b + h",
  };
  std::vector<std::pair<String, String>> Sources;
  for (const char* Start : OrdRvStarts)
    for (const char* E : Exprs)
      for (const char* Use : {"Result := %s", "h := %s; Result := h", "i := %s; Result := i"}) {
        String Line = Use;
        Line.replace(Line.find("%s"), 2, E);
        Sources.emplace_back(Line, OrdRvSource(Start, "s := 'Kx' + s; " + Line));
      }
  // A hash of a text, Int64 and Integer.
  for (const char* Decl : {"Int64", "Integer", "Variant"})
    for (const char* Step : {"x := ((x shl 5) xor (x shr 2)) xor Ord(t[n])",
                             "x := (x * 31 + Ord(t[n])) and $FFFFFFFF", "x := x xor (Ord(t[n]) shl (n mod 40))"})
      Sources.emplace_back(String(Decl) + ": " + Step,
                           String("unit T;\nfunction main: Variant;\nvar x: ") + Decl +
                               "; n: Integer; t: String;\nbegin\n  t := 'The quick brown fox jumps over';\n"
                               "  x := 5381;\n  for n := 1 to Length(t) do\n    " + Step +
                               ";\n  Result := x;\nend;\nend.");
  OrdRvAgree(Sources);
}

TEST(ReviewOrdinalReads, FieldsOfEveryTypeUnderOperators) {
  // Fields of each declared type, flat and nested, of elements of a local
  // and of a unit-level array, read under the integer operators.
  const char* const Fields[] = {"fb", "fw", "fi", "fh", "fd", "fo", "fs", "fv", "fc", "N.fi", "N.fh"};
  const char* const Ops[] = {"+", "*", "div", "mod", "and", "xor", "shl", "shr", "<"};
  std::vector<std::pair<String, String>> Sources;
  for (const char* Arr : {"L", "U"})
    for (const char* Fd : Fields)
      for (const char* Op : Ops)
        for (const char* X : {"i", "h"}) {
          const String E = String(Arr) + "[i]." + Fd + " " + Op + " " + X;
          Sources.emplace_back(E, String("unit T;\ntype\n  TN = record fi: Integer; fh: Int64; end;\n"
                                         "type\n  TR = record fb: Byte; fw: Word; fi: Integer; fh: Int64; "
                                         "fd: Double; fo: Boolean; fs: String; fv: Variant; fc: Currency; "
                                         "N: TN; end;\n"
                                         "var U: array [0..2] of TR;\n"
                                         "function main: Variant;\nvar L: array [0..2] of TR; i: Integer; "
                                         "h: Int64;\nbegin\n  h := 6000000000;\n"
                                         "  for i := 0 to 2 do begin\n"
                                         "    L[i].fb := 200 + i; L[i].fw := 30000 + i; L[i].fi := 2147483646 + i - 2; "
                                         "L[i].fh := h * (i + 1); L[i].fd := i + 0.5; L[i].fo := i = 1; "
                                         "L[i].fs := '4' + IntToStr(i); L[i].fv := h + i; L[i].fc := i * 2.5; "
                                         "L[i].N.fi := -i - 2147483646; L[i].N.fh := -h * i;\n"
                                         "    U[i] := L[i];\n  end;\n"
                                         "  for i := 1 to 2 do\n    Result := ") +
                                      E + ";\nend;\nend.");
        }
  OrdRvAgree(Sources);
}

// Random trees over Int64 locals only, worked out here with Pascal's
// 64-bit arithmetic (shifts logical, their count taken modulo 64, div
// truncating): the interpreter's value, both ways. Trees whose value
// overflows on the way are left out.
struct TOrdRvInt64Tree {
  String Text;
  Int64 Value = 0;
  bool Defined = true;
};

TOrdRvInt64Tree OrdRvInt64Tree(std::mt19937& Rng, int Depth, const Int64* Values, int Count) {
  TOrdRvInt64Tree T;
  if (Depth == 0 || Rng() % 5 == 0) {
    const int N = int(Rng() % uint32_t(Count));
    T.Text = "v" + IntToStr(N);
    T.Value = Values[N];
    return T;
  }
  const TOrdRvInt64Tree A = OrdRvInt64Tree(Rng, Depth - 1, Values, Count);
  const TOrdRvInt64Tree B = OrdRvInt64Tree(Rng, Depth - 1, Values, Count);
  static const char* const Ops[] = {"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr"};
  const int Op = int(Rng() % std::size(Ops));
  T.Text = "(" + A.Text + " " + Ops[Op] + " " + B.Text + ")";
  T.Defined = A.Defined && B.Defined;
  const Int64 X = A.Value, Y = B.Value;
  switch (Op) {
    case 0: T.Defined = T.Defined && !__builtin_add_overflow(X, Y, &T.Value); break;
    case 1: T.Defined = T.Defined && !__builtin_sub_overflow(X, Y, &T.Value); break;
    case 2: T.Defined = T.Defined && !__builtin_mul_overflow(X, Y, &T.Value); break;
    case 3:
      T.Defined = T.Defined && Y != 0 && !(X == INT64_MIN && Y == -1);
      if (T.Defined) T.Value = X / Y;
      break;
    case 4:
      T.Defined = T.Defined && Y != 0;
      if (T.Defined) T.Value = Y == -1 ? 0 : X % Y;
      break;
    case 5: T.Value = X & Y; break;
    case 6: T.Value = X | Y; break;
    case 7: T.Value = X ^ Y; break;
    case 8: T.Value = Int64(uint64_t(X) << (uint64_t(Y) & 63)); break;
    default: T.Value = Int64(uint64_t(X) >> (uint64_t(Y) & 63)); break;
  }
  return T;
}

TEST(ReviewOrdinalReads, Int64TreesGivePascalValues) {
  const Int64 Values[] = {5000000000, -7, 123456789012345, 3, 63, 64, -1, INT64_MAX, INT64_MIN + 1, 40};
  String Decl = "unit T;\nfunction main: Variant;\nvar z, k: Int64;";
  String Init = "  z := 4000000000; z := z - z;\n";
  for (size_t N = 0; N < std::size(Values); ++N) {
    Decl += " v" + IntToStr(Integer(N)) + ":" + " Int64;";
    // Each one an Int64 value, small ones too.
    Init += "  v" + IntToStr(Integer(N)) + " := z + (" + IntToStr(Values[N]) + ");\n";
  }
  std::mt19937 Rng(4242);
  std::vector<std::pair<String, String>> Sources;
  std::vector<Int64> Want;
  while (Sources.size() < 300) {
    const TOrdRvInt64Tree T = OrdRvInt64Tree(Rng, 4, Values, int(std::size(Values)));
    if (!T.Defined || T.Text[0] != '(') continue;
    Sources.emplace_back(T.Text, Decl + "\nbegin\n" + Init + "  for k := 1 to 2 do Result := " + T.Text +
                                     ";\nend;\nend.");
    Want.push_back(T.Value);
  }
  const std::vector<String> Outcomes = OrdRvAgree(Sources);
  for (size_t N = 0; N < Sources.size(); ++N)
    EXPECT_EQ(Outcomes[N], IntToStr(Want[N]) + " " + IntToStr(varInt64)) << Sources[N].first;
}

// A word of Text replaced by By wherever it stands alone.
String OrdRvRename(String Text, char Word, char By) {
  for (size_t P = 0; P < Text.size(); ++P)
    if (Text[P] == Word && (P == 0 || !std::isalnum(uint8_t(Text[P - 1]))) &&
        (P + 1 == Text.size() || !std::isalnum(uint8_t(Text[P + 1]))))
      Text[P] = By;
  return Text;
}

TEST(ReviewOrdinalReads, OperandsWhoseTypesChange) {
  std::vector<std::pair<String, String>> Sources;
  const char* const Exprs[] = {"a + 1", "a * 3", "a shl 3", "a shr 1", "a and 6", "a xor a",
                               "a div 2", "a mod 3", "-a", "not a", "a + a * 2", "(a + 1) * (a - 1)",
                               "a + 2147483647", "a * 5000000000", "(a shl 31) shr 31", "a - 1.5"};
  const char* const Args[] = {"5", "5000000000", "True", "2.5", "-2147483647 - 1", "'7'", "7"};
  for (const char* E : Exprs)
    for (size_t Last = 0; Last < std::size(Args); ++Last) {
      // One routine called with values of changing types, its last
      // result the outcome.
      String Calls;
      for (size_t A = 0; A < Last; ++A) Calls += String("  Sink := f(") + Args[A] + ");\n";
      Sources.emplace_back(String("f(a) = ") + E + " after " + IntToStr(Integer(Last)) + " calls",
                           String("unit T;\nvar Sink: Variant;\nfunction f(a: Variant): Variant;\nbegin\n"
                                  "  Result := ") + E + ";\nend;\nfunction main: Variant;\nbegin\n" + Calls +
                               "  Result := f(" + Args[Last] + ");\nend;\nend.");
      // A local whose type changes from one pass to the next.
      Sources.emplace_back(String("x := ") + OrdRvRename(E, 'a', 'y') + " at pass " + IntToStr(Integer(Last)),
                           String("unit T;\nfunction main: Variant;\nvar x, y: Variant; n: Integer;\n"
                                  "begin\n  for n := 0 to ") + IntToStr(Integer(Last)) +
                               " do begin\n    case n of 0: y := 3; 1: y := 3000000000; 2: y := 1.5; "
                               "3: y := 7; 4: y := False; 5: y := -9223372036854775807; 6: y := 'x'; end;\n"
                               "    x := " + OrdRvRename(E, 'a', 'y') + ";\n  end;\n  Result := x;\nend;\nend.");
    }
  // A local growing past 32 bits and back, untyped, Int64 and Integer.
  for (const char* Decl : {"Variant", "Int64", "Integer"})
    for (int Passes : {5, 19, 20, 21, 40})
      Sources.emplace_back(String("grow ") + Decl + " " + IntToStr(Passes),
                           String("unit T;\nfunction main: Variant;\nvar x: ") + Decl +
                               "; n: Integer;\nbegin\n  x := 3;\n  for n := 1 to " + IntToStr(Passes) +
                               " do begin\n    x := x * 3 + (x shr 2) - (x and 5);\n"
                               "    if n mod 8 = 0 then x := x div 1000;\n  end;\n  Result := x;\nend;\nend.");
  OrdRvAgree(Sources);
}

TEST(ReviewOrdinalReads, CallsInsideOperatorTrees) {
  // The unit's h and G changed by a call between the operand reads:
  // every read sees what the token reader sees.
  const char* const Exprs[] = {
      "h + Bump(1)", "Bump(1) + h", "(h shl 1) xor Bump(2)", "h * 2 + Bump(3) * h",
      "G + Bump(1)", "Bump(1) - G", "G div Bump(5)", "(G + 1) and Bump(1)",
      "h + Grow(1)", "Grow(1) + h", "G * Grow(2) + G", "(h + G) mod Grow(7)",
  };
  std::vector<std::pair<String, String>> Sources;
  for (const char* E : Exprs)
    for (const char* Tail : {"Result := Sink", "Result := h", "Result := G"})
      Sources.emplace_back(String(E) + "; " + Tail,
                           String("unit T;\nvar h: Int64; G: Integer; Sink: Variant;\n"
                                  "function Bump(n: Integer): Integer;\nbegin\n  h := h * 3 + n; G := G + n; "
                                  "Result := n;\nend;\n"
                                  "function Grow(n: Integer): Int64;\nbegin\n  h := h + 5000000000; "
                                  "G := G div 2; Result := h + n;\nend;\n"
                                  "function main: Variant;\nvar n: Integer;\nbegin\n"
                                  "  h := 7; G := 2147483000;\n  for n := 1 to 3 do\n    Sink := ") +
                               E + ";\n  " + Tail + ";\nend;\nend.");
  OrdRvAgree(Sources);
}

TEST(ReviewOrdinalReads, FieldsOfElementsChangedUnderTheRead) {
  const char* const Bodies[] = {
      // The element replaced, the array shortened or lengthened by a call
      // within the expression that reads a field of it.
      "Result := U[1].x + Swap(1)", "Result := Swap(1) + U[1].x", "Result := U[1].x + Swap(1) + U[1].x",
      "Result := U[2].x + Cut(1) + U[0].x", "Result := U[Cut(2)].x", "Result := U[2].x + Cut(1) + U[2].x",
      "Result := U[1].P.y * Swap(1) + U[1].P.y", "Result := U[2].P.y + Cut(1) + U[2].P.y",
      "Result := U[1].x + Longer(2) + U[4].x", "Result := U[k].x + Longer(2) + U[k + 2].P.y",
      "Result := (U[1].x shl Swap(1)) xor U[1].x",
      // Elements of empty arrays, outside the bounds, indexes of other types.
      "SetLength(L, 0); Result := L[0].x", "SetLength(U, 0); Result := U[0].P.y", "Result := L[-1].x",
      "Result := U[3].P.y", "Result := L[k + 2].x", "b := 1; Result := L[b].x", "Result := L[True].x",
      "Result := L[5000000000 - 4999999999].x", "Result := L[Cut(0)].x", "Result := U[Cut(0)].x",
      // A nested record replaced, then read through the element.
      "L[1].P := L[0].P; L[0].P.y := 99; Result := L[1].P.y + L[0].P.y",
      "U[1] := L[2]; L[2].x := 77; Result := U[1].x + L[2].x",
  };
  std::vector<std::pair<String, String>> Sources;
  for (const char* Body : Bodies)
    Sources.emplace_back(Body, String("unit T;\ntype\n  TQ = record y: Integer; end;\n"
                                      "type\n  TP = record x: Integer; P: TQ; end;\n"
                                      "var U: array of TP; One: TP;\n"
                                      "function Swap(n: Integer): Integer;\nbegin\n  One.x := One.x + 500; "
                                      "One.P.y := 600; U[n] := One; Result := n;\nend;\n"
                                      "function Cut(n: Integer): Integer;\nbegin\n  SetLength(U, n); Result := 0;\nend;\n"
                                      "function Longer(n: Integer): Integer;\nbegin\n  SetLength(U, 5); "
                                      "U[4].x := 44; U[3].P.y := 33; Result := n;\nend;\n"
                                      "function main: Variant;\nvar L: array of TP; i, k: Integer; b: Byte;\n"
                                      "begin\n  SetLength(L, 3); SetLength(U, 3); One.x := 100; One.P.y := 200;\n"
                                      "  for i := 0 to 2 do begin L[i].x := i * 10 + 1; L[i].P.y := i * 10 + 2; "
                                      "U[i].x := i * 10 + 3; U[i].P.y := i * 10 + 4; end;\n"
                                      "  for k := 1 to 2 do begin\n    ") +
                                   Body + ";\n  end;\nend;\nend.");
  OrdRvAgree(Sources);
}

TEST(ReviewOrdinalReads, OneFieldReadOverRecordsOfTwoTypes) {
  // The same code reads a field of records of two types held in one
  // array, one type lacking the field, in either order.
  std::vector<std::pair<String, String>> Sources;
  for (const char* Field : {"x", "z", "w"})
    for (const char* Order : {"0 to 1", "1 downto 0"})
      for (const char* Where : {"M", "Q"})
        for (const char* Use : {"Result := Result + %s", "Result := %s", "s := s + (%s shl 1)"}) {
          String Line = Use;
          Line.replace(Line.find("%s"), 2, String(Where) + "[k]." + Field);
          Sources.emplace_back(Line + " for k := " + Order,
                               String("unit T;\ntype\n  TA = record x: Integer; z: Int64; end;\n"
                                      "type\n  TB = record w: Double; x: Int64; end;\n"
                                      "var A: TA; B: TB; M: array [0..1] of Variant;\n"
                                      "function main: Variant;\nvar k, n: Integer; s: Int64; "
                                      "Q: array [0..1] of Variant;\nbegin\n"
                                      "  A.x := 5; A.z := 6000000000; B.w := 1.5; B.x := 7000000000;\n"
                                      "  M[0] := A; M[1] := B; Q[0] := A; Q[1] := B; Result := 0; s := 0;\n"
                                      "  for n := 1 to 2 do\n    for k := ") +
                                   Order + " do\n      " + Line + ";\n  if s <> 0 then Result := s;\nend;\nend.");
        }
  // A local holding records of either type, and an element of an array
  // of one type given a record of the other.
  for (const char* Field : {"x", "z", "w"})
    for (const char* First : {"A", "B"})
      for (const char* Use : {"Result := r.%s + 1", "s := s xor (r.%s shl 2)", "Result := E[1].%s + E[0].%s"}) {
        String Line = Use;
        for (size_t P = Line.find("%s"); P != String::npos; P = Line.find("%s")) Line.replace(P, 2, Field);
        const String Second = String(First) == "A" ? "B" : "A";
        Sources.emplace_back(Line + ", " + First + " first",
                             String("unit T;\ntype\n  TA = record x: Integer; z: Int64; end;\n"
                                    "type\n  TB = record w: Double; x: Int64; end;\n"
                                    "var A: TA; B: TB;\n"
                                    "function main: Variant;\nvar n: Integer; s: Int64; r: Variant; "
                                    "E: array [0..1] of TA;\nbegin\n"
                                    "  A.x := 5; A.z := 6000000000; B.w := 1.5; B.x := 7000000000; s := 0;\n"
                                    "  E[0].x := 1;\n  for n := 1 to 4 do begin\n"
                                    "    r := 0;\n    if n mod 2 = 1 then r := ") + First + " else r := " + Second +
                                 ";\n    if n = 3 then E[1] := " + Second + ";\n    " + Line +
                                 ";\n  end;\n  if s <> 0 then Result := s;\nend;\nend.");
      }
  OrdRvAgree(Sources);
}

}  // namespace
