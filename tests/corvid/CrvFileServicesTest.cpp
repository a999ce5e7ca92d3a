// The file iterator over a temporary folder tree, the string container and
// the single-instance guard across processes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "../platform/FormTextSupport.h"
#include "CrvServicesSupport.h"
#include "KxcFileIterator.h"
#include "KxcSingleInstance.h"
#include "KxcStringContainer.h"

using namespace crvsvc;
using namespace kx;

namespace {

// Each test gets its own small tree in a temporary folder. Walk turns an iteration into plain path
// strings relative to that folder, and Sorted makes them comparable, so no expectation depends on
// where the folder lies or how the file system orders it.
struct CrvFileWalk : ::testing::Test {
  TCrvTempFolder T;
  void SetUp() override {
    // Every path below is built on this one, so an empty one has to stop the test before any
    // folder is made.
    ASSERT_FALSE(T.Path.empty());
    // top: a.TXT b.pas c.doc; sub: d.txt; sub/deep: e.Txt f.bin; empty/
    ::mkdir((T / "sub").c_str(), 0700);
    ::mkdir((T / "sub/deep").c_str(), 0700);
    ::mkdir((T / "empty").c_str(), 0700);
    // The folders must exist before this loop, since three of the names lie inside them. The
    // extension of the text files is spelled three ways on purpose: .TXT, .txt and .Txt must all
    // match one filter.
    for (const char* N : {"a.TXT", "b.pas", "c.doc", "sub/d.txt", "sub/deep/e.Txt", "sub/deep/f.bin"})
      CrvWriteFile(T / N, "x");
  }
  // Every entry of a walk as "folder-relative-to-top/name", in walk order.
  std::vector<String> Walk(const String& Exts, bool Recursive) {
    std::vector<String> R;
    TKxcFileIterator It;
    // First already stands on the first match, so IsDone is asked before anything is read and Next
    // comes last. GetPath ends in a slash; dropping the root and one more character turns
    // root/sub/ into sub/, and the name makes it sub/d.txt.
    for (It.First(T.Path + "/", Exts, faAnyFile, Recursive); !It.IsDone(); It.Next())
      R.push_back(It.GetPath().substr(T.Path.size() + 1) + It.GetCurrentItem().Name);
    return R;
  }
  static std::vector<String> Sorted(std::vector<String> V) {
    // V is a copy, so the caller's list keeps its walk order, which the recursion test still needs
    // after comparing the sorted one.
    std::sort(V.begin(), V.end());
    return V;
  }
};

TEST_F(CrvFileWalk, FiltersByExtensionInAnyCase) {
  EXPECT_EQ(Sorted(Walk(".TxT,.PAS", false)), (std::vector<String>{"a.TXT", "b.pas"}));
  EXPECT_EQ(Sorted(Walk("*", false)), (std::vector<String>{"a.TXT", "b.pas", "c.doc", "empty", "sub"}))
      << "without recursion folders are entries like the others";
  EXPECT_TRUE(Walk(".xyz", false).empty());
}

TEST_F(CrvFileWalk, RecursionReachesTwoLevelsDownAndComesBack) {
  const std::vector<String> All = Walk(".txt", true);
  // Neither sub nor deep ends in .txt, yet their files are found: in a recursive walk the filter
  // must not keep the iterator from entering a folder.
  EXPECT_EQ(Sorted(All), (std::vector<String>{"a.TXT", "sub/d.txt", "sub/deep/e.Txt"}));
  // Each folder's files come together, nested ones inside their parent's.
  const std::vector<String> Every = Walk("*", true);
  // Unlike the walk without recursion, this one lists no folders: sub, sub/deep and empty are
  // entered but not reported.
  EXPECT_EQ(Sorted(Every), (std::vector<String>{"a.TXT", "b.pas", "c.doc", "sub/d.txt", "sub/deep/e.Txt",
                                                "sub/deep/f.bin"}));
  auto At = [&](const String& N) { return std::find(Every.begin(), Every.end(), N) - Every.begin(); };
  // Either order is fine, but a distance of 1 means that no file of an outer folder came between
  // the two. If both names were missing, the distance would be 0 and the check would fail too.
  EXPECT_EQ(std::abs(At("sub/deep/e.Txt") - At("sub/deep/f.bin")), 1);
}

TEST_F(CrvFileWalk, EmptyAndMissingFoldersEndAtOnce) {
  TKxcFileIterator It;
  EXPECT_FALSE(It.First(T / "empty/", "*", faAnyFile, true));
  EXPECT_TRUE(It.IsDone());
  // Past the end there is no current item to hand out, so reading throws, while Next may still be
  // called and just answers false.
  EXPECT_THROW(It.GetCurrentItem(), EInvalidOperation);
  EXPECT_FALSE(It.Next());
  EXPECT_FALSE(It.First(T / "nowhere/", "*", faAnyFile, false));
  // An empty extension list lets nothing pass.
  It.Extensions()->Clear();
  EXPECT_FALSE(It.First(T.Path + "/", "", faAnyFile, false));
}

TEST_F(CrvFileWalk, ALinkBackUpTheTreeIsNotFollowed) {
  // The link points from sub back to the root. Following it would report a.TXT again as
  // sub/up/a.TXT and then go round without end.
  ASSERT_EQ(::symlink(T.Path.c_str(), (T / "sub/up").c_str()), 0);
  EXPECT_EQ(Sorted(Walk(".txt", true)), (std::vector<String>{"a.TXT", "sub/d.txt", "sub/deep/e.Txt"}));
}

TEST_F(CrvFileWalk, ClosingALevelGoesOnAbove) {
  TKxcFileIterator It;
  It.First(T.Path + "/", ".txt", faAnyFile, true);
  while (!It.IsDone() && It.GetCurrentItem().Name != "e.Txt") It.Next();
  // The loop must have stopped on e.Txt and not at the end of the walk, or closing the level would
  // prove nothing.
  ASSERT_FALSE(It.IsDone());
  It.FindClose(false);
  std::vector<String> Rest;
  // Rest is read without a Next first, so FindClose itself must have left e.Txt. What follows
  // depends on the folder order and may be nothing at all.
  for (; !It.IsDone(); It.Next()) Rest.push_back(It.GetCurrentItem().Name);
  EXPECT_EQ(std::count(Rest.begin(), Rest.end(), "e.Txt"), 0);
  It.FindClose(true);
  EXPECT_TRUE(It.IsDone());
}

TEST(CrvStringContainer, ReadsFireAndReadOnlyKeeps) {
  TKxcStringContainer C(nullptr);
  EXPECT_FALSE(C.GetReadOnly());
  TStringList L;
  L.SetText("one\ntwo\n");
  C.SetItems(&L);
  std::vector<Integer> Reads;
  C.OnReadItem = [&](TObject*, Integer I) { Reads.push_back(I); };
  EXPECT_EQ(C.GetStrings(1), "two");
  EXPECT_EQ(C.GetCount(), 2);
  EXPECT_THROW(C.GetStrings(5), Exception);
  // Only the successful read was reported: neither GetCount nor the read of index 5, which throws,
  // adds an entry.
  EXPECT_EQ(Reads, std::vector<Integer>{1});
  C.SetReadOnly(true);
  C.SetStrings(0, "changed");
  TStringList Other;
  Other.Add("other");
  C.SetItems(&Other);
  // Both writes were dropped without an exception, the single line as well as the whole list. The
  // same SetStrings works below once the flag is off.
  EXPECT_EQ(C.GetItems()->Text(), L.Text());
  C.SetReadOnly(false);
  C.SetStrings(0, "changed");
  EXPECT_EQ(C.GetItems()->Strings(0), "changed");
}

TEST(CrvStringContainer, ThroughAFormFile) {
  RegisterClasses({TKxcStringContainer::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("CrvContainerForm");
  auto* C = new TKxcStringContainer(F.get());
  C->SetName("Strings1");
  C->GetItems()->Add("kept");
  C->GetItems()->Add("lines");
  C->SetReadOnly(true);
  const String Text = formtext::TextOf(F.get());
  EXPECT_EQ(Text.find("Count ="), String::npos) << "the count is not stored";
  auto R = formtext::ReadForm(Text);
  auto* RC = dynamic_cast<TKxcStringContainer*>(R->FindComponent("Strings1"));
  ASSERT_NE(RC, nullptr);
  EXPECT_TRUE(RC->GetReadOnly());
  EXPECT_EQ(RC->GetItems()->Text(), C->GetItems()->Text());
  // Writing the loaded form once more must give the same text, so nothing was lost or added on the
  // way.
  EXPECT_EQ(formtext::TextOf(R.get()), Text);
}

TEST(CrvSingleInstance, ASecondStartIsRefused) {
  const String Lock = TKxcSingleInstance::LockFileName(ParamStr(0));
  EXPECT_EQ(Lock, TKxcSingleInstance::LockFileName(ParamStr(0)));
  // One program always gets the same lock name, and a path that differs by one letter gets
  // another, so different programs do not block each other.
  EXPECT_NE(Lock, TKxcSingleInstance::LockFileName(ParamStr(0) + "x"));
  EXPECT_EQ(ExtractFileName(Lock).find('/'), String::npos);
  // A first start that ends leaves its lock file; the dead process holds
  // no lock, so it blocks nobody.
  TCrvChildResult First = CrvRunChild("CrvSingleInstanceChild.*", "KX_CRV_SINGLE_CHILD", "1");
  ASSERT_EQ(First.ExitCode, 0) << First.Output << First.Error;
  ASSERT_EQ(::access(Lock.c_str(), F_OK), 0);
  {
    TKxcSingleInstance Guard(nullptr);
    EXPECT_TRUE(Guard.Holding());
    // More guards in one process are one start of the program.
    auto Another = std::make_unique<TKxcSingleInstance>(nullptr);
    EXPECT_TRUE(Another->Holding());
    // Dropping one guard must not give up the lock while Guard still lives; the child refused
    // below shows that it is still held.
    Another.reset();
    // While it runs, another start of this program shows the message and ends.
    TCrvChildResult Second = CrvRunChild("CrvSingleInstanceChild.*", "KX_CRV_SINGLE_CHILD", "1");
    // A failed test run also exits with 1, so the exit code alone is not enough and the message is
    // looked for as well.
    EXPECT_EQ(Second.ExitCode, 1) << Second.Output << Second.Error;
    EXPECT_NE(Second.Error.find(RsOneInstanceOfThisProgramIsAlreadyRu), String::npos) << Second.Error;
    EXPECT_NE(Second.Error.find(Format(RsSecondInstanceLaunchOfs, {ExtractFileName(ParamStr(0))})), String::npos);
  }
}

// Runs only as the child of the test above: a start of the program.
TEST(CrvSingleInstanceChild, StartsTheProgram) {
  // An ordinary run of all tests comes by here too; without the variable that marks the child it
  // must not take the lock.
  if (!std::getenv("KX_CRV_SINGLE_CHILD")) GTEST_SKIP() << "runs as a child of CrvSingleInstance";
  TKxcSingleInstance Guard(nullptr);
  EXPECT_TRUE(Guard.Holding());
}

}  // namespace
