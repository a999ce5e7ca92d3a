// What record content does to the controls that show or search it: markup
// in values, damaged pictures and rich text, times and date-times in a find
// edit, and text beyond ASCII typed into the search controls.
#include "Classes.Streaming.h"
#include "FieldCtrlsTestSupport.h"
#include "KxDBFindEdit.h"
#include "KxDBHTLabel.h"
#include "KxDBImage.h"
#include "KxDBRichEdit.h"
#include "KxDBSearchEdit.h"
#include "KxMemoryDataset.h"
#include "vcl/Clipbrd.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

// These tests store awkward content in a table and watch what the bound controls make of it, both
// on screen and in the record. Put edits and posts in one go, so the table is browsing again
// before a test moves on or lets a control react. Controls follow the table through their data
// source; some tests therefore prepare the records first and bind afterwards, to keep the
// preparation out of what they count. The find and search tests use a second dataset, Shifts, with
// its own source.
class DBFieldContentTest : public FieldFixture {
 protected:
  void Put(const char* Field, const String& V) {
    Table->Edit();
    Fld(Field)->SetAsString(V);
    Table->Post();
  }
};

// ---------------------------------------------------------------------------
// Markup label
// ---------------------------------------------------------------------------
TEST_F(DBFieldContentTest, MarkupLabelShowsRecordTextAsTextNeverAsMarkup) {
  // Field values are escaped as they are put into the mask, so the mask's own bold tags work while
  // the same tags in a record appear as characters. PlainText has to give back the value exactly
  // as stored, which shows that the escaping is undone once and not twice.
  auto* L = Add<TKxDBHTLabel>(10, 10);
  L->SetDataSource(Source);
  L->SetMask("<b><FIELDLABEL=\"Name\"></b>: <FIELD=\"Name\">");
  struct Case {
    const char* Value;
    const char* Caption;
  };
  const Case Cases[] = {
      {"<a href=\"x:\">go</a>", "<b>Customer</b>: &lt;a href=&quot;x:&quot;&gt;go&lt;/a&gt;"},
      {"a<b & c>d", "<b>Customer</b>: a&lt;b &amp; c&gt;d"},
      {"<b>Müller</b> €", "<b>Customer</b>: &lt;b&gt;Müller&lt;/b&gt; €"},
  };
  for (const Case& C : Cases) {
    Put("Name", C.Value);
    EXPECT_EQ(L->GetText(), C.Caption);
    EXPECT_EQ(L->PlainText(), String("Customer: ") + C.Value);
  }
  // A label is not read again for tags: it cannot reach another field.
  Fld("Name")->SetDisplayLabel("<FIELD=\"ID\">");
  L->SetMask("<FIELDLABEL=\"Name\">");
  EXPECT_EQ(L->GetText(), "&lt;FIELD=&quot;ID&quot;&gt;");
  EXPECT_EQ(L->PlainText(), "<FIELD=\"ID\">");
}

// ---------------------------------------------------------------------------
// Damaged content while moving through records
// ---------------------------------------------------------------------------
TEST_F(DBFieldContentTest, DamagedPictureIsReportedOncePerRecord) {
  // Records two and three get their damaged bytes before the image is bound, so the count starts
  // at zero on an undamaged first record.
  Table->Next();
  Put("Pic", String("BM") + String(20, '\x7F'));  // a bitmap header and nothing behind it
  Table->Next();
  Put("Pic", String("BM") + String(20, '\x7F'));
  Table->First();
  auto* I = Bound<TKxDBImage>("Pic", 10, 10, 120, 90);
  std::vector<String> Reports;
  I->OnPictureError = TKxPictureErrorEvent([&](TObject*, const String& M) { Reports.push_back(M); });
  Table->Next();
  EXPECT_EQ(Reports.size(), 1u);
  // Editing another field of the record reads it again, unreported.
  Put("Qty", "7");
  EXPECT_EQ(Reports.size(), 1u);
  // The next record has the same bytes: it is another record.
  Table->Next();
  EXPECT_EQ(Reports.size(), 2u);
  // Coming back counts as a new arrival: a report is held back only while the dataset stays on the
  // same record.
  Table->Prior();
  EXPECT_EQ(Reports.size(), 3u);
  EXPECT_EQ(I->Picture()->GetGraphic(), nullptr);
}

TEST_F(DBFieldContentTest, ImagePasteCopyAndCutGoThroughTheRecord) {
  auto* I = Bound<TKxDBImage>("Pic", 10, 10, 120, 90);
  TBitmap Green(8, 6);
  Green.Canvas()->Brush()->SetColor(clLime);
  Green.Canvas()->FillRect(TRect(0, 0, 8, 6));
  Clipboard()->Assign(&Green);
  Focus(I);
  // A record that may not change takes no picture.
  Source->SetAutoEdit(false);
  SimulateKeyPress('V', false, true);
  Pump();
  EXPECT_EQ(I->Picture()->GetGraphic(), nullptr);
  EXPECT_EQ(Table->State(), dsBrowse);
  Source->SetAutoEdit(true);
  SimulateKeyPress('V', false, true);
  Pump();
  EXPECT_EQ(Table->State(), dsEdit);
  ASSERT_NE(I->Picture()->GetGraphic(), nullptr);
  EXPECT_EQ(I->Picture()->Width(), 8);
  // Posting writes the picture into the field, as bitmap bytes here.
  Table->Post();
  EXPECT_EQ(Fld("Pic")->GetAsString().substr(0, 2), "BM");
  // Copy leaves the record alone; cut empties it.
  Clipboard()->Clear();
  SimulateKeyPress('C', false, true);
  Pump();
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_EQ(Table->State(), dsBrowse);
  Clipboard()->Clear();
  SimulateKeyPress('X', false, true);
  Pump();
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_EQ(I->Picture()->GetGraphic(), nullptr);
  Table->Post();
  EXPECT_TRUE(Fld("Pic")->IsNull());
  // Pasted back, it is the same picture.
  SimulateKeyPress('V', false, true);
  Pump();
  Table->Post();
  // Going away and back makes the image load from the stored bytes; otherwise the pixel would be
  // that of the pasted object still in memory.
  Table->Next();
  Table->Prior();
  ASSERT_NE(I->Picture()->GetGraphic(), nullptr);
  EXPECT_EQ(I->Picture()->Bitmap()->Canvas()->GetPixel(3, 3), clLime);
}

TEST_F(DBFieldContentTest, MalformedRichTextShowsAnErrorAndTheDatasetMovesOn) {
  // The braces balance, 5001 opened and 5001 closed; it is the depth of nesting that the reader
  // has to refuse without failing the move.
  const String Malformed = "{\\rtf1" + String(5000, '{') + "x" + String(5000, '}') + "}";
  Table->Next();
  Put("Notes", Malformed);
  Table->First();
  auto* R = Bound<TKxDBRichEdit>("Notes", 10, 10, 300, 120);
  auto* After = Bound<TDBEdit>("Name", 10, 200, 120, 22);  // bound later, told later
  // An exception from the rich edit would stop the dataset from telling the edit bound after it,
  // which would then still show the first record's name.
  EXPECT_NO_THROW(Table->Next());
  EXPECT_EQ(After->GetText(), "Baker");
  EXPECT_FALSE(R->MemoLoaded());
  // The control shows a message in parentheses in place of the content.
  EXPECT_EQ(R->GetText().front(), '(');
  // Nothing typed reaches it, and the record keeps its content.
  Focus(R);
  SimulateText("x");
  Pump();
  EXPECT_EQ(Table->State(), dsBrowse);
  // Posting a change to another field must not write the displayed message over Notes.
  Table->Edit();
  Fld("Qty")->SetAsInteger(1);
  Table->Post();
  EXPECT_EQ(Fld("Notes")->GetAsString(), Malformed);
  Table->Next();
  EXPECT_EQ(R->GetText(), "Note of Bell");
  EXPECT_TRUE(R->MemoLoaded());
}

TEST_F(DBFieldContentTest, RichEditScrollBarsDefaultToBoth) {
  auto R = std::make_unique<TKxDBRichEdit>(nullptr);
  EXPECT_EQ(R->GetScrollBars(), ssBoth);
  // Writes the component to a binary stream and converts that to text. Streaming leaves out a
  // property that equals its declared default, so a missing ScrollBars means ssBoth is the
  // default, and ssNone has to appear.
  auto Streamed = [&] {
    TMemoryStream Bin, Text;
    Bin.WriteComponent(R.get());
    // Writing left the position at the end; the conversion reads from the current position.
    Bin.SetPosition(0);
    ObjectBinaryToText(&Bin, &Text);
    return String(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  };
  EXPECT_EQ(Streamed().find("ScrollBars"), String::npos);
  R->SetScrollBars(ssNone);
  EXPECT_NE(Streamed().find("ScrollBars = ssNone"), String::npos);
}

// ---------------------------------------------------------------------------
// Find edit on times and date-times; typed text beyond ASCII
// ---------------------------------------------------------------------------
class DBFindContentTest : public DBFieldContentTest {
 protected:
  // Builds three rows in which the hour also serves as the day of January 2020, so Ōno starts at
  // 22:30 and is stamped 2020-01-22. Times and stamps thus differ from row to row. The table ends
  // on the first row, which the test cases rely on.
  void SetUp() override {
    DBFieldContentTest::SetUp();
    Shifts = std::make_unique<TKxMemoryData>(nullptr);
    Shifts->FieldDefs()->Add("Name", ftString, 20);
    Shifts->FieldDefs()->Add("Starts", ftTime);
    Shifts->FieldDefs()->Add("Stamp", ftDateTime);
    Shifts->Open();
    struct TRow {
      const char* Name;
      Word Hour;
    };
    for (const TRow& R : {TRow{"Adams", 8}, TRow{"Müller", 14}, TRow{"Ōno", 22}}) {
      Shifts->Append();
      Shifts->FieldByName("Name")->SetAsString(R.Name);
      Shifts->FieldByName("Starts")->SetAsDateTime(EncodeTime(R.Hour, 30, 0, 0));
      Shifts->FieldByName("Stamp")->SetAsDateTime(EncodeDateTime(2020, 1, R.Hour, R.Hour, 30, 0, 0));
      Shifts->Post();
    }
    Shifts->First();
    ShiftSource = new TDataSource(F);
    ShiftSource->SetDataSet(Shifts.get());
  }
  void TearDown() override {
    // The base goes first, so Shifts still exists while the fixture takes down whatever is bound
    // to it.
    DBFieldContentTest::TearDown();
    Shifts.reset();
  }
  TKxDBFindEdit* FindIn(const char* Field) {
    auto* E = Add<TKxDBFindEdit>(10, 10, 150, 22);
    E->SetDataSource(ShiftSource);
    E->SetDataField(Field);
    return E;
  }
  String Current() { return Shifts->FieldByName("Name")->GetAsString(); }
  std::vector<String> Visible() {
    std::vector<String> V;
    // Walks the rows that pass the current filter and leaves the cursor at the end.
    for (Shifts->First(); !Shifts->Eof(); Shifts->Next()) V.push_back(Current());
    return V;
  }
  std::unique_ptr<TKxMemoryData> Shifts;
  TDataSource* ShiftSource = nullptr;
};

// Typed text is matched against the text of the field, whatever its type, and without regard to
// case beyond ASCII too. The first case takes its character from the current row, Adams, so it
// holds whether the hour is written 8 or 08; the other hours begin with 1 and 2.
TEST_F(DBFindContentTest, TimesAndDateTimesAreFoundByTheirText) {
  struct Case {
    const char* Field;
    String Typed;
    const char* Found;
  };
  const Case Cases[] = {
      {"Starts", Shifts->FieldByName("Starts")->GetAsString().substr(0, 1), "Adams"},
      {"Starts", "14", "Müller"},
      {"Stamp", "2020-01-22", "Ōno"},
      {"Name", "mü", "Müller"},
      {"Name", "ō", "Ōno"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Field) + " " + C.Typed);
    // The search starts on a different row from the one it should find, so staying put cannot
    // pass.
    if (String(C.Found) == "Adams") Shifts->Last();
    else Shifts->First();
    auto* E = FindIn(C.Field);
    Focus(E);
    SimulateText(C.Typed);
    Pump();
    EXPECT_EQ(E->GetText(), C.Typed);
    // The search follows the typing after a delay, so the record is checked after a wait.
    Wait(400);
    EXPECT_EQ(Current(), C.Found);
    delete E;
  }
  // Filtering goes by the same text.
  auto* E = FindIn("Starts");
  // In the any-position mode ":30" occurs in all three times, while "22" occurs in 22:30 alone.
  E->SetFindStyle(fsFilter);
  E->SetFindMode(fmAnyPos);
  Focus(E);
  SimulateText(":30");
  Pump();
  Wait(400);
  EXPECT_EQ(Visible().size(), 3u);
  E->SelectAll();
  SimulateText("22");
  Pump();
  Wait(100);
  EXPECT_EQ(Visible(), (std::vector<String>{"Ōno"}));
}

// The edit completes from the record it finds and selects the part that was not typed: "mü"
// becomes Müller, in the record's own capitals, with "ller" selected. Backspace removes the
// selection and one more character, then searches with what is left.
TEST_F(DBFindContentTest, SearchEditCompletesAndBackspacesByCharacters) {
  auto* S = Add<TKxDBSearchEdit>(10, 10, 150, 22);
  S->SetDataSource(ShiftSource);
  S->SetDataField("Name");
  Focus(S);
  SimulateText("mü");
  Pump();
  EXPECT_EQ(Current(), "Müller");
  EXPECT_EQ(S->GetText(), "Müller");
  EXPECT_EQ(S->GetSelText(), "ller");
  // Backspace takes the completion and the ü, both bytes of it.
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(S->GetText(), "Müller");  // the M that is left finds Müller again
  EXPECT_EQ(S->GetSelText(), "üller");
  S->SelectAll();
  SimulateText("ō");
  Pump();
  EXPECT_EQ(S->GetText(), "Ōno");
  EXPECT_EQ(S->GetSelText(), "no");
  // Nothing is left to search for after this one, so the text stays empty and the record stays
  // where it was.
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(S->GetText(), "");
  EXPECT_EQ(Current(), "Ōno");
}

}  // namespace
