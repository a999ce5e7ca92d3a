// Form files of the small non-visual utilities: a fresh component writes
// none of its published values, and values set come back.
#include "KxAlarms.h"
#include "KxConverter.h"
#include "KxDataEmbedded.h"
#include "KxEasterEgg.h"
#include "KxEnterTab.h"
#include "KxLogFile.h"
#include "KxMouseGesture.h"
#include "KxPatchFile.h"
#include "KxPrint.h"
#include "KxProfilerForm.h"
#include "KxStringHolder.h"
#include "KxWinHelp.h"
#include "NonVisualUtilSupport.h"

using namespace kx;
using namespace nvutiltest;

// Two round trips of the same form: first untouched, to see that defaults stay out of the file,
// then with values set, to see that they are written and read back.
TEST(UtilityFormFile, FreshComponentsWriteNothingAndSetValuesComeBack) {
  // The reader creates components by the class names in the file, so each class has to be
  // registered before the first read.
  RegisterClasses({TKxMouseGesture::StaticClass(), TKxAlarms::StaticClass(), TKxProfiler::StaticClass(),
                   TKxPatchFile::StaticClass(), TKxPrint::StaticClass(), TKxWinHelp::StaticClass(),
                   TKxEasterEgg::StaticClass(), TKxEnterAsTab::StaticClass(), TKxStrHolder::StaticClass(),
                   TKxConverter::StaticClass(), TKxDataEmbedded::StaticClass(), TKxLogFile::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("Host");
  auto* G = new TKxMouseGesture(F.get());
  G->SetName("Gesture");
  (new TKxAlarms(F.get()))->SetName("Alarms");
  auto* Prof = new TKxProfiler(F.get());
  Prof->SetName("Prof");
  auto* Patch = new TKxPatchFile(F.get());
  Patch->SetName("Patch");
  (new TKxPrint(F.get()))->SetName("Print");
  (new TKxWinHelp(F.get()))->SetName("Help");
  auto* Egg = new TKxEasterEgg(F.get());
  Egg->SetName("Egg");
  auto* Enter = new TKxEnterAsTab(F.get());
  Enter->SetName("Enter");
  // Unlike the other components here, this one is a control and also needs a parent.
  Enter->SetParent(F.get());
  (new TKxStrHolder(F.get()))->SetName("Holder");
  auto* Conv = new TKxConverter(F.get());
  Conv->SetName("Conv");
  (new TKxDataEmbedded(F.get()))->SetName("Data");
  auto* Log = new TKxLogFile(F.get());
  Log->SetName("Log");
  String Text;
  NvUtilReadBack(F.get(), &Text);
  // The text is searched for "Name =", so one occurrence in any component fails the check. The
  // names are shared by all components and cover the properties of several.
  for (const char* Name : {"TrailLimit", "Grid", "Delay", "Active", "Enabled", "Sorted", "ChangeInFile",
                           "OwnerDraw", "ControlKeys", "EnterAsTab", "AllowDefault", "MacroChar",
                           "Duplicates", "DataType", "Digits", "Precision", "DisplayTrue", "FloatFormat",
                           "DateOrder", "FourDigitYear", "DateSeparator", "AMString", "AutoSave", "SizeLimit",
                           "StrData", "EmbeddedData", "AboutQuill"})
    EXPECT_EQ(Text.find(String(Name) + " ="), String::npos) << Name << " written at its default:\n" << Text;

  // Other objects may rightly write a Width, so only the part from this object's header to the
  // next "end" is examined. The component has a fixed width, which has no place in the file.
  const size_t EnterAt = Text.find("object Enter");
  ASSERT_NE(EnterAt, String::npos);
  const String EnterText = Text.substr(EnterAt, Text.find("end", EnterAt) - EnterAt);
  EXPECT_EQ(EnterText.find("Width"), String::npos) << EnterText;

  // Each value from here on has to differ from its default: a default would be left out of the
  // file, and finding it again in the copy would prove nothing.
  G->SetGrid(40);
  G->SetActive(false);
  TStringList Names;
  Names.SetTextStr("A\nB\n");
  Prof->SetNames(&Names);
  Prof->SetSorted(true);
  Patch->SetChangeInFile(false);
  Patch->SetEndFile("out.bin");
  // The blank string counts as an entry like the others, so four must come back.
  Patch->GetDifferences()->AddStrings({"t", "", "1", "1"});
  Egg->SetEgg("xyz");
  Egg->SetControlKeys({ssCtrl});
  Enter->SetAllowDefault(false);
  Conv->SetDataType(dtInteger);
  Conv->SetText("12");
  Conv->SetDisplayTrue("Ja");
  // The format is an object inside the converter, so its values are stored as nested properties
  // and have to survive along with the converter's own.
  Conv->GetDateTimeFormat()->SetDateSeparator('.');
  Conv->GetDateTimeFormat()->SetTimeFormat(tfHMM);
  Log->SetSizeLimit(500);
  Log->SetAutoSave(true);
  // Text is replaced by the second file, so a failure below prints the version with the values
  // set.
  auto Copy = NvUtilReadBack(F.get(), &Text);
  auto* G2 = dynamic_cast<TKxMouseGesture*>(Copy->FindComponent("Gesture"));
  auto* Prof2 = dynamic_cast<TKxProfiler*>(Copy->FindComponent("Prof"));
  auto* Patch2 = dynamic_cast<TKxPatchFile*>(Copy->FindComponent("Patch"));
  auto* Egg2 = dynamic_cast<TKxEasterEgg*>(Copy->FindComponent("Egg"));
  auto* Enter2 = dynamic_cast<TKxEnterAsTab*>(Copy->FindComponent("Enter"));
  auto* Conv2 = dynamic_cast<TKxConverter*>(Copy->FindComponent("Conv"));
  auto* Log2 = dynamic_cast<TKxLogFile*>(Copy->FindComponent("Log"));
  // A missing component or wrong class gives a null pointer. Checking all seven at once stops the
  // test before any is used, and prints the form text.
  ASSERT_TRUE(G2 && Prof2 && Patch2 && Egg2 && Enter2 && Conv2 && Log2) << Text;
  EXPECT_EQ(G2->GetGrid(), 40);
  EXPECT_FALSE(G2->GetActive());
  EXPECT_TRUE(Prof2->GetSorted());
  EXPECT_EQ(Prof2->GetNames()->Text(), "A\nB\n");
  EXPECT_FALSE(Patch2->GetChangeInFile());
  EXPECT_EQ(Patch2->GetEndFile(), "out.bin");
  EXPECT_EQ(Patch2->GetDifferences()->Count(), 4);
  EXPECT_EQ(Egg2->GetEgg(), "xyz");
  // Compared as a whole set, so a default modifier left in beside ssCtrl would fail as well.
  EXPECT_EQ(Egg2->GetControlKeys(), TShiftState{ssCtrl});
  EXPECT_FALSE(Enter2->GetAllowDefault());
  EXPECT_EQ(Conv2->GetDataType(), dtInteger);
  EXPECT_EQ(Conv2->GetText(), "12");
  EXPECT_EQ(Conv2->GetDisplayTrue(), "Ja");
  EXPECT_EQ(Conv2->GetDateTimeFormat()->GetDateSeparator(), '.');
  EXPECT_EQ(Conv2->GetDateTimeFormat()->GetTimeFormat(), tfHMM);
  EXPECT_EQ(Log2->GetSizeLimit(), 500u);
  EXPECT_TRUE(Log2->GetAutoSave());
}
