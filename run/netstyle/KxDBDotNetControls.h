// The .NET-style data-aware controls: the framework's data-aware edit, list
// boxes, memo and rich edit, and the library's search edit, with the flat
// two-colour frame of KxDotNetUtils.
#pragma once

#include "db/DBCtrls.RichEdit.h"
#include "KxDBFindEdit.h"
#include "KxDotNetUtils.h"
#include "KxTypes.h"
#include "db/DBCtrls.h"

namespace kx {

// The framework-derived ones also publish AboutQuill (never stored).
#define KX_DOTNET_DB_CONTROL(Name_, Parent_)                               \
  class Name_ : public TKxDotNetControlT<Parent_> {                        \
    VCL_DECLARE_CLASS(Name_, Parent_)                                      \
   public:                                                                 \
    explicit Name_(TComponent* AOwner) : TKxDotNetControlT<Parent_>(AOwner) {} \
    TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }             \
    void SetAboutQuill(TQuillAboutInfo) {}                                 \
  };

KX_DOTNET_DB_CONTROL(TKxDotNetDBEdit, TDBEdit)
KX_DOTNET_DB_CONTROL(TKxDotNetDBListBox, TDBListBox)
KX_DOTNET_DB_CONTROL(TKxDotNetDBLookupListBox, TDBLookupListBox)
KX_DOTNET_DB_CONTROL(TKxDotNetDBMemo, TDBMemo)
KX_DOTNET_DB_CONTROL(TKxDotNetDBRichEdit, TDBRichEdit)
#undef KX_DOTNET_DB_CONTROL

class TKxDotNetDBFindEdit : public TKxDotNetControlT<TKxDBFindEdit> {
  VCL_DECLARE_CLASS(TKxDotNetDBFindEdit, TKxDBFindEdit)
 public:
  explicit TKxDotNetDBFindEdit(TComponent* AOwner) : TKxDotNetControlT<TKxDBFindEdit>(AOwner) {}
};

}  // namespace kx
