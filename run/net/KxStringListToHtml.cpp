/*
 * Builds an HTML page from a list of lines and keeps it until something it depends on changes. An
 * empty FHTML marks the page as out of date: a change of the lines or of a setting clears it, and
 * GetHTML fills it on the next read. DoConvert writes the page for this cache and for the two
 * public conversions, which pass their own destination.
 */
#include "KxStringListToHtml.h"

#include "KxStrToHtml.h"

namespace kx {

// HTML is derived from the other properties, so it is not stored, and its setter does nothing.
VCL_CLASS_EX(TKxStringListToHtml, TKxComponent, &DefaultFactory<TKxStringListToHtml>, {
  using C = TKxStringListToHtml;
  Published<C>(Rec)
      .Prop("HTML", &C::GetHTML, &C::SetHTML)
      .Stored(false)
      .Prop("Strings", &C::GetStrings, &C::SetStrings)
      .Prop("HTMLLineBreak", &C::GetHTMLLineBreak, &C::SetHTMLLineBreak)
      .Prop("HTMLTitle", &C::GetHTMLTitle, &C::SetHTMLTitle)
      .Prop("IncludeHeader", &C::GetIncludeHeader, &C::SetIncludeHeader)
      .Default(true);
})

namespace {
// The source lines: every change empties the page, whatever handler the
// application gives the list's OnChange.
class TKxStringListToHtmlLines : public TStringList {
 public:
  explicit TKxStringListToHtmlLines(TStringList* Page) : FPage(Page) {}

 protected:
  void Changed() override {
    // Cleared before the inherited call, so an OnChange handler that reads HTML gets a page of the
    // new lines.
    FPage->Clear();
    TStringList::Changed();
  }

 private:
  TStringList* FPage;
};
}  // namespace

TKxStringListToHtml::TKxStringListToHtml(TComponent* AOwner)
    : TKxComponent(AOwner), FHTML(std::make_unique<TStringList>()) {
  // The lines keep a plain pointer to the page, so FHTML has to exist first.
  FStrings = std::make_unique<TKxStringListToHtmlLines>(FHTML.get());
}

// Members are destroyed in reverse order of declaration, which would free FHTML before FStrings.
// The lines go first here, so their pointer to the page stays valid while they are being
// destroyed.
TKxStringListToHtml::~TKxStringListToHtml() { FStrings.reset(); }

void TKxStringListToHtml::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  // The flag is written only for an empty line break; reading it replaces the default "<BR>" set
  // at construction.
  Filer->DefineProperty(
      "HTMLLineBreakEmpty", [this](TReader* R) { if (R->ReadBoolean()) SetHTMLLineBreak(String()); },
      [](TWriter* W) { W->WriteBoolean(true); }, FHTMLLineBreak.empty());
  Filer->DefineProperty(
      "HTMLTitleEmpty", [this](TReader* R) { if (R->ReadBoolean()) SetHTMLTitle(String()); },
      [](TWriter* W) { W->WriteBoolean(true); }, FHTMLTitle.empty());
}

// The cache follows every setting the page depends on.
void TKxStringListToHtml::SetHTMLLineBreak(const String& Value) {
  FHTMLLineBreak = Value;
  FHTML->Clear();
}
void TKxStringListToHtml::SetHTMLTitle(const String& Value) {
  FHTMLTitle = Value;
  FHTML->Clear();
}
void TKxStringListToHtml::SetIncludeHeader(bool Value) {
  FIncludeHeader = Value;
  FHTML->Clear();
}

TStrings* TKxStringListToHtml::GetHTML() const {
  const TComponentState S = ComponentState();
  // During loading the settings may be incomplete, and during destruction a new page is pointless;
  // both return the list as it is. Without lines and header the page stays empty and is simply
  // built again on each read.
  if (FHTML->Count() == 0 && !S.Contains(csLoading) && !S.Contains(csDestroying))
    DoConvert(FStrings.get(), FHTML.get(), FHTMLTitle, FHTMLLineBreak, FIncludeHeader);
  return FHTML.get();
}

void TKxStringListToHtml::DoConvert(TStrings* Source, TStrings* Destination, const String& Title,
                                    const String& LineBreak, bool Header) const {
  if (!Source || !Destination) return;
  TStringsUpdate U(Destination);
  if (Header) {
    Destination->Add("<HTML><HEAD>");
    Destination->Add("<TITLE>" + StringToHtml(Title) + "</TITLE></HEAD>");
    Destination->Add("<BODY>");
  }
  for (Integer I = 0; I < Source->Count(); ++I) Destination->Add(StringToHtml(Source->Strings(I)) + LineBreak);
  if (Header) {
    Destination->Add("</BODY>");
    Destination->Add("</HTML>");
  }
}

void TKxStringListToHtml::ConvertToHTMLStrings(TStrings* Source, TStrings* Destination) {
  DoConvert(Source, Destination, FHTMLTitle, FHTMLLineBreak, FIncludeHeader);
}

void TKxStringListToHtml::ConvertToHTML(TStrings* Source, const String& FileName) {
  // Leaves before SaveToFile, so without a source no file is written or replaced.
  if (!Source) return;
  TStringList Page;
  DoConvert(Source, &Page, FHTMLTitle, FHTMLLineBreak, true);
  Page.SaveToFile(FileName);
}

}  // namespace kx
