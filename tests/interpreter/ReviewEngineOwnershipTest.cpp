// What scripts may free among the engine objects they reach: objects they
// made themselves, never the parts and entries that another object keeps
// and frees (a query's statement list, a table's index definitions, the
// queries of an update object, the entries of an engine error, the
// engine's default session). A refused Free leaves the owner working.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "DataUnits.h"
#include "KxInterpreter_DBTables.h"
#include "db/DBTables.h"

namespace {
using namespace kx;
using namespace kxtest;

TKxInterpreterAdapter* RvEngOwnAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    RegisterDataUnits(R);
    KxInterpreter_DBTables::RegisterKxInterpreterAdapter(R);
    return R;
  }();
  return A;
}

class TRvEngOwnScript : public TDataScript {
 public:
  TRvEngOwnScript() { FSharedAdapter = RvEngOwnAdapter(); }
};

class ReviewEngineOwnership : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Tmpl = "/tmp/kx-rvengown-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
    Dir = Tmpl;
    static int Counter = 0;
    DbName = "RvEngOwn" + IntToStr(++Counter);
  }
  void TearDown() override { std::filesystem::remove_all(Dir.c_str()); }

  // Body runs with the database Db and the open table T (Id, Name; one
  // record), both freed afterwards.
  String Run(const String& Body) {
    // A folder and a database name of its own for each run.
    static int Runs = 0;
    const String Here = Dir + "/run" + IntToStr(++Runs), Name = DbName + "_" + IntToStr(Runs);
    std::filesystem::create_directory(Here.c_str());
    TRvEngOwnScript P;
    return P.RunBody(
        "var Db: TDatabase; T: TTable; Q: TQuery; U: TUpdateSQL; M: TBatchMove; L: TStringList; "
        "Se: TSession; S: String;\nbegin\n"
        "  S := '';\n"
        "  Db := TDatabase.Create(nil); Db.DatabaseName := '" + Name + "'; Db.Directory := '" + Here + "';\n"
        "  Db.Connected := True;\n"
        "  T := TTable.Create(nil);\n"
        "  try\n"
        "    T.DatabaseName := Db.DatabaseName; T.TableName := 'things';\n"
        "    T.FieldDefs.Add('Id', ftInteger, 0, True); T.FieldDefs.Add('Name', ftString, 20, False);\n"
        "    T.IndexDefs.Add('', 'Id', [ixPrimary, ixUnique]); T.CreateTable; T.Open;\n"
        "    T.AppendRecord([1, 'one']);\n" + Body + "\n"
        "  finally T.Free; Db.Free; end;\n"
        "  Result := S;\nend");
  }

  String Dir, DbName;
};

TEST_F(ReviewEngineOwnership, PartsAndEntriesOfOtherObjectsAreNotFreedByScripts) {
  struct TCase {
    const char* Body;  // sets S to the refusal's message, then uses the owner again
    const char* Want;
  } const Cases[] = {
      {"U := TUpdateSQL.Create(nil); T.UpdateObject := U;"
       " try U.Query(0).Free; except on E: Exception do S := E.Message; end;"
       " U.Query(0).SQL.Text := 'SELECT 1'; T.UpdateObject := nil; U.Free;",
       "Object of class 'TQuery' belongs to its TUpdateSQL"},
      {"Q := TQuery.Create(nil); try Q.SQL.Free; except on E: Exception do S := E.Message; end;"
       " Q.SQL.Text := 'SELECT 1'; Q.Free;",
       "Object of class 'TStringList' belongs to its TQuery"},
      {"Q := TQuery.Create(nil); try Q.Params.Free; except on E: Exception do S := E.Message; end;"
       " Q.SQL.Text := 'SELECT :A'; Q.Free;",
       "Object of class 'TParams' belongs to its TQuery"},
      {"try T.IndexDefs.Free; except on E: Exception do S := E.Message; end; T.IndexDefs.Update;",
       "Object of class 'TIndexDefs' belongs to its TTable"},
      {"try T.AppendRecord([1, 'twin']); except on X: EDBEngineError do"
       " try X.Errors(0).Free; except on E: Exception do S := E.Message; end; end; T.Cancel;",
       "Object of class 'TDBError' belongs to its EDBEngineError"},
      {"try T.AppendRecord([1, 'twin']); except on X: EDBEngineError do"
       " try X.Free; except on E: Exception do S := E.Message; end; end; T.Cancel;",
       "Object of class 'EDBEngineError' belongs to its exception handler"},
      {"try T.AppendRecord([1, 'twin']); except on X: EDBEngineError do"
       " try raise EDBEngineError.Create(8710); except on Y: EDBEngineError do"
       " try X.Free; except on E: Exception do S := E.Message; end; end; end; T.Cancel;",
       "Object of class 'EDBEngineError' belongs to its exception handler"},
      {"try Db.Session.Free; except on E: Exception do S := E.Message; end;"
       " Db.Connected := False; Db.Connected := True;",
       "Object of class 'TSession' belongs to its TSessionList"},
      {"try T.DBSession.Free; except on E: Exception do S := E.Message; end; T.Close; T.Open;",
       "Object of class 'TSession' belongs to its TSessionList"},
      {"U := TUpdateSQL.Create(nil); try U.ModifySQL.Free; except on E: Exception do S := E.Message; end;"
       " U.ModifySQL.Text := 'x'; U.Free;",
       "Object of class 'TStringList' belongs to its TUpdateSQL"},
      {"U := TUpdateSQL.Create(nil); try U.SQL(2).Free; except on E: Exception do S := E.Message; end;"
       " U.DeleteSQL.Text := 'x'; U.Free;",
       "Object of class 'TStringList' belongs to its TUpdateSQL"},
      {"M := TBatchMove.Create(nil); try M.Mappings.Free; except on E: Exception do S := E.Message; end;"
       " M.Mappings.Add('a=b'); M.Free;",
       "Object of class 'TStringList' belongs to its TBatchMove"},
      {"try Db.Params.Free; except on E: Exception do S := E.Message; end; Db.Params.Add('X=1');",
       "Object of class 'TStringList' belongs to its TDatabase"},
  };
  for (const TCase& C : Cases) {
    const String Out = Run(C.Body);
    EXPECT_EQ(Out.substr(0, strlen(C.Want)), C.Want) << C.Body << "\n -> " << Out;
  }
}

// The refusal is an interpreter error of its own code, which an except
// block catches like any other error.
TEST_F(ReviewEngineOwnership, TheRefusalIsAnInterpreterErrorScriptsCanCatch) {
  EXPECT_EQ(Run("Q := TQuery.Create(nil); try Q.SQL.Free; finally Q.Free; end;").substr(0, 10), "error 113:");
  EXPECT_EQ(Run("Q := TQuery.Create(nil); try try Q.SQL.Free; except S := 'caught'; end; finally Q.Free; end;"),
            "caught");
}

// What the script made itself it still frees: its own lists, queries,
// update objects and sessions, and a database it made and named.
TEST_F(ReviewEngineOwnership, ObjectsTheScriptMadeAreStillFreed) {
  EXPECT_EQ(Run(R"(
    L := TStringList.Create; L.Free;
    Q := TQuery.Create(nil); Q.SQL.Text := 'SELECT 1'; Q.Free;
    U := TUpdateSQL.Create(nil); U.Free;
    Se := TSession.Create(nil); Se.SessionName := 'RvOwnSession'; Se.Open;
    S := B(Db.Session.FindDatabase(Db.DatabaseName) = Db);
    Se.Free;
    S := S + 'freed';)"),
            "Tfreed");
  // The database the script made is its own, even when a session hands it out.
  EXPECT_EQ(Run("T.Close; Db.Session.FindDatabase(Db.DatabaseName).Free; Db := TDatabase.Create(nil); S := 'freed';"),
            "freed");
}

// The same holds for the parts of any component (a label's font, a memo's
// lines, an image's picture, a form's canvas) and for a component its owner
// made as a part of itself; the owner goes on using them.
TEST(ReviewScriptFree, PublishedPartsAndSubComponentsStayWithTheirOwner) {
  TComponent Owner(nullptr);
  auto* Part = new TComponent(&Owner);
  Part->SetSubComponent(true);
  struct TCase {
    const char* Source;
    const char* Want;
  } const Cases[] = {
      {"var Lb: TLabel; begin Lb := TLabel.Create(nil);"
       " try try Lb.Font.Free; except on E: Exception do Result := E.Message; end; Lb.Font.Size := 12;"
       " finally Lb.Free; end; end",
       "Object of class 'TFont' belongs to its TLabel"},
      {"var M: TMemo; begin M := TMemo.Create(nil);"
       " try try M.Lines.Free; except on E: Exception do Result := E.Message; end;"
       " finally M.Free; end; end",
       "Object of class"},
      {"var I: TImage; begin I := TImage.Create(nil);"
       " try try I.Picture.Free; except on E: Exception do Result := E.Message; end;"
       " finally I.Free; end; end",
       "Object of class 'TPicture' belongs to its TImage"},
      {"var F: TForm; begin F := TForm.Create(nil);"
       " try try F.Canvas.Free; except on E: Exception do Result := E.Message; end; F.Canvas.Brush.Color := clRed;"
       " finally F.Free; end; end",
       "Object of class 'TControlCanvas' belongs to its TForm"},
      {"begin try Part.Free; except on E: Exception do Result := E.Message; end; end",
       "Object of class 'TComponent' belongs to its TComponent"},
      // What the script made, it frees, owned or not.
      {"var F: TFont; C: TComponent; begin F := TFont.Create; F.Free; C := TComponent.Create(Own); C.Free;"
       " Result := 'freed'; end",
       "freed"},
  };
  for (const TCase& C : Cases) {
    TRvEngOwnScript P;
    P.Give("Part", Part);
    P.Give("Own", &Owner);
    const String Out = P.Outcome(C.Source);
    EXPECT_EQ(Out.substr(0, strlen(C.Want)), C.Want) << C.Source << "\n -> " << Out;
  }
  EXPECT_EQ(Owner.ComponentCount(), 1);
}

}  // namespace
