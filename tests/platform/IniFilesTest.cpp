/*
 * Tests the two INI classes on real files in a temporary folder. Put writes a file byte for byte,
 * an INI object reads or changes it, and Get returns the resulting bytes for comparison.
 * TMemIniFile holds its changes in memory until UpdateFile, while TIniFile writes each change at
 * once and sees what others have written. The cases cover lookup rules, layout kept on rewriting,
 * typed values, refused names and failed writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes.Lists.h"
#include "Classes.Streams.h"
#include "IniFiles.h"
#include "SysUtils.h"

using namespace vcl;

namespace {

// Gives each test a new folder of its own, removed with its contents afterwards, so tests can
// reuse file names.
class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char Tmpl[] = "/tmp/kx-ini-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  String Path(const String& Name) const { return Dir + "/" + Name; }
  // Binary mode keeps "\r\n" and the byte order mark as given. The temporary stream closes at the
  // end of its statement, so the text is on disk before the path is returned, and the call can
  // stand directly in a constructor's argument.
  String Put(const String& Name, const String& Text) const {
    std::ofstream(Path(Name), std::ios::binary) << Text;
    return Path(Name);
  }
  // Returns an empty string for a file that cannot be opened, just as for an empty one.
  String Get(const String& Name) const {
    std::ifstream F(Path(Name), std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
  }
  static std::vector<String> Items(TStrings& L) {
    std::vector<String> V;
    for (Integer I = 0; I < L.Count(); ++I) V.push_back(L[I]);
    return V;
  }

  String Dir;
};

// The order matters: "name" must come after "Name" to show that the first copy wins, and [general]
// must come after another section to show that it joins [General].
const char* HandWritten =
    "; settings written by hand\n"
    "stray line before any section\n"
    "[General]\n"
    "  Name   =   Main window   \n"
    "Quoted=\"  padded  \"\n"
    "empty=\n"
    "; Hidden=1\n"
    "# Also=hidden\n"
    "no equals sign here\n"
    "name=second copy\n"
    "\n"
    "[ Spaced Section ]\n"
    "Width = 640\n"
    "[general]\n"
    "Late=joined\n";

}  // namespace

TEST_F(IniFiles, ReadsHandWrittenFile) {
  TMemIniFile Ini(Put("hand.ini", HandWritten));
  struct {
    const char *Section, *Key, *Expected;
  } Cases[] = {
      {"General", "Name", "Main window"},       // trimmed around '=' and at the ends
      {"GENERAL", "name", "Main window"},       // case-insensitive; first copy wins
      {"General", "Quoted", "\"  padded  \""},  // quotes are part of the value
      {"General", "empty", ""},                 // present but empty: not the default
      {"General", "Hidden", "dflt"},            // comments are not keys
      {"General", "Also", "dflt"},
      {"General", "Late", "joined"},            // a repeated section joins the first
      {"Spaced Section", "Width", "640"},
      {"Missing", "Name", "dflt"},
  };
  // The default "dflt" occurs nowhere in the text, so getting it back proves that the key was not
  // found.
  for (auto& C : Cases) EXPECT_EQ(Ini.ReadString(C.Section, C.Key, "dflt"), C.Expected) << C.Section << "/" << C.Key;

  TStringList L;
  Ini.ReadSections(&L);
  EXPECT_EQ(Items(L), (std::vector<String>{"General", "Spaced Section"}));
  // The list still holds two section names here, so four items also show that reading replaces its
  // content. The second "name" and the line without an equals sign are left out.
  Ini.ReadSection("general", &L);
  EXPECT_EQ(Items(L), (std::vector<String>{"Name", "Quoted", "empty", "Late"}));
  Ini.ReadSectionValues("General", &L);
  EXPECT_EQ(L[0], "Name=Main window");
  EXPECT_EQ(L.Count(), 4);
  EXPECT_TRUE(Ini.ValueExists("general", "EMPTY"));
  EXPECT_FALSE(Ini.ValueExists("General", "Hidden"));
  EXPECT_TRUE(Ini.SectionExists("spaced section"));
  EXPECT_FALSE(Ini.SectionExists("Missing"));
}

TEST_F(IniFiles, RewriteKeepsOrderCommentsAndLineEnds) {
  // Keys z before a and section B before A would show up any sorting, and the byte order mark and
  // "\r\n" must survive the rewrite.
  String File = Put("order.ini",
                    "\xEF\xBB\xBF; top\r\n[B]\r\nz=1\r\n; about a\r\na=2\r\n\r\n[A]\r\nk=v\r\n");
  TMemIniFile Ini(File);
  Ini.WriteString("B", "a", "3");    // replaced in place
  Ini.WriteString("B", "new", "4");  // after the last entry of B
  Ini.WriteString("C", "c", "5");    // a new section at the end
  Ini.UpdateFile();
  EXPECT_EQ(Get("order.ini"),
            "\xEF\xBB\xBF; top\r\n[B]\r\nz=1\r\n; about a\r\na=3\r\nnew=4\r\n\r\n[A]\r\nk=v\r\n"
            "\r\n[C]\r\nc=5\r\n");

  // The comment below z stays when z goes. Erasing A also takes one of the two blank lines around
  // it, so a single one remains before [C].
  Ini.DeleteKey("B", "z");
  Ini.EraseSection("A");
  Ini.UpdateFile();
  EXPECT_EQ(Get("order.ini"), "\xEF\xBB\xBF; top\r\n[B]\r\n; about a\r\na=3\r\nnew=4\r\n\r\n[C]\r\nc=5\r\n");
}

TEST_F(IniFiles, DeleteKeyRemovesEveryCopy) {
  TMemIniFile Ini(Put("dup.ini", "[S]\nk=1\nk=2\n"));
  // If only the first copy were removed, k=2 would take its place and the key would still exist.
  Ini.DeleteKey("S", "K");
  EXPECT_FALSE(Ini.ValueExists("S", "k"));
  Ini.WriteString("S", "k", "3");
  EXPECT_EQ(Ini.ReadString("S", "k", ""), "3");
}

TEST_F(IniFiles, MissingFile) {
  // Reading through either class falls back to the defaults and must not create the file.
  TMemIniFile Mem(Path("none.ini"));
  EXPECT_EQ(Mem.ReadString("S", "K", "d"), "d");
  EXPECT_EQ(Mem.ReadInteger("S", "K", 7), 7);
  EXPECT_FALSE(Mem.SectionExists("S"));
  EXPECT_FALSE(std::filesystem::exists(Path("none.ini")));

  TIniFile Ini(Path("none.ini"));
  EXPECT_EQ(Ini.ReadString("S", "K", "d"), "d");
  Ini.WriteString("S", "K", "v");  // the first write creates it
  EXPECT_EQ(Get("none.ini"), "[S]\nK=v\n");
}

TEST_F(IniFiles, TypedValuesRoundTripThroughUpdateFile) {
  const TDateTime Stamp = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 0);
  // This sum is 0.30000000000000004, not 0.3, so it comes back equal only if the text carries 17
  // significant digits.
  const double Tricky = 0.1 + 0.2;
  {
    // The inner scope ends this object, so the values checked below can only come from the file.
    TMemIniFile Ini(Path("typed.ini"));
    Ini.WriteInteger("T", "Int", -42);
    Ini.WriteInt64("T", "Big", Int64(1) << 40);
    Ini.WriteBool("T", "Yes", true);
    Ini.WriteBool("T", "No", false);
    Ini.WriteFloat("T", "Half", 0.5);
    Ini.WriteFloat("T", "Tricky", Tricky);
    Ini.WriteDateTime("T", "When", Stamp);
    Ini.WriteDate("T", "Day", EncodeDate(2024, 2, 29));
    TMemoryStream Bytes;
    const unsigned char Raw[] = {0x00, 0xAB, 0x10, 0xFF};
    Bytes.WriteBuffer(Raw, 4);
    // Skips the leading 00, which is why the text is AB10FF and three bytes are read back.
    Bytes.SetPosition(1);  // from the position on
    Ini.WriteBinaryStream("T", "Blob", &Bytes);
    Ini.UpdateFile();
  }
  const String Text = Get("typed.ini");
  EXPECT_NE(Text.find("Yes=1\nNo=0\nHalf=0.5\n"), String::npos) << Text;
  EXPECT_NE(Text.find("Blob=AB10FF\n"), String::npos) << Text;

  TMemIniFile Ini(Path("typed.ini"));
  EXPECT_EQ(Ini.ReadInteger("T", "Int", 0), -42);
  EXPECT_EQ(Ini.ReadInt64("T", "Big", 0), Int64(1) << 40);
  // 2^40 is beyond 32 bits, so the default is returned and not a cut-off number.
  EXPECT_EQ(Ini.ReadInteger("T", "Big", 5), 5);  // does not fit
  EXPECT_TRUE(Ini.ReadBool("T", "Yes", false));
  EXPECT_FALSE(Ini.ReadBool("T", "No", true));
  EXPECT_EQ(Ini.ReadFloat("T", "Tricky", 0), Tricky);
  EXPECT_DOUBLE_EQ(Ini.ReadDateTime("T", "When", 0), Stamp);
  EXPECT_DOUBLE_EQ(Ini.ReadDate("T", "Day", 0), EncodeDate(2024, 2, 29));
  TMemoryStream Out;
  EXPECT_EQ(Ini.ReadBinaryStream("T", "Blob", &Out), 3);
  // The filled stream is handed back rewound, so it can be read without a seek.
  EXPECT_EQ(Out.Position(), 0);
  unsigned char Got[3];
  Out.ReadBuffer(Got, 3);
  EXPECT_EQ(Got[0], 0xAB);
  EXPECT_EQ(Got[2], 0xFF);
  EXPECT_EQ(Ini.ReadBinaryStream("T", "Missing", &Out), 0);
}

TEST_F(IniFiles, NumberParsing) {
  TMemIniFile Ini(Put("num.ini",
                      "[N]\nhex1=0x1F\nhex2=$1f\ndec= 12 \nword=abc\nfrac=1.5\ncomma=1,5\n"
                      "two=2\nzero=0\ntext=true\nsci=1E3\nbadhex=ABC\n"));
  // A -1 in the Int or Float column means the default came back. Hexadecimal counts only as an
  // integer (0x1F is 31), fractions and exponents only as a float, and a decimal comma as neither.
  // ReadBool goes by the integer, so 2 is true while the word "true" is not understood.
  struct {
    const char* Key;
    Integer Int;
    bool Bool;
    double Float;
  } Cases[] = {
      // key       ReadInteger(-1)  ReadBool(false)  ReadFloat(-1)
      {"hex1", 31, true, -1},   {"hex2", 31, true, -1},  {"dec", 12, true, 12},
      {"word", -1, false, -1},  {"frac", -1, false, 1.5}, {"comma", -1, false, -1},
      {"two", 2, true, 2},      {"zero", 0, false, 0},   {"text", -1, false, -1},
      {"sci", -1, false, 1000}, {"none", -1, false, -1},
  };
  for (auto& C : Cases) {
    EXPECT_EQ(Ini.ReadInteger("N", C.Key, -1), C.Int) << C.Key;
    EXPECT_EQ(Ini.ReadBool("N", C.Key, false), C.Bool) << C.Key;
    EXPECT_EQ(Ini.ReadFloat("N", C.Key, -1), C.Float) << C.Key;
  }
  TMemoryStream S;
  // "abc" has three digits, and "true" has an even length but letters outside A to F. Nothing may
  // reach the stream before the error.
  for (const char* Key : {"word", "text"})  // odd length, not hexadecimal
    EXPECT_THROW(Ini.ReadBinaryStream("N", Key, &S), EIniFileException) << Key;
  EXPECT_EQ(S.Size(), 0);
}

TEST_F(IniFiles, WhatTheFormatCannotHoldIsRefused) {
  String File = Put("bad.ini", "[S]\nk=v\n");
  TIniFile Ini(File);
  // Written as they stand, these would change meaning: a line break in a value starts a new line,
  // "a=b" reads back as key "a" with value "b=v", and ";c" turns into a comment.
  struct {
    const char *Section, *Key, *Value;
  } Cases[] = {
      {"S", "k", "two\nlines"}, {"S", "a=b", "v"}, {"S", "", "v"},  {"S", "[x]", "v"},
      {"S", ";c", "v"},         {"Se\nc", "k", "v"}, {"S", "k", "v\r"},
  };
  for (auto& C : Cases) EXPECT_THROW(Ini.WriteString(C.Section, C.Key, C.Value), EIniFileException) << C.Key;
  EXPECT_EQ(Get("bad.ini"), "[S]\nk=v\n");
}

TEST_F(IniFiles, NamesThatWouldReadBackAsOthersAreRefused) {
  struct {
    const char *Section, *Key;
  } Cases[] = {
      {"a]b", "k"}, {"[x]", "k"}, {"S]", "k"}, {"S\rT", "k"}, {"S", "a=b"}, {"S", "k\rx"}, {"S", "k\nS2"},
  };
  String File = Put("names.ini", "[S]\nk=v\n");
  TIniFile Ini(File);
  TMemIniFile Mem(File);
  for (auto& C : Cases) {
    EXPECT_THROW(Ini.WriteString(C.Section, C.Key, "x"), EIniFileException) << C.Section << "/" << C.Key;
    // WriteInteger shows that the typed writers check names too.
    EXPECT_THROW(Mem.WriteInteger(C.Section, C.Key, 1), EIniFileException) << C.Section << "/" << C.Key;
  }
  // Saving afterwards shows that the refused writes left nothing behind in memory.
  Mem.UpdateFile();
  EXPECT_EQ(Get("names.ini"), "[S]\nk=v\n");
}

TEST_F(IniFiles, UnwritableFileRaisesWithItsName) {
  const String Bad = Path("no/such/dir/x.ini");
  TMemIniFile Mem(Bad);
  // This succeeds because only memory changes; the bad path is noticed in UpdateFile. TIniFile
  // below fails in WriteString itself.
  Mem.WriteString("S", "K", "V");
  try {
    Mem.UpdateFile();
    FAIL() << "no exception";
  } catch (const EIniFileException& E) {
    EXPECT_NE(E.Message().find(Bad), String::npos) << E.Message();
  }
  TIniFile Ini(Bad);
  EXPECT_THROW(Ini.WriteString("S", "K", "V"), EIniFileException);
  EXPECT_EQ(Ini.ReadString("S", "K", "d"), "d");  // the failed change is not kept

  // A folder the process may not write to: the old file stays whole.
  if (geteuid() != 0) {
    // Root is left out because permission bits do not stop it.
    std::filesystem::create_directory(Path("locked"));
    String File = Put("locked/keep.ini", "[S]\nK=old\n");
    // Takes away the right to create or replace entries in the folder, while keep.ini itself stays
    // writable. The expected exception thus shows that saving depends on the folder and does not
    // overwrite the old file in place.
    chmod(Path("locked").c_str(), 0555);
    TIniFile Locked(File);
    EXPECT_THROW(Locked.WriteString("S", "K", "new"), EIniFileException);
    // Without write permission on the folder, TearDown could not delete the file in it.
    chmod(Path("locked").c_str(), 0755);
    EXPECT_EQ(Get("locked/keep.ini"), "[S]\nK=old\n");
  }
}

TEST_F(IniFiles, IniFileWritesThroughAndSeesOtherWriters) {
  String File = Path("shared.ini");
  TIniFile A(File), B(File);
  A.WriteString("S", "K", "1");
  EXPECT_EQ(B.ReadString("S", "K", ""), "1");
  B.WriteInteger("S", "N", 2);
  EXPECT_EQ(A.ReadInteger("S", "N", 0), 2);
  EXPECT_EQ(A.ReadString("S", "K", ""), "1");  // B's write kept A's key
  // Changes the file behind both objects, so A can return "outside" only by reading the file
  // again.
  Put("shared.ini", "[S]\nK=outside\n");
  EXPECT_EQ(A.ReadString("S", "K", ""), "outside");
  A.EraseSection("S");
  EXPECT_EQ(Get("shared.ini"), "");
  EXPECT_FALSE(B.SectionExists("S"));
}

TEST_F(IniFiles, MemIniFileStringsRenameAndCase) {
  TMemIniFile Ini(Path("m.ini"));
  TStringList L;
  L.Add("; head");
  L.Add("[One]");
  L.Add("a=1");
  Ini.SetStrings(&L);
  EXPECT_EQ(Ini.ReadString("one", "A", ""), "1");
  Ini.WriteString("Two", "b", "2");
  // GetStrings replaces the three lines in L, and a blank line now separates the added section.
  Ini.GetStrings(&L);
  EXPECT_EQ(Items(L), (std::vector<String>{"; head", "[One]", "a=1", "", "[Two]", "b=2"}));

  // The switch applies to content already loaded: "one" no longer finds [One], although it did
  // above.
  Ini.SetCaseSensitive(true);
  EXPECT_EQ(Ini.ReadString("one", "a", "none"), "none");
  EXPECT_EQ(Ini.ReadString("One", "a", "none"), "1");
  Ini.SetCaseSensitive(false);

  Put("other.ini", "[X]\ny=9\n");
  // With false only the file name changes and the content in memory stays; with true the content
  // is replaced by that of the new file.
  Ini.Rename(Path("other.ini"), false);
  EXPECT_EQ(Ini.ReadString("One", "a", ""), "1");  // content kept
  Ini.Rename(Path("other.ini"), true);
  EXPECT_EQ(Ini.ReadString("X", "y", ""), "9");
  EXPECT_FALSE(Ini.SectionExists("One"));
  Ini.Clear();
  Ini.ReadSections(&L);
  EXPECT_EQ(L.Count(), 0);
}
