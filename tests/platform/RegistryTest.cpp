/*
 * Exercises the registry classes, TRegistry and its two INI style wrappers, over a store in memory
 * and one in files. The Registry fixture selects the memory store around each test; RegistryFiles
 * points XDG_CONFIG_HOME at a temporary folder before it selects the file store, and goes back to
 * memory before it deletes the folder. Values belong to the currently open key, so tests open a
 * key, write, and read back. The file tests also compare the saved text, and use Restart to make
 * the next read come from the file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes.Lists.h"
#include "Classes.Streams.h"
#include "Registry.h"
#include "SysUtils.h"

using namespace vcl;

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { RegistryUseMemoryStore(true); }
  void TearDown() override { RegistryUseMemoryStore(true); }

  // Keeps the list's own order, so comparisons check the order as well as the names.
  static std::vector<String> Items(TStrings& L) {
    std::vector<String> V;
    for (Integer I = 0; I < L.Count(); ++I) V.push_back(L[I]);
    return V;
  }
  // Returns the message of the ERegistryException that Fn throws. A call that throws nothing gives
  // a text that matches no expected message; exceptions of other types pass through and fail the
  // test.
  template <class F>
  static String MessageOf(F Fn) {
    try {
      Fn();
    } catch (const ERegistryException& E) {
      return E.Message();
    }
    return "no exception";
  }
};

// A registry kept in files under a temporary configuration folder.
class RegistryFiles : public Registry {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char Tmpl[] = "/tmp/kx-reg-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    // An unset variable is not the same as an empty one, so TearDown needs this flag to choose
    // between restoring and unsetting.
    HadOld = Old != nullptr;
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (Old) OldValue = Old;
    // Must come before the switch to the file store, so that the store works in the temporary
    // folder and not in the user's own.
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    RegistryUseMemoryStore(false);
  }
  void TearDown() override {
    // Leaves the file store while the variable and the folder are still in place.
    RegistryUseMemoryStore(true);
    if (HadOld)
      setenv("XDG_CONFIG_HOME", OldValue.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(Dir);
  }
  String File() const { return Dir + "/kx-registry/HKEY_CURRENT_USER.kxreg"; }
  // Binary mode keeps the bytes as saved. If the file cannot be opened the result is an empty
  // string.
  String Text() const {
    std::ifstream F(File(), std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
  }
  // Forgets what the process holds, as a new process would start.
  static void Restart() { RegistryUseMemoryStore(false); }

  String Dir, OldValue;
  bool HadOld = false;
};

}  // namespace

TEST_F(Registry, OpenCreateEnumerateDelete) {
  TRegistry Reg;
  EXPECT_EQ(Reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(Reg.OpenKey("Software\\Acme", false));
  EXPECT_EQ(Reg.CurrentKey(), 0u);
  ASSERT_TRUE(Reg.OpenKey("Software\\Acme\\", true));
  EXPECT_NE(Reg.CurrentKey(), 0u);
  // The closing backslash of the opened path is dropped.
  EXPECT_EQ(Reg.CurrentPath(), "Software\\Acme");
  for (const char* K : {"beta", "Alpha", "gamma\\deep"}) EXPECT_TRUE(Reg.CreateKey(K));
  EXPECT_TRUE(Reg.CreateKey("ALPHA"));  // exists already: fine
  TStringList L;
  Reg.GetKeyNames(&L);
  // Only direct children are listed, sorted without regard to case. "gamma\\deep" created gamma on
  // the way, and creating "ALPHA" kept the first spelling.
  EXPECT_EQ(Items(L), (std::vector<String>{"Alpha", "beta", "gamma"}));
  EXPECT_TRUE(Reg.HasSubKeys());
  EXPECT_TRUE(Reg.KeyExists("GAMMA\\Deep"));
  EXPECT_TRUE(Reg.KeyExists("\\software\\acme\\beta"));

  ASSERT_TRUE(Reg.OpenKey("Gamma", false));  // relative to the open key
  // The path shows the spelling used to open the key, although it was created as gamma.
  EXPECT_EQ(Reg.CurrentPath(), "Software\\Acme\\Gamma");
  ASSERT_TRUE(Reg.OpenKey("\\Software", false));  // from the root
  EXPECT_EQ(Reg.CurrentPath(), "Software");

  EXPECT_TRUE(Reg.DeleteKey("Acme\\gamma"));  // with what is below it
  EXPECT_FALSE(Reg.KeyExists("Acme\\gamma\\deep"));
  EXPECT_FALSE(Reg.DeleteKey("Acme\\gamma"));
  EXPECT_FALSE(Reg.DeleteKey("\\"));  // the root stays
  // A control character in a name makes OpenKey return false, whereas CreateKey throws.
  EXPECT_FALSE(Reg.OpenKey(String("bad\x01name"), true));
  EXPECT_THROW(Reg.CreateKey(String("bad\nname")), ERegistryException);
  Reg.CloseKey();
  EXPECT_EQ(Reg.CurrentKey(), 0u);
  EXPECT_EQ(Reg.CurrentPath(), "");
  EXPECT_TRUE(Reg.KeyExists("Software\\Acme\\Alpha"));  // from the root again
}

TEST_F(Registry, TypedValues) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey("Software\\Values", true));
  const unsigned char Bytes[] = {1, 2, 3, 250};
  Reg.WriteString("Name", "Zoë \"quoted\"\nnext line");
  Reg.WriteExpandString("Path", "$HOME/x");
  Reg.WriteInteger("Count", -5);
  Reg.WriteBool("Flag", true);
  // This sum is not exactly the double 0.3, so the exact comparison below would show any rounding
  // on the way through the store.
  Reg.WriteFloat("Ratio", 0.1 + 0.2);
  Reg.WriteDateTime("When", 45000.75);
  Reg.WriteCurrency("Price", Currency(12.3456));
  Reg.WriteBinaryData("Blob", Bytes, 4);
  // The empty name stands for the key's default value.
  Reg.WriteString("", "default");

  EXPECT_EQ(Reg.ReadString("name"), "Zoë \"quoted\"\nnext line");
  EXPECT_EQ(Reg.ReadString("Path"), "$HOME/x");
  EXPECT_EQ(Reg.ReadInteger("Count"), -5);
  EXPECT_TRUE(Reg.ReadBool("Flag"));
  EXPECT_EQ(Reg.ReadFloat("Ratio"), 0.1 + 0.2);
  EXPECT_EQ(Reg.ReadDateTime("When"), 45000.75);
  EXPECT_EQ(Reg.ReadCurrency("Price"), Currency(12.3456));
  EXPECT_EQ(Reg.ReadString(""), "default");
  unsigned char Out[8] = {};
  // The result is the number of bytes stored, 4, not the size of the buffer, 8.
  EXPECT_EQ(Reg.ReadBinaryData("Blob", Out, sizeof Out), 4);
  EXPECT_EQ(std::memcmp(Out, Bytes, 4), 0);

  // String sizes count bytes plus a closing zero: "$HOME/x" has 7, so 8. An integer takes 4 bytes,
  // a float is kept as 8 bytes of binary data, and a missing value reports -1.
  struct {
    const char* Name;
    TRegDataType Type;
    Integer Size;
  } Info[] = {
      {"Name", rdString, Integer(std::strlen("Zoë \"quoted\"\nnext line")) + 1},
      {"Path", rdExpandString, 8}, {"Count", rdInteger, 4}, {"Ratio", rdBinary, 8},
      {"Blob", rdBinary, 4},       {"Missing", rdUnknown, -1},
  };
  for (auto& I : Info) {
    EXPECT_EQ(Reg.GetDataType(I.Name), I.Type) << I.Name;
    EXPECT_EQ(Reg.GetDataSize(I.Name), I.Size) << I.Name;
  }

  TStringList L;
  Reg.GetValueNames(&L);
  // Values come in the order they were written, not sorted like keys; the default value is listed
  // under its empty name.
  EXPECT_EQ(Items(L), (std::vector<String>{"Name", "Path", "Count", "Flag", "Ratio", "When", "Price", "Blob", ""}));
  Reg.RenameValue("Count", "Total");
  EXPECT_FALSE(Reg.ValueExists("Count"));
  EXPECT_EQ(Reg.ReadInteger("TOTAL"), -5);
  Reg.RenameValue("Total", "Name");  // taken: nothing happens
  EXPECT_EQ(Reg.ReadInteger("Total"), -5);
  EXPECT_TRUE(Reg.DeleteValue("total"));
  EXPECT_FALSE(Reg.DeleteValue("total"));
}

TEST_F(Registry, ReadAndWriteErrors) {
  TRegistry Reg;
  EXPECT_THROW(Reg.WriteString("x", "y"), ERegistryException);  // no key open
  ASSERT_TRUE(Reg.OpenKey("Software\\Errors", true));
  Reg.WriteString("Text", "abc");
  Reg.WriteInteger("Number", 1);
  const unsigned char Big[16] = {};
  Reg.WriteBinaryData("Big", Big, sizeof Big);

  // A missing value and one of the wrong type give different messages, so callers can tell them
  // apart.
  EXPECT_EQ(MessageOf([&] { Reg.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(MessageOf([&] { Reg.ReadInteger("Text"); }), "Invalid data type for 'Text'");
  EXPECT_EQ(MessageOf([&] { Reg.ReadString("Number"); }), "Invalid data type for 'Number'");
  EXPECT_EQ(MessageOf([&] { Reg.ReadFloat("Number"); }), "Invalid data type for 'Number'");
  EXPECT_EQ(MessageOf([&] { Reg.ReadDateTime("Missing"); }), "Failed to get data for 'Missing'");
  // Strings and binary data are the exceptions: missing ones read as an empty string and as 0
  // bytes, without a throw.
  EXPECT_EQ(Reg.ReadString("Missing"), "");
  // The stored bytes are zeros, so the nines would reveal a copy that had begun.
  unsigned char Small[4] = {9, 9, 9, 9};
  EXPECT_EQ(MessageOf([&] { Reg.ReadBinaryData("Big", Small, sizeof Small); }), "Invalid data type for 'Big'");
  EXPECT_EQ(Small[0], 9);  // a value that does not fit is not copied
  EXPECT_EQ(Reg.ReadBinaryData("Missing", Small, sizeof Small), 0);

  // Under a read-only key, writing a value and creating a key throw, while DeleteValue just
  // returns false.
  ASSERT_TRUE(Reg.OpenKeyReadOnly("\\Software\\Errors"));
  EXPECT_EQ(Reg.ReadString("Text"), "abc");
  EXPECT_EQ(MessageOf([&] { Reg.WriteString("Text", "changed"); }), "Failed to set data for 'Text'");
  EXPECT_FALSE(Reg.DeleteValue("Text"));
  EXPECT_THROW(Reg.CreateKey("Sub"), ERegistryException);
  EXPECT_EQ(Reg.ReadString("Text"), "abc");
  Reg.CloseKey();
  // Writing with no key open gives the same message as writing to a read-only key.
  EXPECT_EQ(MessageOf([&] { Reg.WriteInteger("N", 1); }), "Failed to set data for 'N'");
  EXPECT_FALSE(Reg.OpenKeyReadOnly("Software\\Nope"));
}

TEST_F(Registry, MoveKey) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey("Software\\App\\Old\\Child", true));
  Reg.WriteInteger("N", 7);
  ASSERT_TRUE(Reg.OpenKey("\\Software\\App", false));
  Reg.CreateKey("Taken");

  Reg.MoveKey("Old", "Taken", true);  // the target exists: nothing happens
  EXPECT_TRUE(Reg.KeyExists("Old\\Child"));
  // A key cannot move below itself, since the target would be part of its own source.
  EXPECT_THROW(Reg.MoveKey("Old", "Old\\Child\\Inner", true), ERegistryException);

  // With false as the last argument the source stays, so this is a copy; with true, as below, it
  // goes away.
  Reg.MoveKey("Old", "Copy", false);
  EXPECT_TRUE(Reg.KeyExists("Old\\Child"));
  Reg.MoveKey("Old", "New\\Place", true);
  EXPECT_FALSE(Reg.KeyExists("Old"));
  // The value is read at both targets, which shows that subkeys and their values travel along and
  // that the missing key New was created.
  ASSERT_TRUE(Reg.OpenKey("New\\Place\\Child", false));
  EXPECT_EQ(Reg.ReadInteger("N"), 7);
  ASSERT_TRUE(Reg.OpenKey("\\Software\\App\\Copy\\Child", false));
  EXPECT_EQ(Reg.ReadInteger("N"), 7);
}

TEST_F(Registry, RootKeysAreSeparate) {
  TRegistry User, Machine;
  Machine.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(User.OpenKey("Shared", true));
  User.WriteString("Who", "user");
  EXPECT_FALSE(Machine.KeyExists("Shared"));
  // As a signed 32-bit number this is negative, so widening it to 64 bits gives
  // 0xFFFFFFFF80000001. SetRootKey has to take that as the same root.
  Machine.SetRootKey(HKEY(intptr_t(int32_t(0x80000001u))));  // sign-extended spelling
  EXPECT_EQ(Machine.RootKey(), HKEY_CURRENT_USER);
  // Machine now sees the key that User created: both objects work on one store.
  EXPECT_TRUE(Machine.KeyExists("Shared"));
  EXPECT_THROW(Machine.SetRootKey(0x12345), ERegistryException);
  // The refused root leaves the previous one in place.
  EXPECT_EQ(Machine.RootKeyName(), "HKEY_CURRENT_USER");
}

TEST_F(Registry, IniStyleWrappers) {
  {
    TRegIniFile Ini("Software\\IniApp");
    Ini.WriteString("Window", "Caption", "Main");
    Ini.WriteInteger("Window", "Width", 640);
    Ini.WriteBool("Window", "Visible", true);
    Ini.WriteString("Other", "x", "1");
    EXPECT_EQ(Ini.ReadString("window", "caption", ""), "Main");
    EXPECT_EQ(Ini.ReadInteger("Window", "Width", 0), 640);
    EXPECT_TRUE(Ini.ReadBool("Window", "Visible", false));
    EXPECT_EQ(Ini.ReadString("Window", "Missing", "dflt"), "dflt");
    TStringList L;
    Ini.ReadSections(&L);
    // Sections are the subkeys of the opened key, so they come sorted: Other before Window, though
    // written later.
    EXPECT_EQ(Items(L), (std::vector<String>{"Other", "Window"}));
    // L still holds the section names; the expected result shows that the call replaces them. True
    // is stored as "1".
    Ini.ReadSectionValues("Window", &L);
    EXPECT_EQ(Items(L), (std::vector<String>{"Caption=Main", "Width=640", "Visible=1"}));
    Ini.DeleteKey("Window", "Visible");
    Ini.EraseSection("Other");
    Ini.ReadSections(&L);
    EXPECT_EQ(Items(L), (std::vector<String>{"Window"}));
    // as an INI file would hold them, integers are strings
    ASSERT_TRUE(Ini.OpenKey("Window", false));
    EXPECT_EQ(Ini.GetDataType("Width"), rdString);
  }
  // Works on the same key as the wrapper above but stores typed values, as the checks through Raw
  // at the end show.
  TRegistryIniFile Ini("Software\\IniApp");
  EXPECT_EQ(Ini.ReadInteger("Window", "Width", 0), 640);  // a string still reads as a number
  Ini.WriteInteger("Window", "Height", 480);
  Ini.WriteFloat("Window", "Zoom", 1.25);
  Ini.WriteDateTime("Window", "Saved", 45123.5);
  EXPECT_EQ(Ini.ReadInteger("Window", "Height", 0), 480);
  // A number other than zero reads as true, here 480; read as a string, the same value gives
  // "480".
  EXPECT_TRUE(Ini.ReadBool("Window", "Height", false));
  EXPECT_EQ(Ini.ReadFloat("Window", "Zoom", 0), 1.25);
  EXPECT_EQ(Ini.ReadDateTime("Window", "Saved", 0), 45123.5);
  EXPECT_EQ(Ini.ReadString("Window", "Height", ""), "480");
  EXPECT_TRUE(Ini.ValueExists("Window", "Zoom"));
  EXPECT_TRUE(Ini.SectionExists("Window"));
  EXPECT_FALSE(Ini.SectionExists("Other"));

  TMemoryStream In, Out;
  // The literal also has a closing zero, so the length 3 is given by hand. The leading zero byte
  // would cut the data short if it were handled as text.
  const char Data[] = "\x00\x01\xFE";
  In.WriteBuffer(Data, 3);
  // Writing left the position at 3, behind the data.
  In.SetPosition(0);
  Ini.WriteBinaryStream("Window", "State", &In);
  EXPECT_EQ(Ini.ReadBinaryStream("Window", "State", &Out), 3);
  EXPECT_EQ(Out.Size(), 3);
  // Read as unsigned, because a signed char would hold 0xFE as -2 and never equal it.
  EXPECT_EQ(static_cast<unsigned char*>(Out.Memory())[2], 0xFE);

  TRegistry Raw;
  ASSERT_TRUE(Raw.OpenKey("Software\\IniApp\\Window", false));
  EXPECT_EQ(Raw.GetDataType("Height"), rdInteger);
  EXPECT_EQ(Raw.GetDataType("Zoom"), rdBinary);
}

TEST_F(RegistryFiles, PersistsAndReloads) {
  {
    TRegistry Reg;
    // A key without values must be saved as well; its presence is checked after the reload.
    ASSERT_TRUE(Reg.OpenKey("Software\\Kx\\Empty", true));
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Kx", false));
    Reg.WriteString("Text", "tab\there \"q\" \\ back\x01");
    Reg.WriteInteger("Count", 42);
    const unsigned char B[] = {0, 255};
    Reg.WriteBinaryData("Blob", B, 2);
    Reg.WriteString("", "dflt");
  }  // closing saves
  const String Saved = Text();
  // The header "KxRegistry 1" and its newline are 13 characters.
  EXPECT_EQ(Saved.compare(0, 13, "KxRegistry 1\n"), 0) << Saved;
  // Shows the file's escapes and types: quotes and backslashes get a backslash, byte 1 becomes
  // \x01, 42 becomes eight hex digits (0000002a), and the default value is named @.
  EXPECT_NE(Saved.find("[Software\\Kx]\n\"Text\"=sz:\"tab\\there \\\"q\\\" \\\\ back\\x01\"\n"
                       "\"Count\"=dword:0000002a\n\"Blob\"=hex:00,ff\n@=sz:\"dflt\"\n"),
            String::npos)
      << Saved;
  // The mask keeps just the permission bits, which must be 0700: full access for the owner and
  // none for others.
  EXPECT_EQ(std::filesystem::status(Dir + "/kx-registry").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // Without this the second object could answer from memory, and the file would not be tested.
  Restart();
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey("Software\\Kx", false));
  EXPECT_EQ(Reg.ReadString("Text"), "tab\there \"q\" \\ back\x01");
  EXPECT_EQ(Reg.ReadInteger("Count"), 42);
  EXPECT_EQ(Reg.GetDataSize("Blob"), 2);
  EXPECT_EQ(Reg.ReadString(""), "dflt");
  EXPECT_TRUE(Reg.KeyExists("Empty"));
}

TEST_F(RegistryFiles, LazyWriteAndOtherWriters) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey("Software\\Lazy", true));
  // Closing saves the new key, so there is a file to extend further down.
  Reg.CloseKey();
  ASSERT_TRUE(Reg.OpenKey("Software\\Lazy", false));
  Reg.WriteString("Mine", "1");
  EXPECT_EQ(Text().find("Mine"), String::npos);  // not yet: the key is still open

  // Another program writes the file meanwhile; closing merges, not overwrites.
  String Other = Text();
  Other += "[Software\\Theirs]\n\"Value\"=sz:\"2\"\n";
  std::ofstream(File(), std::ios::binary) << Other;
  Reg.CloseKey();
  EXPECT_NE(Text().find("\"Mine\"=sz:\"1\""), String::npos) << Text();
  EXPECT_NE(Text().find("[Software\\Theirs]"), String::npos) << Text();

  // With lazy writing off, the value is in the file right after the call, while the key is still
  // open.
  Reg.SetLazyWrite(false);
  ASSERT_TRUE(Reg.OpenKey("Software\\Lazy", false));
  Reg.WriteInteger("Now", 3);
  EXPECT_NE(Text().find("\"Now\"=dword:00000003"), String::npos) << Text();
}

TEST_F(RegistryFiles, DamagedFileIsKeptAside) {
  std::filesystem::create_directories(Dir + "/kx-registry");
  // The line for B has no type that can be read. The value before it must still load, and B must
  // be absent.
  std::ofstream(File(), std::ios::binary) << "KxRegistry 1\n[Good]\n\"A\"=sz:\"1\"\n\"B\"=bogus\n";
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey("Good", false));
  EXPECT_EQ(Reg.ReadString("A"), "1");
  EXPECT_FALSE(Reg.ValueExists("B"));
  bool Backup = false;
  // The backup's name goes on after the prefix, so the folder is searched; rfind from position 0
  // matches only at the start of a name.
  for (auto& E : std::filesystem::directory_iterator(Dir + "/kx-registry"))
    Backup |= E.path().filename().string().rfind("HKEY_CURRENT_USER.kxreg.damaged-", 0) == 0;
  EXPECT_TRUE(Backup);

  std::ofstream(File(), std::ios::binary) << "KxRegistry 9\n";
  // Needed because the process still holds the content of the earlier file.
  Restart();
  EXPECT_THROW(Reg.KeyExists("Good"), ERegistryException);  // a newer format is not overwritten
}
