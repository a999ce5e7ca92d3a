/*
 * Gives scripts the drawing classes, from fonts, pens and brushes to canvases, pictures, bitmaps,
 * metafiles and icons, together with their style and colour constants. Many members bind straight
 * to a C++ method or property. The helpers at the top serve those whose arguments need converting:
 * clipboard blocks and device contexts cross as integers, pixel rows as tokens. A block saved by
 * SaveClip stays in the handle table, where LoadClip finds it by its number. Members that depend
 * on GDI handles or palettes are registered with a reason text in place of a result.
 */
#include "KxInterpreter_Graphics.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "gfx/Graphics.h"

namespace kx::KxInterpreter_Graphics {
using namespace adapt;

namespace {

// Shared by KX_NO_HANDLE and by the palette and handle-releasing members below.
const String NoGdi = "there are no GDI handles on this platform";

// Clipboard data travel as blocks of bytes; scripts get a handle of the
// block from the handle table and give it back to load it.
template <class T>
void SaveClip(Variant&, TKxInterpreterArgs& A) {
  // The object fills these locals first, and the script's three variables are written only after
  // that has succeeded, so a failed save leaves them alone.
  Cardinal Format = 0;
  std::string Data;
  Self<T>(A)->SaveToClipboardFormat(Format, Data);
  A.Values[0] = Integer(Format);
  // The bytes are moved into the table, not copied, and Data must not be used after this. The
  // number that comes back is what the script later passes as the second argument of
  // LoadFromClipboardFormat.
  A.Values[1] = Handles().Add(std::move(Data));
  A.Values[2] = 0;  // no palettes here
}
template <class T>
void LoadClip(Variant&, TKxInterpreterArgs& A) {
  T* Self_ = Self<T>(A);
  Cardinal Format = ToCardinal(A.Values[0]);
  // The script's second argument is the table's number for the block. Nothing here takes the block
  // out of the table, so loading does not use it up. The third argument, the palette, is accepted
  // but not read.
  const std::string& Data = Handles().Get(Arg<Integer>(A, 1));
  Self_->LoadFromClipboardFormat(Format, Data);
}

// T names the class that Self looks for and on which the method is called, so each class below
// that registers its own stream members instantiates the pair anew.
template <class T>
void StreamIn(Variant&, TKxInterpreterArgs& A) {
  Self<T>(A)->LoadFromStream(Arg<TStream*>(A, 0));
}
template <class T>
void StreamOut(Variant&, TKxInterpreterArgs& A) {
  Self<T>(A)->SaveToStream(Arg<TStream*>(A, 0));
}

// A bitmap resource replaces the image: the bitmap is emptied first, so a
// missing resource leaves it empty.
void ResourceName(Variant&, TKxInterpreterArgs& A) {
  TBitmap* B = Self<TBitmap>(A);
  // Both arguments are converted before the bitmap is emptied, so an argument of the wrong type
  // raises an error while the old image is still there.
  HINST Instance = HINST(ToCardinal(A.Values[0]));
  String Name = Arg<String>(A, 1);
  B->Assign(nullptr);
  B->LoadFromResourceName(Instance, Name);
}
void ResourceID(Variant&, TKxInterpreterArgs& A) {
  TBitmap* B = Self<TBitmap>(A);
  HINST Instance = HINST(ToCardinal(A.Values[0]));
  Integer ID = Arg<Integer>(A, 1);
  // The same order as in ResourceName: convert, empty, load.
  B->Assign(nullptr);
  B->LoadFromResourceID(Instance, ID);
}

// A row of pixels as an opaque token: the same row of the same bitmap gives
// the same token, and no address reaches the script.
void ScanLine(Variant& V, TKxInterpreterArgs& A) {
  // The row is fetched before the token table is touched, so an index the bitmap rejects leaves no
  // entry behind.
  void* Row = Self<TBitmap>(A)->ScanLine(Arg<Integer>(A, 0));
  static std::mutex Lock;
  // One table serves every bitmap, keyed by row address, which is why the lock is needed. It is
  // allocated once and never deleted.
  static std::map<const void*, uintptr_t>* Tokens = new std::map<const void*, uintptr_t>;
  std::lock_guard<std::mutex> G(Lock);
  // The size is taken before the insertion, so new rows get 0x10000, 0x10010, 0x10020 and so on,
  // while a row already present keeps its first token. Tokens stay distinct only because entries
  // are never removed: after an erase the size would repeat and two rows could share a number.
  auto It = Tokens->try_emplace(Row, uintptr_t(0x10000 + Tokens->size() * 16)).first;
  // The token has the type of a pointer but is merely a number in that form; it must never be
  // dereferenced.
  V = P2V(reinterpret_cast<const void*>(It->second));
}

// The canvas's device context is a numbered handle that the platform
// checks when it is given back.
void CanvasHandle(Variant& V, TKxInterpreterArgs& A) {
  V = Integer(reinterpret_cast<uintptr_t>(Self<TCanvas>(A)->GetHandle()));
}
void SetCanvasHandle(const Variant& V, TKxInterpreterArgs& A) {
  // ToCardinal yields an unsigned value, so widening it to uintptr_t fills the upper bits with
  // zeros and not with copies of a sign bit.
  Self<TCanvas>(A)->SetHandle(reinterpret_cast<HDC>(uintptr_t(ToCardinal(V))));
}


// Registers the read and the write together, so a script gets the same reason either way. The
// macro expands to two statements and uses a local named R, so it fits only in a plain sequence of
// statements inside a registration function.
#define KX_NO_HANDLE(Text_)                 \
  R.Get("Handle", KX_NOPE(Text_, NoGdi)); \
  R.Set("Handle", KX_NOPE_SET(Text_, NoGdi))

// Members every format shares: the clipboard and streams.
template <class T>
void ClipboardMembers(TUnitReg& R) {
  // SaveClip answers through all three of its arguments, so each must be registered as by
  // reference; otherwise the format, handle and palette would not reach the script's variables.
  // Loading only takes values in and needs no such marks. The members go to the class named last,
  // so this must be called after its R.Class.
  const Word B = varByRef;
  R.Get("LoadFromClipboardFormat", &LoadClip<T>, 3);
  R.Get("SaveToClipboardFormat", &SaveClip<T>, 3, {B, B, B});
}

// The position of a name in its Enum call is the value scripts pass, so the order must be that of
// the C++ enumeration and a new name may not be put in the middle.
void Constants(TUnitReg& R) {
  R.Enum({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  R.Enum({"fpDefault", "fpVariable", "fpFixed"});
  R.Enum({"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
  R.Enum({"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
          "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
          "pmNotMask", "pmXor", "pmNotXor"});
  R.Enum({"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal",
          "bsCross", "bsDiagCross"});
  R.Enum({"fsSurface", "fsBorder"});
  R.Enum({"fmAlternate", "fmWinding"});
  R.Enum({"csHandleValid", "csFontValid", "csPenValid", "csBrushValid"});
  R.Enum({"psStarting", "psRunning", "psEnding"});
  // HandleType below relies on this order: it reports Byte(0), which is bmDIB.
  R.Enum({"bmDIB", "bmDDB"});
  R.Enum({"pfDevice", "pf1bit", "pf4bit", "pf8bit", "pf15bit", "pf16bit", "pf24bit", "pf32bit",
          "pfCustom"});
  R.Enum({"tmAuto", "tmFixed"});

  // The position in this array is the system colour's number. The nullptr keeps place 25 empty, so
  // that clHotLight lands on 26; removing it would shift every name after it by one.
  const char* System[] = {
      "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow",
      "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
      "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace",
      "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight",
      "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk", nullptr, "clHotLight",
      "clGradientActiveCaption", "clGradientInactiveCaption", "clMenuHighlight", "clMenuBar"};
  // The number is added to 0xFF000000, which sets the top bit, so as Integers these constants are
  // negative. clBtnFace at place 15 becomes 0xFF00000F, or -16777201. The empty place is skipped
  // but still counted.
  for (Integer I = 0; I < Integer(std::size(System)); ++I)
    if (System[I]) R.Const(System[I], Integer(0xFF000000u + Cardinal(I)));
  // Red is in the lowest byte and blue in the third: clRed is 255 and clBlue is 16711680. clLtGray
  // and clDkGray repeat the values of clSilver and clGray. clNone and clDefault lie above the 24
  // bits of a colour, so no mix of red, green and blue can equal them.
  const std::pair<const char*, Cardinal> Fixed[] = {
      {"clBlack", 0x000000},   {"clMaroon", 0x000080},  {"clGreen", 0x008000},
      {"clOlive", 0x008080},   {"clNavy", 0x800000},    {"clPurple", 0x800080},
      {"clTeal", 0x808000},    {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},
      {"clRed", 0x0000FF},     {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
      {"clLtGray", 0xC0C0C0},  {"clDkGray", 0x808080},  {"clWhite", 0xFFFFFF},
      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},
      {"clMedGray", 0xA4A0A0}, {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000}};
  for (const auto& C : Fixed) R.Const(C.first, Integer(C.second));
}

}  // namespace

// The constants need no class and go first. After that each R.Class opens a block, and the members
// that follow belong to it until the next one.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "Graphics");
  Constants(R);

  R.Class<TFont>();
  R.Get("Create", &New<TFont>);
  R.Get("Assign", &Assign<TFont>, 1);
  KX_NO_HANDLE("TFont.Handle");
  R.FieldProp<&TFont::PixelsPerInch>("PixelsPerInch");
  R.Prop<&TFont::GetCharset, &TFont::SetCharset>("Charset");
  R.Prop<&TFont::GetColor, &TFont::SetColor>("Color");
  R.Prop<&TFont::GetHeight, &TFont::SetHeight>("Height");
  R.Prop<&TFont::GetName, &TFont::SetName>("Name");
  R.Prop<&TFont::GetPitch, &TFont::SetPitch>("Pitch");
  R.Prop<&TFont::GetSize, &TFont::SetSize>("Size");
  R.Prop<&TFont::GetStyle, &TFont::SetStyle>("Style");

  R.Class<TPen>();
  R.Get("Create", &New<TPen>);
  R.Get("Assign", &Assign<TPen>, 1);
  KX_NO_HANDLE("TPen.Handle");
  R.Prop<&TPen::GetColor, &TPen::SetColor>("Color");
  R.Prop<&TPen::GetMode, &TPen::SetMode>("Mode");
  R.Prop<&TPen::GetStyle, &TPen::SetStyle>("Style");
  R.Prop<&TPen::GetWidth, &TPen::SetWidth>("Width");

  R.Class<TBrush>();
  R.Get("Create", &New<TBrush>);
  R.Get("Assign", &Assign<TBrush>, 1);
  R.Prop<&TBrush::GetBitmap, &TBrush::SetBitmap>("Bitmap");
  KX_NO_HANDLE("TBrush.Handle");
  R.Prop<&TBrush::GetColor, &TBrush::SetColor>("Color");
  R.Prop<&TBrush::GetStyle, &TBrush::SetStyle>("Style");

  R.Class<TCanvas>();
  R.Get("Create", &New<TCanvas>);
  R.Method<&TCanvas::Arc>("Arc");
  R.Method<&TCanvas::Chord>("Chord");
  R.Method<&TCanvas::Pie>("Pie");
  using Box = void (TCanvas::*)(Integer, Integer, Integer, Integer);
  // Ellipse and Rectangle have more than one overload, and a template argument must name a single
  // function, so the cast picks the one with four integers.
  R.Method<static_cast<Box>(&TCanvas::Ellipse)>("Ellipse");
  R.Method<static_cast<Box>(&TCanvas::Rectangle)>("Rectangle");
  R.Method<&TCanvas::RoundRect>("RoundRect");
  R.Method<&TCanvas::LineTo>("LineTo");
  R.Method<&TCanvas::MoveTo>("MoveTo");
  R.Method<&TCanvas::FloodFill>("FloodFill");
  R.Method<&TCanvas::BrushCopy>("BrushCopy");
  R.Method<&TCanvas::CopyRect>("CopyRect");
  R.Method<&TCanvas::DrawFocusRect>("DrawFocusRect");
  R.Method<&TCanvas::FillRect>("FillRect");
  R.Method<&TCanvas::FrameRect>("FrameRect");
  R.Method<&TCanvas::StretchDraw>("StretchDraw");
  // The cast again selects an overload, here the one with a rectangle, a position and a text; Draw
  // below needs the same for its position and graphic.
  R.Method<static_cast<void (TCanvas::*)(const TRect&, Integer, Integer, const String&)>(
      &TCanvas::TextRect)>("TextRect");
  R.Method<static_cast<void (TCanvas::*)(Integer, Integer, TGraphic*)>(&TCanvas::Draw)>("Draw");
  R.Method<&TCanvas::TextOut>("TextOut");
  R.Method<&TCanvas::TextHeight>("TextHeight");
  R.Method<&TCanvas::TextWidth>("TextWidth");
  R.Method<&TCanvas::Lock>("Lock");
  R.Method<&TCanvas::Unlock>("Unlock");
  R.Method<&TCanvas::Refresh>("Refresh");
  R.Method<&TCanvas::TryLock>("TryLock");
  R.Get("Polygon", KX_NOT_DONE("TCanvas.Polygon"), 1);
  R.Get("Polyline", KX_NOT_DONE("TCanvas.Polyline"), 1);
  R.Get("TextExtent", KX_NOT_DONE("TCanvas.TextExtent"), 1);
  R.ReadOnly<&TCanvas::GetClipRect>("ClipRect");
  R.ReadOnly<&TCanvas::LockCount>("LockCount");
  // Registered through helpers because the device context must be turned into an integer and back.
  R.Get("Handle", &CanvasHandle);
  R.Set("Handle", &SetCanvasHandle);
  R.Prop<&TCanvas::GetPenPos, &TCanvas::SetPenPos>("PenPos");
  R.Prop<&TCanvas::GetBrush, &TCanvas::SetBrush>("Brush");
  R.Prop<&TCanvas::GetFont, &TCanvas::SetFont>("Font");
  R.Prop<&TCanvas::GetPen, &TCanvas::SetPen>("Pen");
  R.Prop<&TCanvas::GetCopyMode, &TCanvas::SetCopyMode>("CopyMode");

  // No Create is registered for this class: scripts create a metafile, bitmap or icon, each of
  // which registers its own.
  R.Class<TGraphic>();
  R.Method<&TGraphic::LoadFromFile>("LoadFromFile");
  R.Method<&TGraphic::SaveToFile>("SaveToFile");
  R.Get("LoadFromStream", &StreamIn<TGraphic>, 1);
  R.Get("SaveToStream", &StreamOut<TGraphic>, 1);
  ClipboardMembers<TGraphic>(R);
  R.ReadOnly<&TGraphic::Empty>("Empty");
  R.Prop<&TGraphic::GetHeight, &TGraphic::SetHeight>("Height");
  R.Prop<&TGraphic::GetWidth, &TGraphic::SetWidth>("Width");
  R.Prop<&TGraphic::Modified, &TGraphic::SetModified>("Modified");
  R.Get("Palette", KX_NOPE("TGraphic.Palette", NoGdi));
  R.Set("Palette", KX_NOPE_SET("TGraphic.Palette", NoGdi));
  R.Get("PaletteModified", KX_NOPE("TGraphic.PaletteModified", NoGdi));
  R.Set("PaletteModified", KX_NOPE_SET("TGraphic.PaletteModified", NoGdi));
  R.Prop<&TGraphic::GetTransparent, &TGraphic::SetTransparent>("Transparent");

  R.Class<TPicture>();
  R.Get("Create", &New<TPicture>);
  R.Method<&TPicture::LoadFromFile>("LoadFromFile");
  R.Method<&TPicture::SaveToFile>("SaveToFile");
  ClipboardMembers<TPicture>(R);
  // The question goes to the class, so no Self is taken and the answer does not depend on what a
  // picture holds.
  R.Get("SupportsClipboardFormat",
        KX_GET(V = TPicture::SupportsClipboardFormat(ToCardinal(A.Values[0]))), 1);
  R.Get("Assign", &Assign<TPicture>, 1);
  R.Get("Bitmap", &Read<&TPicture::Bitmap>);
  // Bitmap, Icon and Metafile all write through SetGraphic, and ToObj asks for the matching class.
  // Each write therefore replaces the picture's one graphic, whatever its kind: setting Icon on a
  // picture that holds a bitmap leaves it holding an icon.
  R.Set("Bitmap", KX_SET(Self<TPicture>(A)->SetGraphic(ToObj<TBitmap>(V))));
  R.Get("Graphic", &Read<&TPicture::GetGraphic>);
  R.Set("Graphic", &Write<&TPicture::SetGraphic>);
  R.Get("Icon", &Read<&TPicture::Icon>);
  R.Set("Icon", KX_SET(Self<TPicture>(A)->SetGraphic(ToObj<TIcon>(V))));
  R.Get("Metafile", &Read<&TPicture::Metafile>);
  R.Set("Metafile", KX_SET(Self<TPicture>(A)->SetGraphic(ToObj<TMetafile>(V))));
  R.ReadOnly<&TPicture::Height>("Height");
  R.ReadOnly<&TPicture::Width>("Width");
  // Pictures here have no adapter interface: the read is nil.
  R.Get("PictureAdapter",
        KX_GET((void)Self<TPicture>(A); V = Variant(static_cast<IInterface*>(nullptr))));
  R.Set("PictureAdapter", KX_NOT_DONE_SET("TPicture.PictureAdapter"));

  R.Class<TMetafile>();
  R.Get("Create", &New<TMetafile>);
  R.Method<&TMetafile::Clear>("Clear");
  R.Get("LoadFromStream", &StreamIn<TMetafile>, 1);
  R.Method<&TMetafile::SaveToFile>("SaveToFile");
  R.Get("SaveToStream", &StreamOut<TMetafile>, 1);
  ClipboardMembers<TMetafile>(R);
  R.Get("Assign", &Assign<TMetafile>, 1);
  R.Get("ReleaseHandle", KX_NOPE("TMetafile.ReleaseHandle", NoGdi));
  // The platform's metafiles record no author or description.
  R.Get("CreatedBy", KX_GET((void)Self<TMetafile>(A); V = String()));
  // Self is evaluated for its check alone, as the result does not depend on the metafile.
  R.Get("Description", KX_GET((void)Self<TMetafile>(A); V = String()));
  R.FieldProp<&TMetafile::Enhanced>("Enhanced");
  KX_NO_HANDLE("TMetafile.Handle");
  R.Prop<&TMetafile::GetMMWidth, &TMetafile::SetMMWidth>("MMWidth");
  R.Prop<&TMetafile::GetMMHeight, &TMetafile::SetMMHeight>("MMHeight");
  KX_NOPE_PROP(R, "Inch", "TMetafile.Inch", "metafiles here are in pixels");

  R.Class<TBitmap>();
  R.Get("Create", &New<TBitmap>);
  R.Get("Assign", &Assign<TBitmap>, 1);
  R.Method<&TBitmap::Dormant>("Dormant");
  R.Method<&TBitmap::FreeImage>("FreeImage");
  R.Get("LoadFromClipboardFormat", &LoadClip<TBitmap>, 3);
  R.Get("LoadFromStream", &StreamIn<TBitmap>, 1);
  R.Get("LoadFromResourceName", &ResourceName, 2);
  R.Get("LoadFromResourceID", &ResourceID, 2);
  R.Method<&TBitmap::Mask>("Mask");
  R.Get("ReleaseHandle", KX_NOPE("TBitmap.ReleaseHandle", NoGdi));
  R.Get("ReleaseMaskHandle", KX_NOPE("TBitmap.ReleaseMaskHandle", NoGdi));
  R.Get("ReleasePalette", KX_NOPE("TBitmap.ReleasePalette", NoGdi));
  // The same shape as in ClipboardMembers, written out: three arguments, all by reference, because
  // SaveClip fills each of them.
  R.Get("SaveToClipboardFormat", &SaveClip<TBitmap>, 3, {varByRef, varByRef, varByRef});
  R.Get("SaveToStream", &StreamOut<TBitmap>, 1);
  R.Get("Canvas", &Read<&TBitmap::Canvas>);
  R.Get("MaskHandle", KX_NOPE("TBitmap.MaskHandle", NoGdi));
  KX_NO_HANDLE("TBitmap.Handle");
  // Every bitmap here is device-independent.
  R.Get("HandleType", KX_GET((void)Self<TBitmap>(A); V = Byte(0)));
  // Writing 0, which is bmDIB, is accepted and changes nothing, so a script may store back what it
  // read. Another value, such as 1 for bmDDB, is answered with the reason.
  R.Set("HandleType", KX_SET((void)Self<TBitmap>(A);
                             if (V.AsInteger() != 0) Unavailable("TBitmap.HandleType", "every bitmap here is device-independent")));
  R.FieldProp<&TBitmap::IgnorePalette>("IgnorePalette");
  R.Prop<&TBitmap::GetMonochrome, &TBitmap::SetMonochrome>("Monochrome");
  R.Prop<&TBitmap::GetPixelFormat, &TBitmap::SetPixelFormat>("PixelFormat");
  R.Prop<&TBitmap::GetTransparentColor, &TBitmap::SetTransparentColor>("TransparentColor");
  R.Prop<&TBitmap::GetTransparentMode, &TBitmap::SetTransparentMode>("TransparentMode");
  // The single argument is the row's index, and the result is the row's token from the helper
  // above, not an address where pixels can be read.
  R.Get("ScanLine", &ScanLine, 1);

  R.Class<TIcon>();
  R.Get("Create", &New<TIcon>);
  R.Get("Assign", &Assign<TIcon>, 1);
  R.Get("LoadFromStream", &StreamIn<TIcon>, 1);
  R.Get("SaveToStream", &StreamOut<TIcon>, 1);
  R.Get("ReleaseHandle", KX_NOPE("TIcon.ReleaseHandle", NoGdi));
  KX_NO_HANDLE("TIcon.Handle");
}

#undef KX_NO_HANDLE

}  // namespace kx::KxInterpreter_Graphics
