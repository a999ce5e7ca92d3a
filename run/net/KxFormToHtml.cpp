/*
 * Turns the controls a form owns into an absolutely positioned HTML page. FormToHtmlStrings walks
 * the form's components once and adds the markup for the control classes it knows to the given
 * list; FormToHtml collects the same lines in a list of its own and saves them. Small helpers
 * build the attribute pieces, and those that come second or later in a tag start with a blank, so
 * the pieces can be joined in any order without running together. No state is kept between calls.
 */
#include "KxFormToHtml.h"

#include "KxRgbToHtml.h"
#include "KxStrToHtml.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxFormToHtml, TKxComponent, &DefaultFactory<TKxFormToHtml>, (void)0)

namespace {

// Left and Width are parameters because a check box or radio button becomes two elements, which
// need other values than the control has; Top and Height are taken as they stand.
String FormHtmlBox(TControl* C, Integer Left, Integer Width) {
  return Format("position:absolute;Left:%d;Top:%d;Height:%d;Width:%d", {Left, C->Top(), C->Height(), Width});
}

// Starts with a semicolon because FormHtmlBox ends without one: the two halves meet as
// "Width:75;font-Size:8". Whoever changes one end must change the other.
String FormHtmlFont(TFont* F) {
  return ";font-Size:" + IntToStr(F->GetSize()) + ";color:#" + RgbToHtml(F->GetColor()) + ";font-weight:" +
         (F->GetStyle().Contains(fsBold) ? "bold;" : "normal;") + "font-family:" + KxHtmlFontFamily(F->GetName());
}

String FormHtmlQuoted(const String& S) { return "\"" + StringToHtml(S) + "\""; }

template <class T>
String FormHtmlStyle(T* C, Integer Left, Integer Width) {
  return "style=\"" + FormHtmlBox(C, Left, Width) + FormHtmlFont(C->GetFont()) + "\"";
}

String FormHtmlTitle(TControl* C) { return " TITLE=" + FormHtmlQuoted(C->GetHint()); }
String FormHtmlTab(TWinControl* C) { return " TABORDER=" + IntToStr(C->GetTabOrder()); }
String FormHtmlName(TComponent* C) { return " NAME=" + FormHtmlQuoted(C->GetName()); }

// Open is the finished SELECT tag, so combo and list boxes share this. An item index of -1
// (nothing chosen) equals no I, and no option is then marked as selected.
template <class T>
void FormHtmlOptions(TStrings* Lines, T* C, const String& Open) {
  Lines->Add(Open);
  for (Integer I = 0; I < C->Items()->Count(); ++I)
    Lines->Add((I == C->GetItemIndex() ? "<OPTION SELECTED>" : "<OPTION>") + StringToHtml(C->Items()->Strings(I)));
  Lines->Add("</SELECT>");
}

}  // namespace

// Appends to Lines without clearing it. A component that is none of the tested classes leaves no
// trace in the page.
void TKxFormToHtml::FormToHtmlStrings(TCustomForm* Form, TStrings* Lines) {
  Lines->Add("<HTML><BODY>");
  for (Integer I = 0; I < Form->ComponentCount(); ++I) {
    // The first cast that fits decides, so a descendant of a tested class is written like its
    // ancestor; a new branch for a descendant has to stand before that ancestor's.
    TComponent* Comp = Form->Components(I);
    if (auto* C = dynamic_cast<TLabel*>(Comp)) {
      Lines->Add("<LABEL " + FormHtmlStyle(C, C->Left(), C->Width()) + FormHtmlTitle(C) + FormHtmlName(C) + ">" +
                 StringToHtml(C->GetText()) + "</LABEL>");
    } else if (auto* C = dynamic_cast<TButton*>(Comp)) {
      Lines->Add("<BUTTON " + FormHtmlStyle(C, C->Left(), C->Width()) + FormHtmlTitle(C) + FormHtmlTab(C) +
                 FormHtmlName(C) + (C->Enabled() ? "" : " DISABLED") + ">" + StringToHtml(C->GetText()) +
                 "</BUTTON>");
    } else if (auto* C = dynamic_cast<TMemo*>(Comp)) {
      Lines->Add("<TEXTAREA " + FormHtmlStyle(C, C->Left(), C->Width()) + FormHtmlTitle(C) +
                 (C->GetReadOnly() ? " ReadOnly" : "") + (C->Enabled() ? "" : " DISABLED") + FormHtmlName(C) +
                 FormHtmlTab(C) + (C->GetWordWrap() ? " WRAP=PHYSICAL" : " WRAP=OFF") + ">" +
                 StringToHtml(C->GetText()) + "</TEXTAREA>");
    } else if (auto* C = dynamic_cast<TCheckBox*>(Comp)) {
      // HTML keeps the box and its caption apart: with Left 20 the box stands at 20, ten wide, and
      // the caption's label at 33.
      Lines->Add("<INPUT " + FormHtmlStyle(C, C->Left(), 10) + FormHtmlTitle(C) + (C->Enabled() ? "" : " DISABLED") +
                 (C->GetChecked() ? " CHECKED" : "") + FormHtmlTab(C) + FormHtmlName(C) + " TYPE=\"CHECKBOX\">");
      Lines->Add("<LABEL " + FormHtmlStyle(C, C->Left() + 13, C->Width()) + FormHtmlTitle(C) + ">" +
                 StringToHtml(C->GetText()) + "</LABEL>");
    } else if (auto* C = dynamic_cast<TRadioButton*>(Comp)) {
      // Browsers let one radio button be chosen among those of the same NAME, so the parent's name
      // is used instead of the button's own; buttons on one parent then exclude each other.
      String Group = C->Parent() ? C->Parent()->GetName() : String();
      Lines->Add("<INPUT " + FormHtmlStyle(C, C->Left(), 10) + FormHtmlTitle(C) + (C->Enabled() ? "" : " DISABLED") +
                 (C->GetChecked() ? " CHECKED" : "") + " NAME=" + FormHtmlQuoted(Group) + FormHtmlTab(C) +
                 " TYPE=\"RADIO\">");
      Lines->Add("<LABEL " + FormHtmlStyle(C, C->Left() + 13, C->Width()) + FormHtmlTitle(C) + ">" +
                 StringToHtml(C->GetText()) + "</LABEL>");
    } else if (auto* C = dynamic_cast<TEdit*>(Comp)) {
      // A maximum length of 0 means no limit in the VCL, so the attribute is left out then.
      Lines->Add("<INPUT TYPE=\"TEXT\" " + FormHtmlStyle(C, C->Left(), C->Width()) + FormHtmlTitle(C) +
                 FormHtmlTab(C) + FormHtmlName(C) + (C->GetReadOnly() ? " ReadOnly" : "") +
                 (C->GetMaxLength() != 0 ? " MAXLENGTH=" + IntToStr(C->GetMaxLength()) : String()) +
                 (C->Enabled() ? "" : " DISABLED") + " Value=" + FormHtmlQuoted(C->GetText()) + ">");
    } else if (auto* C = dynamic_cast<TComboBox*>(Comp)) {
      FormHtmlOptions(Lines, C,
                      "<SELECT " + FormHtmlStyle(C, C->Left(), C->Width()) + FormHtmlTitle(C) + FormHtmlTab(C) +
                          FormHtmlName(C) + (C->Enabled() ? "" : " DISABLED") + ">");
    } else if (auto* C = dynamic_cast<TListBox*>(Comp)) {
      FormHtmlOptions(Lines, C,
                      "<SELECT " + FormHtmlStyle(C, C->Left(), C->Width()) + " MULTIPLE TITLE=" +
                          FormHtmlQuoted(C->GetHint()) + FormHtmlTab(C) + FormHtmlName(C) +
                          (C->Enabled() ? "" : " DISABLED") + ">");
    }
  }
  Lines->Add("</BODY></HTML>");
}

void TKxFormToHtml::FormToHtml(TCustomForm* Form, const String& FileName) {
  TStringList Lines;
  // The page is complete in memory before the file is touched.
  FormToHtmlStrings(Form, &Lines);
  Lines.SaveToFile(FileName);
}

}  // namespace kx
