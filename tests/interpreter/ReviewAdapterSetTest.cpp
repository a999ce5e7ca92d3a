// Review of the adapter set and the parts that its bindings hand to
// scripts: columns made on a data grid's column set, sub-objects a script
// frees under their owner.
#include <gtest/gtest.h>

#include <map>

#include "DataUnits.h"
#include "db/DBGrids.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace {
using namespace kx;
using namespace kxtest;

// A form with a data grid RvGrid over the people dataset.
class ReviewSetGridFixture : public TScriptFormTest {
 protected:
  void SetUp() override {
    TScriptFormTest::SetUp();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 400, 300);
    auto* Src = new TDataSource(Form.get());
    Src->SetDataSet(PeopleData(Form.get()));
    Grid = new TDBGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(0, 0, 300, 200);
    Grid->SetDataSource(Src);
    S.Give("RvGrid", Grid);
  }
  TDBGrid* Grid = nullptr;
  TDataScript S;
};

// A column made on the grid's columns with a bare constructor (a script's
// TColumn.Create, or new in C++) is announced to the grid only once it is
// whole, and the default columns make way for it as for Add (the grid's
// next layout would otherwise free it with them).
TEST_F(ReviewSetGridFixture, ColumnMadeOnTheColumnSetIsWholeWhenTheGridHearsOfIt) {
  ASSERT_EQ(Grid->Columns()->Count(), 2);  // the default columns
  auto* C = new TColumn(Grid->Columns());
  C->SetFieldName("Name");
  EXPECT_EQ(Grid->Columns()->Count(), 1);
  EXPECT_EQ(Grid->Columns()->Items(0), C);
  EXPECT_TRUE(C->IsStored());
  EXPECT_EQ(S.Outcome("var C: TColumn; begin C := TColumn.Create(RvGrid.Columns); C.FieldName := 'ID';"
                      " Result := IntToStr(RvGrid.Columns.Count) + RvGrid.Columns[0].FieldName + C.FieldName; end"),
            "2NameID");
  // Add still empties the default columns first, and a column made by the
  // class record still joins once.
  auto* Other = new TDBGrid(Form.get());
  Other->SetParent(Form.get());
  Other->SetDataSource(Grid->DataSource());
  ASSERT_EQ(Other->Columns()->Count(), 2);
  Other->Columns()->Add()->SetFieldName("ID");
  EXPECT_EQ(Other->Columns()->Count(), 1);
  TObject* Made = TColumn::StaticClass()->Create(Other->Columns());
  EXPECT_EQ(Other->Columns()->Count(), 2);
  EXPECT_EQ(static_cast<TColumn*>(Made)->Index(), 1);
  TBitmap B;
  B.SetSize(400, 300);
  Form->PaintTo(B.Canvas(), 0, 0);
}

// Objects the bindings hand out that another object (or the program) keeps:
// a script's Free of one is refused with error 113, each reached first by
// the path in the table (a part is marked when a getter hands it out), and
// the owner works on; the form then frees them all once.
TEST_F(ReviewSetGridFixture, FreeOfAnObjectTheOwnerKeepsIsRefused) {
  auto* Bar = new TStatusBar(Form.get());
  Bar->SetParent(Form.get());
  Bar->Panels()->Add()->SetText("p");
  auto* Head = new THeaderControl(Form.get());
  Head->SetParent(Form.get());
  auto* Menu = new TMainMenu(Form.get());
  auto* Sub = new TMenuItem(Menu);
  Sub->SetCaption("Sub");
  Menu->Items()->Add(Sub);
  auto* Tree = new TTreeView(Form.get());
  Tree->SetParent(Form.get());
  Tree->Items()->Add(nullptr, "n");
  auto* List = new TListView(Form.get());
  List->SetParent(Form.get());
  List->Items()->Add()->SetCaption("i");
  List->Columns()->Add();
  S.Give("RvBar", Bar);
  S.Give("RvHead", Head);
  S.Give("RvMenu", Menu);
  S.Give("RvSub", Sub);
  S.Give("RvTree", Tree);
  S.Give("RvList", List);
  struct TCase {
    const char* Part;
    const char* Check;
    const char* Want;
  } const Cases[] = {
      {"RvBar.Canvas", "Result := IntToStr(RvBar.Canvas.TextWidth('x') div 100) + RvBar.Panels[0].Text;", "0p"},
      {"RvHead.Canvas", "Result := RvHead.Canvas.TextWidth('x') div 100;", "0"},
      {"RvSub.Parent", "Result := RvMenu.Items.Count;", "1"},
      {"RvMenu.Items", "Result := RvMenu.Items.Items[0].Caption;", "Sub"},
      {"RvTree.Selected.Owner", "Result := RvTree.Items.Count;", "1"},
      {"RvList.Items.Item[0].Owner", "Result := RvList.Items.Count;", "1"},
      {"RvList.Column(0).Collection", "Result := RvList.Columns.Count;", "1"},
      {"Screen", "Result := Screen.FormCount > 0;", "True"},
      {"Application", "Result := Application.Title = Application.Title;", "True"},
  };
  Tree->SetSelected(Tree->Items()->GetFirstNode());
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Part);
    EXPECT_EQ(S.Outcome(String("begin ") + C.Part + ".Free; end").substr(0, 9), "error 113");
    EXPECT_EQ(S.Outcome(String("begin ") + C.Check + " end"), C.Want);
  }
  TBitmap B;
  B.SetSize(400, 300);
  Form->PaintTo(B.Canvas(), 0, 0);
  Form.reset();
}

// The set's lists searched in registration order: no event type name comes
// from two units, and the first default indexed read that answers for a
// TIndexDefs or a TDBGridColumns is the collection's own.
class TReviewSetLists : public TKxInterpreterAdapter {
 public:
  TReviewSetLists() : TKxInterpreterAdapter(nullptr) { RegisterKxInterpreterAdapters(this); }
  std::map<String, String> EventTypeUnits(std::vector<String>& Twice) const {
    std::map<String, String> Units;
    for (auto* E : std::as_const(*FEventHandlers).Items()) {
      auto* I = static_cast<TKxInterpreterIdentifier*>(E);
      if (!Units.emplace(UpperCase(I->Identifier), I->UnitName).second) Twice.push_back(I->Identifier);
    }
    return Units;
  }
  TClass FirstDefaultReadFor(TClass C) const {
    for (auto* E : std::as_const(*FDefaultGetters).Items()) {
      auto* M = static_cast<TKxInterpreterMethod*>(E);
      if (M->Func && M->FClassType && C->InheritsFrom(M->FClassType)) return M->FClassType;
    }
    return nullptr;
  }
};

TEST(ReviewSetLists, EventTypesOnceAndTheCollectionAnswersBrackets) {
  TReviewSetLists A;
  std::vector<String> Twice;
  EXPECT_EQ(A.EventTypeUnits(Twice).size(), 50u);
  EXPECT_TRUE(Twice.empty()) << Twice.front();
  EXPECT_EQ(A.FirstDefaultReadFor(TIndexDefs::StaticClass()), TCollection::StaticClass());
  EXPECT_EQ(A.FirstDefaultReadFor(TDBGridColumns::StaticClass()), TCollection::StaticClass());
}

// The program ends (static objects and units going in their order) with
// objects scripts made still alive: a form with a data grid and a column
// made on its columns, a dataset, a string list, a session.
TEST(ReviewSetProgramEnd, EndsCleanlyWithScriptObjectsAlive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TDataScript S;
        const String Got = S.Outcome(R"(var F: TForm; G: TDBGrid; Src: TDataSource; L: TStringList; Se: TSession;
          C: TColumn;
        begin
          F := TForm.Create(nil); F.Caption := 'left';
          G := TDBGrid.Create(F); G.Parent := F;
          Src := TDataSource.Create(F); G.DataSource := Src;
          C := TColumn.Create(G.Columns); C.FieldName := 'X';
          L := TStringList.Create; L.Add('kept');
          Se := TSession.Create(nil); Se.SessionName := 'RvLeft';
          F.Show;
          Result := G.Columns.Count;
        end)");
        std::fprintf(stderr, "%s\n", Got.c_str());
        std::exit(Got == "1" ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
