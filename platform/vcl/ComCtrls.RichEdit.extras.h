// Settings a rich edit can take beyond the framework's own class: the zoom
// of its text on the screen, an undo history of many steps and web
// addresses shown as links. The library's rich edit publishes them; a plain
// rich edit has them off (100 %, the edit's single undo step, no links).
#pragma once

#include "vcl/ComCtrls.RichEdit.h"

namespace vcl {

// Percent of the text's size on the screen, from RichEditMinZoom to
// RichEditMaxZoom; other values raise ERichEditError and change nothing.
// Printing and EM_FORMATRANGE are never zoomed.
constexpr Integer RichEditMinZoom = 2, RichEditMaxZoom = 6400;
Integer RichEditZoom(const TCustomRichEdit* E);
void SetRichEditZoom(TCustomRichEdit* E, Integer Percent);

// How many changes Ctrl+Z takes back (typing in one run counts as one,
// formatting counts); 0 keeps none. Below 0 raises ERichEditError. Setting
// a limit drops the oldest steps beyond it. Loading other text (SetText,
// Lines, RTF) starts a new history.
Integer RichEditUndoLimit(const TCustomRichEdit* E);
void SetRichEditUndoLimit(TCustomRichEdit* E, Integer Limit);
bool RichEditCanUndo(const TCustomRichEdit* E);
bool RichEditCanRedo(const TCustomRichEdit* E);
// Take back the last change / do again the last one taken back; false when
// there is none (or the edit is read-only).
bool RichEditUndo(TCustomRichEdit* E);
bool RichEditRedo(TCustomRichEdit* E);

// With detection on, addresses starting "http://", "https://", "ftp://",
// "file://", "mailto:", "news:" or "www." are drawn underlined in the link
// colour (clHotLight) up to the next blank; trailing punctuation is not part
// of them.
bool RichEditDetectUrls(const TCustomRichEdit* E);
void SetRichEditDetectUrls(TCustomRichEdit* E, bool On);
// The address under a client point, or empty (also with detection off).
String RichEditUrlAt(TCustomRichEdit* E, Integer X, Integer Y);

}  // namespace vcl
