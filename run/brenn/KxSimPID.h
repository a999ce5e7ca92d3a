// A PID controller drawn as three bars (measured value, set point, control
// value, each 0 to 100). Setting the measured value runs one control step;
// setting the set point recomputes the output. Execute takes the measured
// value from another controller's control value, so controllers chain.
// Nothing runs by itself: the application calls Execute, typically from a
// timer, and the rate of those calls is the step rate.
#pragma once

#include "KxExControls.h"

namespace kx {

enum TKxSymFunc : Byte { sfPid, sfAdd, sfCompare, sfRamp, sfMul };
VCL_DECLARE_ENUM(TKxSymFunc)

class TKxSimPID : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxSimPID, TKxExGraphicControl)
 public:
  explicit TKxSimPID(TComponent* AOwner);

  // Stored only: the controller computes the PID law whatever its value.
  TKxSymFunc GetSymFunc() const { return FSymFunc; }
  void SetSymFunc(TKxSymFunc V) { FSymFunc = V; }
  TKxSimPID* GetSource() const { return FSource; }
  void SetSource(TKxSimPID* V);
  // Values outside 0..100 are taken as the nearer bound; a value that is not
  // a number raises EKxSimError and changes nothing.
  Extended GetMV() const { return FMV; }
  void SetMV(Extended V);
  Extended GetSP() const { return FSP; }
  void SetSP(Extended V);
  Extended GetCV() const { return FCV; }
  void SetCV(Extended V);
  TColor GetMVColor() const { return FMVColor; }
  void SetMVColor(TColor V) { SetColorOf(FMVColor, V); }
  TColor GetSPColor() const { return FSPColor; }
  void SetSPColor(TColor V) { SetColorOf(FSPColor, V); }
  TColor GetCVColor() const { return FCVColor; }
  void SetCVColor(TColor V) { SetColorOf(FCVColor, V); }
  Extended GetKP() const { return FKP; }
  void SetKP(Extended V);
  // Setting 0 clears the integral term.
  Extended GetKI() const { return FKI; }
  void SetKI(Extended V);
  Extended GetKD() const { return FKD; }
  void SetKD(Extended V);
  bool GetDirect() const { return FDirect; }
  void SetDirect(bool V) { FDirect = V; }
  bool GetManual() const { return FManual; }
  void SetManual(bool V) { FManual = V; }
  bool GetActive() const { return FActive; }
  void SetActive(bool V) { FActive = V; }

  // Recomputes CV from the terms (nothing when Manual).
  void CalcOut();
  // With Active and a Source: SetMV with the source's CV.
  void Execute();
  // The integral and derivative terms, each within -50..50.
  Extended Integral() const { return FIntegral; }
  Extended Derivative() const { return FDerivative; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;
  void Paint() override;

 private:
  void SetColorOf(TColor& Field, TColor V);
  bool Loading() const { return ComponentState().Contains(csLoading); }

  TKxSymFunc FSymFunc = sfPid;
  TKxSimPID* FSource = nullptr;
  Extended FMV = 50, FSP = 50, FCV = 50;
  TColor FMVColor = clRed, FSPColor = clLime, FCVColor = clYellow;
  Extended FKP = 0.5, FKI = 0, FKD = 0;
  bool FDirect = false, FManual = false, FActive = false;
  Extended FIntegral = 0, FDerivative = 0;
};

}  // namespace kx
