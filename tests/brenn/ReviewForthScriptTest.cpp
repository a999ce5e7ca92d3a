// Faults found by driving the postfix script component as a host would:
// floating-point words past their range, error texts cut inside a
// character, non-ASCII names, damaged, large and half-saved tables and
// documents, handlers that remove themselves, the time limit of loops whose
// words take long, and the published properties in a form file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <filesystem>

#include "Classes.h"
#include "KxForth.h"
#include "KxSysUtils.h"
#include "SysUtils.h"
#include "Variants.h"

using namespace kx;

namespace {

Variant ReviewForthRun(TKxForthScript& F, const String& Script) {
  F.SetScript(Script);
  return F.Execute();
}

// True when S is well-formed UTF-8.
bool ReviewForthUtf8(const String& S) {
  for (size_t I = 0; I < S.size();) {
    const unsigned char C = static_cast<unsigned char>(S[I]);
    size_t N = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
    if (N == 0 || I + N > S.size()) return false;
    for (size_t J = 1; J < N; ++J)
      if ((static_cast<unsigned char>(S[I + J]) & 0xC0) != 0x80) return false;
    I += N;
  }
  return true;
}

// "^" and "sqr" fail as the variant arithmetic does when finite operands
// give a result outside the finite range, instead of pushing an infinity or
// a NaN that later words carry on with.
TEST(ReviewForthWordsTest, FloatWordsRaiseWhenTheResultLeavesTheRange) {
  enum TKind { Overflow, Invalid, ZeroDivide };
  const struct {
    const char* Script;
    TKind Kind;
  } Raising[] = {
      {"1e308 dup *", Overflow},  // the variant arithmetic, for comparison
      {"1e308 sqr", Overflow},
      {"-1e200 sqr", Overflow},
      {"10 400 ^", Overflow},
      {"1e300 1.5 ^", Overflow},
      {"-8 0.5 ^", Invalid},
      {"0 -1 ^", ZeroDivide},
  };
  for (const auto& C : Raising) {
    SCOPED_TRACE(C.Script);
    TKxForthScript F(nullptr);
    switch (C.Kind) {
      case Overflow: EXPECT_THROW(ReviewForthRun(F, C.Script), EOverflow); break;
      case Invalid: EXPECT_THROW(ReviewForthRun(F, C.Script), EInvalidOp); break;
      case ZeroDivide: EXPECT_THROW(ReviewForthRun(F, C.Script), EZeroDivide); break;
    }
  }
  const struct {
    const char* Script;
    Double Result;
  } Finite[] = {
      {"1e154 sqr", 1e308}, {"2 0.5 ^", std::sqrt(2.0)}, {"-8 3 ^", -512}, {"0 0 ^", 1}, {"10 -400 ^", 0},
      {"2 -1 ^", 0.5},
  };
  for (const auto& C : Finite) {
    SCOPED_TRACE(C.Script);
    TKxForthScript F(nullptr);
    Variant R;
    ASSERT_NO_THROW(R = ReviewForthRun(F, C.Script));
    EXPECT_NEAR(R.AsDouble(), C.Result, std::fabs(C.Result) * 1e-12);
  }
  // An infinity the script wrote itself goes on as one.
  TKxForthScript F(nullptr);
  EXPECT_TRUE(std::isinf(ReviewForthRun(F, "inf sqr").AsDouble()));
}

// Error texts quote the script near the fault, cut to a length: the cut
// never falls inside a character, wherever the token ends.
TEST(ReviewForthCompileTest, QuotedScriptTextStaysWholeCharacters) {
  const String A = "\xC3\xA4";  // a-umlaut, two bytes
  const String Cases[] = {
      "1 nosuchword " + String(79, 'x') + A + " tail",
      "1 nosuchword " + String(78, 'x') + "\xE2\x82\xAC" + " tail",  // euro sign, three bytes
      "\"ab\"" + A + "nosuchword",
      ":x " + String(78, 'y') + A + A,
      "1 \"" + String(78, 'z') + A + A,
  };
  for (const String& S : Cases) {
    SCOPED_TRACE(S);
    TKxForthScript F(nullptr);
    String M;
    try {
      F.SetScript(S);
    } catch (EKxVekScriptError& E) {
      M = E.Message();
    }
    ASSERT_FALSE(M.empty());
    EXPECT_TRUE(ReviewForthUtf8(M)) << M;
  }
}

// A record read from a table file whose one field is not in the name="value"
// form still gives its other fields, and writing one of them changes that
// field instead of adding a second of the same name.
TEST(ReviewForthTablesTest, ADamagedFieldHidesNoOtherField) {
  TKxVekDSO T;
  T.Add("k7=id=7 name=\"Smith\" city=\"Rome\"");
  T.Add("k8=name=\"Jones\" junk city=\"Oslo\"");
  EXPECT_EQ(T.GetValue("k7", "name"), "Smith");
  EXPECT_EQ(T.GetValue("k7", "city"), "Rome");
  EXPECT_EQ(T.GetValue("k8", "city"), "Oslo");
  EXPECT_EQ(T.GetValue("k8", "name"), "Jones");
  T.SetValue("k7", "city", "Milan");
  EXPECT_EQ(T.Strings(0), "k7=id=7 name=\"Smith\" city=\"Milan\"");
  T.SetValue("k8", "zip", "0150");
  EXPECT_EQ(T.GetValue("k8", "zip"), "0150");
  EXPECT_EQ(T.GetValue("k8", "city"), "Oslo");
  // A field whose closing quote is missing ends the record as before.
  T.Add("k9=name=\"Ann city=\"Paris\"");
  EXPECT_EQ(T.GetValue("k9", "name"), "Ann city=");
}

// A loop of words that take long (tables, documents, variable files) is
// stopped by the time limit soon after it passes, not only at the 256th
// round.
TEST(ReviewForthTimeLimitTest, SlowWordsInALoopMeetTheLimit) {
  const String Dir = GetTempDirectory() + "kxforth-review-" + IntToStr(Integer(getpid()));
  std::filesystem::create_directories(Dir);
  String Xml = "<r>";
  for (int I = 0; I < 4000; ++I) Xml += "<n id=\"" + IntToStr(I) + "\">v</n>";
  SaveString(Dir + "/big.xml", Xml + "</r>");
  TKxForthScript F(nullptr);
  F.SetScriptTimeOut(0);
  String M;
  try {
    ReviewForthRun(F, "\"" + Dir + "/big.xml\" ?d.load 0 :i.set repeat \"r/n[@id = '3999']\" ?d.select drop "
                      ":i.1+ :i.get 200 = until");
  } catch (EKxVekScriptError& E) {
    M = E.Message();
  }
  std::filesystem::remove_all(Dir);
  EXPECT_EQ(M, Format(RsEScriptTimedOutAfterdSeconds, {0}));
}


// Keyed tables of many records: the first record of a key is the one found
// (the cost against fewer records: bench/BrennForthBench.cpp).
TEST(ReviewForthTablesTest, ManyRecordsByKey) {
  TKxVekDSO T;
  const Integer Count = 20000;
  for (Integer I = 0; I < Count; ++I) T.SetValue("k" + IntToStr(I), "n", IntToStr(I));
  for (Integer I = 0; I < Count; ++I) T.SetValue("K" + IntToStr(I), "m", "x");
  ASSERT_EQ(T.Count(), Count);
  EXPECT_EQ(T.Strings(Count - 1), "k19999=n=\"19999\" m=\"x\"");
  EXPECT_EQ(T.GetValue("k123", "n"), "123");
  // Lines changed from outside are seen: a record put before another of
  // the same key is the first, a deleted one is gone.
  T.Insert(0, "k5=n=\"first\"");
  EXPECT_EQ(T.GetValue("K5", "n"), "first");
  T.Delete(0);
  EXPECT_EQ(T.GetValue("k5", "n"), "5");
  T.Put(7, "other=n=\"o\"");
  EXPECT_THROW(T.GetValue("k7", "n"), EKxVekScriptError);
  EXPECT_EQ(T.GetValue("OTHER", "n"), "o");
  T.Clear();
  T.Add("a=n=\"1\"");
  T.Add("A=n=\"2\"");
  EXPECT_EQ(T.GetValue("a", "n"), "1");
  T.SetValue("new", "n", "3");
  T.Exchange(0, 1);
  EXPECT_EQ(T.GetValue("a", "n"), "2");
  EXPECT_EQ(T.GetValue("new", "n"), "3");
}

// Subroutine starts with no ";" after them: each one's skip is found (the
// cost against fewer: bench/BrennForthBench.cpp).
TEST(ReviewForthCompileTest, ManyOpenSubroutinesCompile) {
  String S;
  const Integer Count = 50000;
  for (Integer I = 0; I < Count; ++I) S += "a" + IntToStr(I) + "= ";
  TKxForthScript F(nullptr);
  F.SetScript(S + "; 7");
  EXPECT_EQ(F.Execute().AsInteger(), 7);
  // Each start skips to just after the first ";" that follows it.
  F.SetScript("s= 1 ; t= u= 3 ; 4 s + v= 5");
  EXPECT_EQ(F.Execute().AsInteger(), 5);
}

// The compiled program is read through Atom: an index past either end is
// refused with the list index error, never read beyond the program.
TEST(ReviewForthCompileTest, AtomsOutsideTheProgramAreRefused) {
  TKxForthScript F(nullptr);
  EXPECT_THROW(F.Atom(0), EListError);
  F.SetScript("1 \"a\" +");
  ASSERT_EQ(F.AtomCount(), 3);
  EXPECT_EQ(F.Atom(1)->Kind, dfoString);
  EXPECT_EQ(F.Atom(2)->Symbol, "+");
  for (Integer I : {-1, 3, 2147483647}) {
    SCOPED_TRACE(I);
    EXPECT_THROW(F.Atom(I), EListError);
  }
}

// A document's root bears its name as spelt by the word that first uses it
// in the run, not by the first word of the script text that names it.
TEST(ReviewForthXmlTest, TheRootIsNamedAtTheFirstUseInTheRun) {
  TKxForthScript F(nullptr);
  EXPECT_EQ(ReviewForthRun(F, "0 if ?DOC.astext endif \"v\" \"a\" ?Doc.set ?doc.astext").AsString(),
            "<Doc>\r\n  <a>\r\n    v\r\n  </a>\r\n</Doc>\r\n");
  EXPECT_EQ(ReviewForthRun(F, "1 if \"v\" \"a\" ?DOC.set endif ?Doc.astext").AsString(),
            "<DOC>\r\n  <a>\r\n    v\r\n  </a>\r\n</DOC>\r\n");
}

// Names of variables, subroutines, tables and documents are compared
// without regard to case as the framework's string lists compare them, for
// letters beyond A to Z too.
TEST(ReviewForthCompileTest, NonAsciiNamesIgnoreCaseLikeTheStringLists) {
  const String Lower = "gr\xC3\xB6\xC3\x9F" "e", Upper = "GR\xC3\x96\xC3\x9F" "E";  // groesse with o-umlaut and sharp s
  TStringList L;
  L.Add(Lower);
  ASSERT_EQ(L.IndexOf(Upper), 0);
  const struct {
    String Script;
    Variant Result;
  } Cases[] = {
      {"5 :" + Lower + ".set :" + Upper + ".get", 5},
      {Lower + "= 2 * ; 21 " + Upper, 42},
      {"\"v\" \"f\" \"k\" _" + Lower + ".set \"f\" \"k\" _" + Upper + ".get", "v"},
      {"\"v\" \"a\" ?" + Lower + ".set \"a\" ?" + Upper + ".get", "v"},
      {"5 :\xC3\xA4.set :a.get", Null()},  // a-umlaut is no a
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    TKxForthScript F(nullptr);
    Variant R;
    try {
      R = ReviewForthRun(F, C.Script);
    } catch (EKxVekScriptError& E) {
      R = Null();
      if (!VarIsNull(C.Result)) ADD_FAILURE() << E.Message();
    }
    EXPECT_TRUE(VarSameValue(R, C.Result)) << VarToStr(R);
    EXPECT_EQ(VarIsNull(R), VarIsNull(C.Result));
  }
}

// A handler that frees the component or takes itself off the event goes on
// running to its end with what it captured: the call keeps the handler
// alive until it returns.
TEST(ReviewForthHandlersTest, AHandlerOutlivesItsOwnRemoval) {
  const String Tag(64, 't');  // long enough to live on the heap
  for (bool Free : {true, false}) {
    for (int K = 0; K < 5; ++K) {
      SCOPED_TRACE(String(Free ? "free, " : "unassign, ") + IntToStr(K));
      auto* F = new TKxForthScript(nullptr);
      String Seen;
      auto Drop = [F, Free, K] {
        if (Free) {
          delete F;
          return;
        }
        switch (K) {
          case 0: F->OnInclude = nullptr; break;
          case 1: F->OnGetVariable = nullptr; break;
          case 2: F->OnSetVariable = nullptr; break;
          case 3: F->OnGetSystem = nullptr; break;
          default: F->OnSetSystem = nullptr; break;
        }
      };
      F->OnInclude = [Drop, Tag, &Seen](TObject*, String, String& V, bool& H, String&) {
        Drop();
        Seen = Tag;
        V = "1";
        H = true;
      };
      F->OnGetVariable = [Drop, Tag, &Seen](TObject*, String, Variant& V, bool& H, String&) {
        Drop();
        Seen = Tag;
        V = 1;
        H = true;
      };
      F->OnSetVariable = [Drop, Tag, &Seen](TObject*, String, Variant, bool& H, String&) {
        Drop();
        Seen = Tag;
        H = true;
      };
      F->OnGetSystem = [Drop, Tag, &Seen](TObject*, String, String, Variant& V, bool& H, String&) {
        Drop();
        Seen = Tag;
        V = 1;
        H = true;
      };
      F->OnSetSystem = [Drop, Tag, &Seen](TObject*, String, Variant, bool& H, String&) {
        Drop();
        Seen = Tag;
        H = true;
      };
      const char* Scripts[] = {"$$lib; 2", ">v.get 2", "1 >v.set 2", "\"?\" )s.get 2", "1 )s.set 2"};
      String Error;
      Variant R;
      try {
        F->SetScript(Scripts[K]);
        R = F->Execute();
      } catch (EKxVekScriptError& E) {
        Error = E.Message();
      }
      EXPECT_EQ(Seen, Tag);
      if (Free) {
        EXPECT_EQ(Error, RsEScriptFreedByHandler);
      } else {
        EXPECT_EQ(Error, "");
        EXPECT_EQ(R.AsInteger(), 2);
        delete F;
      }
    }
  }
}

// The published properties: defaults are not written, set values come back
// from a form file, and the script read is compiled (a script that does not
// compile fails the reading).
TEST(ReviewForthFormTest, PropertiesRoundTripThroughAFormFile) {
  auto Write = [](TKxForthScript& F) {
    auto S = std::make_unique<TMemoryStream>();
    S->WriteComponent(&F);
    S->SetPosition(0);
    return S;
  };
  auto AsText = [](TStream* S) {
    TMemoryStream T;
    ObjectBinaryToText(S, &T);
    S->SetPosition(0);
    return String(static_cast<const char*>(T.Memory()), size_t(T.Size()));
  };
  TKxForthScript Plain(nullptr);
  EXPECT_EQ(Plain.GetScriptTimeOut(), 30);
  EXPECT_FALSE(Plain.GetAllowShellExecute());
  EXPECT_FALSE(Plain.GetAllowSelectDirectory());
  auto S = Write(Plain);
  EXPECT_EQ(AsText(S.get()), "object TKxForthScript\nend\n");

  TKxForthScript A(nullptr);
  A.SetScript("1 \"\xC3\xA4 'q'\"\r\n\"2\" +");
  A.SetScriptTimeOut(7);
  A.SetAllowShellExecute(true);
  A.SetAllowSelectDirectory(true);
  S = Write(A);
  TKxForthScript B(nullptr);
  S->ReadComponent(&B);
  EXPECT_EQ(B.GetScript(), A.GetScript());
  EXPECT_EQ(B.GetScriptTimeOut(), 7);
  EXPECT_TRUE(B.GetAllowShellExecute());
  EXPECT_TRUE(B.GetAllowSelectDirectory());
  EXPECT_EQ(B.AtomCount(), 4);
  EXPECT_EQ(VarToStr(B.Execute()), "\xC3\xA4 'q'2");

  TKxForthScript Bad(nullptr);
  EXPECT_THROW(Bad.SetScript("1 nosuchword"), EKxVekScriptError);
  S = Write(Bad);
  TKxForthScript C(nullptr);
  EXPECT_THROW(S->ReadComponent(&C), Exception);
}

// A table or document save that fails part way (here: the process may
// write no file beyond 64 bytes) raises and leaves the old file as it was.
TEST(ReviewForthTablesTest, AFailedSaveKeepsTheOldFile) {
  const String Dir = GetTempDirectory() + "kxforth-review-save-" + IntToStr(Integer(getpid()));
  const String Long(100, 'v');
  const struct {
    String File, Script, Saved;
  } Cases[] = {
      {"t.txt", "\"" + Long + "\" \"f\" \"k\" _t.set _t.save", "k=f=\"" + Long + "\"\n"},
      {"d.xml", "\"" + Long + "\" \"a\" ?d.set \"" + Dir + "/d.xml\" ?d.save", "<a>\n  " + Long + "\n</a>\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    const String Path = Dir + "/" + C.File;
    SaveString(Path, "old");
    TKxForthScript F(nullptr);
    F.SetDSOBase(Dir);
    F.SetScript(C.Script);
    rlimit Old;
    getrlimit(RLIMIT_FSIZE, &Old);
    void (*OldSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    Small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &Small);
    bool Raised = false;
    try {
      F.Execute();
    } catch (Exception&) {
      Raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldSignal);
    EXPECT_TRUE(Raised);
    EXPECT_EQ(LoadString(Path), "old");
    // Written whole when it can be, in the same form as before.
    F.Execute();
    EXPECT_EQ(LoadString(Path), C.Saved);
  }
  std::filesystem::remove_all(Dir);
}

}  // namespace
