// The file-mask matcher against POSIX fnmatch with case folding, in a UTF-8
// locale, over a table of masks and texts.
#include <clocale>
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>

#include "Masks.h"

using namespace vcl;

namespace {

class MaskLocale {
 public:
  // A later setlocale call may overwrite the string an earlier one returned, so the old name is
  // copied before the locale changes; the destructor restores it from that copy.
  MaskLocale() : FOld(std::setlocale(LC_ALL, nullptr)) { FOk = std::setlocale(LC_ALL, "C.UTF-8") != nullptr; }
  ~MaskLocale() { std::setlocale(LC_ALL, FOld.c_str()); }
  bool Ok() const { return FOk; }

 private:
  std::string FOld;
  bool FOk = false;
};

TEST(MatchesMaskTest, AgreesWithFnmatchCaseFolded) {
  MaskLocale L;
  ASSERT_TRUE(L.Ok());
  // Every set in this table is closed, because MatchesMask raises on an unclosed one and leaves no
  // result to compare. "a*a*a*a*b" against the long run ending in c makes the matcher try many
  // splits before it fails.
  const char* Masks[] = {"*",      "?",        "a*",      "*.txt",    "a?c",    "[abc]x", "[!abc]x", "[a-f]*[0-9]",
                         "*a*b*c", "**",       "",        "data[0-9][0-9].csv", "x*y*z", "[]]",    "[!]]",    "[a-]",
                         "ü*",     "?é?",      "[à-ÿ]*",  "straße",   "*Ω",     "a*a*a*a*b", "[z-a]*", "x[z-a0]"};
  const char* Texts[] = {"",       "a",        "A",      "abc",     "ABC",     "ax",     "dx",       "F9",
                         "file.TXT", "readme.txt.bak", "aXbYc", "DATA42.CSV", "data4.csv", "]", "-", "b",
                         "Über",   "xÉy",      "ñandú",  "STRASSE", "STRAßE",  "…Ω",     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaac"};
  for (const char* M : Masks)
    for (const char* T : Texts) {
      // The two functions take mask and text in opposite order, and fnmatch returns 0 for a match.
      const bool Want = fnmatch(M, T, FNM_CASEFOLD | FNM_NOESCAPE) == 0;
      EXPECT_EQ(MatchesMask(T, M), Want) << "mask '" << M << "' text '" << T << "'";
    }
}

TEST(MatchesMaskTest, AnUnclosedSetIsAnInvalidMask) {
  // In "*[]" the bracket right after the opening one counts as a member, so the set never closes.
  for (const char* M : {"[", "[a-z", "abc[!", "*[]"}) EXPECT_THROW(MatchesMask("a", M), EMaskException) << M;
  EXPECT_NO_THROW(TMask("[a]").Matches("A"));
  EXPECT_TRUE(TMask("[a]").Matches("A"));
}

}  // namespace
