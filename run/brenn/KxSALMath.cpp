/*
 * Gives the SAL interpreter its trigonometry, pi, exponential and logarithm words. AddProcedures
 * registers each method under its word's name; when such a word runs, the method pops its
 * argument, computes with the C library and pushes the checked result. All of them reach the stack
 * through FSAL, so AddProcedures has to run first.
 */
#include "KxSALMath.h"

#include <cmath>

#include "SysConst.h"

namespace kx {

VCL_CLASS_EX(TKxSALMath, TKxSALWordSet, &DefaultFactory<TKxSALMath>, {})

namespace {

// The framework raises where the C library quietly gives NaN or infinity.
Double SalChecked(Double X, Double R) {
  // NaN from a real argument is a domain error, as for arcsin of 2; a NaN argument passes through.
  if (std::isnan(R) && !std::isnan(X)) throw EInvalidOp(SInvalidOp);
  if (std::isinf(R) && std::isfinite(X)) throw EOverflow(SOverflow);
  return R;
}

}  // namespace

#define KX_SAL_MATH(M) WordOf<TKxSALMath, &TKxSALMath::M>(ASAL)

void TKxSALMath::AddProcedures(TKxSAL* ASAL) {
  FSAL = ASAL;
  ASAL->FreeNotification(this);
  ASAL->AddProcedure("sin", KX_SAL_MATH(XSin));
  ASAL->AddProcedure("cos", KX_SAL_MATH(XCos));
  ASAL->AddProcedure("tan", KX_SAL_MATH(XTan));
  ASAL->AddProcedure("arcsin", KX_SAL_MATH(XArcSin));
  ASAL->AddProcedure("arccos", KX_SAL_MATH(XArcCos));
  ASAL->AddProcedure("arctan", KX_SAL_MATH(XArcTan));
  ASAL->AddProcedure("pi", KX_SAL_MATH(XPi));
  ASAL->AddProcedure("exp", KX_SAL_MATH(XExp));
  ASAL->AddProcedure("ln", KX_SAL_MATH(XLn));
}

#define KX_SAL_UNARY(Name, Fn)                 \
  void TKxSALMath::Name() {                    \
    const Double X = FSAL->Pop().AsDouble();   \
    FSAL->Push(SalChecked(X, Fn(X)));             \
  }
KX_SAL_UNARY(XSin, std::sin)
KX_SAL_UNARY(XCos, std::cos)
KX_SAL_UNARY(XTan, std::tan)
KX_SAL_UNARY(XArcSin, std::asin)
KX_SAL_UNARY(XArcCos, std::acos)
KX_SAL_UNARY(XArcTan, std::atan)
KX_SAL_UNARY(XExp, std::exp)
#undef KX_SAL_UNARY

void TKxSALMath::XLn() {
  const Double X = FSAL->Pop().AsDouble();
  // The logarithm of 0 is minus infinity, which SalChecked would report as overflow, so zero is
  // caught first.
  if (X == 0) throw EZeroDivide(SZeroDivide);
  FSAL->Push(SalChecked(X, std::log(X)));
}

void TKxSALMath::XPi() { FSAL->Push(3.1415926535897932385); }

}  // namespace kx
