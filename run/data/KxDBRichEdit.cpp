/*
 * Registers the field-bound rich edit with its published properties and sets its initial scroll
 * bars. Loading, editing and writing back the field are not done here: they come from the
 * TDBRichEditT template, laid over TKxCustomRichEdit. The registration gives form streaming its
 * property names, accessors and defaults, and the constructor must agree with those defaults. It
 * sets ScrollBars to ssBoth, the same value the registration declares, so a change to one needs
 * the same change to the other.
 */
#include "KxDBRichEdit.h"

#include "KxDBPublished.internal.h"
#include "TypInfo.h"

namespace kx {

// The first group ties property names to members of the class. A default states the value a
// property has when a form does not mention it; it sets nothing itself, so it has to match what
// the constructors leave behind. The names passed to PublishUnsupported have no accessor or member
// of this class behind them, so setting one reaches no code of this class. Their enumeration and
// set types are built here because no C++ type supplies them, and they are static so that they are
// created once and outlive the registration. The last four events are all published as
// TNotifyEvent.
VCL_CLASS_EX(TKxDBRichEdit, TKxCustomRichEdit, &DefaultFactory<TKxDBRichEdit>, {
  Published<TKxDBRichEdit>(Rec)
      .Prop("AutoDisplay", &TKxDBRichEdit::GetAutoDisplay, &TKxDBRichEdit::SetAutoDisplay).Default(true)
      .Prop("BeepOnError", &TKxDBRichEdit::GetBeepOnError, &TKxDBRichEdit::SetBeepOnError).Default(true)
      .Prop("BorderStyle", &TKxDBRichEdit::GetBorderStyle, &TKxDBRichEdit::SetBorderStyle).Default(bsSingle)
      .Prop("DataField", &TKxDBRichEdit::GetDataField, &TKxDBRichEdit::SetDataField)
      .Prop("DataSource", &TKxDBRichEdit::GetDataSource, &TKxDBRichEdit::SetDataSource)
      .Prop("HideScrollBars", &TKxDBRichEdit::GetHideScrollBars, &TKxDBRichEdit::SetHideScrollBars).Default(true)
      .Prop("HideSelection", &TKxDBRichEdit::GetHideSelection, &TKxDBRichEdit::SetHideSelection).Default(true)
      .Prop("MaxLength", &TKxDBRichEdit::GetMaxLength, &TKxDBRichEdit::SetMaxLength).Default(0)
      .Prop("PlainText", &TKxDBRichEdit::GetPlainText, &TKxDBRichEdit::SetPlainText).Default(false)
      .Prop("ReadOnly", &TKxDBRichEdit::GetReadOnly, &TKxDBRichEdit::SetReadOnly).Default(false)
      .Prop("ScrollBars", &TKxDBRichEdit::GetScrollBars, &TKxDBRichEdit::SetScrollBars).Default(ssBoth)
      .Prop("TabStop", &TKxDBRichEdit::GetTabStop, &TKxDBRichEdit::SetTabStop).Default(true)
      .Prop("WantReturns", &TKxDBRichEdit::GetWantReturns, &TKxDBRichEdit::SetWantReturns).Default(true)
      .Prop("WantTabs", &TKxDBRichEdit::GetWantTabs, &TKxDBRichEdit::SetWantTabs).Default(false)
      .Prop("WordWrap", &TKxDBRichEdit::GetWordWrap, &TKxDBRichEdit::SetWordWrap).Default(true)
      .Prop("AutoURLDetect", &TKxDBRichEdit::GetAutoURLDetect, &TKxDBRichEdit::SetAutoURLDetect).Default(true)
      .Prop("UndoLimit", &TKxDBRichEdit::GetUndoLimit, &TKxDBRichEdit::SetUndoLimit).Default(100)
      .Prop("Zoom", &TKxDBRichEdit::GetZoom, &TKxDBRichEdit::SetZoom).Default(100)
      .Prop("OnURLClick", &TKxDBRichEdit::OnURLClick)
      .Prop("OnChange", &TKxDBRichEdit::OnChange)
      .Prop("OnProtectChange", &TKxDBRichEdit::OnProtectChange)
      .Prop("OnResizeRequest", &TKxDBRichEdit::OnResizeRequest)
      .Prop("OnSelectionChange", &TKxDBRichEdit::OnSelectionChange)
      .Prop("Alignment", &TKxDBRichEdit::GetAlignment, &TKxDBRichEdit::SetAlignment).Default(taLeftJustify)
      .Prop("ParentColor", &TKxDBRichEdit::GetParentColor, &TKxDBRichEdit::SetParentColor).Default(false);
  Published<TKxDBRichEdit> P(Rec);
  dbctl::PublishPopupAndDock(P);
  dbctl::PublishImeSettings(Rec, false);
  // What the rich edit of the desktop this was made for adds: objects,
  // typography, the selection bar, streaming modes (zoom, undo depth and
  // links are the library rich edit's own).
  static PTypeInfo LangOptions = NewSetTypeInfo(
      "TKxRichLangOptions",
      NewEnumTypeInfo("TKxRichLangOption", {"rlAutoKeyboard", "rlAutoFont", "rlImeCancelComplete", "rlImeAlwaysSendNotify"}));
  static PTypeInfo StreamFormat = NewEnumTypeInfo("TKxRichStreamFormat", {"sfDefault", "sfRichText", "sfPlainText"});
  static PTypeInfo StreamMode = NewSetTypeInfo(
      "TKxRichStreamModes", NewEnumTypeInfo("TKxRichStreamMode", {"smSelection", "smPlainRtf", "smNoObjects", "smUnicode"}));
  dbctl::PublishUnsupported(Rec, "AdvancedTypography", TypeInfo<bool>(), 0);
  for (const char* B : {"AllowObjects", "AllowInPlace", "AutoAdvancedTypography", "AutoVerbMenu",
                        "SelectionBar", "WordSelection"})
    dbctl::PublishUnsupported(Rec, B, TypeInfo<bool>(), 1);
  dbctl::PublishUnsupported(Rec, "LangOptions", LangOptions, 2);
  dbctl::PublishUnsupported(Rec, "StreamFormat", StreamFormat, 0);
  dbctl::PublishUnsupported(Rec, "StreamMode", StreamMode, 0);
  dbctl::PublishUnsupported(Rec, "Title", String());
  for (const char* E : {"OnProtectChangeEx", "OnSaveClipboard", "OnTextNotFound", "OnCloseFindDialog"})
    dbctl::PublishUnsupported(Rec, E, TypeInfo<TNotifyEvent>());
})

TKxDBRichEdit::TKxDBRichEdit(TComponent* AOwner) : TDBRichEditT<TKxCustomRichEdit>(AOwner) { SetScrollBars(ssBoth); }

}  // namespace kx
