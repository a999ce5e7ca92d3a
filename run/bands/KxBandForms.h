// The form a shell band shows. A band object (KxBandObject.h) creates it as
// a child of the window its site gives, asks it for its sizes and title, and
// merges its BandContextMenu into the shell's context menu of the band.
#pragma once

#include "KxTypes.h"
#include "vcl/Forms.h"
#include "win/ShlObj.h"

namespace vcl {
class TPopupMenu;
class TComObject;
}  // namespace vcl

namespace kx {

using vcl::IInputObjectSite;

enum TKxBandModeFlag { bmfVariableHeight, bmfDebossed, bmfBkColor };
VCL_DECLARE_ENUM(TKxBandModeFlag)
using TKxBandModeFlags = Set<TKxBandModeFlag>;

using TwGetPointLEvent = TEvent<TPoint(TObject* Sender)>;

class TKxBandForm : public TForm {
  VCL_DECLARE_CLASS(TKxBandForm, TForm)
 public:
  // Without a border, border icons or position of its own, invisible, with
  // its own font; the class's form resource (when it has one) is read by
  // AfterConstruction as for every form.
  explicit TKxBandForm(TComponent* AOwner);
  // No mouse or keyboard events reach handlers while the form goes.
  ~TKxBandForm() override;

  // A form of class T as a child of the shell's window ParentWnd, made for
  // BandObject, sized to ParentWnd's client area plus one pixel each way.
  template <class T>
  static T* CreateBandForm(HWND ParentWnd, TComObject* BandObject) {
    T* F = new T(nullptr);
    try {
      F->InitBandForm(ParentWnd, BandObject);
    } catch (...) {
      delete F;
      throw;
    }
    return F;
  }

  TKxBandModeFlags GetBandModeFlags() const { return FBandModeFlags; }
  void SetBandModeFlags(TKxBandModeFlags V) { FBandModeFlags = V; }
  TPopupMenu* GetBandContextMenu() const { return FBandContextMenu; }
  void SetBandContextMenu(TPopupMenu* V);
  Word GetBandIntegralX() const { return FBandIntegralX; }
  void SetBandIntegralX(Word V) { FBandIntegralX = V; }
  Word GetBandIntegralY() const { return FBandIntegralY; }
  void SetBandIntegralY(Word V) { FBandIntegralY = V; }
  TwGetPointLEvent OnBandGetMinSize;
  TwGetPointLEvent OnBandGetMaxSize;
  TwGetPointLEvent OnBandGetIntegral;
  TwGetPointLEvent OnBandGetActualSize;

  // The sizes the band reports; each event, when assigned, answers instead.
  TPoint GetMinSize();
  TPoint GetMaxSize();  // a 0 constraint becomes -1 (no limit)
  TPoint GetIntegral();
  TPoint GetActualSize();

  // The band object that made the form (null for a form made otherwise).
  TComObject* BandObject() const { return _BandObject; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void InitBandForm(HWND ParentWnd, TComObject* BandObject);
  TComObject* _BandObject = nullptr;

 private:
  TKxBandModeFlags FBandModeFlags;
  TPopupMenu* FBandContextMenu = nullptr;
  Word FBandIntegralX = 1;
  Word FBandIntegralY = 1;
};

}  // namespace kx
