// The CSV file table: opening, moving, editing, restructuring, quoting,
// damaged files and failed writes; the bound controls and the navigator
// driven by clicks, and the file read back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "../formfiles/FormStreamSupport.h"
#include "../printing/PrintingSupport.h"
#include "BrennControlsSupport.h"
#include "KxCSVBaseControls.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"

using namespace kx;

namespace {

using printtest::TTempDir;

// Binary mode keeps the line ends exactly as given, which the byte comparisons rely on. The stream
// is a temporary, so the file is flushed and closed before the function returns.
void CsvWriteFile(const std::string& Name, const std::string& Text) {
  std::ofstream(Name, std::ios::binary) << Text;
}

std::string CsvFile(const std::string& Name) { return printtest::ReadFile(Name); }

// Passing false to RecordGet asks for bare values in field order instead of Name=Value pairs. With
// no current record the result is empty.
std::vector<String> CsvValues(TKxCSVBase* T) {
  TStringList L;
  T->RecordGet(&L, false);
  std::vector<String> V;
  for (Integer I = 0; I < L.Count(); ++I) V.push_back(L[I]);
  return V;
}

// Records how often the table announced a record and what the last announcement held. The handler
// captures this object by address, so it must stay in place for as long as the table may raise the
// event.
struct TCsvEvents {
  Integer Count = 0;
  // Stays at -1 until the first event, which no real field count can be.
  Integer Fields = -1;
  String Text;
  void Bind(TKxCSVBase* T) {
    T->OnCursorChanged = [this](TObject*, TStrings* NameValues, Integer FieldCount) {
      ++Count;
      Fields = FieldCount;
      Text = NameValues->CommaText();
    };
  }
};

// None of these values needs quotes, so a table that rewrites the records unchanged gives back the
// same bytes. Tests use that to compare the whole file. With the header it makes four lines.
const char* const CsvPeople = "Name,City,Member\r\nAda,Paris,True\r\nBob,Rome,False\r\nCy,Oslo,True\r\n";

}  // namespace

TEST(CSVTable, OpensAndMovesOverTheRecords) {
  TTempDir Dir;
  const String Name = Dir / "people.csv";
  CsvWriteFile(Name, CsvPeople);
  TKxCSVBase T(nullptr);
  TCsvEvents E;
  E.Bind(&T);
  T.DataBaseOpen(Name);
  // The cursor counts records from 1, not counting the header. Opening lands on the first record
  // and announces it once.
  EXPECT_EQ(T.Cursor(), 1);
  EXPECT_EQ(T.GetCSVFieldNames()->CommaText(), "Name,City,Member");
  EXPECT_EQ(E.Count, 1);
  EXPECT_EQ(E.Fields, 3);
  EXPECT_EQ(E.Text, "Name=Ada,City=Paris,Member=True");
  EXPECT_FALSE(T.RecordPrevious());
  EXPECT_TRUE(T.RecordNext());
  EXPECT_EQ(CsvValues(&T), (std::vector<String>{"Bob", "Rome", "False"}));
  EXPECT_TRUE(T.RecordLast());
  EXPECT_EQ(T.Cursor(), 3);
  EXPECT_FALSE(T.RecordNext());
  EXPECT_TRUE(T.RecordPrevious());
  EXPECT_TRUE(T.RecordFirst());
  EXPECT_EQ(T.Cursor(), 1);
  // The five are the open, the next, the last, the previous and the first; the refused previous at
  // record 1 and the refused next at record 3 add none.
  EXPECT_EQ(E.Count, 5) << "a failed move announces nothing";
  // Find searches after the current record, without regard to case, and
  // does not wrap.
  EXPECT_TRUE(T.RecordFind("OSLO"));
  EXPECT_EQ(T.Cursor(), 3);
  EXPECT_FALSE(T.RecordFind("ada"));
  EXPECT_EQ(T.Cursor(), 3);
  T.DataBaseClose();
  // -1 stands for no open table, as opposed to 0, which is an open table without a current record.
  EXPECT_EQ(T.Cursor(), -1);
  EXPECT_EQ(T.GetCSVFileName(), "");
  EXPECT_FALSE(T.RecordFirst());
  T.RecordNew();
  EXPECT_EQ(CsvFile(Name), CsvPeople) << "a closed table writes nothing";
}

TEST(CSVTable, HeaderOnlyFileNewAndDeleteRecords) {
  TTempDir Dir;
  const String Name = Dir / "t.csv";
  CsvWriteFile(Name, "A,B,C\r\n");
  TKxCSVBase T(nullptr);
  TCsvEvents E;
  E.Bind(&T);
  T.DataBaseOpen(Name);
  // The table is open, since its header was read, but has no record to stand on, so nothing is
  // announced either.
  EXPECT_EQ(T.Cursor(), 0);
  EXPECT_EQ(E.Count, 0);
  EXPECT_FALSE(T.RecordFirst());
  T.RecordDelete();  // no record: nothing
  T.RecordNew();
  EXPECT_EQ(T.Cursor(), 1);
  // A new record is written to disk at once, with a dash in each field; there is no separate save
  // step.
  EXPECT_EQ(CsvFile(Name), "A,B,C\r\n-,-,-\r\n");
  EXPECT_EQ(E.Text, "A=-,B=-,C=-");
  TStringList L;
  L.SetCommaText("B=two,Z=skipped");
  // With true the list is matched by name: B is replaced, A and C keep their dashes, and Z, which
  // the table lacks, is passed over.
  T.RecordSet(&L, true);
  EXPECT_EQ(CsvFile(Name), "A,B,C\r\n-,two,-\r\n");
  L.SetCommaText("x,y");
  // With false the list is matched by position. It has two entries for three fields, so C keeps
  // its old value.
  T.RecordSet(&L, false);
  EXPECT_EQ(CsvFile(Name), "A,B,C\r\nx,y,-\r\n");
  T.RecordDelete();
  // Removing the only record returns the table to the header-only state instead of closing it.
  EXPECT_EQ(T.Cursor(), 0);
  EXPECT_EQ(CsvFile(Name), "A,B,C\r\n");
  EXPECT_TRUE(CsvValues(&T).empty());
}

TEST(CSVTable, DeletingTheLastRecordMovesBack) {
  TTempDir Dir;
  const String Name = Dir / "p.csv";
  CsvWriteFile(Name, CsvPeople);
  TKxCSVBase T(nullptr);
  T.DataBaseOpen(Name);
  T.RecordLast();
  T.RecordDelete();
  // Record 3 is gone, so the cursor steps back to the new last record.
  EXPECT_EQ(T.Cursor(), 2);
  EXPECT_EQ(CsvValues(&T)[0], "Bob");
  T.RecordFirst();
  T.RecordDelete();
  // Deleting ahead of other records keeps the cursor number, and the following record moves up
  // into it: Bob was 2 and is now 1.
  EXPECT_EQ(T.Cursor(), 1);
  EXPECT_EQ(CsvValues(&T)[0], "Bob");
  EXPECT_EQ(CsvFile(Name), "Name,City,Member\r\nBob,Rome,False\r\n");
}

// Values that need quotes are written so that they read back whole.
TEST(CSVTable, ValuesComeBackThroughTheFile) {
  // Each pair holds a value and its expected text in the file. Spaces, commas, quotes and line
  // breaks bring on quoting, and an inner quote is doubled. The accented case is quoted for its
  // space: the navigator test below writes Köln bare.
  const std::vector<std::pair<String, String>> Cases = {
      {"plain", "plain"},
      {"two words", "\"two words\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {" lead", "\" lead\""},
      {"line\r\nbreak", "\"line\r\nbreak\""},
      {"", ""},
      {"Zürich Straße", "\"Zürich Straße\""},
  };
  TTempDir Dir;
  const String Name = Dir / "q.csv";
  for (const auto& [Value, Written] : Cases) {
    SCOPED_TRACE(Value);
    CsvWriteFile(Name, "A,B\r\nx,y\r\n");
    TKxCSVBase T(nullptr);
    T.DataBaseOpen(Name);
    TStringList L;
    // Add takes the string as it is; SetCommaText would split the value at its commas and quotes
    // before the table saw it.
    L.Add("A=" + Value);
    T.RecordSet(&L, true);
    EXPECT_EQ(CsvFile(Name), "A,B\r\n" + Written + ",y\r\n");
    // A second table reads the file from disk, so the value cannot come from the memory of the one
    // that wrote it.
    TKxCSVBase Back(nullptr);
    Back.DataBaseOpen(Name);
    EXPECT_EQ(CsvValues(&Back), (std::vector<String>{Value, "y"}));
  }
}

TEST(CSVTable, ReadsValuesByTheRules) {
  // The cases cover spaces trimmed around a value but kept inside it, spaces around quotes,
  // doubled quotes, plain newline ends, a quoted line break, a last line without an end, a byte
  // order mark and a record with too few values. The mark is a literal of its own because the A
  // after it would otherwise be read as part of the hex escape.
  const std::vector<std::pair<std::string, std::vector<String>>> Cases = {
      {"A,B,C\r\nNew York , Los Angeles,x\r\n", {"New York", "Los Angeles", "x"}},
      {"A,B,C\n \"q\" ,\"a\"\"b\",\"\"\n", {"q", "a\"b", ""}},
      {"A,B,C\r\n\"multi\nline\",2,3", {"multi\nline", "2", "3"}},
      {"\xEF\xBB\xBF" "A,B,C\r\n1,2,3\r\n", {"1", "2", "3"}},
      {"A,B,C\r\nshort\r\n", {"short", "", ""}},
  };
  TTempDir Dir;
  const String Name = Dir / "r.csv";
  for (const auto& [Text, Values] : Cases) {
    SCOPED_TRACE(Text);
    CsvWriteFile(Name, Text);
    TKxCSVBase T(nullptr);
    T.DataBaseOpen(Name);
    EXPECT_EQ(T.GetCSVFieldNames()->CommaText(), "A,B,C");
    EXPECT_EQ(CsvValues(&T), Values);
  }
}

TEST(CSVTable, DamagedFileRaisesAndKeepsTheOpenTable) {
  // The number is the line the error must name, counting the header as 1. The faults are a quote
  // that is never closed, reported where its record begins, text after a closing quote, a quote
  // inside a bare value, and one value too many. Too few values are accepted, as the reading test
  // shows.
  const std::vector<std::pair<std::string, Integer>> Cases = {
      {"A,B\r\n1,\"open\r\n2,3\r\n", 2},
      {"A,B\r\n1,\"x\"y\r\n", 2},
      {"A,B\r\n1,2\r\nab\"c,d\r\n", 3},
      {"A,B\r\n1,2,3\r\n", 2},
  };
  TTempDir Dir;
  const String Good = Dir / "good.csv", Bad = Dir / "bad.csv";
  CsvWriteFile(Good, CsvPeople);
  for (const auto& [Text, Line] : Cases) {
    SCOPED_TRACE(Text);
    CsvWriteFile(Bad, Text);
    TKxCSVBase T(nullptr);
    T.DataBaseOpen(Good);
    // Moving off record 1 lets the checks below tell a table that was kept from one that was
    // reopened, which would stand on 1 again.
    T.RecordNext();
    try {
      T.DataBaseOpen(Bad);
      ADD_FAILURE() << "no error";
    } catch (const EKxCSVError& E) {
      EXPECT_NE(E.Message().find("line " + IntToStr(Line)), String::npos) << E.Message();
      EXPECT_NE(E.Message().find(Bad), String::npos) << E.Message();
    }
    EXPECT_EQ(T.GetCSVFileName(), Good);
    EXPECT_EQ(T.Cursor(), 2);
    EXPECT_EQ(CsvValues(&T)[0], "Bob");
    // Restructuring a damaged file leaves it as it was.
    TStringList F;
    F.SetCommaText("A");
    // The table is open on the good file here, so the damaged one is restructured by name alone.
    EXPECT_THROW(T.DataBaseRestructure(Bad, &F), EKxCSVError);
    EXPECT_EQ(CsvFile(Bad), Text);
    // Through the field names: the table stays open on its file.
    TKxCSVBase U(nullptr);
    U.DataBaseOpen(Good);
    // The file is damaged behind the open table. Setting the field names has to read it again,
    // finds the fault and must then leave both the file and the loaded state alone.
    CsvWriteFile(Good, Text);
    EXPECT_THROW(U.SetCSVFieldNames(&F), EKxCSVError);
    EXPECT_EQ(CsvFile(Good), Text);
    EXPECT_EQ(U.GetCSVFileName(), Good);
    EXPECT_EQ(U.Cursor(), 1);
    EXPECT_EQ(U.GetCSVFieldNames()->CommaText(), "Name,City,Member");
    // The next case opens this file again and needs it whole.
    CsvWriteFile(Good, CsvPeople);
  }
}

TEST(CSVTable, FailedWriteKeepsFileAndRecord) {
  TTempDir Dir;
  const String Name = Dir / "w.csv";
  CsvWriteFile(Name, CsvPeople);
  TKxCSVBase T(nullptr);
  T.DataBaseOpen(Name);
  // The file is replaced by a non-empty folder: renaming over it fails for
  // everyone, root included.
  ::unlink(Name.c_str());
  ::mkdir(Name.c_str(), 0755);
  CsvWriteFile(Name + "/keep", "x");
  EXPECT_THROW(T.RecordNew(), EKxCSVError);
  EXPECT_EQ(T.Cursor(), 1) << "the table is back where it was";
  // One header and three records: the record added in memory was taken out again when the write
  // failed.
  EXPECT_EQ(T.LineCount(), 4);
  EXPECT_EQ(CsvValues(&T)[0], "Ada");
  TStringList L;
  L.Add("Name=Eve");
  EXPECT_THROW(T.RecordSet(&L, true), EKxCSVError);
  EXPECT_EQ(CsvValues(&T)[0], "Ada");
  // Moving needs no file, so it still works on the loaded records. It also puts the delete on a
  // middle record, which must come back in its old place.
  T.RecordNext();
  EXPECT_THROW(T.RecordDelete(), EKxCSVError);
  EXPECT_EQ(T.LineCount(), 4);
  EXPECT_EQ(CsvValues(&T)[0], "Bob");
  std::error_code Ec;
  // This overload reports trouble through the error code, so a failed cleanup does not throw out
  // of the test.
  std::filesystem::remove_all(std::string(Name), Ec);
}

TEST(CSVTable, RestructureKeepsValuesByName) {
  TTempDir Dir;
  const String Name = Dir / "s.csv";
  CsvWriteFile(Name, "A,B,C\r\n1,2,3\r\n4,5,6\r\n");
  TKxCSVBase T(nullptr);
  T.SetCSVFileName(Name);
  // Setting the name of an existing file with a header opens it, just as DataBaseOpen does.
  EXPECT_EQ(T.Cursor(), 1);
  TStringList F;
  F.SetCommaText("c,A,D");
  T.SetCSVFieldNames(&F);
  // Old fields are found without regard to case, so c takes the values of C, and the header adopts
  // the new spelling. A moves to second place, B is dropped and the new D is filled with dashes:
  // 1,2,3 becomes 3,1,-.
  EXPECT_EQ(CsvFile(Name), "c,A,D\r\n3,1,-\r\n6,4,-\r\n");
  EXPECT_EQ(T.GetCSVFileName(), Name);
  EXPECT_EQ(T.Cursor(), 1);
  EXPECT_EQ(CsvValues(&T), (std::vector<String>{"3", "1", "-"}));
  // The table's own list given back restructures to the same fields.
  T.SetCSVFieldNames(T.GetCSVFieldNames());
  // Here the argument and the table's own storage are the same list; were it cleared before being
  // read, the fields would be lost.
  EXPECT_EQ(CsvFile(Name), "c,A,D\r\n3,1,-\r\n6,4,-\r\n");
  TStringList None;
  T.SetCSVFieldNames(&None);  // ignored
  // The setter ignores a list without names, but the direct call refuses it with an error, and by
  // then the table is already closed.
  EXPECT_THROW(T.DataBaseRestructure(Name, &None), EKxCSVError);
  EXPECT_EQ(T.Cursor(), -1) << "closed before the error";
  EXPECT_EQ(CsvFile(Name), "c,A,D\r\n3,1,-\r\n6,4,-\r\n");
}

TEST(CSVTable, MissingFilesAreMadeAsCsvAndOpened) {
  TTempDir Dir;
  // Queued answers and the record of shown dialogs outlive a single test, so leftovers are cleared
  // before dialogs are counted.
  ClearDialogAnswers();
  ClearShownDialogs();
  // A name with another extension: the ".csv" file is made and opened.
  TKxCSVBase T(nullptr);
  T.DataBaseOpen(Dir / "data.txt");
  EXPECT_EQ(T.GetCSVFileName(), Dir / "data.csv");
  // The new file has no header yet, so the table knows its file name but is not open.
  EXPECT_EQ(T.Cursor(), -1);
  EXPECT_TRUE(FileExists(Dir / "data.csv"));
  // An existing ".csv" file of that name is opened, not replaced.
  CsvWriteFile(Dir / "old.csv", CsvPeople);
  T.DataBaseOpen(Dir / "old");
  EXPECT_EQ(T.Cursor(), 1);
  EXPECT_EQ(CsvFile(Dir / "old.csv"), CsvPeople);
  // Setting the name creates the file and leaves the table closed.
  TKxCSVBase U(nullptr);
  U.SetCSVFileName(Dir / "fresh");
  EXPECT_EQ(U.GetCSVFileName(), Dir / "fresh.csv");
  EXPECT_EQ(U.Cursor(), -1);
  TStringList F;
  F.SetCommaText("X,Y");
  // With no header to restructure, the names become the header, and the table opens with no
  // record, hence cursor 0.
  U.SetCSVFieldNames(&F);
  EXPECT_EQ(U.Cursor(), 0);
  EXPECT_EQ(CsvFile(Dir / "fresh.csv"), "X,Y\r\n");
  U.SetCSVFileName("");
  EXPECT_EQ(U.Cursor(), -1);
  EXPECT_EQ(ShownDialogs().size(), 0u);
}

TEST(CSVTable, CreateAsksBeforeReplacing) {
  TTempDir Dir;
  const String Name = Dir / "c.csv";
  CsvWriteFile(Name, CsvPeople);
  TStringList F;
  F.SetCommaText("P,Q");
  TKxCSVBase T(nullptr);
  QueueMessageAnswer(mrNo);
  // The extension is replaced before the check for an existing file, so the question concerns
  // c.csv although c.dat was asked for.
  T.DataBaseCreate(Dir / "c.dat", &F, true, true);
  EXPECT_EQ(CsvFile(Name), CsvPeople);
  QueueMessageAnswer(mrYes);
  T.DataBaseCreate(Dir / "c.dat", &F, true, true);
  EXPECT_EQ(CsvFile(Name), "P,Q\r\n");
  // With both flags false the file is made without a question, and the field list may be null.
  T.DataBaseCreate(Dir / "e.csv", nullptr, false, false);
  EXPECT_EQ(CsvFile(Dir / "e.csv"), "");
  // Both queued answers were used up, which proves that the question was asked each time.
  EXPECT_EQ(PendingDialogAnswers(), 0);
}

TEST(CSVTable, HandlerMayFreeTheTable) {
  TTempDir Dir;
  const String Name = Dir / "h.csv";
  CsvWriteFile(Name, CsvPeople);
  auto* T = new TKxCSVBase(nullptr);
  T->DataBaseOpen(Name);
  // The handler is set after the open because opening raises the event too and would free the
  // table too early. The test has no delete of its own for the same reason: the handler is the one
  // that frees it.
  T->OnCursorChanged = [&](TObject* S, TStrings*, Integer) { delete static_cast<TKxCSVBase*>(S); };
  EXPECT_TRUE(T->RecordNext());  // freed inside: nothing is touched after
}

TEST(CSVTable, FieldsComeBackFromAFormFile) {
  TTempDir Dir;
  const String Name = Dir / "f.csv";
  CsvWriteFile(Name, CsvPeople);
  // The form reader creates components by class name, so the classes have to be registered before
  // the form is read back.
  RegisterClasses({TKxCSVBase::StaticClass(), TKxCSVEdit::StaticClass(), TKxCSVComboBox::StaticClass(),
                   TKxCSVCheckBox::StaticClass(), TKxCSVNavigator::StaticClass()});
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* T = new TKxCSVBase(F.get());
    T->SetName("Table");
    T->SetCSVFileName(Name);
    auto* E = new TKxCSVEdit(F.get());
    E->SetName("CityEdit");
    E->SetParent(F.get());
    E->SetCSVDataBase(T);
    E->SetCSVField("City");
    auto* K = new TKxCSVCheckBox(F.get());
    K->SetName("MemberBox");
    K->SetParent(F.get());
    K->SetCSVDataBase(T);
    K->SetCSVField("Member");
    auto* N = new TKxCSVNavigator(F.get());
    N->SetName("Nav");
    N->SetParent(F.get());
    N->SetCSVDataBase(T);
    auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
    auto* T2 = dynamic_cast<TKxCSVBase*>(Copy->FindComponent("Table"));
    ASSERT_NE(T2, nullptr);
    EXPECT_EQ(T2->GetCSVFileName(), Name);
    EXPECT_EQ(T2->GetCSVFieldNames()->CommaText(), "Name,City,Member");
    EXPECT_EQ(T2->Cursor(), 1);
    auto* E2 = dynamic_cast<TKxCSVEdit*>(Copy->FindComponent("CityEdit"));
    ASSERT_NE(E2, nullptr);
    // The link must lead to the table of the copy, not to the original, which is still alive on
    // the first form.
    EXPECT_EQ(E2->GetCSVDataBase(), T2);
    EXPECT_EQ(E2->GetCSVField(), "City");
    auto* N2 = dynamic_cast<TKxCSVNavigator*>(Copy->FindComponent("Nav"));
    ASSERT_NE(N2, nullptr);
    EXPECT_EQ(N2->GetCSVDataBase(), T2);
    EXPECT_EQ(CsvFile(Name), CsvPeople) << "reading the form restructures nothing";
  }
}

// ---------------------------------------------------------------------------
// Bound controls and the navigator
// ---------------------------------------------------------------------------
namespace {

// Adds a table, three bound controls and a navigator to the shown form. The form owns them all, so
// the pointers here are only borrowed and the base TearDown frees everything by deleting the form.
struct CSVControlsTest : brennctl::TBrennFormTest {
  TTempDir Dir;
  String Name;
  TKxCSVBase* T = nullptr;
  TKxCSVEdit* NameEdit = nullptr;
  TKxCSVComboBox* CityBox = nullptr;
  TKxCSVCheckBox* Member = nullptr;
  TKxCSVNavigator* Nav = nullptr;
  void SetUp() override {
    // The base creates the form, which has to exist before anything can be placed on it.
    TBrennFormTest::SetUp();
    ClearDialogAnswers();
    ClearShownDialogs();
    Name = Dir / "people.csv";
    CsvWriteFile(Name, CsvPeople);
    T = new TKxCSVBase(F);
    NameEdit = Add<TKxCSVEdit>(10, 10, 120, 22);
    NameEdit->SetCSVDataBase(T);
    // The lower case is deliberate: the header says Name, so this binding works only if the lookup
    // ignores case.
    NameEdit->SetCSVField("name");
    CityBox = Add<TKxCSVComboBox>(10, 40, 120, 22);
    CityBox->SetCSVDataBase(T);
    CityBox->SetCSVField("City");
    Member = Add<TKxCSVCheckBox>(10, 70, 120, 20);
    Member->SetCSVDataBase(T);
    Member->SetCSVField("Member");
    Nav = Add<TKxCSVNavigator>(10, 100);
    Nav->SetCSVDataBase(T);
    // Opening comes last, when the controls are already bound, so the first record reaches them
    // through the open itself.
    T->DataBaseOpen(Name);
    brennctl::Pump();
  }
  void Press(TKxCSVNavigator::TButtonKind K) {
    TSpeedButton* B = Nav->Button(K);
    Click(B, B->Width() / 2, B->Height() / 2);
  }
};

}  // namespace

TEST_F(CSVControlsTest, NavigatorLayout) {
  EXPECT_EQ(Nav->Height(), 24);
  EXPECT_TRUE(Nav->GetShowHint());
  EXPECT_EQ(Nav->GetText(), "");
  for (Integer K = 0; K < 9; ++K) {
    TSpeedButton* B = Nav->Button(TKxCSVNavigator::TButtonKind(K));
    // Buttons of width 23 sit 24 apart from a margin of 1: the ninth, K = 8, starts at 193 and
    // ends at 216.
    EXPECT_EQ(B->Left(), 1 + 24 * K);
    EXPECT_EQ(B->Top(), 1);
    EXPECT_EQ(B->Width(), 23);
    EXPECT_EQ(B->Height(), 22);
    EXPECT_TRUE(B->GetFlat());
    EXPECT_EQ(B->GetGlyph()->GetWidth(), 16);
    EXPECT_FALSE(B->GetHint().empty());
  }
  Nav->SetBounds(Nav->Left(), Nav->Top(), 100, 40);
  brennctl::Pump();
  // 100 is too narrow for the nine buttons and is raised to 221, while the 300 below is accepted.
  // The height is fixed in both directions: 40 and 10 both become 24.
  EXPECT_EQ(Nav->Width(), 221);
  EXPECT_EQ(Nav->Height(), 24);
  Nav->SetBounds(Nav->Left(), Nav->Top(), 300, 10);
  brennctl::Pump();
  EXPECT_EQ(Nav->Width(), 300);
  EXPECT_EQ(Nav->Height(), 24);
}

TEST_F(CSVControlsTest, EditThroughControlsAndNavigatorThenReload) {
  EXPECT_EQ(NameEdit->GetText(), "Ada") << "the field is found without regard to case";
  EXPECT_EQ(CityBox->GetText(), "Paris");
  EXPECT_TRUE(Member->GetChecked());
  Press(TKxCSVNavigator::nbNext);
  EXPECT_EQ(NameEdit->GetText(), "Bob");
  EXPECT_FALSE(Member->GetChecked());
  // Edit the record and post it.
  NameEdit->SetText("Bobby Tables");
  CityBox->SetText("Rome, Italy");
  // The click lands on the box near the left edge and turns Bob's False into True. Like the texts
  // above, the change stays in the control until the post.
  Click(Member, 6, Member->Height() / 2);
  EXPECT_TRUE(Member->GetChecked());
  Press(TKxCSVNavigator::nbPost);
  // A new record, edited, posted.
  Press(TKxCSVNavigator::nbAdd);
  EXPECT_EQ(NameEdit->GetText(), "-");
  // The dash of a new record is not True, so the box shows it as clear; the post below then writes
  // False.
  EXPECT_FALSE(Member->GetChecked());
  NameEdit->SetText("Dee");
  CityBox->SetText("Köln");
  Press(TKxCSVNavigator::nbPost);
  // Find, delete.
  QueueInputAnswer("oslo");
  // The new record is the last one and a search only looks after the current record, so without
  // going back to the first Oslo would not be found.
  Press(TKxCSVNavigator::nbFirst);
  Press(TKxCSVNavigator::nbFind);
  EXPECT_EQ(NameEdit->GetText(), "Cy");
  Press(TKxCSVNavigator::nbDelete);
  // Cy was record 3 of 4, so Dee moves up into the cursor's place.
  EXPECT_EQ(NameEdit->GetText(), "Dee");
  Press(TKxCSVNavigator::nbPrevious);
  EXPECT_EQ(NameEdit->GetText(), "Bobby Tables");
  Press(TKxCSVNavigator::nbLast);
  EXPECT_EQ(CityBox->GetText(), "Köln");
  // An unsaved edit goes when the record is shown again.
  NameEdit->SetText("scratch");
  Press(TKxCSVNavigator::nbRefresh);
  EXPECT_EQ(NameEdit->GetText(), "Dee");
  EXPECT_EQ(PendingDialogAnswers(), 0);

  EXPECT_EQ(CsvFile(Name),
            "Name,City,Member\r\nAda,Paris,True\r\n\"Bobby Tables\",\"Rome, Italy\",True\r\nDee,Köln,False\r\n");
  TKxCSVBase Back(nullptr);
  Back.DataBaseOpen(Name);
  Back.RecordNext();
  EXPECT_EQ(CsvValues(&Back), (std::vector<String>{"Bobby Tables", "Rome, Italy", "True"}));
}

TEST_F(CSVControlsTest, ControlsOutsideTheTableOrItsOwner) {
  // A field the table lacks: the edit keeps its text.
  auto* Stray = Add<TKxCSVEdit>(200, 10, 100, 22);
  Stray->SetText("mine");
  Stray->SetCSVDataBase(T);
  Stray->SetCSVField("Phone");
  // An edit on another form: neither filled nor posted.
  std::unique_ptr<TForm> Other(CreateNewForm<TForm>(nullptr));
  auto* Far = new TKxCSVEdit(Other.get());
  Far->SetParent(Other.get());
  Far->SetText("far");
  Far->SetCSVDataBase(T);
  Far->SetCSVField("Name");
  // The table is now on Bob. If the post below took in the edit on the other form, Bob's name
  // would become "far" and the file would change.
  Press(TKxCSVNavigator::nbNext);
  EXPECT_EQ(Stray->GetText(), "mine");
  EXPECT_EQ(Far->GetText(), "far");
  Press(TKxCSVNavigator::nbPost);
  EXPECT_EQ(CsvFile(Name), CsvPeople);
  // Closed: the edits show their field names in brackets, the box is clear.
  T->DataBaseClose();
  EXPECT_EQ(NameEdit->GetText(), "[name]");
  EXPECT_EQ(CityBox->GetText(), "[City]");
  EXPECT_FALSE(Member->GetChecked());
  EXPECT_EQ(Stray->GetText(), "mine");
  // Freeing the table clears every bound control, the one on the other
  // form included, and the navigator; its buttons then do nothing.
  delete T;
  // A freed component leaves its owner, so the form will not free the table a second time; the
  // fixture's pointer is cleared to match.
  T = nullptr;
  for (auto* E : {NameEdit, Stray, Far}) {
    EXPECT_EQ(E->GetCSVDataBase(), nullptr);
    EXPECT_EQ(E->GetCSVField(), "");
  }
  EXPECT_EQ(Member->GetCSVDataBase(), nullptr);
  EXPECT_EQ(CityBox->GetCSVField(), "");
  EXPECT_EQ(Nav->GetCSVDataBase(), nullptr);
  Press(TKxCSVNavigator::nbNext);
  Press(TKxCSVNavigator::nbFind);
  // Without a table the find button does not even ask for a search text.
  EXPECT_EQ(ShownDialogs().size(), 0u);
}

TEST_F(CSVControlsTest, HeaderOnlyFileShowsFieldNames) {
  TCsvEvents E;
  E.Bind(T);
  CsvWriteFile(Dir / "empty.csv", "Name,City,Member\r\n");
  T->DataBaseOpen(Dir / "empty.csv");
  EXPECT_EQ(E.Count, 0);
  // The controls are brought up to date although no event was raised, so they do not depend on
  // OnCursorChanged.
  EXPECT_EQ(NameEdit->GetText(), "[name]");
  EXPECT_EQ(CityBox->GetText(), "[City]");
  EXPECT_FALSE(Member->GetChecked());
  // The navigator's post and delete have no record to act on.
  Press(TKxCSVNavigator::nbPost);
  Press(TKxCSVNavigator::nbDelete);
  EXPECT_EQ(CsvFile(Dir / "empty.csv"), "Name,City,Member\r\n");
  // A name added to the list by hand is no field of the file.
  T->GetCSVFieldNames()->Add("Phone");
  auto* Phone = Add<TKxCSVEdit>(200, 10, 100, 22);
  Phone->SetText("kept");
  Phone->SetCSVDataBase(T);
  Phone->SetCSVField("Phone");
  // The text would read "[Phone]" if the table took the altered list for the fields of its file.
  EXPECT_EQ(Phone->GetText(), "kept");
}

TEST_F(CSVControlsTest, HandlerFreesTheFormDuringAPress) {
  T->OnCursorChanged = [this](TObject*, TStrings*, Integer) {
    // The form owns the table whose handler is running, so F is cleared before the delete rather
    // than after it. TearDown then deletes a null pointer, which does nothing.
    TForm* Gone = F;
    F = nullptr;
    delete Gone;
  };
  // The press passes through button, navigator and table, and all three are gone when the handler
  // returns, so none of them may touch its own members on the way out.
  TSpeedButton* B = Nav->Button(TKxCSVNavigator::nbNext);
  const TPoint P = At(B, 5, 5);
  AdvanceTickCount(2000);
  SimulateClick(P);
  brennctl::Pump();
  EXPECT_EQ(F, nullptr);
  EXPECT_EQ(CsvFile(Name), CsvPeople);
}

TEST_F(CSVControlsTest, CancelledFindStaysPut) {
  QueueCancelAnswer(TDialogKind::Input);
  Press(TKxCSVNavigator::nbFind);
  EXPECT_EQ(T->Cursor(), 1);
  QueueInputAnswer("");
  Press(TKxCSVNavigator::nbFind);
  EXPECT_EQ(T->Cursor(), 1);
  // Both answers were used, so the dialog did open twice and the cursor stayed put because of the
  // answers, not because the button did nothing.
  EXPECT_EQ(PendingDialogAnswers(), 0);
}
