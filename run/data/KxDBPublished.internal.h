// Registration pieces the data-aware controls share: what they all publish
// the same way, and the published settings this platform does not carry out.
#pragma once

#include "TypInfo.h"
#include "vcl/Controls.h"
#include "vcl/Menus.h"

namespace kx {
namespace dbctl {

using namespace vcl;

// A published setting the control keeps without acting on it: each control
// keeps its own value (the default until set), so form files that set it
// load and write it back. Ordinals (booleans, numbers, enumerations, sets,
// characters; the property system checks the type's range), strings, string
// lists (the control's own), component references (cleared when the
// component goes) and events are handled.
TPropInfo* PublishUnsupported(TClassRec* Rec, const char* Name, PTypeInfo Type, Int64 Default = 0);
TPropInfo* PublishUnsupported(TClassRec* Rec, const char* Name, const String& Default);

// Type records of settings no class here declares.
PTypeInfo ImeModeTypeInfo();           // TImeMode, default imDontCare
constexpr Int64 ImeDontCare = 3;
PTypeInfo ClipboardCommandsTypeInfo();  // set of the five commands
constexpr Int64 AllClipboardCommands = 31;

// The type record of an event published under its event type's own name:
// several event types share one signature, and scripts and form files bind
// a handler by the name.
template <class TEventType>
PTypeInfo NamedEvent(const char* Name) {
  return NewMethodTypeInfo(Name, TEventType::Signature());
}

// The popup menu and the docking events of a control.
template <class C>
void PublishPopupAndDock(Published<C>& P) {
  P.Prop("PopupMenu", &C::GetPopupMenu, &C::SetPopupMenu)
      .Prop("OnEndDock", &C::OnEndDock)
      .Prop("OnStartDock", &C::OnStartDock);
}

// Flat (off) and, when asked, ParentFlat (on): the flat look is not drawn
// (kept values, for controls without one).
void PublishFlat(TClassRec* Rec, bool WithParentFlat);

// The flat look of an edit with a button (drawn), and the button's images.
template <class C>
void PublishFlatLook(TClassRec* Rec, bool WithParentFlat) {
  Published<C>(Rec).Prop("Flat", &C::GetFlat, &C::SetFlat).Default(false).Stored(&C::IsFlatStored);
  if (WithParentFlat) Published<C>(Rec).Prop("ParentFlat", &C::GetParentFlat, &C::SetParentFlat).Default(true);
}
template <class C>
void PublishButtonImages(TClassRec* Rec, bool WithNumGlyphs) {
  Published<C>(Rec)
      .Prop("ImageIndex", &C::GetImageIndex, &C::SetImageIndex).Default(-1)
      .Prop("Images", &C::GetImages, &C::SetImages);
  if (WithNumGlyphs) Published<C>(Rec).Prop("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs).Default(1);
}

// The input-method settings and the OEM conversion of an edit.
void PublishImeSettings(TClassRec* Rec, bool WithOEMConvert);

}  // namespace dbctl
}  // namespace kx
