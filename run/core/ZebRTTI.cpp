/*
 * Keeps type records made at run time in one process-wide list and hands out raw pointers to them
 * as handles. The generating functions fill a record and pass it to AddItem, which takes ownership
 * and counts a reference on the type it depends on; RttiRemoveType undoes both. The public
 * functions reach the list through TypeList, which creates it on demand, and then work under the
 * list's own lock. FinalRtti frees the remaining records, so no handle may be used after it.
 */
#include "ZebRTTI.h"

#include <memory>
#include <mutex>

#include "SysUtils.h"
#include "Units.h"

namespace kx {

namespace {
struct TTypeItem {
  // Held by pointer so that the record's address, which callers keep as their handle, survives
  // growth and erasure in the vector.
  std::unique_ptr<TTypeInfo> Info;
  PTypeInfo Base = nullptr;  // the type this one holds a reference to
  Integer RefCount = 1;
};

struct TTypeList {
  // Recursive because RttiRemoveType calls itself for the base while it still holds the lock.
  std::recursive_mutex Lock;
  std::vector<TTypeItem> Items;
};

std::mutex GTypeListLock;
TTypeList* GTypeList = nullptr;

TTypeList& TypeList() {
  std::lock_guard<std::mutex> G(GTypeListLock);
  if (!GTypeList) GTypeList = new TTypeList;
  return *GTypeList;
}

// Index of the item, searched from the end; -1 when absent. The caller holds the lock.
Integer FindItem(TTypeList& L, PTypeInfo Info) {
  for (Integer I = Integer(L.Items.size()) - 1; I >= 0; --I)
    if (L.Items[size_t(I)].Info.get() == Info) return I;
  return -1;
}

PTypeInfo AddItem(std::unique_ptr<TTypeInfo> Info, PTypeInfo Base) {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  Integer B = Base ? FindItem(L, Base) : -1;
  if (B >= 0) ++L.Items[size_t(B)].RefCount;
  TTypeItem Item;
  Item.Info = std::move(Info);
  // A base outside the list gets no reference, so none is recorded that removal would later try to
  // drop.
  Item.Base = B >= 0 ? Base : nullptr;
  L.Items.push_back(std::move(Item));
  return L.Items.back().Info.get();
}

void InitRtti() { TypeList(); }

void FinalRtti() {
  std::lock_guard<std::mutex> G(GTypeListLock);
  if (!GTypeList) return;
  while (!GTypeList->Items.empty()) GTypeList->Items.pop_back();
  delete GTypeList;
  GTypeList = nullptr;
}
}  // namespace

VCL_UNIT(ZebRTTI, "", InitRtti, FinalRtti)

PTypeInfo RttiGenerateEnum(const String& Name, const std::vector<String>& Names) {
  auto T = std::make_unique<TTypeInfo>();
  T->Kind = tkEnumeration;
  T->Name = Name;
  // 256 names end at ordinal 255, which still fits a byte; 257 need a word.
  T->OrdType = Names.size() <= 256 ? otUByte : otUWord;
  T->MinValue = 0;
  T->MaxValue = Int64(Names.size()) - 1;
  T->EnumNames = Names;
  return AddItem(std::move(T), nullptr);
}

PTypeInfo RttiGenerateSubRange(const String& Name, PTypeInfo BaseType, Int64 Min, Int64 Max) {
  if (!BaseType || BaseType->Kind != tkEnumeration || Min > Max || Min < BaseType->MinValue ||
      Max > BaseType->MaxValue)
    throw EConvertError("Invalid range " + IntToStr(Min) + ".." + IntToStr(Max) + " for " + Name);
  auto T = std::make_unique<TTypeInfo>();
  T->Kind = tkEnumeration;
  T->Name = Name;
  T->OrdType = BaseType->OrdType;
  T->MinValue = Min;
  T->MaxValue = Max;
  // Names are indexed from the base's own minimum: for a base of 2..5, the range 3..4 copies
  // entries 1 and 2.
  for (Int64 V = Min; V <= Max; ++V) T->EnumNames.push_back(BaseType->EnumNames[size_t(V - BaseType->MinValue)]);
  return AddItem(std::move(T), BaseType);
}

PTypeInfo RttiGenerateSet(const String& Name, PTypeInfo ElementType) {
  // Element ordinals must lie in 0..63, so an enumeration of 64 names passes and one of 65 fails.
  if (!ElementType || ElementType->MinValue < 0 || ElementType->MaxValue > 63)
    throw EConvertError("Invalid element type for the set " + Name);
  auto T = std::make_unique<TTypeInfo>();
  T->Kind = tkSet;
  T->Name = Name;
  T->CompType = ElementType;
  return AddItem(std::move(T), ElementType);
}

void RttiAddRef(PTypeInfo Info) {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  Integer I = FindItem(L, Info);
  if (I >= 0) ++L.Items[size_t(I)].RefCount;
}

void RttiRemoveType(PTypeInfo Info) {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  Integer I = FindItem(L, Info);
  if (I < 0) return;
  if (--L.Items[size_t(I)].RefCount > 0) return;
  PTypeInfo Base = L.Items[size_t(I)].Base;
  if (Base) RttiRemoveType(Base);
  // The base's removal may have moved the items: look the type up again.
  I = FindItem(L, Info);
  if (I >= 0) L.Items.erase(L.Items.begin() + I);
}

Integer RttiTypeCount() {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  return Integer(L.Items.size());
}

Integer RttiRefCount(PTypeInfo Info) {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  Integer I = FindItem(L, Info);
  return I < 0 ? 0 : L.Items[size_t(I)].RefCount;
}

}  // namespace kx
