// AutoSize on edits: the height follows the font and the border, in the
// platform's edits and the library's, and form files keep the height of an
// edit without AutoSize.
#include <memory>

#include "Classes.h"
#include "FormStreamSupport.h"
#include "TypInfo.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// Measures the text on a small bitmap's canvas, so the expected heights follow whatever font the
// machine supplies instead of being fixed numbers.
Integer FontTextHeight(TFont* F) {
  TBitmap B(1, 1);
  B.Canvas()->SetFont(F);
  return B.Canvas()->TextHeight("Wg");
}

// Tries the registered classes first, then the listed ones, so a class need not be registered to
// be tested. Gives null when the class is unknown, has no factory or is not an edit.
TCustomEdit* MakeEdit(const char* ClassName, TForm* Host) {
  TClass C = GetClass(ClassName);
  if (!C) {
    for (TClass K : ListedClasses())
      if (K->Name == ClassName) C = K;
  }
  if (!C || !C->Factory) return nullptr;
  auto* E = dynamic_cast<TCustomEdit*>(C->CreateComponent(Host));
  if (E) E->SetParent(Host);
  return E;
}

TEST(EditAutoSize, HeightFollowsFontAndBorderInPlatformAndLibraryEdits) {
  std::unique_ptr<TForm> Host(CreateNewForm<TForm>(nullptr));
  for (const char* Name : {"TEdit", "TMaskEdit", "TKxEdit", "TKxSpinEdit", "TKxComboEdit"}) {
    SCOPED_TRACE(Name);
    TCustomEdit* E = MakeEdit(Name, Host.get());
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(E->GetAutoSize());
    EXPECT_EQ(GetPropInfo(E, "AutoSize")->Default, 1);
    // The edit adds 8 pixels to the text height with its border and 4 without: a text height of 16
    // gives 24 here and 20 after bsNone below.
    EXPECT_EQ(E->Height(), FontTextHeight(E->GetFont()) + 8);
    // Changes the edit's own font in place, so the height must react to the font's change and not
    // only to a new font being assigned.
    E->GetFont()->SetSize(20);
    EXPECT_EQ(E->Height(), FontTextHeight(E->GetFont()) + 8);
    E->SetHeight(80);  // a height of its own does not hold
    EXPECT_EQ(E->Height(), FontTextHeight(E->GetFont()) + 8);
    E->SetBorderStyle(bsNone);
    EXPECT_EQ(E->Height(), FontTextHeight(E->GetFont()) + 4);
    // Without AutoSize any height holds.
    E->SetAutoSize(false);
    E->SetHeight(80);
    EXPECT_EQ(E->Height(), 80);
    // Turning AutoSize off must also cut the link to the font, so a smaller font leaves the 80
    // alone.
    E->GetFont()->SetSize(8);
    EXPECT_EQ(E->Height(), 80);
  }
  // Multi-line edits and combo boxes keep their heights.
  auto* M = new TMemo(Host.get());
  M->SetParent(Host.get());
  EXPECT_FALSE(M->GetAutoSize());
  M->SetHeight(120);
  EXPECT_EQ(M->Height(), 120);
  auto* C = new TComboBox(Host.get());
  EXPECT_FALSE(C->GetAutoSize());
}

TEST(EditAutoSize, FormFilesKeepHeightsWithoutAutoSizeAndFollowTheFontWithIt) {
  // The reader creates components from the class names in the file, so the class has to be
  // registered before reading back.
  RegisterClass(TEdit::StaticClass());
  std::unique_ptr<TForm> Host(CreateNewForm<TForm>(nullptr));
  Host->SetName("Host");
  auto* Fixed = new TEdit(Host.get());
  Fixed->SetName("Fixed");
  Fixed->SetParent(Host.get());
  // AutoSize goes off before the height is set, otherwise the 57 would be replaced by the font's
  // height at once.
  Fixed->SetAutoSize(false);
  Fixed->SetHeight(57);
  auto* Sized = new TEdit(Host.get());
  Sized->SetName("Sized");
  Sized->SetParent(Host.get());
  Sized->GetFont()->SetSize(18);
  // Taken after the font change, so a copy that lost its font size or did not resize after reading
  // would differ from it.
  const Integer Want = Sized->Height();
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    auto Back = formfiles::ReadBack<TForm>(Host.get(), AsText);
    auto* F2 = static_cast<TEdit*>(Back->FindComponent("Fixed"));
    auto* S2 = static_cast<TEdit*>(Back->FindComponent("Sized"));
    // Stops before the copies are used if either name was not found in the form read back.
    ASSERT_TRUE(F2 && S2);
    EXPECT_FALSE(F2->GetAutoSize());
    EXPECT_EQ(F2->Height(), 57);
    EXPECT_EQ(S2->Height(), Want);
  }
}

}  // namespace
