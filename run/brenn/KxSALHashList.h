// The word table of the SAL interpreter: a three-level hashed list of names,
// each carrying the word's run-time action and its parse-time handler, and
// the small string hashes and name comparisons it is built from.
//
// Level 1 picks one of up to 128 buckets by a primary hash; a bucket that
// holds more than one name becomes a level-2 list split by a secondary hash
// into up to 16 slots; a slot that still collides keeps its names in a plain
// level-3 list, searched in the order the names were added.
#pragma once

#include <vector>

#include "KxTypes.h"

namespace kx {

// Every SAL action and parse-time handler: a parameterless method.
using TKxSALProc = TEvent<void()>;

using TKxStringHash = Integer (*)(const String& S);
using TKxStringCompare = bool (*)(const String& A, const String& B);

// The byte tables: T a permutation of 0..255 drawn from the framework's
// generator seeded with 255, IT[c] = T[lower-case c].
const Byte* KxSALHashTable();
const Byte* KxSALCaseInsensitiveHashTable();

Integer CrcHash(const String& S);
Integer ICrcHash(const String& S);
Integer SmallCrcHash(const String& S);
Integer ISmallCrcHash(const String& S);
Integer TinyHash(const String& S);   // 0 for an empty name, else 1 .. 128
Integer ITinyHash(const String& S);
Integer HashSecondaryOne(const String& S);  // 1 .. 16; non-empty names only
Integer HashSecondaryTwo(const String& S);  // 1 .. 32; non-empty names only
bool HashCompare(const String& A, const String& B);
bool IHashCompare(const String& A, const String& B);

// A slot's content: a word or a nested list.
class TKxHashNode {
 public:
  virtual ~TKxHashNode() = default;
};

class TKxHashWord : public TKxHashNode {
 public:
  TKxHashWord(const String& AName, const TKxSALProc& AAction, const TKxSALProc& AParser)
      : Name(AName), Action(AAction), Parser(AParser) {}
  String Name;
  TKxSALProc Action;
  TKxSALProc Parser;
};

// Slots numbered from 1, owning what they hold.
class TKxBaseStringHashList : public TKxHashNode {
 public:
  TKxBaseStringHashList() = default;
  TKxBaseStringHashList(const TKxBaseStringHashList&) = delete;
  TKxBaseStringHashList& operator=(const TKxBaseStringHashList&) = delete;
  ~TKxBaseStringHashList() override { Clear(); }

  // Null outside 1 .. Capacity.
  TKxHashNode* Get(Integer Index) const {
    return Index >= 1 && Index <= Capacity() ? FList[size_t(Index - 1)] : nullptr;
  }
  // Stores Item (taking it over) in a slot; outside 1 .. Capacity nothing
  // happens and Item stays the caller's.
  void Put(Integer Index, TKxHashNode* Item);
  // Grows to NewCapacity slots; never shrinks.
  void SetCapacity(Integer NewCapacity);
  Integer Capacity() const { return Integer(FList.size()); }
  // Frees everything in the slots and releases them.
  void Clear();

 protected:
  explicit TKxBaseStringHashList(TKxStringHash AHash) : FHash(AHash) {}
  std::vector<TKxHashNode*> FList;
  TKxStringHash FHash = nullptr;
};

// Level 3: names in the order added.
class TKxHashStrings : public TKxBaseStringHashList {
 public:
  void AddString(const String& S, const TKxSALProc& AAction, const TKxSALProc& AParser);
};

// Level 2: split by the secondary hash.
class TKxHashItems : public TKxBaseStringHashList {
 public:
  explicit TKxHashItems(TKxStringHash AHash) : TKxBaseStringHashList(AHash) {}
  void AddString(const String& S, const TKxSALProc& AAction, const TKxSALProc& AParser);
  TKxStringHash HashFunction() const { return FHash; }
};

// Level 1.
class TKxSALHashList : public TKxBaseStringHashList {
 public:
  TKxSALHashList(TKxStringHash APrimary, TKxStringHash ASecondary, TKxStringCompare ACompare);
  // A name whose primary hash falls outside 1 .. 128 (an empty name) is not
  // stored. A name added twice keeps both entries; the first is found.
  void AddString(const String& S, const TKxSALProc& AAction, const TKxSALProc& AParser);
  // Finds S: true with its action and handler, else false with both unset.
  bool Hash(const String& S, TKxSALProc& AAction, TKxSALProc& AParser) const;
  bool HashEx(const String& S, TKxSALProc& AAction, TKxSALProc& AParser, Integer HashValue) const;

 private:
  bool Matches(const TKxHashNode* Node, const String& S, TKxSALProc& AAction, TKxSALProc& AParser) const;
  TKxStringHash FSecondary;
  TKxStringCompare FCompare;
};

}  // namespace kx
