// The CSV text routines: splitting, row parsing, the command tokenizer,
// literal checks and conversions. The first byte picks the separator and the
// quoting flags; the rest is the text.
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "KxCsvData.h"
#include "KxCsvParse.h"

using namespace kxfuzz;
using namespace kx;

// Drives the CSV text helpers with arbitrary text, mostly to see that they return or throw without
// damage. Few results are checked: the hex round trip and the token length. The routines run in
// separate try blocks, so an exception in one group does not keep the later groups from running.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  static const char Seps[] = {',', ';', '\t', '|', ' ', '"', ':', '\\'};
  // The low three bits index the eight separators; 25 is 1 + 8 + 16, giving ';' with both flags
  // set.
  const Char Sep = Seps[Data[0] & 7];
  const bool QuoteAware = Data[0] & 8, Backslash = Data[0] & 16;
  const String Text = Input(Data + 1, Size - 1);
  // For the bytes a, zero, b, Text has three characters and CText only one.
  const String CText = Text.c_str();  // the zero-terminated routines see this much

  try {
    std::vector<String> Parts(8);
    StrSplit(Text, Sep, '"', Parts, 7);
    auto L = std::make_unique<TStringList>();
    StrSplitStrings(Text, Sep, '"', L.get());
    String Rest = Text;
    GetString(Rest, TSysCharSet{(unsigned char)Sep, (unsigned char)';'});
    StrStrip(Text);
    StrEatWhiteSpace(Text);
    // The width stays within 0 to 63, so a Size of 70 gives 6.
    PadString(CText, Integer(Size % 64), '*');
    // HexToAscii ends at a zero byte and gives at most 257 bytes.
    if (Text.find('\0') == String::npos && Text.size() <= 257)
      ExpectSame("AsciiToHex -> HexToAscii", Text, HexToAscii(AsciiToHex(Text)));
    HexToAscii(Text);
    StripQuotes(Text);
    StripPCharQuotes(CText.c_str());
    ValidNumericLiteral(CText.c_str());
    ValidIntLiteral(CText.c_str());
    ValidHexLiteral(CText.c_str());
    ValidStringLiteral(CText.c_str());
    IsExpressionKeyword(CText.c_str());
    IsKeyword(CText.c_str());
    ValidIdentifier(CText.c_str());
    ValidVarReference(CText.c_str());
    // The inner try keeps a rejected number from skipping the calls below.
    try {
      HexPCharToInt(CText.c_str());
    } catch (Exception&) {
    }
    L->SetText(Text);
    GetValueFromResultString(CText, L.get());
    GetIntValueFromResultString(CText, L.get(), 7);
    KxIsoDateTimeStrToDateTime(Text);
    KxIsoDateStrToDate(Text);
    KxIsoTimeStrToTime(Text);
    TimeTHexToDateTime(Text, 0);
  } catch (Exception&) {
  }

  // The tokenizer eats its source in place.
  try {
    // Each in-place routine gets its own writable, zero-terminated copy.
    std::vector<char> Source(CText.begin(), CText.end());
    Source.push_back(0);
    char Token[KxTokenBufferSize];
    for (int I = 0; I < 4096 && Source[0]; ++I) {
      size_t Before = std::strlen(Source.data());
      GetToken(Source.data(), Token);
      if (std::strlen(Token) > size_t(KxMaxTokenLength)) Fail("token longer than its buffer", Token);
      // An empty token with no source consumed means no progress, so the loop ends before its 4096
      // limit.
      if (std::strlen(Source.data()) >= Before && !Token[0]) break;
    }
  } catch (Exception&) {
  }
  try {
    std::vector<char> Source(CText.begin(), CText.end());
    Source.push_back(0);
    char Result[KxTokenBufferSize];
    GetParenthesis(Source.data(), Result);
  } catch (Exception&) {
  }
  try {
    std::vector<char> Source(CText.begin(), CText.end());
    Source.push_back(0);
    char Name[KxTokenBufferSize], Index[KxTokenBufferSize];
    GetVarReference(Source.data(), Name, Index);
  } catch (Exception&) {
  }
  try {
    std::vector<char> Buffer(CText.begin(), CText.end());
    Buffer.push_back(0);
    PCharEatWhiteChars(Buffer.data());
  } catch (Exception&) {
  }

  // Rows: parse, read every column, write each back.
  try {
    TKxCsvRow Row;
    StringToCsvRow(Text, Sep, &Row, QuoteAware, Backslash);
    String Again = CsvRowToString(&Row);
    // Reads cover columns 0 to 120, but only the first eight are written back.
    for (Integer C = 0; C < 121; ++C) {
      String Item = GetCsvRowItem(&Row, C);
      if (C < 8) SetCsvRowItem(&Row, C, Item);
    }
    CsvRowPadColumns(&Row, Integer(Size % 130), Sep);
  } catch (Exception&) {
  }
  return 0;
}
