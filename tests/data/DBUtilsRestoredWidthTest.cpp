// Field layouts restored from an application storage hold widths a grid
// can show: a stored width beyond that (edited by hand, or from another
// program) is cut, and the grid's columns built from it stay in range.
#include <gtest/gtest.h>

#include <memory>

#include "KxAppIniStorage.h"
#include "KxDBUtils.h"
#include "KxMemoryDataset.h"
#include "db/DBGrids.h"
#include "vcl/Forms.h"

using namespace kx;

TEST(DBUtilsRestoredWidth, StoredWidthsAreCutToWhatAColumnShows) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetName("Wide");
  auto* D = new TKxMemoryData(Form.get());
  D->SetName("Items");
  D->FieldDefs()->Add("A", ftInteger);
  D->FieldDefs()->Add("B", ftString, 20);
  D->FieldDefs()->Add("C", ftString, 20);
  D->Open();
  auto* Source = new TDataSource(Form.get());
  Source->SetDataSet(D);
  auto* Grid = new TDBGrid(Form.get());
  Grid->SetParent(Form.get());
  Grid->SetDataSource(Source);

  TKxAppIniFileStorage Storage(nullptr);
  Storage.WriteString("L\\ItemsA", "0,2147483647,1");
  Storage.WriteString("L\\ItemsB", "1,-2147483648,1");
  Storage.WriteString("L\\ItemsC", "2,25,1");
  InternalRestoreFields(D, &Storage, "L", true);
  EXPECT_EQ(D->FieldByName("A")->DisplayWidth(), MaxRestoredDisplayWidth);
  EXPECT_EQ(D->FieldByName("B")->DisplayWidth(), 20) << "cut to 0: the field's own width";
  EXPECT_EQ(D->FieldByName("C")->DisplayWidth(), 25);

  // A field given a huge width another way still makes a column in range.
  D->FieldByName("C")->SetDisplayWidth(2000000000);
  Grid->Columns()->RebuildColumns();
  ASSERT_EQ(Grid->Columns()->Count(), 3);
  EXPECT_GT(Grid->Columns()->Items(0)->GetWidth(), MaxRestoredDisplayWidth);
  EXPECT_GT(Grid->Columns()->Items(2)->GetWidth(), MaxRestoredDisplayWidth);
  EXPECT_LE(Grid->Columns()->Items(2)->GetWidth(), 32767);
  EXPECT_GE(Grid->Columns()->Items(1)->GetWidth(), 0);
  Form->Show();
  Form->Repaint();
}
