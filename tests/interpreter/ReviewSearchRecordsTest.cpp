// Script search records kept in places other than a plain variable (array
// elements, a field of another record, a routine's var parameter, a
// function's result the caller keeps) close their searches when the last
// record carrying them goes; a record made from a native search result
// frees its text with it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "KxInterpreter_SysUtils.h"
#include "KxUtilsScripts.h"

namespace {
using namespace kx;
using namespace kxtest;
namespace fs = std::filesystem;

// Counts the entries of /proc/self/fd, so it works only where Linux's proc file system is mounted.
// The iterator's own descriptor is open while it lists the folder and is counted too; as that
// happens on each call, it cancels out when two counts are compared.
size_t RsrOpenFiles() {
  size_t N = 0;
  for ([[maybe_unused]] const auto& E : fs::directory_iterator("/proc/self/fd")) ++N;
  return N;
}

class ReviewSearchRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X's in place;
    // Root is then built from the changed text.
    char Tmpl[] = "/tmp/kxrsrXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
    for (const char* N : {"a.txt", "b.txt", "c.txt"}) {
      const int S = open((Root / N).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(S, 0);
      close(S);
    }
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code E;
    fs::remove_all(Root, E);
  }
  // Gives the mask with its script quotes, ready to be spliced into a source as a string literal.
  // An apostrophe in the path would end that literal early.
  String Mask() const { return "'" + (Root / "*").string() + "'"; }
  fs::path Root;
};

TEST_F(ReviewSearchRecords, SearchesInOtherPlacesCloseWithTheirRecord) {
  const String M = Mask();
  // Outcome is the start of the expected text, not all of it, so the error case can name the class
  // alone. In the case expecting 3, FindFirst takes one of the three files, n starts at 1, and two
  // successful FindNext calls bring it to 3.
  struct {
    const char* Name;
    String Source;
    const char* Outcome;
  } const Cases[] = {
      {"elements of a static array",
       "var a: array[0..1] of TSearchRec; begin Result := IntToStr(FindFirst(" + M + ", 0, a[0]) + FindFirst(" + M +
           ", 0, a[1])); end",
       "0"},
      {"elements of a dynamic array",
       "var a: array of TSearchRec; begin SetLength(a, 2); Result := IntToStr(FindFirst(" + M +
           ", 0, a[1])); SetLength(a, 0); end",
       "0"},
      {"a field of another record",
       "unit U; type TW = record s: TSearchRec; n: Integer; end; function main: string; var w: TW; "
       "begin Result := IntToStr(FindFirst(" + M + ", 0, w.s)); end; end.",
       "0"},
      {"a routine's var parameter, searched three times",
       "unit U; function Look(var r: TSearchRec): Integer; begin Result := FindFirst(" + M + ", 0, r); end; "
       "function main: string; var r: TSearchRec; i: Integer; begin for i := 1 to 3 do Look(r); "
       "Result := 'ok'; end; end.",
       "ok"},
      {"a FindFirst that fails leaves the record without a search",
       "var r: TSearchRec; n: Integer; begin n := FindFirst('" + (Root / "missing" / "*").string() +
           "', 0, r); if n <> 0 then Result := 'failed ' + IntToStr(r.FindHandle) else Result := 'found'; "
           "FindClose(r); end",
       "failed 0"},
      {"a search begun in a function whose result the caller walks and closes",
       "unit U; function Start: TSearchRec; begin FindFirst(" + M + ", 0, Result); end; "
       "function main: string; var r: TSearchRec; n: Integer; begin r := Start; n := 1; "
       "while FindNext(r) = 0 do n := n + 1; FindClose(r); Result := IntToStr(n); end; end.",
       "3"},
      {"a function's search taken by the caller and left open",
       "unit U; function Start: TSearchRec; begin FindFirst(" + M + ", 0, Result); end; "
       "function main: string; var r, c: TSearchRec; begin r := Start; c := r; Result := 'ok'; end; end.",
       "ok"},
      {"two searches on one record, a loop left by an error",
       "var r: TSearchRec; i: Integer; begin FindFirst(" + M + ", 0, r); FindFirst(" + M +
           ", 0, r); i := 0; while FindNext(r) = 0 do begin i := i + 1; if i = 1 then raise Exception.Create('stop'); end; "
           "Result := 'not here'; end",
       "Exception"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Taken before the script object exists, so whatever its run opens and leaves open shows up as
    // a difference.
    const size_t Before = RsrOpenFiles();
    {
      // Lives in an inner block: the script object and the variables it still holds are gone
      // before the second count.
      TKxUtilsFirstScript P;
      String Outcome;
      // A source starting with "unit " is compiled and its main called; the others are bare bodies
      // handed to Run.
      if (C.Source.substr(0, 5) == "unit ") {
        P.SetSource(C.Source);
        try {
          P.Compile();
          Outcome = VarToStr(P.CallFunction("main", nullptr, {}));
        } catch (const Exception& E) {
          // An error becomes text rather than leaving the test, so the descriptor count below is
          // still checked.
          Outcome = E.ClassName() + ": " + E.Message();
        }
      } else {
        Outcome = P.Run(C.Source);
      }
      EXPECT_EQ(Outcome.substr(0, strlen(C.Outcome)), C.Outcome) << Outcome;
    }
    EXPECT_EQ(RsrOpenFiles(), Before) << "a folder stays open";
  }
}

// A record filled from a native search result holds the entry's name; it is
// freed with the value (the leak checker reports a name left behind).
TEST_F(ReviewSearchRecords, ARecordFromANativeResultFreesItsName) {
  TSearchRec F;
  // 204 characters, long enough that the text normally needs its own heap block, which a leak
  // checker can see.
  F.Name = String(200, 'n') + ".txt";
  F.Size = 12;
  F.Attr = 0;
  F.Time = 0;
  // Declared outside the block so it outlives V: the checks at the end read Back after the variant
  // is destroyed, so its name must not depend on V's storage.
  TSearchRec Back;
  {
    const Variant V = KxInterpreter_SysUtils::SearchRec2Var(F);
    KxInterpreter_SysUtils::Var2SearchRec(V, Back);
  }
  EXPECT_EQ(Back.Name, F.Name);
  EXPECT_EQ(Back.Size, 12);
}

}  // namespace
