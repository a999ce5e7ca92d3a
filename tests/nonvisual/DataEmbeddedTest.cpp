// Embedded data: a block of bytes in the form file, and its streams.
#include "KxDataEmbedded.h"
#include "NonVisualUtilSupport.h"

using namespace kx;
using namespace nvutiltest;

namespace {

String NvBytes(TKxDataEmbedded* D) {
  TStream* S = D->GetStream();
  String R(size_t(S->Size()), '\0');
  // An empty block skips the read, so R stays an empty string. The read starts at the stream's
  // current position, so this helper relies on GetStream handing the stream over at its start.
  if (!R.empty()) S->ReadBuffer(R.data(), Integer(R.size()));
  return R;
}

void NvSetBytes(TKxDataEmbedded* D, const String& Bytes) {
  TMemoryStream M;
  M.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
  // SetStream copies from the current position on. Without the rewind M would stand at its end and
  // the block would come out empty.
  M.SetPosition(0);
  D->SetStream(&M);
}

}  // namespace

TEST(DataEmbedded, TheBlockComesBackFromTheFormFileWithoutEvents) {
  RegisterClass(TKxDataEmbedded::StaticClass());
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* D = new TKxDataEmbedded(F.get());
  D->SetName("Data");
  // The explicit length 13 (three odd bytes, eight for " binary ", two for the line end) keeps the
  // leading zero byte from ending the string.
  const String Bytes("\0\x01\xff binary \r\n", 13);
  NvSetBytes(D, Bytes);
  String Text;
  auto Copy = NvUtilReadBack(F.get(), &Text);
  EXPECT_NE(Text.find("EmbeddedData = {"), String::npos) << Text;
  auto* D2 = dynamic_cast<TKxDataEmbedded*>(Copy->FindComponent("Data"));
  ASSERT_NE(D2, nullptr);
  EXPECT_EQ(NvBytes(D2), Bytes);

  // An empty block writes nothing; reading such a form raises no event.
  NvSetBytes(D, "");
  NvUtilReadBack(F.get(), &Text);
  EXPECT_EQ(Text.find("EmbeddedData"), String::npos) << Text;
  int Events = 0;
  auto* Watch = new TKxDataEmbedded(nullptr);
  std::unique_ptr<TKxDataEmbedded> Keep(Watch);
  Watch->OnChange = Watch->OnLoaded = [&](TObject*) { ++Events; };
  TMemoryStream S;
  NvSetBytes(D, "abc");
  Events = 0;
  S.WriteComponent(D);
  S.SetPosition(0);
  S.ReadComponent(Watch);
  EXPECT_EQ(NvBytes(Watch), "abc");
  EXPECT_EQ(Events, 0);
}

TEST(DataEmbedded, StreamsTakeAndGiveTheRightBytes) {
  TKxDataEmbedded D(nullptr);
  std::vector<String> Log;
  D.OnLoading = [&](TObject*) { Log.push_back("loading"); };
  D.OnLoaded = [&](TObject*) { Log.push_back("loaded"); };
  D.OnChange = [&](TObject*) { Log.push_back("change"); };
  D.OnSaving = [&](TObject*) { Log.push_back("saving"); };
  D.OnSaved = [&](TObject*) { Log.push_back("saved"); };

  TMemoryStream Src;
  Src.WriteBuffer("0123456789", 10);
  Src.SetPosition(4);
  D.SetStream(&Src);
  EXPECT_EQ(NvBytes(&D), "456789") << "from the position on";

  TMemoryStream Short;
  Short.WriteBuffer("xy", 2);
  // Short stands at its end, position 2, yet both bytes arrive: this call takes the source from
  // its start, unlike SetStream above.
  D.DataLoadFromStream(&Short);
  EXPECT_EQ(NvBytes(&D), "xy") << "the whole source, nothing of the old data";

  TMemoryStream Out;
  Out.WriteBuffer("head:", 5);
  // Out stands at position 5 after "head:", and saving writes from there instead of replacing what
  // is already held.
  D.DataSaveToStream(&Out);
  EXPECT_EQ(String(static_cast<const char*>(Out.Memory()), size_t(Out.Size())), "head:xy");
  // SetStream logs only "change". The load logs "loading", "loaded", "change", and the save
  // "saving", "saved".
  EXPECT_EQ(Log, (std::vector<String>{"change", "loading", "loaded", "change", "saving", "saved"}));

  NvTempDir Dir;
  D.DataSaveToFile(Dir.Path("d.bin"));
  EXPECT_EQ(NvReadFile(Dir.Path("d.bin")), "xy");
  EXPECT_THROW(D.DataLoadFromFile(Dir.Path("missing")), Exception);
  // The failed load must leave the old block in place.
  EXPECT_EQ(NvBytes(&D), "xy");
  D.SetSize(5);
  EXPECT_EQ(D.GetSize(), 5);
}

TEST(DataEmbedded, ADamagedCountIsRefused) {
  RegisterClass(TKxDataEmbedded::StaticClass());
  // Two bytes counted, two held; then a count far beyond the one byte held.
  auto F = NvUtilFromText("object F: TForm\n  object D: TKxDataEmbedded\n    EmbeddedData = {020000004142}\n  end\nend\n");
  auto* D = dynamic_cast<TKxDataEmbedded*>(F->FindComponent("D"));
  ASSERT_NE(D, nullptr);
  // The count takes four bytes, low byte first: 02 00 00 00 is 2, and 41 42 are "AB".
  EXPECT_EQ(NvBytes(D), "AB");
  // FF FF FF 7F counts 2147483647 bytes, but only 41 follows.
  EXPECT_THROW(NvUtilFromText("object F: TForm\n  object D: TKxDataEmbedded\n    EmbeddedData = {FFFFFF7F41}\n"
                              "  end\nend\n"),
               EReadError);
}
