// Owner-drawn items with simple markup and the routines that read and set
// published properties: the part of KxZEBUtils that needs the control and
// run-time type headers, kept apart so that users of the string and file
// routines do not take those in.
#pragma once

#include "KxZEBUtils.h"
#include "TypInfo.h"
#include "vcl/StdCtrls.h"  // TOwnerDrawState

namespace kx {
using namespace vcl;

// ---------------------------------------------------------------------------
// Owner-drawn items with markup
//
// Tags: <b> <i> <u> <s> and their closing tags switch bold, italic,
// underline and strike-out; <c:Color> sets the text colour (a colour name
// such as clRed, $BBGGRR or #RRGGBB) and </c> goes back to the canvas's;
// &lt; &gt; &amp; and &quot; stand for their characters. An unknown tag is
// left out of the plain text; a '<' without a closing '>' is text.
// ---------------------------------------------------------------------------

// Draws Text at the left of R, vertically centred and clipped to R, on the
// canvas's brush (unless MeasureOnly). Selected items (odSelected in State) use the
// highlight colours; with HideSelColor their markup colours give way to the
// highlight text colour. PlainText receives the text without tags, Width
// the width of the drawn text in pixels.
void ItemHtDrawEx(TCanvas* Canvas, const TRect& R, TOwnerDrawState State, const String& Text, bool HideSelColor,
                  String& PlainText, Integer& Width, bool MeasureOnly);
// Draws, answering the plain text.
String ItemHtDraw(TCanvas* Canvas, const TRect& R, TOwnerDrawState State, const String& Text, bool HideSelColor);
// Measures without drawing, answering the width.
Integer ItemHtWidth(TCanvas* Canvas, const TRect& R, TOwnerDrawState State, const String& Text,
                    bool HideSelColor);
// The text without its tags.
String ItemHtPlain(const String& Text);

// ---------------------------------------------------------------------------
// Published properties
// ---------------------------------------------------------------------------

// Sets the ordinal property PropName to Value on each component that Owner
// owns and that publishes it (the others are left alone).
void SetChildPropOrd(TComponent* Owner, const String& PropName, Integer Value);
// The kind, the text and the ordinal value of a published property of
// Instance. EPropertyError for a property it does not publish; GetPropStr
// also for an object or event property, GetPropOrd for one that is not
// ordinal.
TTypeKind GetPropType(TObject* Instance, const String& PropName);
String GetPropStr(TObject* Instance, const String& PropName);
Integer GetPropOrd(TObject* Instance, const String& PropName);

}  // namespace kx
