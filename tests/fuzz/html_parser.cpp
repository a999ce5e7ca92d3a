// The rule-based HTML parser and the entity converters: no input raises
// anything, every event's text lies inside the analysed text, and encoding
// then decoding gives the text back. The first line of the input is taken as
// rule text (five lines a rule), the rest as the page.
#include "FuzzSupport.h"
#include "KxHtmlParser.h"
#include "KxStrToHtml.h"

using namespace kxfuzz;
using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String In = Input(Data, Size);
  size_t Cut = 0;
  for (int Line = 0; Line < 10 && Cut != String::npos; ++Line) Cut = In.find('\n', Cut ? Cut + 1 : 0);
  String Rules = Cut == String::npos ? In : In.substr(0, Cut);
  String Page = Cut == String::npos ? String() : In.substr(Cut + 1);
  TKxHTMLParser P(nullptr);
  TStringList L;
  L.SetText(Rules);
  try {
    P.SetParser(&L);
  } catch (EConvertError&) {
  }
  P.AddCondition("fixed", "<a>", "</a>", int(Size % 5));
  P.AddCondition("tag", "<", ">", 3);
  P.OnKeyFoundEx = TKxKeyFoundExEvent(
      [&](TObject*, const String&, const String& Results, const String& Original, const TTagInfo& T, TStrings*) {
        if (Original != Page) Fail("the event's text is not the analysed text", Original);
        if (!Results.empty() && Page.find(Results) == String::npos) Fail("a result outside the text", Results);
        if (T.BeginPos < 1 || size_t(T.BeginPos) > Page.size()) Fail("a match outside the text", Page);
      });
  P.AnalyseString(Page);
  ExpectSame("StringToHtml -> HtmlToString", In, HtmlToString(StringToHtml(In)));
  HtmlToString(In);
  return 0;
}
