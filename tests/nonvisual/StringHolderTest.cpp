// String holders: macros found in the lines and expanded, the XOR-coded
// "StrData" in form files (old and new versions), and the multi-holder.
#include "KxStringHolder.h"
#include "KxSysUtils.h"
#include "NonVisualUtilSupport.h"

using namespace kx;
using namespace nvutiltest;

namespace {

// Names in collection order, which the tests compare as a whole, so order and duplicates count
// too.
std::vector<String> NvMacroNames(TKxStrHolder& H) {
  std::vector<String> R;
  for (Integer I = 0; I < H.MacroCount(); ++I) R.push_back(H.GetMacros()->Items(I)->GetName());
  return R;
}

}  // namespace

TEST(StringHolder, MacrosFollowTheLinesAndKeepTheirValuesByName) {
  TKxStrHolder H(nullptr);
  // %Table occurs twice but gives one macro, %Quoted stands inside quotes and gives none, and %%
  // is a literal percent sign. The full stop after the last %Table ends the name.
  H.Strings()->SetTextStr("select * from %Table where %Filter and x = '%Quoted'\n100%% sure, %Table.");
  EXPECT_EQ(NvMacroNames(H), (std::vector<String>{"Table", "Filter"}));
  H.MacroByName("table")->SetAsVariant("orders");
  // Any change to the lines scans them again: Sort is appended, and Table keeps "orders" because
  // values are carried over by name.
  H.Strings()->Add("order by %Sort");
  EXPECT_EQ(NvMacroNames(H), (std::vector<String>{"Table", "Filter", "Sort"}));
  EXPECT_EQ(VarToStr(H.MacroByName("Table")->GetAsVariant()), "orders") << "a kept name keeps its value";
  EXPECT_THROW(H.MacroByName("Nope"), EQuillException);
  // Item 1 is Filter. Names are compared without regard to case, so TABLE collides with Table.
  EXPECT_THROW(H.GetMacros()->Items(1)->SetName("TABLE"), EQuillException);
  H.GetMacros()->Items(1)->SetName("filter");  // its own name in another case
  TKxMacros M(nullptr);
  // Each reference becomes a "?", %% shrinks to one percent sign, quoted text is left alone, and a
  // name in double quotes may hold spaces.
  EXPECT_EQ(M.ParseString("a %% b %x, '%y' %\"long name\" end", false, '%'), "a % b ?, '%y' ? end");
  // A macro character of 0 turns the parsing off, and the text comes back unchanged.
  EXPECT_EQ(M.ParseString("a %x", false, 0), "a %x");
}

TEST(StringHolder, ExpansionReplacesReferencesOutsideQuotes) {
  TKxStrHolder H(nullptr);
  int Before = 0;
  H.OnExpandMacros = [&](TObject*) { ++Before; };
  H.Strings()->SetTextStr("%A and %A;\n%Empty %Self.");
  // Names separated by semicolons pair up with the array's elements in order: A gets "x", Self
  // gets "%Self".
  H.GetMacros()->SetMacroValue("A; Self", VarArrayOf({Variant("x"), Variant("%Self")}));
  EXPECT_EQ(H.ExpandMacros(), "x and x;\r\n%Empty %Self.\r\n") << "an empty value is passed over";
  // Self's own text holds its reference: inserted once.
  H.Strings()->SetTextStr("%Self");
  H.GetMacros()->SetMacroValue("Self", "<%Self>");
  EXPECT_EQ(H.ExpandMacros(), "<%Self>\r\n");
  // A first reference inside quotes stops the macro; OnGetText changes
  // the text inserted.
  H.Strings()->SetTextStr("'%B' %B\n");
  H.GetMacros()->SetMacroValue("B", 5);
  EXPECT_EQ(H.ExpandMacros(), "'%B' %B\r\n");
  H.Strings()->SetTextStr("%B '%B'\n");
  H.GetMacros()->SetMacroValue("B", 5);
  H.MacroByName("B")->OnGetText = [](TObject*, const Variant& V, String& Text) { Text = "[" + Text + "]"; };
  EXPECT_EQ(H.ExpandMacros(), "[5] '%B'\r\n");
  // Four expansions so far, and the event came once for each, even where nothing was replaced.
  EXPECT_EQ(Before, 4);
  // OnGetText changes only the inserted text, so the stored value is still 5 and not "[5]".
  Variant Pair = H.GetMacros()->GetMacroValue("B");
  EXPECT_EQ(VarToStr(Pair), "5");
  EXPECT_THROW(H.GetMacros()->GetMacroValue("B; Missing"), EQuillException);
}

TEST(StringHolder, LinesComeBackFromTheFormFileCodedWithTheKey) {
  RegisterClasses({TKxStrHolder::StaticClass(), TKxMultiStringHolder::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* H = new TKxStrHolder(F.get());
  H->SetName("Holder");
  H->SetKeyString("key");
  H->Strings()->SetTextStr("plain line\nwith %Macro\n");
  H->MacroByName("Macro")->SetAsVariant(42);
  int Changes = 0;
  String Text;
  auto Copy = NvUtilReadBack(F.get(), &Text);
  EXPECT_EQ(Text.find("plain line"), String::npos) << "lines are not stored in the clear:\n" << Text;
  EXPECT_NE(Text.find("InternalVer = 1"), String::npos) << Text;
  auto* H2 = dynamic_cast<TKxStrHolder*>(Copy->FindComponent("Holder"));
  ASSERT_NE(H2, nullptr);
  // Attached after the form was read, so the count covers only the calls below: reading lines, key
  // and macros must not report a change.
  H2->OnChange = [&](TObject*) { ++Changes; };
  EXPECT_EQ(H2->Strings()->Text(), H->Strings()->Text());
  EXPECT_EQ(H2->GetKeyString(), "key");
  EXPECT_EQ(VarToStr(H2->MacroByName("Macro")->GetAsVariant()), "42");
  EXPECT_EQ(Changes, 0);

  // An empty holder writes no "StrData".
  std::unique_ptr<TForm> E(CreateNewForm<TForm>(nullptr));
  (new TKxStrHolder(E.get()))->SetName("Empty");
  NvUtilReadBack(E.get(), &Text);
  EXPECT_EQ(Text.find("StrData"), String::npos) << Text;
}

TEST(StringHolder, FormsWithoutAVersionDecodeWholeLinesOfTheOldCoding) {
  const String Long(300, 'w');
  // Writes each byte as a # code, so "A" becomes #65 and coded bytes of any value can stand in
  // form text. The unsigned char keeps bytes above 127 from turning negative.
  auto Quoted = [](const String& S) {
    String R;
    for (unsigned char C : S) R += "#" + IntToStr(Integer(C));
    return R;
  };
  // There is no InternalVer here, which selects the old coding. The first string of StrData is the
  // key in the clear; the lines coded with it follow.
  const String Text = "object Form1: TForm\n  object Old: TKxStrHolder\n    StrData = (\n      'k'\n      " +
                      Quoted(XorString("k", "first")) + "\n      " + Quoted(XorString("k", Long)) +
                      ")\n  end\nend\n";
  RegisterClass(TKxStrHolder::StaticClass());
  auto F = NvUtilFromText(Text);
  auto* H = dynamic_cast<TKxStrHolder*>(F->FindComponent("Old"));
  ASSERT_NE(H, nullptr);
  ASSERT_EQ(H->Strings()->Count(), 2);
  EXPECT_EQ(H->Strings()->Strings(0), "first");
  EXPECT_EQ(H->Strings()->Strings(1), Long) << "no line is cut at 255 characters";
}

TEST(MultiStringHolder, NamedListsAreUniqueAndComeBack) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* M = new TKxMultiStringHolder(F.get());
  M->SetName("Multi");
  auto* A = M->GetMultipleStrings()->Add();
  // Surrounding blanks are trimmed from the name, which is why the lookups by "Alpha" and "alpha"
  // find it.
  A->SetName("  alpha ");
  A->GetStrings()->SetTextStr("1\n2\n");
  M->GetMultipleStrings()->Add()->SetName("beta");
  // Add has already created the item when SetName throws, so an unnamed third entry stays behind;
  // Delete(2) removes it.
  EXPECT_THROW(M->GetMultipleStrings()->Add()->SetName("ALPHA"), EQuillException);
  M->GetMultipleStrings()->Delete(2);
  M->GetMultipleStrings()->Insert(0)->SetName("first");
  EXPECT_EQ(M->GetMultipleStrings()->GetItem(0)->GetName(), "first");
  // The insertion at 0 moved this item from index 0 to 1, but the pointer still refers to the same
  // item.
  EXPECT_EQ(M->GetItemByName("Alpha"), A);
  EXPECT_THROW(M->GetStringsByName("gamma"), EKxMultiStringHolderException);
  EXPECT_TRUE(M->GetMultipleStrings()->DoesNameExist("BETA"));

  auto Copy = NvUtilReadBack(F.get());
  auto* M2 = dynamic_cast<TKxMultiStringHolder*>(Copy->FindComponent("Multi"));
  ASSERT_NE(M2, nullptr);
  ASSERT_EQ(M2->GetMultipleStrings()->Count(), 3);
  EXPECT_EQ(M2->GetStringsByName("alpha")->Text(), "1\n2\n");
}
