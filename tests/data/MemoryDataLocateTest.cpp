// Locate and Lookup of the memory dataset on its stored values, halving
// through a table sorted on the located field, against the general search
// (a descendant takes it) over the same records: the same record must be
// found from the same place whatever the keys, the options, the sort, and
// edits made since the sort. Then texts holding a NUL character.
#include <memory>

#include "DataTestSupport.h"
#include "KxDBUtils.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"

using namespace kx;

namespace {

// Takes the general search and sort (those of any dataset).
class TPlainMemoryData : public TKxMemoryData {
 public:
  using TKxMemoryData::TKxMemoryData;
};

struct TRow {
  Variant Name, Code;
};

template <class T>
std::unique_ptr<TKxMemoryData> Make(const std::vector<TRow>& Rows) {
  auto D = std::make_unique<T>(nullptr);
  D->FieldDefs()->Add("ID", ftInteger);
  D->FieldDefs()->Add("Name", ftString, 12);
  D->FieldDefs()->Add("Code", ftSmallint);
  D->Open();
  Integer Id = 0;
  for (const TRow& R : Rows) D->AppendRecord({++Id, R.Name, R.Code});
  return D;
}

const std::vector<TRow> AsciiRows = {
    {"beta", 3},   {"Alpha", 1}, {Null(), 2},  {"BETA", Null()}, {"", 3},    {"alpine", 7}, {"Al", 1},
    {"Beta", 2},   {"gamma", 5}, {"ALPHA", 3}, {Null(), Null()},  {"bet", 4}, {"zeta", -2},  {"alpha", 1},
    {"Gamma", 9},  {"b", 3},     {"", 0},      {"Zeta", 6},       {"al", 2},  {"GAMMA", 5},
};
const std::vector<TRow> WorldRows = {
    {"Émile", 1}, {"émile", 2}, {"straße", 3}, {"STRASSE", 4}, {Null(), 5}, {"Ölfass", 6},
    {"öl", 7},    {"", 8},      {"ÉMILE", 9},  {"Emile", 1},   {"Ö", 2},
};

struct TKey {
  const char* Fields;
  Variant Key;
  TLocateOptions Options;
};

const std::vector<TKey> Keys = {
    {"Name", "beta", {}},
    {"Name", "BETA", {loCaseInsensitive}},
    {"Name", "Beta", {}},
    {"Name", "be", {loPartialKey}},
    {"Name", "BE", {loPartialKey, loCaseInsensitive}},
    {"Name", "al", {loPartialKey, loCaseInsensitive}},
    {"Name", "alpha", {loCaseInsensitive}},
    {"Name", "Al", {loPartialKey}},
    {"Name", "gamma", {loCaseInsensitive}},
    {"Name", "zz", {loPartialKey, loCaseInsensitive}},
    {"Name", "Nobody", {}},
    {"Name", "", {}},
    {"Name", "", {loPartialKey}},
    {"Name", Null(), {}},
    {"Name", Null(), {loCaseInsensitive}},
    {"Name", Variant(), {}},
    {"Name", "émile", {loCaseInsensitive}},
    {"Name", "ÉMILE", {}},
    {"Name", "öl", {loPartialKey, loCaseInsensitive}},
    {"Name", "É", {loPartialKey}},
    {"Name", "strasse", {loCaseInsensitive}},
    {"Name", "Emile", {loCaseInsensitive}},
    {"Code", 3, {}},
    {"Code", -2, {}},
    {"Code", 8, {}},
    {"Code", Null(), {}},
    {"Code", "5", {}},
    {"Name;Code", VarArrayOf({"alpha", 1}), {loCaseInsensitive}},
    {"Code;Name", VarArrayOf({3, "b"}), {loPartialKey}},
    {"Name;Code", VarArrayOf({Null(), Null()}), {}},
};

// What a table goes through before it is searched; the same happens to
// both tables.
struct TScenario {
  const char* Name;
  void (*Apply)(TKxMemoryData* D);
};

void SortOn(TKxMemoryData* D, const char* Fields, bool CaseInsensitive, bool Descending) {
  D->SortOnFields(Fields, CaseInsensitive, Descending);
}

const TScenario Scenarios[] = {
    {"unsorted", [](TKxMemoryData*) {}},
    {"sorted without case", [](TKxMemoryData* D) { SortOn(D, "Name", true, false); }},
    {"sorted with case", [](TKxMemoryData* D) { SortOn(D, "Name", false, false); }},
    {"sorted descending", [](TKxMemoryData* D) { SortOn(D, "Name", true, true); }},
    {"sorted on two fields", [](TKxMemoryData* D) { SortOn(D, "Name;Code", false, false); }},
    {"sorted on the number", [](TKxMemoryData* D) { SortOn(D, "Code", true, false); }},
    {"sorted on the number descending", [](TKxMemoryData* D) { SortOn(D, "Code", true, true); }},
    {"sorted, then a record edited out of its place",
     [](TKxMemoryData* D) {
       SortOn(D, "Name", true, false);
       D->First();
       D->MoveBy(3);
       D->Edit();
       D->FieldByName("Name")->SetAsString("Beta");
       D->FieldByName("Code")->SetAsInteger(99);
       D->Post();
       D->Last();
       D->Edit();
       D->FieldByName("Name")->SetAsString("al");
       D->FieldByName("Code")->SetAsInteger(-7);
       D->Post();
     }},
    {"sorted, then records appended and inserted",
     [](TKxMemoryData* D) {
       SortOn(D, "Name", true, false);
       D->AppendRecord({100, "AL", -9});
       D->First();
       D->Next();
       static_cast<TDataSet*>(D)->InsertRecord({101, "zz", Null()});
       D->AppendRecord({102, Null(), 3});
     }},
    {"sorted, then records deleted",
     [](TKxMemoryData* D) {
       SortOn(D, "Code", true, false);
       D->First();
       D->Delete();
       D->MoveBy(4);
       D->Delete();
     }},
};

Integer CurrentId(TDataSet* D) { return D->FieldByName("ID")->AsInteger(); }

void GoTo(TDataSet* D, Integer RecNo) {
  D->First();
  D->MoveBy(RecNo - 1);
}

}  // namespace

TEST(MemoryDataLocate, FindsWhatTheGeneralSearchFinds) {
  for (const auto* Rows : {&AsciiRows, &WorldRows}) {
    for (const TScenario& Sc : Scenarios) {
      auto Fast = Make<TKxMemoryData>(*Rows);
      auto Plain = Make<TPlainMemoryData>(*Rows);
      Sc.Apply(Fast.get());
      Sc.Apply(Plain.get());
      ASSERT_EQ(Fast->RecordCount(), Plain->RecordCount());
      for (const TKey& K : Keys) {
        // From the first record and from one in the middle (which is kept
        // when it matches).
        for (const Integer Start : {1, 4}) {
          SCOPED_TRACE(String(Sc.Name) + ": " + K.Fields + " = " +
                       (VarIsArray(K.Key) ? String("array") : VarIsNull(K.Key) ? String("null") : VarToStr(K.Key)) +
                       " from " + IntToStr(Start));
          GoTo(Fast.get(), Start);
          GoTo(Plain.get(), Start);
          ASSERT_EQ(CurrentId(Fast.get()), CurrentId(Plain.get()));
          const bool Found = Fast->Locate(K.Fields, K.Key, K.Options);
          EXPECT_EQ(Found, DataSetLocateThrough(Plain.get(), K.Fields, K.Key, K.Options));
          EXPECT_EQ(CurrentId(Fast.get()), CurrentId(Plain.get()));
          EXPECT_EQ(Fast->RecNo(), Plain->RecNo());
          if (K.Options.Contains(loCaseInsensitive) || K.Options.Contains(loPartialKey)) continue;
          GoTo(Fast.get(), Start);
          GoTo(Plain.get(), Start);
          const Variant A = Fast->Lookup(K.Fields, K.Key, "ID");
          const Variant B = Plain->Lookup(K.Fields, K.Key, "ID");
          EXPECT_EQ(VarIsNull(A) ? String("none") : VarToStr(A), VarIsNull(B) ? String("none") : VarToStr(B));
          EXPECT_EQ(Fast->RecNo(), Start);  // a lookup does not move
        }
      }
    }
  }
}

TEST(MemoryDataLocate, ASortedTableFindsTheFirstOfEqualKeysInItsOrder) {
  // Many equal keys around the one searched, so that halving lands among
  // them: the first in the list's order is found, also after a sort that
  // has turned the records around.
  std::vector<TRow> Rows;
  for (Integer I = 0; I < 200; ++I)
    Rows.push_back({String(I % 4 == 0 ? "Zed" : I % 3 ? "Same" : "same"), SmallInt(I % 5)});
  auto T = Make<TKxMemoryData>(Rows);
  T->SortOnFields("Name", true, true);
  T->First();
  ASSERT_TRUE(T->Locate("Name", "same", {}));
  EXPECT_EQ(CurrentId(T.get()), 199);
  T->First();
  ASSERT_TRUE(T->Locate("Name", "SAME", {loCaseInsensitive}));
  EXPECT_EQ(CurrentId(T.get()), 200);
  EXPECT_EQ(T->RecNo(), 51);
  T->SortOnFields("Code", true, false);
  T->Last();
  ASSERT_TRUE(T->Locate("Code;Name", VarArrayOf({3, "Same"}), {}));
  EXPECT_EQ(CurrentId(T.get()), 14);
  EXPECT_EQ(VarToStr(T->Lookup("Code", 2, "ID")), "3");
}

TEST(MemoryDataLocate, ATextHoldingNulIsRefusedAndTheValueKept) {
  auto T = Make<TKxMemoryData>({{"keep", 1}});
  T->Edit();
  EXPECT_THROW(T->FieldByName("Name")->SetAsString(String("ab\0cd", 5)), EDatabaseError);
  EXPECT_EQ(T->FieldByName("Name")->AsString(), "keep");
  T->Post();
  EXPECT_EQ(T->FieldByName("Name")->AsString(), "keep");
  // A NUL at the end is no character of the text.
  T->Edit();
  T->FieldByName("Name")->SetAsString(String("ab\0", 3));
  T->Post();
  EXPECT_EQ(T->FieldByName("Name")->AsString(), "ab");
}
