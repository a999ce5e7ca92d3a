// The XP push button (rounded border, gradient face, hot and focus rings,
// a glyph beside the caption, Enter / Esc / Space) and the 15 x 15 tool
// button with built-in glyphs or an image-list image.
#pragma once

#include <memory>

#include "KxXPCore.h"
#include "gfx/ImgList.h"
#include "vcl/ActnList.h"

namespace vcl {
// A forward declaration is enough, since this header uses the menu only through a pointer.
class TPopupMenu;
}

namespace kx {
using namespace vcl;

// The side of the caption on which the picture stands. It has no effect unless the button has both
// a picture and a caption.
enum TKxXPLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
VCL_DECLARE_ENUM(TKxXPLayout)
enum TKxXPToolType { ttArrowLeft, ttArrowRight, ttClose, ttMaximize, ttMinimize, ttPopup, ttRestore, ttImage };
// ttImage is the one type that draws from Images and may have a free size; the others load a
// built-in glyph named after the enumerator.
VCL_DECLARE_ENUM(TKxXPToolType)

class TKxXPCustomButton;

// The button's action link: the action's image index always reaches the
// button, which repaints.
class TKxXPCustomButtonActionLink : public TControlActionLink {
  VCL_DECLARE_CLASS(TKxXPCustomButtonActionLink, TControlActionLink)
 public:
  explicit TKxXPCustomButtonActionLink(TObject* AClient);
  ~TKxXPCustomButtonActionLink() override;
  bool IsImageIndexLinked() override { return true; }
  void SetImageIndex(Integer Value) override;

 private:
  friend class TKxXPCustomButton;
  // Not owned. Null if the client is not a TKxXPCustomButton, and set to null by the button's
  // destructor because the link is destroyed after that part of the button.
  TKxXPCustomButton* FButton;
};

// A focusable button whose look is derived in Paint from DrawState, FDefault and the base's
// SiblingActive. It overrides the base's hooks and calls them itself, so that Space and the mouse
// share one press path.
class TKxXPCustomButton : public TKxXPCustomStyleControl {
  VCL_DECLARE_CLASS(TKxXPCustomButton, TKxXPCustomStyleControl)
 public:
  explicit TKxXPCustomButton(TComponent* AOwner);
  ~TKxXPCustomButton() override;
  // Adds the Enter and Esc handling of dialogs; all other messages go straight to the base.
  void WndProc(TMessage& Message) override;

  bool GetAutoGray() const { return FAutoGray; }
  virtual void SetAutoGray(bool V);
  bool GetCancel() const { return FCancel; }
  // Needs no repaint, since Cancel affects only the Esc test in WndProc and nothing that is drawn.
  void SetCancel(bool V) { FCancel = V; }
  bool GetDefault() const { return FDefault; }
  virtual void SetDefault(bool V);
  TPicture* GetGlyph() const { return FGlyph.get(); }
  // Copies from V into the button's own picture; the caller's object is not taken over.
  virtual void SetGlyph(TPicture* V);
  TKxXPLayout GetLayout() const { return FLayout; }
  virtual void SetLayout(TKxXPLayout V);
  bool GetShowAccelChar() const { return FShowAccelChar; }
  virtual void SetShowAccelChar(bool V);
  bool GetShowFocusRect() const { return FShowFocusRect; }
  virtual void SetShowFocusRect(bool V);
  bool GetSmoothEdges() const { return FSmoothEdges; }
  virtual void SetSmoothEdges(bool V);
  Byte GetSpacing() const { return FSpacing; }
  virtual void SetSpacing(Byte V);
  bool GetWordWrap() const { return FWordWrap; }
  virtual void SetWordWrap(bool V);
  // The last image index taken from the action, or -1 for none. It may lie outside the current
  // list, so compare it with the list's count before use.
  Integer ActionImageIndex() const { return FActionImageIndex; }
  // Held and left, hot, focused or (unless IgnoreDefault) the default button.
  bool IsSpecialDrawState(bool IgnoreDefault = false) const;

 protected:
  void Paint() override;
  void HookResized() override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  TControlActionLink* CreateActionLink() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ImageListChange(TObject* Sender);

 private:
  friend class TKxXPCustomButtonActionLink;
  // The image list of the current action's action list, or null; looked up on each call and not
  // cached.
  TCustomImageList* ActionImages() const;
  void GlyphChanged(TObject*);
  bool FAutoGray = true, FCancel = false, FDefault = false;
  std::unique_ptr<TPicture> FGlyph;
  Integer FActionImageIndex = -1;
  TKxXPLayout FLayout = blGlyphLeft;
  bool FShowAccelChar = true, FShowFocusRect = false, FSmoothEdges = true;
  // Pixels between the picture and the caption; used only when both are shown.
  Byte FSpacing = 3;
  bool FWordWrap = true;
  // Registered with FLinkedImages while that is not null, and must be unregistered before it is
  // destroyed.
  std::unique_ptr<TChangeLink> FImageChangeLink;
  // The list that holds FImageChangeLink, not owned. It can differ from ActionImages, because it
  // changes only when ActionChange finds an action with a list.
  TCustomImageList* FLinkedImages = nullptr;
  // In this order: the face, the pressed face, the ring for focused or default, and the hot ring.
  // They are kept between paints so that a repaint normally only copies them.
  std::unique_ptr<TBitmap> FBgGradient, FCkGradient, FFcGradient, FHlGradient;
};

class TKxXPButton : public TKxXPCustomButton {
  VCL_DECLARE_CLASS(TKxXPButton, TKxXPCustomButton)
 public:
  using TKxXPCustomButton::TKxXPCustomButton;
};

// A small button that draws one glyph or list image and has no caption. With a menu assigned, a
// mouse press opens it and ends as a cancelled press.
class TKxXPCustomToolButton : public TKxXPCustomStyleControl {
  VCL_DECLARE_CLASS(TKxXPCustomToolButton, TKxXPCustomStyleControl)
 public:
  explicit TKxXPCustomToolButton(TComponent* AOwner);
  ~TKxXPCustomToolButton() override;
  TKxXPToolType GetToolType() const { return FToolType; }
  // Leaving ttImage also brings the button back to its fixed size.
  virtual void SetToolType(TKxXPToolType V);
  TPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);

 protected:
  void Paint() override;
  // Replaces the base hook without calling it; its one task is to enforce the fixed size.
  void HookResized() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKxXPToolType FToolType = ttClose;
  TPopupMenu* FDropDownMenu = nullptr;
  // Not owned. While it is set, FChangeLink is registered with it and a free notice is requested,
  // so the setter, Notification and the destructor have to stay in step.
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = 0;
  std::unique_ptr<TChangeLink> FChangeLink;
};

class TKxXPToolButton : public TKxXPCustomToolButton {
  VCL_DECLARE_CLASS(TKxXPToolButton, TKxXPCustomToolButton)
 public:
  using TKxXPCustomToolButton::TKxXPCustomToolButton;
};

}  // namespace kx
