// IDs longer than the profile dataset's fields hold are refused, not cut
// (a cut ID is a different table name and is never found again).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "KxEDIDBBuffering.h"
#include "KxEDIModel.h"
#include "db/DBTables.h"

using namespace vcl;
using namespace kx;

namespace {

// Profiles guides of one segment into tables whose string fields hold 8 characters. Three cases
// put a 9-character ID in the segment, the loop or the element, and the profiler has to raise and
// leave all three tables empty. The fourth has IDs of exactly 8 characters and has to give one
// record in each table. The cases share the tables, so each begins with ClearProfile.
TEST(ReviewEDILength, IdsLongerThanTheirFieldsAreRefusedNotCut) {
  char Tmpl[] = "/tmp/kx-review-edilen-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  std::filesystem::path Dir = Tmpl;
  TDatabase Db(nullptr);
  Db.SetDatabaseName("ReviewEdiLength");
  Db.SetDirectory(Dir);
  Db.Open();
  auto Make = [&](const char* Name, std::initializer_list<std::pair<const char*, TFieldType>> Fields) {
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName("ReviewEdiLength");
    T->SetTableName(Name);
    for (const auto& [F, Type] : Fields) T->FieldDefs()->Add(F, Type, Type == ftString ? 8 : 0);
    T->CreateTable();
    T->Open();
    return T;
  };
  auto E = Make("e", {{"SegmentId", ftString}, {"ElementId", ftString}, {"ElementCount", ftInteger},
                      {"ElementType", ftString}, {"MaximumLength", ftInteger}});
  auto S = Make("s", {{"SegmentId", ftString}, {"OwnerLoopId", ftString}, {"ParentLoopId", ftString}});
  auto L = Make("l", {{"OwnerLoopId", ftString}, {"ParentLoopId", ftString}});
  struct Case {
    const char* What;
    const char* Segment;
    const char* Loop;
    const char* Element;
  } Cases[] = {
      {"segment", "SEGMENT09", "L1", "E01"},
      {"loop", "S1", "LOOP00009", "E01"},
      {"element", "S1", "L1", "ELEMENT09"},
      {"all fit", "SEGMENT8", "LOOP0008", "ELEMENT8"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TKxEDIDBSpecProfiler P(nullptr);
    P.SetElementProfiles(E.get());
    P.SetSegmentProfiles(S.get());
    P.SetLoopProfiles(L.get());
    P.ClearProfile();
    TEDIFileSpec Spec;
    Spec.AddInterchange().AddFunctionalGroup().AddTransactionSet("850").AddSegment(C.Segment, C.Loop).AddElement(
        C.Element, "AN", 3);
    bool Fits = String(C.What) == "all fit";
    // The second run shows that a refused ID is refused again, and that IDs that fit are found
    // again and add no second record.
    for (int Run = 0; Run < 2; ++Run) {
      if (Fits) {
        P.BuildProfile(&Spec);
      } else {
        EXPECT_THROW(P.BuildProfile(&Spec), EKxEDIError);
      }
    }
    EXPECT_EQ(E->RecordCount(), Fits ? 1 : 0);
    EXPECT_EQ(S->RecordCount(), Fits ? 1 : 0);
    EXPECT_EQ(L->RecordCount(), Fits ? 1 : 0);
    // A refusal must not leave the dataset in the middle of an insert.
    EXPECT_NE(E->State(), dsInsert);
  }
  // The tables have to be closed before their folder is removed.
  E.reset();
  S.reset();
  L.reset();
  std::filesystem::remove_all(Dir);
}

}  // namespace
