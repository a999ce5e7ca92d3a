/*
 * Turns a text template into a label caption filled from the current record. The field data link
 * reports data, editing, update and activity changes to one handler, UpdateCaption, which rebuilds
 * the caption from the mask through ReplaceFieldTags. Changing the mask or the data source takes
 * the same path. Painting normally uses the finished caption; only a paint copy expands the mask
 * afresh.
 */
#include "KxDBHTLabel.h"

#include "db/DBConsts.h"
#include "KxDBPublished.internal.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxDBHTLabel, TKxCustomHTLabel, &DefaultFactory<TKxDBHTLabel>, {
  Published<TKxDBHTLabel>(Rec)
      .Prop("DataSource", &TKxDBHTLabel::GetDataSource, &TKxDBHTLabel::SetDataSource)
      .Prop("Mask", &TKxDBHTLabel::GetMask, &TKxDBHTLabel::SetMask)
      .Prop("OnHyperLinkClick", &TKxDBHTLabel::OnHyperLinkClick)
      .Prop("AutoSize", &TKxDBHTLabel::GetAutoSize, &TKxDBHTLabel::SetAutoSize).Default(true)
      .Prop("FocusControl", &TKxDBHTLabel::GetFocusControl, &TKxDBHTLabel::SetFocusControl)
      .Prop("Layout", &TKxDBHTLabel::GetLayout, &TKxDBHTLabel::SetLayout).Default(tlTop)
      .Prop("Transparent", &TKxDBHTLabel::GetTransparent, &TKxDBHTLabel::SetTransparent).Default(false);
  Published<TKxDBHTLabel> P(Rec);
  dbctl::PublishPopupAndDock(P);
})

TKxDBHTLabel::TKxDBHTLabel(TComponent* AOwner) : TKxCustomHTLabel(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->SetControl(this);
  // One handler serves all four link events, because each of them can change what the tags stand
  // for and the caption is simply rebuilt whole.
  TNotifyEvent Update = TNotifyEvent::Bind<&TKxDBHTLabel::UpdateCaption>(this);
  FDataLink->OnDataChange = Update;
  FDataLink->OnEditingChange = Update;
  FDataLink->OnUpdateData = Update;
  FDataLink->OnActiveChange = Update;
}

// The link is detached from the control before it is freed. The reset also makes the pointer null
// before the link is deleted, so a Notification arriving meanwhile stops at its null check.
TKxDBHTLabel::~TKxDBHTLabel() {
  FDataLink->SetControl(nullptr);
  FDataLink.reset();
}

void TKxDBHTLabel::SetDataSource(TDataSource* V) {
  FDataLink->SetDataSource(V);
  UpdateCaption();
}

void TKxDBHTLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomHTLabel::Notification(AComponent, Operation);
  // The data source is another component that may be freed first; dropping it here avoids a
  // dangling reference and redraws the caption without data.
  if (Operation == opRemove && FDataLink && AComponent == GetDataSource()) SetDataSource(nullptr);
}

void TKxDBHTLabel::SetMask(const String& V) {
  if (FMask == V) return;
  FMask = V;
  UpdateCaption();
}

void TKxDBHTLabel::SetAutoSize(bool V) {
  if (V == GetAutoSize()) return;
  // Auto-sizing is refused while the link's data source is fixed, as in a control grid, where
  // replicated controls share one size. DatabaseError raises, so the inherited setter is not
  // reached. Turning it off is not restricted.
  if (V && FDataLink->DataSourceFixed()) DatabaseError(SDataSourceFixed);
  TKxCustomHTLabel::SetAutoSize(V);
}

void TKxDBHTLabel::Loaded() {
  TKxCustomHTLabel::Loaded();
  if (ComponentState().Contains(csDesigning)) UpdateCaption();
}

String TKxDBHTLabel::GetLabelText() {
  // A paint copy may be drawn for a record other than the one the caption was built from, so the
  // stored caption cannot be used.
  if (ControlState.Contains(csPaintCopy)) return ReplaceFieldTags(FMask, FDataLink->DataSet());
  return GetText();
}

void TKxDBHTLabel::UpdateCaption(TObject*) { SetCaption(ReplaceFieldTags(FMask, FDataLink->DataSet())); }

namespace {

// Record data is text, never markup: it cannot add formatting or links, and
// "a<b" shows as typed.
String EscapeMarkup(const String& S) {
  String R;
  R.reserve(S.size());
  // Reads S and writes R separately, so the ampersands that start the replacements are not escaped
  // a second time.
  for (char C : S) {
    switch (C) {
      case '<': R += "&lt;"; break;
      case '>': R += "&gt;"; break;
      case '&': R += "&amp;"; break;
      case '"': R += "&quot;"; break;
      default: R += C;
    }
  }
  return R;
}

}  // namespace

// Example: the mask "Name: " followed by a FIELD tag for NAME gives "Name: Ann" when that field
// displays Ann, and "Name: (NAME)" when the dataset is null, closed or has no such field.
String TKxDBHTLabel::ReplaceFieldTags(const String& Text, TDataSet* DataSet) {
  // One pass over the template: what a tag yields is never read as a tag.
  static const String LabelTag = "<FIELDLABEL=", ValueTag = "<FIELD=";
  String Result, Rest = Text;
  for (;;) {
    size_t AtLabel = Rest.find(LabelTag), AtValue = Rest.find(ValueTag);
    if (AtLabel == String::npos && AtValue == String::npos) break;
    // A tag that was not found has position npos, the largest size_t, so it loses this comparison
    // to one that was found. Both missing has already ended the loop.
    const bool IsLabel = AtLabel < AtValue;
    const size_t At = IsLabel ? AtLabel : AtValue;
    Result += Rest.substr(0, At);
    // Drops the text up to and including the tag's equals sign, so each round shortens Rest and
    // the loop must end.
    Rest.erase(0, At + (IsLabel ? LabelTag : ValueTag).size());
    // The field name is what the first pair of quotes holds.
    String FieldName;
    size_t Q1 = Rest.find('"');
    size_t Close = Rest.find('>');
    // A quote counts only if it opens before the tag closes; otherwise it belongs to later text,
    // and the name stays empty, which shows as "()".
    if (Q1 != String::npos && (Close == String::npos || Q1 < Close)) {
      size_t Q2 = Rest.find('"', Q1 + 1);
      if (Q2 != String::npos) FieldName = Rest.substr(Q1 + 1, Q2 - Q1 - 1);
    }
    // A tag that is never closed swallows the rest of the template.
    if (Close == String::npos) Rest.clear();
    else Rest.erase(0, Close + 1);
    // FindField returns null for an unknown name, where FieldByName would raise, so a misspelt
    // field shows as its name in parentheses.
    TField* F = DataSet && DataSet->Active() ? DataSet->FindField(FieldName) : nullptr;
    if (!F) Result += "(" + EscapeMarkup(FieldName) + ")";
    else Result += EscapeMarkup(IsLabel ? F->DisplayLabel() : F->DisplayText());
  }
  // The template's own text is added unescaped, so its markup keeps working; only names and field
  // values are escaped.
  return Result + Rest;
}

}  // namespace kx
