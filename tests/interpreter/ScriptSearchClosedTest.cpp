// Searches a script opens and does not close: an error that leaves the
// script (a file too big for the record's Size) or its end closes them, so
// no folder stays open; a record whose search is closed is refused by
// FindClose with a clear error, and one that never searched passes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "KxUtilsScripts.h"

namespace {
using namespace kx;
using namespace kxtest;
namespace fs = std::filesystem;

// The files the process holds open.
size_t SscOpenFiles() {
  size_t N = 0;
  for ([[maybe_unused]] const auto& E : fs::directory_iterator("/proc/self/fd")) ++N;
  return N;
}

class ScriptSearchClosed : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kxsscXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
    fs::create_directories(Root / "big");
    fs::create_directories(Root / "small");
    const int Fd = open((Root / "big" / "huge.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(ftruncate(Fd, off_t(1) << 32), 0);  // sparse: takes no room
    close(Fd);
    for (const char* N : {"a.txt", "b.txt"}) {
      const int S = open((Root / "small" / N).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(S, 0);
      close(S);
    }
  }
  void TearDown() override {
    std::error_code E;
    fs::remove_all(Root, E);
  }
  String Mask(const char* Folder) const { return "'" + (Root / Folder / "*").string() + "'"; }
  fs::path Root;
};

// The outcome of the unit's function main: its value, or the class of what
// left it.
String SscMainOutcome(TKxInterpreterProgram& P) {
  try {
    P.Compile();
    return VarToStr(P.CallFunction("main", nullptr, {}));
  } catch (const Exception& E) {
    return E.ClassName();
  }
}

TEST_F(ScriptSearchClosed, SearchesLeftOpenCloseWithTheRun) {
  struct {
    const char* Name;
    String Source;
    bool Unit;            // a unit whose function main is called
    const char* Outcome;  // the start of the run's outcome
  } const Cases[] = {
      {"an error leaves the main block",
       "var r: TSearchRec; begin FindFirst(" + Mask("big") + ", 0, r); Result := 'not here'; end", false,
       "ERangeError"},
      {"the run ends with the search open",
       "var r: TSearchRec; begin Result := IntToStr(FindFirst(" + Mask("small") + ", 0, r)); end", false, "0"},
      {"an error leaves a routine",
       "unit U; procedure Walk; var r: TSearchRec; begin FindFirst(" + Mask("big") + ", 0, r); end; "
       "function main: string; begin Walk; Result := 'not here'; end; end.",
       true, "ERangeError"},
      {"a routine ends with its search open",
       "unit U; procedure Walk; var r: TSearchRec; begin FindFirst(" + Mask("small") + ", 0, r); end; "
       "function main: string; var i: Integer; begin for i := 1 to 3 do Walk; Result := 'walked'; end; end.",
       true, "walked"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const size_t Before = SscOpenFiles();
    TKxUtilsFirstScript P;
    String Outcome;
    if (C.Unit) {
      P.SetSource(C.Source);
      Outcome = SscMainOutcome(P);
    } else {
      Outcome = P.Run(C.Source);
    }
    EXPECT_EQ(Outcome.substr(0, strlen(C.Outcome)), C.Outcome) << Outcome;
    EXPECT_EQ(SscOpenFiles(), Before) << "a folder stays open";
  }
}

// A unit's own record lives with the program: its search closes when the
// program goes.
TEST_F(ScriptSearchClosed, AUnitsRecordClosesItsSearchWithTheProgram) {
  const size_t Before = SscOpenFiles();
  {
    TKxUtilsFirstScript P;
    P.SetSource("unit U; var r: TSearchRec; function main: string; begin FindFirst(" + Mask("big") +
                ", 0, r); Result := 'not here'; end; end.");
    EXPECT_EQ(SscMainOutcome(P), "ERangeError");
  }
  EXPECT_EQ(SscOpenFiles(), Before) << "a folder stays open";
}

TEST_F(ScriptSearchClosed, AClosedSearchIsRefusedAndNoSearchPasses) {
  TKxUtilsFirstScript P;
  // A record that never searched, or whose search it closed, passes.
  EXPECT_EQ(P.Run("var r: TSearchRec; begin FindClose(r); FindFirst(" + Mask("small") +
                  ", 0, r); FindClose(r); FindClose(r); Result := 'ok'; end"),
            "ok");
  // A copy keeps the number of a search the original closed.
  const String Copy = "var r, c: TSearchRec; begin FindFirst(" + Mask("small") + ", 0, r); c := r; FindClose(r); ";
  EXPECT_EQ(P.Run(Copy + "Result := IntToStr(FindNext(c)); end"), "9");  // EBADF
  const String Refused = P.Run(Copy + "FindClose(c); Result := 'not here'; end");
  EXPECT_EQ(Refused.substr(0, 17), "EInvalidOperation") << Refused;
  EXPECT_NE(Refused.find("names no open search"), String::npos) << Refused;
  // A copy goes on with the search while the original lives.
  EXPECT_EQ(P.Run("var r, c: TSearchRec; n: Integer; begin FindFirst(" + Mask("small") +
                  ", 0, r); c := r; n := 1; while FindNext(c) = 0 do n := n + 1; FindClose(r); "
                  "Result := IntToStr(n); end"),
            "2");
}

TEST_F(ScriptSearchClosed, Var2TypeOfNullToEmptyIsEmpty) {
  TKxUtilsFirstScript P;
  EXPECT_EQ(P.Run("begin Result := IntToStr(VarType(Var2Type(Null, varEmpty))) + ' ' + "
                  "IntToStr(VarType(Var2Type(Null, 1))); end"),
            "0 1");
}

}  // namespace
