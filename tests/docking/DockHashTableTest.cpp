// The chained hash table of named entries: buckets by the sum of UTF-16
// code units, duplicates, removal inside a chain, resizing and emptying.
#include <gtest/gtest.h>

#include "KxDockHashTable.h"

using namespace vcl;
using namespace kx;

namespace {

int A1, A2, A3;

TEST(DockHashTable, NamesLandInTheBucketOfTheirCodeUnitSum) {
  TKxDockControlHashTable T(7, false);
  const struct {
    const char* Name;
    Integer Bucket;
  } Cases[] = {
      {"AB", 131 % 7},                           // 65 + 66
      {"", 0},
      {"\xC3\xA9", 0xE9 % 7},                    // é: one code unit
      {"\xF0\x9F\x98\x80", (0xD83D + 0xDE00) % 7},  // an emoji: a surrogate pair
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(T.HashProc(C.Name), C.Bucket);
  }
  EXPECT_EQ(T.Insert("AB", &A1), 5);
  EXPECT_EQ(T.Insert("AB", &A2), -1);
  EXPECT_EQ(T.Find("AB"), &A1);
  EXPECT_EQ(T.Find("ab"), nullptr) << "names are case-sensitive";

  TKxDockControlHashTable Strict(7, true);
  Strict.Insert("AB", &A1);
  EXPECT_THROW(Strict.Insert("AB", &A2), EKxDockError);
  EXPECT_EQ(Strict.Count(), 1);
  EXPECT_THROW(TKxDockControlHashTable(0, false), EKxDockError);
}

TEST(DockHashTable, RemovingFromAChainKeepsTheOthersReachable) {
  // "AB", "BA" and "@C" share a bucket (sum 131).
  TKxDockControlHashTable T(7, false);
  T.Insert("AB", &A1);
  T.Insert("BA", &A2);
  T.Insert("@C", &A3);
  for (const char* Gone : {"BA", "AB", "@C"}) {
    T.Remove(Gone);
    EXPECT_FALSE(T.IsIn(Gone));
  }
  EXPECT_EQ(T.Count(), 0);
  T.Remove("missing");
  T.Insert("AB", &A1);
  EXPECT_EQ(T.Find("AB"), &A1);
}

TEST(DockHashTable, ResizingAndEmptyingKeepTheTableUsable) {
  TKxDockControlHashTable T(7, false);
  T.Insert("AB", &A1);
  T.Insert("Tool", &A2);
  T.SetTableSize(13);
  EXPECT_EQ(T.TableSize(), 13);
  EXPECT_EQ(T.Find("AB"), &A1);
  EXPECT_EQ(T.Find("Tool"), &A2);
  EXPECT_EQ(T.Insert("AB", &A3), -1);
  T.MakeEmpty();
  EXPECT_EQ(T.Count(), 0);
  EXPECT_EQ(T.Insert("AB", &A3), 131 % 13);
  EXPECT_EQ(T.Find("AB"), &A3);
  T.DeleteListIndex(131 % 13);
  EXPECT_FALSE(T.IsIn("AB"));
  EXPECT_THROW(T.DeleteListIndex(13), EKxDockError);
  EXPECT_THROW(T.SetTableSize(0), EKxDockError);
}

}  // namespace
