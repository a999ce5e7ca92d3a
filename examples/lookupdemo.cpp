// Lookup controls demo: an order form whose category is chosen from a
// category tree. It opens the lookup combo, types into its search, chooses
// with Enter, and renders the form and the open list to lookupdemo.png and
// lookupdemo-list.png (in the folder given as the argument).
#include <cstdio>

#include "KxDBLookup.h"
#include "KxDBLookupTreeView.h"
#include "KxDBTreeView.h"
#include "KxMemoryDataset.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

int main(int argc, char** argv) {
  String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Order");
  Form->SetBounds(40, 40, 520, 340);

  auto* Cats = new TKxMemoryData(Form);
  Cats->FieldDefs()->Add("ID", ftInteger);
  Cats->FieldDefs()->Add("Parent", ftInteger);
  Cats->FieldDefs()->Add("Name", ftString, 30);
  Cats->Open();
  // Each row names its parent by ID, and 0 marks a top-level category. Spades (7), for example,
  // lies under Tools (6), which lies under Garden (4).
  const struct {
    int Id, Parent;
    const char* Name;
  } Rows[] = {{1, 0, "Hardware"}, {2, 1, "Screws"}, {3, 1, "Nails"},  {4, 0, "Garden"},
              {5, 4, "Seeds"},    {6, 4, "Tools"},  {7, 6, "Spades"}, {8, 0, "Paint"}};
  for (const auto& R : Rows) {
    // A top-level row stores null rather than 0 in Parent, so no row refers to an ID that does not
    // exist.
    if (R.Parent) Cats->AppendRecord({R.Id, R.Parent, R.Name});
    else Cats->AppendRecord({R.Id, nullptr, R.Name});
  }
  auto* CatSrc = new TDataSource(Form);
  CatSrc->SetDataSet(Cats);

  auto* Orders = new TKxMemoryData(Form);
  Orders->FieldDefs()->Add("ID", ftInteger);
  Orders->FieldDefs()->Add("Cat", ftInteger);
  Orders->Open();
  // The single order starts with category 3, Nails.
  Orders->AppendRecord({1, 3});
  auto* OrderSrc = new TDataSource(Form);
  OrderSrc->SetDataSet(Orders);

  auto* Lbl = new TLabel(Form);
  Lbl->SetParent(Form);
  Lbl->SetBounds(10, 12, 80, 16);
  Lbl->SetCaption("Category:");
  auto* Combo = new TKxDBLookupCombo(Form);
  Combo->SetParent(Form);
  Combo->SetBounds(90, 10, 180, 21);
  // Two datasets meet here: the chosen ID is written to Cat in the orders, while the list and the
  // names shown come from the categories.
  Combo->SetDataSource(OrderSrc);
  Combo->SetDataField("Cat");
  Combo->SetLookupSource(CatSrc);
  Combo->SetLookupField("ID");
  Combo->SetLookupDisplay("Name");
  Combo->SetDisplayEmpty("(none)");

  auto* Tree = new TKxDBLookupTreeView(Form);
  Tree->SetParent(Form);
  Tree->SetBounds(290, 10, 200, 280);
  // ID and Parent give the tree its nesting. It is bound to the same Cat field as the combo, so
  // both controls present the same choice.
  Tree->SetMasterField("ID");
  Tree->SetDetailField("Parent");
  Tree->SetDataSource(OrderSrc);
  Tree->SetDataField("Cat");
  Tree->SetKeyField("ID");
  Tree->SetListField("Name");
  Tree->SetListSource(CatSrc);

  Form->Show();
  // Simulated keys go to the focused control, so the combo needs the focus before any typing.
  Combo->SetFocus();
  Application->ProcessMessages();
  // Spades is the only category whose name starts with these letters, and its ID is 7.
  SimulateText("sp");
  Application->ProcessMessages();
  // The open list is rendered before Enter is sent, because choosing an entry closes it.
  SaveControlToPNG(Combo->PopupList(), Folder + "lookupdemo-list.png");
  SimulateKeyPress(VK_RETURN);
  Application->ProcessMessages();
  // Stores the choice, so the category printed next is read from the posted record.
  Orders->Post();
  std::printf("chosen category: %s (%s)\n", Combo->GetDisplayValue().c_str(),
              Orders->FieldByName("Cat")->AsString().c_str());
  SaveControlToPNG(Form, Folder + "lookupdemo.png");
  // Also frees both datasets and their sources, which the form owns.
  delete Form;
  return 0;
}
