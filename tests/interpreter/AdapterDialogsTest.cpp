// Scripts using the common dialogs and the message and input routines,
// answered headless through the dialog queue.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_Dialogs.h"
#include "vcl/Forms.h"

namespace {
using namespace kx;
using namespace kxtest;

// Queued answers and the record of shown dialogs are shared by the whole process, not held by the
// fixture. Both are cleared before and after each test, so a leftover answer can't serve a later
// dialog and the record starts empty.
class ScriptDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearDialogAnswers();
    ClearShownDialogs();
  }
  void TearDown() override {
    ClearDialogAnswers();
    ClearShownDialogs();
  }
  String Run(const String& Source) { return OutcomeOf(P, Source); }
  TUnitsScript P;
};

TEST_F(ScriptDialogs, MessageAndInputRoutines) {
  // The answer has to be queued before the script runs, because the dialog is answered while the
  // script is still inside the call.
  QueueMessageAnswer(mrYes);
  EXPECT_EQ(Run("begin Result := MessageDlg('Go on?', mtConfirmation, [mbYes, mbNo], 0); end"), "6");
  // Asserted rather than expected: the next lines index entry 0, which must exist.
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs()[0].DlgType, mtConfirmation);
  EXPECT_EQ(ShownDialogs()[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));

  QueueMessageAnswer(mrOk);
  EXPECT_EQ(Run("begin ShowMessageFmt('%d items of %s', [3, 'Grüße']); Result := 'shown'; end"), "shown");
  // The record keeps growing through the test, so the newest dialog is at the back, behind the
  // MessageDlg one.
  EXPECT_EQ(ShownDialogs().back().Text, "3 items of Grüße");
  // A bare value is no array: refused, and nothing is shown.
  size_t Shown = ShownDialogs().size();
  EXPECT_NE(Run("begin ShowMessageFmt('%d items', 3); end").find("arrays only"), String::npos);
  EXPECT_EQ(ShownDialogs().size(), Shown);

  // InputQuery's third argument carries the text in and out.
  QueueInputAnswer("typed");
  // S goes in as 'first'. Getting "typed" shows both that the call returned True and that the new
  // text was written back to S.
  EXPECT_EQ(Run("var S: String; begin S := 'first'; if InputQuery('Name', 'Your name', S) then Result := S; end"),
            "typed");
  QueueCancelAnswer(TDialogKind::Input);
  EXPECT_EQ(Run("begin Result := InputBox('Name', 'Your name', 'default'); end"), "default");
}

TEST_F(ScriptDialogs, FileDialogsWithOptionSets) {
  // Files counts from zero, so Files[1] is the second queued name and the result is "2
  // /tmp/b.txt".
  QueueFilesAnswer({"/tmp/a.txt", "/tmp/b.txt"});
  EXPECT_EQ(Run("var D: TOpenDialog; begin D := TOpenDialog.Create(nil);"
                " D.Options := [ofAllowMultiSelect, ofHideReadOnly];"
                " if D.Execute then Result := IntToStr(D.Files.Count) + ' ' + D.Files[1]; D.Free; end"),
            "2 /tmp/b.txt");
  // Takes the raw Variant instead of its text, so that the type tag can be checked as well as the
  // value.
  Variant Options = RunScript("var D: TOpenDialog; begin D := TOpenDialog.Create(nil); D.Options := [ofHideReadOnly];"
                              " Result := D.Options; D.Free; end");
  EXPECT_EQ(Options.Data().VType, varSet());
  // A set travels as a bit mask with one bit per member, at the member's ordinal; a single option
  // is therefore a single shifted bit.
  EXPECT_EQ(Options.Data().VInteger, 1 << ofHideReadOnly);
  QueueFileAnswer("/tmp/out.txt");
  EXPECT_EQ(Run("var D: TSaveDialog; begin D := TSaveDialog.Create(nil); D.FileName := 'x';"
                " if D.Execute then Result := D.FileName; D.Free; end"),
            "/tmp/out.txt");
  // The finally block frees the dialog although the assignment raises, and the exception still
  // reaches the outcome.
  EXPECT_NE(Run("var D: TColorDialog; begin D := TColorDialog.Create(nil); try D.CustomColors := D;"
                " finally D.Free; end; end")
                .find("EInvalidCast"),
            String::npos);
}

TEST_F(ScriptDialogs, FindDialogKeepsSettingsButCannotOpen) {
  // Position is read back through Left and Top: 5 + 6 gives the 11 after 'a' and 'b'.
  EXPECT_EQ(Run("var D: TReplaceDialog; begin D := TReplaceDialog.Create(nil); D.FindText := 'a';"
                " D.ReplaceText := 'b'; D.Position := Point(5, 6); D.Options := [frMatchCase];"
                " Result := D.FindText + D.ReplaceText + IntToStr(D.Left + D.Top); D.Free; end"),
            "ab11");
  EXPECT_NE(Run("var D: TFindDialog; begin D := TFindDialog.Create(nil); try D.Execute; finally D.Free; end; end")
                .find("error 2: Internal interpreter error: TFindDialog.Execute"),
            String::npos);
}

// Find and replace settings are published, so form files keep them.
TEST(ScriptFindDialogs, SettingsGoThroughStreams) {
  TReplaceDialog D(nullptr);
  D.FindText = "süß";
  D.ReplaceText = "groß";
  D.SetOptions(TFindOptions{frMatchCase, frWholeWord});
  TMemoryStream S;
  S.WriteComponent(&D);
  // Writing leaves the position at the end of the stream; reading has to start from the beginning.
  S.SetPosition(0);
  TReplaceDialog Back(nullptr);
  S.ReadComponent(&Back);
  EXPECT_EQ(Back.FindText, "süß");
  EXPECT_EQ(Back.ReplaceText, "groß");
  EXPECT_TRUE(Back.GetOptions() == (TFindOptions{frMatchCase, frWholeWord}));
  // The default options are not written, and a fresh dialog keeps them.
  TFindDialog Plain(nullptr);
  TMemoryStream S2;
  S2.WriteComponent(&Plain);
  S2.SetPosition(0);
  TFindDialog Other(nullptr);
  // Emptied before the read: had the stream held Plain's options, they would replace this empty
  // set.
  Other.SetOptions(TFindOptions{});
  S2.ReadComponent(&Other);
  EXPECT_TRUE(Other.GetOptions() == TFindOptions{});
}

}  // namespace
