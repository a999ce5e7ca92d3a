// Message texts of the script interpreter and its error table.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// One message per error code; each is a format taking the error's two names
// (code 5 takes the unit name, the line and the message).
extern const String RsEInterpreter0, RsEInterpreter1, RsEInterpreter2, RsEInterpreter3,
    RsEInterpreter4, RsEInterpreter5, RsEInterpreter6, RsEInterpreter7, RsEInterpreter8,
    RsEInterpreter31, RsEInterpreter52, RsEInterpreter53, RsEInterpreter55, RsEInterpreter56,
    RsEInterpreter57, RsEInterpreter58, RsEInterpreter101, RsEInterpreter103, RsEInterpreter104,
    RsEInterpreter105, RsEInterpreter106, RsEInterpreter107, RsEInterpreter108,
    RsEInterpreter109, RsEInterpreter110, RsEInterpreter111, RsEInterpreter112, RsEInterpreter113,
    RsEInterpreter171,
    RsEInterpreter172, RsEInterpreter173, RsEInterpreter174, RsEInterpreter175,
    RsEInterpreter176, RsEInterpreter181, RsEInterpreter182, RsEInterpreter183,
    RsEInterpreter184, RsEInterpreter185, RsEInterpreter186, RsEInterpreter187,
    RsEInterpreter188, RsEInterpreter189, RsEInterpreter190, RsEInterpreter191, RsEInterpreter201,
    RsEInterpreter301, RsEInterpreter302, RsEInterpreter303, RsEInterpreter304,
    RsEInterpreter305, RsEInterpreter306, RsEInterpreter307, RsEInterpreter308,
    RsEInterpreter309, RsEInterpreter401;
// Script functions take neither arrays nor records as arguments.
extern const String RsEInterpreter402;

extern const String RsEUnknownRecordType;
extern const String RsENotImplemented;
extern const String RsArrayToArrayAssignment;
extern const String RsESorryForOneDimensionalArraysOnly;
extern const String RsESorryDynamicArraysSupportIsMadeForO;
extern const String RsEXOrX;
extern const String RsERangeCheckError;
extern const String RsEOleNotAvailable;
extern const String RsEArgumentCount;
extern const String RsERecordTypeMismatch;
// The script-form unit's report preview without a previewer registered.
extern const String RsENoReportProc;
extern const String RsENoReportProc2;

struct TKxInterpreterErrorsDescr {
  Integer ErrCode;
  const String* Description;
};

constexpr int KxInterpreterErrorCount = 56;
// In ascending code order.
extern const TKxInterpreterErrorsDescr KxInterpreterErrors[KxInterpreterErrorCount];

// The error texts are also string resources: LoadStr(KxInterpreterResBase +
// code) gives the description of an error code.
constexpr Integer KxInterpreterResBase = 52000;

// The description of an error code; empty for a code the table lacks.
const String& KxInterpreterErrorText(Integer ErrCode);

}  // namespace kx
