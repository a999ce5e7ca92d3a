// The alignment, anchors and colour items on live controls: edges of the
// drawn box clicked and toggled with Ctrl and keys, colours from the named
// list, and the pixels that show them.
#include "InspectorControlSupport.h"
#include "KxInspExtraEditors.h"
#include "vcl/ExtCtrls.h"

namespace insptest {

namespace {

class InspectorExtra : public InspectorUiFixture {
 protected:
  void SetUp() override {
    TKxInspectorAlignItem::RegisterAsDefaultItem();
    TKxInspectorAnchorsItem::RegisterAsDefaultItem();
    TKxInspectorColorItem::RegisterAsDefaultItem();
    InspectorUiFixture::SetUp();
    Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent();
    // Aligned, the panel fills its host, not the form under the inspector.
    auto* Host = new TPanel(Form);
    Host->SetParent(Form);
    Host->SetBounds(400, 100, 150, 120);
    Panel = new TPanel(Form);
    Panel->SetName("Panel1");
    Panel->SetParent(Host);
    Panel->SetBounds(10, 10, 100, 60);
    Insp->SetDivider(120);
    Insp->SetHeight(360);
  }
  void TearDown() override {
    InspectorUiFixture::TearDown();
    TKxInspectorAlignItem::UnregisterAsDefaultItem();
    TKxInspectorAnchorsItem::UnregisterAsDefaultItem();
    TKxInspectorColorItem::UnregisterAsDefaultItem();
  }
  void Inspect(TObject* Obj) {
    Insp->AddComponent(Obj, "Object", true);
    Pump();
    Shoot();
  }
  // Selects the row; returns its value area as last painted.
  TRect Pick(const String& Name) {
    Insp->SetSelectedIndex(RowIndex(Name));
    Shoot();
    Click(NameAt(Insp->GetSelectedIndex()));
    EXPECT_EQ(Insp->GetSelected(), Row(Name));
    Shoot();
    return Row(Name)->GetRects(iprValueArea);
  }
  // A row named Glyph for an image index, made while its item is registered.
  TKxInspectorTImageIndexItem* ImageIndexRow(Integer* Index) {
    TKxInspectorTImageIndexItem::RegisterAsDefaultItem();
    auto* Item = dynamic_cast<TKxInspectorTImageIndexItem*>(
        TKxInspectorVarData::New(Insp->GetRoot(), "Glyph", TypeInfoImageIndex(), Index));
    TKxInspectorTImageIndexItem::UnregisterAsDefaultItem();
    return Item;
  }
  TPanel* Panel = nullptr;
};

}  // namespace

TEST_F(InspectorExtra, RegisteredOnlyWhenAskedAndFoundByName) {
  TKxInspectorAlignItem::UnregisterAsDefaultItem();
  Inspect(Panel);
  EXPECT_EQ(Row("Align")->ClassType(), TKxInspectorEnumItem::StaticClass());
  EXPECT_EQ(Row("Anchors")->ClassType(), TKxInspectorAnchorsItem::StaticClass());
  EXPECT_EQ(Row("Color")->ClassType(), TKxInspectorColorItem::StaticClass());
  TKxInspectorColorItem::RegisterAsDefaultItem();  // a second call adds nothing
  TKxInspectorRegister* R = TKxCustomInspectorData::ItemRegister();
  Integer N = 0;
  for (Integer I = 0; I < R->GetCount(); ++I) N += R->GetItems(I)->GetItemClass() == TKxInspectorColorItem::StaticClass();
  EXPECT_EQ(N, 1);
  for (const char* T : {"TAlign", "TAnchors", "TColor"}) EXPECT_TRUE(TypeInfoFromName(T)) << T;
  EXPECT_EQ(TypeInfoFromName("TAlign"), TypeInfo<TAlign>());
}

TEST_F(InspectorExtra, AlignmentByItsEdgesAndCtrlKeys) {
  Inspect(Panel);
  TRect R = Pick("Align");
  EXPECT_FALSE(Editor()) << "the box is edited in place";
  const Integer MidX = (R.Left + R.Right) / 2, MidY = (R.Top + R.Bottom) / 2;
  const TPoint Top(MidX, R.Top + 1), Middle(MidX, MidY), Right(R.Right - 2, MidY);
  struct Step {
    TPoint At;
    TAlign Then;
  };
  const Step Steps[] = {{Top, alTop}, {Top, alNone}, {Middle, alClient}, {Middle, alNone}, {Right, alRight}};
  for (const Step& S : Steps) {
    Click(S.At);
    EXPECT_EQ(Panel->GetAlign(), S.Then) << S.At.X << "," << S.At.Y;
  }
  Shoot();
  // The set edge in blue, the others in the window-text colour.
  EXPECT_EQ(Pixel(R.Right - 3, MidY), Rgb(clBlue));
  EXPECT_EQ(Pixel(MidX, R.Top + 2), Rgb(clWindowText));
  // Only a plain left press counts.
  Click(Top, TSimButton::Right);
  EXPECT_EQ(Panel->GetAlign(), alRight);
  SimulateKeyDown(VK_SHIFT);
  Click(Top);
  SimulateKeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(Panel->GetAlign(), alRight);
  // Ctrl with arrows or the number pad; Ctrl+Left and Ctrl+Right belong to
  // the inspector, so the pad's 4 and 6 stand in for them.
  const std::pair<Integer, TAlign> Keys[] = {{VK_UP, alTop},         {VK_NUMPAD2, alBottom}, {VK_NUMPAD4, alLeft},
                                             {VK_NUMPAD6, alRight},  {VK_HOME, alClient},    {VK_NUMPAD5, alNone}};
  for (auto [K, A] : Keys) {
    Key(K, false, true);
    EXPECT_EQ(Panel->GetAlign(), A) << K;
  }
  Key(VK_UP);  // without Ctrl: moves on, changes nothing
  EXPECT_EQ(Panel->GetAlign(), alNone);
}

// The panel goes while its alignment or anchors box is being edited: a
// press on the box and Ctrl with a key find nothing to write, raise nothing.
TEST_F(InspectorExtra, BoxesOfAFreedControlIgnorePressesAndKeys) {
  std::vector<String> Shown;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Shown.push_back(E->Message()); });
  for (const char* Name : {"Align", "Anchors"}) {
    SCOPED_TRACE(Name);
    Shown.clear();
    Inspect(Panel);
    const TRect R = Pick(Name);
    ASSERT_TRUE(Row(Name)->GetEditing());
    delete Panel;
    Panel = nullptr;
    Pump();
    Shoot();
    Click(TPoint((R.Left + R.Right) / 2, R.Top + 1));
    Key(VK_HOME, false, true);
    Shoot();
    EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? String() : Shown.front());
    EXPECT_TRUE(Errors.empty());
    Insp->Clear();
    Panel = new TPanel(Form);
    Panel->SetParent(Form);
  }
  Application->OnException = TExceptionEvent();
}

TEST_F(InspectorExtra, AnchorsByTheirEdges) {
  Inspect(Button);
  auto* Item = static_cast<TKxInspectorAnchorsItem*>(Row("Anchors"));
  EXPECT_EQ(Item->GetCount(), 0) << "anchors get no member rows";
  EXPECT_TRUE(Item->GetEditString());
  TRect R = Pick("Anchors");
  const Integer MidX = (R.Left + R.Right) / 2, MidY = (R.Top + R.Bottom) / 2;
  EXPECT_EQ(Pixel(MidX, R.Top + 2), Rgb(clBlue));        // akTop
  EXPECT_EQ(Pixel(R.Right - 3, MidY), Rgb(clWindowText));  // no akRight
  Click(TPoint(MidX, MidY));
  EXPECT_EQ(Button->GetAnchors(), TAnchors());
  Click(TPoint(MidX, MidY));
  EXPECT_EQ(Button->GetAnchors(), (TAnchors{akLeft, akTop, akRight, akBottom}));
  Click(TPoint(R.Right - 2, MidY));
  EXPECT_EQ(Button->GetAnchors(), (TAnchors{akLeft, akTop, akBottom}));
  Click(TPoint(R.Left + 1, MidY));
  EXPECT_EQ(Button->GetAnchors(), (TAnchors{akTop, akBottom}));
  Key(VK_NUMPAD8, false, true);
  EXPECT_EQ(Button->GetAnchors(), (TAnchors{akBottom}));
  Key(VK_HOME, false, true);
  EXPECT_EQ(Button->GetAnchors(), TAnchors());
}

TEST_F(InspectorExtra, ColoursByNameFromTheListAndAsNumbers) {
  Inspect(Panel);
  auto* Item = static_cast<TKxInspectorColorItem*>(Row("Color"));
  EXPECT_EQ(Item->GetDisplayValue(), "clBtnFace");
  TStringList L;
  Item->GetValueList(&L);
  ASSERT_GT(L.Count(), 10);
  for (Integer I = 1; I < L.Count(); ++I) EXPECT_LT(CompareText(L.Get(I - 1), L.Get(I)), 0);
  Item->GetColors()->AddObject("Brand", TKxInspectorColorItem::ColorObject(0x123456));
  Pick("Color");
  ASSERT_TRUE(Editor());
  Editor()->SetText("clRed");
  Key(VK_RETURN);
  EXPECT_EQ(Panel->GetColor(), TColor(0x0000FF));
  Editor()->SetText("Brand");
  Key(VK_RETURN);
  EXPECT_EQ(Panel->GetColor(), TColor(0x123456));
  EXPECT_EQ(Item->GetDisplayValue(), "Brand");
  Editor()->SetText("$00654321");
  Key(VK_RETURN);
  EXPECT_EQ(Item->GetDisplayValue(), "6636321") << "a colour without a name shows its number";
  Editor()->SetText("clNotAColour");
  Key(VK_RETURN);
  EXPECT_EQ(Panel->GetColor(), TColor(0x654321));
  EXPECT_EQ(Errors.size(), 1u);
  // The drop-down lists the names with swatches; one is picked by the keys.
  Editor()->SetText("clRed");
  Key(VK_RETURN);
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(Item->GetDroppedDown());
  TKxInspectorListBox* LB = Item->GetListBox();
  EXPECT_EQ(LB->Items()->Get(LB->GetItemIndex()), "clRed");
  {
    // Each entry carries its swatch; the selected one on the highlight.
    auto Shot = RenderControl(LB);
    TRect IR = LB->ItemRect(LB->GetItemIndex());
    TPoint C = LB->ClientToScreen(TPoint(0, 0));
    TRect W;
    GetWindowRect(LB->Handle(), W);
    const Integer OX = C.X - W.Left, OY = C.Y - W.Top, MidY = (IR.Top + IR.Bottom) / 2;
    EXPECT_EQ(Rgb(Shot->Canvas()->GetPixel(OX + IR.Left + IR.Height() / 2, OY + MidY)), 0x0000FFu);
    EXPECT_EQ(Rgb(Shot->Canvas()->GetPixel(OX + IR.Right - 2, OY + MidY)), Rgb(clHighlight));
  }
  Key(VK_DOWN);
  String Next = LB->Items()->Get(LB->GetItemIndex());
  Key(VK_RETURN);
  EXPECT_EQ(Item->GetDisplayValue(), Next);
  // The swatch shows the value's colour, left of the text.
  Panel->SetColor(clRed);
  Key(VK_ESCAPE);
  Insp->SetSelectedIndex(RowIndex("Align"));
  Shoot();
  TRect R = Item->GetRects(iprValueArea);
  EXPECT_EQ(Pixel(R.Left + R.Height() / 2, (R.Top + R.Bottom) / 2), 0x0000FFu);
  EXPECT_GE(Item->GetRects(iprValue).Left, R.Left + R.Height());
}

TEST_F(InspectorExtra, SwatchBorderKeepsTheColourVisible) {
  const struct {
    TColor Back, Color, Border;
  } Cases[] = {{clWhite, clYellow, clBlack}, {clBlack, clNavy, TColor(0xFFFFFF)}, {clWhite, clNavy, clNavy},
               {clBlack, clYellow, clYellow}};
  for (auto& C : Cases) EXPECT_EQ(TKxInspectorColorItem::BorderColor(C.Back, C.Color), C.Border) << C.Color;
}

}  // namespace insptest

namespace insptest {

TEST_F(InspectorExtra, ImageIndexShowsThePictureItNames) {
  Integer Index = 1;
  TKxInspectorTImageIndexItem* Item = ImageIndexRow(&Index);
  ASSERT_TRUE(Item);
  TStringList L;
  Item->GetValueList(&L);
  ASSERT_EQ(L.Count(), 1) << "without images only 'no picture' is listed";
  EXPECT_EQ(L.Get(0), "-1");
  TCustomImageList Images(16, 16);
  for (TColor C : {clRed, clLime}) {
    TBitmap B;
    B.SetSize(16, 16);
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->FillRect(TRect(0, 0, 16, 16));
    Images.Add(&B, nullptr);
  }
  Item->SetImages(&Images);
  L.Clear();
  Item->GetValueList(&L);
  EXPECT_EQ(L.Count(), 3);
  Shoot();
  TRect R = Item->GetRects(iprValueArea);
  const TPoint Mid(R.Left + R.Height() / 2, (R.Top + R.Bottom) / 2);
  EXPECT_EQ(Pixel(Mid.X, Mid.Y), 0x00FF00u);
  // Typed in the row; an index past the list draws the text alone.
  Insp->SetSelectedIndex(RowIndex("Glyph"));
  Click(NameAt(Insp->GetSelectedIndex()));
  ASSERT_TRUE(Editor());
  Editor()->SetText("5");
  Key(VK_RETURN);
  EXPECT_EQ(Index, 5);
  Insp->SetSelectedIndex(-1);
  Shoot();
  EXPECT_EQ(Pixel(Mid.X, Mid.Y), Rgb(Insp->GetColor()));
}

// The image list goes while the row shows its pictures: the row forgets it,
// draws the index alone and lists only "no picture".
TEST_F(InspectorExtra, ImageIndexForgetsAFreedImageList) {
  Integer Index = 0;
  TKxInspectorTImageIndexItem* Item = ImageIndexRow(&Index);
  ASSERT_TRUE(Item);
  auto* Images = new TCustomImageList(16, 16);
  TBitmap B;
  B.SetSize(16, 16);
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(TRect(0, 0, 16, 16));
  Images->Add(&B, nullptr);
  Item->SetImages(Images);
  Shoot();
  const TRect R = Item->GetRects(iprValueArea);
  const TPoint Mid(R.Left + R.Height() / 2, (R.Top + R.Bottom) / 2);
  ASSERT_EQ(Pixel(Mid.X, Mid.Y), Rgb(clRed));
  delete Images;
  EXPECT_EQ(Item->GetImages(), nullptr);
  Shoot();
  EXPECT_NE(Pixel(Mid.X, Mid.Y), Rgb(clRed));
  TStringList L;
  Item->GetValueList(&L);
  EXPECT_EQ(L.Count(), 1);
}

}  // namespace insptest
