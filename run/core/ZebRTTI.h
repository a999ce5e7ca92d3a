// The companion library's list of type information made while running.
#pragma once

#include <vector>

#include "System.h"
#include "TypInfo.h"

namespace kx {
using namespace vcl;

// A thread-safe list of type records with reference counts. Generating a
// type adds it with one reference; a set type holds a reference to its
// element type and an enumeration range to its base type while they are in
// the list. Removing drops one reference and frees the type at 0, first
// dropping the one it holds.
PTypeInfo RttiGenerateEnum(const String& Name, const std::vector<String>& Names);
// The values Min..Max of an enumeration, under a name of its own.
PTypeInfo RttiGenerateSubRange(const String& Name, PTypeInfo BaseType, Int64 Min, Int64 Max);
PTypeInfo RttiGenerateSet(const String& Name, PTypeInfo ElementType);
// One more reference to a type of the list (nothing for others).
void RttiAddRef(PTypeInfo Info);
void RttiRemoveType(PTypeInfo Info);
Integer RttiTypeCount();
// The reference count of a type of the list; 0 for others.
Integer RttiRefCount(PTypeInfo Info);

}  // namespace kx
