// The memory dataset's record store, shared by its two source files.
//
// A record is kept as a packed byte block: per inline field its flag byte
// and value as in a record buffer, except that a text keeps only its
// characters (a String(30) holding "Delta 1234" takes 11 bytes, not 32).
// Blocks are carved side by side out of large chunks and named by 32-bit
// handles; a record's handle is found through its ID (IDs rise by one per
// record, so the ID table is an array in blocks); the list order is an
// array of 32-bit slots (the ID less the first ID). Nothing is kept per
// record beyond these, so that a million small records take little more
// than their values.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "KxMemoryDataset.h"

namespace kx {

// How an inline field is packed.
enum class TSlotKind : std::uint8_t {
  None,     // no inline slot (blob fields)
  Fixed,    // flag and value as in the buffer
  Text,     // ftString, ftFixedChar: the characters only (see Encode)
  Counted,  // ftWideString, ftVarBytes: flag, 16-bit byte count, the bytes
};

struct TSlotCodec {
  TSlotKind Kind = TSlotKind::None;
  std::uint32_t BufOfs = 0;     // the flag byte in a record buffer
  std::uint32_t ValueSize = 0;  // bytes after the flag in a record buffer
  std::uint32_t MaxCount = 0;   // Counted: most bytes after the count
  std::int32_t StoredOfs = -1;  // fixed place in a packed record; -1: walk to it
};

// Record IDs rise by one from just above the lowest 32-bit value; a slot
// numbers them from 0.
inline std::uint32_t SlotOfID(Integer ID) { return std::uint32_t(Int64(ID) + 2147483647); }
inline Integer IDOfSlot(std::uint32_t Slot) { return Integer(Int64(Slot) - 2147483647); }

// A packed text: whether it has a value, its characters and length. The
// lead byte: 0 = null and empty; 1..254 = has a value, that many bytes
// including the lead (the characters follow); 255 = the general form: the
// flag byte, a 32-bit length, the characters.
inline void PackedText(const Byte* P, bool& Has, const char*& Chars, size_t& Len) {
  if (P[0] != 255) {
    Has = P[0] != 0;
    Chars = reinterpret_cast<const char*>(P + 1);
    Len = P[0] ? P[0] - 1u : 0;
    return;
  }
  Has = P[1] != 0;
  std::uint32_t N;
  std::memcpy(&N, P + 2, sizeof N);
  Chars = reinterpret_cast<const char*>(P + 6);
  Len = N;
}

// Copies and clears of a few bytes, as records are made of: fixed-size
// moves the compiler does inline, where a call to memcpy would cost more
// than the copy.
inline void SmallCopy(Byte* D, const Byte* S, size_t N) {
  if (N > 64) {
    std::memcpy(D, S, N);
  } else if (N >= 8) {
    // Whole words, the last one overlapping the one before.
    for (size_t I = 0; I + 8 < N; I += 8) std::memcpy(D + I, S + I, 8);
    std::memcpy(D + N - 8, S + N - 8, 8);
  } else if (N >= 4) {
    std::memcpy(D, S, 4);
    std::memcpy(D + N - 4, S + N - 4, 4);
  } else if (N > 0) {
    D[0] = S[0];
    D[N / 2] = S[N / 2];
    D[N - 1] = S[N - 1];
  }
}

inline void SmallZero(Byte* D, size_t N) {
  constexpr UInt64 Zero = 0;
  if (N > 64) {
    std::memset(D, 0, N);
  } else if (N >= 8) {
    for (size_t I = 0; I + 8 < N; I += 8) std::memcpy(D + I, &Zero, 8);
    std::memcpy(D + N - 8, &Zero, 8);
  } else if (N >= 4) {
    std::memcpy(D, &Zero, 4);
    std::memcpy(D + N - 4, &Zero, 4);
  } else if (N > 0) {
    D[0] = D[N / 2] = D[N - 1] = 0;
  }
}

struct TMemRecordExtras {
  TMemBlobArray Blobs;
  std::vector<Variant> Variants;
};

struct TKxMemoryData::TRecordStore {
  TRecordStore() = default;
  TRecordStore(const TRecordStore&) = delete;
  TRecordStore& operator=(const TRecordStore&) = delete;
  ~TRecordStore() { std::free(Order); }

  // ---------------------------------------------------------------- layout
  std::vector<TSlotCodec> Codecs;     // by flattened field-definition position
  std::vector<std::uint32_t> Inline;  // the positions with a slot, in order
  size_t FirstWalk = 0;               // index into Inline of the first field without a fixed place
  std::uint32_t RecordSize = 0;       // of the data block in a buffer
  bool HasExtras = false;             // blob or variant fields

  // Whether the layout differs from the one before.
  bool SetLayout(std::vector<TSlotCodec> NewCodecs, std::uint32_t NewRecordSize);
  static constexpr Byte TextGeneral = 255;  // see PackedText
  static size_t FieldBytes(const Byte* P, const TSlotCodec& C) {
    switch (C.Kind) {
      case TSlotKind::Fixed: return 1 + C.ValueSize;
      case TSlotKind::Text: {
        if (P[0] != TextGeneral) return P[0] ? P[0] : 1;
        std::uint32_t N;
        std::memcpy(&N, P + 2, sizeof N);
        return 6 + N;
      }
      case TSlotKind::Counted: {
        std::uint16_t N;
        std::memcpy(&N, P + 1, sizeof N);
        return 3 + N;
      }
      default: return 0;
    }
  }
  // The packed field at a definition position (null for a field without
  // an inline slot).
  const Byte* FieldAt(const Byte* Rec, std::uint32_t Pos) const {
    const TSlotCodec& C = Codecs[Pos];
    if (C.StoredOfs >= 0) return Rec + C.StoredOfs;
    if (C.Kind == TSlotKind::None) return nullptr;
    const Byte* P = Rec + Codecs[Inline[FirstWalk - 1]].StoredOfs;
    for (size_t K = FirstWalk - 1; Inline[K] != Pos; ++K) P += FieldBytes(P, Codecs[Inline[K]]);
    return P;
  }
  // The fields in packing order, runs of fixed fields joined into one step.
  struct TStep {
    TSlotKind Kind;
    std::uint32_t BufOfs;
    std::uint32_t Size;      // Fixed: bytes of the run; else the value size in a buffer
    std::uint32_t MaxCount;  // Counted
  };
  std::vector<TStep> Steps;
  size_t PackedSize(const Byte* Rec) const {
    const Byte* P = Rec;
    for (const TStep& St : Steps) {
      if (St.Kind == TSlotKind::Fixed) {
        P += St.Size;
      } else {
        TSlotCodec C;
        C.Kind = St.Kind;
        P += FieldBytes(P, C);
      }
    }
    return size_t(P - Rec);
  }
  static void TextOf(const Byte* P, bool& Has, const char*& Chars, size_t& Len) { PackedText(P, Has, Chars, Len); }
  // Packs a buffer's data block into Scratch; returns its size.
  size_t Encode(const Byte* Buffer);
  // Unpacks into a buffer's data block (RecordSize bytes).
  void Decode(const Byte* Rec, Byte* Buffer) const;
  std::vector<Byte> Scratch;
  std::vector<Byte> Zero;  // an empty data block

  // ---------------------------------------------------------------- blocks
  // Handles count 4-byte units: 14 bits of chunk number, 18 of unit.
  static constexpr unsigned UnitBits = 18;
  static constexpr size_t ChunkUnits = size_t(1) << UnitBits;
  static constexpr size_t MaxChunks = size_t(1) << (32 - UnitBits);
  std::vector<std::unique_ptr<Byte[]>> Chunks;
  size_t UsedUnits = 0;  // of the last chunk
  // Freed blocks by their size in units, for reuse.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> Free;
  size_t LiveBlocks = 0;

  static std::uint32_t UnitsOf(size_t Bytes) { return std::uint32_t(Bytes ? (Bytes + 3) >> 2 : 1); }
  Byte* Ptr(std::uint32_t H) const { return Chunks[H >> UnitBits].get() + (size_t(H & (ChunkUnits - 1)) << 2); }
  std::uint32_t Alloc(std::uint32_t Units);
  void Release(std::uint32_t H, std::uint32_t Units);

  // ------------------------------------------------------------ IDs, slots
  // Slot = ID less the first ID; handles (0: no record) by slot in blocks.
  static constexpr unsigned IdBits = 12;
  static constexpr size_t IdBlockSize = size_t(1) << IdBits;
  struct TIdBlock {
    std::unique_ptr<std::uint32_t[]> Handles;
    std::unique_ptr<TMemRecordExtras[]> Extras;
    std::uint32_t Live = 0;
  };
  std::vector<TIdBlock> Ids;

  std::uint32_t HandleOf(std::uint32_t Slot) const {
    const size_t B = Slot >> IdBits;
    if (B >= Ids.size() || !Ids[B].Handles) return 0;
    return Ids[B].Handles[Slot & (IdBlockSize - 1)];
  }
  const Byte* Record(std::uint32_t Slot) const { return Ptr(HandleOf(Slot)); }
  void SetHandle(std::uint32_t Slot, std::uint32_t H);
  // Null for tables without blob and variant fields.
  TMemRecordExtras* ExtrasOf(std::uint32_t Slot) const {
    const size_t B = Slot >> IdBits;
    if (B >= Ids.size() || !Ids[B].Extras) return nullptr;
    return &Ids[B].Extras[Slot & (IdBlockSize - 1)];
  }

  // ------------------------------------------------------------ list order
  // Kept in malloc'd memory: a sort grows it in place into its keys.
  std::uint32_t* Order = nullptr;
  size_t Count = 0, Capacity = 0;
  void Reserve(size_t N);
  void Grow() {
    if (Count == Capacity) Reserve(Capacity < 16 ? 16 : Capacity + Capacity / 2);
  }
  void Insert(size_t Index, std::uint32_t Slot);
  void Erase(size_t Index);
  void Move(size_t From, size_t To);

  // List positions by slot, built when asked for and dropped when the
  // list changes other than at its end.
  mutable std::vector<std::uint32_t> Positions;
  mutable bool PositionsValid = false;
  void DropPositions() const {
    PositionsValid = false;
    std::vector<std::uint32_t>().swap(Positions);
  }

  // Whether the list stands in the order of the dataset's last sort on
  // the stored values (SortNative); any change to a record or to the order
  // drops it, a delete keeps it.
  bool Sorted = false;

  // Handles made for records (owned by the dataset).
  std::unordered_map<std::uint32_t, TKxMemoryRecord*> Handles;

  // Adds a packed copy of a buffer's data block for Slot (replacing its
  // block when it has one).
  void Put(std::uint32_t Slot, const Byte* Buffer);
  // Frees a record's block and extras.
  void Drop(std::uint32_t Slot);
  // Forgets all records (not the layout).
  void Clear();
};

// The steps cover the whole data block (blob fields take no room in it):
// every byte is written, what lies past a text or a count as zeros.
inline void TKxMemoryData::TRecordStore::Decode(const Byte* Rec, Byte* Buffer) const {
  const Byte* P = Rec;
  for (const TStep& St : Steps) {
    Byte* S = Buffer + St.BufOfs;
    switch (St.Kind) {
      case TSlotKind::Fixed:
        SmallCopy(S, P, St.Size);
        P += St.Size;
        break;
      case TSlotKind::Text: {
        bool Has;
        const char* Chars;
        size_t Len;
        PackedText(P, Has, Chars, Len);
        S[0] = P[0] == TextGeneral ? P[1] : Byte(Has);
        SmallCopy(S + 1, reinterpret_cast<const Byte*>(Chars), Len);
        SmallZero(S + 1 + Len, St.Size - Len);
        P = reinterpret_cast<const Byte*>(Chars) + Len;
        break;
      }
      case TSlotKind::Counted: {
        std::uint16_t N;
        std::memcpy(&N, P + 1, sizeof N);
        SmallCopy(S, P, 3 + size_t(N));
        SmallZero(S + 3 + N, St.Size - 2 - N);
        P += 3 + size_t(N);
        break;
      }
      case TSlotKind::None: break;
    }
  }
}

}  // namespace kx
