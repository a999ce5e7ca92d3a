// Stored names as other programs write them: folders without a trailing
// delimiter or with backslashes, and names in an 8-bit code page rather
// than UTF-8. Listing and unpacking agree on them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "KxZlibMultiple.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;
namespace fs = std::filesystem;

namespace {

// Has Python write an archive whose stored names follow other conventions, then compares the names
// from ListStoredFiles and from the OnDecompressedFile events with the same expected column. Byte
// 0xE9 must come out as the UTF-8 pair C3 A9 and 0x80 as the euro sign, while a name that is
// already valid UTF-8 stays as it is. A folder stored as "sub" gets its missing delimiter, and
// backslashes become separators.
TEST(ReviewArchiveNames, ListingAndUnpackingShowTheSameReadableNames) {
  char Tmpl[] = "/tmp/kx-review-names-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  fs::path Dir = Tmpl;
  struct Case {
    const char* Folder;  // Python bytes literals
    const char* Name;
    const char* Shown;  // as listed and as unpacked below the target
  } Cases[] = {
      {"b'sub'", "b'b.txt'", "sub/b.txt"},
      {"b'win\\\\deep\\\\'", "b'c.txt'", "win/deep/c.txt"},
      {"b''", "b'\\xe9t\\xe9.txt'", "\xC3\xA9t\xC3\xA9.txt"},
      {"b'\\x80\\x9f/'", "b'x'", "\xE2\x82\xAC\xC5\xB8/x"},
      {"b''", "b'caf\\xc3\\xa9'", "caf\xC3\xA9"},
  };
  String Rows;
  for (const Case& C : Cases) Rows += String("(") + C.Folder + "," + C.Name + "),";
  // Each entry is a length byte and the folder, a length byte and the name, two little-endian
  // 32-bit sizes, then the zlib data. The name doubles as the file's content.
  std::ofstream(Dir / "make.py") << "import sys,zlib,struct\n"
                                    "o=open(sys.argv[1],'wb')\n"
                                    "for f,n in [" +
                                        Rows +
                                        "]:\n"
                                        " z=zlib.compress(n,9);o.write(bytes([len(f)])+f+bytes([len(n)])+n+"
                                        "struct.pack('<II',len(n),len(z))+z)\n";
  ASSERT_EQ(system(("python3 " + (Dir / "make.py").string() + " " + (Dir / "a.kxz").string()).c_str()), 0);

  TKxZlibMultiple Z(nullptr);
  TStringList L;
  Z.ListStoredFiles((Dir / "a.kxz").string(), &L);
  ASSERT_EQ(L.Count(), Integer(std::size(Cases)));
  std::vector<String> Events;
  Z.OnDecompressedFile = [&](TObject*, const String& F, Int64) {
    // Events carry the full path, so the target folder is taken off before comparing.
    Events.push_back(fs::relative(fs::path(F), Dir / "out").string());
  };
  Z.DecompressFile((Dir / "a.kxz").string(), (Dir / "out").string(), true, true);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Cases[I].Shown);
    EXPECT_EQ(L.Get(Integer(I)), Cases[I].Shown);
    // Stops the test before a missing event would be read past the end of the vector.
    ASSERT_LT(I, Events.size());
    EXPECT_EQ(Events[I], Cases[I].Shown);
    EXPECT_TRUE(fs::is_regular_file(Dir / "out" / Cases[I].Shown));
  }
  fs::remove_all(Dir);
}

}  // namespace
