// Helpers shared by the script component's sources. Not part of the API.
#pragma once

#include "KxForth.h"

namespace kx::forth {

[[noreturn]] void Fail(const String& Msg);
[[noreturn]] void Fail(const String& Fmt, TConstArray Args);

// The running program's folder, with the trailing delimiter.
String ProgramFolder();
// S with its first "%" replaced by the program folder.
String WithProgramFolder(const String& S);
// Blanks and control characters.
bool Blank(char C);

// Methods of the prefixed words, resolved by the compiler; mUnknown raises
// when it runs.
enum TMethod : uint8_t {
  mUnknown, mSet, mGet, mInc, mDec, mDecTestZero, mAdd, mSub, mMul, mDiv, mNeg, mIncIndex, mLoad, mSave,
  mClear, mCount, mAtSet, mAtGet, mAsText, mDelete, mAtDelete, mSelect, mSelectFirst, mSelectNext,
  mSelectGet, mAtSelectGet
};

uint8_t IntVarMethod(const String& M);
uint8_t DSOMethod(const String& M);
uint8_t XmlMethod(const String& M);
uint8_t SetGetMethod(const String& M);

}  // namespace kx::forth
