// Image lists: rows of equally sized images with transparency, drawn
// normally, blended for focus and selection, or embossed when disabled.
#pragma once

#include "Graphics.h"

namespace vcl {

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
VCL_DECLARE_ENUM(TDrawingStyle)
enum TImageType { itImage, itMask };
VCL_DECLARE_ENUM(TImageType)

class TCustomImageList;

// Tells one user of an image list that the list changed. A list drops its
// links when it is freed (their Sender turns nil); a link freed while
// registered takes itself off its list.
class TChangeLink : public TObject {
 public:
  ~TChangeLink() override;
  TCustomImageList* GetSender() const { return FSender; }
  void SetSender(TCustomImageList* Value) { FSender = Value; }
  // Raises OnChange with the list as the sender.
  virtual void Change();
  TNotifyEvent OnChange;

 private:
  TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
  VCL_DECLARE_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* AOwner);
  // The framework's CreateSize.
  TCustomImageList(Integer AWidth, Integer AHeight);
  ~TCustomImageList() override;

  // A registered link hears of every change until it is unregistered, freed
  // or the list is freed. Registering a link twice lists it once.
  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);

  Integer Count() const { return Integer(FImages.size()); }
  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  // Changing the size removes every image.
  void SetWidth(Integer V);
  void SetHeight(Integer V);
  TColor GetBkColor() const { return FBkColor; }
  void SetBkColor(TColor V);
  TColor GetBlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor V);
  TDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle V);
  TImageType GetImageType() const { return FImageType; }
  void SetImageType(TImageType V);
  bool GetMasked() const { return FMasked; }
  void SetMasked(bool V);
  Integer AllocBy = 4;

  // Image may hold several images side by side (its width a multiple of
  // Width); each becomes one entry. Mask: white pixels are transparent.
  // Returns the index of the first image added.
  Integer Add(TBitmap* Image, TBitmap* Mask);
  // Pixels of MaskColor become transparent (clDefault: the bitmap's
  // transparent colour).
  Integer AddMasked(TBitmap* Image, TColor MaskColor);
  Integer AddIcon(TIcon* Image);
  void Insert(Integer Index, TBitmap* Image, TBitmap* Mask);
  void InsertMasked(Integer Index, TBitmap* Image, TColor MaskColor);
  void Replace(Integer Index, TBitmap* Image, TBitmap* Mask);
  void ReplaceMasked(Integer Index, TBitmap* NewImage, TColor MaskColor);
  void ReplaceIcon(Integer Index, TIcon* Image);
  void Delete(Integer Index);
  void Move(Integer CurIndex, Integer NewIndex);
  void Clear();

  // Draws the image on a Width x Height bitmap (transparent parts show the
  // bitmap's background). False for a bad index.
  bool GetBitmap(Integer Index, TBitmap* Image);
  void GetIcon(Integer Index, TIcon* Image);
  // Nothing is drawn for a bad index, as the OS does.
  void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled = true);
  void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle ADrawingStyle,
            TImageType AImageType, bool Enabled = true);

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  using TImage = std::vector<uint32_t>;  // premultiplied ARGB32, Width x Height
  std::vector<TImage> Slice(TBitmap* Image, TBitmap* Mask, TColor MaskColor, bool UseColor) const;
  void CheckIndex(Integer Index) const;
  TImage Rendered(const TImage& Img, TDrawingStyle Style, TImageType Type, bool Enabled) const;

  Integer FWidth = 16, FHeight = 16;
  TColor FBkColor = clNone, FBlendColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
  TImageType FImageType = itImage;
  bool FMasked = true;
  Integer FUpdateCount = 0;
  bool FChanged = false;
  std::vector<TImage> FImages;
  std::vector<TChangeLink*> FClients;
};

class TImageList : public TCustomImageList {
  VCL_DECLARE_CLASS(TImageList, TCustomImageList)
 public:
  using TCustomImageList::TCustomImageList;
};

}  // namespace vcl
