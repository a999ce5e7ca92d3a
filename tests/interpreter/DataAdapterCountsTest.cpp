// What the data units register, by kind, against their published counts,
// and what a script meets when it hands a data binding a wrong object, a
// freed object, a wrong argument count or data it cannot check.
#include <gtest/gtest.h>

#include "DataUnits.h"

namespace {
using namespace kx;
using namespace kxtest;

TEST(DataAdapterCounts, EachDataUnitRegistersWhatItPublishes) {
  struct TRow {
    const char* Unit;
    void (*Register)(TKxInterpreterAdapter*);
    // classes, gets, sets, igets, isets, routines, consts, events, default igets, default isets
    std::array<int, rkKinds> Expected;
  };
  const TRow Rows[] = {
      {"Db", KxInterpreter_Db::RegisterKxInterpreterAdapter, {30, 240, 83, 5, 2, 0, 83, 7, 2, 1}},
      {"Grids", KxInterpreter_Grids::RegisterKxInterpreterAdapter, {5, 16, 2, 0, 0, 0, 28, 0, 0, 0}},
      {"DbGrids", KxInterpreter_DbGrids::RegisterKxInterpreterAdapter, {6, 62, 22, 3, 1, 0, 29, 0, 2, 1}},
      {"DbCtrls", KxInterpreter_DbCtrls::RegisterKxInterpreterAdapter, {12, 82, 48, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const TRow& R : Rows) {
    TCountingAdapter A;
    R.Register(&A);
    EXPECT_EQ(A.Counts, R.Expected) << R.Unit;
  }
}

TEST(DataAdapterCounts, ConstantsAreOrdinalsAndSetsAreMasks) {
  TDataScript P;
  EXPECT_EQ(P.Outcome("begin Result := IntToStr(dsInactive) + ',' + IntToStr(dsCurValue) + ',' + "
                      "IntToStr(ftCursor) + ',' + IntToStr(daRetry) + ',' + IntToStr(goEditing) + ',' + "
                      "IntToStr(dgMultiSelect) + ',' + IntToStr(cvImeName); end"),
            "0,9,22,2,10,12,10");
  EXPECT_EQ(P.Outcome("var S: Integer; begin S := [goEditing]; Result := S; end"), IntToStr(1 << 10));
  EXPECT_EQ(P.Outcome("var S: Integer; begin S := [dgMultiSelect]; Result := S; end"), IntToStr(1 << 12));
  EXPECT_EQ(P.Outcome("begin Result := ftGuid; end").substr(0, 8), "error 10");
}

// Wrong objects, freed objects, wrong counts and unchecked data: the
// interpreter's or the framework's error, and nothing is changed.
TEST(DataAdapterErrors, ScriptMistakesRaiseAndChangeNothing) {
  std::unique_ptr<TKxMemoryData> D(PeopleData(nullptr));
  TDataSource Src(nullptr);
  struct TCase {
    const char* Source;
    const char* Want;  // start of the outcome
  } const Cases[] = {
      {"begin Result := Data.FieldByName('Name').AsString(1); end", "error 181"},
      {"begin Result := Data.Locate('ID', 3); end", "error 182"},
      {"var F: TFieldDefs; begin F := TFieldDefs.Create(Data.Fields[0]); end", "EInvalidCast"},
      {"begin Src.DataSet := Src; end", "EInvalidCast"},
      {"begin TDataLink.Create.DataSource := Data; end", "EInvalidCast"},
      {"begin TDataLink.Create.DataSource := 12345; end", "EInvalidCast"},
      {"var F, G: TField; begin F := TStringField.Create(nil); G := F; F.Free; Result := G.AsString; end",
       "error 112"},
      {"begin Data.GotoBookmark(4096); end", "EInvalidCast"},
      {"var B: Pointer; begin B := Data.GetBookmark; Data.FreeBookmark(B); Data.GotoBookmark(B); end",
       "EInvalidOperation"},
      {"begin Data.FieldByName('ID').SetData('ab'); end", "EInvalidOperation"},
      {"var S: String; begin S := 'x'; Result := Data.GetCurrentRecord(S); end", "EInvalidOperation"},
      {"var S: String; begin S := ''; Data.Translate('abc', S, False); end", "EInvalidOperation"},
      {"begin Data.Locate('ID', 3, 4); end", "EConvertError"},
      {"begin TBinaryField.Create(nil); end", "error 2"},
      {"begin Data.Fields[0].ImportedConstraint := 'x'; end", "error 2"},
      {"begin Data.AppendRecord([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,"
       "29,30,31,32,33,34]); end",
       "E"},
  };
  for (const TCase& C : Cases) {
    TDataScript P;
    P.Give("Data", D.get());
    P.Give("Src", &Src);
    EXPECT_EQ(P.Outcome(C.Source).substr(0, strlen(C.Want)), C.Want) << C.Source;
  }
  EXPECT_EQ(D->RecordCount(), 5);
  EXPECT_EQ(Src.DataSet(), nullptr);
  EXPECT_EQ(D->FieldByName("ID")->GetAsInteger(), 1);
}

}  // namespace
