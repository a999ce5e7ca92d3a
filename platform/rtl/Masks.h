// File masks: the framework's MatchesMask. A mask is matched against the
// whole text, case-insensitively (Unicode simple case folding over UTF-8):
//   *        any run of characters, also none
//   ?        exactly one character
//   [set]    one character of the set: single characters and ranges a-z;
//            [!set] one character not in it. A ']' right after '[' or '[!'
//            and a '-' at either end of the set stand for themselves.
// Every other character stands for itself; there is no escape character.
// A set that is never closed makes the mask invalid: EMaskException.
#pragma once

#include <utility>
#include <vector>

#include "SysUtils.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EMaskException, Exception)

class TMask : public TObject {
  VCL_DECLARE_CLASS(TMask, TObject)
 public:
  // Raises EMaskException for an invalid mask.
  explicit TMask(const String& MaskValue);
  ~TMask() override;
  bool Matches(const String& FileName) const;

 private:
  // One step of the mask: a literal character, '?', '*' or a set.
  struct TItem {
    enum TKind { ikChar, ikAny, ikStar, ikSet } Kind = ikChar;
    char32_t Ch = 0;
    bool Negated = false;
    std::vector<std::pair<char32_t, char32_t>> Ranges;
  };
  std::vector<TItem> FItems;
};

bool MatchesMask(const String& FileName, const String& Mask);

}  // namespace vcl
