// The PID controller against closed-form references on a first-order
// plant, its clamped terms, the linker's order, and its bar display.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrennControlsSupport.h"
#include "KxBrennConst.h"
#include "KxSimPID.h"
#include "KxSimPIDLinker.h"

using namespace kx;

namespace {

// The plant y' = a y + (1 - a) u, stepped once per control step.
constexpr double SimPIDPlantA = 0.9;

TEST(SimPIDTest, ASetPointStepOnAFirstOrderPlantFollowsTheClosedForm) {
  // Proportional control, reverse acting: u = 50 - KP (y - SP), clamped to
  // 0..100. From y = 50 with SP = 90 and KP = 4 the output saturates at 100
  // (y = 100 - 50 a^k) until y passes 77.5; from there the loop is linear,
  // y' = 0.5 y + 41, and settles at 82 with the offset of a P controller.
  TKxSimPID Pid(nullptr);
  Pid.SetKP(4);
  Pid.SetSP(90);
  EXPECT_EQ(Pid.GetCV(), 100);
  const double Y8 = 100 - 50 * std::pow(SimPIDPlantA, 8);
  double Y = 50;
  for (int K = 0; K <= 40; ++K) {
    const double Expected = K <= 8 ? 100 - 50 * std::pow(SimPIDPlantA, K) : 82 + (Y8 - 82) * std::pow(0.5, K - 8);
    ASSERT_NEAR(Y, Expected, 1e-9) << "step " << K;
    Pid.SetMV(Y);
    const double U = double(Pid.GetCV());
    ASSERT_NEAR(U, std::min(100.0, 410 - 4 * Expected), 1e-9) << "step " << K;
    Y = SimPIDPlantA * Y + (1 - SimPIDPlantA) * U;
  }
  EXPECT_NEAR(Y, 82, 1e-6);
}

TEST(SimPIDTest, TheIntegralWindsUpNoFurtherThanItsCapAndUnwindsFromIt) {
  TKxSimPID Pid(nullptr);
  Pid.SetKI(1);
  Pid.SetSP(80);
  // An error of -30 held: the term is -30, then -50 (capped, not -60).
  struct Step {
    double MV, Integral, CV;
  };
  const Step Steps[] = {
      {50, -30, 95}, {50, -50, 100}, {50, -50, 100},
      // The error turns to +10: the term unwinds from the cap in steps of 10.
      {90, -40, 85}, {90, -30, 75}, {90, -20, 65}, {90, -10, 55}, {90, 0, 45}, {90, 10, 35}};
  for (const Step& S : Steps) {
    Pid.SetMV(S.MV);
    EXPECT_DOUBLE_EQ(double(Pid.Integral()), S.Integral);
    EXPECT_DOUBLE_EQ(double(Pid.GetCV()), S.CV);
  }
  Pid.SetKI(0);
  EXPECT_EQ(Pid.Integral(), 0);
  // With an error of +30 two equal calls reach the cap of 50.
  Pid.SetSP(50);
  Pid.SetKI(1);
  Pid.SetMV(80);
  Pid.SetMV(80);
  EXPECT_EQ(Pid.Integral(), 50);
}

TEST(SimPIDTest, TheDerivativeTermFollowsTheChangeOfTheMeasuredValue) {
  TKxSimPID Pid(nullptr);
  Pid.SetKD(2);
  Pid.SetMV(60);  // change 10: D = 20
  EXPECT_EQ(Pid.Derivative(), 20);
  EXPECT_DOUBLE_EQ(double(Pid.GetCV()), 25);
  Pid.SetMV(60);  // no change: D = 0
  EXPECT_EQ(Pid.Derivative(), 0);
  EXPECT_DOUBLE_EQ(double(Pid.GetCV()), 45);
  Pid.SetKD(10);
  Pid.SetMV(70);  // 100, capped at 50; the output clamps at 0
  EXPECT_EQ(Pid.Derivative(), 50);
  EXPECT_EQ(Pid.GetCV(), 0);
}

TEST(SimPIDTest, SettersClampStoreAndRecomputeAsTheyShould) {
  struct Case {
    const char* Name;
    void (*Act)(TKxSimPID&);
    double MV, SP, CV;
  };
  const Case Cases[] = {
      {"reverse", [](TKxSimPID& P) { P.SetMV(70); }, 70, 50, 40},
      {"direct", [](TKxSimPID& P) { P.SetDirect(true); P.SetMV(70); }, 70, 50, 60},
      {"above 100", [](TKxSimPID& P) { P.SetMV(150); }, 100, 50, 25},
      {"below 0", [](TKxSimPID& P) { P.SetMV(-5); }, 0, 50, 75},
      {"set point", [](TKxSimPID& P) { P.SetSP(30); }, 50, 30, 40},
      {"manual", [](TKxSimPID& P) { P.SetManual(true); P.SetMV(70); P.SetSP(20); }, 70, 20, 50},
      {"equal set point", [](TKxSimPID& P) { P.SetManual(true); P.SetMV(70); P.SetManual(false); P.SetSP(50); },
       70, 50, 50},
      {"control value", [](TKxSimPID& P) { P.SetCV(120); }, 50, 50, 100},
  };
  for (const Case& K : Cases) {
    TKxSimPID Pid(nullptr);
    K.Act(Pid);
    EXPECT_DOUBLE_EQ(double(Pid.GetMV()), K.MV) << K.Name;
    EXPECT_DOUBLE_EQ(double(Pid.GetSP()), K.SP) << K.Name;
    EXPECT_DOUBLE_EQ(double(Pid.GetCV()), K.CV) << K.Name;
  }
  // A value that is not a number changes nothing.
  TKxSimPID Pid(nullptr);
  const Extended NaN = std::numeric_limits<Extended>::quiet_NaN();
  EXPECT_THROW(Pid.SetMV(NaN), EKxSimError);
  EXPECT_THROW(Pid.SetKP(NaN), EKxSimError);
  EXPECT_EQ(Pid.GetMV(), 50);
  EXPECT_EQ(Pid.GetKP(), Extended(0.5));
  EXPECT_EQ(Pid.GetCV(), 50);
}

TEST(SimPIDTest, ExecuteReadsItsSourceAndForgetsAFreedOne) {
  TComponent Other(nullptr);
  TKxSimPID Pid(nullptr);
  auto* Src = new TKxSimPID(&Other);
  Src->SetCV(80);
  Pid.SetSource(Src);
  Pid.Execute();
  EXPECT_EQ(Pid.GetMV(), 50) << "inactive";
  Pid.SetActive(true);
  Pid.Execute();
  EXPECT_EQ(Pid.GetMV(), 80);
  delete Src;
  EXPECT_EQ(Pid.GetSource(), nullptr);
  Pid.Execute();
  EXPECT_EQ(Pid.GetMV(), 80);
}

TEST(SimPIDTest, TheLinkerFeedsEachSlotFromTheNextInAscendingOrder) {
  TComponent Other(nullptr);
  TKxSimPIDLinker Linker(nullptr);
  TKxSimPID* P[3];
  for (auto*& X : P) X = new TKxSimPID(&Other);
  for (Integer I = 0; I < 3; ++I) Linker.SetPID(I, P[I]);
  P[1]->SetCV(30);
  P[2]->SetCV(80);
  Linker.Execute();
  // Slot 0 took slot 1's value before slot 1 was fed (and recomputed).
  EXPECT_EQ(P[0]->GetMV(), 30);
  EXPECT_EQ(P[1]->GetMV(), 80);
  EXPECT_DOUBLE_EQ(double(P[1]->GetCV()), 35);
  // A controller of another owner freed: its slot empties, the rest runs.
  delete P[1];
  EXPECT_EQ(Linker.GetPID(1), nullptr);
  Linker.Execute();
  EXPECT_EQ(P[0]->GetMV(), 30);
  EXPECT_THROW(Linker.GetPID(16), EKxSimError);
  EXPECT_THROW(Linker.SetPID(-1, P[0]), EKxSimError);
}

struct SimPIDPaint : brennctl::TBrennFormTest {};

TEST_F(SimPIDPaint, ThreeBarsShowTheMeasuredValueSetPointAndControlValue) {
  auto* Pid = Add<TKxSimPID>(20, 20, 30, 100);
  Pid->SetManual(true);
  Pid->SetMV(100);
  Pid->SetSP(0);
  Pid->SetCV(50);
  // Inside the grey outline: three bars of (28 / 3) = 9 pixels and the rest.
  EXPECT_EQ(PixelOf(Pid, 0, 0), TColor(clGray) & 0xFFFFFF);
  EXPECT_EQ(PixelOf(Pid, 5, 3), TColor(clRed) & 0xFFFFFF);
  EXPECT_EQ(PixelOf(Pid, 15, 97), TColor(clWhite) & 0xFFFFFF);
  EXPECT_EQ(PixelOf(Pid, 24, 48), TColor(clWhite) & 0xFFFFFF);
  EXPECT_EQ(PixelOf(Pid, 24, 52), TColor(clYellow) & 0xFFFFFF);
  Pid->SetCVColor(clBlue);
  EXPECT_EQ(PixelOf(Pid, 24, 52), TColor(clBlue) & 0xFFFFFF);
}

}  // namespace
