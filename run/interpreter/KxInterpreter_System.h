// Script bindings of the run-time library's basic unit: string, ordinal and
// numeric routines, Variant routines, the interpreter's array routines, the
// root classes and the Variant type-code constants.
#pragma once

#include "KxInterpreter.h"

namespace kx {

extern const String RsESizeMustBeEven;

namespace KxInterpreter_System {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
// The result of Length, Copy, Pos, Ord or Chr as registered here, worked out straight
// from the Count argument values at Args when they are of the types the
// routine takes without converting (strings, Integers): no argument block is
// needed and nothing else runs. False, with Out untouched, for any other
// routine or argument, or when working it out fails: the caller then makes
// the call the ordinary way, which gives the same result or the error.
bool DirectStringCall(TKxInterpreterGetProc Fn, const Variant* Args, Integer Count, Variant& Out);
// Which of Ord, Chr and Length as registered here Fn is, for callers that
// work those out themselves (the results DirectStringCall gives).
enum class TDirectRoutine { None, Ord, Chr, Length };
TDirectRoutine DirectRoutineOf(TKxInterpreterGetProc Fn);
// Which argument of Fn is the var text when Fn is Delete (0) or Insert (1)
// as registered here, routines that give their var string argument its new
// text and touch nothing else, the interpreter included; -1 for any other.
Integer EditedArg(TKxInterpreterGetProc Fn);
// The new text of Delete's or Insert's var argument, worked out from the
// Count argument values at Args when they are of the types the routine
// takes without converting (strings for the texts, Integers for the
// bounds). False for any other routine or argument, or when working it out
// fails: the caller then makes the call the ordinary way.
bool DirectTextEdit(TKxInterpreterGetProc Fn, const Variant* Args, Integer Count, String& Text);
// A string of the one character C, its text shared by every value made
// here (strings are written in place only when nothing else holds them).
const Variant& OneCharString(Char C);
}  // namespace KxInterpreter_System

}  // namespace kx
