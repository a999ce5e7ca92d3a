// Handlers that free the component they were called by, change its settings
// in the middle of a run or ask for a stop at an unusual moment; a cabinet
// whose files cannot all be created.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "KxCABFile.h"
#include "KxCryptConst.h"
#include "KxGenetic.h"
#include "KxZlibMultiple.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;
namespace fs = std::filesystem;

namespace {

// Drives the archive, cabinet and genetic components with event handlers that delete them, change
// them or ask for a stop while they are working. RhFolder gives each file test its own temporary
// folder and builds cabinets with gcab, some of which are then altered byte by byte. The tables
// pair a handler with the moment it acts, and the loops check both how the run ends and what is
// left on disk or in the population.
String RhRead(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return String(std::istreambuf_iterator<char>(In), {});
}

// Creates missing parent folders first and replaces whatever the file held before.
void RhWrite(const fs::path& P, const String& Data) {
  fs::create_directories(P.parent_path());
  std::ofstream Out(P, std::ios::binary);
  Out << Data;
}

class RhFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into the array, so this cannot be a pointer to a literal.
    char Tmpl[] = "/tmp/kx-review-crypt-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
  }
  void TearDown() override { fs::remove_all(Dir); }
  // A cabinet made by gcab of the files below Dir/src.
  fs::path Cabinet(const std::vector<std::pair<String, String>>& Files) {
    String Args;
    for (const auto& [Rel, Data] : Files) {
      RhWrite(Dir / "src" / Rel, Data);
      Args += " '" + Rel + "'";
    }
    // The output is always t.cab, so a test that needs two cabinets has to rename the first before
    // asking for the second.
    fs::path Out = Dir / "t.cab";
    // gcab runs inside src so that the names are stored relative to it, in the order of Files. The
    // tests rely on that order.
    EXPECT_EQ(system(("cd " + (Dir / "src").string() + " && gcab -c -z " + Out.string() + Args).c_str()), 0);
    return Out;
  }
  fs::path Dir;
};

using ReviewArchive = RhFolder;
using ReviewCabinet = RhFolder;

TEST_F(ReviewArchive, AHandlerThatFreesTheComponentEndsTheRunWithAbort) {
  RhWrite(Dir / "src" / "a", String(200000, 'a'));
  RhWrite(Dir / "src" / "b", "b");
  String Packed;
  {
    // The archive for the unpacking cases comes from a separate component without handlers.
    TKxZlibMultiple Z(nullptr);
    std::unique_ptr<TMemoryStream> S(Z.CompressDirectory((Dir / "src").string(), false));
    Packed.assign(static_cast<const char*>(S->Memory()), size_t(S->Size()));
  }
  struct Case {
    const char* What;
    bool Packing;
    // The pointer is passed by reference and the handler captures that reference, so the delete
    // hits the loop's current component from inside its own call.
    std::function<void(TKxZlibMultiple*&)> Hook;
  } Cases[] = {
      {"OnCompressingFile", true,
       [](TKxZlibMultiple*& Z) { Z->OnCompressingFile = [&Z](TObject*, const String&) { delete Z; }; }},
      {"OnCompressedFile", true,
       [](TKxZlibMultiple*& Z) { Z->OnCompressedFile = [&Z](TObject*, const String&) { delete Z; }; }},
      {"OnProgress while packing", true,
       [](TKxZlibMultiple*& Z) { Z->OnProgress = [&Z](TObject*, Int64, Int64) { delete Z; }; }},
      {"OnDecompressingFile", false,
       [](TKxZlibMultiple*& Z) { Z->OnDecompressingFile = [&Z](TObject*, const String&, bool&) { delete Z; }; }},
      {"OnProgress while unpacking", false,
       [](TKxZlibMultiple*& Z) { Z->OnProgress = [&Z](TObject*, Int64, Int64) { delete Z; }; }},
      {"OnDecompressedFile", false,
       [](TKxZlibMultiple*& Z) { Z->OnDecompressedFile = [&Z](TObject*, const String&, Int64) { delete Z; }; }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // A plain pointer, because the handler does the deleting. Nothing may touch or free Z after
    // the call; an owning pointer would free it twice.
    auto* Z = new TKxZlibMultiple(nullptr);
    C.Hook(Z);
    if (C.Packing) {
      EXPECT_THROW(Z->CompressDirectory((Dir / "src").string(), false, (Dir / "new.kxz").string()), EAbort);
      // The aborted run must not leave a partly written archive under the target name.
      EXPECT_FALSE(fs::exists(Dir / "new.kxz"));
    } else {
      TStringStream S(Packed);
      EXPECT_THROW(Z->DecompressStream(&S, (Dir / "out").string(), true, true), EAbort);
      fs::remove_all(Dir / "out");
    }
  }
}

// Empty files have no data to work through, so the stop has to be noticed without any block being
// read.
TEST_F(ReviewArchive, AStopAskedForWhileEmptyFilesArePackedEndsTheRun) {
  RhWrite(Dir / "src" / "a", "");
  RhWrite(Dir / "src" / "b", "");
  TKxZlibMultiple Z(nullptr);
  Z.OnCompressingFile = [&](TObject*, const String&) { Z.StopCompression(); };
  RhWrite(Dir / "old.kxz", "old");
  EXPECT_THROW(Z.CompressDirectory((Dir / "src").string(), false, (Dir / "old.kxz").string()), EAbort);
  EXPECT_EQ(RhRead(Dir / "old.kxz"), "old");
  // The stop was used up by the run it ended.
  Z.OnCompressingFile = nullptr;
  // The same component packs again without a reset, and both files must be in the archive that
  // replaces the old one.
  Z.CompressDirectory((Dir / "src").string(), false, (Dir / "old.kxz").string());
  TStringList L;
  Z.ListStoredFiles((Dir / "old.kxz").string(), &L);
  EXPECT_EQ(L.Count(), 2);
}

TEST_F(ReviewCabinet, AHandlerThatFreesTheComponentStopsTheWork) {
  fs::path File = Cabinet({{"a", "aaa"}, {"b", "bbb"}});
  struct Case {
    const char* What;
    std::function<void(TKxCABFile*&)> Hook;
    bool Lists;  // freed while listing, else while extracting
  } Cases[] = {
      {"OnCABInfo", [](TKxCABFile*& C) { C->OnCABInfo = [&C](TObject*, const TCABInfo&) { delete C; }; }, true},
      {"OnFilesListed", [](TKxCABFile*& C) { C->OnFilesListed = [&C](TObject*) { delete C; }; }, true},
      {"OnStartFileExtraction",
       [](TKxCABFile*& C) {
         C->OnStartFileExtraction = [&C](TObject*, const String&, const String&) { delete C; };
       },
       false},
      {"OnFileExtracted",
       [](TKxCABFile*& C) {
         C->OnFileExtracted = [&C](TObject*, bool, bool&, const String&, const String&) { delete C; };
       },
       false},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.What);
    auto* C = new TKxCABFile(nullptr);
    // Setting the file name is what lists the cabinet. Handlers for listing events are therefore
    // attached before it and those for extraction events after it, so that each fires in the phase
    // meant.
    if (K.Lists) {
      K.Hook(C);
      C->SetFileName(File.string());
    } else {
      C->SetFileName(File.string());
      K.Hook(C);
      // Unlike the archive component, which raises EAbort, the cabinet reports the loss of its
      // component by returning false. File b comes second and must not appear.
      EXPECT_FALSE(C->ExtractAll((Dir / "out").string()));
      EXPECT_FALSE(fs::exists(Dir / "out" / "b"));
      fs::remove_all(Dir / "out");
    }
  }
}

TEST_F(ReviewCabinet, AFileThatCannotBeCreatedIsReportedAndTheOthersStillCome) {
  // "a" and "x/b" become "a" and "a/b": the folder a cannot be made where
  // the file a already is.
  fs::path File = Cabinet({{"a", "first"}, {"x/b", "second"}, {"c", "third"}});
  String Data = RhRead(File);
  // The cabinet holds the path with a backslash and a terminating zero; searching for all four
  // bytes avoids a chance match in the data.
  size_t At = Data.find(String("x\\b") + '\0');
  ASSERT_NE(At, String::npos);
  // One byte replaces one byte, so no offset in the cabinet moves.
  Data[At] = 'a';
  RhWrite(File, Data);
  TKxCABFile C(nullptr);
  C.SetFileName(File.string());
  ASSERT_EQ(C.GetFiles()->GetTextStr(), "a\na/b\nc\n");
  std::vector<String> Reported;
  C.OnFileExtracted = [&](TObject*, bool Ok, bool&, const String& Source, const String&) {
    Reported.push_back(Source + (Ok ? " ok" : " failed"));
  };
  // One failed file makes the whole result false, yet c, which comes after it, is still extracted.
  EXPECT_FALSE(C.ExtractAll((Dir / "out").string()));
  EXPECT_EQ(Reported, (std::vector<String>{"a ok", "a/b failed", "c ok"}));
  EXPECT_EQ(RhRead(Dir / "out" / "a"), "first");
  EXPECT_EQ(RhRead(Dir / "out" / "c"), "third");
}

TEST_F(ReviewCabinet, ACabinetAnnouncingANextOneExtractsItsWholeFilesAlone) {
  // Two cabinets made by gcab; the first one's header is then made to name
  // the second as its successor, as the first cabinet of a set does, while
  // none of its files continues there.
  Cabinet({{"one", "first"}});
  fs::rename(Dir / "t.cab", Dir / "first.cab");
  fs::remove_all(Dir / "src");
  Cabinet({{"two", "second"}});
  fs::rename(Dir / "t.cab", Dir / "next.cab");
  String Data = RhRead(Dir / "first.cab");
  // Cabinet fields are little-endian. The cast to Byte keeps values above 127 from being
  // sign-extended.
  auto U16 = [&](size_t At) { return unsigned(Byte(Data[At])) | unsigned(Byte(Data[At + 1])) << 8; };
  auto Put32 = [&](size_t At, uint32_t V) {
    for (int I = 0; I < 4; ++I) Data[At + I] = char((V >> (8 * I)) & 0xFF);
  };
  auto U32 = [&](size_t At) { return uint32_t(U16(At)) | uint32_t(U16(At + 2)) << 16; };
  ASSERT_EQ(U16(30), 0u);  // no flags, no reserved space
  // 9 + 7 = 16 bytes, both terminating zeros included. Every offset stored in the header has to
  // grow by this much.
  const String Names = String("next.cab") + '\0' + "disk 2" + '\0';
  Data[30] = 2;  // a next cabinet follows
  // The total size is at 8 and the offset of the file entries at 16; the loop below moves the data
  // offset of each folder entry, which start at 36 and take 8 bytes each. With one folder the file
  // entries move from 44 to 60. All this happens before the insertion, while the fields are still
  // at their old places.
  Put32(8, U32(8) + uint32_t(Names.size()));
  Put32(16, U32(16) + uint32_t(Names.size()));
  for (unsigned F = 0; F < U16(26); ++F) Put32(36 + 8 * F, U32(36 + 8 * F) + uint32_t(Names.size()));
  Data.insert(36, Names);
  RhWrite(Dir / "first.cab", Data);

  TKxCABFile C(nullptr);
  C.SetFileName((Dir / "first.cab").string());
  ASSERT_EQ(C.GetFiles()->GetTextStr(), "one\n");
  int Asked = 0;
  // No OnNeedNewCabinet handler is set yet, so this extraction has to manage without the second
  // cabinet.
  EXPECT_TRUE(C.ExtractFile("one", (Dir / "single").string()));
  EXPECT_EQ(RhRead(Dir / "single" / "one"), "first");
  C.OnNeedNewCabinet = [&](TObject*, bool&, const TCABInfo&, String& NewPath) {
    ++Asked;
    NewPath = (Dir / "next.cab").string();
  };
  EXPECT_TRUE(C.ExtractAll((Dir / "all").string()));
  // The handler could supply the next cabinet but must not be asked, because no file continues
  // there.
  EXPECT_EQ(Asked, 0);
  EXPECT_EQ(RhRead(Dir / "all" / "one"), "first");
  EXPECT_FALSE(fs::exists(Dir / "all" / "two"));
}

TEST(ReviewGenetic, AFitnessHandlerThatChangesOrFreesTheComponentIsSurvived) {
  struct Case {
    const char* What;
    bool Breeding;  // during NextGeneration, else during NewGeneration
    std::function<void(TKxGenetic*&)> Act;
    Integer Population;  // members left afterwards; -1 when the component is gone
  } Cases[] = {
      {"larger members while breeding", true, [](TKxGenetic*& G) { G->SetMemberSize(64); }, 0},
      {"fewer members while breeding", true, [](TKxGenetic*& G) { G->SetCount(3); }, 0},
      {"more members while breeding", true, [](TKxGenetic*& G) { G->SetCount(30); }, 0},
      {"a new generation while breeding", true, [](TKxGenetic*& G) { G->NewGeneration(); }, 10},
      {"freed while breeding", true, [](TKxGenetic*& G) { delete G; }, -1},
      {"larger members while creating", false, [](TKxGenetic*& G) { G->SetMemberSize(64); }, 0},
      {"freed while creating", false, [](TKxGenetic*& G) { delete G; }, -1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    auto* G = new TKxGenetic(nullptr);
    // Armed keeps the handler harmless during the preparing NewGeneration. Done lets it act only
    // once; otherwise the row that calls NewGeneration from the handler would call itself again at
    // index 4 without end.
    bool Armed = false, Done = false;
    G->OnTestMember = [&](TObject*, Integer Index, Byte* M) -> Byte {
      // Index 4 of ten members lies in the middle of a generation, with some members tested and
      // others still to come.
      if (Armed && !Done && Index == 4) {
        Done = true;
        C.Act(G);
      }
      // M is read after the component may have been resized or deleted, so the member's memory has
      // to stay valid until the handler returns. Setting the lowest bit keeps the fitness above
      // zero.
      return Byte(M[0] | 1);
    };
    if (C.Breeding) G->NewGeneration();
    Armed = true;
    if (C.Breeding)
      G->NextGeneration();
    else
      G->NewGeneration();
    EXPECT_TRUE(Done);
    // The component is gone, so there is nothing left to check or to delete.
    if (C.Population < 0) continue;
    // Changing the size or the count drops the population, hence 0. A nested NewGeneration leaves
    // its own ten members, which the interrupted breeding must not overwrite or add to.
    EXPECT_EQ(G->PopulationCount(), C.Population);
    for (Integer I = 0; I < G->PopulationCount(); ++I) EXPECT_NE(G->GetMember(I), nullptr);
    // The component breeds on from what it was left with.
    G->NewGeneration();
    G->NextGeneration();
    EXPECT_EQ(G->PopulationCount(), G->GetCount());
    delete G;
  }
}

TEST(ReviewGenetic, NewGenerationWithoutAFitnessHandlerKeepsThePopulation) {
  TKxGenetic G(nullptr);
  G.OnTestMember = [](TObject*, Integer, Byte* M) -> Byte { return M[0]; };
  G.NewGeneration();
  G.NextGeneration();
  // The last of the default ten members, at the default size of 4 bytes.
  String Before(reinterpret_cast<const char*>(G.GetMember(9)), 4);
  G.OnTestMember = nullptr;
  EXPECT_THROW(G.NewGeneration(), EQuillException);
  ASSERT_EQ(G.PopulationCount(), 10);
  // The failed call must not reset the generation counter either.
  EXPECT_EQ(G.Generation(), 1);
  EXPECT_EQ(String(reinterpret_cast<const char*>(G.GetMember(9)), 4), Before);
}

}  // namespace
