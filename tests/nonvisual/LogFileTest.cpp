// The log file: its line format both ways, trimming, automatic saving and
// the viewer.
#include "KxLogFile.h"
#include "KxLogForm.h"
#include "NonVisualUtilSupport.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"

using namespace kx;
using namespace nvutiltest;

namespace {

void NvLoadText(TKxLogFile& L, const String& Text) {
  TMemoryStream S;
  S.WriteBuffer(Text.data(), Integer(Text.size()));
  S.SetPosition(0);
  L.LoadFromStream(&S);
}

String NvSavedText(TKxLogFile& L) {
  TMemoryStream S;
  L.SaveToStream(&S);
  return String(static_cast<const char*>(S.Memory()), size_t(S.Size()));
}

}  // namespace

TEST(LogFile, RecordsGoToLinesAndComeBack) {
  TKxLogFile L(nullptr);
  L.Add("10:00", "a>b", "c>d");
  L.Add("11:00", "plain", "");
  // A line is "[time]title>description". A ">" inside the title is doubled, so the first single
  // one ends the title. The description needs no doubling, because everything after that mark
  // belongs to it.
  EXPECT_EQ(NvSavedText(L), "[10:00]a>>b>c>d\r\n[11:00]plain>\r\n");
  NvLoadText(L, NvSavedText(L));
  // Loading replaces the records held before; if it appended, there would be 4.
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.GetElement(0)->Title, "a>b");
  EXPECT_EQ(L.GetElement(0)->Description, "c>d");

  // The time runs from the first "[" to the next "]", and anything before it is skipped. Without a
  // single ">" the whole rest is the title. ">>>>" is two doubled marks, so it gives the title
  // ">>" and no description.
  const struct {
    const char* Line;
    const char* Time;
    const char* Title;
    const char* Description;
  } Cases[] = {
      {"[t]only title", "t", "only title", ""},
      {"junk [t]x>y", "t", "x", "y"},
      {"[t]x]y>z", "t", "x]y", "z"},
      {"[a]b]c", "a", "b]c", ""},
      {"[t]>>>>", "t", ">>", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Line);
    NvLoadText(L, String(C.Line) + "\n");
    ASSERT_EQ(L.Count(), 1);
    EXPECT_EQ(L.GetElement(0)->Time, C.Time);
    EXPECT_EQ(L.GetElement(0)->Title, C.Title);
    EXPECT_EQ(L.GetElement(0)->Description, C.Description);
  }
  // A line without a complete pair of brackets gives no record.
  NvLoadText(L, "no brackets\n[unclosed\n");
  EXPECT_EQ(L.Count(), 0);
}

TEST(LogFile, ALineBreakCannotForgeARecord) {
  TKxLogFile L(nullptr);
  L.Add("t", "title", "ok");
  // Written out as it is, this description would load again as a second record with the time
  // "forged".
  EXPECT_THROW(L.Add("t", "title", "evil\r\n[forged]admin>logged in"), EQuillException);
  EXPECT_THROW(L.Add("t\n", "x", "y"), EQuillException);
  NvLoadText(L, NvSavedText(L));
  EXPECT_EQ(L.Count(), 1);
  L.SetActive(false);
  L.Add("t", "x", "y");
  EXPECT_EQ(L.Count(), 1);
}

TEST(LogFile, TheSizeLimitKeepsTheNewestRecordsThatReachIt) {
  TKxLogFile L(nullptr);
  L.SetSizeLimit(100);
  // Each record's line is 40 characters with its line end.
  for (int I = 0; I < 5; ++I) L.Add("0" + IntToStr(I), String(33, 'x'), "");
  ASSERT_EQ(L.GetElement(0)->GetOutputString().size(), 40u);
  // Five records make 200 characters. The oldest go while the rest still reach 100: three records
  // hold 120, but two would hold only 80.
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.GetElement(0)->Time, "02");
  EXPECT_EQ(L.GetElement(2)->Time, "04");
}

TEST(LogFile, AutoSaveWritesAfterEveryChangeOnceThereIsAFile) {
  NvTempDir Dir;
  const String File = Dir.Path("app.log");
  {
    TKxLogFile L(nullptr);
    L.SetAutoSave(true);
    EXPECT_TRUE(L.GetAutoSave()) << "kept while there is no file name yet";
    L.Add("1", "first", "");
    // The file does not exist yet, so the first record stays in memory and reaches the file with
    // the next change.
    L.SetFileName(File);
    L.Add("2", "second", "");
    EXPECT_EQ(NvReadFile(File), "[1]first>\r\n[2]second>\r\n");
    L.Delete(0);
    EXPECT_EQ(NvReadFile(File), "[2]second>\r\n");
    L.Add("3", "third", "");
  }
  EXPECT_EQ(NvReadFile(File), "[2]second>\r\n[3]third>\r\n");
  TKxLogFile Reader(nullptr);
  Reader.SetFileName(File);  // loads at once
  EXPECT_EQ(Reader.Count(), 2);
}

TEST(LogFile, TheViewerListsSavesAndPrintsTheRecords) {
  TKxLogFile L(nullptr);
  L.Add("t1", "one", "first");
  L.Add("t2", "two", "second");
  NvTempDir Dir;
  std::vector<String> Events;
  L.OnShow = [&](TObject*) { Events.push_back("show"); };
  L.OnClose = [&](TObject*) { Events.push_back("close"); };
  // The hook stands in for the user while ShowLog displays the form. The file answer must be
  // queued before Save asks for a name.
  Application->SetModalHook([&](TCustomForm* F) {
    auto* V = dynamic_cast<TFoLog*>(F);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->Caption(), "My log");
    ASSERT_EQ(V->ListView->Items()->Count(), 2);
    EXPECT_EQ(V->ListView->Items()->Item(1)->SubItems()->Strings(1), "second");
    QueueFileAnswer(Dir.Path("out.csv"));
    V->Save->Execute();
    F->Close();
  });
  L.ShowLog("My log");
  // The hook refers to locals of this test, so it is removed before they go.
  Application->SetModalHook(nullptr);
  EXPECT_EQ(Events, (std::vector<String>{"show", "close"}));
  TStringList Saved;
  Saved.LoadFromFile(Dir.Path("out.csv"));
  // The viewer writes spaces around the title, unlike the log's own "[t1]one>first".
  EXPECT_EQ(Saved.Text(), "[t1] one > first\n[t2] two > second\n");
}
