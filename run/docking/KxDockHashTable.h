// A small chained hash table of named entries.
#pragma once

#include <vector>

#include "KxDockGlobals.h"

namespace kx {

class TKxDockControlHashTable : public TObject {
  VCL_DECLARE_CLASS(TKxDockControlHashTable, TObject)
 public:
  struct TNode {
    String Name;
    void* Data = nullptr;
    Integer Index = 0;
    TNode* Prev = nullptr;
    TNode* Next = nullptr;
  };
  // A table of TableSize buckets (at least 1). With Duplicate set, inserting
  // a name already present raises; without it the insert is skipped.
  TKxDockControlHashTable(Integer TableSize, bool Duplicate);
  ~TKxDockControlHashTable() override;

  void CreateDictionary(Integer TableSize);
  // The sum of the name's UTF-16 code units modulo the table size.
  virtual Integer HashProc(const String& Name) const;
  virtual Integer CompareKey(const String& Name1, const String& Name2) const;
  // The bucket the name went to, or -1 when it was present already.
  Integer Insert(const String& Name, void* Data);
  TNode* FindNode(const String& Name) const;
  void* Find(const String& Name) const;
  bool IsIn(const String& Name) const { return FindNode(Name) != nullptr; }
  void Remove(const String& Name);
  // Frees the nodes of one bucket; the bucket stays.
  void DeleteListIndex(Integer Index);
  // Frees every node; the buckets stay, so the table takes new names.
  void MakeEmpty();
  Integer TableSize() const { return FTableSize; }
  // Changes the number of buckets and moves every node to its new bucket.
  void SetTableSize(Integer Value);
  Integer Count() const;

 private:
  void CheckIndex(Integer Index) const;
  std::vector<TNode*> FBuckets;
  Integer FTableSize = 0;
  bool FDuplicate = false;
};

}  // namespace kx
