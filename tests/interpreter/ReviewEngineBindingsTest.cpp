// Engine bindings driven the way scripts use them: parameter lists handed
// over through a TList, blob stream positions at the ends of the range, and
// blob streams that outlive the edit they were opened in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "DataUnits.h"
#include "KxInterpreter_DBTables.h"
#include "db/DBTables.h"

namespace {
using namespace kx;
using namespace kxtest;

TKxInterpreterAdapter* RvEngBindAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    RegisterDataUnits(R);
    KxInterpreter_DBTables::RegisterKxInterpreterAdapter(R);
    return R;
  }();
  return A;
}

class TRvEngBindScript : public TDataScript {
 public:
  TRvEngBindScript() { FSharedAdapter = RvEngBindAdapter(); }
};

// The parameters GetParamList puts into a script's list are objects the
// script can read back from it, also those it never named before.
TEST(ReviewEngineBindings, ParamListsHoldParametersScriptsCanReadBack) {
  TRvEngBindScript P;
  EXPECT_EQ(P.RunBody(R"(var Lst: TList; Q: TQuery; S: String; I: Integer; begin
    Q := TQuery.Create(nil); Lst := TList.Create;
    try
      Q.SQL.Text := 'SELECT :First, :Second';
      Q.Params.GetParamList(Lst, 'Second;First');
      S := IntToStr(Lst.Count);
      for I := 0 to Lst.Count - 1 do S := S + ',' + TParam(Lst.Items[I]).Name;
    finally Lst.Free; Q.Free; end;
    Result := S;
  end)"),
            "2,Second,First");
}

// Seek gives the new position as a 32-bit integer: one outside that range,
// either way, is refused rather than wrapped into another position.
TEST(ReviewEngineBindings, BlobStreamPositionsOutsideIntegersAreRefused) {
  std::string Tmpl = "/tmp/kx-rvengbind-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
  const String Dir = Tmpl;
  TRvEngBindScript P;
  int Tables = 0;
  auto Run = [&](const String& Steps) {
    const String Table = "blobs" + IntToStr(++Tables);
    return P.RunBody("var Db: TDatabase; T: TTable; St: TBlobStream; begin\n"
                     "  Db := TDatabase.Create(nil); Db.DatabaseName := 'RvEngBindDb'; Db.Directory := '" + Dir +
                     "'; Db.Connected := True;\n"
                     "  T := TTable.Create(nil);\n"
                     "  try\n"
                     "    T.DatabaseName := Db.DatabaseName; T.TableName := '" + Table + "';\n"
                     "    T.FieldDefs.Add('Id', ftInteger, 0, True); T.FieldDefs.Add('Data', ftBlob, 0, False);\n"
                     "    T.CreateTable; T.Open; T.AppendRecord([1, 'abc']);\n"
                     "    St := T.CreateBlobStream(T.FieldByName('Data'), bmRead);\n"
                     "    try " + Steps + " finally St.Free; end;\n"
                     "  finally T.Free; Db.Free; end;\nend");
  };
  struct TCase {
    const char* Steps;
    const char* Want;
  } const Cases[] = {
      {"Result := IntToStr(St.Seek(-1, 2)) + IntToStr(St.Seek(2147483644, 1));", "22147483646"},
      {"St.Seek(-2, 1); Result := IntToStr(St.Seek(-2147483647, 1));", "ERangeError"},
      {"St.Seek(2147483647, 0); Result := IntToStr(St.Seek(1, 1));", "ERangeError"},
  };
  for (const TCase& C : Cases) {
    const String Out = Run(C.Steps);
    EXPECT_EQ(Out.substr(0, strlen(C.Want)), C.Want) << C.Steps << "\n -> " << Out;
  }
  std::filesystem::remove_all(Dir.c_str());
}

// A blob stream opened for writing in an edit belongs to that edit: once
// the edit is cancelled or posted, freeing the stream writes nothing,
// neither into the record it was opened on nor into the one the table
// shows by then, which a later post would store.
TEST(ReviewEngineBindings, BlobStreamsLeftOpenPastTheirEditWriteNothing) {
  std::string Tmpl = "/tmp/kx-rvengedit-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
  const String Dir = Tmpl;
  TRvEngBindScript P;
  int Tables = 0;
  auto Run = [&](const String& Steps) {
    const String Table = "edits" + IntToStr(++Tables);
    return P.RunBody("var Db: TDatabase; T: TTable; St: TBlobStream; S: String; begin\n"
                     "  Db := TDatabase.Create(nil); Db.DatabaseName := 'RvEngEditDb'; Db.Directory := '" + Dir +
                     "'; Db.Connected := True;\n"
                     "  T := TTable.Create(nil);\n"
                     "  try\n"
                     "    T.DatabaseName := Db.DatabaseName; T.TableName := '" + Table + "';\n"
                     "    T.FieldDefs.Add('Id', ftInteger, 0, True); T.FieldDefs.Add('Name', ftString, 10, False);\n"
                     "    T.FieldDefs.Add('Data', ftBlob, 0, False);\n"
                     "    T.IndexDefs.Add('', 'Id', [ixPrimary, ixUnique]); T.CreateTable; T.Open;\n"
                     "    T.AppendRecord([1, 'one', 'abc']); T.AppendRecord([2, 'two', 'defgh']);\n"
                     "    T.First; T.Edit; St := TBlobStream.Create(T.FieldByName('Data'), bmWrite);\n"
                     "    St.Write('zzz', 3);\n" + Steps + "\n"
                     "    T.Close; T.Open; S := '';\n"
                     "    while not T.EOF do begin S := S + T.FieldByName('Data').AsString + ','; T.Next; end;\n"
                     "    Result := S;\n"
                     "  finally T.Free; Db.Free; end;\nend");
  };
  struct TCase {
    const char* Steps;
    const char* Want;
  } const Cases[] = {
      // The stream freed in its edit: its bytes are posted.
      {"St.Free; T.Post;", "zzz,defgh,"},
      {"T.Cancel; St.Free; T.Edit; T['Name'] := 'uno'; T.Post;", "abc,defgh,"},
      {"T.Cancel; T.Next; St.Free; T.Edit; T['Name'] := 'dos'; T.Post;", "abc,defgh,"},
      {"T.Post; T.Next; St.Free; T.Edit; T['Name'] := 'dos'; T.Post;", "abc,defgh,"},
      {"T.Post; St.Free; T.Edit; T['Name'] := 'uno'; T.Post;", "abc,defgh,"},
  };
  for (const TCase& C : Cases) {
    const String Out = Run(C.Steps);
    EXPECT_EQ(Out, C.Want) << C.Steps;
  }
  std::filesystem::remove_all(Dir.c_str());
}

// Writing nil where a statement's parameter list is copied from (the
// published Params of queries and server routines) is refused; the
// parameters stay as they were.
TEST(ReviewEngineBindings, NilParameterListsAreRefused) {
  TRvEngBindScript P;
  for (const char* Class : {"TQuery", "TServerRoutine"}) {
    EXPECT_EQ(P.RunBody(String("var Q: ") + Class + "; S: String; begin\n"
                        "  Q := " + Class + ".Create(nil);\n"
                        "  try\n"
                        "    Q.Params.CreateParam(ftInteger, 'Kept', ptInput).AsInteger := 7;\n"
                        "    try Q.Params := nil; except on E: Exception do S := E.ClassName; end;\n"
                        "    Result := S + ',' + IntToStr(Q.Params.Count) + Q.Params.Items(0).Name + "
                        "IntToStr(Q.Params.Items(0).AsInteger);\n"
                        "  finally Q.Free; end;\n"
                        "end"),
              "EConvertError,1Kept7")
        << Class;
  }
}

}  // namespace
