// Grid export demo: a data grid over a small memory dataset of products is
// written as delimited text, an HTML page, an XML data packet, a spreadsheet
// workbook and a word-processor document into the folder given as the
// argument (the current folder without one), reporting progress as it goes.
#include <cstdio>
#include <filesystem>

#include "KxDBGridExport.h"
#include "KxMemoryDataset.h"
#include "Units.h"

using namespace vcl;
using namespace kx;

int main(int argc, char** argv) {
  const std::string Folder = argc > 1 ? argv[1] : ".";
  InitializeUnit("KxDBGridExport");
  {
    TKxMemoryData Products(nullptr);
    Products.FieldDefs()->Add("Code", ftString, 10);
    Products.FieldDefs()->Add("Name", ftString, 60);
    Products.FieldDefs()->Add("Price", ftCurrency);
    Products.FieldDefs()->Add("InStock", ftBoolean);
    Products.Open();
    Products.AppendRecord({"A-100", "Desk lamp, \"brass\"", 39.5, true});
    Products.AppendRecord({"B-220", "Chair <oak>", 120.0, false});
    Products.AppendRecord({"C-310", "=Shelf", 74.25, true});
    Products.AppendRecord({"D-400", "Teppich für Flure", 99.0, true});
    TDataSource Source(nullptr);
    Source.SetDataSet(&Products);
    TDBGrid Grid(nullptr);
    Grid.SetDataSource(&Source);
    Grid.Columns()->Items(1)->Title()->SetCaption("Product");

    TKxDBGridCSVExport Csv(nullptr);
    Csv.SetExportSeparator(esSemiColon);
    TKxDBGridHTMLExport Html(nullptr);
    Html.SetDocTitle("Products");
    TKxDBGridXMLExport Xml(nullptr);
    TKxDBGridExcelExport Excel(nullptr);
    Excel.SetAutoFit(true);
    TKxDBGridWordExport Word(nullptr);
    Word.SetOrientation(woLandscape);
    const std::pair<TKxCustomDBGridExport*, const char*> Exports[] = {
        {&Csv, "products.csv"}, {&Html, "products.html"}, {&Xml, "products.xml"},
        {&Excel, "products.xlsx"}, {&Word, "products.docx"}};
    for (auto [Exporter, Name] : Exports) {
      const std::string File = (std::filesystem::path(Folder) / Name).string();
      Exporter->SetGrid(&Grid);
      Exporter->SetFileName(File);
      Exporter->OnProgress = TKxExportProgressEvent(
          [](TObject*, Cardinal, Cardinal Max, Cardinal Position, const String& Text, bool&) {
            std::printf("  %s %u/%u\n", Text.c_str(), Position, Max);
          });
      const bool Ok = Exporter->ExportGrid();
      std::printf("%s: %s (%ju bytes)\n", File.c_str(), Ok ? "written" : Exporter->GetLastExceptionMessage().c_str(),
                  std::uintmax_t(Ok ? std::filesystem::file_size(File) : 0));
    }
  }
  FinalizeUnit("KxDBGridExport");
  return 0;
}
