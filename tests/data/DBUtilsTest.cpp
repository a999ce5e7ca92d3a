// The dataset routines: the record locator and its factory hook, the sorted
// search, field layouts in an application storage, record copying, the
// confirmation and validation helpers and the SQL condition builders, with a
// table of hostile values that must never escape their literal.
#include <cmath>
#include <memory>

#include "DataTestSupport.h"
#include "DateUtils.h"
#include "KxAppIniStorage.h"
#include "KxCsvData.h"
#include "KxDBUtils.h"
#include "KxMemoryDataset.h"
#include "KxSysUtils.h"
#include "SysUtils.h"
#include "Units.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Numbers the records from 1 in list order, so a test can name a record by its place: {"a", "b"}
// becomes (1, a) and (2, b). The dataset comes back open and on its first record; an empty list
// gives an open dataset without records.
std::unique_ptr<TKxMemoryData> MakeNames(const std::vector<String>& Names, TComponent* Owner = nullptr) {
  auto T = std::make_unique<TKxMemoryData>(Owner);
  T->FieldDefs()->Add("ID", ftInteger);
  T->FieldDefs()->Add("Name", ftString, 20);
  T->Open();
  Integer Id = 0;
  for (const String& N : Names) T->AppendRecord({++Id, N});
  T->First();
  return T;
}

String Name(TDataSet* D) { return D->FieldByName("Name")->AsString(); }

// Records which strategy ran; refuses non-string fields when asked to.
class TSpyLocate : public TKxLocateObject {
 public:
  // Holds the hook names in the order they ran. Binding a dataset already adds "active", so the
  // tests clear the list between SetDataSet and the search they look at.
  std::vector<String> Calls;
  bool KeyFirst = false;
  bool Refuse = false;

 protected:
  // The base class is not called, so an integer field passes unless Refuse is set. The entry is
  // made before the throw, so a refused search still shows "check".
  void CheckFieldType(TField* Field) override {
    Calls.push_back("check");
    if (Refuse) throw EDatabaseError("refused");
  }
  void ActiveChanged() override { Calls.push_back("active"); }
  bool UseKey() override { return KeyFirst; }
  // Reports no match without touching the cursor. A search for a value that does exist can then
  // succeed only if the locator falls back on another strategy.
  bool LocateKey() override {
    Calls.push_back("key");
    return false;
  }
  // Logs and then runs the real filter search, so the tests can check both the chosen strategy and
  // the record it lands on.
  bool LocateFilter() override {
    Calls.push_back("filter");
    return TKxLocateObject::LocateFilter();
  }
  bool LocateFull() override {
    Calls.push_back("full");
    return TKxLocateObject::LocateFull();
  }
};

// Opens M with the fields ID and Name and a calculated text field named
// CalcName whose value Calc gives.
void OpenWithCalculatedText(TKxMemoryData& M, const String& CalcName, String (*Calc)(TDataSet*)) {
  // The ID and Name fields are created by hand before Open, because the calculated field has to
  // stand beside them as a field object of its own; it has no entry in FieldDefs.
  M.FieldDefs()->Add("ID", ftInteger);
  M.FieldDefs()->Add("Name", ftString, 20);
  for (Integer I = 0; I < M.FieldDefs()->Count(); ++I) M.FieldDefs()->GetItem(I)->CreateField(&M);
  auto* F = new TStringField(&M);
  F->SetFieldName(CalcName);
  F->SetSize(20);
  F->SetFieldKind(fkCalculated);
  F->SetDataSet(&M);
  // CalcName and Calc are captured by value, as the handler runs long after this function has
  // returned. Calc is a plain function pointer, so a lambda passed for it cannot capture anything.
  M.OnCalcFields = [CalcName, Calc](TDataSet* D) { D->FieldByName(CalcName)->SetValue(Calc(D)); };
  M.Open();
}

}  // namespace

// ---------------------------------------------------------------------------
// Locator
// ---------------------------------------------------------------------------
TEST(DBUtilsLocate, CurrentRecordPrefixAndCaseRules) {
  // The order matters: two names start with "alp" when case is ignored, records 1 and 4, but only
  // record 4 does when case counts.
  auto T = MakeNames({"Alpha", "beta", "Gamma", "alpine"});
  TSpyLocate L;
  L.SetDataSet(T.get());
  L.Calls.clear();
  T->Next();  // beta
  // The two flags are whole-text match and case sensitivity, in that order. Here "BE" is a prefix
  // without case, which the current "beta" already meets.
  EXPECT_TRUE(L.Locate("Name", "BE", false, false));
  EXPECT_EQ(L.Calls, std::vector<String>{}) << "a matching current record runs no strategy";
  EXPECT_EQ(Name(T.get()), "beta");
  EXPECT_TRUE(L.Locate("Name", "", false, true)) << "an empty prefix matches any record";
  EXPECT_EQ(Name(T.get()), "beta");

  // The cursor stands on beta, which does not match, so a strategy has to run. Alpha and alpine
  // both qualify.
  EXPECT_TRUE(L.Locate("Name", "alp", false, false));
  EXPECT_EQ(Name(T.get()), "Alpha") << "the first record from the top";
  EXPECT_EQ(L.Calls, std::vector<String>{"filter"});
  // With case the current Alpha no longer matches "alp", so the search moves on to record 4 and
  // does not stay where it is.
  EXPECT_TRUE(L.Locate("Name", "alp", false, true));
  EXPECT_EQ(Name(T.get()), "alpine");

  T->First();
  T->Next();  // beta
  // Only the first letter's case differs from "Gamma". The cursor was put on beta so that a return
  // to the start can be told from a stop on the first or last record.
  EXPECT_FALSE(L.Locate("Name", "gamma", true, true));
  EXPECT_EQ(Name(T.get()), "beta") << "no match goes back to the starting record";
  EXPECT_FALSE(L.Locate("Name", "Gam", true, false)) << "an exact match needs the whole text";
  EXPECT_TRUE(L.Locate("Name", "gamma", true, false));
  EXPECT_EQ(Name(T.get()), "Gamma");

  // The per-call state is gone afterwards, and controls are enabled again.
  EXPECT_EQ(L.SearchField(), nullptr);
  EXPECT_EQ(L.SearchValue(), "");
  EXPECT_FALSE(T->ControlsDisabled());
  // An unknown field raises an exception where a missing value just gives false. The check after
  // it makes sure the exception leaves no disabled controls behind.
  EXPECT_THROW(L.Locate("Nope", "x", true, true), EDatabaseError);
  EXPECT_FALSE(T->ControlsDisabled());

  // Without a dataset the search answers false and raises nothing, even though the field name
  // cannot be resolved.
  TKxLocateObject Unbound;
  EXPECT_FALSE(Unbound.Locate("Name", "x", true, true));
}

TEST(DBUtilsLocate, StrategyChoiceAndFieldTypeCheck) {
  TKxMemoryData M(nullptr);
  OpenWithCalculatedText(M, "Upper", [](TDataSet* D) { return UpperCase(D->FieldByName("Name")->AsString()); });
  for (auto [Id, N] : std::vector<std::pair<Integer, String>>{{1, "one"}, {2, "two"}, {3, "three"}})
    M.AppendRecord({Id, N});
  M.First();

  TSpyLocate L;
  L.SetDataSet(&M);
  L.Calls.clear();
  // The current record shows "ONE", so the scan has to move. Only "THREE" starts with "TH".
  EXPECT_TRUE(L.Locate("Upper", "TH", false, true));
  EXPECT_EQ(L.Calls, std::vector<String>{"full"}) << "a calculated field is scanned, not filtered";
  EXPECT_EQ(M.FieldByName("ID")->AsInteger(), 3);
  // Steps back to record 2, so that a failed scan that stayed on the last record would be noticed.
  M.Prior();
  EXPECT_FALSE(L.Locate("Upper", "ZZ", false, true));
  EXPECT_EQ(M.FieldByName("ID")->AsInteger(), 2) << "a failed scan returns from the end of the data";
  M.Next();

  L.Calls.clear();
  // "two" exists in record 2 and the cursor is on record 3. The false result therefore shows that
  // a failed key search is final and neither filter nor scan follows.
  L.KeyFirst = true;
  EXPECT_FALSE(L.Locate("Name", "two", true, true));
  EXPECT_EQ(L.Calls, std::vector<String>{"key"}) << "only the key strategy runs when the locator uses keys";
  EXPECT_EQ(M.FieldByName("ID")->AsInteger(), 3);
  L.KeyFirst = false;

  // A non-string field is compared as text, case-sensitive, after the check.
  L.Calls.clear();
  // ID is an integer, so the type check comes first, then the filter compares its text "2". The
  // string fields above never reach that check.
  EXPECT_TRUE(L.Locate("ID", "2", true, false));
  EXPECT_EQ(L.Calls, (std::vector<String>{"check", "filter"}));
  EXPECT_EQ(Name(&M), "two");
  // Locate turns the exception thrown by CheckFieldType into a false result. The filter does not
  // run and the cursor stays on record 2.
  L.Refuse = true;
  L.Calls.clear();
  EXPECT_FALSE(L.Locate("ID", "1", true, false));
  EXPECT_EQ(L.Calls, std::vector<String>{"check"});
  EXPECT_EQ(Name(&M), "two");
  EXPECT_EQ(L.SearchField(), nullptr) << "a refused field leaves no state behind";
  EXPECT_FALSE(M.ControlsDisabled());
}

// The scan of a calculated field compares texts as the dataset's own Locate
// does: bytes with case, folded letters (also beyond ASCII) without.
TEST(DBUtilsLocate, FullScanComparesTextsWithAndWithoutCase) {
  TKxMemoryData M(nullptr);
  OpenWithCalculatedText(M, "Shown", [](TDataSet* D) { return D->FieldByName("Name")->AsString(); });
  Integer Id = 0;
  // The escapes are the UTF-8 bytes of a small and a capital e with acute accent. IDs run from 1
  // to 6, so those two words are records 2 and 3, and the Found column refers to these numbers.
  for (const char* N : {"Zeta", "\xC3\xA9lan", "\xC3\x89lan", "Alpha", "alphabet", "Kx"}) M.AppendRecord({++Id, String(N)});
  const struct {
    String Key;
    bool Exact, Case;
    Integer Found;  // 0: none
  } Cases[] = {
      {"\xC3\x89LAN", true, false, 2}, {"\xC3\x89lan", true, true, 3}, {"\xC3\xA9lan", true, true, 2},
      {"ALPHA", true, false, 4},       {"alpha", true, true, 0},         {"alpha", false, true, 5},
      {"ALPHAB", false, false, 5},     {"\xC3\x89", false, false, 2},    {"kx", true, false, 6},
      {"kx", true, true, 0},           {"Alphabets", false, false, 0},   {"elan", true, false, 0},
  };
  TKxLocateObject L;
  L.SetDataSet(&M);
  // Some rows traced: the accented word in capitals folds to match record 2 first, while the
  // exact-case key passes it and finds 3. "ALPHAB" as a prefix skips Alpha, which is too short,
  // and finds 5. "elan" finds nothing, because folding changes case but keeps accents.
  for (const auto& C : Cases) {
    // Each row starts on Zeta, which none of the keys matches, so no row can pass merely because
    // the current record already fits.
    M.First();
    const bool Found = L.Locate("Shown", C.Key, C.Exact, C.Case);
    EXPECT_EQ(Found ? M.FieldByName("ID")->AsInteger() : 0, C.Found) << C.Key << " " << C.Exact << C.Case;
  }
}

namespace {
// Hands over a new object that the caller must delete; the tests put the result of CreateLocate
// into a unique_ptr for that reason.
TKxLocateObject* MakeSpy() { return new TSpyLocate; }
// Stands for a package that brings its own locator while it is loaded.
void InstallSpyFactory() { CreateLocateObject = &MakeSpy; }
void RemoveSpyFactory() { CreateLocateObject = nullptr; }
}  // namespace

// Ties the two functions to a unit that can be loaded as part of a package: loading it sets the
// hook and unloading it clears the hook. The second argument names the unit this one builds on.
VCL_UNIT(DBUtilsTestLocatorPackage, "KxDBUtils", InstallSpyFactory, RemoveSpyFactory)

TEST(DBUtilsLocate, FactoryHookLivesAsLongAsItsPackage) {
  auto T = MakeNames({"a"});
  std::unique_ptr<TKxLocateObject> Plain(CreateLocate(T.get()));
  EXPECT_EQ(dynamic_cast<TSpyLocate*>(Plain.get()), nullptr);
  EXPECT_EQ(Plain->DataSet(), T.get());

  InitializePackage("DBUtilsTestTools", {"DBUtilsTestLocatorPackage"});
  std::unique_ptr<TKxLocateObject> FromHook(CreateLocate(T.get()));
  auto* Spy = dynamic_cast<TSpyLocate*>(FromHook.get());
  ASSERT_NE(Spy, nullptr);
  // CreateLocate binds the dataset itself, so ActiveChanged has run once before the caller gets
  // the object.
  EXPECT_EQ(Spy->Calls, std::vector<String>{"active"}) << "binding announces the change first";
  EXPECT_EQ(Spy->DataSet(), T.get());
  // A null dataset still yields a locator, just one that is bound to nothing.
  std::unique_ptr<TKxLocateObject> Unbound(CreateLocate(nullptr));
  EXPECT_EQ(Unbound->DataSet(), nullptr);
  FinalizePackage("DBUtilsTestTools");
  EXPECT_EQ(CreateLocateObject, nullptr);
  std::unique_ptr<TKxLocateObject> After(CreateLocate(T.get()));
  EXPECT_EQ(dynamic_cast<TSpyLocate*>(After.get()), nullptr);

  // A package that forgets to reset the hook cannot outlive the data unit.
  InitializeUnit("KxDBUtils");
  // Sets the hook directly, with no remover registered for it, so only the finalization of
  // KxDBUtils can clear it.
  CreateLocateObject = &MakeSpy;
  FinalizeUnit("KxDBUtils");
  EXPECT_EQ(CreateLocateObject, nullptr);
}

TEST(DBUtilsLocate, LocateThroughEdgeCases) {
  auto T = MakeNames({"a", "b", "c"});
  T->Next();
  // With no field to compare, the value 1 plays no part. The same call on an empty dataset, at the
  // end of this test, is false because there is no current record to pass.
  EXPECT_TRUE(DataSetLocateThrough(T.get(), "", 1, {})) << "no fields: the current record passes";
  EXPECT_EQ(Name(T.get()), "b");
  EXPECT_THROW(DataSetLocateThrough(T.get(), "ID;Name", VarArrayOf({2}), {}), Exception)
      << "fewer values than fields";
  EXPECT_THROW(DataSetLocateThrough(T.get(), "Nope", 1, {}), EDatabaseError);
  // No name is null, so nothing matches and the cursor must still be on b.
  EXPECT_FALSE(DataSetLocateThrough(T.get(), "Name", Null(), {}));
  EXPECT_EQ(Name(T.get()), "b");
  auto Empty = MakeNames({});
  EXPECT_FALSE(DataSetLocateThrough(Empty.get(), "", 1, {}));
}

// ---------------------------------------------------------------------------
// Sorted search
// ---------------------------------------------------------------------------
TEST(DBUtilsSortedSearch, FindsTheFirstRecordStartingWithTheValue) {
  // The search halves the range, so the records must already be sorted. This list is in order when
  // case is ignored; by bytes "Bc" would come before "abc".
  auto T = MakeNames({"Ab", "abc", "Bc"});
  struct TCase {
    const char* Value;
    bool IgnoreCase;
    bool Found;
    const char* Lands;
  };
  const TCase Cases[] = {
      {"AB", true, true, "Ab"},  {"ABC", true, true, "abc"}, {"b", true, true, "Bc"}, {"", true, true, "Ab"},
      {"Bd", true, false, "abc"}, {"ab", false, true, "abc"}, {"AC", false, false, "abc"}, {"Z", true, false, "abc"},
  };
  // Some rows traced: "AB" without case fits Ab and abc and lands on the first. "ab" with case
  // passes Ab and takes abc. An empty value fits every record, so it lands on the top one. "Bd"
  // sorts after Bc and finds nothing.
  for (const TCase& C : Cases) {
    T->First();
    T->Next();  // abc: where a failed search must leave the cursor
    EXPECT_EQ(DataSetSortedSearch(T.get(), C.Value, "Name", C.IgnoreCase), C.Found) << C.Value;
    EXPECT_EQ(Name(T.get()), C.Lands) << C.Value;
  }

  // Runs of equal prefixes: the first of the run, wherever the halving lands.
  std::vector<String> Many;
  // Integer division gives runs of seven equal names: records 1 to 7 hold k000, records 8 to 14
  // hold k001. The last run, k028, has only the four records 197 to 200.
  for (Integer I = 0; I < 200; ++I) Many.push_back(Format("k%.3d", {I / 7}));
  auto Big = MakeNames(Many);
  for (Integer K : {0, 5, 13, 28}) {
    const String Key = Format("k%.3d", {K});
    ASSERT_TRUE(DataSetSortedSearch(Big.get(), Key, "Name", false)) << Key;
    // Key K starts after K full runs and RecNo counts from 1, so k005 must be found at 5 * 7 + 1 =
    // 36, not at another record of its run.
    EXPECT_EQ(Big->RecNo(), K * 7 + 1) << Key;
  }
  // Sorts after each stored name, as it extends the last one, k028. The search runs off the end of
  // the data and must report no match.
  EXPECT_FALSE(DataSetSortedSearch(Big.get(), "k0285", "Name", false));
}

TEST(DBUtilsSortedSearch, MissingEmptyAndWrongType) {
  auto Empty = MakeNames({});
  EXPECT_FALSE(DataSetSortedSearch(Empty.get(), "a", "Name", true));
  EXPECT_FALSE(DataSetSortedSearch(Empty.get(), "", "Name", true)) << "no record starts with anything";
  auto T = MakeNames({"a"});
  // A null dataset or an unknown field name gives false, while a field of the wrong type raises an
  // error that names the field.
  EXPECT_FALSE(DataSetSortedSearch(nullptr, "a", "Name", true));
  EXPECT_FALSE(DataSetSortedSearch(T.get(), "a", "Nope", true));
  try {
    DataSetSortedSearch(T.get(), "1", "ID", true);
    FAIL() << "an integer field is refused";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message().find("ID"), String::npos) << E.Message();
  }
  EXPECT_FALSE(T->ControlsDisabled());
}

// ---------------------------------------------------------------------------
// Field layouts
// ---------------------------------------------------------------------------
class DBUtilsLayout : public ::testing::Test {
 protected:
  // The names given to the form and the dataset are part of the test: the storage section comes
  // from the form's name and each key starts with the dataset's name.
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetName("MainForm");
    Orders = new TKxMemoryData(Form.get());
    Orders->SetName("Orders");
    Orders->FieldDefs()->Add("ID", ftInteger);
    Orders->FieldDefs()->Add("Name", ftString, 40);
    Orders->FieldDefs()->Add("Price", ftFloat);
    Orders->Open();
    Orders->FieldByName("ID")->SetDisplayWidth(10);
    Orders->FieldByName("Name")->SetDisplayWidth(30);
    Orders->FieldByName("Name")->SetVisible(false);
    Orders->FieldByName("Price")->SetDisplayWidth(12);
  }
  std::vector<String> Order() {
    std::vector<String> V;
    for (TField* F : *Orders->Fields()) V.push_back(F->FieldName());
    return V;
  }
  // Owns Orders as a component, so the raw pointer below is never deleted by hand and is valid
  // only while the form lives.
  std::unique_ptr<TForm> Form;
  TKxMemoryData* Orders = nullptr;
  // GoogleTest builds a new fixture for each test, so no layout carries over from one test to the
  // next.
  TKxAppIniFileStorage Storage{nullptr};
};

TEST_F(DBUtilsLayout, SavedUnderTheFormSectionAndRestored) {
  EXPECT_EQ(DataSetSectionName(Orders), "MainForm");
  SaveFields(Orders, &Storage, "Layouts");
  // The key is the dataset name followed directly by the field name, and the text is index,
  // display width and visibility. ID is at 0, ten wide and visible, hence "0,10,1".
  EXPECT_EQ(Storage.ReadString("Layouts\\MainForm\\OrdersID"), "0,10,1");
  EXPECT_EQ(Storage.ReadString("Layouts\\MainForm\\OrdersName"), "1,30,0");

  // Moving Price to the front shifts ID to 1 and Name to 2, so the restore has to put all three
  // fields back in place.
  Orders->FieldByName("Price")->SetIndex(0);
  Orders->FieldByName("ID")->SetDisplayWidth(3);
  Orders->FieldByName("Name")->SetVisible(true);
  // The false leaves visibility out: Name was saved as hidden but stays visible until the second
  // restore asks for it.
  RestoreFields(Orders, &Storage, "Layouts", false);
  EXPECT_EQ(Order(), (std::vector<String>{"ID", "Name", "Price"}));
  EXPECT_EQ(Orders->FieldByName("ID")->DisplayWidth(), 10);
  EXPECT_TRUE(Orders->FieldByName("Name")->Visible()) << "visibility only when asked for";
  RestoreFields(Orders, &Storage, "Layouts", true);
  EXPECT_FALSE(Orders->FieldByName("Name")->Visible());

  // A dataset that no form owns keeps its layout under its own name.
  TKxMemoryData Loose(nullptr);
  Loose.SetName("Loose");
  EXPECT_EQ(DataSetSectionName(&Loose), "Loose");
}

TEST_F(DBUtilsLayout, PartialAndBrokenStoredTexts) {
  // Brings back ID, Name, Price from whatever order the last row left and empties the storage. The
  // widths of ID and Name need no reset, since each row stores them again.
  auto Reset = [&] {
    Orders->FieldByName("Price")->SetIndex(2);
    Orders->FieldByName("Name")->SetIndex(1);
    Orders->FieldByName("ID")->SetIndex(0);
    Orders->FieldByName("Price")->SetDisplayWidth(12);
    Storage.DeleteSubTree("");
  };
  struct TCase {
    const char* Text;
    std::vector<String> Order;
    Integer Width;
  };
  // ID and Name hold "1,10,1" and "2,30,0"; the Price text varies. A
  // position nobody claims is left alone, so a Price without a usable index
  // keeps 2 but comes second once ID and Name have moved.
  const TCase Cases[] = {
      {"0", {"Price", "ID", "Name"}, 12},      {"0,,", {"Price", "ID", "Name"}, 12},
      {"0 , 20", {"Price", "ID", "Name"}, 20}, {"x,7,z", {"ID", "Price", "Name"}, 7},
      {"99,8", {"ID", "Price", "Name"}, 8},    {"", {"ID", "Price", "Name"}, 12},
  };
  // For "x,7,z" the index cannot be read, so Price claims no place but takes the width 7 and stays
  // visible. ID going to 1 gives Name, ID, Price, then Name going to 2 gives ID, Price, Name.
  // "99,8" ends the same way, as 99 is out of range.
  for (const TCase& C : Cases) {
    Reset();
    Storage.WriteString("P\\OrdersID", "1,10,1");
    Storage.WriteString("P\\OrdersName", "2,30,0");
    // The row with an empty text stands for a missing key, not for a stored empty string; Price
    // then keeps its width of 12.
    if (*C.Text) Storage.WriteString("P\\OrdersPrice", C.Text);
    // Unlike RestoreFields, this takes the section as given and adds no form name, so the keys sit
    // directly under P.
    InternalRestoreFields(Orders, &Storage, "P", true);
    EXPECT_EQ(Order(), C.Order) << C.Text;
    EXPECT_EQ(Orders->FieldByName("Price")->DisplayWidth(), C.Width) << C.Text;
    EXPECT_FALSE(Orders->FieldByName("Name")->Visible()) << C.Text;
    EXPECT_TRUE(Orders->FieldByName("Price")->Visible()) << C.Text;
  }

  // Two fields claiming one position: the first in field order moves.
  Reset();
  Storage.WriteString("P\\OrdersID", "2");
  Storage.WriteString("P\\OrdersName", "0");
  Storage.WriteString("P\\OrdersPrice", "0");
  // Name comes before Price in field order, so it takes position 0 and gives Name, ID, Price. ID
  // then goes to 2, which leaves Name, Price, ID.
  InternalRestoreFields(Orders, &Storage, "P", true);
  EXPECT_EQ(Order(), (std::vector<String>{"Name", "Price", "ID"}));
}

// ---------------------------------------------------------------------------
// Record copying, confirmations and checks
// ---------------------------------------------------------------------------
TEST(DBUtilsRecords, AssignRecordByNameAndByPosition) {
  TKxMemoryData Src(nullptr), Dst(nullptr);
  Src.FieldDefs()->Add("A", ftString, 10);
  Src.FieldDefs()->Add("B", ftInteger);
  Src.FieldDefs()->Add("Id", ftInteger);
  Src.Open();
  Src.AppendRecord({"x", 7, 99});
  Dst.FieldDefs()->Add("A", ftString, 10);
  // The auto-increment field stands second here but third in the source, as an ordinary integer.
  // Copying by name and by position therefore pair different fields, and both modes must skip it.
  Dst.FieldDefs()->Add("Id", ftAutoInc);
  Dst.FieldDefs()->Add("B", ftInteger);
  Dst.FieldDefs()->Add("C", ftString, 10);
  Dst.Open();

  // Dst is open but only browsing. The copy does not start an edit itself, so the caller has to
  // call Edit or Append first.
  EXPECT_THROW(AssignRecord(&Src, &Dst, true), EDatabaseError) << "the destination must be editing";
  Dst.Append();
  AssignRecord(&Src, &Dst, true);
  EXPECT_EQ(Dst.FieldByName("A")->AsString(), "x");
  EXPECT_EQ(Dst.FieldByName("B")->AsInteger(), 7);
  EXPECT_NE(Dst.FieldByName("Id")->AsInteger(), 99) << "auto-increment fields keep their own value";
  EXPECT_TRUE(Dst.FieldByName("C")->IsNull());
  EXPECT_EQ(Dst.State(), dsInsert) << "neither posted nor cancelled";
  Dst.Cancel();

  // By definition position: A -> A, B -> Id (skipped), Id -> B.
  Dst.Append();
  // B is third in Dst and so receives the source's third field, Id, with 99. C is fourth and has
  // no partner, as the source defines only three fields.
  AssignRecord(&Src, &Dst, false);
  EXPECT_EQ(Dst.FieldByName("A")->AsString(), "x");
  EXPECT_EQ(Dst.FieldByName("B")->AsInteger(), 99);
  EXPECT_TRUE(Dst.FieldByName("C")->IsNull()) << "past the shorter definition list";
  Dst.Cancel();
}

TEST(DBUtilsRecords, ConfirmationsAskAndActOnTheAnswer) {
  // Queued answers and the record of shown dialogs are shared by the whole program, so leftovers
  // from another test would upset the count below.
  ClearDialogAnswers();
  ClearShownDialogs();
  // The answer has to be queued before the question is asked, since the confirmation takes it
  // while it runs.
  QueueMessageAnswer(mrYes);
  EXPECT_TRUE(ConfirmDelete());
  QueueMessageAnswer(mrNo);
  EXPECT_FALSE(ConfirmDelete());
  ASSERT_EQ(ShownDialogs().size(), 2u);
  EXPECT_EQ(ShownDialogs()[0].Text, SDeleteRecordQuestion);

  auto T = MakeNames({"old"});
  struct TCase {
    TModalResult Answer;
    // The name as read right after the call. For mrCancel, "new" is only the unposted value in a
    // record that is still being edited.
    const char* Stored;
    TDataSetState After;
  };
  // Yes posts the change, No drops it, and Cancel raises EAbort so that the caller's action stops
  // while the edit stays open.
  for (const TCase& C : {TCase{mrYes, "new", dsBrowse}, TCase{mrNo, "old", dsBrowse}, TCase{mrCancel, "new", dsEdit}}) {
    T->Edit();
    T->FieldByName("Name")->SetValue("new");
    QueueMessageAnswer(C.Answer);
    if (C.Answer == mrCancel) {
      EXPECT_THROW(ConfirmDataSetCancel(T.get()), EAbort);
    } else {
      ConfirmDataSetCancel(T.get());
    }
    EXPECT_EQ(T->State(), C.After);
    EXPECT_EQ(Name(T.get()), C.Stored);
    // Puts the record back for the next row: an open edit is cancelled, and a posted "new" is
    // overwritten with "old".
    if (T->State() == dsEdit) T->Cancel();
    if (Name(T.get()) != "old") {
      T->Edit();
      T->FieldByName("Name")->SetValue("old");
      T->Post();
    }
  }
  ClearShownDialogs();
  // Edit alone changes no field, so the call ends the edit without a dialog. The second call finds
  // the dataset browsing and has nothing to do.
  T->Edit();
  ConfirmDataSetCancel(T.get());
  EXPECT_EQ(T->State(), dsBrowse) << "an unchanged record is cancelled without asking";
  ConfirmDataSetCancel(T.get());
  EXPECT_TRUE(ShownDialogs().empty());
  // Each queued answer was used up, so no confirmation in this test skipped its question.
  EXPECT_EQ(PendingDialogAnswers(), 0);
}

TEST(DBUtilsRecords, RequiredFieldsEmptinessAndRefresh) {
  auto T = MakeNames({"a"});
  T->Append();
  T->FieldByName("ID")->SetValue(5);
  CheckRequiredField(T->FieldByName("ID"));
  try {
    // ID holds 5 and passes, so the error must come from Name, whose value is still null in the
    // appended record.
    CheckRequiredFields({T->FieldByName("ID"), T->FieldByName("Name")});
    FAIL() << "a null field is refused";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), Format(SFieldRequired, {"Name"}));
  }
  // A read-only field is let through although it is null, since the user could not fill it in.
  T->FieldByName("Name")->SetReadOnly(true);
  CheckRequiredFields({T->FieldByName("Name")});
  T->Cancel();

  EXPECT_FALSE(IsDataSetEmpty(T.get()));
  auto E = MakeNames({});
  EXPECT_TRUE(IsDataSetEmpty(E.get()));
  // A closed dataset counts as empty and raises no error.
  E->Close();
  EXPECT_TRUE(IsDataSetEmpty(E.get()));

  kxtest::TTempDir Dir;
  const String File = Dir.File("r.csv");
  kxtest::WriteFile(File, "ID,Name\n1,a\n2,b\n3,c\n");
  TKxCsvDataSet Csv(nullptr);
  Csv.SetFileName(File);
  Csv.SetCsvFieldDef("ID:%,Name");
  Csv.Open();
  // Moves to the third record, so the refresh has a position to come back to that is not simply
  // the first one.
  Csv.MoveBy(2);
  kxtest::WriteFile(File, "ID,Name\n1,a\n2,b\n3,C\n");
  RefreshQuery(&Csv);
  EXPECT_EQ(Csv.FieldByName("Name")->AsString(), "C") << "reread, and back on the same record";
  // The file now has one record, so position 3 cannot be restored; the cursor ends on the
  // remaining record.
  kxtest::WriteFile(File, "ID,Name\n1,a\n");
  RefreshQuery(&Csv);
  EXPECT_EQ(Csv.FieldByName("ID")->AsInteger(), 1) << "a position that is gone is no error";
  EXPECT_FALSE(Csv.ControlsDisabled());
}

TEST(DBUtilsSmall, PredicatesAndScriptError) {
  // The character is printed as a number on failure, because line breaks would be unreadable in
  // the message.
  for (Char C : String("\n\r );.,")) EXPECT_TRUE(NameDelimiter(C)) << int(C);
  for (Char C : String("a_:(\t'\"")) EXPECT_FALSE(NameDelimiter(C)) << int(C);
  EXPECT_TRUE(IsLiteral('\''));
  EXPECT_TRUE(IsLiteral('"'));
  EXPECT_FALSE(IsLiteral('`'));
  // The position counts from 1 and is passed by reference. The first call moves it past the
  // semicolon, so the second one goes on with B.
  Integer Pos = 1;
  EXPECT_EQ(ExtractFieldNameEx("A;B", Pos), "A");
  EXPECT_EQ(ExtractFieldNameEx("A;B", Pos), "B");
  try {
    throw EKxScriptError("bad statement", 42, 0);
  } catch (const Exception& E) {
    ASSERT_NE(dynamic_cast<const EKxScriptError*>(&E), nullptr);
    EXPECT_EQ(static_cast<const EKxScriptError&>(E).ErrorPosition(), 42);
    EXPECT_EQ(E.Message(), "bad statement");
    // The clone is made through the base class but must keep its derived type and error position;
    // the caller owns it.
    std::unique_ptr<Exception> Copy(E.Clone());
    EXPECT_EQ(static_cast<EKxScriptError*>(Copy.get())->ErrorPosition(), 42);
  }
  EXPECT_THROW(_DBError("x"), EDatabaseError);
}

// ---------------------------------------------------------------------------
// SQL builders
// ---------------------------------------------------------------------------
namespace {
const TDateTime Jan1 = EncodeDate(2004, 1, 1);
const TDateTime Jan5 = EncodeDate(2004, 1, 5);
}  // namespace

TEST(DBUtilsSQL, DateAndNumericRanges) {
  // Inside the format, single quotes mark literal text. Quoting the slash keeps it a slash where
  // the locale uses another date separator, and the double quotes become part of the SQL text.
  EXPECT_EQ(ServerDateFmt, "'\"'mm'/'dd'/'yyyy'\"'");
  EXPECT_EQ(FormatDateTime(ServerDateFmt, EncodeDate(2004, 12, 31)), "\"12/31/2004\"");
  EXPECT_EQ(DateToSQL(38000.75), "38000");
  // The time part is cut toward zero, so -1.5 gives -1 and not -2.
  EXPECT_EQ(DateToSQL(-1.5), "-1");

  struct TCase {
    String Got, Want;
  };
  const TCase Cases[] = {
      {FormatSQLDateRange(Jan1, Jan5, "D"), "(D < \"01/06/2004\") AND (D > \"12/31/2003\")"},
      {FormatSQLDateRange(Jan1, Jan1, "D"), "D = \"01/01/2004\""},
      {FormatSQLDateRange(NullDate, NullDate, "D"), "0=0"},
      {FormatSQLDateRange(NullDate, Jan5, "D"), "D < \"01/06/2004\""},
      {FormatSQLDateRange(Jan1, NullDate, "D"), "D > \"12/31/2003\""},
      {FormatSQLDateRangeEx(Jan1, Jan1, "D"), "(D < \"01/02/2004\") AND (D >= \"01/01/2004\")"},
      {FormatSQLDateRangeEx(Jan1, NullDate, "D"), "D >= \"01/01/2004\""},
      {FormatSQLDateRangeEx(NullDate, Jan5, "D"), "D < \"01/06/2004\""},
      {FormatSQLDateRangeEx(NullDate, NullDate, "D"), "0=0"},
      {FormatSQLNumericRange("P", 5, 5, 0, 0, false), "P = 5"},
      {FormatSQLNumericRange("P", 0, 10, 0, 0, false), "P < 10"},
      {FormatSQLNumericRange("P", 0, 10, 0, 0, true), "P <= 10"},
      {FormatSQLNumericRange("P", 1.5, 0, 0, 0, true), "P >= 1.5"},
      {FormatSQLNumericRange("P", 2, 10, 0, 0, false), "(P < 10) AND (P > 2)"},
      {FormatSQLNumericRange("P", 0, 0, 0, 0, false), "0=0"},
      {FormatSQLNumericRange("P", -1, -1, -1, -1, false), "0=0"},
  };
  // The plain date range includes both days but is written with strict comparisons, so January 1
  // to 5 becomes before the 6th and after December 31. The Ex form starts with >= on the first day
  // instead. In the numeric range the fourth and fifth arguments are the values that mean no lower
  // and no upper bound: with 0 and 0, the range 0 to 10 gives just P < 10.
  for (const TCase& C : Cases) EXPECT_EQ(C.Got, C.Want);

  // The format is a global that other tests read as well, so it must be put back.
  const String Saved = ServerDateFmt;
  ServerDateFmt = "yyyymmdd";
  EXPECT_EQ(FormatSQLDateRange(Jan1, Jan1, "D"), "D = 20040101") << "the format is read at each call";
  ServerDateFmt = Saved;

  {
    // Numbers keep '.' whatever the locale says.
    TFormatSettings& FS = FormatSettings;
    const Char Sep = FS.DecimalSeparator;
    // With a comma as separator, a locale-dependent conversion would write 1,5, which SQL reads as
    // two items. The separator is global too and is restored below.
    FS.DecimalSeparator = ',';
    EXPECT_EQ(FormatSQLNumericRange("P", 1.5, 1.5, 0, 0, false), "P = 1.5");
    FS.DecimalSeparator = Sep;
  }
  // NaN equals nothing, not even the value that means no bound, so it would otherwise count as a
  // real limit.
  EXPECT_THROW(FormatSQLNumericRange("P", NAN, 0, 0, 0, false), EDatabaseError);
}

TEST(DBUtilsSQL, Conditions) {
  // Written in the current locale's format, the form in which the condition builder reads a date
  // value, so the rows do not depend on the machine's settings.
  const String Day = DateToStr(Jan5);
  struct TCase {
    String Got, Want;
  };
  const TCase Cases[] = {
      {StrMaskSQL(""), ""},
      {StrMaskSQL("ab"), "*ab*"},
      {StrMaskSQL("a*"), "a*"},
      {StrMaskSQL("a?b"), "a?b"},
      {FormatSQLCondition("N", "", "", ftString, false), "0=0"},
      {FormatSQLCondition("N", "<>", "", ftInteger, true), "0=0"},
      {FormatSQLCondition("N", "", "abc", ftString, false), "N LIKE '%abc%'"},
      {FormatSQLCondition("N", "", "abc", ftString, true), "N = 'abc'"},
      {FormatSQLCondition("N", "", "a*c?", ftString, false), "N LIKE 'a%c_'"},
      {FormatSQLCondition("N", "like", "abc", ftString, false), "N like '%abc%'"},
      {FormatSQLCondition("I", "=", "42", ftInteger, false), "I = 42"},
      {FormatSQLCondition("I", "", "-2.5e3", ftFloat, false), "I = -2.5e3"},
      {FormatSQLCondition("I", ">=", " 7 ", ftInteger, true), "I >= 7"},
      {FormatSQLCondition("B", "", "true", ftBoolean, true), "B = TRUE"},
      {FormatSQLCondition("D", "", Day, ftDate, false), "D >= \"01/05/2004\""},
      {FormatSQLCondition("D", "", Day, ftDate, true), "D = \"01/05/2004\""},
      {FormatSQLCondition("D", "<", Day, ftDate, false), "D < \"01/05/2004\""},
      {FormatSQLCondition("T", "", Day, ftDateTime, true), "(T >= \"01/05/2004\") and (T < \"01/06/2004\")"},
      {FormatSQLCondition("T", "<", Day, ftDateTime, true), "(T >= \"01/05/2004\") and (T < \"01/06/2004\")"},
      {FormatSQLCondition("D", "", "no date", ftDate, false), "0=0"},
      {FormatSQLCondition("W", "", "abc", ftWideString, false), "W = 'abc'"},
      // Text that reads as a number stays text in every text type.
      {FormatSQLCondition("W", "", "007", ftWideString, false), "W = '007'"},
      {FormatSQLCondition("C", "", "42", ftFixedChar, true), "C = '42'"},
      {FormatSQLCondition("U", "", "1e3", ftGuid, true), "U = '1e3'"},
      {FormatSQLCondition("M", "<>", "0", ftMemo, true), "M <> '0'"},
      {FormatAnsiSQLCondition("N", "", "50%", ftString, false), "N LIKE '%50/%%' ESCAPE'/'"},
      {FormatAnsiSQLCondition("N", "", "a_b/c", ftString, false), "N LIKE '%a/_b//c%' ESCAPE'/'"},
      {FormatAnsiSQLCondition("N", "", "abc", ftString, false), "N LIKE '%abc%'"},
      {FormatAnsiSQLCondition("N", "", "50%", ftString, true), "N = '50%'"},
      {FormatAnsiSQLCondition("N", "", "", ftString, false), "0=0"},
      {FormatSQLCondition("Orders.Name", "", "x", ftString, true), "Orders.Name = 'x'"},
      {FormatSQLCondition("\"Order Date\"", "", "x", ftString, true), "\"Order Date\" = 'x'"},
  };
  // StrMaskSQL adds stars only where the text has no wildcard of its own, and stars and question
  // marks then become % and _. The ANSI form treats % and _ as plain text: "a_b/c" becomes
  // a/_b//c, and the ESCAPE clause appears only if something was escaped. An exact date-time
  // condition covers the whole day, from the date up to the next one, even with the operator "<".
  for (const TCase& C : Cases) EXPECT_EQ(C.Got, C.Want);
}

namespace {
// True when S, from its first quote on, is exactly one single-quoted literal
// (every quote inside doubled), optionally followed by ESCAPE'/'.
bool OneLiteralAtEnd(String S) {
  const String Escape = " ESCAPE'/'";
  // The ESCAPE clause contains quotes of its own, so it has to go before the quotes are examined.
  // S is passed by value because it is shortened here.
  if (S.size() > Escape.size() && S.compare(S.size() - Escape.size(), Escape.size(), Escape) == 0)
    S.resize(S.size() - Escape.size());
  const size_t Start = S.find('\'');
  // The size test refuses a lone quote, which would otherwise serve as both the opening and the
  // closing one.
  if (Start == String::npos || S.back() != '\'' || S.size() - Start < 2) return false;
  for (size_t I = Start + 1; I + 1 < S.size(); ++I) {
    // Only quotes matter in the scan. In 'a' OR 'b' the second quote is followed by a space, so
    // the result is false; in 'a''b' the pair is stepped over as one character. The loop bound
    // keeps S[I + 1] inside the string.
    if (S[I] != '\'') continue;
    if (S[I + 1] != '\'') return false;
    ++I;
  }
  return true;
}
}  // namespace

TEST(DBUtilsSQL, HostileValuesStayInsideTheirLiteral) {
  const char* const Values[] = {
      "O'Brien",
      "x' OR '1'='1",
      "'; DROP TABLE Orders; --",
      "'",
      "''",
      "abc'",
      "50%' OR 'a'='a",
      "a\\' OR 1=1 --",
      "*/ OR 1=1 /*",
      "x'\n; DELETE FROM T",
  };
  for (const char* V : Values) {
    for (bool Exact : {true, false}) {
      // Each text type goes through the check, since one that was handled like a number would not
      // be quoted at all.
      for (TFieldType Type : {ftString, ftWideString, ftFixedChar, ftGuid, ftMemo}) {
        const String Plain = FormatSQLCondition("N", "", V, Type, Exact);
        EXPECT_TRUE(OneLiteralAtEnd(Plain)) << Plain;
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the condition begins with the field name and a space.
        EXPECT_EQ(Plain.rfind("N ", 0), 0u) << Plain;
        const String Ansi = FormatAnsiSQLCondition("N", "", V, Type, Exact);
        EXPECT_TRUE(OneLiteralAtEnd(Ansi)) << Ansi;
      }
    }
  }
  EXPECT_EQ(FormatSQLCondition("N", "", "O'Brien", ftString, true), "N = 'O''Brien'");
  EXPECT_EQ(FormatSQLCondition("N", "", "x' OR '1'='1", ftString, false), "N LIKE '%x'' OR ''1''=''1%'");
  // Two rules apply to one value: the percent sign gets the escape character and each quote is
  // doubled, while the outer % signs stay wildcards.
  EXPECT_EQ(FormatAnsiSQLCondition("N", "", "50%' OR 'a'='a", ftString, false),
            "N LIKE '%50/%'' OR ''a''=''a%' ESCAPE'/'");

  // Numbers and Booleans must be what they claim; a date that does not parse
  // restricts nothing.
  struct TRefused {
    const char* Value;
    TFieldType Type;
  };
  const TRefused Refused[] = {
      {"1 OR 1=1", ftInteger}, {"1; DELETE FROM T", ftInteger}, {"0x10", ftLargeint}, {"1,5", ftFloat},
      {"--", ftCurrency},      {"1=1", ftBoolean},              {"TRUE OR 1=1", ftBoolean},
      {"1e", ftFloat},         {".", ftBCD},
  };
  for (const TRefused& R : Refused) {
    // The whole text has to be a number: "1e" lacks its exponent digits, "." has no digit, and
    // "1,5" uses a comma, which is refused whatever the locale. The second call checks the ANSI
    // builder with an explicit operator and without exact match.
    EXPECT_THROW(FormatSQLCondition("N", "", R.Value, R.Type, true), EDatabaseError) << R.Value;
    EXPECT_THROW(FormatAnsiSQLCondition("N", "=", R.Value, R.Type, false), EDatabaseError) << R.Value;
  }
  EXPECT_EQ(FormatSQLCondition("D", "", "2004' OR 1=1 --", ftDate, true), "0=0");
  // The text begins with a date, but a valid beginning is not enough; the whole value has to
  // parse, or the condition becomes 0=0.
  EXPECT_EQ(FormatSQLCondition("D", "", "1/1/2004; DROP TABLE T", ftDateTime, true), "0=0");

  // Field names: plain identifiers stay, anything else is one quoted name.
  struct TName {
    const char* Name;
    const char* Written;
  };
  const TName Names[] = {
      {"Name", "Name"},
      {"T.Name", "T.Name"},
      {"\"T\".\"Order \"\"Date\"\"\"", "\"T\".\"Order \"\"Date\"\"\""},
      {"Name; DROP TABLE T", "\"Name; DROP TABLE T\""},
      {"Na\"me", "\"Na\"\"me\""},
      {"\"open", "\"\"\"open\""},
      {"a = 1 OR b", "\"a = 1 OR b\""},
      {"T.", "\"T.\""},
      {"N--", "\"N--\""},
      {"1", "\"1\""},
      {"[Order Date]", "[Order Date]"},
      {"`a``b`.c", "`a``b`.c"},
      {"[a] OR 1=1", "\"[a] OR 1=1\""},
  };
  // A name stays as written only if each of its dotted parts is a complete identifier or quoted
  // name. "T." has an empty last part and "[a] OR 1=1" goes on after its bracket, so each is
  // quoted as a whole. Quotes inside are doubled, and the three builders must agree on the result.
  for (const TName& N : Names) {
    EXPECT_EQ(FormatSQLCondition(N.Name, "", "x", ftString, true), String(N.Written) + " = 'x'") << N.Name;
    EXPECT_EQ(FormatSQLNumericRange(N.Name, 1, 1, 0, 0, false), String(N.Written) + " = 1") << N.Name;
    EXPECT_EQ(FormatSQLDateRange(Jan1, Jan1, N.Name), String(N.Written) + " = \"01/01/2004\"") << N.Name;
  }
  // An empty name is refused, as there is no column to write.
  EXPECT_THROW(FormatSQLCondition("", "", "x", ftString, true), EDatabaseError);

  // Operators: the comparison operators only.
  for (const char* Op : {"= 'x' OR 1=1 --", "IS NULL OR 1=1", "; DROP TABLE T", "=="})
    EXPECT_THROW(FormatSQLCondition("N", Op, "x", ftString, true), EDatabaseError) << Op;
  // Word operators are accepted in either case and with extra blanks between the words, as "not
  // like" shows.
  for (const char* Op : {"<>", "not  like", "STARTING WITH", ">="})
    EXPECT_NO_THROW(FormatSQLCondition("N", Op, "x", ftString, true)) << Op;
}
