// The data-aware image extended to pictures of several formats held in a
// blob field, and the registry of graphic signatures that tells from a
// stream's first bytes which graphic class reads it.
#pragma once

#include <initializer_list>

#include "db/DBCtrls.h"

namespace kx {
using namespace vcl;

// Registers that a stream whose bytes at AOffset are ASignature is read by
// AGraphicClass. Entries are tried in registration order after the
// built-in ones (bitmap, icon, the two metafile headers, JFIF and Exif
// JPEG). Raises Exception (RsEBadGraphicSignature) for an empty signature, a
// negative offset or no class.
void RegisterGraphicSignature(const String& ASignature, Integer AOffset, TGraphicClass AGraphicClass);
void RegisterGraphicSignature(std::initializer_list<Byte> ASignature, Integer AOffset, TGraphicClass AGraphicClass);
// Removes every entry of a class, or of a pattern at a position.
void UnregisterGraphicSignature(TGraphicClass AGraphicClass);
void UnregisterGraphicSignature(const String& ASignature, Integer AOffset);
void UnregisterGraphicSignature(std::initializer_list<Byte> ASignature, Integer AOffset);
// The class of the first entry matching Stream's content, or null. The
// stream is left where the last comparison stopped reading.
TGraphicClass GetGraphicClass(TStream* Stream);

using TKxGetGraphicClassEvent = TEvent<void(TObject* Sender, TMemoryStream* Stream, TGraphicClass& GraphicClass)>;
using TKxPictureErrorEvent = TEvent<void(TObject* Sender, const String& Message)>;

// A blob's picture is loaded by the class its signature names (or the
// handler of OnGetGraphicClass), else by the picture's own recognition of
// its content; a changed picture is written back in the graphic's own
// format. A damaged blob met while moving through records shows as an
// empty picture and fires OnPictureError; LoadPicture called directly
// raises instead.
class TKxDBImage : public TDBImage {
  VCL_DECLARE_CLASS(TKxDBImage, TDBImage)
 public:
  explicit TKxDBImage(TComponent* AOwner);

  void LoadPicture();
  void PasteFromClipboard();
  bool PictureLoaded() const { return FPictureLoaded; }
  // The rectangle a W x H picture is drawn in within a CW x CH area.
  TRect DestRect(Integer W, Integer H, Integer CW, Integer CH);
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;

  bool GetAutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(bool V);
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  TKxGetGraphicClassEvent OnGetGraphicClass;
  TKxPictureErrorEvent OnPictureError;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
  VCL_END_MESSAGE_MAP(TDBImage)

 protected:
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void DblClick() override;
  void WMPaste(TMessage& M) { PasteFromClipboard(); }

 private:
  TFieldDataLink* Link() const { return FDataLink.get(); }
  // Loads the field's picture into Picture (the field must be a blob).
  void AssignGraphicTo(TPicture* Picture);
  void CheckBlobField(TField* F);
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void PictureChanged(TObject* Sender);
  // The current record and its field's content, to tell a damaged picture
  // already reported.
  String DamageKey();
  // The picture area: the client rectangle inside the border.
  TRect PictureArea();

  bool FAutoDisplay = true;
  TNotifyEvent FOldPictureChange;
  bool FPictureLoaded = false;
  bool FProportional = false;
  bool FTransparent = false;
  // Set while the control itself fills or empties the picture: that is no
  // change of the record.
  bool FFilling = false;
  // The damaged picture last reported: its record and content.
  String FReportedDamage;
};

}  // namespace kx
