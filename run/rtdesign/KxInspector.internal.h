// The inspector unit's globals, created on first use and released together
// when the unit goes, in the order that keeps each one's users alive.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "KxInspector.h"

namespace kx {

class TCanvasState;

// Rows and data objects are pooled unless the build runs under the address
// sanitizer, which must see each one freed on its own to catch a use after
// free (-DKX_INSP_POOLED_ROWS=0 or 1 decides it either way).
#ifndef KX_INSP_POOLED_ROWS
#if defined(__SANITIZE_ADDRESS__)
#define KX_INSP_POOLED_ROWS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_INSP_POOLED_ROWS 0
#endif
#endif
#endif
#ifndef KX_INSP_POOLED_ROWS
#define KX_INSP_POOLED_ROWS 1
#endif

// Equal-sized slots carved out of larger blocks, one free list per size (a
// multiple of Grain up to MaxSlot; larger requests go to the heap). A freed
// slot is only put back on its list. Once the last slot of a size is freed
// the size's blocks stay for the next rows as long as the blocks of all idle
// sizes together stay within the idle bound; past it they are released
// together, all but the size's first and smallest block. Not thread-safe:
// rows live on the thread of the controls. Trivially destructible, so a
// pool that lives as long as the program is never torn down under late
// frees.
class TKxInspRowPool {
 public:
  static constexpr size_t Grain = 16, MaxSlot = 2048;
  static constexpr size_t DefaultIdleBound = size_t(64) << 20;
  constexpr explicit TKxInspRowPool(size_t IdleBound = DefaultIdleBound) : FIdleBound(IdleBound) {}
  void* Allocate(size_t Size);
  void Release(void* P, size_t Size) noexcept;
  // Slots of the size in use, and blocks the size holds.
  size_t LiveSlots(size_t Size) const;
  size_t BlockCount(size_t Size) const;
  // Releases every block of the sizes with no slot in use.
  void Purge() noexcept;
  // Bytes held by the blocks of sizes with no slot in use.
  size_t IdleBytes() const { return FIdleBytes; }

 private:
  struct TSlot {
    TSlot* Next;
  };
  struct TBlock {
    TBlock* Next;
    size_t Slots;
  };
  struct TSizeClass {
    TSlot* Free = nullptr;
    TBlock* Blocks = nullptr;  // newest first
    size_t Live = 0;
    size_t NextSlots = 16;  // slots of the next block carved
    size_t Bytes = 0;       // of all its blocks
  };
  static constexpr size_t ClassCount = MaxSlot / Grain, HeaderSize = 16, FirstBlockSlots = 16,
                          MaxBlockBytes = size_t(256) << 10;
  static_assert(sizeof(TBlock) <= HeaderSize && alignof(std::max_align_t) <= Grain);
  static size_t MaxBlockSlots(size_t SlotSize);
  void Carve(TSizeClass& C, size_t SlotSize);
  static void ThreadSlots(TSizeClass& C, TBlock* B, size_t SlotSize);
  void ReleaseBlocks(TSizeClass& C, size_t SlotSize) noexcept;
  TSizeClass FClasses[ClassCount] = {};
  size_t FIdleBound;
  size_t FIdleBytes = 0;
};


class TInspectorUnit {
 public:
  ~TInspectorUnit();
  TKxInspDataReg* DataRegister();
  TKxInspectorRegister* BaseRegister();
  TKxInspectorRegister* VarRegister();
  TKxInspectorRegister* PropRegister();
  TKxInspectorRegister* MapRegister();
  std::vector<TClass>& TypeInfoHelpers();
  std::vector<std::unique_ptr<TCanvasState>>& CanvasStates() { return FCanvasStates; }
  Integer& CanvasTop() { return FCanvasTop; }
  std::vector<TKxCustomInspector*>& LiveInspectors() { return FLive; }

 private:
  std::vector<TClass> FHelpers;
  std::vector<std::unique_ptr<TCanvasState>> FCanvasStates;
  Integer FCanvasTop = -1;
  std::vector<TKxCustomInspector*> FLive;
  std::unique_ptr<TKxInspDataReg> FData;
  std::unique_ptr<TKxInspectorRegister> FBase, FVar, FProp, FMap;
};
TInspectorUnit& InspectorUnit();
// Set once the unit's globals go as the program ends: the platform's own
// per-thread state may be gone already, so rows freed then let go of their
// editors without any window work (their inspector, still alive, keeps them).
bool InspectorUnitEnding() noexcept;
// The data register's teardown ended: components no longer followed by
// property data leave the watch's notification list together.
void InspectorWatchTeardownEnded();
// Adds a published property that only carries a type, for the classes that
// TypeInfoFromName searches.
void AddTypeInfoHelperProp(TClassRec* Rec, const char* Name, PTypeInfo Type);

// The value checks every data class makes: an ordinal widened by its type's
// width and signedness, an ordinal or 64-bit value within its type's bounds
// (ERangeError), a short string within its maximum length.
Int64 WidenOrdinal(PTypeInfo T, Int64 Raw);
void CheckOrdinalBounds(PTypeInfo T, Int64 Value);
void CheckShortStringMax(PTypeInfo T, const String& Value);
// A float within what its type holds: Comp within Int64 and Currency within
// its scaled Int64 (ERangeError); other float types are not checked here.
void CheckFloatBounds(PTypeInfo T, Extended Value);

// Keeps a data object alive while it notifies: a handler may clear the rows
// that hold it, and the object then goes once the notification is over.
class TKxCustomInspectorData::TKeepAlive {
 public:
  explicit TKeepAlive(TKxCustomInspectorData* Data) : FData(Data) { ++Data->FBusy; }
  ~TKeepAlive() {
    if (--FData->FBusy == 0 && FData->FFreePending && FData->FItems.empty() && !FData->FDestroying) delete FData;
  }
  TKeepAlive(const TKeepAlive&) = delete;
  TKeepAlive& operator=(const TKeepAlive&) = delete;

 private:
  TKxCustomInspectorData* FData;
};

// The row of a data object just registered; an object that got no row (and
// has none) would stay alone in the register, so it goes at once.
inline TKxCustomInspectorItem* NewItemOrDrop(TKxCustomInspectorData* Data, TKxCustomInspectorItem* AParent) {
  TKxCustomInspectorItem* Item = Data->NewItem(AParent);
  if (!Item && Data->GetItemCount() == 0) {
    // A handler of the object's own notification made the rows again: the
    // object goes when the notification ends.
    if (Data->FBusy > 0)
      Data->FFreePending = true;
    else
      delete Data;
  }
  return Item;
}

// A pair of accessors a data class has no value for: both check access,
// then refuse naming the type word.
#define KX_INSPECTOR_DATA_REFUSES(Class_, Get_, Set_, T_, Word_) \
  T_ Class_::Get_() {                                             \
    CheckReadAccess();                                            \
    NoAccessAs(Word_);                                            \
  }                                                               \
  void Class_::Set_(const T_&) {                                  \
    CheckWriteAccess();                                           \
    NoAccessAs(Word_);                                            \
  }

}  // namespace kx
