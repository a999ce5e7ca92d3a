// Free routines of the run-time designer: coordinates and rectangles, unique
// component names, the rubber band, rules and dot grid, and components saved
// and loaded in the text form of component streams.
#pragma once

#include <functional>

#include "Classes.h"
#include "vcl/Controls.h"

namespace kx {
using namespace vcl;

// Answers whether a class named in a design stream may be created. An empty
// check lets every registered component class through.
using TKxDesignClassCheck = std::function<bool(TClass)>;

TPoint DesignClientToParent(const TPoint& Pt, TControl* AControl, TControl* AParent);
Integer DesignMin(Integer A, Integer B);
Integer DesignMax(Integer A, Integer B);
Integer DesignRectWidth(const TRect& R);
Integer DesignRectHeight(const TRect& R);
// Swaps the sides of a rectangle drawn backwards.
TRect DesignValidateRect(const TRect& R);

// True when no component of that name lives in AOwner or any owner above it.
bool DesignNameIsUnique(TComponent* AOwner, const String& AName);
// The class name without its first letter and the first free number from 1.
String DesignUniqueName(TComponent* AOwner, const String& AClassName);

// Draws a rectangle given in screen coordinates with a white pen in XOR mode
// on every top-level window it crosses: drawing it twice restores the pixels.
void DesignPaintRubberbandRect(const TRect& ARect, TPenStyle APenStyle);
// Dotted rules every D pixels (and half-way ones with ASubDivide), counted
// from 0 whatever the rectangle's origin.
void DesignPaintRules(TCanvas* ACanvas, const TRect& ARect, Integer D, bool ASubDivide);
// Dots every D pixels over the back colour.
void DesignPaintGrid(TCanvas* ACanvas, const TRect& ARect, TColor ABackColor, TColor AGridColor, Integer D);

// A reader that creates only the classes a check allows: a refused class
// raises EQuillException naming it, and is never offered to OnError, so an
// error handler that skips property errors cannot skip past it.
class TKxDesignReader : public TReader {
  VCL_DECLARE_CLASS(TKxDesignReader, TReader)
 public:
  TKxDesignReader(TStream* Stream, Integer BufSize, TKxDesignClassCheck Check);
  TClass FindComponentClass(const String& ClassName) override;
  bool Error(const String& Message) override;
  // Every component the stream named, the root first (compare only: one
  // dropped after a failure is not taken off).
  const std::vector<TComponent*>& Named() const { return FNamed; }

 protected:
  void SetName(TComponent* Component, String& Name) override;

 private:
  std::vector<TComponent*> FNamed;
  TKxDesignClassCheck FCheck;
  bool FClassFailed = false;
};

void DesignSaveComponentToStream(TComponent* AComponent, TStream* AStream);
// With AKeepRootName the given root keeps its name instead of taking the
// stream's (which could clash with a sibling of the same owner).
TComponent* DesignLoadComponentFromStream(TComponent* AComponent, TStream* AStream, TReaderError OnError,
                                          TKxDesignClassCheck Check = nullptr, bool AKeepRootName = false);
void DesignSaveComponentToFile(TComponent* AComponent, const String& FileName);
TComponent* DesignLoadComponentFromFile(TComponent* AComponent, const String& FileName, TReaderError OnError,
                                        TKxDesignClassCheck Check = nullptr, bool AKeepRootName = false);

}  // namespace kx
