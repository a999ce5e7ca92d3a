// The SAL math words: trigonometry (radians), pi, exponential and logarithm.
#pragma once

#include "KxSALCore.h"

namespace kx {

class TKxSALMath : public TKxSALWordSet {
  VCL_DECLARE_CLASS(TKxSALMath, TKxSALWordSet)
 public:
  explicit TKxSALMath(TComponent* AOwner) : TKxSALWordSet(AOwner) {}
  void AddProcedures(TKxSAL* ASAL);

  // Each pops one number (pi none) and pushes the result; an argument outside
  // the function's domain raises the framework's floating-point error.
  void XSin();
  void XCos();
  void XTan();
  void XArcSin();
  void XArcCos();
  void XArcTan();
  void XPi();
  void XExp();
  void XLn();
};

}  // namespace kx
