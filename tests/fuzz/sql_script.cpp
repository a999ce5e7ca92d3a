// SQL scripts: any text either parses into a list of statements whose
// stamps lie inside the text, or raises the parser error.
#include "FuzzSupport.h"
#include "KxOspreySQLParser.h"

using namespace kxfuzz;
using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The input block has exactly the input's size: a read past it is reported.
  std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  try {
    auto Root = ParseSQLScript(Text);
    Integer Last = 0, LastEnd = 0;
    for (Integer I = 0; I < Root->GetNodCount(); ++I) {
      const TSQLNode* N = Root->GetNodeArg(I);
      Integer L, C, From;
      N->GetPosFrom(L, C, From);
      if (From != Last || N->Position < From || size_t(N->Position) > Size) abort();
      Last = N->Position;
      // Each statement ends at its own semicolon, inside its loaded lines.
      if (N->TextEnd <= LastEnd || N->TextEnd > N->Position || Text[size_t(N->TextEnd) - 1] != ';') abort();
      LastEnd = N->TextEnd;
    }
  } catch (Exception&) {
  }
  return 0;
}
