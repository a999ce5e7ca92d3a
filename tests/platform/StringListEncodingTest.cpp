// String lists read UTF-16 text (by its byte order mark) the way the rest of
// the library converts UTF-16, and keep the bytes of any other text as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "Classes.h"
#include "SysUtils.h"

using namespace vcl;

namespace {

std::vector<String> LinesOf(const String& Bytes) {
  TStringStream S(Bytes);
  TStringList L;
  L.LoadFromStream(&S);
  return std::vector<String>(L.begin(), L.end());
}

TEST(StringListEncoding, Utf16AsTheLibraryConvertsItOtherBytesKept) {
  const String Fffd = "\xEF\xBF\xBD";
  struct TCase {
    const char* What;
    String Bytes;
    std::vector<String> Lines;
  };
  const TCase Cases[] = {
      {"LE pair", String("\xFF\xFE\x3D\xD8\x00\xDE", 6), {"\xF0\x9F\x98\x80"}},
      {"LE lone first half", String("\xFF\xFE\x3D\xD8" "b\0", 6), {Fffd + "b"}},
      {"BE lone second half", String("\xFE\xFF\0a\xDE\x00", 6), {"a" + Fffd}},
      {"LE first half at the end", String("\xFF\xFE" "a\0\x3D\xD8", 6), {"a" + Fffd}},
      {"LE odd byte at the end", String("\xFF\xFE" "a\0b", 5), {"a" + Fffd}},
      {"BE odd byte after a first half", String("\xFE\xFF\xD8\x3D\x00", 5), {Fffd + Fffd}},
      {"only the mark", "\xFF\xFE", {}},
      {"Latin-1 bytes without a mark", "caf\xE9\nna\xEFve", {"caf\xE9", "na\xEFve"}},
      {"invalid bytes after a UTF-8 mark", "\xEF\xBB\xBF" "a\xFF\xC3", {"a\xFF\xC3"}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(LinesOf(C.Bytes), C.Lines) << C.What;
}

// A file in another 8-bit encoding is written back byte for byte.
TEST(StringListEncoding, NonUtf8FileRoundTripsUnchanged) {
  const String File = "/tmp/stringlist-latin1-" + std::to_string(getpid()) + ".txt";
  const String Bytes = "Stra\xDF" "e\n\xC0 la carte\n\x80\n";
  {
    std::ofstream Out(File, std::ios::binary);
    Out << Bytes;
  }
  TStringList L;
  L.LoadFromFile(File);
  L.SaveToFile(File);
  std::ifstream In(File, std::ios::binary);
  EXPECT_EQ(String(std::istreambuf_iterator<char>(In), {}), Bytes);
  std::remove(File.c_str());
}

}  // namespace
