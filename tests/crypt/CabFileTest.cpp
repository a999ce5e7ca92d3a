// The cabinet reader against cabinets made by gcab and read by cabextract:
// listings and extracted files agree with cabextract's, a file in a folder
// is found by its whole name, and hostile cabinets are refused before
// anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "../platform/FormTextSupport.h"
#include "KxCABFile.h"
#include "KxCryptConst.h"

using namespace vcl;
using namespace kx;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, because the iterator of a failed stream
// is already at its end; a missing file therefore fails a comparison with expected text and does
// not throw.
String CtRead(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return String(std::istreambuf_iterator<char>(In), {});
}

void CtWrite(const fs::path& P, const String& Data) {
  fs::create_directories(P.parent_path());
  std::ofstream Out(P, std::ios::binary);
  Out << Data;
}

// Returns -1 when no pipe could be opened, otherwise the raw wait status of pclose: 0 is success,
// but an exit code of 1 arrives as 256 on Linux. The output is read to its end even when the
// caller passes no Out, so the command cannot block on a full pipe.
int CtRun(const String& Cmd, String* Out = nullptr) {
  FILE* P = popen((Cmd + " 2>&1").c_str(), "r");
  if (!P) return -1;
  char Buf[4096];
  size_t N;
  String All;
  while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) All.append(Buf, N);
  if (Out) *Out = All;
  return pclose(P);
}

// Maps relative path to content, so two trees are equal when names and bytes agree. Empty
// directories leave no entry, and a missing root counts as an empty tree.
std::map<String, String> CtTree(const fs::path& Root) {
  std::map<String, String> Files;
  if (!fs::exists(Root)) return Files;
  for (const auto& E : fs::recursive_directory_iterator(Root))
    if (E.is_regular_file()) Files[fs::relative(E.path(), Root).string()] = CtRead(E.path());
  return Files;
}

// The names cabextract lists, in its order.
std::vector<String> CtPeerList(const fs::path& Cab) {
  String Out;
  CtRun("cabextract -l " + Cab.string(), &Out);
  std::vector<String> Names;
  std::istringstream Lines(Out);
  String Line;
  while (std::getline(Lines, Line)) {
    // A listing row ends in the file name after its last " | ". Rows without that separator and
    // the heading row are skipped, so a test file whose row contains "Name" would be dropped too.
    size_t Bar = Line.rfind(" | ");
    if (Bar == String::npos || Line.find("Name") != String::npos) continue;
    Names.push_back(Line.substr(Bar + 3));
  }
  return Names;
}

// Gives each test a fresh temporary directory and a reader without an owner. Make builds a cabinet
// from files it writes below Dir/src, and Patch derives a second one with a changed name.
class CabFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char Tmpl[] = "/tmp/kx-cab-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
    Cab = std::make_unique<TKxCABFile>(nullptr);
  }
  void TearDown() override {
    Cab.reset();
    fs::remove_all(Dir);
  }
  // A cabinet of the files below Dir/src (relative names, in this order).
  fs::path Make(const std::vector<std::pair<String, String>>& Files, const String& Name = "t.cab") {
    String Args;
    for (const auto& [Rel, Data] : Files) {
      CtWrite(Dir / "src" / Rel, Data);
      Args += " '" + Rel + "'";
    }
    fs::path Out = Dir / Name;
    String Log;
    // gcab runs inside Dir/src so that it is handed relative names. The names are wrapped in
    // single quotes for the shell and must not contain one themselves.
    EXPECT_EQ(CtRun("cd " + (Dir / "src").string() + " && gcab -c -z " + Out.string() + Args, &Log), 0) << Log;
    return Out;
  }
  // The cabinet with one stored name replaced by another of its length.
  fs::path Patch(const fs::path& CabFile, const String& From, const String& To) {
    String Data = CtRead(CabFile);
    // The terminating zero is part of the search, so From matches only where a stored string ends.
    // To must be as long as From: a longer one would overwrite the bytes that follow, a shorter
    // one would leave a rest of the old name.
    size_t At = Data.find(From + String(1, '\0'));
    EXPECT_NE(At, String::npos);
    Data.replace(At, To.size(), To);
    fs::path Out = Dir / "patched.cab";
    CtWrite(Out, Data);
    return Out;
  }
  fs::path Dir;
  std::unique_ptr<TKxCABFile> Cab;
};

TEST_F(CabFileTest, ListsAndExtractsAsCabextractDoes) {
  String Big;
  // A cabinet data block holds at most 32768 uncompressed bytes, so these 100000 bytes need at
  // least four blocks and the reader has to join them.
  for (int I = 0; I < 100000; ++I) Big += char('a' + I % 23);
  fs::path File = Make({{"a.txt", "hello"}, {"sub/b.txt", Big}, {"sub/deep/ü.bin", String(3000, '\x01')}});
  int Infos = 0, Listed = 0;
  Cab->OnCABInfo = [&](TObject*, const TCABInfo& I) {
    ++Infos;
    EXPECT_EQ(I.CabinetFile, "t.cab");
  };
  Cab->OnFilesListed = [&](TObject*) { ++Listed; };
  // Setting the name already reads the listing and fires both handlers, so they have to be
  // assigned before this line.
  Cab->SetFileName(File.string());
  std::vector<String> Mine;
  for (Integer I = 0; I < Cab->GetFiles()->Count(); ++I) Mine.push_back(Cab->GetFiles()->Get(I));
  EXPECT_EQ(Mine, CtPeerList(File));
  EXPECT_EQ(Mine, (std::vector<String>{"a.txt", "sub/b.txt", "sub/deep/ü.bin"}));
  EXPECT_EQ(Infos, 1);
  EXPECT_EQ(Listed, 1);

  std::vector<String> Started, Done;
  Cab->OnStartFileExtraction = [&](TObject*, const String& F, const String&) { Started.push_back(F); };
  Cab->OnFileExtracted = [&](TObject*, bool Ok, bool&, const String& Src, const String&) {
    EXPECT_TRUE(Ok);
    Done.push_back(Src);
  };
  EXPECT_TRUE(Cab->ExtractAll((Dir / "mine").string()));
  ASSERT_EQ(CtRun("cabextract -q -d " + (Dir / "peer").string() + " " + File.string()), 0);
  EXPECT_EQ(CtTree(Dir / "mine"), CtTree(Dir / "peer"));
  EXPECT_EQ(CtTree(Dir / "mine").size(), 3u);
  EXPECT_EQ(Started.size(), 3u);
  EXPECT_EQ(Done, Mine);
}

TEST_F(CabFileTest, ExtractFileFindsFilesByTheirWholeName) {
  fs::path File = Make({{"a.txt", "A"}, {"sub/b.txt", "B"}});
  Cab->SetFileName(File.string());
  struct Case {
    const char* Name;
    bool Found;
    const char* Written;
  } Cases[] = {
      {"sub/b.txt", true, "sub/b.txt"}, {"SUB\\B.TXT", true, "SUB/B.TXT"}, {"a.txt", true, "a.txt"},
      {"b.txt", false, nullptr},        {"missing", false, nullptr},
  };
  // Case and slash direction do not matter for a match, and the file is written under the name
  // asked for: SUB\B.TXT becomes SUB/B.TXT. The bare b.txt does not match sub/b.txt.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::path Out = Dir / "one";
    EXPECT_EQ(Cab->ExtractFile(C.Name, Out.string()), C.Found);
    auto Tree = CtTree(Out);
    if (C.Written) {
      ASSERT_EQ(Tree.size(), 1u);
      EXPECT_EQ(Tree.begin()->first, C.Written);
    } else {
      EXPECT_TRUE(Tree.empty());
    }
    fs::remove_all(Out);
  }
}

TEST_F(CabFileTest, HostileNamesAreRefusedBeforeAnythingIsWritten) {
  // The harmless fine.txt comes first, so an empty target later shows that the names were checked
  // before the first file was written.
  fs::path File = Make({{"fine.txt", "fine"}, {"xx/evil.txt", "evil"}, {"last.txt", "last"}});
  struct Case {
    const char* To;
  } Cases[] = {{"../evil.txt"}, {"..\\evil.txt"}, {"/x\\evil.txt"}, {"C:\\evil.txt"}, {"\\\\\\evil.txt"}};
  // Each replacement is 11 characters long, like xx\evil.txt, as Patch requires.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.To);
    fs::path Bad = Patch(File, "xx\\evil.txt", C.To);
    // The peer reads the patched cabinet too.
    String Listing;
    CtRun("cabextract -l " + Bad.string(), &Listing);
    EXPECT_NE(Listing.find("evil.txt"), String::npos) << Listing;
    Cab->SetFileName(Bad.string());
    EXPECT_EQ(Cab->GetFiles()->Count(), 3);
    // Extraction goes one level below box, so a file escaping through ".." would land in box,
    // where the tree check sees it.
    fs::create_directories(Dir / "box" / "in");
    EXPECT_THROW(Cab->ExtractAll((Dir / "box" / "in").string()), EKxArchiveError);
    EXPECT_TRUE(CtTree(Dir / "box").empty());
    EXPECT_FALSE(fs::exists(Dir / "evil.txt"));
    fs::remove_all(Dir / "box");
  }
  // A folder leading out through a link.
  fs::create_directories(Dir / "outside");
  fs::create_directories(Dir / "box");
  // The target already holds xx as a link to outside, so the unpatched xx/evil.txt would be
  // written through it.
  fs::create_directory_symlink(Dir / "outside", Dir / "box" / "xx");
  Cab->SetFileName(File.string());
  EXPECT_THROW(Cab->ExtractAll((Dir / "box").string()), EKxArchiveError);
  EXPECT_TRUE(fs::is_empty(Dir / "outside"));
}

TEST_F(CabFileTest, LimitsStopsAndUnreadableCabinets) {
  fs::path File = Make({{"one", String(5000, 'x')}, {"two", "2"}, {"three", "3"}});
  Cab->SetFileName(File.string());
  // One byte below the 5000 of the first file; the limit of exactly 5000 set afterwards lets that
  // file through.
  Cab->SetMaxFileSize(4999);
  EXPECT_THROW(Cab->ExtractAll((Dir / "lim").string()), EKxArchiveError);
  EXPECT_TRUE(CtTree(Dir / "lim").empty());
  Cab->SetMaxFileSize(5000);

  // A handler that stops after the first file.
  Cab->OnFileExtracted = [&](TObject*, bool, bool& Cont, const String&, const String&) { Cont = false; };
  // Stopping makes ExtractAll return false, but the file finished before the stop stays on disk.
  EXPECT_FALSE(Cab->ExtractAll((Dir / "stop").string()));
  EXPECT_EQ(CtTree(Dir / "stop").size(), 1u);
  Cab->OnFileExtracted = nullptr;

  // An existing file is replaced; a damaged one keeps the old file.
  CtWrite(Dir / "over" / "two", "old");
  EXPECT_TRUE(Cab->ExtractFile("two", (Dir / "over").string()));
  EXPECT_EQ(CtRead(Dir / "over" / "two"), "2");
  String Data = CtRead(File);
  Data[Data.size() - 20] ^= 0x5A;  // inside the compressed block
  CtWrite(Dir / "damaged.cab", Data);
  Cab->SetFileName((Dir / "damaged.cab").string());
  CtWrite(Dir / "dmg" / "one", "old one");
  // Damaged data is reported by the return value, not by an exception. The single entry in the
  // tree also shows that no partial file is left beside the old one.
  EXPECT_FALSE(Cab->ExtractFile("one", (Dir / "dmg").string()));
  EXPECT_EQ(CtRead(Dir / "dmg" / "one"), "old one");
  EXPECT_EQ(CtTree(Dir / "dmg").size(), 1u);

  int Listed = 0;
  Cab->OnFilesListed = [&](TObject*) { ++Listed; };
  CtWrite(Dir / "junk.cab", "this is no cabinet at all");
  // An unreadable cabinet empties the list left by the previous one and does not fire
  // OnFilesListed.
  Cab->SetFileName((Dir / "junk.cab").string());
  EXPECT_EQ(Cab->GetFiles()->Count(), 0);
  EXPECT_EQ(Listed, 0);
  EXPECT_FALSE(Cab->ExtractAll((Dir / "junk").string()));
  Cab->SetFileName((Dir / "absent.cab").string());
  EXPECT_EQ(Cab->GetFiles()->Count(), 0);
}

TEST_F(CabFileTest, PublishedPropertiesAndFormRoundTrip) {
  // The form reader creates components from their class names, so the class must be registered
  // before the form is read back.
  RegisterClasses({TKxCABFile::StaticClass()});
  for (const char* P : {"FileName", "Files", "OnCABInfo", "OnFilesListed", "OnFileExtracted",
                        "OnStartFileExtraction", "OnNeedNewCabinet", "MaxFileSize"})
    EXPECT_NE(GetPropInfo(Cab.get(), P), nullptr) << P;
  fs::path File = Make({{"a", "1"}, {"b", "2"}});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  // The form owns this component and frees it, hence no delete here.
  auto* C = new TKxCABFile(F.get());
  C->SetName("Cab1");
  C->SetFileName(File.string());
  C->SetMaxFileSize(123456);
  auto Back = formtext::ReadForm(formtext::TextOf(F.get()));
  auto* B = dynamic_cast<TKxCABFile*>(Back->FindComponent("Cab1"));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetFileName(), File.string());
  EXPECT_EQ(B->GetFiles()->Count(), 2);
  EXPECT_EQ(B->GetMaxFileSize(), 123456);
}

}  // namespace
