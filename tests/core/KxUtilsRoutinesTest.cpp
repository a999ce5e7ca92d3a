// The foundation's utility routines where a script cannot reach the edge:
// LZ-expanded data, files written in place of old ones, pixels of drawn
// grips and markup items, icons from resources into image lists, and the
// form's menu dropped down as a popup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "KxQuillUtils.h"
#include "KxZEBUtils.items.h"
#include "gfx/ImgList.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "win/Windows.h"

using namespace kx;

namespace {

std::string SzddOf(std::initializer_list<unsigned char> Body, uint32_t Size) {
  std::string S = {'S', 'Z', 'D', 'D', char(0x88), char(0xF0), char(0x27), char(0x33), 'A', 0};
  for (int I = 0; I < 4; ++I) S.push_back(char((Size >> (8 * I)) & 0xFF));
  for (unsigned char C : Body) S.push_back(char(C));
  return S;
}

// Every rule of the word replacement, on texts short enough to read: case
// ignored (Unicode case folding, not only ASCII), the earlier word winning
// where words overlap, replaced text not scanned again (a phrase holding its
// word included), empty words skipped, a word without a phrase dropped, and
// bytes that are no UTF-8 compared as they are.
TEST(KxUtilsRoutines, ReplaceAllStringsRules) {
  struct TCase {
    const char* Text;
    std::vector<const char*> Words, Phrases;
    const char* Want;
  };
  const TCase Cases[] = {
      {"Ab-abc aB", {"ab", "abc"}, {"[1]", "[2]"}, "[1]-[1]c [1]"},
      {"abc-ab", {"abc", "ab"}, {"[2]", "[1]"}, "[2]-[1]"},
      {"aaaa", {"aa"}, {"aaa"}, "aaaaaa"},
      {"aaa", {"aa"}, {"x"}, "xa"},
      {"foo FOO fOo", {"foo"}, {"foo foo"}, "foo foo foo foo foo foo"},
      {"abc", {"", "b"}, {"never", "B"}, "aBc"},
      {"a-b-c", {"-", "c"}, {"+"}, "a+b+"},
      {"ÄBÖ äbö", {"äbö"}, {"x"}, "x x"},
      {"GRÜSS grüß", {"grüß"}, {"x"}, "GRÜSS x"},
      {"\xE2\x84\xAA-k-K", {"k"}, {"x"}, "x-x-x"},  // the Kelvin sign folds to k
      {"a\xFF" "b\xFF", {"\xFF" "b"}, {"x"}, "ax\xFF"},
      {"", {"a"}, {"b"}, ""},
      {"abc", {}, {}, "abc"},
  };
  for (const TCase& C : Cases) {
    TStringList W, P;
    for (const char* S : C.Words) W.Add(S);
    for (const char* S : C.Phrases) P.Add(S);
    EXPECT_EQ(ReplaceAllStrings(C.Text, &W, &P), C.Want) << C.Text;
  }
  EXPECT_EQ(ReplaceAllStrings("abc", nullptr, nullptr), "abc");
}

TEST(KxUtilsRoutines, LZExpandedData) {
  // Literals, a reference into the window's initial blanks (position 0),
  // and a reference that overlaps what it writes.
  EXPECT_EQ(LZExpandData(SzddOf({0x03, 'x', 'y', 0x00, 0x00}, 5)), "xy   ");
  EXPECT_EQ(LZExpandData(SzddOf({0x01, 'z', 0xF0, 0xF2}, 6)), "zzzzzz");
  EXPECT_EQ(LZExpandData(SzddOf({}, 0)), "");
  EXPECT_THROW(LZExpandData("plain text that is long enough"), EKxNotSupported);
  // A stream that ends before its stated size is no data at all.
  EXPECT_THROW(LZExpandData(SzddOf({0x01, 'q'}, 5)), EReadError);
}

class KxUtilsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code Ec;  // a TMPDIR that names no folder: /tmp
    String Base = std::filesystem::temp_directory_path(Ec).string();
    String T = (Ec ? String("/tmp") : Base) + "/kxutilsc-XXXXXX";
    ASSERT_NE(mkdtemp(T.data()), nullptr);
    Dir = T;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  static String ReadAll(const String& Name) {
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  String Dir;
};

TEST_F(KxUtilsFiles, SaveTextFileReplacesTheFileWhole) {
  const String Name = Dir + "/script.sh";
  SaveTextFile(Name, "first version, longer than the next");
  ASSERT_EQ(chmod(Name.c_str(), 0750), 0);
  SaveTextFile(Name, "second");
  EXPECT_EQ(ReadAll(Name), "second");
  struct stat St {};
  ASSERT_EQ(stat(Name.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0750u);
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1);
  // A read-only file, and a folder that cannot be written to: refused, the old file stays.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(Name.c_str(), 0440), 0);
    EXPECT_THROW(SaveTextFile(Name, "third"), EInOutError);
    EXPECT_EQ(ReadAll(Name), "second");
    ASSERT_EQ(chmod(Name.c_str(), 0640), 0);
    ASSERT_EQ(chmod(Dir.c_str(), 0500), 0);
    EXPECT_THROW(SaveTextFile(Name, "third"), EInOutError);
    ASSERT_EQ(chmod(Dir.c_str(), 0700), 0);
    EXPECT_EQ(ReadAll(Name), "second");
  }
}

TEST(KxUtilsRoutines, GripsAndMarkupPixels) {
  TBitmap B;
  B.SetSize(40, 20);
  B.Canvas()->GetBrush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 40, 20));
  Roughed(B.Canvas(), TRect(0, 0, 40, 20), false);
  const TColor White = ColorToRGB(clWhite);
  Integer Changed = 0;
  for (Integer X = 0; X < 40; ++X)
    for (Integer Y = 0; Y < 20; ++Y)
      if (ColorToRGB(B.Canvas()->GetPixel(X, Y)) != White) {
        ++Changed;
        EXPECT_GE(Y, 8) << X << "," << Y;  // a row along the middle
        EXPECT_LE(Y, 10) << X << "," << Y;
      }
  EXPECT_GE(Changed, 8);  // the shadow dots at least (the light ones are white)

  // A coloured piece draws in its colour; selected with HideSelColor it
  // gives way to the highlight text colour.
  auto Has = [](TBitmap& Bm, TColor C) {
    for (Integer X = 0; X < Bm.GetWidth(); ++X)
      for (Integer Y = 0; Y < Bm.GetHeight(); ++Y)
        if (ColorToRGB(Bm.Canvas()->GetPixel(X, Y)) == ColorToRGB(C)) return true;
    return false;
  };
  TBitmap M;
  M.SetSize(80, 20);
  M.Canvas()->GetBrush()->SetColor(clWhite);
  M.Canvas()->GetFont()->SetColor(clBlack);
  EXPECT_EQ(ItemHtDraw(M.Canvas(), TRect(0, 0, 80, 20), TOwnerDrawState(), "<c:#00FF00>WWW", false), "WWW");
  EXPECT_TRUE(Has(M, TColor(0x00FF00)));
  ItemHtDraw(M.Canvas(), TRect(0, 0, 80, 20), TOwnerDrawState{odSelected}, "<c:#00FF00>WWW", true);
  EXPECT_FALSE(Has(M, TColor(0x00FF00)));
  EXPECT_TRUE(Has(M, clHighlight));
  // The canvas is left as it was found.
  EXPECT_EQ(M.Canvas()->GetFont()->GetColor(), clBlack);
  EXPECT_EQ(M.Canvas()->GetBrush()->GetColor(), clWhite);
}

TEST(KxUtilsRoutines, TilesCutFromABitmap) {
  TBitmap B;
  B.SetSize(30, 10);
  B.Canvas()->GetBrush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 30, 10));
  B.Canvas()->SetPixel(13, 4, clRed);
  std::unique_ptr<TBitmap> T(BitmapFromBitmap(&B, 10, 10, 1));
  EXPECT_EQ(ColorToRGB(T->Canvas()->GetPixel(3, 4)), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(T->Canvas()->GetPixel(4, 4)), ColorToRGB(clWhite));
  EXPECT_THROW(BitmapFromBitmap(&B, 10, 10, -1), ERangeError);
  EXPECT_THROW(BitmapFromBitmap(nullptr, 10, 10, 0), ERangeError);
}

TEST(KxUtilsRoutines, IconResourcesIntoImageLists) {
  TIcon Icon;
  Icon.SetPixels(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
  TMemoryStream S;
  Icon.SaveToStream(&S);
  RegisterResourceData(ResourceTypeId("GROUP_ICON"), "KXU_ICON",
                       String(static_cast<const char*>(S.Memory()), size_t(S.Size())));
  TCustomImageList Large(32, 32), Small(16, 16);
  LoadIcoToImage(&Large, &Small, "kxu_icon");
  LoadIcoToImage(nullptr, &Small, "KXU_ICON");
  EXPECT_EQ(Large.Count(), 1);
  EXPECT_EQ(Small.Count(), 2);
  EXPECT_THROW(LoadIcoToImage(&Large, &Small, "KXU_NO_ICON"), EResNotFound);
  EXPECT_EQ(Large.Count(), 1);
  UnregisterResource(ResourceTypeId("GROUP_ICON"), "KXU_ICON");
}

TEST(KxUtilsRoutines, FormMenuDroppedDownAndItemsEnabledByTag) {
  std::unique_ptr<TForm> F(CreateForm<TForm>(nullptr));
  std::vector<String> Clicked;
  auto Click = [&](const char* N) { return TNotifyEvent([&, N](TObject*) { Clicked.push_back(N); }); };
  TMenuItem* Save = NewItem("&Save", 0, false, true, Click("save"), 0, "");
  TMenuItem* Deep = NewItem("&Deep", 0, false, true, Click("deep"), 0, "");
  Save->SetTag(3);
  Deep->SetTag(3);
  TMainMenu* Menu = NewMenu(F.get(), "Main", {NewItem("&Open", 0, false, true, Click("open"), 0, ""), Save,
                                              NewSubMenu("&More", 0, "", {Deep})});
  EXPECT_THROW(ShowMenu(F.get(), maNone), EInvalidOperation);  // no main menu yet
  F->SetMenu(Menu);
  EnableMenuItems(Menu->Items(), 3, false);
  EXPECT_FALSE(Save->GetEnabled());
  EXPECT_FALSE(Deep->GetEnabled());
  EXPECT_TRUE(Menu->Items()->Items(0)->GetEnabled());
  EnableMenuItems(Menu->Items(), 3, true);
  EXPECT_TRUE(Deep->GetEnabled());

  F->Show();
  Application->ProcessMessages();
  SetPopupMenuHook([&](TPopupMenu* P) { P->Choose(Save); });
  ShowMenu(F.get(), maSlide);
  SetPopupMenuHook(nullptr);
  EXPECT_EQ(Clicked, (std::vector<String>{"save"}));
}

}  // namespace
