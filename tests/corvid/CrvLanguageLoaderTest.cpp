// The language loader: a form translated from an INI dictionary and back,
// run-time strings, the ignore list, the dump, and the properties a
// dictionary may not touch.
#include <gtest/gtest.h>

#include "../platform/FormTextSupport.h"
#include "CrvServicesSupport.h"
#include "IniFiles.h"
#include "KxcLanguageLoader.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

using namespace crvsvc;
using namespace kx;

namespace {

// A nested object with one published text. TCrvLangQuery holds it, and the tests use it to show
// that the loader descends into object properties.
class TCrvLangPart : public TPersistent {
  VCL_DECLARE_CLASS(TCrvLangPart, TPersistent)
 public:
  String Title;
  const String& GetTitle() const { return Title; }
  void SetTitle(const String& V) { Title = V; }
};

// A component with a text, a file name, SQL lines and a nested object.
class TCrvLangQuery : public TComponent {
  VCL_DECLARE_CLASS(TCrvLangQuery, TComponent)
 public:
  explicit TCrvLangQuery(TComponent* AOwner) : TComponent(AOwner) {}
  // The texts are public fields, so a test can set and read them directly, while the loader
  // reaches them through the published accessors.
  String Caption, FileName;
  const String& GetCaption() const { return Caption; }
  void SetCaption(const String& V) { Caption = V; }
  const String& GetFileName() const { return FileName; }
  void SetFileName(const String& V) { FileName = V; }
  TStrings* GetSQL() const { return FSQL.get(); }
  // The lines are copied into the list the component already owns, so a pointer from GetSQL stays
  // valid after an assignment.
  void SetSQL(TStrings* V) { FSQL->Assign(V); }
  TCrvLangPart* GetPart() const { return FPart.get(); }
  // Only the title is copied; the part object itself is never exchanged. V must not be null.
  void SetPart(TCrvLangPart* V) { FPart->Title = V->Title; }

 private:
  std::unique_ptr<TStringList> FSQL = std::make_unique<TStringList>();
  std::unique_ptr<TCrvLangPart> FPart = std::make_unique<TCrvLangPart>();
};

}  // namespace

// The part is registered without a factory, since TCrvLangQuery makes its own. The registration
// publishes Title, without which the loader would have no property to find.
VCL_CLASS_EX(TCrvLangPart, TPersistent, nullptr, {
  Published<TCrvLangPart>(Rec).Prop("Title", &TCrvLangPart::GetTitle, &TCrvLangPart::SetTitle);
})
VCL_CLASS_EX(TCrvLangQuery, TComponent, &DefaultFactory<TCrvLangQuery>, {
  using C = TCrvLangQuery;
  Published<C>(Rec)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("FileName", &C::GetFileName, &C::SetFileName)
      .Prop("SQL", &C::GetSQL, &C::SetSQL)
      .Prop("Part", &C::GetPart, &C::SetPart);
})

namespace {

// The fixture builds a form with several kinds of text holders, a loader, and two dictionaries in
// a temporary folder. The form owns the controls and the loader, so the raw pointers are valid as
// long as F is. F is declared after T and is therefore destroyed before the folder.
struct CrvLanguage : ::testing::Test {
  TCrvTempFolder T;
  std::unique_ptr<TForm> F;
  TLabel* Label = nullptr;
  TListBox* List = nullptr;
  TTreeView* Tree = nullptr;
  TListView* View = nullptr;
  TCrvLangQuery* Query = nullptr;
  TKxcLanguageLoader* Loader = nullptr;
  void SetUp() override {
    F.reset(CreateNewForm<TForm>(nullptr));
    // The form's name selects the dictionary section, so it must match [MainForm] in the files
    // written below.
    F->SetName("MainForm");
    F->SetCaption("Orders");
    Label = new TLabel(F.get());
    Label->SetName("Label1");
    Label->SetParent(F.get());
    Label->SetCaption("Customer");
    List = new TListBox(F.get());
    List->SetName("List1");
    List->SetParent(F.get());
    List->GetItems()->Add("Open");
    List->GetItems()->Add("Closed");
    Tree = new TTreeView(F.get());
    Tree->SetName("Tree1");
    Tree->SetParent(F.get());
    // The inner call adds the root "Open" and returns it as the parent of "Closed". The tests
    // address nodes in tree order: item 0 is the root and item 1 its child.
    Tree->GetItems()->AddChild(Tree->GetItems()->Add(nullptr, "Open"), "Closed");
    View = new TListView(F.get());
    View->SetName("View1");
    View->SetParent(F.get());
    View->GetItems()->Add()->SetCaption("Customer");
    Query = new TCrvLangQuery(F.get());
    Query->SetName("Query1");
    Query->Caption = "Open";
    // FileName and the SQL line hold "Open", which has an entry in the dictionary. If they stay
    // unchanged, it is because of the guard and not for lack of a translation.
    Query->FileName = "Open";
    Query->GetSQL()->Add("Open");
    Query->GetPart()->Title = "Closed";
    Loader = new TKxcLanguageLoader(F.get());
    Loader->SetName("Loader1");
    // The keys are the source texts themselves. The [Other] section gives "Customer" a different
    // translation, so a lookup in the wrong section would show up as "Falsch".
    CrvWriteFile(T / "de.ini",
                 "[MainForm]\nOrders=Bestellungen\nCustomer=Kunde\nOpen=Offen\nClosed=Geschlossen\n"
                 "[Other]\nCustomer=Falsch\n");
    CrvWriteFile(T / "fr.ini", "[MainForm]\nOrders=Commandes\nCustomer=Client\nOpen=Ouvert\nClosed=Ferme\n");
  }
};

TEST_F(CrvLanguage, Defaults) {
  TKxcLanguageLoader L(nullptr);
  EXPECT_EQ(L.GetOptions(), (TLanguageLoaderOptions{lofTrimSpaces, lofConvertEscapes}));
  EXPECT_TRUE(L.GetIgnoreList()->Sorted());
  EXPECT_TRUE(L.GetIgnoreList()->CaseSensitive());
  // A loader without an owner falls back to a fixed section name, while the fixture's loader takes
  // the name of the form that owns it.
  EXPECT_EQ(L.ActiveFormSection(), "Translation");
  EXPECT_EQ(L.ActiveStringsSection(), "Translation.Strings");
  EXPECT_EQ(Loader->ActiveFormSection(), "MainForm");
}

TEST_F(CrvLanguage, AFormIsTranslatedAndSwitched) {
  Loader->SetDictionaryFileName(T / "de.ini");
  Loader->TranslateComponent(F.get(), false);
  EXPECT_EQ(F->Caption(), "Bestellungen");
  EXPECT_EQ(Label->Caption(), "Kunde") << "the form's own section, not [Other]";
  EXPECT_EQ(List->GetItems()->Text(), "Offen\nGeschlossen\n");
  EXPECT_EQ(Tree->GetItems()->Item(0)->GetText(), "Offen");
  EXPECT_EQ(Tree->GetItems()->Item(1)->GetText(), "Geschlossen");
  EXPECT_EQ(View->GetItems()->Item(0)->GetCaption(), "Kunde");
  EXPECT_EQ(Query->Caption, "Offen");
  EXPECT_EQ(Query->GetPart()->Title, "Geschlossen") << "nested objects are translated";
  EXPECT_EQ(Query->GetName(), "Query1");
  // A file name and SQL text are not the dictionary's to change.
  EXPECT_EQ(Query->FileName, "Open");
  EXPECT_EQ(Query->GetSQL()->Strings(0), "Open");

  // From German to French through the German dictionary.
  Loader->SetDictionaryFileName(T / "fr.ini");
  // The old dictionary is read in reverse and the new one forwards. "Bestellungen" leads back to
  // "Orders" through de.ini, and "Orders" leads to "Commandes" through fr.ini.
  Loader->ChangeTranslation(F.get(), false, T / "de.ini");
  EXPECT_EQ(F->Caption(), "Commandes");
  EXPECT_EQ(Label->Caption(), "Client");
  EXPECT_EQ(List->GetItems()->Text(), "Ouvert\nFerme\n");
  EXPECT_EQ(Tree->GetItems()->Item(1)->GetText(), "Ferme");
  // And back to the source texts with a dictionary that maps them to
  // themselves reversed through the French one.
  CrvWriteFile(T / "en.ini", "[MainForm]\nOrders=Orders\nCustomer=Customer\nOpen=Open\nClosed=Closed\n");
  Loader->SetDictionaryFileName(T / "en.ini");
  // The English file maps each text to itself, so the reverse step through the French one decides
  // the result: "Commandes" becomes "Orders" and stays so.
  Loader->ChangeTranslation(F.get(), false, T / "fr.ini");
  EXPECT_EQ(F->Caption(), "Orders");
  EXPECT_EQ(View->GetItems()->Item(0)->GetCaption(), "Customer");
}

TEST_F(CrvLanguage, GuardedPropertiesNeedTheHostsConsent) {
  EXPECT_TRUE(TKxcLanguageLoader::IsGuardedProperty("FileName"));
  EXPECT_TRUE(TKxcLanguageLoader::IsGuardedProperty("SQL"));
  EXPECT_TRUE(TKxcLanguageLoader::IsGuardedProperty("DatabaseName"));
  EXPECT_FALSE(TKxcLanguageLoader::IsGuardedProperty("Caption"));
  EXPECT_FALSE(TKxcLanguageLoader::IsGuardedProperty("Hint"));
  // Consent is given per class and property. It opens SQL for this class only, so FileName below
  // keeps its text.
  Loader->AllowedProperties()->Add("TCrvLangQuery.SQL");
  Loader->SetDictionaryFileName(T / "de.ini");
  Loader->TranslateComponent(F.get(), false);
  EXPECT_EQ(Query->GetSQL()->Strings(0), "Offen");
  EXPECT_EQ(Query->FileName, "Open");
}

TEST_F(CrvLanguage, IgnoreListAndTrimming) {
  Loader->GetIgnoreList()->Add("Query1");
  Loader->GetIgnoreList()->Add("List1");
  // The text has no entry, so any change to it must come from trimming.
  Label->SetCaption("  Unknown  ");
  LoadLanguage(F.get(), T / "de.ini");  // the unit routine: no ignore list
  EXPECT_EQ(Label->Caption(), "Unknown") << "trimmed though it has no entry";
  EXPECT_EQ(Query->Caption, "Open") << "a loader without owner reads [Translation]";
  // This loader has an owner and reads [MainForm], where "Open" does have an entry. The query and
  // the list keep their texts because of the ignore list.
  Loader->LoadLanguage(F.get(), T / "de.ini");
  EXPECT_EQ(Query->Caption, "Open");
  EXPECT_EQ(Query->GetPart()->Title, "Closed") << "nested objects of an ignored one keep their texts";
  EXPECT_EQ(List->GetItems()->Strings(0), "Open");
  Label->SetCaption("  Customer ");
  // Without trimming, the lookup uses the text with its spaces, and "  Customer " is not the key
  // "Customer".
  Loader->SetOptions(TLanguageLoaderOptions{});
  Loader->LoadLanguage(F.get(), T / "de.ini");
  EXPECT_EQ(Label->Caption(), "  Customer ") << "untrimmed, the text has no entry";
}

TEST_F(CrvLanguage, RunTimeStrings) {
  // The doubled backslash puts the two characters \n into the file. They become a line break when
  // the strings are loaded with escape conversion on. The empty value tests an entry without a
  // translation.
  CrvWriteFile(T / "s.ini", "[Strings]\nSave changes?=Speichern?\\nJetzt\nEmpty=\n");
  Loader->SetDictionaryFileName(T / "s.ini");
  Loader->SetStringsSection("Strings");
  Loader->LoadStrings();
  // The spaces around the text are trimmed for the lookup, and the translation comes back without
  // them.
  EXPECT_EQ(Loader->Translate(" Save changes? "), "Speichern?\nJetzt");
  EXPECT_EQ(Loader->Translate(" not there "), " not there ") << "no entry: unchanged, not trimmed";
  // An empty translation counts as none, so the source text is returned.
  EXPECT_EQ(Loader->Translate("Empty"), "Empty");
  String Shown;
  // The hook answers in place of a real message box, which would block the test. It records the
  // caption first and then the text, both as they arrive after translation.
  Application->SetMessageBoxHook([&](const String& Text, const String& Caption, UINT) {
    Shown = Caption + "|" + Text;
    return IDOK;
  });
  Loader->MessageBox("Save changes?", "Empty", MB_OK);
  // The hook must be removed before the test ends, because it refers to the local variable Shown.
  Application->SetMessageBoxHook(nullptr);
  EXPECT_EQ(Shown, "Empty|Speichern?\nJetzt");
  // The escapes turn into a tab, one backslash and, by hexadecimal code 41, the letter A. The
  // unknown \q is kept with its backslash.
  EXPECT_EQ(StrEscapedToString("a\\tb\\\\c\\x41\\q"), "a\tb\\cA\\q");
  Loader->SetOptions(TLanguageLoaderOptions{lofTrimSpaces});
  // The strings are loaded again so that the new options apply to them. Without escape conversion
  // the backslash and the n stay two characters.
  Loader->LoadStrings();
  EXPECT_EQ(Loader->Translate("Save changes?"), "Speichern?\\nJetzt");
}

TEST_F(CrvLanguage, AMissingDictionaryIsAnError) {
  EXPECT_THROW(Loader->LoadLanguage(F.get(), T / "none.ini"), EKxcLanguageLoaderError);
  Loader->SetDictionaryFileName(T / "fr.ini");
  // The new dictionary exists and only the old one is missing, so the error must come before any
  // text is replaced.
  EXPECT_THROW(Loader->ChangeTranslation(F.get(), false, T / "none.ini"), EKxcLanguageLoaderError);
  EXPECT_EQ(F->Caption(), "Orders") << "nothing changed";
  // The reverse mode ended with the error: a plain load works as usual.
  Loader->TranslateComponent(F.get(), false);
  EXPECT_EQ(F->Caption(), "Commandes");
}

TEST_F(CrvLanguage, TheDumpHoldsTheTextsOfTheForm) {
  // The hint spans two lines. The last loop expects it to be absent from the dump.
  Label->SetHint("two\nlines");
  Loader->SaveAllStrings(F.get(), T / "dump.ini");
  TMemIniFile Ini(T / "dump.ini");
  EXPECT_EQ(Ini.ReadString("MainForm", "MainForm.Caption", "?"), "Orders");
  EXPECT_EQ(Ini.ReadString("MainForm", "Label1.Caption", "?"), "Customer");
  // Every item of a list is written under the same key, so "Closed" replaces "Open".
  EXPECT_EQ(Ini.ReadString("MainForm", "List1.Items", "?"), "Closed") << "the last line under one key wins";
  EXPECT_EQ(Ini.ReadString("MainForm", "Tree1.Items", "?"), "Closed");
  EXPECT_EQ(Ini.ReadString("MainForm", "View1.Items", "?"), "Customer");
  EXPECT_EQ(Ini.ReadString("MainForm", "Query1.Part.Title", "?"), "Closed");
  // The default "?" comes back for a missing key, so these properties were left out: the guarded
  // ones, the component's name and the hint with a line break.
  for (const char* Left : {"Query1.FileName", "Query1.SQL", "Label1.Name", "Label1.Hint"})
    EXPECT_EQ(Ini.ReadString("MainForm", Left, "?"), "?") << Left;
}

TEST_F(CrvLanguage, ThroughAFormFile) {
  // The reader creates components by class name, so the loader class must be registered before the
  // form text is read.
  RegisterClasses({TKxcLanguageLoader::StaticClass()});
  std::unique_ptr<TForm> G(CreateNewForm<TForm>(nullptr));
  G->SetName("CrvLoaderForm");
  auto* L = new TKxcLanguageLoader(G.get());
  L->SetName("Loader1");
  L->SetDictionaryFileName("de.ini");
  L->SetFormSection("Forms");
  L->SetStringsSection("Texts");
  // The options differ from the defaults, so the check on the copy cannot pass merely because a
  // new loader starts out with them.
  L->SetOptions(TLanguageLoaderOptions{lofConvertEscapes});
  L->GetIgnoreList()->Add("Query1");
  const String Text = formtext::TextOf(G.get());
  auto R = formtext::ReadForm(Text);
  auto* RL = dynamic_cast<TKxcLanguageLoader*>(R->FindComponent("Loader1"));
  ASSERT_NE(RL, nullptr);
  EXPECT_EQ(RL->GetOptions(), TLanguageLoaderOptions{lofConvertEscapes});
  EXPECT_EQ(RL->GetIgnoreList()->Text(), "Query1\n");
  EXPECT_EQ(RL->ActiveFormSection(), "Forms");
  // Writing the copy out again must give the same text, which also covers properties not checked
  // one by one above.
  EXPECT_EQ(formtext::TextOf(R.get()), Text);
}

}  // namespace
