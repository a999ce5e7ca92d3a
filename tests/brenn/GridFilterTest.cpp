// The grid filter: each operator on a grid with non-ASCII texts, skipped
// words between conditions, malformed expressions, narrowing, showing all
// rows again, and a grid freed under the filter.
#include <gtest/gtest.h>

#include <memory>

#include "KxGridFilter.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Column 0 is a row number; row 0 names the columns.
std::unique_ptr<TStringGrid> FilterGrid(TComponent* Owner) {
  auto G = std::make_unique<TStringGrid>(Owner);
  const std::vector<std::vector<String>> Rows = {
      {"#", "Name", "City", "Age"},
      {"1", "Anna", "Paris", "4"},
      {"2", "Hans", "Zürich", "100"},
      {"3", "Jean", "Paris", "30"},
      {"4", "Ängel", "Zürich", "9"},
      {"5", "DANIEL", "Köln", "31"},
  };
  G->SetColCount(4);
  G->SetRowCount(Integer(Rows.size()));
  for (size_t R = 0; R < Rows.size(); ++R)
    for (size_t C = 0; C < Rows[R].size(); ++C) G->SetCells(Integer(C), Integer(R), Rows[R][C]);
  return G;
}

// The first cells (numbers) of the rows still shown.
String FilterShown(TStringGrid* G) {
  String S;
  for (Integer R = 1; R < G->RowCount(); ++R)
    if (G->RowHeights(R) > 0) S += G->Cells(0, R);
  return S;
}

}  // namespace

TEST(GridFilter, EachOperatorHidesTheRowsThatFail) {
  const std::vector<std::pair<String, String>> Cases = {
      {"[City] = \"Paris\"", "13"},
      {"[City] = \"paris\"", ""},
      {"[City] <> \"Zürich\"", "135"},
      {"[City] = \"Zürich\"", "24"},
      {"[Age] > \"30\"", "145"},  // text order: "4" and "9" sort after "30", "100" before
      {"[Age] < \"30\"", "2"},
      {"[Name] LIKE \"an\"", "1235"},   // A to Z are lowered: DANIEL matches
      {"[Name] like \"äng\"", ""},     // other letters are compared as they are
      {"[Name] like \"Äng\"", "4"},
      {"[City] > \"Paris\"", "24"},    // "Zürich" after "Paris"; "Köln" before
      {"[Name] like \"an\" and [City] <> \"Paris\"", "25"},
      {"  [City]=\"Paris\"[Age]<\"4\"", "3"},
  };
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  TKxGridFilter Filter(nullptr);
  for (const auto& [Expr, Shown] : Cases) {
    SCOPED_TRACE(Expr);
    auto G = FilterGrid(F.get());
    Filter.SetGrid(G.get());
    EXPECT_TRUE(Filter.ParseFilter(Expr));
    Filter.ApplyFilter();
    EXPECT_EQ(FilterShown(G.get()), Shown);
    EXPECT_GT(G->RowHeights(0), 0) << "the column names stay";
  }
}

TEST(GridFilter, MalformedExpressionHidesNothing) {
  const std::vector<String> Cases = {
      "",
      "   ",
      "City = \"Paris\"",
      "[City = \"Paris\"",
      "[] = \"Paris\"",
      "[Town] = \"Paris\"",
      "[#] = \"1\"",  // column 0 is not searched
      "[City] = Paris",
      "[City] = \"Paris",
      "[City] ~ \"Paris\"",
      "[City] = \"Paris\" and [Town] = \"x\"",
  };
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto G = FilterGrid(F.get());
  TKxGridFilter Filter(nullptr);
  Filter.SetGrid(G.get());
  for (const String& Expr : Cases) {
    SCOPED_TRACE(Expr);
    EXPECT_FALSE(Filter.ParseFilter(Expr));
    Filter.Filter(Expr);
    EXPECT_EQ(FilterShown(G.get()), "12345");
  }
}

TEST(GridFilter, FiltersNarrowUntilShowRows) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto G = FilterGrid(F.get());
  G->SetDefaultRowHeight(20);
  G->SetRowHeights(0, 30);
  TKxGridFilter Filter(nullptr);
  Filter.SetGrid(G.get());
  Filter.Filter("[City] <> \"Köln\"");
  EXPECT_EQ(FilterShown(G.get()), "1234");
  Filter.Filter("[City] = \"Zürich\"");
  EXPECT_EQ(FilterShown(G.get()), "24");
  Filter.Filter("[City] = \"Köln\"");
  EXPECT_EQ(FilterShown(G.get()), "") << "a hidden row is not shown again";
  Filter.ShowRows();
  EXPECT_EQ(FilterShown(G.get()), "12345");
  for (Integer R = 0; R < G->RowCount(); ++R) EXPECT_EQ(G->RowHeights(R), 20);
}

TEST(GridFilter, GridFreedUnderTheFilter) {
  TKxGridFilter Filter(nullptr);
  {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto G = FilterGrid(F.get());
    Filter.SetGrid(G.get());
  }
  EXPECT_EQ(Filter.GetGrid(), nullptr);
  Filter.Filter("[City] = \"Paris\"");
  Filter.ShowRows();
  EXPECT_FALSE(Filter.ParseFilter("[City] = \"Paris\""));
}
