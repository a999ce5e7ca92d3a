// Script bindings of the run-time library's utility unit: exception classes,
// string, conversion and formatting routines, files and folders, file search,
// dates and times, null-terminated strings and the file-mode constants.
#pragma once

#include "KxInterpreter.h"
#include "SysUtils.h"

namespace kx {
namespace KxInterpreter_SysUtils {

// The script's search record: plain fields the scripts read by name, the
// native search kept aside under the number in FindHandle.
struct TKxScriptSearchRec {
  Integer Time = 0;
  Integer Size = 0;  // 32 bits: a larger file raises ERangeError (ScriptSearchSize); the search goes on
  Integer Attr = 0;
  Integer ExcludeAttr = 0;
  Integer FindHandle = 0;
  String Name;
};

// The Size of a native search record for the script's record, whose field
// holds 32 bits: ERangeError naming Routine and the file for a size past
// 2 GB, which would otherwise show as a wrong (wrapped) number.
Integer ScriptSearchSize(const TSearchRec& SearchRec, const String& Routine);

Variant SearchRec2Var(const TSearchRec& SearchRec);
void Var2SearchRec(const Variant& Value, TSearchRec& SearchRec);

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
// The first N bytes at the script pointer V, which must lie in a block that
// the scripts' AllocMem made; EInvalidOperation for any other address.
const void* ScriptBlockBytes(const Variant& V, size_t N);
// IntToStr as registered here, worked out straight from an Integer argument,
// and UpperCase, LowerCase and Trim from a string; false for any other
// routine or argument (see the System unit's DirectStringCall).
bool DirectStringCall(TKxInterpreterGetProc Fn, const Variant* Args, Integer Count, Variant& Out);
// Whether Fn is one of the exception class's constructors or its Message
// getter as registered here: they make or read an exception object and
// touch nothing of the interpreter, its token stream included.
bool ReadsNoStream(TKxInterpreterGetProc Fn);
// Whether Fn is Create(Msg) of the exception classes as registered here.
bool MakesException(TKxInterpreterGetProc Fn);
// Whether Fn is the exception class's Message getter as registered here: it
// gives the message of the Exception the call is made on, and nothing else.
bool ReadsMessage(TKxInterpreterGetProc Fn);
// What that Create makes for class C (Exception or a descendant): the
// object, not yet given to scripts.
Exception* NewExceptionOf(TClass C, const String& Msg);
}  // namespace KxInterpreter_SysUtils
}  // namespace kx
