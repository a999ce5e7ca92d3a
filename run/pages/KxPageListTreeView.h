// Tree views whose nodes pick pages of a page list: each node carries a page
// index, and selecting it activates that page through IPageList. The
// settings tree adds a settings-dialog look (branch and leaf images, a
// branch standing for the page of its first leaf). The node-to-page links
// are stored in form files under "Links" of the node collection.
#pragma once

#include <memory>

#include "KxExComCtrls.h"
#include "KxPageList.h"

namespace kx {
using namespace vcl;

class TKxCustomPageListTreeView;

class TKxPageIndexNode : public TTreeNode {
  VCL_DECLARE_CLASS(TKxPageIndexNode, TTreeNode)
 public:
  explicit TKxPageIndexNode(TTreeNodes* AOwner) : TTreeNode(AOwner) {}
  void Assign(TPersistent* Source) override;
  Integer GetPageIndex() const { return FPageIndex; }
  void SetPageIndex(Integer Value);

 private:
  Integer FPageIndex = 0;
};

class TKxPageIndexNodes : public TTreeNodes {
  VCL_DECLARE_CLASS(TKxPageIndexNodes, TTreeNodes)
 public:
  explicit TKxPageIndexNodes(TCustomTreeView* AOwner) : TTreeNodes(AOwner) {}
  // Applies a "Links" payload: a little-endian count, then one page index a
  // node in tree order. A payload that is cut short, carries bytes beyond
  // its values or a negative count raises EReadError and changes nothing.
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream) const;

 protected:
  void DefineProperties(TFiler* Filer) override;
};

// The handle a design-time editor edits the links through.
class TKxPageLinks : public TPersistent {
  VCL_DECLARE_CLASS(TKxPageLinks, TPersistent)
 public:
  explicit TKxPageLinks(TKxCustomPageListTreeView* ATreeView = nullptr) : FTreeView(ATreeView) {}
  TKxCustomPageListTreeView* TreeView() const { return FTreeView; }

 private:
  TKxCustomPageListTreeView* FTreeView;
};

class TKxCustomPageListTreeView : public TKxExCustomTreeView {
  VCL_DECLARE_CLASS(TKxCustomPageListTreeView, TKxExCustomTreeView)
 public:
  explicit TKxCustomPageListTreeView(TComponent* AOwner);
  ~TKxCustomPageListTreeView() override;

  TKxPageIndexNodes* GetItems() const;
  Integer GetPageDefault() const { return FPageDefault; }
  void SetPageDefault(Integer Value);
  TKxPageLinks* GetPageLinks() const { return FLinks.get(); }
  void SetLinks(TKxPageLinks* Value);
  IPageList* GetPageList() const { return FPageList; }
  void SetPageList(IPageList* Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  TTreeNode* CreateNode() override;
  TTreeNodes* CreateNodes() override;
  bool CanChange(TTreeNode* Node) override;
  void Change(TTreeNode* Node) override;

 private:
  // The page selecting Node shows: its own index when the list has it, else
  // the page default when the list has that, else -1.
  Integer TargetPageIndex(TTreeNode* Node) const;
  IPageList* FPageList = nullptr;
  TComponent* FPageListComponent = nullptr;
  Integer FPageDefault = 0;
  std::unique_ptr<TKxPageLinks> FLinks;
  std::unique_ptr<TMemoryStream> FSavedLinks;
};

class TKxPageListTreeView : public TKxCustomPageListTreeView {
  VCL_DECLARE_CLASS(TKxPageListTreeView, TKxCustomPageListTreeView)
 public:
  using TKxCustomPageListTreeView::TKxCustomPageListTreeView;
};

class TKxCustomSettingsTreeView;

class TKxSettingsTreeImages : public TPersistent {
  VCL_DECLARE_CLASS(TKxSettingsTreeImages, TPersistent)
 public:
  TKxSettingsTreeImages() = default;
  void Assign(TPersistent* Source) override;
  Integer SelectedIndex = 2;
  Integer CollapsedIndex = 0;
  Integer ImageIndex = -1;
  Integer ExpandedIndex = 1;
  TKxCustomSettingsTreeView* TreeView = nullptr;
};

class TKxCustomSettingsTreeView : public TKxCustomPageListTreeView {
  VCL_DECLARE_CLASS(TKxCustomSettingsTreeView, TKxCustomPageListTreeView)
 public:
  explicit TKxCustomSettingsTreeView(TComponent* AOwner);
  ~TKxCustomSettingsTreeView() override;

  TKxSettingsTreeImages* GetPageNodeImages() const { return FImages.get(); }
  // The members are set on the existing object; the value is not taken.
  void SetImageSelection(TKxSettingsTreeImages*) {}

  TTVExpandedEvent OnGetImageIndex;
  TTVExpandedEvent OnGetSelectedIndex;

 protected:
  virtual void ResetPreviousNode(TTreeNode* NewNode);
  virtual void SetPreviousNode(TTreeNode* NewNode);
  void Loaded() override;
  void GetImageIndex(TTreeNode* Node) override;
  void GetSelectedIndex(TTreeNode* Node) override;
  bool CanChange(TTreeNode* Node) override;
  void Change(TTreeNode* Node) override;
  void Collapse(TTreeNode* Node) override;
  void Expand(TTreeNode* Node) override;
  void Delete(TTreeNode* Node) override;

 private:
  void ApplyImageRule(TTreeNode* Node);
  void ResetSiblings(TTreeNode* Node, Integer Image, bool Recurse);
  void DoGetImageIndex(TObject* Sender, TTreeNode* Node);
  void DoGetSelectedIndex(TObject* Sender, TTreeNode* Node);
  std::unique_ptr<TKxSettingsTreeImages> FImages;
  TTreeNode* FPrevNode = nullptr;
};

class TKxSettingsTreeView : public TKxCustomSettingsTreeView {
  VCL_DECLARE_CLASS(TKxSettingsTreeView, TKxCustomSettingsTreeView)
 public:
  using TKxCustomSettingsTreeView::TKxCustomSettingsTreeView;
};

}  // namespace kx
