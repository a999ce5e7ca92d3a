// The simulation controls through a form file, binary and text: settings
// changed from their defaults come back, references included, and a palette
// read from a form file runs its timer.
#include <gtest/gtest.h>

#include <type_traits>

#include "../formfiles/FormStreamSupport.h"
#include "KxSimIndicator.h"
#include "KxSimLogic.h"
#include "KxSimPID.h"
#include "KxSimPIDLinker.h"
#include "KxSimScope.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// The form owns the component, so nothing here deletes it. Only a TControl has a parent, and the
// compile-time test drops the SetParent call for the others, where it would not compile. The name
// matters: SimStreamFind looks the copy up by it.
template <class T>
T* SimStreamAdd(TForm* F, const char* Name) {
  auto* C = new T(F);
  if constexpr (std::is_base_of_v<TControl, T>) C->SetParent(F);
  C->SetName(Name);
  return C;
}

// A missing name and a component of another class both end as null here, because dynamic_cast
// covers the two cases. EXPECT only records the failure and goes on, so a caller that needs the
// pointer has to assert on it itself.
template <class T>
T* SimStreamFind(TForm* F, const char* Name) {
  auto* C = dynamic_cast<T*>(F->FindComponent(Name));
  EXPECT_NE(C, nullptr) << Name;
  return C;
}

TEST(SimStreamTest, TheSimulationControlsComeBackFromAFormFile) {
  // The reader makes components from the class names in the form file, so each class put on the
  // form below has to be registered before ReadBack runs. A control added to this test needs its
  // class in this list too.
  RegisterClasses({TKxSimLogicBox::StaticClass(), TKxLogic::StaticClass(), TKxSIMConnector::StaticClass(),
                   TKxSimButton::StaticClass(), TKxSimLight::StaticClass(), TKxSimReverse::StaticClass(),
                   TKxSimBin::StaticClass(), TKxSimPID::StaticClass(), TKxSimPIDLinker::StaticClass(),
                   TKxSimScope::StaticClass(), TKxSimIndicator::StaticClass()});
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* Box = SimStreamAdd<TKxSimLogicBox>(F.get(), "Box");
    // Built in code, the palette's timer is off; the copy read from the file is expected to have
    // it running.
    EXPECT_FALSE(Box->Timer()->GetEnabled());
    auto* G = SimStreamAdd<TKxLogic>(F.get(), "Gate");
    G->SetLogicFunc(jlfOR);
    G->SetInput3(true);
    auto* W = SimStreamAdd<TKxSIMConnector>(F.get(), "Wire");
    // A reference to another component must come back as the copy's own gate, which is why the
    // check below compares with G2 and not G.
    W->SetFromLogic(G);
    W->SetToGate(3);
    W->GetFromPoint()->SetPoint(TPoint(4, -2));
    SimStreamAdd<TKxSimButton>(F.get(), "Btn")->SetDown(true);
    auto* Lt = SimStreamAdd<TKxSimLight>(F.get(), "Lamp");
    Lt->SetLit(true);
    Lt->SetColorOn(clYellow);
    Lt->SetColorOff(clNavy);
    auto* Fan = SimStreamAdd<TKxSimReverse>(F.get(), "Fan");
    Fan->SetInput1(true);
    Fan->SetOutput3(false);  // recomputed when the input is read back
    SimStreamAdd<TKxSimBin>(F.get(), "Bin");
    auto* P = SimStreamAdd<TKxSimPID>(F.get(), "Pid");
    auto* Q = SimStreamAdd<TKxSimPID>(F.get(), "Pid2");
    // Pid refers to Pid2, which is created after it, so the reference can only be settled once
    // both exist in the copy.
    P->SetSource(Q);
    P->SetManual(true);
    P->SetMV(0);  // zero is not the default
    P->SetSP(12.5);
    P->SetCV(0);
    P->SetKP(0);
    P->SetKI(0.25);
    P->SetDirect(true);
    P->SetActive(true);
    P->SetSymFunc(sfRamp);
    P->SetSPColor(clBlue);
    auto* Lk = SimStreamAdd<TKxSimPIDLinker>(F.get(), "Linker");
    // The first slot and slot 15 are filled and those between stay empty; slot 1 is read back as
    // null to show that the positions are kept.
    Lk->SetPID(0, P);
    Lk->SetPID(15, Q);
    auto* S = SimStreamAdd<TKxSimScope>(F.get(), "Scope");
    S->SetDisplayUnits(jduLogical);
    S->SetMinimum(-10);
    S->SetMaximum(10);
    S->SetTotalTimeSteps(50);
    S->SetInterval(7);
    S->SetHorizontalGridSize(4);
    S->SetBaseColor(clWhite);
    auto* L = S->GetLines()->Add();
    L->SetName("Flow");
    L->SetColor(clAqua);
    L->SetPosition(-3);
    L->SetPositionUnit(jluAbsolute);
    auto* I = SimStreamAdd<TKxSimIndicator>(F.get(), "Bar");
    I->SetValue(70);
    I->SetBarColor(clRed);
    I->GetMargins()->SetRect(TRect(1, 2, 3, 4));

    // The first form stays alive beside the copy, so a reference that still led to the original
    // would differ from the pointers found in C.
    auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
    TForm* C = Copy.get();
    auto* Box2 = SimStreamFind<TKxSimLogicBox>(C, "Box");
    ASSERT_NE(Box2, nullptr);
    EXPECT_TRUE(Box2->Timer()->GetEnabled()) << "read from a form file, the palette ticks";
    auto* G2 = SimStreamFind<TKxLogic>(C, "Gate");
    ASSERT_NE(G2, nullptr);
    EXPECT_EQ(G2->GetLogicFunc(), jlfOR);
    EXPECT_TRUE(G2->GetInput3());
    // Input3 alone is true, which is enough for an OR gate to give a true output.
    EXPECT_TRUE(G2->GetOutput2());
    EXPECT_FALSE(G2->GetGate(1).Active);
    auto* W2 = SimStreamFind<TKxSIMConnector>(C, "Wire");
    ASSERT_NE(W2, nullptr);
    EXPECT_EQ(W2->GetFromLogic(), G2);
    EXPECT_EQ(W2->GetToGate(), 3);
    EXPECT_EQ(W2->GetFromPoint()->Point(), TPoint(4, -2));
    EXPECT_TRUE(SimStreamFind<TKxSimButton>(C, "Btn")->GetDown());
    auto* Lt2 = SimStreamFind<TKxSimLight>(C, "Lamp");
    EXPECT_TRUE(Lt2->GetLit());
    EXPECT_EQ(Lt2->GetColorOn(), clYellow);
    EXPECT_EQ(Lt2->GetColorOff(), clNavy);
    auto* Fan2 = SimStreamFind<TKxSimReverse>(C, "Fan");
    EXPECT_TRUE(Fan2->GetInput1() && Fan2->GetOutput2());
    // False was set before writing, yet the copy shows true: reading Input1 back works the outputs
    // out again.
    EXPECT_TRUE(Fan2->GetOutput3());
    EXPECT_NE(SimStreamFind<TKxSimBin>(C, "Bin"), nullptr);
    auto* P2 = SimStreamFind<TKxSimPID>(C, "Pid");
    auto* Q2 = SimStreamFind<TKxSimPID>(C, "Pid2");
    ASSERT_TRUE(P2 && Q2);
    EXPECT_EQ(P2->GetSource(), Q2);
    EXPECT_EQ(P2->GetMV(), 0);
    // 12.5 and 0.25 are exact in binary, so comparing for equality needs no tolerance.
    EXPECT_EQ(P2->GetSP(), Extended(12.5));
    EXPECT_EQ(P2->GetCV(), 0);
    EXPECT_EQ(P2->GetKP(), 0);
    EXPECT_EQ(P2->GetKI(), Extended(0.25));
    EXPECT_TRUE(P2->GetDirect() && P2->GetManual() && P2->GetActive());
    EXPECT_EQ(P2->GetSymFunc(), sfRamp);
    EXPECT_EQ(P2->GetSPColor(), clBlue);
    // Pid2 never had its MV set, so 50 is the default. That is why the zero in Pid has to be
    // written out: left out of the file, it would come back as 50.
    EXPECT_EQ(Q2->GetMV(), 50);
    auto* Lk2 = SimStreamFind<TKxSimPIDLinker>(C, "Linker");
    ASSERT_NE(Lk2, nullptr);
    EXPECT_EQ(Lk2->GetPID(0), P2);
    EXPECT_EQ(Lk2->GetPID(15), Q2);
    EXPECT_EQ(Lk2->GetPID(1), nullptr);
    auto* S2 = SimStreamFind<TKxSimScope>(C, "Scope");
    ASSERT_NE(S2, nullptr);
    EXPECT_EQ(S2->GetDisplayUnits(), jduLogical);
    EXPECT_EQ(S2->GetMinimum(), -10);
    EXPECT_EQ(S2->GetMaximum(), 10);
    EXPECT_EQ(S2->GetTotalTimeSteps(), 50);
    EXPECT_EQ(S2->GetInterval(), 7);
    // The timer runs at ten times the scope's interval: 7 gives 70.
    EXPECT_EQ(S2->Timer()->GetInterval(), 70u);
    EXPECT_EQ(S2->GetHorizontalGridSize(), 4);
    EXPECT_EQ(S2->GetBaseColor(), clWhite);
    ASSERT_EQ(S2->GetLines()->Count(), 1);
    auto* L2 = S2->GetLines()->GetItem(0);
    EXPECT_EQ(L2->GetName(), "Flow");
    EXPECT_EQ(L2->GetColor(), clAqua);
    EXPECT_EQ(L2->GetPosition(), -3);
    EXPECT_EQ(L2->GetPositionUnit(), jluAbsolute);
    // A cleared line is not empty: it still holds two values.
    EXPECT_EQ(L2->Values().Count(), 2) << "cleared when read";
    auto* I2 = SimStreamFind<TKxSimIndicator>(C, "Bar");
    ASSERT_NE(I2, nullptr);
    EXPECT_EQ(I2->GetValue(), 70);
    EXPECT_EQ(I2->GetBarColor(), clRed);
    EXPECT_EQ(I2->GetMargins()->Rect(), TRect(1, 2, 3, 4));
  }
}

}  // namespace
