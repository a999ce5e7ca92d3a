// Corvid styled grids: one form holds a styled string grid (a wallpaper
// behind the captions, a gradient and a coloured cell chosen by the style
// hook), an inspector grid with an expanded item and a changed value, the
// vertical data grid and the styled data grid over one memory dataset (the
// data grid with glyphs before its titles), and a grid header whose
// sections size the string grid's columns. Renders the form to
// corvid5demo.png in the folder given as the argument; with --display the
// form opens on the X display instead.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxMemoryDataset.h"
#include "KxcDBGrid.h"
#include "KxcGridHeaderControl.h"
#include "KxcInspectorGrid.h"
#include "KxcVertDBGrid.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

std::unique_ptr<TBitmap> Stripes() {
  auto B = std::make_unique<TBitmap>(8, 8);
  for (Integer Y = 0; Y < 8; ++Y) {
    B->Canvas()->Brush()->SetColor(Y < 4 ? TColor(0xE8D8C8) : TColor(0xD8C0A8));
    B->Canvas()->FillRect(TRect(0, Y, 8, Y + 1));
  }
  return B;
}

TImageList* Glyphs(TComponent* Owner) {
  auto* L = new TImageList(Owner);
  for (TColor C : {clRed, clGreen, clBlue}) {
    TBitmap B(12, 12);
    B.Canvas()->Brush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(TRect(0, 0, 12, 12));
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->Ellipse(1, 1, 11, 11);
    L->AddMasked(&B, clFuchsia);
  }
  return L;
}

int Run(const String& Folder, bool OnDisplay) {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("Corvid styled grids");
  Form->SetBounds(60, 60, 900, 620);
  auto Wall = Stripes();

  // The string grid under a header that joins its last two columns.
  auto* Header = new TKxcGridHeaderControl(Form);
  Header->SetParent(Form);
  Header->SetBounds(10, 10, 430, 22);
  for (auto [T, W] : {std::pair{"Product", 120}, std::pair{"Stock", 90}, std::pair{"Notes", 210}}) {
    auto* S = Header->GetSections()->Add();
    S->SetText(T);
    S->SetWidth(W);
  }
  auto* Grid = new TKxcStringGrid(Form);
  Grid->SetParent(Form);
  Grid->SetBounds(10, 34, 430, 200);
  Grid->SetColCount(4);
  Grid->SetRowCount(6);
  Grid->SetBitmap(Wall.get());
  TStringList Caps;
  for (const char* C : {"#", "Product", "Stock", "Notes"}) Caps.Add(C);
  Grid->SetCaptions(&Caps);
  const char* Rows[][3] = {{"Kettle", "12", "Steel, 1.7 l"},
                           {"Teapot", "3", "Porcelain"},
                           {"Mugs", "48", "Set of six, several colours"},
                           {"Grinder", "0", "Back in spring"},
                           {"Filter", "250", "Paper, size 4"}};
  for (Integer R = 0; R < 5; ++R) {
    Grid->SetCells(0, R + 1, IntToStr(R + 1));
    for (Integer C = 0; C < 3; ++C) Grid->SetCells(C + 1, R + 1, Rows[R][C]);
  }
  Grid->OnGetCellStyle = [Grid](TObject*, Integer C, Integer R, TcrvGridCellStyle& S) {
    if (C == 2 && R > 0 && Grid->Cells(C, R) == "0") {
      S.BackColor = TColor(0x8080FF);
      S.FontStyle = TFontStyles{fsBold};
    }
    // Captions without a fill show the wallpaper.
    if (C == 0 || R == 0 || (C == 1 && R == 3)) S.GradientFill = true;
  };
  Grid->OnGetCellGradientParams = [](TObject*, Integer C, Integer R, TRect&, TKxcGradient*& G) {
    if (C == 0 || R == 0) {
      G = nullptr;
      return;
    }
    G->SetFromColor(TColor(0xFFF0E0));
    G->SetToColor(TColor(0xC08040));
    G->SetOrientation(fgdVertical);
  };
  TStringList Join;
  for (const char* J : {"2", "1", "1"}) Join.Add(J);
  Header->SetJoinColumns(&Join);
  Header->SetGrid(Grid);
  Header->ResizeColumns();

  // The inspector grid.
  auto* Insp = new TKxcInspectorGrid(Form);
  Insp->SetParent(Form);
  Insp->SetBounds(460, 10, 420, 224);
  Insp->SetColWidths(0, 130);
  auto Item = [Insp](const char* Caption, std::initializer_list<const char*> Values) {
    TKxcGridItem* I = Insp->Items()->Add();
    I->SetCaption(Caption);
    for (const char* V : Values) I->GetValues()->Add(V);
    return I;
  };
  Item("Name", {"Corvid"});
  TKxcGridItem* Sizes = Item("Sizes", {"Small", "Medium", "Large"});
  Item("Colour", {"Slate blue"});
  Item("Weight", {"1.2 kg"});
  Sizes->SetExpanded(true);
  Sizes->SetValue(2, "Middle");
  Insp->Rebuild();

  // One dataset for both data grids.
  auto* Data = new TKxMemoryData(Form);
  Data->FieldDefs()->Add("Name", ftString, 30);
  Data->FieldDefs()->Add("Qty", ftInteger);
  Data->FieldDefs()->Add("Price", ftFloat);
  Data->FieldDefs()->Add("InStock", ftBoolean);
  Data->FieldDefs()->Add("Since", ftDate);
  Data->Open();
  for (Integer I = 0; I < 12; ++I) {
    Data->Append();
    Data->FieldByName("Name")->SetAsString(String("Article ") + IntToStr(I + 1));
    Data->FieldByName("Qty")->SetAsInteger(I * 7 % 23);
    Data->FieldByName("Price")->SetAsFloat(1.25 * (I + 1));
    Data->FieldByName("InStock")->SetAsBoolean(I % 3 != 0);
    Data->FieldByName("Since")->SetAsDateTime(EncodeDate(2024, 1 + I % 12, 1 + I));
    Data->Post();
  }
  Data->First();
  Data->Next();
  auto* Source = new TDataSource(Form);
  Source->SetDataSet(Data);

  auto* Vert = new TKxcVertDBSGrid(Form);
  Vert->SetParent(Form);
  Vert->SetBounds(10, 250, 300, 350);
  Vert->SetColWidths(0, 90);
  Vert->SetDefaultRowHeight(26);
  Vert->SetDataSource(Source);

  auto* DB = new TKxcDBGrid(Form);
  DB->SetParent(Form);
  DB->SetBounds(320, 250, 560, 350);
  DB->SetCaptionHeight(30);
  DB->SetGlyphs(Glyphs(Form));
  DB->SetBitmap(Wall.get());
  DB->SetDataSource(Source);
  DB->UpdateSize();

  Form->Show();
  Application->ProcessMessages();
  std::printf("a styled string grid under a grid header, an inspector grid, a vertical and a styled data grid\n");
  return demo::ShowOrSave(Form, OnDisplay, Folder, "corvid5demo.png");
}

}  // namespace

int main(int argc, char** argv) { return demo::Main(argc, argv, Run); }
