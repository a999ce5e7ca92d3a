// The styled controls through a form file: every published property set
// away from its default comes back as it was, references included.
#include "../platform/FormTextSupport.h"
#include "CrvControlsSupport.h"
#include "ImgList.h"
#include "KxcButton.h"
#include "KxcCheckBox.h"
#include "KxcDigits.h"
#include "KxcFlyingText.h"
#include "KxcLabel.h"
#include "KxcProgress.h"
#include "KxcSpeedButton.h"
#include "KxcStaticText.h"
#include "vcl/ExtCtrls.h"

using namespace crvctl;
using namespace kx;

namespace {

// Makes a 6 by 5 picture in one colour except for its bottom left pixel. The caller owns it; the
// width of 6 is checked again after the form has been read back.
std::unique_ptr<TBitmap> CrvStreamPicture(TColor C) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(6, 5);
  B->Canvas()->Brush()->SetColor(C);
  B->Canvas()->FillRect(TRect(0, 0, 6, 5));
  B->Canvas()->Pixels[0][4] = TColor(0x008080);
  return B;
}

// Creates a component owned by the form and names it. The name is what references in the form text
// are written with and what FindComponent looks up afterwards.
template <class T>
T* CrvStreamAdd(TForm* F, const char* Name) {
  auto* C = new T(F);
  C->SetName(Name);
  // TTimer and TImageList are not controls and have no SetParent, so the call must be left out at
  // compile time, not just skipped at run time.
  if constexpr (std::is_base_of_v<TControl, T>) C->SetParent(F);
  return C;
}

TEST(CrvControlsStream, EveryPropertyComesBack) {
  // Reading a form creates each component from its class name, so the classes placed on it, the
  // plain edit, image, timer and list included, have to be registered before ReadForm runs.
  RegisterClasses({TKxcLabel::StaticClass(), TKxcGlyphLabel::StaticClass(), TKxcStaticText::StaticClass(),
                   TKxcStaticTextLabel::StaticClass(), TKxcButton::StaticClass(), TKxcSpeedButton::StaticClass(),
                   TKxcExtSpeedButton::StaticClass(), TKxcCheckBox::StaticClass(), TKxcProgress::StaticClass(),
                   TKxcDigits::StaticClass(), TKxcFlyingText::StaticClass(), TEdit::StaticClass(),
                   TImage::StaticClass(), TTimer::StaticClass(), TImageList::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("CrvForm");
  // These four exist only to be referred to. A reference is stored as the component's name, for
  // example TextureImage = Image1, so they need names of their own.
  auto* Edit = CrvStreamAdd<TEdit>(F.get(), "Edit1");
  auto* Image = CrvStreamAdd<TImage>(F.get(), "Image1");
  auto* Timer = CrvStreamAdd<TTimer>(F.get(), "Timer1");
  auto* List = CrvStreamAdd<TImageList>(F.get(), "List1");
  // The local pointers keep ownership and the controls are handed only the raw pointer. Both
  // pictures go out of scope before the form, which was declared earlier.
  auto Red = CrvStreamPicture(clRed), Blue = CrvStreamPicture(clBlue);

  auto* L = CrvStreamAdd<TKxcLabel>(F.get(), "Label1");
  L->SetCaption("Styled");
  L->GetTextStyles()->SetActive(fstShadow);
  L->GetColors()->SetTextActive(clRed);
  L->GetGradient()->SetActive(true);
  L->GetIllumination()->SetShadowDepth(4);
  L->SetDirection(fldUpDown);
  L->SetFontWeight(fwBOLD);
  L->SetOptions(TcrvLabelOptions{floBufferedDraw});
  L->SetAlignment(taCenter);
  L->SetFocusControl(Edit);
  L->SetFocusControlMethod(fcmOnMouseUp);
  L->SetTransparent(false);
  L->SetAutoSize(false);
  // The label is given pictures in two ways: as bitmaps, whose pixels go into the text as
  // Texture.Data, and further down as a reference to Image1, of which only the name is written.
  L->SetTexture(Red.get());
  L->SetBackground(Blue.get());
  L->SetTextureImage(Image);
  L->SetBackgroundImage(Image);

  auto* G = CrvStreamAdd<TKxcGlyphLabel>(F.get(), "GlyphLabel1");
  // Assigning pictures turns GlyphKind to fgkCustom, which the text is later searched for.
  G->SetGlyphOn(Red.get());
  G->SetGlyphOff(Blue.get());
  G->SetGlyphDisabled(Red.get());

  auto* S = CrvStreamAdd<TKxcStaticText>(F.get(), "Static1");
  S->SetActiveColor(clRed);
  S->SetAlignment(ftaCenter);
  S->SetShortLinesLeftAligned(true);
  S->SetTransparent(false);
  S->SetWordWrap(false);
  S->SetAutoSize(false);

  auto* SL = CrvStreamAdd<TKxcStaticTextLabel>(F.get(), "StaticLabel1");
  SL->SetActiveColor(clBlue);
  SL->SetAlignment(ftaRightJustify);
  SL->SetOptions(TcrvStaticTextOptions{ftoBroadwiseLastLine});
  SL->SetWordWrap(false);

  auto* B = CrvStreamAdd<TKxcButton>(F.get(), "Button1");
  B->SetDrawMode(dmAutoFlat);
  // The list is a component of the form, so the text holds its name and not its images.
  B->SetGlyphsList(List);
  B->SetGlyph(Red.get());
  B->SetNumGlyphs(4);
  B->SetTransparentColor(clLime);
  B->SetShadowDepth(3);
  B->SetColorHighlight(clYellow);
  B->SetColorShadow(clGray);
  B->SetColorDarkShadow(clNavy);
  B->SetDisabledMaskColor(clMaroon);
  B->SetOptions(TcrvButtonOptions{boDelicateInactive, boDrawPushedAsFlat});
  B->GetChangeColorOnActivate()->SetToColor(clRed);
  B->GetChangeColorOnPush()->SetFromColor(clWhite);
  B->SetBlinkTimer(Timer);
  B->SetHintColor(clInfoBk);
  B->GetShiftMaskWhenPushed()->SetX(2);
  // The button's own list: indexes of its four pictures.
  auto* B2 = CrvStreamAdd<TKxcButton>(F.get(), "Button2");
  B2->GetGlyphsIndexes()->SetActive(1);
  B2->GetGlyphsIndexes()->SetMask(2);
  B2->GetGlyphsIndexes()->SetDisabled(3);

  auto* SB = CrvStreamAdd<TKxcSpeedButton>(F.get(), "Speed1");
  SB->SetColor(clWhite);
  SB->SetActiveColor(clYellow);
  SB->SetFrame(false);
  SB->SetFrameColor(clRed);
  SB->SetDefaultStyle(true);
  SB->SetControl(Edit);
  // A reference from one styled control to another; it has to resolve to the label of the form
  // that is read, just as the edit and the timer do.
  SB->SetCaptionLabel(L);
  // mrCancel is written as its number, so the text to look for is ModalResult = 2.
  SB->SetModalResult(mrCancel);

  auto* ESB = CrvStreamAdd<TKxcExtSpeedButton>(F.get(), "ExtSpeed1");
  ESB->GetStyle()->SetColor(clAqua);
  ESB->GetStyleActive()->SetTextStyle(fstRaised);
  // This value sits two objects deep and is written with its full path,
  // StylePushed.Gradient.Active.
  ESB->GetStylePushed()->GetGradient()->SetActive(true);

  auto* C = CrvStreamAdd<TKxcCheckBox>(F.get(), "Check1");
  C->SetChecked(true);
  C->SetAlignment(taLeftJustify);
  C->SetGlyphOn(Red.get());
  C->SetGlyphOff(Blue.get());
  C->SetGlyphDisabled(Blue.get());
  C->SetGlyph(Red.get());
  // Check1 is the only box in group 2, so joining the group does not cost it its check mark.
  C->SetGroupIndex(2);
  C->GetGlyphShift()->SetY(1);
  C->SetTransparent(true);
  C->GetTextStyles()->SetPassive(fstRecessed);
  C->GetColors()->SetBackground(clWhite);
  C->SetOptions(TcrvCheckBoxOptions{fcoBoldChecked, fcoUnderlinedActive});
  C->GetGradient()->SetOrientation(fgdVertical);
  C->GetIllumination()->SetShadowDepth(5);
  C->SetDisabledMaskColor(clRed);
  C->SetInterspace(3);
  C->SetFocusControl(Edit);
  C->SetFocusControlMethod(fcmOnMouseEnter);

  auto* P = CrvStreamAdd<TKxcProgress>(F.get(), "Progress1");
  P->SetPercent(30);
  P->GetGradient()->SetFromColor(clRed);
  P->GetGradientBack()->SetActive(true);
  P->GetColors()->SetBackground(clNavy);
  P->SetBevelInner(bvRaised);
  P->SetBevelOuter(bvLowered);
  P->SetBevelBold(true);
  P->SetStep(5);
  P->SetInterspace(2);
  P->SetCaptionAlignment(taLeftJustify);
  P->SetCaptionDirection(fldDownUp);
  P->SetCaptionStyle(fstVolumetric);
  P->SetOptions(TcrvProgressOptions{fpoDelineatedText});

  auto* D = CrvStreamAdd<TKxcDigits>(F.get(), "Digits1");
  // 12.5 has an exact binary form, so it is written as 12.5 and read back unchanged. The same
  // holds for the step factor of 1.5 below.
  D->SetValue(12.5);
  D->GetDigitSize()->SetX(8);
  D->SetActiveColor(clRed);
  D->SetPassiveColor(clMaroon);
  D->SetBackgroundColor(clNavy);
  D->SetPositions(6);
  D->SetPenWidth(2);
  D->SetGap(2);
  D->SetInterspace(4);
  D->SetTransparent(true);
  D->SetAlignment(taRightJustify);
  D->SetInteriorOffset(1);
  D->SetSpecialSymbol(ssyColon);
  D->SetInsertSpecialSymbolAt(2);
  D->SetPenStyle(psDot);
  D->GetBevel()->SetOuter(bvRaised);
  D->GetGradient()->SetActive(true);
  D->SetDigitCount(5);

  auto* FT = CrvStreamAdd<TKxcFlyingText>(F.get(), "Flying1");
  FT->SetAlignTextHorizontal(fhaLeft);
  FT->SetAlignTextVertical(fvaBottom);
  FT->SetTransparent(true);
  FT->SetBackgrColor(clNavy);
  FT->GetGradient()->SetToColor(clRed);
  FT->GetGradient3D()->SetDepth(8);
  FT->SetInteriorOffset(2);
  FT->SetScalePercent(20);
  FT->SetStepScaleFactor(1.5f);
  FT->GetResultFont()->SetSize(30);
  FT->SetTimerInterval(40);
  FT->SetClearOldText(false);
  FT->SetClearOldTextWhileDrawing(false);
  FT->SetCycled(true);
  // The list lives until the end of the test because its text is compared with the lines of the
  // form read back.
  TStringList Lines;
  Lines.Add("One");
  FT->SetTextLines(&Lines);
  FT->SetFastDraw(false);
  FT->GetView3D()->SetHorizontal(fhaRight);
  FT->SetDirection(fsdRecessing);
  FT->SetShowTextWhilePassive(false);
  FT->GetStepShift()->SetY(3);

  // Shown once, as a user meets it: the buttons build their pictures.
  F->Show();
  Pump();
  const String Text = formtext::TextOf(F.get());
  // Comparing two texts cannot reveal a property that is never written, since it would be absent
  // from both. These samples make sure that enumerations, references, pictures, numbers and nested
  // values are really there.
  for (const char* Name :
       {"FontWeight = fwBOLD", "Direction = fldUpDown", "TextureImage = Image1", "Texture.Data", "GlyphKind = fgkCustom",
        "GlyphDisabled.Data", "ShortLinesLeftAligned = True", "DrawMode = dmAutoFlat", "BlinkTimer = Timer1",
        "GlyphsList = List1", "GlyphsIndexes.Active = 1", "CaptionLabel = Label1", "ModalResult = 2",
        "StylePushed.Gradient.Active = True", "GroupIndex = 2", "CaptionAlignment = taLeftJustify",
        "SpecialSymbol = ssyColon", "InsertSpecialSymbolAt = 2", "Value = 12.5", "StepScaleFactor = 1.5",
        "Direction = fsdRecessing", "StepShift.Y = 3", "Gradient3D.Depth = 8"}) {
    EXPECT_NE(Text.find(Name), String::npos) << Name;
  }
  auto R = formtext::ReadForm(Text);
  // The form read back is written out again and must give the same text, character for character.
  // One comparison thus covers whatever the first form stored.
  EXPECT_EQ(formtext::TextOf(R.get()), Text);
  // The live objects are checked as well, since equal text says nothing about getters. The cast
  // gives null for a missing component or a wrong class, and the assertion stops the test before
  // that null is used.
  auto* RL = dynamic_cast<TKxcLabel*>(R->FindComponent("Label1"));
  ASSERT_NE(RL, nullptr);
  // The reference must lead to the edit of the new form R, not to the one in F, which still exists
  // at this point.
  EXPECT_EQ(RL->GetFocusControl(), R->FindComponent("Edit1"));
  EXPECT_EQ(RL->GetFontWeight(), fwBOLD);
  auto* RC = dynamic_cast<TKxcCheckBox*>(R->FindComponent("Check1"));
  ASSERT_NE(RC, nullptr);
  EXPECT_TRUE(RC->GetChecked());
  EXPECT_EQ(RC->GetGlyphKind(), fgkCustom);
  // A width of 6 shows that the picture data was decoded into a bitmap of the size
  // CrvStreamPicture made.
  EXPECT_EQ(RC->GetGlyphOn()->GetWidth(), 6);
  auto* RP = dynamic_cast<TKxcProgress*>(R->FindComponent("Progress1"));
  ASSERT_NE(RP, nullptr);
  EXPECT_EQ(RP->GetCaptionAlignment(), taLeftJustify);
  EXPECT_EQ(RP->GetPercent(), 30);
  auto* RB = dynamic_cast<TKxcButton*>(R->FindComponent("Button1"));
  ASSERT_NE(RB, nullptr);
  EXPECT_EQ(RB->GetBlinkTimer(), R->FindComponent("Timer1"));
  auto* RF = dynamic_cast<TKxcFlyingText*>(R->FindComponent("Flying1"));
  ASSERT_NE(RF, nullptr);
  EXPECT_EQ(RF->GetTextLines()->Text(), Lines.Text());
}

TEST(CrvControlsStream, DefaultsWriteNothingOfTheirOwn) {
  // This form is only written, never read, so the test registers no classes.
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("CrvDefaults");
  CrvStreamAdd<TKxcCheckBox>(F.get(), "Check1");
  CrvStreamAdd<TKxcProgress>(F.get(), "Progress1");
  CrvStreamAdd<TKxcDigits>(F.get(), "Digits1");
  CrvStreamAdd<TKxcGlyphLabel>(F.get(), "GlyphLabel1");
  // All four controls go into a single text, so a name found below may come from any of them; the
  // failure message prints the whole text to show which.
  const String Text = formtext::TextOf(F.get());
  // The name is searched with two spaces before it and " =" after it, so only whole property names
  // count: Alignment does not match inside CaptionAlignment, nor Glyph at the start of GlyphKind.
  for (const char* Name : {"Glyph", "Options", "Percent", "CaptionAlignment", "DigitCount", "Alignment", "Transparent"})
    EXPECT_EQ(Text.find(String("  ") + Name + " ="), String::npos) << Name << "\n" << Text;
}

}  // namespace
