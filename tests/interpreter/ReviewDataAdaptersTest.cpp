// Scripts that free what a data event works on, free a field of an open
// dataset, hand nil where the framework reads through the object, filter a
// memory dataset by its Filter text, and size a lookup list past its range.
#include <gtest/gtest.h>

#include "DataUnits.h"
#include "TypInfo.h"
#include "db/DBCtrls.h"
#include "db/DBGrids.h"

namespace {
using namespace kx;
using namespace kxtest;

// A script unit over the people data (and a data source on it) whose Run
// function is called: its string result or the error it raised.
String RdaRunUnit(TDataScript& P, const String& Declarations) {
  try {
    P.SetSource("unit Checks;\n" + Declarations + "\nend.");
    P.Compile();
    return VarToStr(P.Call("Run"));
  } catch (EKxInterpreterError& E) {
    return "error " + IntToStr(E.ErrCode) + ": " + E.Message();
  } catch (Exception& E) {
    return String(E.ClassName()) + ": " + E.Message();
  }
}

int RdaCountRecords(TDataSet& D) {
  int N = 0;
  for (D.First(); !D.Eof(); D.Next()) ++N;
  return N;
}

// The framework goes on with the dataset (and the field) after the script
// function of a data event returns: a script that frees them there is
// refused, and the dataset stays whole.
TEST(ReviewDataEvents, FreeingWhatTheEventWorksOnIsRefused) {
  struct TCase {
    const char* Name;
    const char* Handler;  // procedure H
    const char* Bind;     // binds H
    const char* Fire;     // fires the event
  } const Cases[] = {
      {"after post frees the dataset", "procedure H(DataSet: TDataSet); begin DataSet.Free; end;",
       "Data.AfterPost := H;", "Data.Edit; Data.Fields[1].AsString := 'x'; Data.Post;"},
      {"after scroll frees the dataset", "procedure H(DataSet: TDataSet); begin DataSet.Free; end;",
       "Data.AfterScroll := H;", "Data.Next;"},
      {"before close frees the dataset", "procedure H(DataSet: TDataSet); begin DataSet.Free; end;",
       "Data.BeforeClose := H;", "Data.Close;"},
      {"post error frees the dataset",
       "procedure H(DataSet: TDataSet; E: EDatabaseError; var Action: Integer); begin DataSet.Free; end;",
       "Data.OnPostError := H; Data.Fields[1].Required := True;", "Data.Append; Data.Post;"},
      {"field change frees the dataset", "procedure H(Sender: TField); begin Sender.DataSet.Free; end;",
       "Data.Fields[1].OnChange := H;", "Data.Edit; Data.Fields[1].AsString := 'x';"},
      {"field change frees the field", "procedure H(Sender: TField); begin Sender.Free; end;",
       "Data.Fields[1].OnChange := H;", "Data.Edit; Data.Fields[1].AsString := 'x';"},
      {"validate frees the dataset", "procedure H(Sender: TField); begin Sender.DataSet.Free; end;",
       "Data.Fields[1].OnValidate := H;", "Data.Edit; Data.Fields[1].AsString := 'x';"},
      {"get text frees the field",
       "procedure H(Sender: TField; var Text: String; DisplayText: Boolean); begin Sender.Free; end;",
       "Data.Fields[1].OnGetText := H;", "S := Data.Fields[1].DisplayText;"},
      {"data change frees the dataset", "procedure H(Sender: TObject; Field: TField); begin Data.Free; end;",
       "Src.OnDataChange := H;", "Data.Next;"},
  };
  for (const TCase& C : Cases) {
    TDataScript P;
    std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
    TDataSource Src(nullptr);
    Src.SetDataSet(D.get());
    P.Give("Data", D.get());
    P.Give("Src", &Src);
    const String Out = RdaRunUnit(P, String(C.Handler) + "\nfunction Run: String; var S: String; begin " + C.Bind +
                                         " " + C.Fire + " Result := 'ran'; end;");
    EXPECT_EQ(Out.rfind("EInvalidOperation: Cannot free ", 0), 0u) << C.Name << ": " << Out;
    // Still the dataset it was, with both fields.
    if (D->State() != dsInactive) D->Cancel();
    D->AfterPost = {};
    D->AfterScroll = {};
    D->BeforeClose = {};
    D->OnPostError = {};
    Src.OnDataChange = {};
    if (!D->Active()) D->Open();
    EXPECT_EQ(D->FieldCount(), 2) << C.Name;
    D->Fields()->GetField(1)->SetOnChange(nullptr);
    D->Fields()->GetField(1)->SetOnValidate(nullptr);
    D->Fields()->GetField(1)->SetOnGetText(nullptr);
  }
}

// A field freed by a script while its dataset is open closes the dataset
// and leaves the other fields to it; the dataset opens again afterwards.
TEST(ReviewDataFields, ScriptFreesAFieldOfAnOpenDataset) {
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataScript P;
  P.Give("Data", D.get());
  EXPECT_EQ(P.RunBody(R"(var F: TField; S: String; begin
    F := Data.FieldByName('ID'); F.Free;
    S := B(Data.Active) + IntToStr(Data.FieldCount);
    Data.Open; Data.Append; Data.FieldByName('Name').AsString := 'again'; Data.Post;
    Result := S + ',' + IntToStr(Data.FieldCount) + Data.FieldByName('Name').AsString;
  end)"),
            "F0,2again");
}

// Members whose framework method reads through an object argument refuse
// nil with an error naming what they need, instead of reading through it.
TEST(ReviewDataArgs, NilWhereTheMethodReadsThroughIsRefused) {
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataSource Src(nullptr);
  Src.SetDataSet(D.get());
  TDBGrid Grid(nullptr);
  Grid.SetDataSource(&Src);
  TDataScript P;
  P.Give("Data", D.get());
  P.Give("Grid", &Grid);
  struct TCase {
    const char* Body;
    const char* Want;
  } const Cases[] = {
      {"Result := IntToStr(TBookmarkList.Create(nil).Count)", "Create needs a TCustomDBGrid, not nil"},
      {"Result := TColumnTitle.Create(nil).Caption", "Create needs a TColumn, not nil"},
      {"Grid.DefaultDrawColumnCell(Rect(0, 0, 10, 10), 0, nil, 0)", "DefaultDrawColumnCell needs a TColumn, not nil"},
      {"Data.CreateBlobStream(nil, bmRead)", "CreateBlobStream needs a TField, not nil"},
      {"Data.GetFieldList(nil, 'ID')", "GetFieldList needs a TList, not nil"},
      {"Data.GetFieldNames(nil)", "GetFieldNames needs a TStrings, not nil"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(P.RunBody(String("begin ") + C.Body + "; end"), String("EInvalidOperation: ") + C.Want) << C.Body;
  // The same members with objects still work.
  EXPECT_EQ(P.RunBody("var L: TStringList; begin L := TStringList.Create; Data.GetFieldNames(L); Result := L.CommaText;"
                      " L.Free; Result := Result + ',' + IntToStr(TBookmarkList.Create(Grid).Count); end"),
            "ID,Name,0");
}

// A bookmark string is read by the dataset for its own bookmark size: one
// of another size is refused before the dataset reads past its end.
TEST(ReviewDataArgs, BookmarkStringsOfAnotherSizeAreRefused) {
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataSource Src(nullptr);
  Src.SetDataSet(D.get());
  TDBGrid Grid(nullptr);
  Grid.SetDataSource(&Src);
  TDataScript P;
  P.Give("Data", D.get());
  P.Give("Grid", &Grid);
  const String Refused = "EInvalidOperation: A bookmark of ";
  for (const char* Body : {"Data.Bookmark := 'ab'", "Data.Bookmark := 'a'", "Data.Bookmark := 'longer than four'",
                           "L.IndexOf('ab')", "L.Find('a', I)"})
    EXPECT_EQ(P.RunBody(String("var L: TBookmarkList; I: Integer; begin L := TBookmarkList.Create(Grid);"
                               " Data.Next; L.CurrentRowSelected := True; Data.Next; L.CurrentRowSelected := True; ") +
                        Body + "; Result := 'taken'; end")
                  .substr(0, Refused.size()),
              Refused)
        << Body;
  EXPECT_EQ(P.RunBody("var K: String; L: TBookmarkList; begin Data.RecNo := 4; K := Data.Bookmark; Data.First;"
                      " Data.Bookmark := K; Data.Bookmark := ''; L := TBookmarkList.Create(Grid);"
                      " L.Clear; L.CurrentRowSelected := True; Result := IntToStr(Data.RecNo) + IntToStr(L.IndexOf(K)); end"),
            "40");
}

// The Filter text of a memory dataset selects records while Filtered, with
// its options and together with OnFilterRecord; text that does not parse
// is refused and changes nothing.
TEST(ReviewMemoryFilter, FilterTextSelectsRecords) {
  struct TCase {
    const char* Filter;
    int Options;
    const char* Want;  // the IDs let through
  } const Cases[] = {
      {"ID > 3", 0, "45"},
      {"Name = 't*'", 0, "23"},
      {"Name = 'T*'", 0, ""},
      {"Name = 'T*'", 1, "23"},
      {"Name = 't*'", 2, ""},
      {"(ID = 1) or (Name = 'five')", 0, "15"},
      {"", 0, "12345"},
  };
  for (const TCase& C : Cases) {
    std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
    TDataScript P;
    P.Give("Data", D.get());
    EXPECT_EQ(P.RunBody(String("begin Data.Filter := '") + StringReplace(C.Filter, "'", "''", {rfReplaceAll}) +
                        "'; Data.FilterOptions := " + IntToStr(C.Options) + "; Data.Filtered := True; Data.First;"
                        " Result := ''; while not Data.EOF do begin Result := Result + Data.FieldByName('ID').AsString;"
                        " Data.Next; end; end"),
              C.Want)
        << C.Filter;
  }
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataScript P;
  P.Give("Data", D.get());
  EXPECT_EQ(RdaRunUnit(P, R"(
    procedure Odd(DataSet: TDataSet; var Accept: Boolean);
    begin Accept := DataSet.FieldByName('ID').AsInteger mod 2 = 1; end;
    function Run: String;
    begin
      Data.Filter := 'ID > 1'; Data.Filtered := True;
      Result := IntToStr(Data.FieldByName('ID').AsInteger);
      Data.Filter := 'ID > 4'; Result := Result + IntToStr(Data.FieldByName('ID').AsInteger);
      Data.Filter := 'ID > 1'; Data.OnFilterRecord := Odd; Result := Result + IntToStr(Data.FieldByName('ID').AsInteger);
      try Data.Filter := 'ID >'; except Result := Result + ',refused,'; end;
      Result := Result + Data.Filter + ',' + IntToStr(Data.FieldByName('ID').AsInteger);
      Data.OnFilterRecord := nil; Data.Filtered := False; Data.Last;
      Result := Result + ',' + IntToStr(Data.FieldByName('ID').AsInteger);
    end;)"),
            "253,refused,ID > 1,3,5");
  // A closed dataset takes its filter up again when opened.
  D->SetFilter("ID < 3");
  D->SetFiltered(true);
  EXPECT_EQ(RdaCountRecords(*D), 2);
  TKxMemoryData Other(nullptr);
  Other.FieldDefs()->Add("ID", ftInteger);
  Other.SetFilter("ID = 2");
  Other.SetFiltered(true);
  Other.Open();
  Other.AppendRecord({1});
  Other.AppendRecord({2});
  EXPECT_EQ(RdaCountRecords(Other), 1);
  // Bad text on a filtered dataset being opened is refused by the open.
  TKxMemoryData Bad(nullptr);
  Bad.FieldDefs()->Add("ID", ftInteger);
  Bad.SetFilter("Nope = 1");
  Bad.SetFiltered(true);
  EXPECT_THROW(Bad.Open(), EDatabaseError);
}

// Date and time fields refuse a moment the calendar does not hold rather
// than store another one; the ends of the calendar are taken.
TEST(ReviewDataFields, DateTimesPastTheCalendarAreRefused) {
  TKxMemoryData D(nullptr);
  D.FieldDefs()->Add("D", ftDate);
  D.FieldDefs()->Add("T", ftDateTime);
  D.Open();
  D.Append();
  TDataScript P;
  P.Give("Data", &D);
  struct TCase {
    const char* Write;
    const char* Want;  // start of the outcome
  } const Cases[] = {
      {"Data.FieldByName('D').Value := 1e300", "EDatabaseError: 1E300 is not a valid value for field 'D'"},
      {"Data.FieldByName('T').AsDateTime := -700000", "EDatabaseError: -700000 is not a valid value for field 'T'"},
      {"Data.FieldByName('T').AsFloat := 2958466", "EDatabaseError: 2958466 is not a valid value for field 'T'"},
      {"Data.FieldByName('T').AsVariant := 1e20", "EDatabaseError: 1E20 is not a valid value"},
      {"Data.FieldByName('T').AsFloat := 0/0", "E"},
      {"Data.FieldByName('T').Value := 2958465.5; Result := FormatDateTime('yyyy-mm-dd hh:nn', Data.FieldByName('T').AsDateTime)",
       "9999-12-31 12:00"},
      {"Data.FieldByName('D').Value := -657434; Result := FormatDateTime('yyyy-mm-dd', Data.FieldByName('D').AsDateTime)",
       "0100-01-01"},
  };
  for (const TCase& C : Cases) {
    const String Out = P.RunBody(String("begin Result := 'stored'; ") + C.Write + "; end");
    EXPECT_EQ(Out.substr(0, strlen(C.Want)), C.Want) << C.Write;
  }
  EXPECT_NE(D.FieldByName("T")->GetAsDateTime(), 0.0);
}

// Published properties are found by name in any case, and an answer found
// once (none included) follows a property published later on an ancestor
// of the instance's class, and its removal.
TEST(ReviewPublishedLookup, AnswersFollowTheClassTables) {
  DataUnitsAdapter()->AddGet(TDataSet::StaticClass(), "RdaProbe", [](Variant& V, TKxInterpreterArgs&) { V = 7; },
                             0, {}, 0);
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataScript P;
  P.Give("Data", D.get());
  const String Read = "begin Result := IntToStr(Data.RdaProbe) + IntToStr(Data.rdaprobe) + B(Data.ACTIVE)"
                      " + B(Data.active); end";
  EXPECT_EQ(P.RunBody(Read), "77TT");
  auto Info = std::make_unique<TPropInfo>();
  Info->Name = "RdaProbe";
  Info->PropType = TypeInfo<Integer>();
  Info->GetOrd = [](const TObject*) -> Int64 { return 70; };
  AddPublishedProp(TDataSet::StaticClass(), std::move(Info));
  EXPECT_EQ(P.RunBody(Read), "7070TT");
  RemovePublishedProp(TDataSet::StaticClass(), "RdaProbe");
  EXPECT_EQ(P.RunBody(Read), "77TT");
}

// A row count past what a height in pixels holds is cut to what it holds.
TEST(ReviewDataCtrls, LookupListRowCountPastItsRange) {
  TDataScript P;
  EXPECT_EQ(P.RunBody("var L: TDBLookupListBox; S: String; begin L := TDBLookupListBox.Create(nil);"
                      " L.RowCount := 2000000000; S := B(L.RowCount > 1000) + B(L.RowCount < 2000000000)"
                      " + B(L.Height > 0); L.RowCount := -3; Result := S + IntToStr(L.RowCount); L.Free; end"),
            "TTT1");
}

}  // namespace
