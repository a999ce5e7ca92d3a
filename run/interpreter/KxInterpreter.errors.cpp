// Interpreter errors.
#include "KxInterpreter.h"
#include "SysUtils.h"

namespace kx {

// Turns an error code and up to two names into a thrown exception with formatted text; Assign and
// Clear let one such object serve as a reusable last-error record.
VCL_CLASS_EX(EKxInterpreterError, Exception, nullptr, (void)0)

namespace {
String Describe(Integer ErrCode, const String& Name1, const String& Name2) {
  const String& Text = KxInterpreterErrorText(ErrCode);
  if (Text.empty()) return String();
  return Format(Text, {Name1, Name2});
}
}  // namespace

EKxInterpreterError::EKxInterpreterError(Integer AErrCode, Integer AErrPos, const String& AErrName,
                                         const String& AErrName2)
    : Exception(Describe(AErrCode, AErrName, AErrName2)),
      ErrCode(AErrCode),
      ErrPos(AErrPos),
      ErrName(AErrName),
      ErrName2(AErrName2) {
  // Keeps the text without position, from which ApplyPosition later builds the message with unit
  // and line.
  ErrMessage = Message();
}

// ErrUnitName, ErrLine and FPosAdded are not copied, so the target keeps its own.
void EKxInterpreterError::Assign(const Exception& E) {
  SetMessage(E.Message());
  if (auto* IE = dynamic_cast<const EKxInterpreterError*>(&E)) {
    ErrCode = IE->ErrCode;
    ErrPos = IE->ErrPos;
    ErrName = IE->ErrName;
    ErrName2 = IE->ErrName2;
    ErrMessage = IE->ErrMessage;
  }
}

// Leaves ErrCode and both message texts alone; Init resets those itself.
void EKxInterpreterError::Clear() {
  FPosAdded = false;
  ErrName.clear();
  ErrName2.clear();
  ErrUnitName.clear();
  ErrPos = -1;
  ErrLine = -1;
}

void KxInterpreterError(Integer ErrCode, Integer ErrPos) {
  throw EKxInterpreterError(ErrCode, ErrPos);
}

void KxInterpreterErrorN(Integer ErrCode, Integer ErrPos, const String& Name) {
  throw EKxInterpreterError(ErrCode, ErrPos, Name);
}

void KxInterpreterErrorN2(Integer ErrCode, Integer ErrPos, const String& Name1,
                          const String& Name2) {
  throw EKxInterpreterError(ErrCode, ErrPos, Name1, Name2);
}

void NotImplemented(const String& Message) {
  // Position -1 means unknown; ApplyPosition replaces it with the current token's start.
  KxInterpreterErrorN(2, -1, Message + RsENotImplemented);
}

void KxExpressionConversionError(Integer ErrPos) {
  try {
    // Rethrows the exception being handled to learn its type, so call this only inside a catch
    // block: with none active, the program terminates.
    throw;
  } catch (EVariantRangeCheckError&) {
    throw;
  } catch (...) {
  }
  KxInterpreterError(53, ErrPos);
}

}  // namespace kx
