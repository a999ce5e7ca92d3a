// The clipboard side of pictures: which clipboard format carries a graphic,
// and how its bytes are read back.
#include "vcl/Clipbrd.h"
#include "win/Windows.h"

namespace vcl {

// The number is given out at run time, so it cannot be a case label; the format tests below are if
// chains for that reason.
const Cardinal CF_PICTURE = RegisterClipboardFormat("Picture");

namespace {

// Loads Data with a graphic of class C into Target, directly when Target is
// of that class; Target is untouched when the data are damaged.
void LoadAs(TGraphic* Target, TGraphicClass C, const std::string& Data) {
  TStringStream S(Data);
  if (Target->ClassType() == C) {
    Target->LoadFromStream(&S);
    return;
  }
  // The data are decoded into a temporary of the stored class, and Assign then converts it to
  // Target's class. An exception while decoding leaves before Target is touched.
  std::unique_ptr<TGraphic> G = TPicture::NewGraphic(C);
  G->LoadFromStream(&S);
  Target->Assign(G.get());
}

// The class named at the head of CF_PICTURE data; its stream follows the
// zero byte at End.
TGraphicClass NamedClass(const std::string& AData, size_t& End) {
  // For a name of seven letters End is 7: the name is characters 0 to 6 and the stream starts at
  // 8. Data without a zero byte are rejected.
  End = AData.find('\0');
  if (End == std::string::npos) throw EInvalidGraphic("Clipboard picture data are not valid");
  return TPicture::GraphicClassNamed(AData.substr(0, End));
}

}  // namespace

void TGraphic::LoadFromClipboardFormat(Cardinal AFormat, const std::string& AData) {
  if (AFormat == CF_BITMAP) return LoadAs(this, TBitmap::StaticClass(), AData);
  if (AFormat == CF_ENHMETAFILE || AFormat == CF_METAFILEPICT) return LoadAs(this, TMetafile::StaticClass(), AData);
  if (AFormat != CF_PICTURE) {
    TGraphicClass C = TPicture::ClipboardFormatClass(AFormat);
    if (!C) throw EInvalidGraphic(Format("Clipboard format %d does not hold a picture", {Integer(AFormat)}));
    return LoadAs(this, C, AData);
  }
  size_t Z;
  TGraphicClass C = NamedClass(AData, Z);
  if (!C) throw EInvalidGraphic("Clipboard picture is of an unknown class (" + AData.substr(0, Z) + ")");
  // Z + 1 steps over the zero byte, so the stream begins at the graphic's own first byte.
  LoadAs(this, C, AData.substr(Z + 1));
}

void TGraphic::SaveToClipboardFormat(Cardinal& AFormat, std::string& AData) {
  if (GetEmpty()) throw EInvalidGraphicOperation("An empty " + ClassName() + " cannot be put on the clipboard");
  TStringStream S;
  SaveToStream(&S);
  // Descendants of TBitmap also go out as CF_BITMAP, without their class name, so they are read
  // back as a plain TBitmap.
  if (InheritsFrom(TBitmap::StaticClass())) {
    AFormat = CF_BITMAP;
    AData = S.DataString();
  } else if (auto* M = dynamic_cast<TMetafile*>(this)) {
    AFormat = M->Enhanced ? CF_ENHMETAFILE : CF_METAFILEPICT;
    AData = S.DataString();
  } else if (Cardinal F = TPicture::ClipboardFormatOf(ClassType())) {
    AFormat = F;
    AData = S.DataString();
  } else {
    AFormat = CF_PICTURE;
    AData = ClassName() + '\0' + S.DataString();
  }
}

// Judges by the format number alone. CF_PICTURE counts as supported even though its data may name
// an unknown class, which shows only on loading.
bool TPicture::SupportsClipboardFormat(Cardinal AFormat) {
  if (AFormat == CF_BITMAP || AFormat == CF_METAFILEPICT || AFormat == CF_ENHMETAFILE || AFormat == CF_PICTURE)
    return true;
  return ClipboardFormatClass(AFormat) != nullptr;
}

// Picks the class from the format, makes an empty graphic of it and lets that graphic read the
// data. For CF_PICTURE the name is parsed here to choose the class and again by the graphic to
// find its stream.
void TPicture::LoadFromClipboardFormat(Cardinal AFormat, const std::string& AData) {
  TGraphicClass C = nullptr;
  if (AFormat == CF_BITMAP) {
    C = TBitmap::StaticClass();
  } else if (AFormat == CF_METAFILEPICT || AFormat == CF_ENHMETAFILE) {
    C = TMetafile::StaticClass();
  } else if (AFormat == CF_PICTURE) {
    size_t Z;
    C = NamedClass(AData, Z);
  } else {
    C = ClipboardFormatClass(AFormat);
  }
  if (!C || !C->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic(Format("Clipboard format %d does not hold a picture", {Integer(AFormat)}));
  std::unique_ptr<TGraphic> G = NewGraphic(C);
  G->LoadFromClipboardFormat(AFormat, AData);
  // The picture takes over the new graphic only after it has loaded, so damaged data leave the
  // current graphic in place.
  SetGraphicObject(G.release());
}

void TPicture::SaveToClipboardFormat(Cardinal& AFormat, std::string& AData) {
  if (!FGraphic) throw EInvalidGraphicOperation("An empty picture cannot be put on the clipboard");
  FGraphic->SaveToClipboardFormat(AFormat, AData);
}

}  // namespace vcl
