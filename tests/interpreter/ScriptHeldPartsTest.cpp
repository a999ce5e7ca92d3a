// Parts that the bindings hand out of another object (a grid's column and
// row lists, a column's default font, an image's canvas, the screen's
// lists, a database the session made): a script's Free of one is refused
// with error 113, the owner keeps working, and everything goes cleanly with
// the owner. (A field a script frees closes its dataset, which is allowed:
// ReviewDataAdaptersTest.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "DataUnits.h"
#include "db/DBGrids.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Grids.h"

namespace {
using namespace kx;
using namespace kxtest;

// A form with a string grid G (cell 1,0 holds 'a'), a data grid DG on the
// people dataset with one column on Name, and an image Img.
class ScriptHeldParts : public TScriptFormTest {
 protected:
  void SetUp() override {
    TScriptFormTest::SetUp();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 400, 300);
    auto* G = new TStringGrid(Form.get());
    G->SetParent(Form.get());
    G->SetCells(1, 0, "a");
    TKxMemoryData* Data = PeopleData(Form.get());
    auto* Src = new TDataSource(Form.get());
    Src->SetDataSet(Data);
    auto* DG = new TDBGrid(Form.get());
    DG->SetParent(Form.get());
    DG->SetDataSource(Src);
    DG->Columns()->Add()->SetFieldName("Name");
    auto* Img = new TImage(Form.get());
    Img->SetParent(Form.get());
    Img->SetBounds(0, 0, 10, 10);
    S.Give("G", G);
    S.Give("DG", DG);
    S.Give("Img", Img);
  }
  TDataScript S;
};

TEST_F(ScriptHeldParts, FreeOfAPartIsRefusedAndTheOwnerWorksOn) {
  struct TCase {
    const char* Part;   // what the script frees
    const char* Check;  // statements that use the owner afterwards
    const char* Want;
  } const Cases[] = {
      {"G.Cols(1)", "Result := G.Cols(1).Strings[0];", "a"},
      {"G.Rows(0)", "Result := G.Rows(0).Strings[1];", "a"},
      {"Screen.Fonts", "Result := Screen.Fonts.ClassName;", "TStringList"},
      {"Screen.Imes", "Result := Screen.Imes.ClassName;", "TStringList"},
      {"DG.Columns[0].DefaultFont", "Result := DG.Columns[0].DefaultFont.ClassName + DG.Columns[0].FieldName;",
       "TFontName"},
      {"DG.Columns[0].Title.DefaultFont", "Result := DG.Columns[0].Title.DefaultFont.ClassName;", "TFont"},
      {"Img.Canvas", "Img.Canvas.Brush.Color := clRed; Img.Canvas.FillRect(Rect(0, 0, 5, 5)); Result := 'drawn';",
       "drawn"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Part);
    EXPECT_EQ(S.Outcome(String("begin ") + C.Part + ".Free; end").substr(0, 9), "error 113");
    EXPECT_EQ(S.Outcome(String("begin ") + C.Check + " end"), C.Want);
  }
  // The owners go with the form; nothing a script touched is freed twice.
  Form.reset();
}

// A database the session made for a table (named by its folder) is the
// session's: the table's OpenDatabase gives it held.
TEST(ScriptHeldEngineParts, TemporaryDatabaseOfATableIsTheSessions) {
  std::string Tmpl = "/tmp/kx-heldparts-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
  {
    TDataScript S;
    EXPECT_EQ(S.Outcome("var T: TTable; D: TDatabase; begin T := TTable.Create(nil); T.DatabaseName := '" +
                        String(Tmpl) + "'; D := T.OpenDatabase; try D.Free; finally T.CloseDatabase(D); T.Free; end; end")
                  .substr(0, 9),
              "error 113");
  }
  std::filesystem::remove_all(Tmpl);
}

}  // namespace
