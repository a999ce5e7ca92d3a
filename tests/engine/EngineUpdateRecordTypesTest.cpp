// The records a dataset with cached updates shows are the modified,
// inserted and unmodified ones; another choice is refused, not ignored.
#include <gtest/gtest.h>

#include "db/DBTables.h"

namespace engtest {
using namespace vcl;
namespace {

TEST(EngineUpdateRecordTypes, OnlyTheChoiceShownIsTaken) {
  TTable T(nullptr);
  const TUpdateRecordTypes Shown{rtModified, rtInserted, rtUnmodified};
  EXPECT_EQ(T.UpdateRecordTypes(), Shown);
  T.SetUpdateRecordTypes(Shown);
  for (const TUpdateRecordTypes& Other :
       {TUpdateRecordTypes{rtModified, rtInserted, rtDeleted, rtUnmodified}, TUpdateRecordTypes{rtDeleted},
        TUpdateRecordTypes{rtModified, rtInserted}, TUpdateRecordTypes{}}) {
    try {
      T.SetUpdateRecordTypes(Other);
      ADD_FAILURE() << "a choice the engine cannot show was taken";
    } catch (const EDBEngineError& E) {
      EXPECT_EQ(E.ErrorCount() > 0 ? E.Errors(0)->ErrorCode() : 0, 12289);
    }
    EXPECT_EQ(T.UpdateRecordTypes(), Shown);
  }
}

}  // namespace
}  // namespace engtest
