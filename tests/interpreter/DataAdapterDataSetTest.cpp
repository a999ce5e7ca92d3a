// Scripts working a memory dataset through the data-access bindings: moving,
// editing, posting, cancelling, locating and bookmarks (filtering is done by
// a script's filter-record event below); fields of
// every kind read and written; data events served by script functions.
#include <gtest/gtest.h>

#include "DataUnits.h"

namespace {
using namespace kx;
using namespace kxtest;

// One run of Body reports many checks.
String DataSetRun(TDataScript& P, const String& Body) {
  // The declarations come first, so each Body begins with its own begin and can use S, K, P and
  // Sum.
  return P.RunBody("var S, K: String; P: Pointer; Sum: Integer;\n" + Body);
}

// The script adds each result to S, with commas between the steps, so a difference in the one long
// string shows which step failed.
TEST(ScriptDataSet, NavigateEditPostCancelFilterAndLocate) {
  // There is no owner, so the pointer frees the dataset. It is declared before the script that is
  // given it and therefore outlives it.
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataScript P;
  P.Give("Data", D.get());
  // The IDs 1 to 5 add up to 15. State 2 is dsEdit, and Cancel brings "uno" back. Locate takes its
  // options as a set or a mask: 1 ignores case, 0 finds no "FOUR", and 3 also allows a partial
  // key, so "Fi" finds "five". Comparing the bookmarks of records 3 and 5 gives -1. MoveBy(-5)
  // from record 3 can only go back 2, to record 1, hence "-21". Two added records make 7, and
  // deleting "seven" leaves 6.
  EXPECT_EQ(DataSetRun(P, R"(begin
    Data.First; Sum := 0;
    while not Data.EOF do begin Sum := Sum + Data.FieldByName('ID').AsInteger; Data.Next; end;
    S := IntToStr(Sum) + B(Data.EOF) + B(Data.BOF);
    Data.First; Data.Edit; Data.FieldByName('Name').AsString := 'uno'; Data.Post;
    Data.Edit; Data['Name'] := 'lost'; S := S + ',' + IntToStr(Data.State); Data.Cancel;
    S := S + ',' + Data.FieldValues['Name'] + ',' + Data['Name'] + B(Data.State = dsBrowse);
    S := S + ',' + B(Data.Locate('Name', 'FOUR', [loCaseInsensitive])) + B(Data.Locate('Name', 'FOUR', 1))
      + B(Data.Locate('Name', 'FOUR', 0)) + B(Data.Locate('Name', 'Fi', 3)) + Data.Fields[1].AsString;
    S := S + ',' + Data.Lookup('ID', 2, 'Name');
    Data.RecNo := 3; P := Data.GetBookmark; K := Data.Bookmark; Data.Last;
    S := S + ',' + IntToStr(Data.CompareBookmarks(P, Data.GetBookmark));
    Data.GotoBookmark(P); S := S + IntToStr(Data.RecNo) + B(Data.BookmarkValid(P)); Data.FreeBookmark(P);
    Data.First; Data.Bookmark := K; S := S + IntToStr(Data.FieldByName('ID').AsInteger);
    S := S + ',' + IntToStr(Data.MoveBy(-5)) + IntToStr(Data.RecNo);
    Data.AppendRecord([6, 'six']); Data.InsertRecord([7, 'seven']);
    S := S + ',' + IntToStr(Data.RecordCount) + Data.FieldByName('Name').AsString;
    Data.Delete; S := S + IntToStr(Data.RecordCount);
    Result := S;
  end)"),
            "15TF,2,uno,unoT,TTFTfive,two,-13T3,-21,7seven6");
  // The script still has the closed dataset and can ask for its state, which is dsInactive with
  // ordinal 0.
  D->Close();
  EXPECT_EQ(DataSetRun(P, "begin Result := B(Data.State = dsInactive) + IntToStr(Data.State); end"), "T0");
}

// A field of each kind in a dataset of its own, written through Value and
// read back through the accessor of its type.
TEST(ScriptDataSet, EveryFieldKindReadsAndWrites) {
  // Write is pasted into the script as source, so strings carry their own quotes. The
  // auto-increment field has none, because posting gives it its value, 1 in an empty dataset.
  // Dates are day numbers with the time as a fraction: 45000.25 is six in the morning of day
  // 45000.
  struct TCase {
    TFieldType Type;
    Integer Size;
    const char* FieldClass;
    const char* Write;  // assigned to Value, empty for none
    const char* Read;
    const char* Want;
  } const Cases[] = {
      {ftString, 10, "TStringField", "'abc'", "AsString", "abc"},
      {ftSmallint, 0, "TSmallintField", "-12", "AsInteger", "-12"},
      {ftInteger, 0, "TIntegerField", "123456", "Value", "123456"},
      {ftWord, 0, "TWordField", "65535", "AsInteger", "65535"},
      {ftAutoInc, 0, "TAutoIncField", "", "Value", "1"},
      {ftBoolean, 0, "TBooleanField", "True", "AsBoolean", "True"},
      {ftFloat, 0, "TFloatField", "2.5", "AsFloat", "2.5"},
      {ftCurrency, 0, "TCurrencyField", "12.25", "AsCurrency", "12.25"},
      {ftBCD, 4, "TBCDField", "7.5", "AsCurrency", "7.5"},
      {ftDate, 0, "TDateField", "45000", "AsFloat", "45000"},
      {ftTime, 0, "TTimeField", "0.5", "AsFloat", "0.5"},
      {ftDateTime, 0, "TDateTimeField", "45000.25", "AsFloat", "45000.25"},
      {ftBytes, 4, "TBytesField", "'abcd'", "AsString", "abcd"},
      {ftVarBytes, 8, "TVarBytesField", "'xy'", "AsString", "xy"},
      {ftBlob, 0, "TBlobField", "'blob data'", "AsString", "blob data"},
      {ftMemo, 0, "TMemoField", "'memo text'", "Value", "memo text"},
      {ftGraphic, 0, "TGraphicField", "'raw'", "AsString", "raw"},
  };
  for (const TCase& C : Cases) {
    // A new dataset for each case keeps the tested field at index 0 and its record the only one.
    TKxMemoryData D(nullptr);
    D.FieldDefs()->Add("F", C.Type, C.Size);
    D.Open();
    TDataScript P;
    P.Give("Data", &D);
    String Write = *C.Write ? String("Data.Fields[0].Value := ") + C.Write + ";" : String();
    // The record is posted and fetched again with First before the read, so the value has been
    // through the stored record and not just the edit buffer.
    EXPECT_EQ(P.Outcome("begin Data.Append; " + Write + " Data.Post; Data.First; Result := Data.Fields[0]." +
                        C.Read + "; end"),
              C.Want)
        << C.FieldClass;
    // Open created the field from its definition, so this checks which class the field type leads
    // to.
    EXPECT_EQ(D.Fields()->GetField(0)->ClassName(), C.FieldClass);
  }
}

// In the first script the appended record's ID is null, but Value still gives an Integer (VarType
// 3) of 0. DataType arrives as a byte (17) and the string field's Value as a string (256). The
// append is cancelled, so the second script finds the data as it was.
TEST(ScriptDataSet, FieldValuesDefinitionsAndIndexes) {
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataScript P;
  P.Give("Data", D.get());
  // The typed Value of an integer field is its integer accessor also when
  // the field is null; AsVariant stays the Variant accessor.
  EXPECT_EQ(DataSetRun(P, R"(begin
    Data.Append;
    S := IntToStr(VarType(Data.FieldByName('ID').Value)) + ',' + IntToStr(Data.FieldByName('ID').Value)
      + B(VarIsNull(Data.FieldByName('ID').AsVariant)) + ',' + IntToStr(VarType(Data.FieldByName('ID').DataType))
      + B(Data.FieldByName('Name').DataType = ftString) + ',' + IntToStr(VarType(Data.FieldByName('Name').Value));
    Data.Cancel;
    Result := S;
  end)"),
            "3,0T,17T,256");
  // The options read as 10: ixUnique is bit 1 and ixCaseInsensitive bit 3, so 2 + 8. No index
  // covers ID, so that search gives nil. Name is definition 1, with size 20. The index list, the
  // loose fields and the constraints are created by the script, and it frees them itself.
  EXPECT_EQ(P.RunBody(R"(var X: TIndexDefs; F: TField; C: TCheckConstraints; S: String; begin
    X := TIndexDefs.Create(Data); X.Add('ByName', 'Name', [ixUnique, ixCaseInsensitive]);
    S := B(X.Items[0] = X[0]) + IntToStr(X[0].Options) + B(X.GetIndexForFields('ID', False) = nil)
      + X.FindIndexForFields('Name').Name + IntToStr(X.Count);
    X.Free;
    S := S + ',' + Data.FieldDefs.Items[1].Name + IntToStr(Data.FieldDefs.Items[1].Size)
      + IntToStr(VarType(Data.FieldDefs.Items[0].FieldClass)) + IntToStr(Data.FieldDefs.IndexOf('Name'));
    F := TStringField.Create(nil); F.FieldName := 'Loose'; S := S + ',' + F.DisplayName + B(F.DataSet = nil); F.Free;
    F := TDateTimeField.Create(Data); F.Free;
    C := TCheckConstraints.Create(nil); C.Add.CustomConstraint := 'ID > 0'; C.Items[0].ErrorMessage := 'positive';
    S := S + ',' + C.Items[0].GetDisplayName + C.Items[0].ErrorMessage; C.Free;
    Result := S;
  end)"),
            "T10TByName1,Name20" + IntToStr(varClass()) + "1,LooseT,ID > 0positive");
  // A date-time field's Value takes a number as the date-time value.
  TKxMemoryData T(nullptr);
  T.FieldDefs()->Add("At", ftDateTime);
  T.Open();
  // A name can be given to a script that has already run; the next run sees it.
  P.Give("Times", &T);
  EXPECT_EQ(P.Outcome("begin Times.Append; Times.Fields[0].Value := 45000.75; Times.Post;"
                      " Result := Times.Fields[0].AsFloat; end"),
            "45000.75");
}

// Raw field data travels as a string of the field's data size.
TEST(ScriptDataSet, FieldDataAsStrings) {
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataScript P;
  P.Give("Data", D.get());
  // An integer field has 4 bytes of data, and the first is the lowest, so ID 1 gives a string of
  // length 4 whose first character has code 1.
  EXPECT_EQ(P.Outcome("var S: String; begin S := ''; if Data.FieldByName('ID').GetData(S) then"
                      " Result := IntToStr(Length(S)) + ':' + IntToStr(Ord(S[1])); end"),
            "4:1");
  // The bytes are read from record 2 and written to record 1, which then has ID 2. Edit comes
  // before SetData because the write needs a record that is being edited.
  EXPECT_EQ(P.Outcome("var S: String; begin Data.Next; Data.FieldByName('ID').GetData(S); Data.First; Data.Edit;"
                      " Data.FieldByName('ID').SetData(S); Data.Post; Result := Data.FieldByName('ID').AsInteger; end"),
            "2");
}

// The records a dataset lets through, counted by moving over them.
int ScriptDataCount(TDataSet& D) {
  // Counts by moving, so it respects the filter, but it leaves the dataset at its end; callers
  // that need a certain record have to move there afterwards.
  int N = 0;
  for (D.First(); !D.Eof(); D.Next()) ++N;
  return N;
}

// Data events assigned from a script: var parameters hand values back,
// plain ones leave the framework's.
TEST(ScriptDataSet, DataEventsReachScriptFunctions) {
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataSource Src(nullptr);
  Src.SetDataSet(D.get());
  TDataScript P;
  P.Give("Data", D.get());
  P.Give("Src", &Src);
  // KeepOdd and LookOnly, like Shout and Quiet, differ in whether the parameter they assign is
  // declared var, and the checks below depend on that. Filter turns filtering off before it
  // changes the handler and on again after it.
  P.SetSource(R"(
    unit Main;
    var Seen: String; Scrolls: Integer;
    procedure KeepOdd(DataSet: TDataSet; var Accept: Boolean);
    begin Accept := DataSet.FieldByName('ID').AsInteger mod 2 = 1; end;
    procedure LookOnly(DataSet: TDataSet; Accept: Boolean); begin Accept := False; end;
    procedure Shout(Sender: TField; var Text: String; DisplayText: Boolean); begin Text := UpperCase(Sender.AsString); end;
    procedure Quiet(Sender: TField; Text: String; DisplayText: Boolean); begin Text := 'no'; end;
    procedure Scrolled(DataSet: TDataSet); begin Scrolls := Scrolls + 1; end;
    procedure Changed(Sender: TObject; Field: TField);
    begin if Field = nil then Seen := Seen + 'nil;' else Seen := Seen + Field.FieldName + ';'; end;
    procedure PostFailed(DataSet: TDataSet; E: EDatabaseError; var Action: Integer);
    begin Seen := Seen + 'err;'; Action := daAbort; end;
    procedure Filter(Which: Integer);
    begin
      Data.Filtered := False;
      if Which = 1 then Data.OnFilterRecord := KeepOdd else Data.OnFilterRecord := LookOnly;
      Data.Filtered := True;
    end;
    procedure Texts(Loud: Boolean);
    begin if Loud then Data.FieldByName('Name').OnGetText := Shout else Data.FieldByName('Name').OnGetText := Quiet; end;
    procedure Watch;
    begin Data.AfterScroll := Scrolled; Src.OnDataChange := Changed; Data.OnPostError := PostFailed; end;
    function Report: String; begin Result := IntToStr(Scrolls) + '|' + Seen; end;
    end.)");
  P.Compile();
  // KeepOdd lets IDs 1, 3 and 5 through.
  P.Call("Filter", {1});
  EXPECT_EQ(ScriptDataCount(*D), 3);
  // LookOnly sets its own copy of Accept to False; the framework's value stays True and all five
  // records pass.
  P.Call("Filter", {2});
  EXPECT_EQ(ScriptDataCount(*D), 5);
  // The counting ended past the last record, so the text checks need First to be back on "one".
  D->SetFiltered(false);
  D->First();
  P.Call("Texts", {true});
  EXPECT_EQ(D->FieldByName("Name")->GetDisplayText(), "ONE");
  P.Call("Texts", {false});
  // The framework proposes no text when a handler is bound; the plain
  // parameter's assignment does not come back.
  EXPECT_EQ(D->FieldByName("Name")->GetDisplayText(), "");
  // The handlers are bound only now, so the moves made while counting are not in the report.
  P.Call("Watch");
  D->Next();
  D->Next();
  D->Edit();
  D->FieldByName("Name")->SetAsString("zwei");
  D->Cancel();
  // An appended record has no Name, so making the field required is what makes the coming Post
  // fail.
  D->FieldByName("Name")->SetRequired(true);
  D->Append();
  // PostFailed hands daAbort back through its var parameter, and the framework turns that into
  // EAbort.
  EXPECT_THROW(D->Post(), EAbort);
  D->Cancel();
  // The four scrolls are the two Next calls, Append and the last Cancel. The changes follow the
  // calls: nil for each Next and for Edit, Name for the assignment, nil for Cancel and for Append,
  // err from the failed Post, and nil for the last Cancel.
  EXPECT_EQ(P.Call("Report").AsString(), "4|nil;nil;nil;Name;nil;nil;err;nil;");
}

}  // namespace
