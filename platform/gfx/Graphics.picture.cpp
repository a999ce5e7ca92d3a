// TGraphic and TPicture: the abstract image, and the container that loads
// any registered image class by file extension.
#include "Graphics.h"
#include "SysUtils.h"

namespace vcl {

VCL_CLASS(EInvalidGraphic, Exception)
VCL_CLASS(EInvalidGraphicOperation, Exception)
VCL_CLASS(TGraphic, TPersistent)
VCL_CLASS(TPicture, TPersistent)

// ---------------------------------------------------------------------------
// TGraphic
// ---------------------------------------------------------------------------
void TGraphic::SetSize(Integer AWidth, Integer AHeight) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

void TGraphic::SetTransparent(bool V) {
  if (V == FTransparent) return;
  FTransparent = V;
  Changed(this);
}

void TGraphic::SetModified(bool V) {
  if (V)
    Changed(this);
  else
    FModified = false;
}

void TGraphic::Changed(TObject* Sender) {
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const String& FileName) {
  TFileStream S(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&S);
}

void TGraphic::SaveToFile(const String& FileName) {
  TFileStream S(FileName, fmCreate);
  SaveToStream(&S);
}

void TGraphic::LoadFromResourceName(HINST Instance, const String& ResName) {
  TResourceStream S(Instance, ResName, RT_RCDATA);
  LoadFromStream(&S);
}

// ---------------------------------------------------------------------------
// File format registry
// ---------------------------------------------------------------------------
namespace {

struct TFileFormat {
  String Extension;  // lower case, no dot
  String Description;
  TGraphicClass Class;
};

std::mutex RegistryLock;

std::vector<TFileFormat>& Formats() {
  static std::vector<TFileFormat> F = {
      {"bmp", "Bitmaps", TBitmap::StaticClass()},
      {"png", "Portable Network Graphics", TBitmap::StaticClass()},
      {"ico", "Icons", TIcon::StaticClass()},
      {"vmf", "Metafiles", TMetafile::StaticClass()},
  };
  return F;
}

String NormalExt(const String& E) { return LowerCase(!E.empty() && E[0] == '.' ? E.substr(1) : E); }

bool Matches(const TFileFormat& F, TGraphicClass C) { return !C || F.Class->InheritsFrom(C); }

}  // namespace

void TPicture::RegisterFileFormat(const String& Extension, const String& Description, TGraphicClass GraphicClass) {
  if (!GraphicClass || !GraphicClass->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic("Only graphic classes can be registered for pictures");
  std::lock_guard<std::mutex> G(RegistryLock);
  String E = NormalExt(Extension);
  std::erase_if(Formats(), [&](const TFileFormat& F) { return F.Extension == E; });
  Formats().push_back({E, Description, GraphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass GraphicClass) {
  std::lock_guard<std::mutex> G(RegistryLock);
  std::erase_if(Formats(), [&](const TFileFormat& F) { return F.Class == GraphicClass; });
}

TGraphicClass TPicture::GraphicClassOf(const String& Extension) {
  std::lock_guard<std::mutex> G(RegistryLock);
  String E = NormalExt(Extension);
  for (const auto& F : Formats())
    if (F.Extension == E) return F.Class;
  return nullptr;
}

String TPicture::GraphicFileMask(TGraphicClass GraphicClass) {
  std::lock_guard<std::mutex> G(RegistryLock);
  String R;
  for (const auto& F : Formats())
    if (Matches(F, GraphicClass)) R += (R.empty() ? "*." : ";*.") + F.Extension;
  return R;
}

String TPicture::GraphicFilter(TGraphicClass GraphicClass) {
  String Mask = GraphicFileMask(GraphicClass);
  std::lock_guard<std::mutex> G(RegistryLock);
  String R = "All (" + Mask + ")|" + Mask;
  for (const auto& F : Formats())
    if (Matches(F, GraphicClass)) R += "|" + F.Description + " (*." + F.Extension + ")|*." + F.Extension;
  return R;
}

String TPicture::GraphicExtension(TGraphicClass GraphicClass) {
  std::lock_guard<std::mutex> G(RegistryLock);
  for (const auto& F : Formats())
    if (F.Class == GraphicClass) return F.Extension;
  return String();
}

// ---------------------------------------------------------------------------
// TPicture
// ---------------------------------------------------------------------------
TPicture::TPicture() = default;

TPicture::~TPicture() { delete FGraphic; }

void TPicture::Changed(TObject* Sender) {
  if (OnChange) OnChange(this);
}

void TPicture::SetGraphicObject(TGraphic* G) {
  TGraphic* Old = FGraphic;
  FGraphic = G;
  delete Old;
  if (G) G->OnChange = TNotifyEvent([this](TObject* S) { Changed(S); });
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  if (Value == FGraphic) return;
  if (!Value) {
    SetGraphicObject(nullptr);
    return;
  }
  std::unique_ptr<TObject> New(Value->ClassType()->Create());
  auto* G = dynamic_cast<TGraphic*>(New.get());
  if (!G) throw EInvalidGraphic("Cannot create a " + Value->ClassName());
  G->Assign(Value);
  New.release();
  SetGraphicObject(G);
}

void TPicture::ForceType(TGraphicClass C) {
  if (FGraphic && FGraphic->InheritsFrom(C)) return;
  SetGraphicObject(static_cast<TGraphic*>(C->Create()));
}

TBitmap* TPicture::Bitmap() {
  ForceType(TBitmap::StaticClass());
  return static_cast<TBitmap*>(FGraphic);
}

TIcon* TPicture::Icon() {
  ForceType(TIcon::StaticClass());
  return static_cast<TIcon*>(FGraphic);
}

TMetafile* TPicture::Metafile() {
  ForceType(TMetafile::StaticClass());
  return static_cast<TMetafile*>(FGraphic);
}

void TPicture::LoadFromFile(const String& FileName) {
  String Ext = NormalExt(ExtractFileExt(FileName));
  TGraphicClass C = GraphicClassOf(Ext);
  if (!C) throw EInvalidGraphic("Unknown picture file extension (." + Ext + ")");
  std::unique_ptr<TGraphic> G(static_cast<TGraphic*>(C->Create()));
  G->LoadFromFile(FileName);
  SetGraphicObject(G.release());
}

void TPicture::SaveToFile(const String& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source)
    SetGraphic(nullptr);
  else if (auto* P = dynamic_cast<TPicture*>(Source))
    SetGraphic(P->FGraphic);
  else if (auto* G = dynamic_cast<TGraphic*>(Source))
    SetGraphic(G);
  else
    TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (auto* G = dynamic_cast<TGraphic*>(Dest); G && FGraphic)
    G->Assign(FGraphic);
  else
    TPersistent::AssignTo(Dest);
}

}  // namespace vcl
