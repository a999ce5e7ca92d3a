// TGraphic and TPicture: the abstract image, and the container that loads
// any registered image class by file extension.
#include <cstring>

#include "GIFImg.h"
#include "Graphics.bitmap.h"
#include "Jpeg.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace vcl {

// Loads, saves and streams images, and lets a picture hold whichever image class suits the data.
// The class is found by file extension, by the first bytes of a stream, or by the class name in
// form data. A picture owns its graphic: the loaders fill a new object first and only then swap it
// in, so a failed load leaves the old image in place. The swap hooks the graphic's OnChange to the
// picture, which passes later changes on to its own listener. The format tables are shared by all
// pictures and guarded by one lock.
VCL_CLASS(EInvalidGraphic, Exception)
VCL_CLASS(EInvalidGraphicOperation, Exception)
VCL_CLASS_EX(TGraphic, TPersistent, nullptr, (void)0)
VCL_CLASS_EX(TPicture, TPersistent, nullptr, (void)0)

// ---------------------------------------------------------------------------
// Form files
// ---------------------------------------------------------------------------
// A graphic is written as the binary property Data: the graphic's own
// stream. A picture's Data holds its graphic's class name as a short string
// (length byte, then the name) followed by the graphic's stream; only
// registered graphic classes are read back. Files of an earlier version carry
// Data as a string of hexadecimal digits (a picture's with "Class:" in
// front); the reader takes that form too.
namespace {

// Takes what is left from the current position to the end, so a caller can consume a header first,
// as TPicture::ReadData does with the class name.
std::string StreamBytes(TStream* S) {
  std::string R(size_t(S->Size() - S->Position()), '\0');
  if (!R.empty()) S->ReadBuffer(R.data(), Int64(R.size()));
  return R;
}

bool IsStringValue(TValueType V) {
  return V == vaString || V == vaLString || V == vaWString || V == vaUTF8String;
}

// Whether the reader stands on a value of the earlier, hexadecimal form.
bool HexForm(TFiler* Filer) {
  // Only a reader has a next value to inspect. Any other filer fails the cast and takes the binary
  // route.
  auto* R = dynamic_cast<TReader*>(Filer);
  return R && IsStringValue(R->NextValue());
}

// Presents bytes as a stream, so both forms of Data share one reading path. The rewind matters:
// left at the end, the stream would look like an empty image to TGraphic::ReadData. The stream is
// gone once Load returns.
template <class F>
void LoadBytes(const std::string& Bytes, F Load) {
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
  S.SetPosition(0);
  Load(&S);
}

// Turns a conversion error into EInvalidGraphic, the exception used for other damaged image data.
std::string HexBytes(const String& Hex) {
  try {
    return HexToBin(Hex);
  } catch (EConvertError& E) {
    throw EInvalidGraphic("Graphic data are damaged: " + E.Message());
  }
}

// Whether Filer's ancestor holds the same image, so a descendant form does
// not write it again.
bool SameAsAncestor(TFiler* Filer, TGraphic* G) {
  // Called for pictures and for graphics alike, so the ancestor may be either; a picture is
  // replaced by the graphic it holds.
  TPersistent* A = Filer->Ancestor();
  TGraphic* AG = nullptr;
  if (auto* P = dynamic_cast<TPicture*>(A)) AG = P->GetGraphic();
  else AG = dynamic_cast<TGraphic*>(A);
  // With neither image present, they count as the same only if there is an ancestor at all. With
  // just one present, they differ.
  if (!AG || !G) return !AG && !G && A;
  if (AG->ClassType() != G->ClassType() || AG->Empty() != G->Empty()) return false;
  if (G->Empty()) return true;
  // Equality means identical saved bytes. The cheaper tests on class and emptiness come first, to
  // avoid streaming both images needlessly.
  TMemoryStream X, Y;
  AG->SaveToStream(&X);
  G->SaveToStream(&Y);
  return X.Size() == Y.Size() && std::memcmp(X.Memory(), Y.Memory(), size_t(X.Size())) == 0;
}

}  // namespace

void TGraphic::ReadData(TStream* Stream) {
  // Nothing left to read stands for an empty image, so the graphic is reduced to 0 by 0 instead of
  // asking its loader to parse no data.
  if (Stream->Position() == Stream->Size()) {
    SetSize(0, 0);
    return;
  }
  LoadFromStream(Stream);
}

void TGraphic::WriteData(TStream* Stream) {
  if (!Empty()) SaveToStream(Stream);
  // Comes after the image bytes, and runs for an empty bitmap too.
  if (auto* B = dynamic_cast<TBitmap*>(this)) gfx::WriteBitmapSettings(B, Stream);
}

void TGraphic::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // This form has a reading callback but no writing one, so old data is accepted and saved again
  // as binary.
  if (HexForm(Filer)) {
    Filer->DefineProperty(
        "Data", [this](TReader* R) { LoadBytes(HexBytes(R->ReadString()), [this](TStream* S) { ReadData(S); }); }, nullptr,
        false);
    return;
  }
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); },
      !Empty() && !SameAsAncestor(Filer, this));  // an empty glyph's settings are its published ones
}

void TPicture::ReadData(TStream* Stream) {
  // For a TBitmap the data begin with the byte 7 and the seven letters of the name; the rest is
  // the graphic's stream. A zero length gives an empty name, which ReadGraphic rejects.
  Byte Len = 0;
  if (Stream->Read(&Len, 1) != 1) throw EInvalidGraphic("Picture data do not name a graphic class");
  String Name(Len, '\0');
  if (Len) Stream->ReadBuffer(Name.data(), Len);
  ReadGraphic(Name, StreamBytes(Stream));
}

void TPicture::ReadGraphic(const String& ClassName, const std::string& Bytes) {
  TGraphicClass C = GraphicClassNamed(ClassName);
  if (!C) throw EInvalidGraphic("Picture data name an unknown graphic class (" + ClassName + ")");
  std::unique_ptr<TGraphic> G = NewGraphic(C);
  TGraphic* Target = G.get();
  // Loads into a temporary first, so damaged data throw before the picture is touched. SetGraphic
  // then makes its own copy, and the temporary is freed on return.
  LoadBytes(Bytes, [Target](TStream* S) { Target->ReadData(S); });
  SetGraphic(G.get());
}

void TPicture::WriteData(TStream* Stream) {
  // Needs a graphic; DefineProperties ensures this by declaring data to write only when FGraphic
  // is set.
  const String Name = FGraphic->ClassName();
  // The single length byte limits a class name to 255 characters.
  Byte Len = Byte(Name.size());
  Stream->WriteBuffer(&Len, 1);
  Stream->WriteBuffer(Name.data(), Len);
  FGraphic->WriteData(Stream);
}

void TPicture::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  if (HexForm(Filer)) {
    Filer->DefineProperty(
        "Data",
        [this](TReader* R) {
          const String V = R->ReadString();
          // An empty string stands for a picture without an image.
          if (V.empty()) {
            SetGraphic(nullptr);
            return;
          }
          // Splits at the first colon: "TBitmap:424D" gives the class TBitmap and the two bytes 42
          // and 4D.
          size_t Colon = V.find(':');
          if (Colon == String::npos) throw EInvalidGraphic("Picture data do not name a graphic class");
          ReadGraphic(V.substr(0, Colon), HexBytes(V.substr(Colon + 1)));
        },
        nullptr, false);
    return;
  }
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); },
      FGraphic && !SameAsAncestor(Filer, FGraphic));
}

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
  // Setting True notifies even if the flag was already set; setting False clears it silently.
  if (V)
    Changed(this);
  else
    FModified = false;
}

void TGraphic::Changed(TObject* Sender) {
  // Set before the event, so a handler already sees the graphic as modified. The handler receives
  // this graphic, whatever Sender was.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const String& FileName) {
  // Other programs may read the file meanwhile but not write to it.
  TFileStream S(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&S);
}

void TGraphic::SaveToFile(const String& FileName) {
  TFileStream S(FileName, fmCreate);
  SaveToStream(&S);
}

void TGraphic::LoadFromResourceName(HINST Instance, const String& ResName) {
  // Finds only resources stored under the RT_RCDATA type.
  TResourceStream S(Instance, ResName, RT_RCDATA);
  LoadFromStream(&S);
}

// ---------------------------------------------------------------------------
// File format registry
// ---------------------------------------------------------------------------
namespace {

// Guards both tables below. It is not recursive, so code holding it must not call another method
// that takes it.
std::mutex RegistryLock;

struct TFileFormat {
  String Extension;  // lower case, no dot
  String Description;
  TGraphicClass Class;
};

std::vector<TFileFormat>& Formats() {
  // Built on first use, so registration works even from another file's static initialisers. Order
  // counts: GraphicExtension returns the first match, hence "bmp" for TBitmap and "jpg" for
  // TJPEGImage.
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

// Brings ".JPG", "JPG" and "jpg" to the same key. Only one leading dot is removed.
String NormalExt(const String& E) { return LowerCase(!E.empty() && E[0] == '.' ? E.substr(1) : E); }

// A null class matches every format; otherwise descendants of the class match as well.
bool Matches(const TFileFormat& F, TGraphicClass C) { return !C || F.Class->InheritsFrom(C); }

}  // namespace

std::unique_ptr<TGraphic> TPicture::NewGraphic(TGraphicClass C) {
  std::unique_ptr<TObject> O(C->Create());
  auto* G = dynamic_cast<TGraphic*>(O.get());
  if (!G) throw EInvalidGraphic("Cannot create a graphic of class " + C->Name);
  // Until the cast has succeeded, O owns the object and frees it if the throw above is taken.
  // Ownership then passes to the returned pointer.
  O.release();
  return std::unique_ptr<TGraphic>(G);
}

// Ignores case and searches the clipboard table too, so a class registered only for the clipboard
// can still be read from form data.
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

// Needs the exact class, not a descendant. Returns its earliest remaining registration, or 0 if
// there is none.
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
  // An extension has one entry, so the newest registration wins: ".PNG" replaces the built-in
  // "png". The new entry goes to the end of the list.
  std::erase_if(Formats(), [&](const TFileFormat& F) { return F.Extension == E; });
  Formats().push_back({E, Description, GraphicClass});
}

// Removes every entry of exactly this class, so TBitmap loses both "bmp" and "png"; descendants
// stay registered.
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
  // Must run before the lock is taken, since GraphicFileMask takes the same one. For TGIFImage the
  // result is "All (*.gif)|*.gif|GIF Image (*.gif)|*.gif".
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

// Takes ownership of G, which must not be the graphic already held, because that one is deleted
// here. The new pointer is stored before the deletion, so FGraphic does not point at a dead object
// meanwhile.
void TPicture::SetGraphicObject(TGraphic* G) {
  TGraphic* Old = FGraphic;
  FGraphic = G;
  delete Old;
  // Replaces any handler G had. Capturing this is sound because the picture deletes the graphic in
  // its destructor.
  if (G) G->OnChange = TNotifyEvent([this](TObject* S) { Changed(S); });
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  if (Value == FGraphic) return;
  if (!Value) {
    SetGraphicObject(nullptr);
    return;
  }
  // Copies Value into a new object of the same class, so the caller keeps its own. If Assign
  // throws, New frees the copy and the picture keeps its old image.
  std::unique_ptr<TObject> New(Value->ClassType()->Create());
  auto* G = dynamic_cast<TGraphic*>(New.get());
  if (!G) throw EInvalidGraphic("Cannot create a " + Value->ClassName());
  G->Assign(Value);
  New.release();
  SetGraphicObject(G);
}

void TPicture::ForceType(TGraphicClass C) {
  // A graphic of another class is discarded, not converted: calling Bitmap on a picture holding a
  // JPEG leaves it with a newly created bitmap.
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
  // The extension alone decides here, not the content; LoadFromStream does the opposite.
  TGraphicClass C = GraphicClassOf(Ext);
  if (!C) throw EInvalidGraphic("Unknown picture file extension (." + Ext + ")");
  std::unique_ptr<TGraphic> G(static_cast<TGraphic*>(C->Create()));
  G->LoadFromFile(FileName);
  SetGraphicObject(G.release());
}

void TPicture::SaveToFile(const String& FileName) {
  // Without a graphic no file is created. The graphic writes its own format, whatever the
  // extension says.
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

TGraphicClass TPicture::GraphicClassOfContent(const std::string& Head) {
  // The length is passed explicitly because some signatures contain zero bytes, where a plain C
  // string would end early. Data too short for a signature do not match it.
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
  // Looks at no more than 64 bytes. The lower bound covers a position past the end, which counts
  // as empty data.
  std::string Head(size_t(std::clamp<Int64>(Stream->Size() - Start, 0, 64)), '\0');
  if (!Head.empty()) Stream->ReadBuffer(Head.data(), Int64(Head.size()));
  // Goes back to where the picture begins, not to 0, as the graphic must read its own header and
  // the stream may hold other data in front.
  Stream->SetPosition(Start);
  TGraphicClass C = GraphicClassOfContent(Head);
  if (!C) throw EInvalidGraphic(Head.empty() ? "Picture data are empty" : "Picture data are of an unknown format");
  std::unique_ptr<TGraphic> G = NewGraphic(C);
  G->LoadFromStream(Stream);
  SetGraphicObject(G.release());
}

void TPicture::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save the picture to");
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

void TPicture::RegisterClipboardFormat(Cardinal AFormat, TGraphicClass AGraphicClass) {
  if (!AGraphicClass || !AGraphicClass->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic("Only graphic classes can be registered for pictures");
  std::lock_guard<std::mutex> G(RegistryLock);
  // A clipboard format maps to one class, the last registered, while one class may serve several
  // formats.
  std::erase_if(ClipFormats(), [&](const TClipFormat& F) { return F.Format == AFormat; });
  ClipFormats().push_back({AFormat, AGraphicClass});
}

// Copies the image through SetGraphic, so nothing is shared with the source. A null source, or a
// picture without an image, clears this one; assigning a picture to itself does nothing.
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
  // Copies from the held image, not from the picture. An empty picture has nothing to give and
  // falls through to the base class.
  if (auto* G = dynamic_cast<TGraphic*>(Dest); G && FGraphic)
    G->Assign(FGraphic);
  else
    TPersistent::AssignTo(Dest);
}

}  // namespace vcl
