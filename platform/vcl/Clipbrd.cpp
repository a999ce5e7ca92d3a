// TClipboard over the platform's clipboard store.
#include "vcl/Clipbrd.h"

#include "win/Windows.h"

namespace vcl {

VCL_CLASS(EClipboardException, Exception)
VCL_CLASS(TClipboard, TPersistent)

// Opens the clipboard for one operation unless the caller holds it open.
struct TClipboard::TOpenGuard {
  // If Open throws, the guard was never constructed and Close does not run, so the count stays
  // balanced. Otherwise the destructor closes on normal and exceptional exits alike.
  explicit TOpenGuard(TClipboard* C) : Clip(C) { Clip->Open(); }
  ~TOpenGuard() { Clip->Close(); }
  TClipboard* Clip;
};

// One CloseClipboard is enough whatever the count, because nested Opens reached the platform only
// once.
TClipboard::~TClipboard() {
  if (FOpenRefCount > 0) CloseClipboard();
}

// The count rises only after the platform call succeeds, so a failed Open needs no Close. Two
// Opens and two Closes make one platform open and one platform close.
void TClipboard::Open() {
  if (FOpenRefCount == 0 && !OpenClipboard(0)) throw EClipboardException("Cannot open clipboard");
  ++FOpenRefCount;
}

void TClipboard::Close() {
  // A surplus Close is ignored, which keeps the count from going below zero.
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) CloseClipboard();
}

void TClipboard::Clear() {
  TOpenGuard G(this);
  EmptyClipboard();
}

bool TClipboard::HasFormat(Cardinal Format) const {
  if (IsClipboardFormatAvailable(Format)) return true;
  // CF_PICTURE stands for any format a picture can be pasted from.
  if (Format != CF_PICTURE) return false;
  // Enumeration starts from 0, each call takes the previous format, and a result of 0 ends it.
  for (UINT F = EnumClipboardFormats(0); F; F = EnumClipboardFormats(F))
    if (TPicture::SupportsClipboardFormat(F)) return true;
  return false;
}
Integer TClipboard::FormatCount() const { return CountClipboardFormats(); }

Cardinal TClipboard::Formats(Integer Index) const {
  if (Index < 0 || Index >= FormatCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  UINT F = 0;
  // The platform has no access by index, so the list is walked from the start: Index 2 takes three
  // calls.
  for (Integer I = 0; I <= Index; ++I) F = EnumClipboardFormats(F);
  return F;
}

void TClipboard::SetBuffer(Cardinal Format, const std::string& Data) {
  TOpenGuard G(this);
  // Emptying first drops the other formats, so old content cannot remain beside the new data.
  EmptyClipboard();
  SetClipboardData(Format, Data);
}

std::string TClipboard::GetBuffer(Cardinal Format) {
  std::string Data;
  // The function is written vcl::Format because the parameter of that name hides it here.
  if (!GetClipboardData(Format, Data))
    throw EClipboardException(vcl::Format("Clipboard does not hold format %d", {Integer(Format)}));
  return Data;
}

// Missing text gives an empty string instead of the exception GetBuffer raises. The data are cut
// at the first zero byte, so "ab", a zero and "cd" give "ab".
String TClipboard::GetAsText() {
  std::string Data;
  if (!GetClipboardData(CF_TEXT, Data)) return String();
  if (auto Z = Data.find('\0'); Z != std::string::npos) Data.resize(Z);
  return Data;
}

void TClipboard::SetAsText(const String& Value) { SetBuffer(CF_TEXT, Value); }

void TClipboard::AssignGraphic(TGraphic* G) {
  Cardinal Format = 0;
  std::string Data;
  // The graphic is encoded before SetBuffer empties the clipboard, so an exception from an empty
  // graphic leaves the old content in place.
  G->SaveToClipboardFormat(Format, Data);
  SetBuffer(Format, Data);
}

void TClipboard::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TPicture*>(Source)) {
    if (!P->GetGraphic()) throw EInvalidGraphicOperation("An empty picture cannot be put on the clipboard");
    return AssignGraphic(P->GetGraphic());
  }
  if (auto* G = dynamic_cast<TGraphic*>(Source)) return AssignGraphic(G);
  TPersistent::Assign(Source);
}

void TClipboard::AssignTo(TPersistent* Dest) {
  // The richest picture format first, as pasting applications expect.
  auto PictureFormat = [] {
    for (Cardinal F : {CF_PICTURE, CF_ENHMETAFILE, CF_METAFILEPICT, CF_BITMAP})
      if (IsClipboardFormatAvailable(F)) return F;
    for (UINT F = EnumClipboardFormats(0); F; F = EnumClipboardFormats(F))
      if (TPicture::SupportsClipboardFormat(F)) return Cardinal(F);
    throw EClipboardException("Clipboard does not hold a picture");
  };
  // A picture can change the class of graphic it holds to suit the format, while a plain graphic
  // has to take the data into itself.
  if (auto* P = dynamic_cast<TPicture*>(Dest)) {
    Cardinal F = PictureFormat();
    return P->LoadFromClipboardFormat(F, GetBuffer(F));
  }
  if (auto* G = dynamic_cast<TGraphic*>(Dest)) {
    Cardinal F = PictureFormat();
    return G->LoadFromClipboardFormat(F, GetBuffer(F));
  }
  if (auto* S = dynamic_cast<TStrings*>(Dest)) return S->SetText(GetAsText());
  TPersistent::AssignTo(Dest);
}

namespace {
std::unique_ptr<TClipboard>& Instance() {
  static std::unique_ptr<TClipboard> C;
  return C;
}
}  // namespace

TClipboard* Clipboard() {
  if (!Instance()) Instance() = std::make_unique<TClipboard>();
  return Instance().get();
}

TClipboard* SetClipboard(TClipboard* NewClipboard) {
  // Releasing first keeps the old object alive for the caller. After nullptr is installed, the
  // next call of Clipboard() creates a new object.
  TClipboard* Old = Instance().release();
  Instance().reset(NewClipboard);
  return Old;
}

}  // namespace vcl
