// Services the inspector's parts share: the canvas-state stack, type
// information by name and the list of live inspectors.
#include "InspectorTestSupport.h"

namespace kxtest {
namespace {

TEST(InspectorCanvasStack, GrowsAndRestoresBySlot) {
  auto Bmp = std::make_unique<TBitmap>();
  Bmp->SetSize(4, 4);
  TCanvas* C = Bmp->Canvas();
  // Saving and restoring at once leaves the depth as it was. The number returned is the slot the
  // next save will take, so every later check counts from it.
  const Integer Base = SaveCanvasState(C) ;  // whatever earlier tests left
  RestoreCanvasState(C, Base);
  for (Integer I = 0; I < 8; ++I) {
    C->Brush()->SetColor(TColor(I));
    EXPECT_EQ(SaveCanvasState(C), Base + I);
  }
  // Restoring slot 3 of 8 brings its brush back and drops the slots above.
  C->Brush()->SetColor(clRed);
  RestoreCanvasState(C, Base + 3);
  EXPECT_EQ(C->Brush()->GetColor(), TColor(3));
  // Getting Base + 3 again shows that the restore gave up slot 3 itself too. This save fills it
  // anew, so the next free slot is Base + 4.
  EXPECT_EQ(SaveCanvasState(C), Base + 3);
  ApplyCanvasState(C, Base + 1);  // without popping
  EXPECT_EQ(C->Brush()->GetColor(), TColor(1));
  EXPECT_EQ(SaveCanvasState(C), Base + 4);
  RestoreCanvasState(C, Base);

  // 513 nested saves outgrow the 512 first slots by one step of 128.
  ASSERT_EQ(CanvasStateSlots(), 512);
  C->Font()->SetSize(9);
  // The 640 expected below holds while Base + 513 fits in 512 + 128 slots, that is for a Base up
  // to 127.
  for (Integer I = 0; I < 513; ++I) SaveCanvasState(C);
  EXPECT_EQ(CanvasStateSlots(), 640);
  C->Font()->SetSize(30);
  RestoreCanvasState(C);
  EXPECT_EQ(C->Font()->GetSize(), 9);
  RestoreCanvasState(C, Base);
}

// Its one published property carries the Currency type information, which a lookup by name can
// find once the class is registered.
class TMoneyHelper : public TPersistent {
  VCL_DECLARE_CLASS(TMoneyHelper, TPersistent)
 public:
  Currency GetCurrencyProp() const { return Currency(); }
};
VCL_CLASS_EX(TMoneyHelper, TPersistent, nullptr, {
  Published<TMoneyHelper>(Rec).Prop("CurrencyProp", &TMoneyHelper::GetCurrencyProp, nullptr);
})

TEST(InspectorTypeInfoByName, NamesAndHelpers) {
  struct Case {
    const char* Name;
    PTypeInfo Expected;
  };
  const Case Cases[] = {
      {"unsigned int", TypeInfo<Cardinal>()}, {"unsigned short", TypeInfo<Word>()},
      {"Double", TypeInfo<Double>()},         {"long double", TypeInfo<Extended>()},
      {"Boolean", TypeInfo<Boolean>()},       {"WordBool", TypeInfoWordBool()},
      {"TDateTime", TypeInfoDateTime()},      {"string", nullptr},
      {"", nullptr},
  };
  for (const Case& C : Cases) EXPECT_EQ(TypeInfoFromName(C.Name), C.Expected) << C.Name;
  // Must run before the registration: the null here shows that the helper supplies the type
  // afterwards.
  EXPECT_EQ(TypeInfoFromName("Currency"), nullptr);
  RegisterTypeInfoHelper(TMoneyHelper::StaticClass());
  EXPECT_EQ(TypeInfoFromName("Currency"), TypeInfo<Currency>());
}

TEST(InspectorLiveList, InspectorsJoinAndLeave) {
  Integer Before = LiveInspectorCount();
  {
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    auto* A = new TKxCustomInspector(Form.get());
    // Owned by the form alone, so it leaves the list when the form is destroyed at the end of the
    // block.
    new TKxCustomInspector(Form.get());
    EXPECT_EQ(LiveInspectorCount(), Before + 2);
    RegisterLiveInspector(A);  // listed once
    EXPECT_EQ(LiveInspectorCount(), Before + 2);
    delete A;
    EXPECT_EQ(LiveInspectorCount(), Before + 1);
  }
  EXPECT_EQ(LiveInspectorCount(), Before);
}

}  // namespace
}  // namespace kxtest
