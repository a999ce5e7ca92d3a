/*
 * Classifies bytes and changes their case by table lookup. The tables are built once, under a
 * once-flag, by whichever comes first, the unit's start or a lookup; after that they are only
 * read, so lookups from several threads need no further lock.
 */
#include "ZebStrings.h"

#include <mutex>

#include "Units.h"

namespace kx {

namespace {
struct TCharTables {
  Word Types[256] = {};
  Char Lower[256] = {}, Upper[256] = {}, Toggled[256] = {};
};

Word AsciiType(unsigned C) {
  if (C >= 128) return 0;
  Word T = 0;
  bool Up = C >= 'A' && C <= 'Z', Low = C >= 'a' && C <= 'z', Digit = C >= '0' && C <= '9';
  if (Up) T |= C1_UPPER | C1_ALPHA;
  if (Low) T |= C1_LOWER | C1_ALPHA;
  if (Digit) T |= C1_DIGIT;
  // Flags add up: 'F' gets C1_UPPER, C1_ALPHA and C1_XDIGIT, together 0x0181.
  if (Digit || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f')) T |= C1_XDIGIT;
  if (C == ' ' || (C >= 9 && C <= 13)) T |= C1_SPACE;
  if (C == ' ' || C == '\t') T |= C1_BLANK;
  if (C < 32 || C == 127) T |= C1_CNTRL;
  if (C > 32 && C < 127 && !Up && !Low && !Digit) T |= C1_PUNCT;
  return T;
}

TCharTables* GTables = nullptr;
std::once_flag GTablesOnce;

void BuildTables() {
  auto* T = new TCharTables;
  for (unsigned C = 0; C < 256; ++C) T->Types[C] = AsciiType(C);
  // The second pass relies on the finished type flags; ASCII cases lie 32 apart, so 'A' (65) maps
  // to 'a' (97).
  for (unsigned C = 0; C < 256; ++C) {
    T->Lower[C] = Char(T->Types[C] & C1_UPPER ? C + 32 : C);
    T->Upper[C] = Char(T->Types[C] & C1_LOWER ? C - 32 : C);
    if (T->Types[C] & C1_UPPER)
      T->Toggled[C] = T->Lower[C];
    else if (T->Types[C] & C1_LOWER)
      T->Toggled[C] = T->Upper[C];
    else
      T->Toggled[C] = Char(C);
  }
  GTables = T;
}

// The tables are built when the unit starts, or on first use before that.
const TCharTables& Tables() {
  std::call_once(GTablesOnce, BuildTables);
  return *GTables;
}

void InitStrings() { Tables(); }
}  // namespace

VCL_UNIT(ZebStrings, "", InitStrings, nullptr)

Word CharTypeOf(Char C) { return Tables().Types[Byte(C)]; }
// The Byte cast keeps codes of 128 and up from becoming negative indexes where Char is signed.
Char CharToLower(Char C) { return Tables().Lower[Byte(C)]; }
Char CharToUpper(Char C) { return Tables().Upper[Byte(C)]; }
Char CharToggleCase(Char C) { return Tables().Toggled[Byte(C)]; }

}  // namespace kx
