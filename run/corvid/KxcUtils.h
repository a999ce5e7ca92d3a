// The family's free routines: styled text, boxes and bevels, bitmap output,
// images of windows, fonts and colours (drawing on a raw device context),
// and the non-drawing helpers: the calculator, transliteration, component
// text streaming, conversions, lookups and system queries.
#pragma once

#include "KxSysUtils.h"
#include "KxcTypes.h"
#include "Variants.h"

namespace kx {

class TKxcIllumination;
class TKxcCustomGradient;
class TKxcGradient;
class TKxcCustomLabelColors;

// ---------------------------------------------------------------------------
// Text output
// ---------------------------------------------------------------------------
// Text in R with a simple 3D effect in the system button highlight and
// shadow colours. Format holds DrawText flags; 0 means one vertically centred
// line. Nothing without a font.
void DrawTextInRect(HDC DC, TRect R, const String& Text, TcrvTextStyle Style, TFont* Font,
                    Cardinal Format);
void DrawTextInRectWithAlign(HDC DC, const TRect& R, const String& Text, TcrvHorAlign HAlign,
                             TcrvVertAlign VAlign, TcrvTextStyle Style, TFont* Font,
                             Cardinal Format);
// The family's styled text: effect passes, an optional outline and the face,
// each clipped to R. Nothing without a font.
void ExtTextOutExt(HDC DC, Integer X, Integer Y, const TRect& R, const String& Text,
                   TcrvTextStyle Style, bool Delineated, bool FaceOnly, TColor FontColor,
                   TColor DelineateColor, TColor HighlightColor, TColor ShadowColor,
                   TKxcIllumination* Illumination, TKxcCustomGradient* Gradient, TFont* Font);
// Aligned text in R; ftaBroadwise justifies every line but the last.
void DrawTextExtAligned(TCanvas* Canvas, const String& Text, const TRect& R,
                        TcrvAlignment Alignment, bool WordWrap);

// ---------------------------------------------------------------------------
// Boxes and bevels
// ---------------------------------------------------------------------------
// A frame of Style; R shrinks to the interior.
void DrawBox(HDC DC, TRect& R, TcrvBoxStyle Style, TColor BackgroundColor, bool Transparent);
// The outer bevel, the inner one inside it and (unless Transparent) the
// interior filled; returns the interior.
TRect DrawBoxEx(HDC DC, const TRect& R, TcrvSides Sides, TBevelCut Inner, TBevelCut Outer,
                bool Bold, TColor BackgroundColor, bool Transparent);
void GradientBox(HDC DC, const TRect& R, TKxcGradient* Gradient, TPenStyle PenStyle,
                 Integer PenWidth);

// ---------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------
// Source into R of DC at offset (X, Y), stretched, tiled, transparent or in
// a disabled look. R may be changed. Nothing for an empty source.
void CreateBitmapExt(HDC DC, TBitmap* Source, TRect& R, Integer X, Integer Y,
                     TcrvWallpaperOption Wallpaper, TcrvDrawState DrawState, bool Transparent,
                     TColor TransparentColor, TColor DisabledMaskColor);
void DrawBitmapExt(HDC DC, TBitmap* Source, const TRect& R, Integer X, Integer Y,
                   TcrvWallpaperOption Wallpaper, TcrvDrawState DrawState, bool Transparent,
                   TColor TransparentColor, TColor DisabledMaskColor);
// ChangeBitmapColor(Bitmap, FromColor, ToColor) is the foundation's (KxSysUtils.h).
TColor GetTransparentColor(TBitmap* Bitmap, TcrvAutoTransparentColor Mode);
bool IsItAFilledBitmap(TBitmap* Bitmap);

// ---------------------------------------------------------------------------
// Images of windows
// ---------------------------------------------------------------------------
// What lies behind Control inside R (parent coordinates): the parent's own
// painting and the graphic siblings below Control, with R's top-left at the
// DC's origin.
void GetParentImageRect(TControl* Control, const TRect& R, HDC DC);
void GetWindowImageFrom(TWinControl* Control, Integer X, Integer Y, bool DrawSelf,
                        bool DrawChildWindows, HDC DC);
void GetWindowImage(TWinControl* Control, bool DrawSelf, bool DrawChildWindows, HDC DC);

// ---------------------------------------------------------------------------
// Fonts and colours
// ---------------------------------------------------------------------------
// A new font turned by Escapement tenths of a degree; the caller frees it.
TFont* CreateRotatedFont(TFont* Font, Integer Escapement);
void CalcShadowAndHighlightColors(TColor BaseColor, TKxcCustomLabelColors* Colors);
TColor IncColor(TColor Color, Byte Amount);
TColor DecColor(TColor Color, Byte Amount);

// ---------------------------------------------------------------------------
// Calculator and transliteration
// ---------------------------------------------------------------------------
// Evaluates +, -, *, / with brackets, unary minus and decimal numbers ("."
// or "," as separator). Raises Exception for empty text, a missing or
// unmatched bracket, division by zero, two signs in a row, and any character
// that is not part of the language.
Single CalcMathString(const String& Expression);
// Cyrillic to Latin or back, on UTF-8 text.
String Transliterate(const String& Text, bool CyrillicToLatin);

// ---------------------------------------------------------------------------
// Component text streaming
// ---------------------------------------------------------------------------
String ComponentToString(TComponent* Component);
// Reads the text form into the existing Component. The text must describe
// Component's class (or an ancestor); classes of subcomponents must be
// registered; only published properties are set.
void StringToComponent(TComponent* Component, const String& Text);
void SaveComponentToTextFile(TComponent* Component, const String& FileName);
void LoadComponentFromTextFile(TComponent* Component, const String& FileName);

// ---------------------------------------------------------------------------
// Conversions and strings
// ---------------------------------------------------------------------------
Integer InchesToPixels(HDC DC, Single Value, bool Horizontal);
Integer CentimetersToPixels(HDC DC, Single Value, bool Horizontal);
inline Integer RectW(const TRect& R) { return R.Right - R.Left; }
inline Integer RectH(const TRect& R) { return R.Bottom - R.Top; }
inline bool IsEven(Integer N) { return N % 2 == 0; }
void SwapInt(Integer& A, Integer& B);
String Spaces(Integer N);
String DupChar(Char C, Integer N);
String DupStr(const String& S, Integer N);
String ExpandString(const String& S, Integer Length);
const char* StrPosExt(const char* Str1, const char* Str2, Cardinal Str1Len);
Variant IIF(bool Condition, const Variant& A, const Variant& B);
String IIF(bool Condition, const String& A, const String& B);
inline String IIF(bool Condition, const char* A, const char* B) { return Condition ? A : B; }

// ---------------------------------------------------------------------------
// Windows, forms and controls
// ---------------------------------------------------------------------------
TCustomForm* GetParentForm(TControl* Control);
void BringParentWindowToTop(TControl* Control);
HWND FindMainWindow(const String& WindowClass, const String& Title);
TControl* FindControlAtPt(TWinControl* Parent, const TPoint& Point, TClass ControlClass);

// ---------------------------------------------------------------------------
// System and program
// ---------------------------------------------------------------------------
void Msg(const String& Text);
// Types Text (UTF-8) into this application with key presses (shift where a
// character needs it); characters without a key come as an input method
// sends them. Raises, before typing anything, for text that is not UTF-8
// and for a control character no key types.
void TypeStringOnKeyboard(const String& Text);
// Plays the wave resource Name; false when there is no such resource.
bool PlayWaveResource(const String& Name);
String UserName();
String ComputerName();
String CreateIniFileName();
bool IsSmallFonts();
Integer SystemColorDepth();
TcrvFileType GetFileType(const String& FileName);

// The sound output behind PlayWaveResource: by default it records the call
// and answers true (there is no sound device here). Returns the old player.
using TKxcWavePlayer = bool (*)(const void* Data, size_t Size);
TKxcWavePlayer SetWavePlayer(TKxcWavePlayer Player);
// The resource PlayWaveResource played last, and how many calls played.
struct TKxcSoundRecord {
  String LastName;
  size_t LastSize = 0;
  Integer Calls = 0;
};
const TKxcSoundRecord& SoundRecord();

}  // namespace kx
