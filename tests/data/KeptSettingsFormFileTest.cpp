// Settings of the data-aware controls set by a form file (input methods, the
// rich edit's zoom, undo depth and links, the flat look, images on edit
// buttons, the date edit's calendar) are kept per control: a form file that
// sets them loads, and writes them back as it read them.
#include "KxDBControls.h"
#include "KxDBRichEdit.h"
#include "PublishedValuesSupport.h"
#include "TypInfo.h"
#include "vcl/Forms.h"
#include "ImgList.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace kx;

namespace {

// Root class of the form text. Its handlers do nothing, because the tests check only that an event
// is bound to a handler by name, not that it fires.
class TKeptSettingsHost : public TForm {
  VCL_DECLARE_CLASS(TKeptSettingsHost, TForm)
 public:
  using TForm::TForm;
  void Clicked(TObject*) {}
  void UrlClicked(TObject*, const String&, TMouseButton) {}
};
// Publishing the handlers by name lets the reader turn "OnURLClick = UrlClicked" into a method,
// and lets GetMethodProp give the name back.
VCL_CLASS_EX(TKeptSettingsHost, TForm, &DefaultFactory<TKeptSettingsHost>, {
  Published<TKeptSettingsHost>(Rec)
      .Method<&TKeptSettingsHost::Clicked>("Clicked")
      .Method<&TKeptSettingsHost::UrlClicked>("UrlClicked");
})

const char* const KeptSettingsForm =
    "object Host: TKeptSettingsHost\n"
    "  object Images1: TImageList\n"
    "  end\n"
    "  object Rich1: TKxDBRichEdit\n"
    "    Zoom = 150\n"
    "    UndoLimit = 7\n"
    "    SelectionBar = False\n"
    "    AutoURLDetect = False\n"
    "    StreamMode = [smPlainRtf]\n"
    "    Title = 'Notes'\n"
    "    ImeMode = imClose\n"
    "    ImeName = 'Pinyin'\n"
    "    OnURLClick = UrlClicked\n"
    "  end\n"
    "  object Rich2: TKxDBRichEdit\n"
    "  end\n"
    "  object Date1: TKxDBDateEdit\n"
    "    CalendarStyle = csDialog\n"
    "    YearDigits = dyFour\n"
    "    WeekendColor = clBlue\n"
    "    Flat = True\n"
    "    ParentFlat = False\n"
    "    Images = Images1\n"
    "    ImageIndex = 2\n"
    "    NumGlyphs = 2\n"
    "    CalendarHints.Strings = (\n"
    "      'Previous year'\n"
    "      'Next year')\n"
    "  end\n"
    "end\n";

// Reads from the stream's current position, so callers rewind it first. The form has no owner and
// belongs to the caller; the components read into it go with it.
std::unique_ptr<TKeptSettingsHost> ReadKeptSettingsForm(TStream* Bin) {
  // The reader creates components from the class names in the stream, so these must be registered
  // before ReadComponent. Doing it on each read keeps the tests independent of their order.
  RegisterClasses({TKeptSettingsHost::StaticClass(), TImageList::StaticClass(), TKxDBRichEdit::StaticClass(),
                   TKxDBDateEdit::StaticClass()});
  std::unique_ptr<TKeptSettingsHost> F(CreateNewForm<TKeptSettingsHost>(nullptr));
  Bin->ReadComponent(F.get());
  return F;
}

std::unique_ptr<TKeptSettingsHost> ReadKeptSettingsText(const String& Text) {
  TStringStream S(Text);
  TMemoryStream Bin;
  ObjectTextToBinary(&S, &Bin);
  // The conversion leaves the position at the end of what it wrote; without the rewind the reader
  // would find no data.
  Bin.SetPosition(0);
  return ReadKeptSettingsForm(&Bin);
}

// Looks properties up by their published names, as the form reader does. A failed ASSERT leaves
// only this function, and the calling test runs on.
void ExpectKeptSettings(TKeptSettingsHost* F) {
  TComponent* Rich1 = F->FindComponent("Rich1");
  TComponent* Rich2 = F->FindComponent("Rich2");
  TComponent* Date1 = F->FindComponent("Date1");
  ASSERT_TRUE(Rich1 && Rich2 && Date1);
  EXPECT_EQ(GetOrdProp(Rich1, "Zoom"), 150);
  EXPECT_EQ(GetOrdProp(Rich1, "UndoLimit"), 7);
  EXPECT_EQ(GetOrdProp(Rich1, "SelectionBar"), 0);
  EXPECT_EQ(GetOrdProp(Rich1, "AutoURLDetect"), 0);
  EXPECT_EQ(GetSetProp(Rich1, "StreamMode"), "smPlainRtf");
  EXPECT_EQ(GetStrProp(Rich1, "Title"), "Notes");
  EXPECT_EQ(GetEnumProp(Rich1, "ImeMode"), "imClose");
  EXPECT_EQ(GetStrProp(Rich1, "ImeName"), "Pinyin");
  EXPECT_EQ(GetMethodProp(Rich1, "OnURLClick").Name, "UrlClicked");
  // Each control keeps its own: the second rich edit has the defaults.
  EXPECT_EQ(GetOrdProp(Rich2, "Zoom"), 100);
  EXPECT_EQ(GetOrdProp(Rich2, "UndoLimit"), 100);
  EXPECT_EQ(GetOrdProp(Rich2, "SelectionBar"), 1);
  EXPECT_EQ(GetStrProp(Rich2, "Title"), "");
  EXPECT_FALSE(GetMethodProp(Rich2, "OnURLClick").Assigned());
  EXPECT_EQ(GetEnumProp(Date1, "CalendarStyle"), "csDialog");
  EXPECT_EQ(GetEnumProp(Date1, "YearDigits"), "dyFour");
  EXPECT_EQ(GetOrdProp(Date1, "WeekendColor"), clBlue);
  EXPECT_EQ(GetOrdProp(Date1, "Flat"), 1);
  EXPECT_EQ(GetOrdProp(Date1, "ParentFlat"), 0);
  // Compared with the list on the same form, so a form read back must refer to its own Images1 and
  // not to that of the form it was written from.
  EXPECT_EQ(GetObjectProp(Date1, "Images"), F->FindComponent("Images1"));
  EXPECT_EQ(GetOrdProp(Date1, "ImageIndex"), 2);
  EXPECT_EQ(GetOrdProp(Date1, "NumGlyphs"), 2);
  auto* Hints = dynamic_cast<TStrings*>(GetObjectProp(Date1, "CalendarHints"));
  ASSERT_NE(Hints, nullptr);
  // Text ends each string with a line break, the last one included.
  EXPECT_EQ(Hints->Text(), "Previous year\nNext year\n");
}

TEST(KeptSettingsFormFile, AFormFileSettingThemLoadsAndWritesThemBack) {
  auto F = ReadKeptSettingsText(KeptSettingsForm);
  ExpectKeptSettings(F.get());
  // Written and read again, binary and as text.
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    TMemoryStream Bin, Text, Again;
    Bin.WriteComponent(F.get());
    Bin.SetPosition(0);
    // The binary pass reads Bin directly. The text pass goes from Bin to Text to Again, so a
    // setting lost in either conversion fails under the "text" trace.
    TStream* From = &Bin;
    if (AsText) {
      ObjectBinaryToText(&Bin, &Text);
      Text.SetPosition(0);
      ObjectTextToBinary(&Text, &Again);
      Again.SetPosition(0);
      From = &Again;
    }
    auto G = ReadKeptSettingsForm(From);
    ExpectKeptSettings(G.get());
  }
}

TEST(KeptSettingsFormFile, SettingsBackAtTheirDefaultAreNotWritten) {
  auto F = ReadKeptSettingsText(KeptSettingsForm);
  TComponent* Rich1 = F->FindComponent("Rich1");
  // These are the values Rich2 shows when the form file sets nothing: zoom 100, an empty title and
  // no handler.
  SetOrdProp(Rich1, "Zoom", 100);
  SetStrProp(Rich1, "Title", "");
  SetMethodProp(Rich1, "OnURLClick", TMethod());
  TMemoryStream Bin;
  Bin.WriteComponent(F.get());
  Bin.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&Bin, &Text);
  const String Out = Text.DataString();
  // The search covers the text of the whole form, so Rich2, which never left its defaults, must
  // not write these names either.
  EXPECT_EQ(Out.find("Zoom"), String::npos) << Out;
  EXPECT_EQ(Out.find("Title"), String::npos) << Out;
  EXPECT_EQ(Out.find("OnURLClick"), String::npos) << Out;
  // 7 still differs from the default of 100, so it has to be there; this also keeps the checks
  // above from passing on empty output.
  EXPECT_NE(Out.find("UndoLimit = 7"), String::npos) << Out;
}

TEST(KeptSettingsFormFile, AFreedImageListIsNoLongerReferred) {
  auto F = ReadKeptSettingsText(KeptSettingsForm);
  TComponent* Date1 = F->FindComponent("Date1");
  // The date edit still refers to the list here, so it has to drop the reference when the list
  // goes, or the write below would follow a dangling pointer.
  delete F->FindComponent("Images1");
  EXPECT_EQ(GetObjectProp(Date1, "Images"), nullptr);
  // Still written without it.
  TMemoryStream Bin;
  Bin.WriteComponent(F.get());
  Bin.SetPosition(0);
  auto G = ReadKeptSettingsForm(&Bin);
  EXPECT_EQ(GetObjectProp(G->FindComponent("Date1"), "Images"), nullptr);
  // The index is kept apart from the list: 2 survives although there are no images to pick from.
  EXPECT_EQ(GetOrdProp(G->FindComponent("Date1"), "ImageIndex"), 2);
}

TEST(KeptSettingsFormFile, AControlMadeAfterAnotherIsFreedStartsFromTheDefaults) {
  std::unique_ptr<TKeptSettingsHost> F(CreateNewForm<TKeptSettingsHost>(nullptr));
  // A new control often gets the address of the one just freed, so settings left behind under that
  // address would show up in a later round. Repeating makes such reuse likely.
  for (int Round = 0; Round < 20; ++Round) {
    auto* R = new TKxDBRichEdit(F.get());
    ASSERT_EQ(GetOrdProp(R, "Zoom"), 100) << Round;
    ASSERT_EQ(GetStrProp(R, "Title"), "") << Round;
    // Runs from 200 to 219, never the default of 100, so a leftover value can't be mistaken for a
    // fresh one.
    SetOrdProp(R, "Zoom", 200 + Round);
    SetStrProp(R, "Title", "T");
    delete R;
  }
}

TEST(KeptSettingsFormFile, ValuesOutsideTheTypeAreRefusedAndTheValueStays) {
  std::unique_ptr<TKeptSettingsHost> F(CreateNewForm<TKeptSettingsHost>(nullptr));
  auto* D = new TKxDBDateEdit(F.get());
  // Gives the property a known value first, so the check after the refused 7 shows that nothing
  // was changed.
  SetEnumProp(D, "CalendarStyle", "csDialog");
  EXPECT_THROW(SetOrdProp(D, "CalendarStyle", 7), ERangeError);
  EXPECT_EQ(GetEnumProp(D, "CalendarStyle"), "csDialog");
  // A component of the wrong class for Images: the setter has to refuse it by type, and the
  // property stays null as it was never set.
  auto* Other = new TKxDBRichEdit(F.get());
  EXPECT_THROW(SetObjectProp(D, "Images", Other), EPropertyConvertError);
  EXPECT_EQ(GetObjectProp(D, "Images"), nullptr);
}

}  // namespace
