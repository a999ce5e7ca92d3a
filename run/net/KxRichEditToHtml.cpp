/*
 * Turns the content of a rich edit into HTML by selecting one character after another and reading
 * the attributes the control reports. Convert does the work: it compares the current attributes
 * with the last ones written to decide when a new span is due. AttToHtml and ParaToHtml return
 * opening tags and leave the matching closing tags in FEndSection and FEndPara. Those fields
 * describe the element opened last, so Convert must write them out before it calls the method that
 * overwrites them. The public methods only choose between a string list and a file as the target.
 */
#include "KxRichEditToHtml.h"

#include <cmath>

#include "KxRichEdit.h"
#include "KxStrToHtml.h"
#include "vcl/ComCtrls.RichEdit.h"

namespace kx {

VCL_CLASS_EX(TFontInfo, TPersistent, nullptr, (void)0)
VCL_CLASS_EX(TKxRichEditToHtml, TKxComponent, &DefaultFactory<TKxRichEditToHtml>, {
  using C = TKxRichEditToHtml;
  Published<C>(Rec)
      .Prop("Title", &C::GetTitle, &C::SetTitle)
      .Prop("Header", &C::GetHeader, &C::SetHeader)
      .Prop("Footer", &C::GetFooter, &C::SetFooter);
})

void TFontInfo::SetName(const String& Value) {
  // At most 124 characters, cut at a character's start.
  size_t Chars = 0, I = 0;
  // KxHtmlCharAt steps at least one byte, so the loop ends on malformed text too; a byte that
  // starts no valid character counts as one character.
  while (I < Value.size() && Chars < 124) {
    char32_t Cp;
    I += KxHtmlCharAt(Value, I, Cp);
    ++Chars;
  }
  Name = Value.substr(0, I);
}

void TFontInfo::Assign(TPersistent* Source) {
  if (auto* A = dynamic_cast<TTextAttributes*>(Source)) {
    SetName(A->GetName());
    // GetSize negates Height, so a negative value here gives a positive point size whichever sign
    // the control uses.
    Height = -std::abs(A->GetHeight());
    Pitch = A->GetPitch();
    Style = A->GetStyle();
    Charset = Byte(A->GetCharset());
    Color = A->GetColor();
    Link = false;
    // Heights are given at 96 pixels per inch; keep the size in points.
    if (PixelsPerInch != 96) SetSize(A->GetSize());
    return;
  }
  // Height is copied unscaled and PixelsPerInch stays, so the point size carries over only between
  // records of equal resolution, as the three in Convert are.
  if (auto* F = dynamic_cast<TFontInfo*>(Source)) {
    Height = F->Height;
    Pitch = F->Pitch;
    Style = F->Style;
    Charset = F->Charset;
    Name = F->Name;
    Color = F->Color;
    Link = F->Link;
    return;
  }
  TPersistent::Assign(Source);
}

Integer TFontInfo::GetSize() const {
  if (PixelsPerInch == 0) return 0;
  // A Height of -13 at 96 pixels per inch is 9.75 points and gives 10.
  return Integer(std::lround(-double(Height) * 72.0 / PixelsPerInch));
}

void TFontInfo::SetSize(Integer Points) { Height = -Integer(std::lround(double(Points) * PixelsPerInch / 72.0)); }

// Sizes are compared in points, as they are written: at 96 pixels per inch the heights -14 and -15
// both give 11 and can share a span. Pitch and Charset do not count because AttToHtml does not
// write them.
bool TFontInfo::Differs(const TFontInfo& O) const {
  return Color != O.Color || Style != O.Style || Name != O.Name || GetSize() != O.GetSize() || Link != O.Link;
}

TKxRichEditToHtml::TKxRichEditToHtml(TComponent* AOwner)
    : TKxComponent(AOwner), FHeader(std::make_unique<TStringList>()), FFooter(std::make_unique<TStringList>()) {
  // Owned by this component, which frees it; hence the plain pointer and no delete in the
  // destructor.
  FColor = new TKxRGBToHTML(this);
  for (const char* L : {"<HTML>", "  <HEAD>", "    <TITLE><#TITLE></TITLE>", "  </HEAD>", "  <BODY>"}) FHeader->Add(L);
  for (const char* L : {"  </BODY>", "</HTML>"}) FFooter->Add(L);
}

TKxRichEditToHtml::~TKxRichEditToHtml() = default;

void TKxRichEditToHtml::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  // The last argument tells whether the flag is written at all. On loading, the flag clears the
  // default lines that the constructor has put in.
  Filer->DefineProperty(
      "HeaderEmpty", [this](TReader* R) { if (R->ReadBoolean()) FHeader->Clear(); },
      [](TWriter* W) { W->WriteBoolean(true); }, FHeader->Count() == 0);
  Filer->DefineProperty(
      "FooterEmpty", [this](TReader* R) { if (R->ReadBoolean()) FFooter->Clear(); },
      [](TWriter* W) { W->WriteBoolean(true); }, FFooter->Count() == 0);
}

String TKxRichEditToHtml::AttToHtml(TFontInfo* Info) {
  FEndSection = "</SPAN>";
  FColor->SetRGBColor(Info->Color);
  Integer Size = std::abs(Info->GetSize());
  if (Size == 0) Size = 8;
  String R = "<SPAN style=\"" +
             Format("color: #%s; font-size: %dpt; font-family: %s;", {FColor->GetHTMLColor(), Size,
                                                                      KxHtmlFontFamily(Info->Name)}) +
             "\">";
  struct {
    TFontStyle S;
    const char *Open, *Close;
  } Tags[] = {{fsBold, "<B>", "</B>"}, {fsItalic, "<I>", "</I>"}, {fsStrikeOut, "<STRIKE>", "</STRIKE>"},
              {fsUnderline, "<U>", "</U>"}};
  for (const auto& T : Tags)
    if (Info->Style.Contains(T.S)) {
      R += T.Open;
      FEndSection = T.Close + FEndSection;
    }
  return R;
}

namespace {
String RichHtmlPara(Byte Alignment, Byte Numbering, String& EndPara) {
  String Align = Alignment == 1   ? "ALIGN=\"RIGHT\""
                 : Alignment == 2 ? "ALIGN=\"CENTER\""
                 : Alignment == 3 ? "ALIGN=\"JUSTIFY\""
                                  : "ALIGN=\"LEFT\"";
  if (Numbering == 1) {
    EndPara = "</LI>";
    return "<LI " + Align + ">";
  }
  EndPara = "</P>";
  return "<P " + Align + ">";
}

// Gives the codes RichHtmlPara expects; whatever is neither right nor centred counts as left.
Byte RichHtmlAlignment(TAlignment A) { return A == taRightJustify ? 1 : A == taCenter ? 2 : 0; }
}  // namespace

String TKxRichEditToHtml::ParaToHtml(const TKxParaAttributesRec& Para) {
  return RichHtmlPara(Para.Alignment, Para.Numbering, FEndPara);
}

String TKxRichEditToHtml::ParaToHtml(const TKxRichEditParaAttributesRec& Para) {
  return RichHtmlPara(Para.Alignment, Para.Numbering, FEndPara);
}

void TKxRichEditToHtml::Convert(TCustomRichEdit* Edit, TStrings* Strings) {
  TNotifyEvent OldChange = Edit->OnChange, OldSel = Edit->OnSelectionChange;
  // Reading attributes moves the selection for each character, so the application's handlers are
  // taken off until the end.
  Edit->OnChange = nullptr;
  Edit->OnSelectionChange = nullptr;
  struct TRestore {
    TCustomRichEdit* E;
    TStrings* S;
    TNotifyEvent C, Sel;
    // Runs on an exception as well. The handlers go back last, so EndUpdate still finds none
    // attached.
    ~TRestore() {
      S->EndUpdate();
      E->Lines()->EndUpdate();
      E->OnChange = C;
      E->OnSelectionChange = Sel;
    }
  };
  Strings->BeginUpdate();
  Edit->Lines()->BeginUpdate();
  TRestore Restore{Edit, Strings, OldChange, OldSel};

  Strings->Clear();
  if (FHeader->Count() > 0) {
    String Title = StringToHtml(FTitle);
    String H = FHeader->Text();
    // 8 is the length of the placeholder; the search goes on behind the inserted title, so that is
    // not scanned again.
    for (size_t At = 0; (At = H.find("<#TITLE>", At)) != String::npos; At += Title.size()) H.replace(At, 8, Title);
    Strings->Add(H);
  }
  const Integer Ppi = 96;
  TFontInfo Current(Ppi), Last(Ppi), Start(Ppi);
  TKxParaAttributesRec LastPara;
  // A left-aligned paragraph and a span in the default attributes are opened up front. This fills
  // FEndPara and FEndSection before the loop first writes them, and an empty text still gets
  // matching tags.
  Strings->Add(ParaToHtml(LastPara));
  Start.Assign(Edit->DefAttributes());
  Strings->Add(AttToHtml(&Start));
  Last.Assign(&Start);

  Edit->SetSelStart(0);
  Edit->SelectAll();
  // Byte offsets into this text serve as selection positions in Load, so both must count alike.
  const String Text = Edit->GetSelText();
  const size_t Len = Text.size();
  // The attributes of the character at byte Pos (N bytes long).
  auto Load = [&](size_t Pos, size_t N) {
    Edit->SetSelStart(Integer(Pos));
    Edit->SetSelLength(Integer(N));
    Current.Assign(Edit->SelAttributes());
  };
  size_t R = 0;
  bool FirstLine = true;
  while (R < Len) {
    char32_t Cp0;
    Load(R, KxHtmlCharAt(Text, R, Cp0));
    TKxParaAttributesRec Para;
    Para.Alignment = RichHtmlAlignment(Edit->Paragraph()->GetAlignment());
    Para.Numbering = Edit->Paragraph()->GetNumbering() == nsBullet ? 1 : 0;
    String Line;
    // A bulleted line opens its own item even when nothing changed, as each bullet is a separate
    // LI.
    if (Para.Alignment != LastPara.Alignment || Para.Numbering != LastPara.Numbering || Para.Numbering == 1) {
      Line += FEndSection + FEndPara;
      LastPara = Para;
      // Last takes the attributes of the line's first character, so the inner loop does not open a
      // second span for it.
      Last.Assign(&Current);
      Line += ParaToHtml(Para) + AttToHtml(&Current);
    }
    size_t I = R;
    while (I < Len && Text[I] != '\n' && Text[I] != '\v' && Text[I] != '\r') {
      char32_t Cp;
      size_t N = KxHtmlCharAt(Text, I, Cp);
      Load(I, N);
      if (Current.Differs(Last)) {
        Line += FEndSection;
        Last.Assign(&Current);
        Line += AttToHtml(&Current);
      }
      // Letters and digits skip the entity search. CharToHtml takes one UTF-16 unit, so code
      // points above 0xFFFF are copied as their UTF-8 bytes instead. A byte that starts no valid
      // character has its Latin-1 code in Cp: a lone 0xE9 is written as "&eacute;".
      char C = Text[I];
      if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'))
        Line += C;
      else if (Cp <= 0xFFFF)
        Line += CharToHtml(WideChar(Cp));
      else
        Line += Text.substr(I, N);
      I += N;
    }
    Strings->Add(FirstLine ? Line : "<BR>" + Line);
    FirstLine = false;
    // Steps over the one separator that ended the line.
    R = I + 1;
  }
  Strings->Add(FEndSection);
  Strings->Add(FEndPara);
  Strings->Add(String());
  for (Integer K = 0; K < FFooter->Count(); ++K) Strings->Add(FFooter->Strings(K));
}

void TKxRichEditToHtml::ConvertToHtmlStrings(TRichEdit* Edit, TStrings* Strings) { Convert(Edit, Strings); }
void TKxRichEditToHtml::ConvertToHtmlStrings(TKxRichEdit* Edit, TStrings* Strings) { Convert(Edit, Strings); }

void TKxRichEditToHtml::ConvertToHtml(TRichEdit* Edit, const String& FileName) {
  TStringList L;
  Convert(Edit, &L);
  L.SaveToFile(FileName);
}

void TKxRichEditToHtml::ConvertToHtml(TKxRichEdit* Edit, const String& FileName) {
  TStringList L;
  Convert(Edit, &L);
  L.SaveToFile(FileName);
}

}  // namespace kx
