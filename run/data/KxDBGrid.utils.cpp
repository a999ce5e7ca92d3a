/*
 * Splits stored layout text in one pass; RestoreColumnsLayout takes index and width from the first
 * two words.
 */
#include "KxDBGrid.utils.h"


namespace kx {

std::vector<String> SplitLayoutWords(const String& S) {
  std::vector<String> Words;
  String W;
  for (Char C : S) {
    if (C == ' ' || C == ',') {
      if (!W.empty()) Words.push_back(W);
      W = String();
    } else {
      W += C;
    }
  }
  if (!W.empty()) Words.push_back(W);
  return Words;
}

}  // namespace kx
