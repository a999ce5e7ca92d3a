// TGraphic and TPicture: the abstract image, and the container that loads
// any registered image class by file extension.
#include "GIFImg.h"
#include "Graphics.bitmap.h"
#include "Jpeg.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace vcl {

VCL_CLASS(EInvalidGraphic, Exception)
VCL_CLASS(EInvalidGraphicOperation, Exception)
namespace {

String HexOf(const std::string& Bytes) {
  static const char Digits[] = "0123456789ABCDEF";
  String R;
  R.reserve(Bytes.size() * 2);
  for (unsigned char B : Bytes) {
    R += Digits[B >> 4];
    R += Digits[B & 15];
  }
  return R;
}

std::string BytesOfHex(const String& Hex) {
  auto Nibble = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
  };
  if (Hex.size() % 2) throw EInvalidGraphic("Graphic data have an odd number of digits");
  std::string R(Hex.size() / 2, '\0');
  for (size_t I = 0; I < R.size(); ++I) {
    int Hi = Nibble(Hex[2 * I]), Lo = Nibble(Hex[2 * I + 1]);
    if (Hi < 0 || Lo < 0) throw EInvalidGraphic("Graphic data hold a character that is no hexadecimal digit");
    R[I] = char(Hi << 4 | Lo);
  }
  return R;
}

String GraphicData(TGraphic* G) {
  if (!G || G->Empty()) return String();
  TMemoryStream S;
  G->SaveToStream(&S);
  return HexOf(std::string(static_cast<const char*>(S.Memory()), size_t(S.Size())));
}

// Data: what form files carry of a graphic, its stream format in
// hexadecimal digits ('' when empty). Reading data that do not load raises
// EInvalidGraphic and keeps the graphic as it was.
std::unique_ptr<TPropInfo> DataProp(TClassRec* Rec, std::function<String(const TObject*)> Get,
                                    std::function<void(TObject*, const String&)> Set) {
  auto P = std::make_unique<TPropInfo>();
  P->Name = "Data";
  P->PropType = TypeInfo<String>();
  P->Owner = Rec;
  P->NameIndex = Integer(Rec->Props.size());
  P->GetStr = std::move(Get);
  P->SetStr = std::move(Set);
  return P;
}

}  // namespace

VCL_CLASS_EX(TGraphic, TPersistent, nullptr, {
  AddPublishedProp(Rec, DataProp(
      Rec, [](const TObject* O) { return GraphicData(const_cast<TGraphic*>(static_cast<const TGraphic*>(O))); },
      [](TObject* O, const String& V) {
        auto* G = static_cast<TGraphic*>(O);
        if (V.empty()) {
          G->SetSize(0, 0);
          return;
        }
        std::string Bytes = BytesOfHex(V);
        TMemoryStream S;
        S.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
        S.SetPosition(0);
        G->LoadFromStream(&S);
      }));
})
// A picture's Data name the graphic's class, then a colon, then the
// graphic's own Data; only registered graphic classes are read back.
VCL_CLASS_EX(TPicture, TPersistent, nullptr, {
  AddPublishedProp(Rec, DataProp(
      Rec,
      [](const TObject* O) {
        TGraphic* G = static_cast<const TPicture*>(O)->GetGraphic();
        return G ? G->ClassName() + ":" + GraphicData(G) : String();
      },
      [](TObject* O, const String& V) {
        auto* Pic = static_cast<TPicture*>(O);
        if (V.empty()) {
          Pic->SetGraphic(nullptr);
          return;
        }
        size_t Colon = V.find(':');
        if (Colon == String::npos) throw EInvalidGraphic("Picture data do not name a graphic class");
        TGraphicClass C = TPicture::GraphicClassNamed(V.substr(0, Colon));
        if (!C) throw EInvalidGraphic("Picture data name an unknown graphic class (" + V.substr(0, Colon) + ")");
        std::unique_ptr<TGraphic> G = TPicture::NewGraphic(C);
        if (Colon + 1 < V.size()) SetStrProp(G.get(), "Data", V.substr(Colon + 1));
        Pic->SetGraphic(G.get());
      }));
})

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

std::mutex RegistryLock;

struct TFileFormat {
  String Extension;  // lower case, no dot
  String Description;
  TGraphicClass Class;
};

std::vector<TFileFormat>& Formats() {
  static std::vector<TFileFormat> F = {
      {"bmp", "Bitmaps", TBitmap::StaticClass()},
      {"png", "Portable Network Graphics", TBitmap::StaticClass()},
      {"ico", "Icons", TIcon::StaticClass()},
      {"jpg", "JPEG Image File", TJPEGImage::StaticClass()},
      {"jpeg", "JPEG Image File", TJPEGImage::StaticClass()},
      {"gif", "GIF Image", TGIFImage::StaticClass()},
      {"emf", "Enhanced Metafiles", TMetafile::StaticClass()},
      // Windows metafiles load as TMetafile, which explains that it cannot
      // read them, rather than as an unknown extension.
      {"wmf", "Windows Metafiles", TMetafile::StaticClass()},
      {"vmf", "Metafiles", TMetafile::StaticClass()},
  };
  return F;
}

struct TClipFormat {
  Cardinal Format;
  TGraphicClass Class;
};

std::vector<TClipFormat>& ClipFormats() {
  static std::vector<TClipFormat> F;
  return F;
}

String NormalExt(const String& E) { return LowerCase(!E.empty() && E[0] == '.' ? E.substr(1) : E); }

bool Matches(const TFileFormat& F, TGraphicClass C) { return !C || F.Class->InheritsFrom(C); }

}  // namespace

std::unique_ptr<TGraphic> TPicture::NewGraphic(TGraphicClass C) {
  std::unique_ptr<TObject> O(C->Create());
  auto* G = dynamic_cast<TGraphic*>(O.get());
  if (!G) throw EInvalidGraphic("Cannot create a graphic of class " + C->Name);
  O.release();
  return std::unique_ptr<TGraphic>(G);
}

TGraphicClass TPicture::GraphicClassNamed(const String& Name) {
  std::lock_guard<std::mutex> G(RegistryLock);
  for (const auto& F : Formats())
    if (SameText(F.Class->Name, Name)) return F.Class;
  for (const auto& F : ClipFormats())
    if (SameText(F.Class->Name, Name)) return F.Class;
  return nullptr;
}

TGraphicClass TPicture::ClipboardFormatClass(Cardinal AFormat) {
  std::lock_guard<std::mutex> G(RegistryLock);
  for (const auto& F : ClipFormats())
    if (F.Format == AFormat) return F.Class;
  return nullptr;
}

Cardinal TPicture::ClipboardFormatOf(TGraphicClass AGraphicClass) {
  std::lock_guard<std::mutex> G(RegistryLock);
  for (const auto& F : ClipFormats())
    if (F.Class == AGraphicClass) return F.Format;
  return 0;
}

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
  std::erase_if(ClipFormats(), [&](const TClipFormat& F) { return F.Class == GraphicClass; });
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

TGraphicClass TPicture::GraphicClassOfContent(const std::string& Head) {
  auto Is = [&](size_t Pos, const char* Bytes, size_t N) { return Head.size() >= Pos + N && Head.compare(Pos, N, Bytes, N) == 0; };
  std::vector<uint8_t> B(Head.begin(), Head.end());
  if (Is(0, "BM", 2) || gfx::IsPng(B.data(), B.size())) return TBitmap::StaticClass();
  if (Is(0, "\0\0\1\0", 4) || Is(0, "\0\0\2\0", 4)) return TIcon::StaticClass();
  if (Is(0, "\xFF\xD8\xFF", 3)) return TJPEGImage::StaticClass();
  if (Is(0, "GIF87a", 6) || Is(0, "GIF89a", 6)) return TGIFImage::StaticClass();
  if (Is(0, "KXMF", 4) || gfx::IsWindowsMetafile(B)) return TMetafile::StaticClass();
  return nullptr;
}

void TPicture::LoadFromStream(TStream* Stream) {
  if (!Stream) throw EInvalidGraphic("No stream to read the picture from");
  Int64 Start = Stream->Position();
  std::string Head(size_t(std::clamp<Int64>(Stream->Size() - Start, 0, 64)), '\0');
  if (!Head.empty()) Stream->ReadBuffer(Head.data(), Int64(Head.size()));
  Stream->SetPosition(Start);
  TGraphicClass C = GraphicClassOfContent(Head);
  if (!C) throw EInvalidGraphic(Head.empty() ? "Picture data are empty" : "Picture data are of an unknown format");
  std::unique_ptr<TGraphic> G = NewGraphic(C);
  G->LoadFromStream(Stream);
  SetGraphicObject(G.release());
}

void TPicture::SaveToStream(TStream* Stream) {
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

void TPicture::RegisterClipboardFormat(Cardinal AFormat, TGraphicClass AGraphicClass) {
  if (!AGraphicClass || !AGraphicClass->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic("Only graphic classes can be registered for pictures");
  std::lock_guard<std::mutex> G(RegistryLock);
  std::erase_if(ClipFormats(), [&](const TClipFormat& F) { return F.Format == AFormat; });
  ClipFormats().push_back({AFormat, AGraphicClass});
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
