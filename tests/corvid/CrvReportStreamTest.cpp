// The report, cross-table, export and serializer components through a form
// file: every published value set away from its default comes back, the
// references among them included, and the constructors' values are the
// declared defaults.
#include "../data/PublishedValuesSupport.h"
#include "../platform/FormTextSupport.h"
#include "KxMemoryDataset.h"
#include "KxcCrossTable.h"
#include "KxcExportComponents.h"
#include "KxcReport.h"
#include "KxcXMLSerializer.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// Names the values that differ.
void CrvReportStreamSame(TComponent* Back, TComponent* Original) {
  // Both components are flattened to maps from property path to value text, nested objects
  // included, so fonts and colours inside a component are compared as well.
  const auto A = kxtest::PublishedValuesDeep(Back, 3), B = kxtest::PublishedValuesDeep(Original, 3);
  // The walk follows the original's values: one missing from the copy fails like one that differs,
  // but a value found only in the copy goes unnoticed. EXPECT rather than ASSERT lets a single run
  // name each property that was lost.
  for (const auto& [K, V] : B) {
    auto It = A.find(K);
    EXPECT_TRUE(It != A.end() && It->second == V)
        << Original->GetName() << "." << K << ": " << V << " came back as " << (It == A.end() ? "nothing" : It->second);
  }
}

TEST(CrvReportStream, EveryPropertyComesBack) {
  // The reader creates components from the class names in the text, so the classes have to be
  // registered before ReadForm runs. The dataset is among them because other components refer to
  // it.
  RegisterClasses({TKxcReportItem::StaticClass(), TKxcReportScrollBox::StaticClass(), TKxcReport::StaticClass(),
                   TKxcReportParamsEditor::StaticClass(), TKxcPrintCrossTable::StaticClass(),
                   TKxcExportExcel::StaticClass(), TKxcExportXML::StaticClass(), TKxcExportDataset::StaticClass(),
                   TKxcExportHTML::StaticClass(), TKxcXMLSerializer::StaticClass(), TKxMemoryData::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("CrvReportForm");
  // This one is not compared itself. It sits on the form so that the DataSet references of the
  // cross table and the exporters have a target when the text is read.
  auto* Data = kxtest::MakeOn<TKxMemoryData>(F.get(), "Data1");
  auto* Box = kxtest::MakeOn<TKxcReportScrollBox>(F.get(), "Surface1");
  auto* Item = kxtest::MakeOn<TKxcReportItem>(F.get(), "Item1");
  // From here on each value should differ from what the constructor sets. A property left at its
  // default would compare equal even if it were never written.
  Item->SetBkColor(clYellow);
  Item->SetBvColor(clRed);
  Item->SetTransparent(1);
  Item->SetAlignment(3);
  Item->SetSideLeft(0);
  Item->SetSideTop(0);
  Item->SetSideRight(0);
  Item->SetSideBottom(0);
  Item->SetPenStyle(2);
  Item->SetPenWidth(3);
  Item->SetText("Dear {#Name}");
  Item->SetCompName("Component9");
  Item->SetFName("Serif");
  Item->SetFSize(13);
  Item->SetFColor(clNavy);
  Item->SetFStyle(5);
  Item->SetContainOLE(true);  // the size mode is stored only then
  Item->SetOLESizeMode(1);
  Item->SetFixed(1);
  auto* Report = kxtest::MakeOn<TKxcReport>(F.get(), "Report1");
  Report->GetReport()->Add("object P: TPanel");
  Report->GetReport()->Add("end");
  auto* Editor = kxtest::MakeOn<TKxcReportParamsEditor>(F.get(), "Editor1");
  // A reference goes into form text as the name of the other component, so its target must belong
  // to the same form and carry a name.
  Editor->SetReport(Report);
  auto* Cross = kxtest::MakeOn<TKxcPrintCrossTable>(F.get(), "Cross1");
  Cross->SetDataSet(Data);
  Cross->SetColumnFieldName("A");
  Cross->SetRowFieldName("B");
  Cross->SetValueFieldName("C");
  Cross->SetOptions(TPCTOptions{fcoShowPageNumbers, fcoIntermediateTopIndent});
  Cross->SetPageWidth(700);
  Cross->SetPageHeight(900);
  // The fractions used here, such as 1.5, 0.75 and 0.25, are exact in binary, so the trip through
  // text cannot change them by rounding.
  Cross->SetColWidthInSantim(1.5f);
  Cross->SetRowHeightInSantim(0.75f);
  Cross->SetCaptColWidthInSantim(2);
  Cross->SetCaptRowHeightInSantim(0.25f);
  Cross->GetIndentsInSantim()->SetLeft(2);
  Cross->GetIndentsInSantim()->SetBottom(0.5f);
  // These values lie two objects deep, in Fonts and then Results, and come back only if the
  // streaming descends into nested objects.
  Cross->GetFonts()->GetResults()->SetSize(15);
  Cross->GetColors()->SetCaptions(clLime);
  Cross->GetColors()->SetIntermediateResults(clAqua);
  Cross->SetTitle("Sales");
  Cross->SetTitleAlignment(taRightJustify);
  auto* Excel = kxtest::MakeOn<TKxcExportExcel>(F.get(), "Excel1");
  Excel->SetDataSet(Data);
  Excel->SetCaptions(fecFieldNames);
  Excel->SetSaveToFileName("out.xlsx");
  Excel->SetTransliterateRusToEng(true);
  Excel->SetMaxFieldSize(9);
  Excel->GetHeader()->Add("Head");
  Excel->GetSubHeader()->Add("Sub");
  Excel->GetFooter()->Add("Foot");
  Excel->GetHeaderFont()->SetSize(16);
  // An empty set is a value to be written too. If it were left out, the font would come back with
  // the style its constructor gives it.
  Excel->GetHeaderFont()->SetStyle(TFontStyles{});
  Excel->GetSubHeaderFont()->SetSize(8);
  Excel->SetAutoColumnFit(false);
  Excel->SetBackgroundPicture("back.bmp");
  Excel->SetExcelVisible(true);
  Excel->SetForceTextFormat(true);
  Excel->SetCloseExcel(true);
  Excel->SetOptions(TKxcExportOptions{jeoOutputFormattedStrings});
  auto* Xml = kxtest::MakeOn<TKxcExportXML>(F.get(), "Xml1");
  Xml->SetCaptions(fecNone);
  Xml->SetSaveToFileName("out.xml");
  auto* Copy = kxtest::MakeOn<TKxcExportDataset>(F.get(), "Copy1");
  Copy->SetOptions(TKxcExportOptions{jeoOutputInvisibleColumns});
  auto* Html = kxtest::MakeOn<TKxcExportHTML>(F.get(), "Html1");
  Html->GetStyles()->Add("td {}");
  Html->GetHeader()->Add("<h1>x</h1>");
  Html->GetFooter()->Add("end");
  auto* Ser = kxtest::MakeOn<TKxcXMLSerializer>(F.get(), "Ser1");
  Ser->SetGenerateFormattedXML(false);
  Ser->SetExcludeEmptyValues(true);
  Ser->SetExcludeDefaultValues(true);
  Ser->SetReplaceReservedSymbols(true);
  Ser->SetStrongConformity(false);
  Ser->SetIgnoreUnknownTags(true);
  Ser->SetWrapCollections(false);

  // The text is the only link between the two forms. The first form stays alive because its
  // components are the reference for the comparison.
  const String Text = formtext::TextOf(F.get());
  auto Back = formtext::ReadForm(Text);
  for (TComponent* C : std::vector<TComponent*>{Box, Item, Report, Editor, Cross, Excel, Xml, Copy, Html, Ser}) {
    // Components are matched by name, which is why each was given one. The assertion ends the test
    // before a null pointer could be compared.
    TComponent* B = Back->FindComponent(C->GetName());
    ASSERT_NE(B, nullptr) << C->GetName();
    CrvReportStreamSame(B, C);
  }
  // The cast is unchecked. It relies on the loop above having found a component of this name, and
  // on the name standing for the same class in both forms.
  auto* ReportBack = static_cast<TKxcReport*>(Back->FindComponent("Report1"));
  EXPECT_EQ(ReportBack->GetReport()->Text(), Report->GetReport()->Text());
  auto* ExcelBack = static_cast<TKxcExportExcel*>(Back->FindComponent("Excel1"));
  // Text ends each line with a newline, so the single line added comes back as "Foot" and a line
  // break.
  EXPECT_EQ(ExcelBack->GetFooter()->Text(), "Foot\n");
  EXPECT_EQ(ExcelBack->GetHeaderFont()->GetStyle(), TFontStyles{});

  // Fresh components write nothing they would not read back as they are.
  std::unique_ptr<TForm> Plain(CreateNewForm<TForm>(nullptr));
  Plain->SetName("CrvReportPlain");
  std::vector<TComponent*> Fresh{kxtest::MakeOn<TKxcReportItem>(Plain.get(), "I"), kxtest::MakeOn<TKxcPrintCrossTable>(Plain.get(), "C"),
                                 kxtest::MakeOn<TKxcExportExcel>(Plain.get(), "E"), kxtest::MakeOn<TKxcXMLSerializer>(Plain.get(), "S")};
  // A value equal to its declared default is not written. With a declared default of 5 and a
  // constructor that sets 7, a property set to 5 would be left out and come back as 7. Position
  // and size are exempt from the check.
  kxtest::ExpectConstructorValuesDeclared(Fresh, {"Left", "Top", "Width", "Height"});
  // Nothing was set on these four, so the round trip must reproduce what their constructors set.
  auto PlainBack = formtext::ReadForm(formtext::TextOf(Plain.get()));
  for (TComponent* C : Fresh)
    CrvReportStreamSame(PlainBack->FindComponent(C->GetName()), C);
}

}  // namespace
