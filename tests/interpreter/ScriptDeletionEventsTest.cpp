// Scripts handling the deletion events of tree and list views. The events
// run while a node or item is being destroyed: what a handler raises goes to
// the application's exception handler, and deleting what is being deleted
// already (an ancestor of the node, the whole list) is refused instead of
// destroying it twice.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "vcl/ComCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

const char* Source = R"(
  unit Deleting;
  var T: TTreeView; L: TListView;
  procedure Take(AT: TTreeView; AL: TListView); begin T := AT; L := AL; end;
  procedure Raises(Sender: TObject; Node: TTreeNode); begin raise Exception.Create('handler failed'); end;
  procedure DeletesParent(Sender: TObject; Node: TTreeNode); begin if Node.Parent <> nil then Node.Parent.Delete; end;
  procedure FreesParent(Sender: TObject; Node: TTreeNode); begin if Node.Parent <> nil then Node.Parent.Free; end;
  procedure ClearsTree(Sender: TObject; Node: TTreeNode); begin TTreeView(Sender).Items.Clear; end;
  procedure DeletesItself(Sender: TObject; Node: TTreeNode); begin Node.Delete; end;
  procedure ClearsList(Sender: TObject; Item: TListItem); begin TListView(Sender).Items.Clear; end;
  procedure Fails(Sender: TObject; Item: TListItem); begin Item.Caption := IntToStr(StrToInt('x')); end;
  // Deletes a child (with a sibling beside its parent) under the handler: the nodes left.
  function TreeCase(Handler: String): Integer;
  var Top, Kid: TTreeNode;
  begin
    Top := T.Items.AddChild(nil, 'top'); Kid := T.Items.AddChild(Top, 'kid'); T.Items.AddChild(nil, 'other');
    if Handler = 'Raises' then T.OnDeletion := Raises
    else if Handler = 'DeletesParent' then T.OnDeletion := DeletesParent
    else if Handler = 'FreesParent' then T.OnDeletion := FreesParent
    else if Handler = 'ClearsTree' then T.OnDeletion := ClearsTree
    else T.OnDeletion := DeletesItself;
    Kid.Delete;
    Result := T.Items.Count;
  end;
  function ListCase(Handler: String): Integer;
  var A: TListItem;
  begin
    A := L.Items.Add; L.Items.Add;
    if Handler = 'ClearsList' then L.OnDeletion := ClearsList else L.OnDeletion := Fails;
    A.Delete;
    Result := L.Items.Count;
  end;
  end.)";

TEST(ScriptDeletionEvents, HandlersCannotDestroyWhatIsBeingDeletedNorRaiseOutOfIt) {
  struct {
    const char* Fn;
    const char* Handler;
    Integer Left;        // nodes or items left afterwards
    const char* Report;  // part of what the application's handler is told; "" for nothing
  } Cases[] = {
      {"TreeCase", "Raises", 2, "handler failed"},
      {"TreeCase", "DeletesParent", 2, "cannot be deleted while"},
      {"TreeCase", "FreesParent", 2, "cannot be deleted while"},
      {"TreeCase", "ClearsTree", 2, "cannot be deleted while"},
      {"TreeCase", "DeletesItself", 2, ""},
      {"ListCase", "ClearsList", 1, "cannot be cleared while"},
      {"ListCase", "Fails", 1, "not a valid integer"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Handler);
    TTreeView Tree(nullptr);
    TListView List(nullptr);
    String Reported;
    Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Reported += E->Message(); });
    TUnitsScript P;
    P.SetSource(Source);
    P.Compile();
    P.CallFunction("Take", nullptr, {O2V(&Tree), O2V(&List)});
    EXPECT_EQ(P.CallFunction(C.Fn, nullptr, {Variant(String(C.Handler))}).AsInteger(), C.Left);
    if (*C.Report) {
      EXPECT_NE(Reported.find(C.Report), String::npos) << Reported;
    } else {
      EXPECT_EQ(Reported, "");
    }
    Application->OnException = nullptr;
    Tree.OnDeletion = nullptr;
    List.OnDeletion = nullptr;
  }
}

}  // namespace
