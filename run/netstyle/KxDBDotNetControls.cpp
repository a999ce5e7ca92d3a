/*
 * Registers the flat-framed data-aware controls, each with its parent class and a default factory.
 * The first five publish AboutQuill through one shared template; the search edit publishes nothing
 * extra here.
 */
#include "KxDBDotNetControls.h"

namespace kx {

namespace {
template <class C>
void PublishDotNetAbout(TClassRec* Rec) {
  // The setter discards its argument, so assigning the property changes nothing and reading it
  // still gives qaiAbout.
  Published<C>(Rec).Prop("AboutQuill", &C::GetAboutQuill, &C::SetAboutQuill).Stored(false);
}
}  // namespace

VCL_CLASS_EX(TKxDotNetDBEdit, TDBEdit, &DefaultFactory<TKxDotNetDBEdit>, { PublishDotNetAbout<TKxDotNetDBEdit>(Rec); })
VCL_CLASS_EX(TKxDotNetDBListBox, TDBListBox, &DefaultFactory<TKxDotNetDBListBox>,
             { PublishDotNetAbout<TKxDotNetDBListBox>(Rec); })
VCL_CLASS_EX(TKxDotNetDBLookupListBox, TDBLookupListBox, &DefaultFactory<TKxDotNetDBLookupListBox>,
             { PublishDotNetAbout<TKxDotNetDBLookupListBox>(Rec); })
VCL_CLASS_EX(TKxDotNetDBMemo, TDBMemo, &DefaultFactory<TKxDotNetDBMemo>, { PublishDotNetAbout<TKxDotNetDBMemo>(Rec); })
VCL_CLASS_EX(TKxDotNetDBRichEdit, TDBRichEdit, &DefaultFactory<TKxDotNetDBRichEdit>,
             { PublishDotNetAbout<TKxDotNetDBRichEdit>(Rec); })
VCL_CLASS_EX(TKxDotNetDBFindEdit, TKxDBFindEdit, &DefaultFactory<TKxDotNetDBFindEdit>, (void)0)

}  // namespace kx
