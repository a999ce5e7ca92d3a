// Clipbrd: the clipboard object over the platform's clipboard.
#pragma once

#include "gfx/Graphics.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EClipboardException, Exception)

// The registered clipboard format of any graphic (see TGraphic).
extern const Cardinal CF_PICTURE;

// Text and pictures go through the clipboard's formats: text as CF_TEXT,
// pictures as the format their graphic chooses (see TGraphic). Open/Close
// nest; every operation opens the clipboard for itself when it is closed.
class TClipboard : public TPersistent {
  VCL_DECLARE_CLASS(TClipboard, TPersistent)
 public:
  ~TClipboard() override;
  // Raises EClipboardException when another owner holds it open.
  void Open();
  void Close();
  void Clear();
  bool HasFormat(Cardinal Format) const;
  Integer FormatCount() const;
  Cardinal Formats(Integer Index) const;
  String GetAsText();
  void SetAsText(const String& Value);
  // A block of bytes under a format (replaces what the clipboard held).
  void SetBuffer(Cardinal Format, const std::string& Data);
  // The bytes under a format; EClipboardException when it is not there.
  std::string GetBuffer(Cardinal Format);
  // Takes a picture or graphic (nothing else).
  void Assign(TPersistent* Source) override;

 protected:
  // Gives a picture, graphic or strings the clipboard's content.
  void AssignTo(TPersistent* Dest) override;

 private:
  struct TOpenGuard;
  void AssignGraphic(TGraphic* G);
  Integer FOpenRefCount = 0;
};

// The application's clipboard object (created on first use).
TClipboard* Clipboard();
// Installs another clipboard object (owned from then on); returns the old
// one, which the caller now owns.
TClipboard* SetClipboard(TClipboard* NewClipboard);

}  // namespace vcl
