// The character-mapping editor: a mapping edited by clicks on the large digit
// and typed characters, files, and the keep-changes questions.
#include <cstdio>

#include "HmiTestSupport.h"
#include "KxHMIResources.h"
#include "KxSLDMappingEditorDialog.h"
#include "vcl/ActnList.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

namespace hmitest {
namespace {

// Runs the mapping editor through its actions and checks the edit digit, the information labels
// and the edited display's mapper. Edits gather in the frame's edit digit and reach the mapper
// through Apply or a Yes to the keep-changes question, while Default and Open replace the mapping
// itself. An answer must be queued before the action that asks for it, and TearDown expects none
// to be left over. The form owns the dialog and the display, so the base TearDown frees them.
class MappingEditorTest : public HmiFormFixture {
 protected:
  void SetUp() override {
    HmiFormFixture::SetUp();
    ClearDialogAnswers();
    Edited = MakeDisplay(2);
    Edited->SetText("AA");
    Dialog = new TfrmSLDMappingEditorDialog(Form.get());
    Frame = Dialog->EditorFrame;
    Frame->SetDisplay(Edited);
  }
  void TearDown() override {
    // An answer left in the queue means a question the test counted on never came up.
    EXPECT_EQ(PendingDialogAnswers(), 0);
    ClearDialogAnswers();
    HmiFormFixture::TearDown();
  }
  void SelectChar(const String& Typed) {
    QueueInputAnswer(Typed);
    Frame->aiEditSelectChar->Execute();
  }
  // Clicks the middle of a segment of the editor's large digit.
  void ClickSegment(Integer Index) {
    Dialog->Show();
    Pump();
    Dialog->Repaint();
    Pump();
    TSegmentRenderType RT;
    TPointArray Pts;
    // A failed ASSERT leaves only this helper; the calling test carries on without the click.
    ASSERT_TRUE(Frame->EditDigit()->GetSegmentRenderInfo(Index, RT, Pts));
    ASSERT_FALSE(Pts.empty());
    Integer X = 0, Y = 0;
    // The average of the corner points is taken as the middle of the segment.
    for (const TPoint& P : Pts) {
      X += P.X;
      Y += P.Y;
    }
    X /= Integer(Pts.size());
    Y /= Integer(Pts.size());
    // A circle is described by its first two points, and its centre lies halfway between them:
    // (10, 10) and (20, 30) give (15, 20).
    if (RT == srtCircle) {
      X = (Pts[0].X + Pts[1].X) / 2;
      Y = (Pts[0].Y + Pts[1].Y) / 2;
    }
    ResetInputState();  // each click stands alone, not the second half of a double click
    SimulateClick(At(Frame->sldEdit, X, Y));
    Pump();
  }
  TfrmSLDMappingEditorDialog* Dialog = nullptr;
  TfmeKxSegmentedLEDDisplayMapper* Frame = nullptr;
  TKxSegmentedLEDDisplay* Edited = nullptr;
};

TEST_F(MappingEditorTest, TheFrameAndDialogAreLaidOutAsDesigned) {
  EXPECT_EQ(Frame->sldEdit->GetDigitHeight(), 90);
  EXPECT_EQ(Frame->sldEdit->GetSlant(), 10);
  EXPECT_EQ(Frame->sldEdit->GetSegmentUnlitColor(), clMaroon);
  EXPECT_EQ(Dialog->Caption(), "Mapping Editor...");
  EXPECT_EQ(Dialog->ClientWidth(), 410);
  EXPECT_EQ(Dialog->lblDigitClass->Caption(), "TKx7SegmentedLEDDigit");
  // Ten segments fit the ten bits of 0x3FF that Set All lights further down.
  EXPECT_EQ(Dialog->lblSegmentCount->Caption(), "10");
  EXPECT_EQ(Frame->aiFileOpen->GetShortCut(), ShortCut('O', {ssCtrl}));
  // The edit digit shows every optional segment.
  auto* Digit = static_cast<TKx7SegmentedLEDDigit*>(Frame->EditDigit());
  EXPECT_TRUE(Digit->GetUseDP());
  EXPECT_EQ(Digit->GetUseColon(), scuFull);
}

TEST_F(MappingEditorTest, ActionsFollowWhatThereIsToDo) {
  EXPECT_TRUE(Frame->aiFileOpen->GetEnabled());
  EXPECT_FALSE(Frame->aiEditPaste->GetEnabled());
  EXPECT_FALSE(Frame->aiEditClear->GetEnabled());
  EXPECT_FALSE(Frame->aiFileSave->GetEnabled());
  SelectChar("8");
  EXPECT_TRUE(Frame->aiEditCopy->GetEnabled());
  // A chosen character is not enough for Paste; something must have been copied first.
  EXPECT_FALSE(Frame->aiEditPaste->GetEnabled());
  EXPECT_FALSE(Frame->aiEditApply->GetEnabled());
  Frame->aiEditCopy->Execute();
  EXPECT_TRUE(Frame->aiEditPaste->GetEnabled());
  EXPECT_FALSE(Frame->CharModified());
  SelectChar("1");
  Frame->aiEditPaste->Execute();
  // 0x7F is the mapping of "8", bits 0 to 6 for A to G, now laid over the "1" being edited.
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0x7Fu);
  EXPECT_TRUE(Frame->aiEditApply->GetEnabled());
  EXPECT_TRUE(Frame->aiEditRevert->GetEnabled());
  Frame->aiEditRevert->Execute();
  // Revert goes back to the mapping of "1": 0x6 is bits 1 and 2, segments B and C.
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0x6u);
  Frame->aiEditSetAll->Execute();
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0x3FFu);
  Frame->aiEditInvert->Execute();
  // Invert flips only the ten bits the digit has, so 0x3FF becomes 0 with no higher bits set.
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0u);
  Frame->aiEditClear->Execute();
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0u);
}

TEST_F(MappingEditorTest, TypedCharactersShowInTheInformationPanel) {
  // Value is the segment mask in decimal with A as bit 0: for "A", 1 + 2 + 4 + 16 + 32 + 64 = 119,
  // which leaves out D (8). The last case is two UTF-8 bytes that decode to the single code 176.
  struct {
    const char* Typed;
    const char* Shown;
    const char* Value;
    const char* Segments;
  } Cases[] = {{"#65", "A (#65)", "119", "A,B,C,E,F,G"},
               {" ", "#32", "0", ""},
               {"8", "8 (#56)", "127", "A,B,C,D,E,F,G"},
               {"\xC2\xB0", "#176", "99", "A,B,F,G"}};
  for (const auto& C : Cases) {
    SelectChar(C.Typed);
    EXPECT_EQ(Dialog->lblChar->Caption(), C.Shown) << C.Typed;
    EXPECT_EQ(Dialog->lblMapperValue->Caption(), C.Value) << C.Typed;
    EXPECT_EQ(Dialog->lblSegments->Caption(), C.Segments) << C.Typed;
  }
  // Cancel keeps the character; an empty answer asks again; bad codes are refused.
  QueueCancelAnswer(TDialogKind::Input);
  Frame->aiEditSelectChar->Execute();
  // 0xB0 is 176, the character of the last case above.
  EXPECT_EQ(Frame->CurrentChar(), 0xB0);
  QueueInputAnswer("");
  // Both answers serve one Execute: the empty one makes it ask again, and "#66" then selects "B".
  QueueInputAnswer("#66");
  Frame->aiEditSelectChar->Execute();
  EXPECT_EQ(Frame->CurrentChar(), 'B');
  QueueInputAnswer("#x");
  EXPECT_THROW(Frame->aiEditSelectChar->Execute(), EConvertError);
  QueueInputAnswer("#70000");
  // 70000 is a valid number but lies above 0xFFFF, so it fails with a different exception than
  // "#x".
  EXPECT_THROW(Frame->aiEditSelectChar->Execute(), ERangeError);
  EXPECT_EQ(Frame->CurrentChar(), 'B');
}

TEST_F(MappingEditorTest, ClickingSegmentsAndApplyingChangesTheEditedDisplay) {
  Integer Changed = 0;
  Frame->OnMappingChanged = [&](TObject*) { ++Changed; };
  // Clicks before a character is chosen change nothing.
  ClickSegment(6);
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0u);
  SelectChar("A");
  ClickSegment(6);  // G off
  ClickSegment(3);  // D on
  ClickSegment(7);  // the decimal point on
  // Each click flips the bit of its segment: 0x77 without 0x40 is 0x37, with 0x8 it is 0x3F, and
  // with 0x80 it is 0xBF.
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0x77u ^ 0x40u ^ 0x8u ^ 0x80u);
  EXPECT_TRUE(Frame->CharModified());
  // The clicks have changed only the edit digit; the mapper still holds the old mask until Apply.
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('A'), 0x77u);
  Frame->aiEditApply->Execute();
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('A'), 0xBFu);
  // The edited display shows "AA", so its second digit must be redrawn with the new mask too.
  EXPECT_EQ(Edited->GetDigits()->GetItem(1)->GetSegmentStates(), 0xBFu);
  // The three clicks on "A" raise no event of their own; the single Apply raises one.
  EXPECT_EQ(Changed, 1);
  EXPECT_TRUE(Frame->aiFileSave->GetEnabled());
}

TEST_F(MappingEditorTest, SavingAndOpeningMappingFiles) {
  SelectChar("A");
  // Saving "A" as blank makes the file differ from the default table, so the checks below can tell
  // which of the two was loaded.
  Frame->aiEditClear->Execute();
  Frame->aiEditApply->Execute();
  const String Path = GetTempDirectory() + "hmi-editor-mapping.sdm";
  QueueFileAnswer(Path);
  Frame->aiFileSave->Execute();
  EXPECT_FALSE(Frame->MappingModified());
  EXPECT_EQ(Frame->LastSaveFileName, "hmi-editor-mapping.sdm");
  EXPECT_EQ(ShownDialogs().back().Filter, RsSegmentedLEDDisplayMappingFilessdms);

  // The character is applied and the mapping saved, so no answer to a keep-changes question is
  // queued here.
  Frame->aiFileLoadDefault->Execute();
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('A'), 0x77u);
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0x77u);

  QueueFileAnswer(Path);
  Frame->aiFileOpen->Execute();
  std::remove(Path.c_str());
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('A'), 0u);
  EXPECT_EQ(Frame->EditDigit()->GetSegmentStates(), 0u);
  // The folder is kept with its trailing separator, in the form GetTempDirectory returns it.
  EXPECT_EQ(Frame->LastOpenFolder, GetTempDirectory());

  // A file of another digit class reaches the user and changes nothing.
  TKxSegmentedLEDDisplay* Sixteen = MakeDisplay(1, TKx16SegmentedLEDDigit::StaticClass());
  const String Other = GetTempDirectory() + "hmi-editor-16.sdm";
  Sixteen->Mapper()->SaveToFile(Other);
  QueueFileAnswer(Other);
  EXPECT_THROW(Frame->aiFileOpen->Execute(), EQuillSegmentedLEDException);
  std::remove(Other.c_str());
  // "8" was never edited, so it still has its default mask if the refused file left the table
  // alone.
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('8'), 0x7Fu);
}

TEST_F(MappingEditorTest, KeepChangesQuestionsGuardTheClose) {
  Dialog->Show();
  Pump();
  SelectChar("A");
  Frame->aiEditClear->Execute();
  // Cancel: the dialog stays.
  QueueMessageAnswer(mrCancel);
  Dialog->Close();
  EXPECT_TRUE(Dialog->GetVisible());
  // Yes to the character applies it; then Cancel for the mapping keeps the dialog.
  QueueMessageAnswer(mrYes);
  QueueMessageAnswer(mrCancel);
  // One Close asks twice, first about the character and then about the mapping, and takes the
  // answers in that order.
  Dialog->Close();
  EXPECT_TRUE(Dialog->GetVisible());
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('A'), 0u);
  // No to the mapping: closed; what was applied stays applied.
  SelectChar("B");
  // Choosing "B" needed no answer about "A", since the Yes above had already applied it.
  Frame->aiEditSetAll->Execute();
  QueueMessageAnswer(mrNo);
  QueueMessageAnswer(mrNo);
  Dialog->Close();
  EXPECT_FALSE(Dialog->GetVisible());
  // The first No dropped the 0x3FF of Set All, so "B" keeps its default 0x7C.
  EXPECT_EQ(Edited->Mapper()->GetCharMapping('B'), 0x7Cu);
}

TEST_F(MappingEditorTest, ClosingWithNoLeavesTheMapperAlone) {
  // The whole table is compared as streamed bytes, which catches a change to any character and not
  // just to "A".
  const String Before = [&] {
    TMemoryStream S;
    Edited->Mapper()->SaveToStream(&S);
    // The length is passed because the stream is binary and a zero byte would otherwise end the
    // string early.
    return String(static_cast<const char*>(S.Memory()), size_t(S.Size()));
  }();
  Dialog->Show();
  Pump();
  SelectChar("A");
  Frame->aiEditInvert->Execute();
  // One answer is enough: the inverted "A" was never applied, so the mapping is unmodified and
  // raises no second question.
  QueueMessageAnswer(mrNo);
  Frame->aiFileClose->Execute();
  EXPECT_FALSE(Dialog->GetVisible());
  TMemoryStream S;
  Edited->Mapper()->SaveToStream(&S);
  EXPECT_EQ(String(static_cast<const char*>(S.Memory()), size_t(S.Size())), Before);
}

TEST_F(MappingEditorTest, TheEditedDisplayFreedUnderTheEditor) {
  SelectChar("A");
  // The display is deleted while the frame still refers to it; the frame has to drop its reference
  // by itself.
  delete Edited;
  Edited = nullptr;
  EXPECT_EQ(Frame->GetDisplay(), nullptr);
  EXPECT_FALSE(Frame->aiEditApply->GetEnabled());
  EXPECT_FALSE(Frame->aiFileOpen->GetEnabled());
  EXPECT_EQ(Dialog->lblDigitClass->Caption(), "");
  Frame->aiEditApply->Execute();  // nothing to apply to
  // With no display left, closing is allowed without a question, and none is answered here.
  EXPECT_TRUE(Frame->CanClose());
}

TEST_F(MappingEditorTest, TheModalEditorHandsTheFoldersBack) {
  String Open = "/tmp/open/", Save = "/tmp/save/";
  String SeenOpen;
  TCustomForm* Shown = nullptr;
  // The hook acts as the user of the modal dialog: it looks at the frame, changes the save folder
  // and ends the dialog with mrOk.
  Application->SetModalHook([&](TCustomForm* F) {
    Shown = F;
    auto* D = dynamic_cast<TfrmSLDMappingEditorDialog*>(F);
    ASSERT_NE(D, nullptr);
    SeenOpen = D->EditorFrame->LastOpenFolder;
    EXPECT_EQ(D->EditorFrame->GetDisplay(), Edited);
    D->EditorFrame->LastSaveFolder = "/tmp/elsewhere/";
    F->SetModalResult(mrOk);
  });
  SegmentedLEDDisplayMappingEditor(Edited, Open, Save);
  // The hook captures locals of this test by reference, so it must be removed before they go out
  // of scope.
  Application->SetModalHook(nullptr);
  EXPECT_NE(Shown, nullptr);
  EXPECT_EQ(SeenOpen, "/tmp/open/");
  EXPECT_EQ(Open, "/tmp/open/");
  // Save is passed by reference and comes back with the folder set in the hook, while Open, left
  // alone there, returns unchanged.
  EXPECT_EQ(Save, "/tmp/elsewhere/");
}

}  // namespace
}  // namespace hmitest
