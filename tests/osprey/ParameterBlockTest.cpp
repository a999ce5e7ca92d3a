/*
 * Checks how CreateDBParams turns text entries of the form name=value into the binary parameter
 * block for attaching, and how StrToCharacterSet finds a character set by name. The block is
 * compared byte by byte: a leading 1, then for each entry sent a code, a length and the value.
 * Entries that cannot be sent faithfully must raise with an exact message. No database or client
 * library is called.
 */
#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

std::vector<int> Bytes(const String& S) { return std::vector<int>(S.begin(), S.end()); }

TEST(OspreyParameterBlock, EntriesBecomeCodedItems) {
  // Numbers take 1, 2 or 4 bytes, lowest first: 300 is 44 + 1 * 256, and 70000 is 112 + 17 * 256 +
  // 1 * 65536.
  struct Case {
    const char* Text;
    std::vector<int> Expected;
  } Cases[] = {
      {"", {1}},
      {"  User_Name = Abc123  ", {1, 28, 6, 'A', 'b', 'c', '1', '2', '3'}},
      {"num_buffers=75", {1, 5, 1, 75}},
      {"num_buffers=300", {1, 5, 2, 44, 1}},
      {"num_buffers=70000", {1, 5, 4, 112, 17, 1, 0}},
      {"force_write=0", {1, 24, 1, 0}},  // zero switches forced writes off: it is sent
      {"sql_role_name=", {1}},
      {"gfix_attach", {1, 66}},
      {"cdd_pathname=x", {1}},
      {"user_name=a\r\npassword=b\r\n", {1, 28, 1, 'a', 29, 1, 'b'}},
  };
  for (const Case& C : Cases) EXPECT_EQ(Bytes(CreateDBParams(C.Text, '\r')), C.Expected) << C.Text;
  String Long = "lc_messages=" + String(255, 'm');
  // The longest value a one-byte length can describe: the leading byte, code and length, then 255
  // characters.
  EXPECT_EQ(CreateDBParams(Long, '\r').size(), 1u + 2u + 255u);
}

TEST(OspreyParameterBlock, EntriesThatWouldBeLostRaise) {
  struct Case {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"pasword=secret", "Unknown database parameter: pasword."},
      {"num_buffers=abc", "Invalid value for database parameter num_buffers."},
      {"num_buffers=-5", "Invalid value for database parameter num_buffers."},
      {"num_buffers=99999999999", "Invalid value for database parameter num_buffers."},
  };
  for (const Case& C : Cases) {
    try {
      CreateDBParams(C.Text, '\r');
      // Reached only if the call returned without raising.
      ADD_FAILURE() << C.Text;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  // A long password is refused, not cut to its first 255 characters.
  try {
    CreateDBParams("password=" + String(300, 'p'), '\r');
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Value of database parameter password is longer than 255 bytes.");
  }
}

TEST(OspreyParameterBlock, CharacterSetNames) {
  EXPECT_EQ(StrToCharacterSet("win1252"), csWIN1252);
  EXPECT_EQ(StrToCharacterSet("NONE"), csNONE);
  EXPECT_EQ(StrToCharacterSet("Unicode_Fss"), csUNICODE_FSS);
  EXPECT_EQ(StrToCharacterSet("utf8"), csUTF8);
  EXPECT_EQ(StrToCharacterSet("GB18030"), csGB18030);
  try {
    StrToCharacterSet("UTF9");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "CharacterSet UTF9 not found.");
  }
  EXPECT_THROW(StrToCharacterSet("WIN"), Exception);  // a prefix is no match
}

}  // namespace
}  // namespace kx::test
