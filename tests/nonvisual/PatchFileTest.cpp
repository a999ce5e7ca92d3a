// The patch file: applying difference lists, making them, and refusing a
// patch that does not fit before anything is written.
#include <filesystem>

#include "KxPatchFile.h"
#include "NonVisualUtilSupport.h"

using namespace kx;
using namespace nvutiltest;

namespace {

class PatchFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    P.reset(new TKxPatchFile(nullptr));
    Start = Dir.Path("start.bin");
    End = Dir.Path("end.bin");
  }
  // A list with the given sizes and entries (no check line).
  void List(const String& StartSize, const String& EndSize, std::initializer_list<String> Entries) {
    TStrings* D = P->GetDifferences();
    D->Clear();
    D->AddStrings({"title", "", StartSize, EndSize});
    for (const String& E : Entries) D->Add(E);
  }
  NvTempDir Dir;
  std::unique_ptr<TKxPatchFile> P;
  String Start, End;
};

}  // namespace

TEST_F(PatchFileTest, EntriesReplaceAppendAndCopyFromTheStartFile) {
  NvWriteFile(Start, "abcdef");
  P->SetStartFile(Start);
  // Replace, replace, append: a b x d y f z.
  List("6", "7", {"3|x", "2|y", "z"});
  ASSERT_TRUE(P->Patch("")) << P->LastError();
  EXPECT_EQ(NvReadFile(Start), "abxdyfz") << "ChangeInFile writes over the start file";

  // A copy-up-to entry after the last replacement copies the rest; the
  // result goes to EndFile when ChangeInFile is off.
  NvWriteFile(Start, "abcdef");
  P->SetChangeInFile(false);
  P->SetEndFile(End);
  List("6", "6", {"2|Q", "CPY%6"});
  ASSERT_TRUE(P->Patch(""));
  EXPECT_EQ(NvReadFile(End), "aQcdef");
  EXPECT_EQ(NvReadFile(Start), "abcdef");
}

TEST_F(PatchFileTest, BytesAreXorCodedWithThePasswordInTurn) {
  NvWriteFile(Start, "abcdef");
  P->SetStartFile(Start);
  const String Key = "k";
  List("6", "7", {"3|" + String(1, Char('x' ^ 'k')), "2|" + String(1, Char('y' ^ 'k')), String(1, Char('z' ^ 'k'))});
  ASSERT_TRUE(P->Patch(Key));
  EXPECT_EQ(NvReadFile(Start), "abxdyfz");
}

TEST_F(PatchFileTest, MadeDifferencesTurnTheOldFileIntoTheNewOne) {
  const String Old = Dir.Path("old.bin"), New = Dir.Path("new.bin");
  const struct {
    String Old, New;
  } Cases[] = {{"hello world", "jello wOrld"},          // same length
               {"short", "shorter and longer"},         // grows
               {"a longer text here", "a lon"},         // shrinks
               {String("\0\r\n\x7f", 4), String("\n\r\0\x80\x01", 5)}};  // bytes that are line ends
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.New);
    NvWriteFile(Old, C.Old);
    NvWriteFile(New, C.New);
    TKxPatchFile::MakeDifferences(Old, New, "secret", P->GetDifferences());
    NvWriteFile(Start, C.Old);
    P->SetStartFile(Start);
    EXPECT_TRUE(P->IsPatchable(Start));
    ASSERT_TRUE(P->Patch("secret")) << P->LastError();
    EXPECT_EQ(NvReadFile(Start), C.New);
    EXPECT_TRUE(P->IsPatched(Start));
  }
}

TEST_F(PatchFileTest, APatchThatDoesNotFitWritesNothing) {
  const String Old = Dir.Path("old.bin"), New = Dir.Path("new.bin");
  NvWriteFile(Old, "version one of the file");
  NvWriteFile(New, "version TWO of the file!");
  TKxPatchFile::MakeDifferences(Old, New, "pw", P->GetDifferences());
  P->SetStartFile(Start);

  // A wrong password is caught by the result's check value: the start file
  // (written over by default) stays as it was.
  NvWriteFile(Start, "version one of the file");
  EXPECT_FALSE(P->Patch("wrong"));
  EXPECT_NE(P->LastError().find("check value"), String::npos) << P->LastError();
  EXPECT_EQ(NvReadFile(Start), "version one of the file");

  // Another file of the same size fails the start file's check value.
  NvWriteFile(Start, "VERSION ONE OF THE FILE");
  EXPECT_FALSE(P->Patch("pw"));
  EXPECT_EQ(NvReadFile(Start), "VERSION ONE OF THE FILE");

  // Another size: refused, also by IsPatchable.
  NvWriteFile(Start, "version one");
  EXPECT_FALSE(P->IsPatchable(Start));
  EXPECT_FALSE(P->Patch("pw"));
  EXPECT_EQ(NvReadFile(Start), "version one");

  // Without a check line the result's size (line 3) still has to match.
  NvWriteFile(Start, "abcdef");
  List("6", "9", {"3|x"});
  EXPECT_FALSE(P->Patch(""));
  EXPECT_EQ(NvReadFile(Start), "abcdef");
  // An entry reaching past the end of the start file.
  List("6", "6", {"9|x"});
  EXPECT_FALSE(P->Patch(""));
  EXPECT_EQ(NvReadFile(Start), "abcdef");
  // Nothing but the files of the test is left in the folder.
  Integer Files = 0;
  for (const auto& E : std::filesystem::directory_iterator(Dir.Dir)) Files += E.is_regular_file();
  EXPECT_EQ(Files, 3);
}

TEST_F(PatchFileTest, SizesTellPatchableFromPatched) {
  NvWriteFile(Start, "abcdef");
  List("6", "7", {});
  EXPECT_TRUE(P->IsPatchable(Start));
  EXPECT_FALSE(P->IsPatched(Start));
  List("6", "6", {});
  EXPECT_TRUE(P->IsPatched(Start));
  EXPECT_FALSE(P->IsPatchable(Dir.Path("missing")));
  List("x", "6", {});
  EXPECT_THROW(P->IsPatchable(Start), EConvertError);
  P->GetDifferences()->Clear();
  P->SetStartFile(Start);
  EXPECT_FALSE(P->Patch(""));
}
