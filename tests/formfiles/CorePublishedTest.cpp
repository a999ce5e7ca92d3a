// What the core foundation's classes publish, one table per unit group:
// each class publishes the names listed, ordinal settings declare the
// default the table gives and a new instance holds it, and the settings
// marked "never stored" stay out of form files.
#include <map>
#include <memory>
#include <vector>

#include "Classes.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// Both markers share the Int64 column with real defaults, so a row whose expected value equalled
// one of them would skip the comparison of values.
constexpr Int64 Any = NoDefault;     // published; no ordinal default to check
// One below NoDefault keeps the two markers distinct, so CheckTable can tell "must not be stored"
// from "nothing to compare".
constexpr Int64 Never = NoDefault - 1;  // published and never written to a form file

struct Row {
  const char* Class;
  std::vector<std::pair<const char*, Int64>> Props;
};

// Searches the listed classes by exact name and gives null when none matches, which CheckTable
// turns into a failure.
TClass Listed(const String& Name) {
  for (TClass C : ListedClasses())
    if (C->Name == Name) return C;
  return nullptr;
}

// Checks the class's property information first, then a new instance where one can be made. Each
// instance is freed at the end of its row, before the host form that was passed to its factory.
void CheckTable(const std::vector<Row>& Table) {
  std::unique_ptr<TForm> Host(CreateNewForm<TForm>(nullptr));
  for (const Row& R : Table) {
    SCOPED_TRACE(R.Class);
    TClass C = Listed(R.Class);
    // A fatal assertion leaves CheckTable at once, so the rows after a missing class are not
    // checked.
    ASSERT_NE(C, nullptr) << "class not defined";
    // Without a factory, or when it returns null, Fresh stays empty: names and declared defaults
    // are still checked, while stored state and starting values are passed over.
    TObject* O = C->Factory ? C->Factory(Host.get()) : nullptr;
    std::unique_ptr<TObject> Fresh;
    if (O) {
      // Has to come before AfterConstruction: the form is made in code and has no form resource to
      // load.
      if (auto* F = dynamic_cast<TCustomForm*>(O)) F->MarkCreatedNew();
      O->AfterConstruction();
      Fresh.reset(O);
    }
    for (const auto& [Name, Default] : R.Props) {
      PPropInfo P = GetPropInfo(C, Name);
      // A missing name is a non-fatal failure, and skipping to the next entry keeps the null P
      // from being used below while the other names still get checked.
      if (!P) {
        ADD_FAILURE() << R.Class << "." << Name << " is not published";
        continue;
      }
      // Whether a property is stored is asked of an instance, so without one this marker proves
      // only that the name is published.
      if (Default == Never) {
        if (Fresh) {
          EXPECT_FALSE(IsStoredProp(Fresh.get(), P)) << R.Class << "." << Name << " is stored";
        }
      } else if (Default != Any) {
        // Declaration and starting value must agree, because a form file leaves out a value equal
        // to the declared default. For ProgressMax both have to be 100: an instance starting at 50
        // would write nothing when set to 100 and read back as 50.
        EXPECT_EQ(P->Default, Default) << R.Class << "." << Name << " declares another default";
        if (Fresh) {
          EXPECT_EQ(GetOrdProp(Fresh.get(), P), Default) << R.Class << "." << Name << " starts elsewhere";
        }
      }
    }
  }
}

// Booleans are compared as ordinals, so 0 stands for false and 1 for true throughout the tables.
const std::vector<std::pair<const char*, Int64>> ExWindowed{{"AboutQuill", Never}, {"DotNetHighlighting", 0}};
const std::vector<std::pair<const char*, Int64>> ExGraphic{{"AboutQuill", Never}};

TEST(CorePublished, ExLayerPublishesItsAboutEntryAndFocusBorder) {
  CheckTable({
      {"TKxExGraphicControl", ExGraphic},
      {"TKxExPubGraphicControl", ExGraphic},
      {"TKxExCustomControl", ExWindowed},
      {"TKxExWinControl", ExWindowed},
      {"TKxExSplitter", ExGraphic},
      {"TKxExCustomPanel", ExWindowed},
      {"TKxExCustomEdit", ExWindowed},
      {"TKxExCustomMemo", ExWindowed},
      {"TKxExCustomComboBox", ExWindowed},
      {"TKxExCustomListBox", ExWindowed},
      {"TKxExButton", ExWindowed},
      {"TKxExCustomLabel", ExGraphic},
      {"TKxExCustomTreeView", ExWindowed},
      {"TKxExTreeView", ExWindowed},
      {"TKxExListView", ExWindowed},
      {"TKxExHotKey", ExWindowed},
      {"TKxExProgressBar", ExWindowed},
      {"TKxExDateTimePicker", ExWindowed},
      {"TKxExCustomMaskEdit", ExWindowed},
      {"TKxExCheckListBox", ExWindowed},
      {"TKxExCustomDBGrid", ExWindowed},
      {"TKxExDBGrid", ExWindowed},
  });
}

TEST(CorePublished, FormsAndComponentBasesPublishTheLayersSettings) {
  CheckTable({
      {"TKxComponent", {{"AboutQuill", Never}}},
      {"TKxExForm", ExWindowed},
      {"TKxExScrollBox", ExWindowed},
      {"TKxForm", ExWindowed},
  });
}

TEST(CorePublished, ProgressComponentPublishesItsDialogSettings) {
  CheckTable({{"TKxProgressComponent",
               {{"AboutQuill", Never},
                {"Caption", Any},
                {"InfoLabel", Any},
                {"ProgressMin", 0},
                {"ProgressMax", 100},
                {"ProgressStep", 1},
                {"ProgressPosition", 0},
                {"OnShow", Any},
                {"OnClose", Any}}}});
  // In the order the dialog's settings are listed.
  std::vector<String> Names;
  // CheckTable looks names up one at a time and cannot notice their order or an extra property.
  // This list can: after the three inherited or shared names are dropped, it must match exactly.
  for (PPropInfo P : GetPropList(Listed("TKxProgressComponent")))
    if (P->Name != "Name" && P->Name != "Tag" && P->Name != "AboutQuill") Names.push_back(P->Name);
  EXPECT_EQ(Names, (std::vector<String>{"Caption", "InfoLabel", "ProgressMin", "ProgressMax", "ProgressStep",
                                        "ProgressPosition", "OnShow", "OnClose"}));
}

TEST(CorePublished, FileStoragesPublishReadOnlyAndFlushOnDestroy) {
  const std::vector<std::pair<const char*, Int64>> Storage{{"ReadOnly", 0}, {"FlushOnDestroy", 1}};
  CheckTable({{"TKxAppIniFileStorage", Storage}, {"TKxAppXMLFileStorage", Storage}});
}

TEST(CorePublished, CodeEditorsPublishTheirSettings) {
  const std::vector<std::pair<const char*, Int64>> Editor{
      {"AboutQuill", Never}, {"Lines", Any}, {"Templates", Any}, {"ReadOnly", 0}, {"InsertMode", 1},
      {"AutoIndent", 1}, {"TabSize", 4}, {"GutterWidth", 30}, {"GutterColor", clBtnFace},
      {"RightMargin", 80}, {"RightMarginVisible", 1}, {"RightMarginColor", clSilver},
      {"SelForeColor", clHighlightText}, {"SelBackColor", clHighlight}, {"ScrollBars", 3},
      {"BorderStyle", 1}, {"TabStop", 1}, {"ParentColor", 0}, {"ParentFont", 0}, {"Cursor", crIBeam},
      {"Font", Any}, {"Color", Any}, {"Align", 0}, {"OnChange", Any}, {"OnSelectionChange", Any},
      {"OnCompletion", Any}, {"OnCommand", Any}, {"OnKeyDown", Any}};
  // Starts from a copy of the plain editor's rows, so the highlighting editor must meet all of
  // those as well as its five additions, and a changed editor default is edited in one place.
  std::vector<std::pair<const char*, Int64>> Highlighting = Editor;
  Highlighting.insert(Highlighting.end(), {{"SyntaxHighlighting", 1}, {"KeywordColor", clNavy},
                                           {"CommentColor", clGreen}, {"StringColor", clMaroon},
                                           {"NumberColor", clBlue}});
  CheckTable({{"TKxEditor", Editor}, {"TKxHLEditor", Highlighting}});
}

}  // namespace
