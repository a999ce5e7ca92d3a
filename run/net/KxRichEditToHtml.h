// The text of a rich edit with its character and paragraph attributes as
// HTML: a span per run of equal attributes (colour, size, family, bold,
// italic, strike-out, underline), a paragraph (or list item, for bullets)
// per change of alignment or numbering, "<BR>" between lines. The text, the
// title and the font names are written with their special characters as
// entities.
#pragma once

#include "KxComponent.h"
#include "KxRgbToHtml.h"

namespace vcl {
class TCustomRichEdit;
class TRichEdit;
class TTextAttributes;
}  // namespace vcl

namespace kx {

class TKxRichEdit;

// The character attributes the converter compares and writes.
class TFontInfo : public TPersistent {
  VCL_DECLARE_CLASS(TFontInfo, TPersistent)
 public:
  explicit TFontInfo(Integer APixelsPerInch = 96) : PixelsPerInch(APixelsPerInch) {}
  // From text attributes or another record (all but PixelsPerInch).
  void Assign(TPersistent* Source) override;
  // Points: -Height * 72 / PixelsPerInch, rounded.
  Integer GetSize() const;
  void SetSize(Integer Points);
  void SetName(const String& Value);
  bool Differs(const TFontInfo& Other) const;

  Integer Height = 0;
  TFontPitch Pitch = fpDefault;
  TFontStyles Style;
  Byte Charset = 1;
  String Name;  // at most 124 characters
  TColor Color = clBlack;
  Integer PixelsPerInch = 96;
  bool Link = false;
};

// Alignment (0 left, 1 right, 2 centre) and numbering (1 bullet).
struct TKxParaAttributesRec {
  Byte Alignment = 0;
  Byte Numbering = 0;
};
struct TKxRichEditParaAttributesRec {
  Byte Alignment = 0;
  Byte Numbering = 0;
};

class TKxRichEditToHtml : public TKxComponent {
  VCL_DECLARE_CLASS(TKxRichEditToHtml, TKxComponent)
 public:
  explicit TKxRichEditToHtml(TComponent* AOwner);
  ~TKxRichEditToHtml() override;
  // A header or footer emptied on purpose is stored as such (an empty list
  // alone is not written, and would load as the default lines).
  void DefineProperties(TFiler* Filer) override;

  void ConvertToHtml(TRichEdit* Edit, const String& FileName);
  void ConvertToHtml(TKxRichEdit* Edit, const String& FileName);
  void ConvertToHtmlStrings(TRichEdit* Edit, TStrings* Strings);
  void ConvertToHtmlStrings(TKxRichEdit* Edit, TStrings* Strings);
  String AttToHtml(TFontInfo* Info);
  String ParaToHtml(const TKxParaAttributesRec& Para);
  String ParaToHtml(const TKxRichEditParaAttributesRec& Para);

  const String& GetTitle() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  TStrings* GetHeader() const { return FHeader.get(); }
  void SetHeader(TStrings* Value) { FHeader->Assign(Value); }
  TStrings* GetFooter() const { return FFooter.get(); }
  void SetFooter(TStrings* Value) { FFooter->Assign(Value); }

 private:
  void Convert(TCustomRichEdit* Edit, TStrings* Strings);
  std::unique_ptr<TStringList> FHeader, FFooter;
  TKxRGBToHTML* FColor;
  String FEndSection;
  String FEndPara;
  String FTitle;
};

}  // namespace kx
