/*
 * Fills a preview with pages drawn from rich text, strings, pictures or a control, and prints a
 * finished preview. CreatePreview checks the source, resets the paging state and lets the base
 * class take over the preview's OnAddPage. The preview's Add then calls back into DoAddPage, which
 * draws one page and tells through NeedMorePages whether another follows; text renderers remember
 * between pages where they stopped. For printing, Print passes the printer component to the
 * preview's PrintRange, and its IKxPrinter calls are forwarded to a TPrinter that must have been
 * assigned first.
 */
#include "KxPrvwRender.h"

#include <algorithm>
#include <cmath>

#include "KxRichEdit.h"
#include "KxZEBUtils.h"
#include "gfx/ImgList.h"
#include "vcl/ComCtrls.RichEdit.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"
#include "win/DeviceCaps.h"

namespace kx {

// Raised when a needed rich edit, preview or printer is not assigned, and when a printer setting
// is changed during a job. An empty source is not an error: CreatePreview then returns false.
VCL_CLASS(EKxPreviewError, Exception)

const char* const RsEARichEditComponentMustBeAssignedInC = "A rich edit must be assigned to the renderer";
const char* const RsEAPrintPreviewComponentMustBeAssigne = "A print preview must be assigned to the renderer";
const char* const RsENoPrintPreviewAssigned = "No print preview is assigned to the printer";
const char* const RsEPrinterNotAssigned = "No printer is assigned";
const char* const RsECannotPerfromThisOperationWhilePrin = "This cannot be done while the printer prints";

// Registered without a factory, so it cannot be created by its class name. The concrete renderers
// below pass DefaultFactory for that.
VCL_CLASS_EX(TKxCustomPreviewRenderer, TKxComponent, nullptr, {})
VCL_CLASS_EX(TKxPreviewRenderRichEdit, TKxCustomPreviewRenderer, &DefaultFactory<TKxPreviewRenderRichEdit>, {
  using C = TKxPreviewRenderRichEdit;
  Published<C>(Rec)
      .Prop("PrintPreview", &C::GetPrintPreview, &C::SetPrintPreview)
      .Prop("RichEdit", &C::GetRichEdit, &C::SetRichEdit);
})
VCL_CLASS_EX(TKxPreviewRenderKxRichEdit, TKxCustomPreviewRenderer, &DefaultFactory<TKxPreviewRenderKxRichEdit>, {
  using C = TKxPreviewRenderKxRichEdit;
  Published<C>(Rec)
      .Prop("PrintPreview", &C::GetPrintPreview, &C::SetPrintPreview)
      .Prop("RichEdit", &C::GetRichEdit, &C::SetRichEdit);
})
VCL_CLASS_EX(TKxPreviewRenderStrings, TKxCustomPreviewRenderer, &DefaultFactory<TKxPreviewRenderStrings>, {
  using C = TKxPreviewRenderStrings;
  Published<C>(Rec)
      .Prop("PrintPreview", &C::GetPrintPreview, &C::SetPrintPreview)
      .Prop("Strings", &C::GetStrings, &C::SetStrings)
      .Prop("Font", &C::GetFont, &C::SetFont);
})
VCL_CLASS_EX(TKxPreviewGraphicItem, TCollectionItem, &DefaultFactory<TKxPreviewGraphicItem>, {
  using C = TKxPreviewGraphicItem;
  Published<C>(Rec)
      .Prop("Picture", &C::GetPicture, &C::SetPicture)
      .Prop("Center", &C::GetCenter, &C::SetCenter).Default(true)
      .Prop("Proportional", &C::GetProportional, &C::SetProportional).Default(true)
      .Prop("Stretch", &C::GetStretch, &C::SetStretch).Default(true)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(false);
})
VCL_CLASS_EX(TKxPreviewGraphicItems, TOwnedCollection, nullptr, {})
VCL_CLASS_EX(TKxPreviewRenderGraphics, TKxCustomPreviewRenderer, &DefaultFactory<TKxPreviewRenderGraphics>, {
  using C = TKxPreviewRenderGraphics;
  Published<C>(Rec)
      .Prop("PrintPreview", &C::GetPrintPreview, &C::SetPrintPreview)
      .Prop("Images", &C::GetImages, &C::SetImages);
})
VCL_CLASS_EX(TKxPreviewRenderControl, TKxCustomPreviewRenderer, &DefaultFactory<TKxPreviewRenderControl>, {
  using C = TKxPreviewRenderControl;
  Published<C>(Rec)
      .Prop("PrintPreview", &C::GetPrintPreview, &C::SetPrintPreview)
      .Prop("Control", &C::GetControl, &C::SetControl)
      .Prop("Center", &C::GetCenter, &C::SetCenter).Default(true)
      .Prop("Proportional", &C::GetProportional, &C::SetProportional).Default(true)
      .Prop("Stretch", &C::GetStretch, &C::SetStretch).Default(true);
})
VCL_CLASS_EX(TKxPreviewPrinter, TKxComponent, &DefaultFactory<TKxPreviewPrinter>, {
  using C = TKxPreviewPrinter;
  Published<C>(Rec)
      .Prop("Collate", &C::GetCollate, &C::SetCollate).Default(false)
      .Prop("Copies", &C::GetCopies, &C::SetCopies).Default(0)
      .Prop("FromPage", &C::GetFromPage, &C::SetFromPage).Default(0)
      .Prop("Options", &C::GetOptions, &C::SetOptions).Type(TPrintDialogOptionsTypeInfo()).Default(TPrintDialogOptions{})
      .Prop("PrintRange", &C::GetPrintRange, &C::SetPrintRange).Default(prAllPages)
      .Prop("ToPage", &C::GetToPage, &C::SetToPage).Default(0)
      .Prop("PrintPreview", &C::GetPrintPreview, &C::SetPrintPreview)
      .Prop("OnBeginDoc", &C::OnBeginDoc)
      .Prop("OnNewPage", &C::OnNewPage)
      .Prop("OnEndDoc", &C::OnEndDoc)
      .Prop("OnAbort", &C::OnAbort)
      .Implements<IKxPrinter>();
})

// ---------------------------------------------------------------------------
// Fitting and copying
// ---------------------------------------------------------------------------
TRect KxPreviewFitRect(Integer W, Integer H, const TRect& Box, bool Center, bool Proportional, bool Stretch) {
  // The size is worked out first, with the rectangle at the origin, and moved into the box at the
  // end. The result can be larger than the box when neither Stretch nor Proportional is set,
  // because then W and H are kept as they are.
  const Integer BW = Box.Width(), BH = Box.Height();
  Integer RW = W, RH = H;
  // Proportional alone only shrinks: a 100 x 50 picture in a 300 x 300 box keeps its size, while a
  // 600 x 300 one becomes 300 x 150. Stretch also enlarges.
  if (Stretch || (Proportional && (W > BW || H > BH))) {
    // A zero width or height has no usable ratio, so such a picture takes the branch that fills
    // the box and the divisions by H and Ratio are avoided.
    if (Proportional && W > 0 && H > 0) {
      const double Ratio = double(W) / double(H);
      // The longer side is fitted first, then the other side is checked. For 400 x 200 in a 300 x
      // 100 box, the width gives 300 x 150, which is too tall, so the height decides and the
      // result is 200 x 100.
      if (W > H) {
        RW = BW;
        RH = Integer(std::trunc(BW / Ratio));
        if (RH > BH) {
          RH = BH;
          RW = Integer(std::trunc(Ratio * BH));
        }
      } else {
        // Upright and square pictures start from the height. For 100 x 200 in a 50 x 300 box this
        // gives 150 x 300, which is too wide, so the width decides and the result is 50 x 100.
        RH = BH;
        RW = Integer(std::trunc(Ratio * BH));
        if (RW > BW) {
          RW = BW;
          RH = Integer(std::trunc(BW / Ratio));
        }
      }
    } else {
      RW = BW;
      RH = BH;
    }
  }
  TRect R(0, 0, RW, RH);
  // The margins turn negative when the picture is larger than the box: 500 wide in 300 gives -100,
  // so it sticks out equally on both sides.
  if (Center) OffsetRect(R, (BW - RW) / 2, (BH - RH) / 2);
  OffsetRect(R, Box.Left, Box.Top);
  return R;
}

namespace {
// The platform's canvases copy a bitmap's pixels the same way on a printer
// page, a metafile and the screen: the copy is stretched into the rectangle.
void CopyBitmapTo(TCanvas* C, const TRect& R, TBitmap* B) { C->StretchDraw(R, B); }
}  // namespace

// ---------------------------------------------------------------------------
// Base renderer
// ---------------------------------------------------------------------------
TKxCustomPreviewRenderer::TKxCustomPreviewRenderer(TComponent* AOwner) : TKxComponent(AOwner) {}

TKxCustomPreviewRenderer::~TKxCustomPreviewRenderer() {
  // Freed by a handler while it renders: the preview gets its own handler
  // back rather than one bound to a freed renderer.
  if (FRendering && FPrintPreview) FPrintPreview->OnAddPage = FOldAddPage;
  // Must come after the handler is given back, since that step still needs FPrintPreview.
  SetPrintPreview(nullptr);
}

void TKxCustomPreviewRenderer::SetPrintPreview(TKxCustomPreviewControl* V) { Watch(FPrintPreview, V); }

void TKxCustomPreviewRenderer::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  // The preview can be freed before the renderer. Clearing the pointer here makes a later
  // CreatePreview raise an error instead of using a dead control.
  if (Operation == opRemove && AComponent == FPrintPreview) FPrintPreview = nullptr;
}

// Borrows the preview's OnAddPage for the length of one Add call, which makes all the pages. The
// result is true whenever no exception leaves it; the derived versions return false when they have
// nothing to draw.
bool TKxCustomPreviewRenderer::CreatePreview(bool Append) {
  if (!FPrintPreview) throw EKxPreviewError(RsEAPrintPreviewComponentMustBeAssigne);
  TKxCustomPreviewControl* P = FPrintPreview;
  // With Append set the old pages stay and the new ones follow them, so the first PageIndex passed
  // to the renderer need not be 0.
  if (!Append) P->Clear();
  // Kept in a member rather than a local because InternalAddPage calls it for each page and the
  // destructor may have to restore it.
  FOldAddPage = P->OnAddPage;
  P->OnAddPage = TKxDrawPageEvent::Bind<&TKxCustomPreviewRenderer::InternalAddPage>(this);
  // The handler goes back even when a page fails, and even when the
  // preview is freed under the rendering (it then has no handler to keep).
  // The renderer itself may be freed by the application's handler.
  TComponentWatch Alive(P), Self(this);
  // Tells the destructor that the preview's handler is currently borrowed. It is cleared on both
  // ways out, otherwise a later destruction would overwrite the handler with a stale one.
  FRendering = true;
  try {
    P->Add();
  } catch (...) {
    // Once the renderer is gone no member may be touched. Its destructor has already put the old
    // handler back, so the exception is simply passed on.
    if (Self.Gone()) throw;
    FRendering = false;
    if (!Alive.Gone()) P->OnAddPage = FOldAddPage;
    FOldAddPage = nullptr;
    throw;
  }
  // The same rule on the normal path: return before the first member access.
  if (Self.Gone()) return true;
  FRendering = false;
  if (!Alive.Gone()) P->OnAddPage = FOldAddPage;
  FOldAddPage = nullptr;
  return true;
}

void TKxCustomPreviewRenderer::InternalAddPage(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect,
                                               TRect PrintRect, bool& NeedMorePages) {
  DoAddPage(Sender, PageIndex, Canvas, PageRect, PrintRect, NeedMorePages);
  // The application's handler runs second, so it draws over the rendered page. It gets the same
  // NeedMorePages reference and therefore has the last word on whether another page follows.
  if (FOldAddPage) FOldAddPage(Sender, PageIndex, Canvas, PageRect, PrintRect, NeedMorePages);
}

// ---------------------------------------------------------------------------
// Rich edits
// ---------------------------------------------------------------------------
namespace {
// One page of a rich edit through EM_FORMATRANGE; the next character, or -1.
Integer FormatRichEditPage(TCustomRichEdit* Edit, TCanvas* Canvas, const TRect& Area, Integer From) {
  HDC DC = Canvas->GetHandle();
  // The lower bound of 1 keeps the divisor of the conversions below from being zero if the device
  // reports no resolution.
  const Integer Px = std::max(1, GetDeviceCaps(DC, LOGPIXELSX)), Py = std::max(1, GetDeviceCaps(DC, LOGPIXELSY));
  FORMATRANGE F;
  F.hdc = F.hdcTarget = DC;
  // EM_FORMATRANGE expects twips, 1440 to the inch, while Area is in device pixels. At 300 pixels
  // an inch, a right edge of 2400 becomes 2400 * 1440 / 300 = 11520.
  F.rc = TRect(MulDiv(Area.Left, 1440, Px), MulDiv(Area.Top, 1440, Py), MulDiv(Area.Right, 1440, Px),
               MulDiv(Area.Bottom, 1440, Py));
  F.rcPage = F.rc;
  F.chrg.cpMin = From;
  // -1 means up to the end of the text. The control itself stops at the last character that fits.
  F.chrg.cpMax = -1;
  // The platform's contexts use the text mapping mode throughout.
  Edit->Perform(EM_FORMATRANGE, 0, 0);
  // A nonzero first argument draws the text instead of just measuring it. The result is the index
  // of the first character that did not fit, which becomes From for the next page.
  return Integer(Edit->Perform(EM_FORMATRANGE, 1, LPARAM(&F)));
}
}  // namespace

void TKxPreviewRenderRichEdit::SetRichEdit(TCustomRichEdit* V) { Watch(FRichEdit, V); }

bool TKxPreviewRenderRichEdit::CreatePreview(bool Append) {
  if (!FRichEdit) throw EKxPreviewError(RsEARichEditComponentMustBeAssignedInC);
  // Returns before the base class clears the preview, so an empty edit leaves the existing pages
  // in place even when Append is false.
  if (FRichEdit->GetLines()->Count() == 0) return false;
  // A renderer can be run again, so the state left by the last run is reset. Otherwise the first
  // page would see FFinished and come out blank.
  FFinished = false;
  FLastChar = 0;
  return TKxCustomPreviewRenderer::CreatePreview(Append);
}

void TKxPreviewRenderRichEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomPreviewRenderer::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FRichEdit) FRichEdit = nullptr;
}

void TKxPreviewRenderRichEdit::DoAddPage(TObject*, Integer, TCanvas* Canvas, TRect, TRect PrintRect,
                                         bool& NeedMorePages) {
  // FRichEdit can become null between pages, when a handler frees the edit and Notification clears
  // the pointer. The run then ends with this page left blank.
  if (!FRichEdit || !GetPrintPreview() || FFinished) {
    FFinished = true;
    NeedMorePages = false;
    return;
  }
  // A PageRect set on the edit replaces the printable area. Like PrintRect it is taken in device
  // pixels, because FormatRichEditPage converts both the same way.
  const TRect Area = FRichEdit->PageRect.IsEmpty() ? PrintRect : FRichEdit->PageRect;
  const Integer Length = FRichEdit->GetTextLen();
  const Integer Next = FormatRichEditPage(FRichEdit, Canvas, Area, FLastChar);
  // Going on requires progress. With 5000 characters, a page from 0 that returns 1800 asks for
  // another one starting at 1800. If a page starting at 1800 returns 1800 again, nothing fitted,
  // and stopping there prevents an endless row of blank pages.
  NeedMorePages = Next < Length && Next != -1 && Next > FLastChar;
  if (NeedMorePages)
    FLastChar = Next;
  else
    FFinished = true;
  // A null range makes the control free the formatting data it cached for this canvas, which does
  // not outlive the page.
  FRichEdit->Perform(EM_FORMATRANGE, 0, 0);
}

void TKxPreviewRenderKxRichEdit::SetRichEdit(TKxCustomRichEdit* V) { Watch(FRichEdit, V); }

bool TKxPreviewRenderKxRichEdit::CreatePreview(bool Append) {
  if (!FRichEdit) throw EKxPreviewError(RsEARichEditComponentMustBeAssignedInC);
  if (FRichEdit->GetLines()->Count() == 0) return false;
  FFinished = false;
  FLastChar = 0;
  return TKxCustomPreviewRenderer::CreatePreview(Append);
}

void TKxPreviewRenderKxRichEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomPreviewRenderer::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FRichEdit) FRichEdit = nullptr;
}

// Pages the same way as the plain rich edit renderer: FLastChar carries the start of the next page
// from one call to the next, and FFinished blocks further drawing.
void TKxPreviewRenderKxRichEdit::DoAddPage(TObject*, Integer, TCanvas* Canvas, TRect, TRect PrintRect,
                                           bool& NeedMorePages) {
  if (!FRichEdit || !GetPrintPreview() || FFinished) {
    FFinished = true;
    NeedMorePages = false;
    return;
  }
  const TRect Area = FRichEdit->PageRect.IsEmpty() ? PrintRect : FRichEdit->PageRect;
  // The platform's rich edit answers EM_GETTEXTLENGTHEX (a version 2 edit).
  GETTEXTLENGTHEX GTL;
  const Integer Length = Integer(FRichEdit->Perform(EM_GETTEXTLENGTHEX, WPARAM(&GTL), 0));
  const Integer Next = FormatRichEditPage(FRichEdit, Canvas, Area, FLastChar);
  // The stop conditions are the reverse of the other renderer's: the end of the text is reached,
  // the control reports -1, or the page made no progress.
  const bool Finished = Next >= Length || Next == -1 || Next <= FLastChar;
  NeedMorePages = !Finished;
  if (Finished) {
    FFinished = true;
    // Between pages FormatRichEditPage drops the cached data before it draws, so an extra release
    // is needed just after the last page.
    FRichEdit->Perform(EM_FORMATRANGE, 0, 0);
  } else {
    FLastChar = Next;
  }
}

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------
TKxPreviewRenderStrings::TKxPreviewRenderStrings(TComponent* AOwner)
    : TKxCustomPreviewRenderer(AOwner), FStrings(std::make_unique<TStringList>()), FFont(std::make_unique<TFont>()) {}

TKxPreviewRenderStrings::~TKxPreviewRenderStrings() = default;

bool TKxPreviewRenderStrings::CreatePreview(bool Append) {
  // No strings means no run, and whatever pages the preview holds are kept.
  if (FStrings->Count() == 0) return false;
  FFinished = false;
  FCurrentRow = 0;
  return TKxCustomPreviewRenderer::CreatePreview(Append);
}

namespace {
// Compares with four ASCII characters only, so no byte of a multibyte UTF-8 character is taken for
// a blank.
bool StringsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

// The first word of a line (a run without blanks, of more than one
// character) wider than Width.
bool OverlongWord(TCanvas* Canvas, const String& Line, Integer Width, size_t& Start, size_t& Len) {
  // Walks the line word by word, skipping blanks and then measuring the run up to the next blank.
  // Start and Len count bytes and are written only when true is returned.
  size_t I = 0;
  while (I < Line.size()) {
    while (I < Line.size() && StringsBlank(Line[I])) ++I;
    size_t J = I;
    while (J < Line.size() && !StringsBlank(Line[J])) ++J;
    // A word of a single byte is passed over even if it is too wide, because it cannot be cut any
    // further.
    if (J > I + 1 && Canvas->TextWidth(Line.substr(I, J - I)) > Width) {
      Start = I;
      Len = J - I;
      return true;
    }
    I = J;
  }
  return false;
}
}  // namespace

// Draws whole strings from FCurrentRow downwards until one does not fit, then remembers that one
// for the next page. A string is measured first and drawn second, so none is split between two
// pages.
void TKxPreviewRenderStrings::DoAddPage(TObject*, Integer, TCanvas* Canvas, TRect, TRect PrintRect,
                                        bool& NeedMorePages) {
  NeedMorePages = false;
  if (FFinished) return;
  // The font has to be selected before the metrics are read and the lines measured, or the heights
  // would belong to another font.
  Canvas->SetFont(FFont.get());
  const TTextMetric TM = Canvas->GetTextMetrics();
  const Integer LineHeight = TM.tmHeight + TM.tmInternalLeading + TM.tmExternalLeading;
  // The bottom edge is just a starting value, because measuring with DT_CALCRECT replaces it with
  // the real height of the wrapped text.
  TRect Box(PrintRect.Left, PrintRect.Top, PrintRect.Right, PrintRect.Top + LineHeight);
  // DT_NOPREFIX prints an ampersand as itself instead of underlining the next letter. Measuring
  // and drawing share these flags so that both wrap alike.
  const Integer Flags = DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
  bool FirstOnPage = true;
  for (Integer I = FCurrentRow; I < FStrings->Count(); ++I) {
    // An empty line is measured and drawn as a blank, so that it keeps its
    // line on the page.
    String Line = FStrings->Get(I);
    if (Line.empty()) Line = " ";
    Box.Right = PrintRect.Right;
    TRect M = Box;
    kx::DrawText(Canvas, Line, -1, M, Flags | DT_CALCRECT);
    // A word longer than the line is cut in its middle, and each piece
    // again, until every piece fits (cuts fall between characters).
    size_t Start = 0, Len = 0;
    // DT_CALCRECT widens the rectangle when a word is too long to wrap, which is how the overflow
    // shows. The inserted line feed counts as a blank, so both halves are checked as words of
    // their own. With room for 6 equal characters, a word of 16 is cut to 8 + 8 and then to four
    // pieces of 4. Line is a copy, so the stored strings stay unchanged.
    while (M.Width() > PrintRect.Width() && OverlongWord(Canvas, Line, PrintRect.Width(), Start, Len)) {
      size_t Cut = Start + Len / 2;
      while (Cut > Start && (static_cast<unsigned char>(Line[Cut]) & 0xC0) == 0x80) --Cut;
      // No character boundary was found after the start of the word. A single three-byte character
      // has Len / 2 = 1 and steps back to Start; cutting there would shorten nothing and the loop
      // would not end.
      if (Cut == Start) break;
      Line.insert(Cut, "\n");
      // The last measurement overwrote M, so it must start again from the full line box.
      M = Box;
      kx::DrawText(Canvas, Line, -1, M, Flags | DT_CALCRECT);
    }
    // FCurrentRow keeps the string that did not fit, and the next page measures it anew. The
    // FirstOnPage test matters for a string taller than a whole page, which would otherwise be
    // pushed to a new page forever.
    if (M.Bottom > PrintRect.Bottom && !FirstOnPage) {
      FCurrentRow = I;
      NeedMorePages = true;
      return;
    }
    // A line taller than an empty page is drawn there anyway, clipped.
    M.Right = std::max(M.Right, Box.Right);
    Canvas->Brush()->SetStyle(bsClear);
    kx::DrawText(Canvas, Line, -1, M, Flags);
    // Moves down by the measured height, so a string wrapped into three rows takes the space of
    // three.
    Box.Top += M.Height();
    Box.Bottom = Box.Top + LineHeight;
    FirstOnPage = false;
  }
  // Reached when the last string has been drawn. NeedMorePages is still false from the top, which
  // ends the run.
  FFinished = true;
}

// ---------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------
TKxPreviewGraphicItem::TKxPreviewGraphicItem(TCollection* Collection)
    : TCollectionItem(Collection), FPicture(std::make_unique<TPicture>()) {}

TKxPreviewGraphicItem::~TKxPreviewGraphicItem() = default;

void TKxPreviewGraphicItem::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxPreviewGraphicItem*>(Source);
  // Other kinds of source are left to the base class. For a graphic item, the picture is assigned
  // into the item's own TPicture, so the two items do not share one.
  if (!S) return TCollectionItem::Assign(Source);
  FPicture->Assign(S->FPicture.get());
  FCenter = S->FCenter;
  FProportional = S->FProportional;
  FStretch = S->FStretch;
  FTransparent = S->FTransparent;
}

TKxPreviewGraphicItems::TKxPreviewGraphicItems(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TKxPreviewGraphicItem::StaticClass()) {}

TKxPreviewRenderGraphics::TKxPreviewRenderGraphics(TComponent* AOwner)
    : TKxCustomPreviewRenderer(AOwner), FImages(std::make_unique<TKxPreviewGraphicItems>(this)) {}

TKxPreviewRenderGraphics::~TKxPreviewRenderGraphics() = default;

bool TKxPreviewRenderGraphics::CreatePreview(bool Append) {
  if (FImages->Count() == 0) return false;
  return TKxCustomPreviewRenderer::CreatePreview(Append);
}

void TKxPreviewRenderGraphics::DoAddPage(TObject*, Integer PageIndex, TCanvas* Canvas, TRect, TRect PrintRect,
                                         bool& NeedMorePages) {
  // Appended pages count from the preview's first page: the item is the
  // one at the page's index.
  NeedMorePages = PageIndex < FImages->Count() - 1;
  if (PageIndex < 0 || PageIndex >= FImages->Count()) return;
  TKxPreviewGraphicItem* Item = FImages->Items(PageIndex);
  TPicture* Pic = Item->GetPicture();
  TGraphic* G = Pic->GetGraphic();
  // NeedMorePages is already set at this point, so an item without a usable picture leaves its
  // page blank and the following items still get theirs.
  if (!G || G->Empty() || Pic->Width() <= 0 || Pic->Height() <= 0) return;
  // An icon does not scale when stretched, so it is drawn into a bitmap of its own size first.
  // SetGraphic replaces the item's graphic, which is why G has to be fetched again before it is
  // used.
  if (G->InheritsFrom(TIcon::StaticClass())) {
    auto Bmp = std::make_unique<TBitmap>(Pic->Width(), Pic->Height());
    Bmp->Canvas()->Draw(0, 0, G);
    Pic->SetGraphic(Bmp.get());
    G = Pic->GetGraphic();
  }
  if (!G->InheritsFrom(TMetafile::StaticClass()) && !G->InheritsFrom(TIcon::StaticClass()))
    G->SetTransparent(Item->GetTransparent());
  const TRect R = KxPreviewFitRect(G->Width(), G->Height(), PrintRect, Item->GetCenter(), Item->GetProportional(),
                                   Item->GetStretch());
  if (auto* B = dynamic_cast<TBitmap*>(G))
    CopyBitmapTo(Canvas, R, B);
  else
    Canvas->StretchDraw(R, G);
}

// ---------------------------------------------------------------------------
// Control
// ---------------------------------------------------------------------------
bool TKxPreviewRenderControl::CreatePreview(bool Append) {
  // Unlike the rich edit renderers, a missing source gives false here and not an exception.
  if (!FControl) return false;
  return TKxCustomPreviewRenderer::CreatePreview(Append);
}

void TKxPreviewRenderControl::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomPreviewRenderer::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

void TKxPreviewRenderControl::DoAddPage(TObject*, Integer, TCanvas* Canvas, TRect, TRect PrintRect,
                                        bool& NeedMorePages) {
  // A control fills exactly one page, scaled by the fit options, so no further page is asked for.
  NeedMorePages = false;
  if (!FControl) return;
  // A form is measured by its client area, leaving out caption and borders. Other controls are
  // measured by their full bounds.
  const bool IsForm = dynamic_cast<TCustomForm*>(FControl) != nullptr;
  const Integer W = IsForm ? FControl->ClientWidth() : FControl->Width();
  const Integer H = IsForm ? FControl->ClientHeight() : FControl->Height();
  auto Bmp = std::make_unique<TBitmap>();
  Bmp->SetPixelFormat(pf32bit);
  Bmp->SetSize(std::max(0, W), std::max(0, H));
  // A control with no width or height gives an empty bitmap, and the page stays blank.
  if (Bmp->GetEmpty()) return;
  TCanvas* BC = Bmp->Canvas();
  // Gives the bitmap a defined background, since the control may not paint every pixel of its
  // area.
  BC->FillRect(TRect(0, 0, W, H));
  // The lock keeps the canvas's device context alive while the control's own paint code runs. It
  // has to be released on the exception path as well.
  BC->Lock();
  try {
    // A windowed control can paint itself and its children into a given context. Other controls
    // have no window, so they are sent the erase and paint messages with the bitmap's context as
    // the parameter.
    if (auto* WC = dynamic_cast<TWinControl*>(FControl)) {
      WC->PaintTo(BC->GetHandle(), 0, 0);
    } else {
      TDeviceContext* D = BC->DC();
      // The saved level lets Restore undo the origin and clipping set below, together with
      // anything the control changes in the context while painting.
      const Integer Level = D->Save();
      // Tells the control that it is painting a copy and not its place on the screen. The flag
      // must be removed on both ways out, or later normal painting would still see it.
      FControl->ControlState.Include(csPaintCopy);
      try {
        D->SetWindowOrg(TPoint(0, 0));
        // Without a window nothing else limits the drawing, so the clip keeps it inside the
        // control's size.
        D->IntersectClipRect(TRect(0, 0, W, H));
        FControl->Perform(WM_ERASEBKGND, WPARAM(BC->GetHandle()), LPARAM(BC->GetHandle()));
        FControl->Perform(WM_PAINT, WPARAM(BC->GetHandle()), 0);
      } catch (...) {
        FControl->ControlState.Exclude(csPaintCopy);
        D->Restore(Level);
        throw;
      }
      FControl->ControlState.Exclude(csPaintCopy);
      D->Restore(Level);
    }
  } catch (...) {
    BC->Unlock();
    throw;
  }
  BC->Unlock();
  CopyBitmapTo(Canvas, KxPreviewFitRect(W, H, PrintRect, FCenter, FProportional, FStretch), Bmp.get());
}

// ---------------------------------------------------------------------------
// Preview printer
// ---------------------------------------------------------------------------
TKxPreviewPrinter::TKxPreviewPrinter(TComponent* AOwner) : TKxComponent(AOwner) {}

TKxPreviewPrinter::~TKxPreviewPrinter() {
  // Ends the notification link, otherwise the preview would later notify a destroyed printer
  // component.
  if (FPrintPreview) FPrintPreview->RemoveFreeNotification(this);
}

void TKxPreviewPrinter::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPrintPreview) FPrintPreview = nullptr;
}

// The forwarding methods below go through here, so a missing printer raises an error rather than a
// null access.
TPrinter* TKxPreviewPrinter::Check() {
  if (!FPrinter) throw EKxPreviewError(RsEPrinterNotAssigned);
  return FPrinter;
}

void TKxPreviewPrinter::CheckNotPrinting() {
  // With no printer assigned nothing can be printing, so the settings may be changed freely.
  if (FPrinter && FPrinter->Printing()) throw EKxPreviewError(RsECannotPerfromThisOperationWhilePrin);
}

void TKxPreviewPrinter::SetPrinterProperty(TPrinter* V) {
  CheckNotPrinting();
  // Just the pointer is stored. The printer stays with its owner and must exist for as long as it
  // is assigned here.
  FPrinter = V;
}

void TKxPreviewPrinter::SetPrintPreview(TKxCustomPreviewControl* V) {
  // Setting the same preview again is harmless even during a job, because this returns before the
  // printing check.
  if (V == FPrintPreview) return;
  CheckNotPrinting();
  if (FPrintPreview) FPrintPreview->RemoveFreeNotification(this);
  FPrintPreview = V;
  if (FPrintPreview) FPrintPreview->FreeNotification(this);
}

void TKxPreviewPrinter::Print() {
  if (!FPrintPreview) throw EKxPreviewError(RsENoPrintPreviewAssigned);
  Integer From = 0, To = FPrintPreview->GetPageCount() - 1;
  if (FPrintRange != prAllPages) {
    // FFromPage and FToPage count from 1, while PrintRange counts from 0: pages 2 to 4 are passed
    // as 1 and 3. Any range other than prAllPages takes this path.
    From = FFromPage - 1;
    To = FToPage - 1;
  }
  // Passes this object as the IKxPrinter, so the preview's calls come back to the methods below
  // and raise the events on the way.
  FPrintPreview->PrintRange(this, From, To, FCopies, FCollate);
}

void TKxPreviewPrinter::Assign(TPersistent* Source) {
  // Copies the print settings, but not the preview, the printer or the event handlers. The title
  // lives in the printer, so it is carried over when both sides have one.
  if (auto* S = dynamic_cast<TKxPreviewPrinter*>(Source)) {
    CheckNotPrinting();
    FCollate = S->FCollate;
    SetCopies(S->FCopies);
    FFromPage = S->FFromPage;
    FOptions = S->FOptions;
    FPrintRange = S->FPrintRange;
    FToPage = S->FToPage;
    if (FPrinter && S->FPrinter) FPrinter->Title = S->FPrinter->Title;
    return;
  }
  // Lets the choices made in a print dialog be taken over before Print is called. The page numbers
  // are kept counting from 1, as Print expects.
  if (auto* D = dynamic_cast<TPrintDialog*>(Source)) {
    CheckNotPrinting();
    FCollate = D->GetCollate();
    SetCopies(D->GetCopies());
    FFromPage = D->GetFromPage();
    FOptions = D->GetOptions();
    FPrintRange = D->GetPrintRange();
    FToPage = D->GetToPage();
    return;
  }
  TKxComponent::Assign(Source);
}

void TKxPreviewPrinter::SetTitle(const String& Value) { Check()->Title = Value; }
String TKxPreviewPrinter::GetTitle() { return Check()->Title; }

void TKxPreviewPrinter::BeginDoc() {
  // The printer goes first, so the event is not raised when the job fails to start.
  Check()->BeginDoc();
  if (OnBeginDoc) OnBeginDoc(this);
  FPageIndex = 0;
}

void TKxPreviewPrinter::EndDoc() {
  Check()->EndDoc();
  if (OnEndDoc) OnEndDoc(this);
}

void TKxPreviewPrinter::NewPage() {
  Check()->NewPage();
  // The index counts NewPage calls from 0. TPrinter opens the first sheet in BeginDoc, so a job of
  // three sheets raises this event twice, with 0 and 1.
  if (OnNewPage) OnNewPage(this, FPageIndex);
  ++FPageIndex;
}

void TKxPreviewPrinter::Abort() {
  TPrinter* P = Check();
  // The printer is told to abort only while it is printing, but OnAbort is raised either way.
  if (P->Printing()) P->Abort();
  if (OnAbort) OnAbort(this);
}

// The state and size getters ask the printer afresh on each call and keep no copy, so a change of
// printer shows at once.
bool TKxPreviewPrinter::GetAborted() { return Check()->Aborted(); }
TCanvas* TKxPreviewPrinter::GetCanvas() { return Check()->Canvas(); }
Integer TKxPreviewPrinter::GetPageWidth() { return Check()->PageWidth(); }
Integer TKxPreviewPrinter::GetPageHeight() { return Check()->PageHeight(); }
bool TKxPreviewPrinter::GetPrinting() { return Check()->Printing(); }
HDC TKxPreviewPrinter::GetHandle() { return Check()->Handle(); }

}  // namespace kx
