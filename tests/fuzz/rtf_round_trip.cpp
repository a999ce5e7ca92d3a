// Rich edit RTF: a document that loads must save to RTF that loads to the
// same text, character formats and paragraph formats, and saves the same
// again. A document that does not load leaves the control's content as it
// was.
#include "FuzzSupport.h"
#include "vcl/ComCtrls.h"

using namespace kxfuzz;

namespace {

// The document as plain text: each character's format and each
// paragraph's, through the attributes a user sees.
String Describe(TRichEdit& E) {
  String R = E.GetText() + "\n";
  const String T = E.GetText();
  for (Integer I = 0; I < Integer(T.size()); ++I) {
    const auto& F = E.CharFormatAt(I);
    R += F.Name + "|" + IntToStr(F.Twips) + "|" + IntToStr(Integer(F.Style.ToInt())) + "|" +
         IntToStr(Integer(ColorToRGB(F.Color))) + "|" + IntToStr(F.Charset) + "|" + IntToStr(Integer(F.Pitch)) +
         (F.Protected ? "p" : "") + "\n";
  }
  Integer Paras = 1;
  for (char C : T) Paras += C == '\n';
  for (Integer P = 0; P < Paras; ++P) {
    const auto& F = E.ParaFormatOfLine(P);
    R += IntToStr(Integer(F.Alignment)) + "," + IntToStr(Integer(F.Numbering)) + "," + IntToStr(F.FirstIndent) + "," +
         IntToStr(F.LeftIndent) + "," + IntToStr(F.RightIndent);
    for (Integer Tab : F.Tabs) R += ";" + IntToStr(Tab);
    R += "\n";
  }
  return R;
}

bool ValidUtf8(const String& S) {
  for (size_t I = 0; I < S.size();) {
    Byte B = Byte(S[I]);
    size_t Len = B < 0x80 ? 1 : B >= 0xC2 && B < 0xE0 ? 2 : B >= 0xE0 && B < 0xF0 ? 3 : B >= 0xF0 && B <= 0xF4 ? 4 : 0;
    if (Len == 0 || I + Len > S.size()) return false;
    uint32_t C = Len == 1 ? B : B & (0xFF >> (Len + 1));
    for (size_t K = 1; K < Len; ++K) {
      if ((Byte(S[I + K]) & 0xC0) != 0x80) return false;
      C = (C << 6) | (Byte(S[I + K]) & 0x3F);
    }
    static const uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (C < Least[Len] || C > 0x10FFFF || (C >= 0xD800 && C < 0xE000)) return false;
    I += Len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TRichEdit* First = new TRichEdit(nullptr);
  static TRichEdit* Second = new TRichEdit(nullptr);
  static const String Kept = "{\\rtf1{\\fonttbl{\\f0 Kept;}}\\pard\\plain\\f0\\fs20\\b kept\\par second}";
  First->SetRTF(Kept);
  const String Before = Describe(*First);
  try {
    First->SetRTF(Input(Data, Size));
  } catch (Exception&) {
    ExpectSame("content after a document that did not load", Before, Describe(*First));
    return 0;
  }
  const String Loaded = Describe(*First);
  if (!ValidUtf8(First->GetText())) Fail("loaded text is not UTF-8", First->GetText());
  const String Rtf = First->GetRTF();
  try {
    Second->SetRTF(Rtf);
  } catch (Exception& E) {
    Fail("saved RTF does not load", E.Message() + "\n" + Rtf);
  }
  ExpectSame("document -> RTF -> document", Loaded, Describe(*Second));
  ExpectSame("RTF -> document -> RTF", Rtf, Second->GetRTF());
  return 0;
}
