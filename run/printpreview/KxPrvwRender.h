// Renderers fill a preview control with pages: the text of a rich edit page
// by page, lines of text, pictures, or the image of a control. The preview
// printer prints a preview's pages on a framework printer object and is the
// IKxPrinter the preview's PrintRange uses.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "KxPrvwDoc.h"
#include "vcl/Dialogs.h"

namespace vcl {
// Declared by name only, because this header just holds and passes pointers to these classes. A
// source file that calls their members needs their own headers.
class TCustomRichEdit;
class TPrinter;
}  // namespace vcl

namespace kx {

class TKxCustomRichEdit;

// Derives from Exception, so a handler for the framework's base exception catches it as well.
VCL_DECLARE_EXCEPTION(EKxPreviewError, Exception)

extern const char* const RsEARichEditComponentMustBeAssignedInC;
extern const char* const RsEAPrintPreviewComponentMustBeAssigne;
extern const char* const RsENoPrintPreviewAssigned;
extern const char* const RsEPrinterNotAssigned;
extern const char* const RsECannotPerfromThisOperationWhilePrin;

using TKxNewPageEvent = TEvent<void(TObject* Sender, Integer PageIndex)>;

// Base of the renderers. A descendant supplies the drawing in DoAddPage, which is pure virtual
// here, so this class cannot be created on its own.
class TKxCustomPreviewRenderer : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCustomPreviewRenderer, TKxComponent)
 public:
  explicit TKxCustomPreviewRenderer(TComponent* AOwner);
  ~TKxCustomPreviewRenderer() override;
  TKxCustomPreviewControl* GetPrintPreview() const { return FPrintPreview; }
  void SetPrintPreview(TKxCustomPreviewControl* V);
  // Renders pages into the preview (cleared first unless Append); whether
  // pages were rendered.
  virtual bool CreatePreview(bool Append);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The rectangles arrive by value, so changing them does not reach the caller. NeedMorePages is a
  // reference and is the way an override reports whether another page has to follow.
  virtual void DoAddPage(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect, TRect PrintRect,
                         bool& NeedMorePages) = 0;
  // Keeps a reference that clears itself when the referenced component goes.
  template <class T>
  void Watch(T*& Field, T* V) {
    // Setting the same component again leaves its registration untouched. Otherwise the old
    // component is let go before the field changes, so the field and the registration move
    // together; null is accepted and just detaches. Watch only registers: the field itself is
    // cleared in the class's Notification override, so a new watched field needs a test there too.
    if (Field == V) return;
    if (Field) Field->RemoveFreeNotification(this);
    Field = V;
    if (Field) Field->FreeNotification(this);
  }

 private:
  // Takes the same parameters as DoAddPage but is private and not virtual, so descendants shape a
  // page through DoAddPage and not here.
  void InternalAddPage(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect, TRect PrintRect,
                       bool& NeedMorePages);
  TKxCustomPreviewControl* FPrintPreview = nullptr;
  TKxDrawPageEvent FOldAddPage;
  bool FRendering = false;  // the preview's OnAddPage is this renderer's
};

// Has the same shape as TKxPreviewRenderKxRichEdit, and the two differ in the type of edit they
// hold. They share no code below the base class, so a change to one may have to be repeated in the
// other.
class TKxPreviewRenderRichEdit : public TKxCustomPreviewRenderer {
  VCL_DECLARE_CLASS(TKxPreviewRenderRichEdit, TKxCustomPreviewRenderer)
 public:
  using TKxCustomPreviewRenderer::TKxCustomPreviewRenderer;
  TCustomRichEdit* GetRichEdit() const { return FRichEdit; }
  // Defined out of line because this header only names TCustomRichEdit, while Watch calls members
  // of the component and needs the complete type.
  void SetRichEdit(TCustomRichEdit* V);
  bool CreatePreview(bool Append) override;

 protected:
  // The base class holds the preview reference, so an override that handles its own field must
  // still pass the call on to the base.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoAddPage(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect, TRect PrintRect,
                 bool& NeedMorePages) override;
  TCustomRichEdit* FRichEdit = nullptr;
  // DoAddPage receives a page index but no position in the text, so progress from one page to the
  // next has to live in members such as this one and FLastChar.
  bool FFinished = false;
  Integer FLastChar = 0;
};

class TKxPreviewRenderKxRichEdit : public TKxCustomPreviewRenderer {
  VCL_DECLARE_CLASS(TKxPreviewRenderKxRichEdit, TKxCustomPreviewRenderer)
 public:
  using TKxCustomPreviewRenderer::TKxCustomPreviewRenderer;
  TKxCustomRichEdit* GetRichEdit() const { return FRichEdit; }
  void SetRichEdit(TKxCustomRichEdit* V);
  bool CreatePreview(bool Append) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoAddPage(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect, TRect PrintRect,
                 bool& NeedMorePages) override;
  TKxCustomRichEdit* FRichEdit = nullptr;
  bool FFinished = false;
  Integer FLastChar = 0;
};

// Owns its list and font, unlike the edit and control renderers, which point at components that
// belong to someone else.
class TKxPreviewRenderStrings : public TKxCustomPreviewRenderer {
  VCL_DECLARE_CLASS(TKxPreviewRenderStrings, TKxCustomPreviewRenderer)
 public:
  explicit TKxPreviewRenderStrings(TComponent* AOwner);
  ~TKxPreviewRenderStrings() override;
  TStrings* GetStrings() const { return FStrings.get(); }
  // Copies the lines into the list owned here. The caller keeps its own list, and a pointer
  // obtained earlier from GetStrings stays valid.
  void SetStrings(TStrings* V) { FStrings->Assign(V); }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* V) { FFont->Assign(V); }
  bool CreatePreview(bool Append) override;

 protected:
  void DoAddPage(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect, TRect PrintRect,
                 bool& NeedMorePages) override;
  std::unique_ptr<TStringList> FStrings;
  std::unique_ptr<TFont> FFont;
  bool FFinished = false;
  // Counts from 0, the index of the first line in a string list.
  Integer FCurrentRow = 0;
};

class TKxPreviewGraphicItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxPreviewGraphicItem, TCollectionItem)
 public:
  explicit TKxPreviewGraphicItem(TCollection* Collection);
  ~TKxPreviewGraphicItem() override;
  // A collection's Assign copies item by item through this method. A property added to the item
  // must be copied here too, or SetImages loses it.
  void Assign(TPersistent* Source) override;
  TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TPicture* V) { FPicture->Assign(V); }
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool V) { FCenter = V; }
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool V) { FProportional = V; }
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool V) { FStretch = V; }
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V) { FTransparent = V; }

 private:
  std::unique_ptr<TPicture> FPicture;
  // A new item is centred, keeps its proportions and is stretched, which are also the defaults of
  // TKxPreviewRenderControl.
  bool FCenter = true, FProportional = true, FStretch = true, FTransparent = false;
};

class TKxPreviewGraphicItems : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxPreviewGraphicItems, TOwnedCollection)
 public:
  explicit TKxPreviewGraphicItems(TPersistent* AOwner);
  // The cast is not checked. It holds as long as the collection's constructor names
  // TKxPreviewGraphicItem as the item class, since the inherited Add creates whatever class was
  // named there.
  TKxPreviewGraphicItem* Add() { return static_cast<TKxPreviewGraphicItem*>(TOwnedCollection::Add()); }
  TKxPreviewGraphicItem* Items(Integer Index) const {
    return static_cast<TKxPreviewGraphicItem*>(TOwnedCollection::GetItem(Index));
  }
};

class TKxPreviewRenderGraphics : public TKxCustomPreviewRenderer {
  VCL_DECLARE_CLASS(TKxPreviewRenderGraphics, TKxCustomPreviewRenderer)
 public:
  explicit TKxPreviewRenderGraphics(TComponent* AOwner);
  ~TKxPreviewRenderGraphics() override;
  TKxPreviewGraphicItems* GetImages() const { return FImages.get(); }
  // Copies the items into the owned collection, so later changes to V do not show here.
  void SetImages(TKxPreviewGraphicItems* V) { FImages->Assign(V); }
  bool CreatePreview(bool Append) override;

 protected:
  void DoAddPage(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect, TRect PrintRect,
                 bool& NeedMorePages) override;
  std::unique_ptr<TKxPreviewGraphicItems> FImages;
};

class TKxPreviewRenderControl : public TKxCustomPreviewRenderer {
  VCL_DECLARE_CLASS(TKxPreviewRenderControl, TKxCustomPreviewRenderer)
 public:
  using TKxCustomPreviewRenderer::TKxCustomPreviewRenderer;
  TControl* GetControl() const { return FControl; }
  // Can stay in the header because TControl is a complete type here. Null detaches the current
  // control.
  void SetControl(TControl* V) { Watch(FControl, V); }
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool V) { FCenter = V; }
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool V) { FProportional = V; }
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool V) { FStretch = V; }
  bool CreatePreview(bool Append) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoAddPage(TObject* Sender, Integer PageIndex, TCanvas* Canvas, TRect PageRect, TRect PrintRect,
                 bool& NeedMorePages) override;
  TControl* FControl = nullptr;
  // The same three flags that KxPreviewFitRect takes to place an image in a box.
  bool FCenter = true, FProportional = true, FStretch = true;
};

// Where an image of W x H goes in Box, by the three fitting flags.
TRect KxPreviewFitRect(Integer W, Integer H, const TRect& Box, bool Center, bool Proportional, bool Stretch);

class TKxPreviewPrinter : public TKxComponent, public IKxPrinter {
  VCL_DECLARE_CLASS(TKxPreviewPrinter, TKxComponent)
 public:
  explicit TKxPreviewPrinter(TComponent* AOwner);
  ~TKxPreviewPrinter() override;
  // Answered by the component base, so a query made through IKxPrinter gives the same result as
  // one made on the component.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TKxComponent::QueryInterface(IID, Obj); }
  // The value -1 is the component convention for "not reference counted". An interface pointer
  // therefore does not keep this object alive; its lifetime follows the component's owner or
  // whoever deletes it.
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }

  // Prints the chosen pages of the preview.
  void Print();
  void Assign(TPersistent* Source) override;
  // The framework printer object to drive (not owned).
  TPrinter* GetPrinterProperty() const { return FPrinter; }
  void SetPrinterProperty(TPrinter* V);

  bool GetCollate() const { return FCollate; }
  void SetCollate(bool V) { FCollate = V; }
  Integer GetCopies() const { return FCopies; }
  // Never stores less than one copy: 0 and -3 both become 1, while 5 stays 5.
  void SetCopies(Integer V) { FCopies = V <= 0 ? 1 : V; }
  Integer GetFromPage() const { return FFromPage; }
  // Stored as given, with no range check and no comparison with FToPage, so the two bounds may be
  // set in either order.
  void SetFromPage(Integer V) { FFromPage = V; }
  TPrintDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TPrintDialogOptions V) { FOptions = V; }
  TPrintRange GetPrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange V) { FPrintRange = V; }
  Integer GetToPage() const { return FToPage; }
  void SetToPage(Integer V) { FToPage = V; }
  TKxCustomPreviewControl* GetPrintPreview() const { return FPrintPreview; }
  void SetPrintPreview(TKxCustomPreviewControl* V);

  // IKxPrinter
  void SetTitle(const String& Value) override;
  String GetTitle() override;
  // On a framework printer BeginDoc already starts the first page, so NewPage belongs between
  // pages: a three-page job takes one BeginDoc, two NewPage calls and one EndDoc.
  void BeginDoc() override;
  void EndDoc() override;
  void NewPage() override;
  void Abort() override;
  bool GetAborted() override;
  TCanvas* GetCanvas() override;
  Integer GetPageWidth() override;
  Integer GetPageHeight() override;
  bool GetPrinting() override;
  HDC GetHandle() override;

  TNotifyEvent OnBeginDoc, OnEndDoc, OnAbort;
  TKxNewPageEvent OnNewPage;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TPrinter* Check();
  void CheckNotPrinting();
  TPrinter* FPrinter = nullptr;
  Integer FPageIndex = 0;
  bool FCollate = false;
  Integer FCopies = 0;
  Integer FFromPage = 0, FToPage = 0;
  TPrintDialogOptions FOptions;
  // The default range is the whole preview, so nothing has to be set for a full print.
  TPrintRange FPrintRange = prAllPages;
  TKxCustomPreviewControl* FPrintPreview = nullptr;
};

}  // namespace kx
