// Review: the mapping editor with a handler that frees its frame, the edited
// display freed or changed under it, opening files, typed characters beyond
// the table and the dialog's layout.
#include <cstdio>

#include "HmiTestSupport.h"
#include "KxSLDMappingEditorDialog.h"
#include "vcl/ActnList.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

namespace hmitest {
namespace {

class ReviewEditorTest : public HmiFormFixture {
 protected:
  void SetUp() override {
    HmiFormFixture::SetUp();
    ClearDialogAnswers();
    Edited = MakeDisplay(2);
    Dialog = new TfrmSLDMappingEditorDialog(Form.get());
    Dialog->EditorFrame->SetDisplay(Edited);
  }
  void TearDown() override {
    EXPECT_EQ(PendingDialogAnswers(), 0);
    ClearDialogAnswers();
    HmiFormFixture::TearDown();
  }
  TfrmSLDMappingEditorDialog* Dialog = nullptr;
  TKxSegmentedLEDDisplay* Edited = nullptr;
};

// Close raises OnClose and then closes the parent form; a handler that frees
// the frame (its host taking it down) leaves nothing to close it with.
TEST_F(ReviewEditorTest, AnOnCloseHandlerMayFreeTheFrame) {
  TfrmSLDMappingEditorDialog* Host = Dialog;
  Host->EditorFrame->OnClose = [Host](TObject*, TObject*) {
    TfrmSLDMappingEditorDialog* H = Host;  // the handler goes with the frame
    TfmeKxSegmentedLEDDisplayMapper* F = H->EditorFrame;
    H->EditorFrame = nullptr;
    delete F;
  };
  Host->Show();
  Pump();
  Host->EditorFrame->aiFileClose->Execute();
  Pump();
  EXPECT_EQ(Host->EditorFrame, nullptr);
  EXPECT_EQ(Form->FindComponent("EditorFrame"), nullptr);
}

// A typed character outside the table (beyond U+FFFF) or broken UTF-8 must not
// quietly pick another character (the lead byte) to edit.
TEST_F(ReviewEditorTest, ATypedCharacterTheTableCannotHoldIsRefused) {
  TfmeKxSegmentedLEDDisplayMapper* Frame = Dialog->EditorFrame;
  QueueInputAnswer("8");
  Frame->aiEditSelectChar->Execute();
  ASSERT_EQ(Frame->CurrentChar(), '8');
  for (const char* Typed : {"\xF0\x9F\x98\x80", "\xC3", "\xE2\x82", "\xC3\x28"}) {
    QueueInputAnswer(Typed);
    EXPECT_ANY_THROW(Frame->aiEditSelectChar->Execute()) << Typed;
    EXPECT_EQ(Frame->CurrentChar(), '8') << Typed;
  }
  // Three-byte characters are in the table.
  QueueInputAnswer("\xE2\x82\xAC");
  Frame->aiEditSelectChar->Execute();
  EXPECT_EQ(Frame->CurrentChar(), 0x20AC);
}

// The edited display's digit class changes while the editor is open (the
// design-time editor stays open beside the inspector): the editor follows it
// instead of editing digits of the old class into the new class's table.
TEST_F(ReviewEditorTest, TheEditorFollowsADigitClassChangedUnderIt) {
  TfmeKxSegmentedLEDDisplayMapper* Frame = Dialog->EditorFrame;
  Dialog->Show();
  Pump();
  QueueInputAnswer("1");
  Frame->aiEditSelectChar->Execute();
  Frame->aiEditSetAll->Execute();
  ASSERT_TRUE(Frame->CharModified());
  // Applied before the editor had a chance to look: nothing of the old class lands.
  Edited->SetDigitClass(TKx14SegmentedLEDDigit::StaticClass());
  Frame->aiEditApply->Execute();
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('1'), 0x6u);
  EXPECT_FALSE(Edited->Mapper()->IsModified());
  EXPECT_EQ(Frame->sldEdit->GetDigitClass(), TKx14SegmentedLEDDigit::StaticClass());
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0x6u);
  // Changed again, the next edit follows it.
  Edited->SetDigitClass(TKx16SegmentedLEDDigit::StaticClass());
  Frame->aiEditSetAll->Execute();
  EXPECT_EQ(Frame->sldEdit->GetDigitClass(), TKx16SegmentedLEDDigit::StaticClass());
  EXPECT_EQ(Dialog->lblDigitClass->Caption(), "TKx16SegmentedLEDDigit");
  EXPECT_EQ(Dialog->lblSegmentCount->Caption(), "17");
  EXPECT_TRUE(static_cast<TKxBaseSegmentedLEDDigit*>(Frame->EditDigit())->GetUseDP());
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0x1FFFFu);
  Frame->aiEditApply->Execute();
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('1'), 0x1FFFFu);
}

// Opening a mapping file changes the table the edited display draws with:
// its digits show the new glyphs at once, as they do after Default.
TEST_F(ReviewEditorTest, OpeningAFileRedrawsTheEditedDisplayWithIt) {
  Edited->SetText("88");
  TKxSegmentedLEDDisplay* Other = MakeDisplay(1);
  Other->Mapper()->SetCharMapping('8', 0x1);
  const String Path = "/tmp/review-editor-open.sdm";
  Other->Mapper()->SaveToFile(Path);
  QueueFileAnswer(Path);
  Dialog->EditorFrame->aiFileOpen->Execute();
  std::remove(Path.c_str());
  ASSERT_EQ(Edited->Mapper()->GetCharMapping('8'), 0x1u);
  EXPECT_EQ(Edited->GetDigits()->GetItem(0)->GetSegmentStates(), 0x1u);
  EXPECT_EQ(Edited->GetDigits()->GetItem(1)->GetSegmentStates(), 0x1u);
  EXPECT_EQ(Edited->GetText(), "88");
}

// The edited display freed while the editor waits for the user (a keep-changes
// question, the open or save dialog): what follows the answer finds no mapper
// to read into or write from and does nothing, instead of using it.
TEST_F(ReviewEditorTest, TheDisplayFreedWhileADialogIsUp) {
  struct {
    const char* What;
    TDialogKind FreeAt;
    TAction* (*Action)(TfmeKxSegmentedLEDDisplayMapper*);
  } Cases[] = {
      {"default after the question", TDialogKind::Message, [](TfmeKxSegmentedLEDDisplayMapper* F) { return F->aiFileLoadDefault; }},
      {"open after the question", TDialogKind::Message, [](TfmeKxSegmentedLEDDisplayMapper* F) { return F->aiFileOpen; }},
      {"open in its dialog", TDialogKind::OpenFile, [](TfmeKxSegmentedLEDDisplayMapper* F) { return F->aiFileOpen; }},
      {"save in its dialog", TDialogKind::SaveFile, [](TfmeKxSegmentedLEDDisplayMapper* F) { return F->aiFileSave; }}};
  const String Path = "/tmp/review-editor-freed.sdm";
  Edited->Mapper()->SaveToFile(Path);
  for (const auto& C : Cases) {
    TKxSegmentedLEDDisplay* Shown = MakeDisplay(1);
    TfmeKxSegmentedLEDDisplayMapper* Frame = Dialog->EditorFrame;
    Frame->SetDisplay(Shown);
    QueueInputAnswer("8");
    Frame->aiEditSelectChar->Execute();
    // A modified character to ask about, or for the save a modified mapping.
    if (C.FreeAt != TDialogKind::OpenFile) Frame->aiEditSetAll->Execute();
    if (C.FreeAt == TDialogKind::SaveFile) Frame->aiEditApply->Execute();
    TDialogKind FreeAt = C.FreeAt;
    SetDialogHandler([&Shown, FreeAt, Path](const TDialogRequest& R, TDialogAnswer& A) {
      if (R.Kind != FreeAt || !Shown) return false;
      delete Shown;
      Shown = nullptr;
      A.Kind = R.Kind;
      if (R.Kind == TDialogKind::Message)
        A.ModalResult = mrNo;
      else
        A.Files = {R.Kind == TDialogKind::SaveFile ? Path + ".new" : Path};  // no overwrite question
      return true;
    });
    EXPECT_NO_THROW(C.Action(Frame)->Execute()) << C.What;
    SetDialogHandler(nullptr);
    EXPECT_EQ(Shown, nullptr) << C.What;
    EXPECT_EQ(Frame->GetDisplay(), nullptr) << C.What;
    EXPECT_FALSE(Frame->aiEditApply->GetEnabled()) << C.What;
    ClearDialogAnswers();
  }
  EXPECT_FALSE(FileExists(Path + ".new"));
  std::remove(Path.c_str());
}

// The information panel's caption labels sit beside the frame: a frame laid
// over them hides the start of every caption ("igit class:").
TEST_F(ReviewEditorTest, TheCaptionsOfTheInformationPanelAreNotCovered) {
  Dialog->Show();
  Pump();
  const TRect Frame = Dialog->EditorFrame->BoundsRect();
  for (Integer I = 0; I < Dialog->ControlCount(); ++I) {
    auto* L = dynamic_cast<TLabel*>(Dialog->Controls(I));
    if (!L) continue;
    EXPECT_GE(L->Left(), Frame.Right) << L->Caption();
  }
}

}  // namespace
}  // namespace hmitest
