// The .NET-style plain controls: each a library or framework control whose
// window procedure is wrapped so that the flat two-colour frame of
// KxDotNetUtils is painted over its border.
#pragma once

#include "KxDotNetUtils.h"
#include "KxEdit.h"
#include "KxMaskEdit.h"
#include "KxRichEdit.h"
#include "KxStdControls.h"
#include "vcl/StdCtrls.h"

namespace kx {

#define KX_DOTNET_CONTROL(Name_, Parent_)                                  \
  class Name_ : public TKxDotNetControlT<Parent_> {                        \
    VCL_DECLARE_CLASS(Name_, Parent_)                                      \
   public:                                                                 \
    explicit Name_(TComponent* AOwner) : TKxDotNetControlT<Parent_>(AOwner) {} \
  };

KX_DOTNET_CONTROL(TKxDotNetCheckListBox, TKxCheckListBox)
KX_DOTNET_CONTROL(TKxDotNetEdit, TKxEdit)
KX_DOTNET_CONTROL(TKxDotNetHotKey, TKxHotKey)
KX_DOTNET_CONTROL(TKxDotNetListBox, TKxListBox)
KX_DOTNET_CONTROL(TKxDotNetListView, TKxListView)
KX_DOTNET_CONTROL(TKxDotNetMaskEdit, TKxMaskEdit)
KX_DOTNET_CONTROL(TKxDotNetMemo, TKxMemo)
KX_DOTNET_CONTROL(TKxDotNetRichEdit, TKxRichEdit)
KX_DOTNET_CONTROL(TKxDotNetScrollBox, TKxScrollBox)
KX_DOTNET_CONTROL(TKxDotNetTreeView, TKxTreeView)
KX_DOTNET_CONTROL(TKxDotNetFilenameEdit, TKxFilenameEdit)
KX_DOTNET_CONTROL(TKxDotNetDirectoryEdit, TKxDirectoryEdit)
#undef KX_DOTNET_CONTROL

// The push button: white (clWindow) by default, and it repaints its face
// after the mouse leaves so that the highlighted frame goes.
class TKxDotNetButton : public TKxDotNetControlT<TButton> {
  VCL_DECLARE_CLASS(TKxDotNetButton, TButton)
 public:
  explicit TKxDotNetButton(TComponent* AOwner);

 protected:
  void InternalWindowProc(TMessage& Msg) override;
};

}  // namespace kx
