// The lines of a string list as a simple HTML page, each line followed by
// HTMLLineBreak. The lines and the title are written with their special
// characters as entities; HTMLLineBreak is markup and goes in as it stands.
#pragma once

#include "KxComponent.h"

namespace kx {

class TKxStringListToHtml : public TKxComponent {
  VCL_DECLARE_CLASS(TKxStringListToHtml, TKxComponent)
 public:
  explicit TKxStringListToHtml(TComponent* AOwner);
  ~TKxStringListToHtml() override;
  // A line break or title emptied on purpose is stored as such (an empty
  // text alone is not written, and would load as the default).
  void DefineProperties(TFiler* Filer) override;

  // Does nothing without a source; the page always has its frame.
  void ConvertToHTML(TStrings* Source, const String& FileName);
  // Appends to Destination; nothing without both lists.
  void ConvertToHTMLStrings(TStrings* Source, TStrings* Destination);

  // The page of Strings, made on first read after a change.
  TStrings* GetHTML() const;
  void SetHTML(TStrings*) {}
  TStrings* GetStrings() const { return FStrings.get(); }
  void SetStrings(TStrings* Value) { FStrings->Assign(Value); }
  const String& GetHTMLLineBreak() const { return FHTMLLineBreak; }
  void SetHTMLLineBreak(const String& Value);
  const String& GetHTMLTitle() const { return FHTMLTitle; }
  void SetHTMLTitle(const String& Value);
  bool GetIncludeHeader() const { return FIncludeHeader; }
  void SetIncludeHeader(bool Value);

 private:
  void DoConvert(TStrings* Source, TStrings* Destination, const String& Title, const String& LineBreak,
                 bool Header) const;
  std::unique_ptr<TStringList> FStrings;
  mutable std::unique_ptr<TStringList> FHTML;
  String FHTMLLineBreak = "<BR>";
  String FHTMLTitle = "Converted by TKxStringListToHtml";
  bool FIncludeHeader = true;
};

}  // namespace kx
