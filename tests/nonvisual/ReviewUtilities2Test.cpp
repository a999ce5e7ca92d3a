// Faults found driving the small utilities: patch lists through form files,
// over executable files and through links, alarms whose handler deletes
// others, converter values beyond the integer range, embedded data handed
// its own stream, a print aborted from its own events, help for no
// control, macro handlers across a change of the lines and long
// expansions, log times, long logs and the viewer's buttons, the
// profiler's sort of long runs and its switching on inside a section, and
// forms the designer wrote holding Enter as Tab or a gesture hook, and a
// gesture hook freed by its own handler.
#include <sys/stat.h>


#include "KxAlarms.h"
#include "KxConverter.h"
#include "KxDataEmbedded.h"
#include "KxEnterTab.h"
#include "KxLogFile.h"
#include "KxLogForm.h"
#include "KxMouseGesture.h"
#include "KxPatchFile.h"
#include "KxPrint.h"
#include "KxProfilerForm.h"
#include "KxWinHelp.h"
#include "KxStringHolder.h"
#include "NonVisualUtilSupport.h"
#include "vcl/ComCtrls.h"
#include "vcl/ComCtrls.ToolBar.h"
#include "vcl/Printers.h"
#include "win/Help.h"
#include "win/Hooks.h"
#include "win/Messages.h"

using namespace kx;
using namespace nvutiltest;

namespace {

// A TDateTime counts days with the time as a fraction, so adding the two parts gives the moment;
// seconds and milliseconds are zero.
TDateTime Ru2At(Word Y, Word M, Word D, Word H = 0, Word N = 0) { return EncodeDate(Y, M, D) + EncodeTime(H, N, 0, 0); }

}  // namespace

// ---------------------------------------------------------------------------
// Patch file
// ---------------------------------------------------------------------------
TEST(ReviewPatchFile, ListsOfBinaryFilesSurviveTheFormFileAndApply) {
  // The form reader creates components by class name, so the class has to be registered before the
  // form is read back.
  RegisterClass(TKxPatchFile::StaticClass());
  NvTempDir Dir;
  // Bytes above 127 in changed and appended places, plain and XOR-coded
  // (the password's characters leave the high bit as it is).
  const String Old("MZ\x90\x00\x03\x00\x00\x00\x04\x00" "ab", 12);
  // Both lengths are passed because the data holds zero bytes, and the literals are split before
  // "ab" since a and b would be read as further hex digits of the escape. New differs at offsets
  // 2, 5 and 7 and is four bytes longer, so changing and appending are both exercised.
  const String New("MZ\xE9\x00\x03\xFF\x00\x80\x04\x00" "ab\xC3\xA9\x7F\xFE", 16);
  NvWriteFile(Dir.Path("old"), Old);
  NvWriteFile(Dir.Path("new"), New);
  for (const String Password : {"", "key"}) {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* P = new TKxPatchFile(F.get());
    P->SetName("Patch");
    TKxPatchFile::MakeDifferences(Dir.Path("old"), Dir.Path("new"), Password, P->GetDifferences());
    // The patch is run by the component read back from the form, not by the one that built the
    // list, so a byte damaged in the form text shows up in the patched file.
    auto Copy = NvUtilReadBack(F.get());
    auto* P2 = dynamic_cast<TKxPatchFile*>(Copy->FindComponent("Patch"));
    ASSERT_NE(P2, nullptr);
    const String Target = Dir.Path("target");
    // The target is written afresh with the old content in each round, since the previous round
    // left it patched.
    NvWriteFile(Target, Old);
    P2->SetStartFile(Target);
    EXPECT_TRUE(P2->Patch(Password)) << "password \"" << Password << "\": " << P2->LastError();
    EXPECT_EQ(NvReadFile(Target), New) << "password \"" << Password << "\"";
  }
  // A list written with raw bytes (as an older editor wrote them) too.
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* P = new TKxPatchFile(F.get());
  P->SetName("Patch");
  // Applied to "abc", the entry 2|\xE9 replaces the second byte, counted from 1, and the last
  // entry adds FE behind the c. The 3 and 4 agree with the file's length before and after.
  P->GetDifferences()->AddStrings({"raw", "", "3", "4", "2|\xE9", "\xFE"});
  auto Copy = NvUtilReadBack(F.get());
  auto* P2 = dynamic_cast<TKxPatchFile*>(Copy->FindComponent("Patch"));
  ASSERT_NE(P2, nullptr);
  NvWriteFile(Dir.Path("raw"), "abc");
  P2->SetStartFile(Dir.Path("raw"));
  EXPECT_TRUE(P2->Patch("")) << P2->LastError();
  // The literal is split because c is a hex digit: written in one piece, the escape would run on
  // as \xE9c.
  EXPECT_EQ(NvReadFile(Dir.Path("raw")), "a\xE9" "c\xFE");
}

TEST(ReviewPatchFile, PatchingInPlaceKeepsTheFilesPermissions) {
  NvTempDir Dir;
  const String Target = Dir.Path("tool");
  NvWriteFile(Target, "#!/bin/sh\necho 1\n");
  NvWriteFile(Dir.Path("new"), "#!/bin/sh\necho 2\n");
  // 0750 holds execute bits that a newly created data file would not normally get, so a patch that
  // replaced the file without copying its mode would be noticed.
  ASSERT_EQ(chmod(Target.c_str(), 0750), 0);
  TKxPatchFile P(nullptr);
  TKxPatchFile::MakeDifferences(Target, Dir.Path("new"), "", P.GetDifferences());
  P.SetStartFile(Target);
  ASSERT_TRUE(P.Patch("")) << P.LastError();
  EXPECT_EQ(NvReadFile(Target), "#!/bin/sh\necho 2\n");
  struct stat St {};
  ASSERT_EQ(stat(Target.c_str(), &St), 0);
  // The mask drops the file type bits from st_mode and keeps the permission bits together with
  // setuid, setgid and sticky.
  EXPECT_EQ(St.st_mode & 07777, 0750u) << "a patched program must still run";
}

// The differences are made from the real file, but the patch is given the link's path. Replacing
// that path by a new file would leave the real one at version 1 and turn the link into a plain
// file; the two closing checks tell these apart.
TEST(ReviewPatchFile, ThroughALinkTheFileItNamesIsPatched) {
  NvTempDir Dir;
  const String Real = Dir.Path("real"), Link = Dir.Path("link");
  NvWriteFile(Real, "version 1");
  NvWriteFile(Dir.Path("new"), "version 2");
  ASSERT_EQ(symlink(Real.c_str(), Link.c_str()), 0);
  TKxPatchFile P(nullptr);
  TKxPatchFile::MakeDifferences(Real, Dir.Path("new"), "", P.GetDifferences());
  P.SetStartFile(Link);
  ASSERT_TRUE(P.Patch("")) << P.LastError();
  EXPECT_EQ(NvReadFile(Real), "version 2");
  struct stat St {};
  // lstat describes the link itself; stat would follow it and report a regular file in any case.
  ASSERT_EQ(lstat(Link.c_str(), &St), 0);
  EXPECT_TRUE(S_ISLNK(St.st_mode)) << "the link stays a link";
}

// ---------------------------------------------------------------------------
// Alarms
// ---------------------------------------------------------------------------
TEST(ReviewAlarms, AnAlarmWhoseHandlerDeletesAnEarlierOneStillMovesOn) {
  // Once the handler has deleted item 0, the alarm being fired slides from index 1 to 0. Whatever
  // follows the handler, removing a one-shot alarm or moving an hourly one on, must still hit that
  // alarm and not its old index.
  for (const TKxTriggerKind Kind : {tkOneShot, tkEachHour}) {
    NvManualClock Clock(Ru2At(2028, 2, 29, 10, 0));
    TKxAlarms A(nullptr);
    A.SetActive(true);
    A.Add("later", Ru2At(2028, 3, 1, 12, 0), tkEachDay);
    // Half a second is 0.5 / 86400 of a day, so this alarm falls due at 10:00:00.5, while the
    // other one waits until the next day.
    A.Add("due", Ru2At(2028, 2, 29, 10, 0) + 0.5 / 86400, Kind);
    std::vector<String> Shots;
    A.OnAlarm = [&](TObject*, const TKxAlarmItem* Item, TDateTime) {
      Shots.push_back(Item->GetName());
      // The count guard lets the deletion happen once; without it a second shot would delete the
      // alarm under test.
      if (A.GetAlarms()->Count() == 2) A.Delete(0);  // deletes "later"
    };
    // Six steps of 500 ms cover three seconds. An alarm not moved on or removed would fire again
    // in the later steps and add more entries to Shots.
    for (int I = 0; I < 6; ++I) Clock.Advance(500);
    EXPECT_EQ(Shots, std::vector<String>{"due"}) << "kind " << int(Kind);
    if (Kind == tkOneShot) {
      EXPECT_EQ(A.GetAlarms()->Count(), 0);
      // With its last alarm gone the component stops running, although nobody switched Active off.
      EXPECT_FALSE(A.Running());
    } else {
      ASSERT_EQ(A.GetAlarms()->Count(), 1);
      // The next shot belongs about an hour later, near 11:00; the bound of 10:59 leaves room for
      // rounding in the fractional time.
      EXPECT_GT(A.GetAlarms()->GetItems(0)->GetTime(), Ru2At(2028, 2, 29, 10, 59));
    }
  }
}

// ---------------------------------------------------------------------------
// Converter
// ---------------------------------------------------------------------------
TEST(ReviewConverter, IntegerTextsBeyondTheIntegerRangeAreRefused) {
  TKxConverter C(nullptr);
  C.SetDataType(dtInteger);
  C.SetText("12");
  int Changes = 0;
  C.OnChange = [&](TObject*) { ++Changes; };
  // The values lie above the range, one below the lowest integer, far outside it, and between the
  // highest integer and the next. The last must be refused too: cutting off its fraction would
  // give 2147483647, rounding would give 2147483648. A refused text leaves the old one in place
  // and fires no OnChange.
  for (const String Text : {"3000000000", "-2147483649", "1e300", "2147483647.6"}) {
    C.SetText(Text);
    EXPECT_EQ(C.GetText(), "12") << Text;
  }
  EXPECT_EQ(Changes, 0);
  C.SetText("-2147483648");
  // The lowest int is written as a subtraction because 2147483648 by itself does not fit an int.
  EXPECT_EQ(C.GetAsInteger(), -2147483647 - 1);
  C.SetText("12");
  // The switch only changes how a refusal is reported: SetText now raises EConvertError, and the
  // old text is kept as before.
  C.SetRaiseOnError(true);
  EXPECT_THROW(C.SetText("9999999999"), EConvertError);
  EXPECT_EQ(C.GetText(), "12");
  // A float too large for an integer is a range error, not a wrapped value.
  C.SetRaiseOnError(false);
  C.SetDataType(dtFloat);
  C.SetText("1e20");
  // This raises although RaiseOnError is off, since a number returned here could not be told from
  // a real value.
  EXPECT_THROW(C.GetAsInteger(), ERangeError);
  EXPECT_EQ(C.GetAsString(), FloatToStrF(1e20, ffGeneral, 15, 2));
  C.SetDataType(dtInteger);
  EXPECT_EQ(C.GetText(), "") << "switching the type empties a text that does not fit";
}

// ---------------------------------------------------------------------------
// Embedded data
// ---------------------------------------------------------------------------
TEST(ReviewDataEmbedded, ItsOwnStreamHandedBackKeepsTheData) {
  TKxDataEmbedded E(nullptr);
  // The length is given because the first byte is zero and would end the string at once.
  const String Bytes("\x00\x01\xFF\xC3\xA9 data", 10);
  TMemoryStream Src;
  Src.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
  E.DataLoadFromStream(&Src);
  // The handler is attached after the first load, so the counter sees just the two calls that hand
  // the component its own stream.
  int Changes = 0;
  E.OnChange = [&](TObject*) { ++Changes; };
  // Source and destination are the same object here. Emptying the destination before reading the
  // source would lose the data, so both ways in have to cope with it.
  E.SetStream(E.GetStream());
  E.DataLoadFromStream(E.GetStream());
  TMemoryStream Out;
  E.DataSaveToStream(&Out);
  EXPECT_EQ(String(static_cast<const char*>(Out.Memory()), size_t(Out.Size())), Bytes);
  // Each call reports a change even though the bytes stay the same.
  EXPECT_EQ(Changes, 2);
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------
TEST(ReviewPrint, AbortFromAnEventEndsThePrintQuietly) {
  NvTempDir Dir;
  NvPdfPrinter Pdf(Dir.Path("out.pdf"));
  TKxPrint P(nullptr);
  std::unique_ptr<TStringList> Lines(new TStringList);
  for (int I = 0; I < 200; ++I) Lines->Add("line " + IntToStr(I));
  int AbortAt = 0, Last = 0, Finished = 0, Drawn = 0;
  for (const int At : {3, 150}) {  // on the first page, and after page breaks
    AbortAt = At;
    Last = Finished = Drawn = 0;
    P.SetOwnerDraw(true);
    P.OnMeasureItem = [](TObject*, TCanvas*, Integer, const String&, Integer& H) { H = 40; };
    P.OnDrawItem = [&](TObject*, TCanvas*, TRect, Integer, const String&) { ++Drawn; };
    P.OnProgress = [&](TObject*, Integer Current, Integer) {
      Last = Current;
      // The handler reads AbortAt by reference, so each round aborts at its own line, from inside
      // the print loop.
      if (Current == AbortAt) P.Abort();
    };
    P.OnFinishedPrint = [&](TObject*) { ++Finished; };
    EXPECT_NO_THROW(P.Print(Lines.get())) << AbortAt;
    EXPECT_EQ(Last, AbortAt);
    // Progress is reported with a count from 1 before the line is drawn: aborting at 3 leaves two
    // lines drawn, at 150 it leaves 149. No line may be drawn after the abort.
    EXPECT_EQ(Drawn, AbortAt - 1);
    // OnFinishedPrint fires once for an aborted print as well, so code that cleans up there can
    // rely on it.
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(Printer()->Printing());
  }
  // The printer still prints afterwards.
  P.OnProgress = nullptr;
  // The same component is used again, so an abort flag left over from the last round would show
  // here.
  EXPECT_NO_THROW(P.Print(Lines.get()));
}

// ---------------------------------------------------------------------------
// Help
// ---------------------------------------------------------------------------
TEST(ReviewWinHelp, HelpForNoControlAsksForContextZero) {
  std::vector<std::pair<UINT, UINT_PTR>> Calls;
  // The recording hook replaces the current one, which is kept to be put back; the closure writes
  // to the local Calls.
  THelpHook Old = SetHelpHook([&](HWND, const String&, UINT Command, UINT_PTR Data) {
    Calls.push_back({Command, Data});
    return true;
  });
  {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    TKxWinHelp* H = new TKxWinHelp(F.get());
    EXPECT_TRUE(H->ShowHelp(nullptr));
    EXPECT_TRUE(H->ShowContextualHelp(nullptr));
  }
  // The old hook is restored before the ASSERT below, which leaves the function when it fails and
  // would otherwise keep a hook pointing at the dead Calls. The form is destroyed earlier, so help
  // calls from its closing land in Calls too; hence at least two are asked for and the first two
  // compared.
  SetHelpHook(Old);
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls[0], (std::pair<UINT, UINT_PTR>{HELP_CONTEXT, 0}));
  EXPECT_EQ(Calls[1], (std::pair<UINT, UINT_PTR>{HELP_CONTEXTPOPUP, 0}));
}

// ---------------------------------------------------------------------------
// String holder
// ---------------------------------------------------------------------------
TEST(ReviewStrHolder, MacroTextHandlersOutliveAChangeOfTheLines) {
  TKxStrHolder H(nullptr);
  H.GetStrings()->Add("select * from %Table where %Cond");
  H.MacroByName("Table")->SetAsVariant(Variant("orders"));
  // The handler receives the value as text and may rewrite it: orders becomes "orders" with its
  // quotes.
  H.MacroByName("Table")->OnGetText = [](TObject*, const Variant&, String& Text) { Text = "\"" + Text + "\""; };
  H.MacroByName("Cond")->SetAsVariant(Variant("1=1"));
  EXPECT_EQ(H.ExpandMacros(), "select * from \"orders\" where 1=1\r\n");
  H.GetStrings()->Add("order by %Key");
  // Index 1 is the "order by" line just added, so %Key comes and goes while Table and Cond stay in
  // the text throughout.
  H.GetStrings()->Delete(1);
  H.GetStrings()->Add("-- %Key2");  // a new macro; the kept ones keep values and handlers
  EXPECT_EQ(H.GetMacros()->Count(), 3);
  // A macro without a value expands to its own reference, so %Key2 stays as written.
  EXPECT_EQ(H.ExpandMacros(), "select * from \"orders\" where 1=1\r\n-- %Key2\r\n");
  // A macro whose name left the text is gone with its handler.
  H.GetStrings()->SetText("select %Other");
  // The macro list follows the text at once, without waiting for an expansion.
  EXPECT_EQ(H.GetMacros()->FindMacro("Table"), nullptr);
  H.GetStrings()->SetText("select %table");
  ASSERT_NE(H.MacroByName("table"), nullptr);
  EXPECT_FALSE(H.MacroByName("table")->OnGetText) << "no handler comes back with a new macro";
}

// The cost of this and of many log records: bench/NonVisualGrowthBench.cpp.
TEST(ReviewStrHolder, ExpansionOfManyReferences) {
  TKxStrHolder H(nullptr);
  {
    // The list is filled inside one update, and the braces end it before MacroByName looks for a
    // macro that comes from these lines.
    TStringsUpdate U(H.GetStrings());
    for (int I = 0; I < 20000; ++I) H.GetStrings()->Add("where 'a' = %M and \"b\" = %M");
  }
  H.MacroByName("M")->SetAsVariant(Variant("'x'"));
  const String S = H.ExpandMacros();
  const String Line = "where 'a' = 'x' and \"b\" = 'x'\r\n";
  // Each reference grows from two bytes to three, so a line comes to 31 bytes with its line end,
  // and 20000 of them to 620000.
  EXPECT_EQ(S.size(), 20000 * Line.size());
  EXPECT_EQ(S.substr(S.size() - 2 * Line.size()), Line + Line);
  EXPECT_EQ(S.find("%M"), String::npos);
}

// ---------------------------------------------------------------------------
// Log file
// ---------------------------------------------------------------------------
TEST(ReviewLogFile, ATimeThatCannotBeReadBackIsRefused) {
  NvTempDir Dir;
  TKxLogFile L(nullptr);
  L.Add("12:00", "ok", "first");
  // A closing bracket in the time is refused when the record is added, not later when the file is
  // read; the count below shows that no half-made record stays behind.
  EXPECT_THROW(L.Add("12:00]x", "title", "desc"), EQuillException);
  EXPECT_EQ(L.Count(), 1);
  // What is accepted reads back as written, Unicode included.
  L.Add("20.12.2026 10:00", "Ti>tel \xC3\xA4", "Be>schreibung \xE2\x82\xAC");
  L.SaveToFile(Dir.Path("log.txt"));
  TKxLogFile R(nullptr);
  // Setting the file name is enough to load the records; no separate load call follows.
  R.SetFileName(Dir.Path("log.txt"));
  ASSERT_EQ(R.Count(), 2);
  EXPECT_EQ(R.GetElement(1)->Time, "20.12.2026 10:00");
  EXPECT_EQ(R.GetElement(1)->Title, "Ti>tel \xC3\xA4");
  EXPECT_EQ(R.GetElement(1)->Description, "Be>schreibung \xE2\x82\xAC");
}

TEST(ReviewLogFile, AddingUnderALargeLimit) {
  TKxLogFile L(nullptr);
  // This is the highest Cardinal. Taken as a signed 32-bit number it would be -1, and records
  // would be dropped at once.
  L.SetSizeLimit(0xFFFFFFFFu);
  for (int I = 0; I < 20000; ++I) L.Add("20.12.2026 10:00", "title>" + IntToStr(I), "description");
  EXPECT_EQ(L.Count(), 20000);
  // Lowered, the limit still keeps the newest records that reach it,
  // counted exactly (">" doubled in the title).
  const Integer Line = Integer(L.GetElement(19999)->GetOutputString().size());
  // Records 19998 to 20000 have equally long titles, so two take 2 * Line, below the limit, and
  // three take 3 * Line, which reaches it: three stay. Counting each ">" once would give 3 * Line
  // - 3 for three records and wrongly keep a fourth.
  L.SetSizeLimit(Cardinal(3 * Line - 1));
  L.Add("20.12.2026 10:00", "title>" + IntToStr(20000), "description");
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.GetElement(0)->Title, "title>19998");
  L.Delete(0);
  L.Clear();
  // The lowered limit still applies, and a record added after Delete and Clear has to be kept
  // under it.
  L.Add("t", "x", "y");
  EXPECT_EQ(L.Count(), 1);
}

TEST(ReviewLogFile, TheViewersToolButtonsCanBeSeen) {
  std::unique_ptr<TFoLog> V(new TFoLog(nullptr));
  V->Show();
  testsupport::Pump();
  // The picture is taken after the messages are pumped, so that layout and painting are done.
  std::unique_ptr<TBitmap> Img(V->GetFormImage());
  ASSERT_EQ(V->ToolBar->ButtonCount(), 2);
  EXPECT_LT(V->ToolBar->Buttons(0)->Left(), V->ToolBar->Buttons(1)->Left());
  EXPECT_EQ(V->ToolBar->Buttons(0)->GetAction(), V->Save) << "Save comes first, then Print";
  for (Integer B = 0; B < V->ToolBar->ButtonCount(); ++B) {
    TToolButton* Button = V->ToolBar->Buttons(B);
    TRect R = Button->BoundsRect();
    // Button bounds are relative to the toolbar, while the picture covers the form, so the
    // toolbar's position is added.
    R = TRect(R.Left + V->ToolBar->Left(), R.Top + V->ToolBar->Top(), R.Right + V->ToolBar->Left(), R.Bottom + V->ToolBar->Top());
    // A pixel just inside the corner serves as the background colour; what differs from it counts
    // as drawn.
    const TColor Face = Img->Canvas()->GetPixel(R.Left + 1, R.Top + 1);
    Integer Drawn = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) Drawn += Img->Canvas()->GetPixel(X, Y) != Face;
    EXPECT_GT(Drawn, 20) << "button " << B << " (" << Button->Hint() << ") shows nothing";
  }
}

// ---------------------------------------------------------------------------
// Profiler report
// ---------------------------------------------------------------------------
TEST(ReviewProfiler, TheReportSortsRunsLongerThanHalfAnHour) {
  NvManualClock Clock(Ru2At(2026, 12, 20, 9, 0));
  TKxProfiler Prof(nullptr);
  std::unique_ptr<TStringList> Names(new TStringList);
  Names->AddStrings({"Long", "Short", "Middle"});
  Prof.SetNames(Names.get());
  Prof.SetEnabled(true);
  Prof.Start();
  // The runs last 50 minutes, 10 ms and 33 minutes 20 seconds. Their order is neither rising nor
  // falling, so an unsorted list cannot pass. The IDs are positions in Names.
  const struct { Integer ID; Cardinal Ms; } Runs[] = {{0, 3000000}, {1, 10}, {2, 2000000}};
  for (const auto& R : Runs) {
    Prof.EnterID(R.ID);
    // The tick count is moved by hand, so the long runs cost no real time.
    AdvanceTickCount(R.Ms);
    Prof.ExitID(R.ID);
  }
  Prof.Stop();
  TProfReport Report(nullptr);
  Report.SetData(Prof);
  // The form is never shown, so its show handler is called directly, after the data is set.
  Report.FormShow(&Report);
  Report.lvReportColumnClick(Report.lvReport, Report.lvReport->Columns()->Items(1));
  std::vector<String> Order;
  for (Integer I = 0; I < Report.lvReport->Items()->Count(); ++I)
    Order.push_back(Report.lvReport->Items()->Item(I)->Caption());
  EXPECT_EQ(Order, (std::vector<String>{"Long", "Middle", "Short"})) << "the first click sorts descending";
}

TEST(ReviewProfiler, SwitchingItOnInsideASectionRaisesNothingLater) {
  NvManualClock Clock(Ru2At(2026, 12, 20, 9, 0));
  TKxProfiler Prof(nullptr);
  std::unique_ptr<TStringList> Names(new TStringList);
  Names->AddStrings({"Outer", "Inner"});
  Prof.SetNames(Names.get());
  Prof.EnterName("Outer");  // not enabled yet: not counted
  Prof.SetEnabled(true);
  Prof.EnterName("Inner");
  AdvanceTickCount(30);
  Prof.ExitName("Inner");
  // Outer was entered while profiling was off and is not on the stack, so its exit must be
  // ignored.
  EXPECT_NO_THROW(Prof.ExitName("Outer"));
  EXPECT_EQ(Prof.Entry(1).TimeSpent, 30);
  EXPECT_EQ(Prof.Entry(0).Calls, 0);
  EXPECT_EQ(Prof.Entry(0).TimeSpent, 0);
  // Paused inside a section and switched on again: the open one is let go.
  Prof.EnterName("Outer");
  // Switching off and on drops the open Outer, so Inner starts on an empty stack. No time passes
  // before the pause, so any time found on Outer would have come from the part after it.
  Prof.SetEnabled(false);
  Prof.SetEnabled(true);
  Prof.EnterName("Inner");
  AdvanceTickCount(10);
  EXPECT_NO_THROW(Prof.ExitName("Inner"));
  // The total adds up over both runs: 30 + 10.
  EXPECT_EQ(Prof.Entry(1).TimeSpent, 40);
  EXPECT_EQ(Prof.Entry(0).TimeSpent, 0) << "the outer section is not charged for the inner one";
  // Outer is never left by an ExitName, yet nothing remains open.
  EXPECT_EQ(Prof.StackDepth(), 0);
}

// ---------------------------------------------------------------------------
// Enter as Tab
// ---------------------------------------------------------------------------
TEST(ReviewEnterAsTab, AFormWrittenInTheDesignerLoadsItInvisible) {
  RegisterClass(TKxEnterAsTab::StaticClass());
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  // The form is put into design state before the component is created, so the component finds
  // itself in the designer from the start.
  F->SetDesigning(true);
  auto* E = new TKxEnterAsTab(F.get());
  E->SetName("EnterTab");
  E->SetParent(F.get());
  EXPECT_TRUE(E->Visible()) << "the designer shows its picture";
  auto Copy = NvUtilReadBack(F.get());
  auto* E2 = dynamic_cast<TKxEnterAsTab*>(Copy->FindComponent("EnterTab"));
  ASSERT_NE(E2, nullptr);
  // The form was written while the control was visible, so the loaded one has to hide itself at
  // run time.
  EXPECT_FALSE(E2->Visible());
}

// ---------------------------------------------------------------------------
// Mouse gesture hook
// ---------------------------------------------------------------------------
TEST(ReviewMouseGestureHook, AHandlerThatFreesTheHookLeavesTheMessageToTheNextHook) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(50, 50, 400, 300);
  Form->Show();
  testsupport::Pump();
  int Ups = 0;
  HHOOK Other = 0;
  // Other is captured by reference because its handle is known only after this call returns, and
  // the handler needs it to pass messages on.
  Other = SetWindowsHookEx(WH_MOUSE, THookFunction([&](Integer Code, WPARAM W, LPARAM L) -> LRESULT {
                             if (UINT(W) == WM_RBUTTONUP) ++Ups;
                             return CallNextHookEx(Other, Code, W, L);
                           }), 0);
  // It has no owner, so the delete in the handler is the one that frees it.
  auto* Hook = new TKxMouseGestureHook(nullptr);  // set after Other: it runs first
  String Seen;
  Hook->SetMouseGestureCustomInterpretation([&](TObject*, const String& G) {
    Seen = G;
    // The delete comes last, after the gesture is stored, since the object that called this
    // handler is gone from here on.
    delete Hook;
  });
  SimulateMouseDown(testsupport::At(Form.get(), 100, 100), TSimButton::Right);
  testsupport::Pump();
  // A move of 50 pixels to the right with the button held makes the gesture "R", which is handed
  // over by the time the button is released.
  SimulateMouseMove(testsupport::At(Form.get(), 150, 100));
  testsupport::Pump();
  SimulateMouseUp(testsupport::At(Form.get(), 150, 100), TSimButton::Right);
  testsupport::Pump();
  EXPECT_EQ(Seen, "R");
  EXPECT_EQ(TKxMouseGestureHook::GetMouseGesture(), nullptr);
  EXPECT_EQ(Ups, 1) << "the release passes on to the other hook";
  // Other is removed before the function ends, because its handler refers to locals of this test.
  EXPECT_TRUE(UnhookWindowsHookEx(Other));
  ResetInputState();
}

// Activation mode decides whether the loaded hook starts out active. In both modes it is
// installed, but in amManual it stays inactive and a drawn gesture raises no event.
TEST(ReviewMouseGestureHook, AFormTheDesignerWroteFollowsItsActivationMode) {
  RegisterClass(TKxMouseGestureHook::StaticClass());
  for (const TKxActivationMode Mode : {amAppStart, amManual}) {
    TMemoryStream Bin;
    {
      std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
      F->SetDesigning(true);
      auto* G = new TKxMouseGestureHook(F.get());
      G->SetName("Gestures");
      G->SetActivationMode(Mode);
      EXPECT_FALSE(G->GetActive()) << "never active in the designer";
      // The designed form is written here and destroyed at the closing brace, so its hook
      // component is gone before the copy creates another.
      Bin.WriteComponent(F.get());
    }
    // Writing leaves the position at the end; the reader has to start from the beginning.
    Bin.SetPosition(0);
    std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
    Bin.ReadComponent(Copy.get());
    auto* G = dynamic_cast<TKxMouseGestureHook*>(Copy->FindComponent("Gestures"));
    ASSERT_NE(G, nullptr);
    ASSERT_TRUE(G->HookInstalled());
    EXPECT_EQ(G->GetActivationMode(), Mode);
    EXPECT_EQ(G->GetActive(), Mode == amAppStart) << "mode " << int(Mode);
    Copy->Show();
    testsupport::Pump();
    int Rights = 0;
    // The event is set on the loaded component's gesture object, and the 40 pixel drag to the
    // right below should raise it once in amAppStart.
    G->MouseGesture()->OnMouseGestureRight = [&](TObject*) { ++Rights; };
    SimulateMouseDown(testsupport::At(Copy.get(), 20, 20), TSimButton::Right);
    testsupport::Pump();
    SimulateMouseMove(testsupport::At(Copy.get(), 60, 20));
    testsupport::Pump();
    SimulateMouseUp(testsupport::At(Copy.get(), 60, 20), TSimButton::Right);
    testsupport::Pump();
    EXPECT_EQ(Rights, Mode == amAppStart ? 1 : 0) << "mode " << int(Mode);
    ResetInputState();
  }
}
