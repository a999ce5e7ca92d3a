// The memory dataset's GotoBookmark with a bookmark of the right size that
// names no record: "record not found", and the cursor stays where it was.
#include <cstring>
#include <memory>

#include "DataTestSupport.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"
#include "db/DBConsts.h"

using namespace kx;

namespace {

TBookmark RvMemBookmarkOfId(Integer Id) {
  TBookmark B(sizeof Id);
  std::memcpy(B.data(), &Id, sizeof Id);
  return B;
}

}  // namespace

TEST(ReviewMemoryBookmark, ABookmarkThatNamesNoRecordRaisesAndLeavesTheCursor) {
  for (const bool Linked : {false, true}) {
    TKxMemoryData M(nullptr);
    M.FieldDefs()->Add("ID", ftInteger);
    M.Open();
    for (Integer I = 1; I <= 10; ++I) M.AppendRecord({I});
    // With a link of five buffers the dataset's own cursor stands on another
    // record than the current one.
    TDataSource Source(nullptr);
    TDataLink Link;
    if (Linked) {
      Source.SetDataSet(&M);
      Link.SetBufferCount(5);
      Link.SetDataSource(&Source);
    }
    M.First();
    M.SetRecNoValue(4);
    const TBookmark Fourth = M.GetBookmark();
    M.SetRecNoValue(7);
    TBookmark Deleted = M.GetBookmark();
    M.Delete();  // now on the record of ID 8
    M.SetRecNoValue(3);
    ASSERT_EQ(M.FieldByName("ID")->AsInteger(), 3);

    struct Case {
      const char* Name;
      TBookmark Bookmark;
    };
    Integer LastId;
    {
      M.Last();
      const TBookmark B = M.GetBookmark();
      std::memcpy(&LastId, B.data(), sizeof LastId);
      M.SetRecNoValue(3);
    }
    const std::vector<Case> Cases = {
        {"of a deleted record", Deleted},
        {"past the last ID", RvMemBookmarkOfId(LastId + 5)},
        {"of no ID", RvMemBookmarkOfId(-2147483647 - 1)},
        {"shorter than a bookmark", TBookmark{1, 2}},
    };
    for (const Case& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (Linked ? ", linked" : ""));
      EXPECT_FALSE(M.BookmarkValid(C.Bookmark));
      try {
        M.GotoBookmark(C.Bookmark);
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find(SRecordNotFound), String::npos) << E.Message();
      }
      EXPECT_EQ(M.FieldByName("ID")->AsInteger(), 3);
      EXPECT_EQ(M.RecNo(), 3);
      EXPECT_EQ(M.GetState(), dsBrowse);
      // The cursor goes on from where it is.
      M.Next();
      EXPECT_EQ(M.FieldByName("ID")->AsInteger(), 4);
      M.Prior();
    }
    // A bookmark that names a record still goes there.
    M.GotoBookmark(Fourth);
    EXPECT_EQ(M.FieldByName("ID")->AsInteger(), 4);
    if (Linked) Link.SetDataSource(nullptr);
  }
}
