/*
 * Checks a translator that turns a form's texts and properties into an XML language file and
 * applies such a file to a live form. The fixture builds a form with several kinds of controls;
 * most tests run a piece of XML over it and compare the controls afterwards. XML given together
 * with a form is applied to it, while XML given alone is kept for lookups by category and item.
 * Elements are matched to components by name and attributes to properties, and what does not fit
 * is passed over. The last test asks the skip list directly which classes and properties are left
 * out.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Classes.h"
#include "KxSimpleXML.h"
#include "KxTranslator.h"
#include "vcl/ComCtrls.ListView.h"
#include "vcl/ComCtrls.TreeView.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// A form with a piece of everything the language file reaches.
class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateNewForm<TForm>(nullptr));
    // The tests' XML calls the form <Main>, so those that keep this name also rely on the numeric
    // suffix being disregarded when the root element is matched.
    Form->SetName("Main_2");
    Form->SetCaption("Main window");
    Label = Add<TLabel>("Greeting");
    Label->SetCaption("Hello");
    Memo = Add<TMemo>("Notes");
    Memo->Lines()->SetTextStr("one\ntwo\n");
    Tree = Add<TTreeView>("Tree");
    TTreeNode* Root = Tree->Items()->Add(nullptr, "root");
    Tree->Items()->AddChild(Root, "leaf");
    List = Add<TListView>("List");
    List->GetColumns()->Add()->SetCaption("Name");
    TListItem* Item = List->Items()->Add();
    Item->SetCaption("first");
    Item->GetSubItems()->Add("sub");
    Menu = new TMainMenu(Form.get());
    Menu->SetName("Menu");
    Open = new TMenuItem(Form.get());
    Open->SetName("Open");
    Open->SetCaption("Open");
    Open->SetShortCut(TextToShortCut("Ctrl+O"));
    Menu->Items()->Add(Open);
    Strings = new TKxTranslatorStrings(Form.get());
    Strings->SetName("Texts");
    // Binds the member variable itself under this name: a translation writes straight into
    // Farewell.
    Strings->Add("Farewell", Farewell);
  }
  // The form is both owner and parent, so it frees the control, and the name given here is the
  // element name used in the XML.
  template <class T>
  T* Add(const String& Name) {
    auto* C = new T(Form.get());
    C->SetName(Name);
    C->SetParent(Form.get());
    return C;
  }
  std::unique_ptr<TForm> Form;
  TLabel* Label = nullptr;
  TMemo* Memo = nullptr;
  TTreeView* Tree = nullptr;
  TListView* List = nullptr;
  TMainMenu* Menu = nullptr;
  TMenuItem* Open = nullptr;
  TKxTranslatorStrings* Strings = nullptr;
  String Farewell = "Bye";
  TKxTranslator T{nullptr};
};

}  // namespace

TEST_F(TranslatorTest, AFormGoesToALanguageFileAndBack) {
  Form->SetName("Main");
  String File = T.ComponentToXML(Form.get(), true);
  ASSERT_FALSE(File.empty());
  EXPECT_NE(File.find("<Main"), String::npos);
  // The name is already the element's tag, and a translation must not rename components.
  EXPECT_EQ(File.find("Name=\"Greeting\""), String::npos) << "component names are never attributes";
  EXPECT_NE(File.find("ShortCut=\"Ctrl+O\""), String::npos);
  // Everything the file holds is changed, then the file puts it back.
  Form->SetCaption("x");
  Label->SetCaption("x");
  // The fixture never set an alignment, yet the file must hold it, since the check below expects
  // it back at left.
  Label->SetAlignment(taCenter);
  Memo->Lines()->SetTextStr("x\nx\n");
  Tree->Items()->Item(1)->SetText("x");
  List->Items()->Item(0)->SetCaption("x");
  List->Items()->Item(0)->GetSubItems()->Put(0, "x");
  List->GetColumns()->GetItem(0)->SetCaption("x");
  Open->SetShortCut(0);
  Farewell = "x";
  T.TranslateString(File, Form.get());
  EXPECT_EQ(Form->Caption(), "Main window");
  EXPECT_EQ(Label->Caption(), "Hello");
  EXPECT_EQ(Label->GetAlignment(), taLeftJustify);
  // The memo was filled with a line feed after "two", but its text is read back without one.
  EXPECT_EQ(Memo->Lines()->Text(), "one\ntwo");
  EXPECT_EQ(Tree->Items()->Item(1)->Text(), "leaf");
  EXPECT_EQ(List->Items()->Item(0)->Caption(), "first");
  EXPECT_EQ(List->Items()->Item(0)->GetSubItems()->Strings(0), "sub");
  EXPECT_EQ(List->GetColumns()->GetItem(0)->GetCaption(), "Name");
  EXPECT_EQ(Open->GetShortCut(), TextToShortCut("Ctrl+O"));
  EXPECT_EQ(Farewell, "Bye") << "a strings component not named Variables comes back too";
  EXPECT_EQ(Form->Name(), "Main");
}

TEST_F(TranslatorTest, AttributesFollowTheRulesOfTheirKinds) {
  // An enumeration value may be given by name or by ordinal, so "1" is taRightJustify; unknown
  // names and ordinals out of range change nothing.
  struct TCase {
    const char* Attribute;
    TAlignment Expected;
  } Cases[] = {
      {"Alignment=\"taCenter\"", taCenter},
      {"Alignment=\"1\"", taRightJustify},
      {"Alignment=\"0\"", taLeftJustify},
      {"Alignment=\"taNoSuchValue\"", taCenter},  // left as it was
      {"Alignment=\"9\"", taCenter},               // beyond the enumeration
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Attribute);
    // Set again for each case, so that an attribute that is passed over shows up as taCenter and
    // not as the result of the case before.
    Label->SetAlignment(taCenter);
    T.TranslateString(String("<Main><Greeting ") + C.Attribute + "/></Main>", Form.get());
    EXPECT_EQ(Label->GetAlignment(), C.Expected);
  }
  // The XML holds a backslash followed by n, which becomes a real line break. Width cannot be
  // converted to a number, yet Hint, which comes after it, is still applied.
  T.TranslateString("<Main><Greeting Caption=\"a\\nb\\nc\" Width=\"oops\" Hint=\"kept\"/></Main>", Form.get());
  EXPECT_EQ(Label->Caption(), "a" + sLineBreak + "b" + sLineBreak + "c");
  EXPECT_EQ(Label->GetHint(), "kept") << "a failing attribute skips only itself";
}

TEST_F(TranslatorTest, ListsChangeOnlyWhatTheyHave) {
  T.TranslateString(
      "<Main><Notes><Lines><Item Index=\"1\" Value=\"zwei\"/><Item Index=\"2\" Value=\"drei\"/></Lines></Notes>"
      "<List><Items><Item Index=\"0\" Column=\"2\" Value=\"no\"/><Item Index=\"0\" Column=\"0\" Value=\"erst\"/>"
      "</Items></List><Tree><Items><Item Index=\"0\" Value=\"Wurzel\"/><Item Index=\"5\" Value=\"no\"/></Items>"
      "</Tree></Main>",
      Form.get());
  EXPECT_EQ(Memo->Lines()->Text(), "one\nzwei") << "no line added";
  EXPECT_EQ(List->Items()->Item(0)->Caption(), "erst");
  EXPECT_EQ(List->Items()->Item(0)->GetSubItems()->Count(), 1);
  EXPECT_EQ(Tree->Items()->Item(0)->Text(), "Wurzel");
  // Plain text in place of Item elements replaces the whole list instead of single lines.
  T.TranslateString("<Main><Notes><Lines><![CDATA[new\nwhole]]></Lines></Notes></Main>", Form.get());
  EXPECT_EQ(Memo->Lines()->Text(), "new\nwhole");
}

TEST_F(TranslatorTest, LookupsAndVariables) {
  // Without a component the document is kept for Translate. An item's text may be the element's
  // content, as for Hello, or its Value attribute, as for Bye.
  ASSERT_TRUE(T.TranslateString("<Translation><Msgs Value=\"Messages\"><Hello>Hallo</Hello>"
                                "<Bye Value=\"Tschuess\"/></Msgs></Translation>"));
  EXPECT_EQ(T.Translate("Msgs", "Hello"), "Hallo");
  EXPECT_EQ(T.Translate("msgs", "Bye"), "Tschuess");
  EXPECT_EQ(T.Translate("Msgs", "Nothing"), "");
  EXPECT_EQ(T.Translate("Msgs", "msgs"), "Messages") << "the category element bears the item's name";
  // Item names ignore case, so both entries reach the same variable, in file order.
  T.TranslateString(
      "<Main><Texts><Item Name=\"farewell\" Value=\"Adieu\"/><Item Name=\"Farewell\" Value=\"Ciao\\nbis bald\"/>"
      "</Texts></Main>",
      Form.get());
  EXPECT_EQ(Farewell, "Ciao" + sLineBreak + "bis bald") << "assigned twice, the last stays";
  EXPECT_EQ(T.ComponentToXML(new TLabel(Form.get()), true), "") << "no name, no file";
  Application->Title = "";
  EXPECT_EQ(T.ComponentToXML(Application, false), "");
}

// How a failure is reported depends on the call: loading a file returns false and fills LastError,
// broken XML without a component returns false, and broken XML with a component throws.
TEST_F(TranslatorTest, LoadingFailuresAreReportedNotHidden) {
  Label->SetCaption("Hello");
  EXPECT_FALSE(T.Translate("/nonexistent/lang.xml", Form.get()));
  EXPECT_FALSE(T.LastError().empty());
  EXPECT_FALSE(T.TranslateString("<Main><Greeting"));
  EXPECT_THROW(T.TranslateString("<Main", Form.get()), EKxSimpleXMLError);
  EXPECT_EQ(Label->Caption(), "Hello");
}

TEST_F(TranslatorTest, AnAllowListKeepsAFileToThePropertiesMeantForIt) {
  // While the list is empty, as in the other tests, it restricts nothing; one entry is enough to
  // shut out Visible and Hint.
  T.AllowedProperties()->Add("Caption");
  T.TranslateString("<Main><Greeting Caption=\"Hi\" Visible=\"False\" Hint=\"x\"/></Main>", Form.get());
  EXPECT_EQ(Label->Caption(), "Hi");
  EXPECT_TRUE(Label->GetVisible());
  EXPECT_EQ(Label->GetHint(), "");
}

TEST(TranslatorSkipList, WholeClassesAndSingleProperties) {
  TKxTranslator T(nullptr);
  // Name is skipped for every component from the start, without the class as a whole being
  // skipped.
  EXPECT_TRUE(T.InSkipList(TLabel::StaticClass(), "Name"));
  EXPECT_FALSE(T.InSkipList(TLabel::StaticClass()));
  T.SkipClass(TLabel::StaticClass());
  // The class is already skipped whole, and naming a property does not narrow that entry. Asking
  // about the property answers false, because the entry lists no properties.
  T.SkipProperty(TLabel::StaticClass(), "Caption");
  EXPECT_TRUE(T.InSkipList(TLabel::StaticClass())) << "a wholly skipped class stays wholly skipped";
  EXPECT_FALSE(T.InSkipList(TLabel::StaticClass(), "Caption"));
  T.UnskipProperty(TLabel::StaticClass(), "Caption");
  EXPECT_FALSE(T.InSkipList(TLabel::StaticClass())) << "the whole entry went";
  // An entry for a base class covers its descendants, so TLabel is found through TControl.
  T.SkipProperty(TControl::StaticClass(), "Hint");
  EXPECT_TRUE(T.InSkipList(TLabel::StaticClass(), "hint")) << "descendants, any case";
  T.SkipClass(TEdit::StaticClass());
  EXPECT_TRUE(T.InSkipList(TEdit::StaticClass()));
  EXPECT_EQ(T.SkipListClasses().front(), TEdit::StaticClass()) << "found by a whole-class question: moved up";
  // The cast picks the overload that takes an object; a bare nullptr would fit the class version
  // as well.
  EXPECT_FALSE(T.InSkipList(static_cast<TObject*>(nullptr)));
  T.ClearSkipList();
  // Clearing also removes the built-in entry for Name.
  EXPECT_FALSE(T.InSkipList(TLabel::StaticClass(), "Name"));
  EXPECT_TRUE(TKxTranslator::IsObject(TLabel::StaticClass(), "tcomponent"));
  EXPECT_FALSE(TKxTranslator::IsObject(nullptr, "TObject"));

  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetName("F");
  auto* L = new TLabel(Form.get());
  L->SetName("L");
  L->SetCaption("c");
  T.SkipClass(TLabel::StaticClass());
  String File = T.ComponentToXML(Form.get(), true);
  // A skipped class loses its attributes, but its element is still written, empty.
  EXPECT_NE(File.find("<L/>"), String::npos) << File;
}
