#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

TEST(OspreyBinding, LoadsEveryEntryPointAndUnloadsCleanly) {
  TOspreyBaseLibrary Lib;
  EXPECT_TRUE(Lib.Unload());  // nothing loaded: nothing to do
  ASSERT_TRUE(Lib.Load(KX_FAKE_CLIENT));
  EXPECT_TRUE(Lib.Loaded());
  for (int i = 0; i < ep_Count; ++i) EXPECT_NE(Lib.Entry(TOspreyEntry(i)), nullptr) << Lib.EntryName(TOspreyEntry(i));
  // Loaded already: the name given is not looked at.
  EXPECT_TRUE(Lib.Load("/nonexistent/libnothing.so"));
  EXPECT_TRUE(Lib.Unload());
  EXPECT_FALSE(Lib.Loaded());
  EXPECT_EQ(Lib.Entry(ep_isc_dsql_fetch), nullptr);
}

TEST(OspreyBinding, LibraryMissingOneNameIsRejectedAndLeftUnloaded) {
  TOspreyBaseLibrary Lib;
  try {
    Lib.Load(KX_FAKE_CLIENT_SHORT);
    FAIL() << "loaded a library without isc_print_blr";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Incorrect Database Server version, check compiler options.");
  }
  EXPECT_FALSE(Lib.Loaded());
  EXPECT_EQ(Lib.Entry(ep_BLOB_close), nullptr);
}

TEST(OspreyBinding, NamesThatCannotBeLoadedSafelyAreRefused) {
  struct Case {
    const char* Name;
  } Cases[] = {{"libno-such-client.so"}, {"./libfbclient.so.2"}, {"lib/libfbclient.so.2"}, {""}};
  for (const Case& C : Cases) {
    TOspreyBaseLibrary Lib;
    try {
      Lib.Load(C.Name);
      ADD_FAILURE() << C.Name;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), String("Can't load library: ") + C.Name + ".");
    }
    EXPECT_FALSE(Lib.Loaded());
  }
}

TEST(OspreyBinding, BlobStreamStepsBufferOrCallTheLibrary) {
  TOspreyBaseLibrary Lib;
  ASSERT_TRUE(Lib.Load(KX_FAKE_CLIENT));
  char Buffer[8] = {'a', 'b', 'c'};
  BSTREAM S{};
  S.bstr_buffer = S.bstr_ptr = Buffer;
  S.bstr_cnt = 1;
  EXPECT_EQ(Lib.getb(&S), 'a');  // one byte buffered
  EXPECT_EQ(Lib.getb(&S), 'G');  // count used up: fetched through BLOB_get
  S.bstr_ptr = Buffer;
  S.bstr_cnt = 5;
  EXPECT_EQ(Lib.putb('\n', &S), '\n');  // a line feed always goes through BLOB_put
  EXPECT_EQ(S.bstr_ptr, Buffer);
  EXPECT_EQ(Lib.putbx('\n', &S), '\n');  // putbx buffers it
  EXPECT_EQ(S.bstr_ptr, Buffer + 1);
  EXPECT_EQ(Buffer[0], '\n');
  S.bstr_cnt = 1;
  EXPECT_EQ(Lib.putbx('x', &S), 'x');  // count reaches 0: flushed through BLOB_put
  EXPECT_EQ(S.bstr_ptr, Buffer + 1);
}

TEST(OspreyBinding, BlockHelpers) {
  // The client library's own 64-bit layout: a 24-byte header, 160-byte entries.
  EXPECT_EQ(XSQLDA_LENGTH(0), 24);
  EXPECT_EQ(XSQLDA_LENGTH(3), 504);
  uint8_t Block[6];
  uint8_t* P = Block;
  ADD_SPB_LENGTH(P, 0x1234);
  ADD_SPB_NUMERIC(P, 0x0A0B0C0D);
  EXPECT_EQ(P, Block + 6);
  EXPECT_EQ(std::vector<int>(Block, Block + 6), (std::vector<int>{0x34, 0x12, 0x0D, 0x0C, 0x0B, 0x0A}));
}

}  // namespace
}  // namespace kx::test
