// The SAL word table: the seeded byte tables, the string hashes as defined
// from them, and the three levels of the hashed list.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "KxSALHashList.h"
#include "SysUtils.h"

using namespace kx;

namespace {

// Reference forms of the hashes, written from their definitions over the
// byte table the unit publishes.
uint32_t SalHashRefNibble(const String& S, const Byte* T, size_t Count, unsigned Shift) {
  // The running value takes each table byte in two steps, low nibble first. Shift is where the
  // mixed nibble lands: 12 keeps the value within 16 bits and 7 within 11, so the nibble never
  // overlaps the bits moved down by four.
  uint32_t R = 0;
  for (size_t I = 0; I < Count; ++I) {
    uint32_t t = T[Byte(S[I])];
    uint32_t U = (R >> 4) ^ (((R ^ t) & 15) << Shift);
    R = (U >> 4) ^ (((U ^ (t >> 4)) & 15) << Shift);
  }
  // A zero result is replaced by 1 to 8, taken from the length; an empty string gives 0 % 8 + 1 =
  // 1.
  return R ? R : uint32_t(S.size() % 8 + 1);
}

// A word whose action records its name when called.
TKxSALProc SalHashRefWord(std::vector<String>& Log, const String& Name) {
  // Log is held by reference and must outlive the word, while Name is copied into it.
  return TKxSALProc([&Log, Name] { Log.push_back(Name); });
}

}  // namespace

TEST(SALHashTablesTest, ThePermutationIsTheSeededOne) {
  const Byte* T = KxSALHashTable();
  EXPECT_EQ(T[0], 0);
  EXPECT_EQ(T[1], 152);
  EXPECT_EQ(T[2], 248);
  EXPECT_EQ(T[3], 35);
  // 256 entries with 256 distinct values mean that no byte value is missing or repeated.
  std::set<int> Seen(T, T + 256);
  EXPECT_EQ(Seen.size(), 256u);
  const Byte* IT = KxSALCaseInsensitiveHashTable();
  for (int C = 0; C < 256; ++C) {
    // Only ASCII capitals are folded: entry 65 ('A') must equal entry 97 ('a') of the plain table.
    const int L = C >= 'A' && C <= 'Z' ? C + 32 : C;
    ASSERT_EQ(IT[C], T[L]) << C;
  }
}

TEST(SALHashTablesTest, HashesFollowTheirDefinitions) {
  const Byte* T = KxSALHashTable();
  const Byte* IT = KxSALCaseInsensitiveHashTable();
  for (const String S : {"a", "If", "endselect", "dec?", "+", "proc-twice", "ZZZZZZZZZZZZ"}) {
    SCOPED_TRACE(S);
    EXPECT_EQ(uint32_t(CrcHash(S)), SalHashRefNibble(S, T, S.size(), 12));
    EXPECT_EQ(uint32_t(ICrcHash(S)), SalHashRefNibble(S, IT, S.size(), 12));
    EXPECT_EQ(uint32_t(SmallCrcHash(S)), SalHashRefNibble(S, T, std::min<size_t>(3, S.size()), 7));
    EXPECT_EQ(uint32_t(ISmallCrcHash(S)), SalHashRefNibble(S, IT, std::min<size_t>(3, S.size()), 7));
    // The length seeds the hash and at most two characters follow, each step landing in 1 to 128.
    // A lone byte of value 1 gives (1 + 152) % 128 + 1 = 26.
    Integer H = Integer(S.size());
    for (size_t I = 0; I < S.size() && I < 2; ++I) H = (H + T[Byte(S[I])]) % 128 + 1;
    EXPECT_EQ(TinyHash(S), H);
    H = Integer(S.size());
    for (size_t I = 0; I < S.size() && I < 2; ++I) H = (H + IT[Byte(S[I])]) % 128 + 1;
    EXPECT_EQ(ITinyHash(S), H);
    EXPECT_EQ(ITinyHash(S), ITinyHash(UpperCase(S)));
    // The last character is mixed in before the first, so a one-character name uses its character
    // twice.
    H = (Integer(S.size()) + IT[Byte(S.back())]) % 16 + 1;
    EXPECT_EQ(HashSecondaryOne(S), (H + IT[Byte(S[0])]) % 16 + 1);
    H = Integer(S.size());
    // This one reads the whole name from back to front, with results from 1 to 32.
    for (size_t I = S.size(); I-- > 0;) H = (H + IT[Byte(S[I])]) % 32 + 1;
    EXPECT_EQ(HashSecondaryTwo(S), H);
  }
  EXPECT_EQ(TinyHash(""), 0);
  EXPECT_TRUE(HashCompare("abc", "abc"));
  EXPECT_FALSE(HashCompare("abc", "ABC"));
  EXPECT_FALSE(HashCompare("abc", "abcd"));
  EXPECT_TRUE(IHashCompare("abc", "AbC"));
  EXPECT_FALSE(IHashCompare("abc", "abd"));
}

TEST(SALHashListTest, CollidingNamesAreAllFoundAtEveryLevel) {
  TKxSALHashList L(&ITinyHash, &HashSecondaryOne, &IHashCompare);
  // Names sharing their first two characters and their length share a
  // bucket; among them, some share the secondary slot as well.
  std::vector<String> Names;
  std::map<Integer, int> Slots;
  bool Level3 = false;
  for (char C = 'a'; C <= 'z'; ++C) {
    String N = String("ab") + C + "x";
    Names.push_back(N);
    // HashSecondaryOne reads only the length, the last and the first character. These are 4, 'x'
    // and 'a' for each name here, so the second name already repeats a slot and sets Level3.
    Level3 = Level3 || ++Slots[HashSecondaryOne(N)] > 1;
  }
  ASSERT_TRUE(Level3);
  std::vector<String> Log;
  for (const String& N : Names) L.AddString(N, SalHashRefWord(Log, N), nullptr);
  const Integer Bucket = ITinyHash(Names[0]);
  ASSERT_NE(dynamic_cast<TKxHashItems*>(L.Get(Bucket)), nullptr);
  for (const String& N : Names) {
    TKxSALProc A, P;
    ASSERT_TRUE(L.Hash(UpperCase(N), A, P)) << N;
    A();
    EXPECT_EQ(Log.back(), N);
    EXPECT_FALSE(P.Assigned());
  }
  TKxSALProc A, P;
  // Same length and first two characters as the stored names, so the miss is decided inside the
  // crowded bucket and not by an empty one.
  EXPECT_FALSE(L.Hash("abQy", A, P));
  EXPECT_FALSE(A.Assigned());
}

TEST(SALHashListTest, DuplicatesKeepTheFirstAndEmptyNamesAreNotStored) {
  TKxSALHashList L(&ITinyHash, &HashSecondaryOne, [](const String& A, const String& B) { return SameText(A, B); });
  std::vector<String> Log;
  L.AddString("dup", SalHashRefWord(Log, "first"), nullptr);
  // The parser given here makes a merge visible: P would be assigned below if the second entry had
  // added to the first.
  L.AddString("DUP", SalHashRefWord(Log, "second"), SalHashRefWord(Log, "parser"));
  TKxSALProc A, P;
  ASSERT_TRUE(L.Hash("Dup", A, P));
  A();
  EXPECT_EQ(Log, std::vector<String>{"first"});
  EXPECT_FALSE(P.Assigned());

  const Integer Cap = L.Capacity();
  L.AddString("", SalHashRefWord(Log, "empty"), nullptr);
  EXPECT_EQ(L.Capacity(), Cap);
  EXPECT_FALSE(L.Hash("", A, P));

  // Buckets are numbered from 1, so 0 and Capacity + 1 are the nearest positions outside the table
  // and give null.
  EXPECT_EQ(L.Get(0), nullptr);
  EXPECT_EQ(L.Get(Cap + 1), nullptr);
  L.SetCapacity(1);
  EXPECT_EQ(L.Capacity(), Cap);
  L.Clear();
  EXPECT_EQ(L.Capacity(), 0);
  // The name still hashes to 1 or more, which is beyond a capacity of 0; the lookup has to report
  // a miss.
  EXPECT_FALSE(L.Hash("dup", A, P));
}
