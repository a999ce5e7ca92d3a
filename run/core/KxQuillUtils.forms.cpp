// Links, icons and cursors from resources, finding forms and controls,
// message dialogs, and small control and menu helpers.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "KxQuillUtils.h"
#include "KxZEBUtils.h"
#include "gfx/ImgList.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_ENUM(TKxMenuAnimation, maNone, maRandom, maUnfold, maSlide)

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
namespace {

// Uses lstat because stat would follow the link and report on its target. A name that cannot be
// examined counts as no link.
bool IsSymLink(const String& Name) {
  struct stat St {};
  return lstat(Name.c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

// Turns each %XX into one byte by reading the two characters as a hexadecimal number: "a%20b"
// becomes "a b". A percent sign without two characters after it, or with ones that do not parse,
// is kept literally.
String PercentDecoded(const String& S) {
  String Out;
  for (size_t I = 0; I < S.size(); ++I) {
    Integer V = 0;
    if (S[I] == '%' && I + 2 < S.size() && TryStrToInt("$" + S.substr(I + 1, 2), V)) {
      Out += char(V);
      I += 2;
    } else {
      Out += S[I];
    }
  }
  return Out;
}

// The URL of a desktop entry of the Link type, as a path when it is a
// file URL; false for any other file.
bool DesktopLinkTarget(const String& FileName, String& Target) {
  if (!SameText(ExtractFileExt(FileName), ".desktop") || !FileExists(FileName)) return false;
  std::unique_ptr<TStringList> L(new TStringList);
  L->SetText(LoadTextFile(FileName));
  bool InEntry = false, IsLink = false;
  String Url;
  for (Integer I = 0; I < L->Count(); ++I) {
    String T = Trim(L->Get(I));
    if (!T.empty() && T.front() == '[') {
      // Only keys in this group count; a Type or URL under another heading of the same file is
      // ignored.
      InEntry = T == "[Desktop Entry]";
      continue;
    }
    if (!InEntry) continue;
    size_t Eq = T.find('=');
    if (Eq == String::npos) continue;
    String Key = Trim(T.substr(0, Eq)), Value = Trim(T.substr(Eq + 1));
    // Key names are compared with their case. When a key is repeated, the last one wins.
    if (Key == "Type") IsLink = Value == "Link";
    if (Key == "URL") Url = Value;
  }
  // Checked after the whole file is read, so Type and URL may come in either order.
  if (!IsLink || Url.empty()) return false;
  Target = Url.rfind("file://", 0) == 0 ? PercentDecoded(Url.substr(7)) : Url;
  return true;
}

}  // namespace

Integer ResolveLink(HWND, const String& LinkFile, String& FileName) {
  struct stat St {};
  // lstat also succeeds on a dangling link, which is handled below; with stat it would end here as
  // ENOENT.
  if (LinkFile.empty() || lstat(LinkFile.c_str(), &St) != 0) return ENOENT;
  if (S_ISLNK(St.st_mode)) {
    char Buf[PATH_MAX];
    // Follows the whole chain to an absolute path, but fails when the final target does not exist.
    if (realpath(LinkFile.c_str(), Buf)) {
      FileName = Buf;
      return 0;
    }
    // A dangling link: where it points, as it says.
    ssize_t N = readlink(LinkFile.c_str(), Buf, sizeof Buf - 1);
    // readlink adds no terminating zero, so the string is built from the returned length.
    if (N < 0) return errno;
    String To(Buf, size_t(N));
    // A relative target counts from the link's own folder, not the current one: "../c" read from
    // /a/b/link gives "/a/b/../c". The path is not normalised.
    FileName = !To.empty() && To[0] == '/' ? To : IncludeTrailingPathDelimiter(ExtractFileDir(LinkFile)) + To;
    return 0;
  }
  String Target;
  if (DesktopLinkTarget(LinkFile, Target)) {
    FileName = Target;
    return 0;
  }
  return EINVAL;
}

String TargetFileName(const String& FileName) {
  String Target;
  // Any failure to resolve falls through to the unchanged name, so callers get no error. Only one
  // step is taken through a desktop entry: if its URL names another link, that name is returned as
  // it stands.
  if ((IsSymLink(FileName) || SameText(ExtractFileExt(FileName), ".desktop")) &&
      ResolveLink(0, FileName, Target) == 0)
    return Target;
  return FileName;
}

// ---------------------------------------------------------------------------
// Icons and cursors
// ---------------------------------------------------------------------------

void LoadIcoToImage(TCustomImageList* Large, TCustomImageList* Small, const String& ResName) {
  const void* Data = nullptr;
  size_t Size = 0;
  // GROUP_ICON wins when both types exist. The exception comes before either list is touched, so a
  // missing resource leaves both unchanged.
  if (!FindResourceData(ResourceTypeId("GROUP_ICON"), ResName.c_str(), Data, Size) &&
      !FindResourceData(ResourceTypeId("ICON"), ResName.c_str(), Data, Size))
    throw EResNotFound("Resource " + ResName + " not found");
  for (TCustomImageList* List : {Large, Small}) {
    if (!List) continue;
    TMemoryStream Stream;
    Stream.WriteBuffer(Data, Integer(Size));
    Stream.SetPosition(0);
    TIcon Icon;
    // The size is set before loading, and each list has its own stream and icon, so that lists of
    // different sizes do not share one image.
    Icon.SetSize(List->GetWidth(), List->GetHeight());
    Icon.LoadFromStream(&Stream);
    List->AddIcon(&Icon);
  }
}

SmallInt DefineCursor(HINST, const char* ResName) {
  const String Name = ResName ? ResName : "";
  if (!ResourceExists(ResourceTypeId("GROUP_CURSOR"), Name.c_str()) &&
      !ResourceExists(ResourceTypeId("CURSOR"), Name.c_str()))
    throw EResNotFound("Resource " + Name + " not found");
  // There is no return statement after this call, so it has to leave by an exception.
  KxNotSupported("DefineCursor", "the platform's cursors are its stock shapes; it cannot show cursor images");
}

// ---------------------------------------------------------------------------
// Forms, controls and menus
// ---------------------------------------------------------------------------

TCustomForm* FindFormByClassName(const String& ClassName) {
  if (!Screen) return nullptr;
  for (Integer I = 0; I < Screen->CustomFormCount(); ++I) {
    TCustomForm* F = Screen->CustomForms(I);
    if (F && SameText(F->ClassName(), ClassName)) return F;
  }
  return nullptr;
}

TControl* FindByTag(TWinControl* Parent, TClass ComponentClass, Integer Tag) {
  if (!Parent) return nullptr;
  for (Integer I = 0; I < Parent->ControlCount(); ++I) {
    TControl* C = Parent->Controls(I);
    if ((!ComponentClass || C->InheritsFrom(ComponentClass)) && C->GetTag() == Tag) return C;
  }
  // A second pass, so that a direct child wins over a match nested inside an earlier sibling. Each
  // level of the recursion keeps the same order.
  for (Integer I = 0; I < Parent->ControlCount(); ++I)
    if (auto* W = dynamic_cast<TWinControl*>(Parent->Controls(I)))
      if (TControl* Found = FindByTag(W, ComponentClass, Tag)) return Found;
  return nullptr;
}

TControl* ControlAtPos2(TWinControl* Parent, Integer X, Integer Y) {
  if (!Parent) return nullptr;
  // Windowed controls lie over graphic ones; among each, the later one is in front.
  TControl* Graphic = nullptr;
  // Runs from the last control to the first, so the first windowed hit is the front one and can be
  // returned at once.
  for (Integer I = Parent->ControlCount() - 1; I >= 0; --I) {
    TControl* C = Parent->Controls(I);
    if (!C->GetVisible()) continue;
    TRect B = C->BoundsRect();
    // Right and bottom edges are exclusive: a control at Left 10 with width 20 holds X from 10 to
    // 29.
    if (X < B.Left || X >= B.Right || Y < B.Top || Y >= B.Bottom) continue;
    if (dynamic_cast<TWinControl*>(C)) return C;
    // Keeps the frontmost graphic control but goes on searching, because a windowed control
    // earlier in the list still covers it.
    if (!Graphic) Graphic = C;
  }
  return Graphic;
}

// Looks at direct children only; a radio button inside a nested panel is not found.
Integer RBTag(TWinControl* Parent) {
  if (!Parent) return -1;
  for (Integer I = 0; I < Parent->ControlCount(); ++I)
    if (auto* R = dynamic_cast<TRadioButton*>(Parent->Controls(I)))
      if (R->GetChecked()) return Integer(R->GetTag());
  return -1;
}

bool AppMinimized() {
  TForm* Main = Application ? Application->MainForm() : nullptr;
  return Main && Main->GetVisible() && Main->GetWindowState() == wsMinimized;
}

Integer MsgDlgDef(const String& Msg, const String& Caption, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                  TMsgDlgBtn DefButton, Integer, TWinControl* Control) {
  TDialogRequest R;
  R.Kind = TDialogKind::Message;
  R.Title = !Caption.empty() ? Caption : Application ? Application->Title : String();
  R.Text = Msg;
  R.DlgType = DlgType;
  // An empty set becomes a single OK button, so the dialog can always be answered.
  R.Buttons = Buttons.ToInt() ? Buttons : TMsgDlgButtons{mbOK};
  // The default must be a button that is shown. The wanted one is tried first, then OK, then the
  // first one present in enumeration order: asking for mbYes with only No and Cancel shown gives
  // mbNo.
  R.DefaultButton = R.Buttons.Contains(DefButton) ? DefButton : mbOK;
  if (!R.Buttons.Contains(R.DefaultButton))
    for (Integer B = mbYes; B <= mbHelp; ++B)
      if (R.Buttons.Contains(TMsgDlgBtn(B))) {
        R.DefaultButton = TMsgDlgBtn(B);
        break;
      }
  // The control may go while the dialog shows (a timer or a handler frees
  // it, or its form): then nothing takes the focus.
  TComponentWatch Watch(Control);
  Integer Result = RunDialog(R).ModalResult;
  // Gone is tested before the first call on Control, since the pointer may dangle by then.
  if (Control && !Watch.Gone() && Control->CanFocus()) Control->SetFocus();
  return Result;
}

Integer MsgDlg2(const String& Msg, const String& Caption, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                Integer HelpContext, TWinControl* Control) {
  // Stays mbOK for an empty set, which matches the button MsgDlgDef puts in.
  TMsgDlgBtn First = mbOK;
  for (Integer B = mbYes; B <= mbHelp; ++B)
    if (Buttons.Contains(TMsgDlgBtn(B))) {
      First = TMsgDlgBtn(B);
      break;
    }
  return MsgDlgDef(Msg, Caption, DlgType, Buttons, First, HelpContext, Control);
}

// Message handlers run inside this call, so a caller must expect its objects to have changed, or
// been freed, when it returns.
void Delay(Integer MSecs) {
  if (MSecs <= 0) {
    if (Application) Application->ProcessMessages();
    return;
  }
  // A 64-bit deadline avoids the wrap of the 32-bit tick count after about 49.7 days.
  const UInt64 Until = GetTickCount64() + UInt64(MSecs);
  for (;;) {
    if (Application) Application->ProcessMessages();
    // An application that is closing waits no longer.
    if (Application && Application->Terminated()) break;
    UInt64 Now = GetTickCount64();
    if (Now >= Until) break;
    // Short steps keep the application responsive, and the last is cut to the time left: a wait of
    // 25 goes 10, 10, 5 when the handlers take no time.
    const Cardinal Step = Cardinal(std::min<UInt64>(Until - Now, 10));
    // A frozen test clock is moved on instead, or the wait would never end.
    if (TickCountFrozen())
      AdvanceTickCount(Step);
    else
      Sleep(Step);
  }
}

void EnableControls(TWinControl* Control, bool Enable) {
  if (!Control) return;
  for (Integer I = 0; I < Control->ControlCount(); ++I) {
    TControl* C = Control->Controls(I);
    // Earlier states are not remembered: enabling also turns on controls that had been disabled
    // one by one.
    C->SetEnabled(Enable);
    if (auto* W = dynamic_cast<TWinControl*>(C)) EnableControls(W, Enable);
  }
}

void EnableMenuItems(TMenuItem* MenuItem, Integer Tag, bool Enable) {
  if (!MenuItem) return;
  for (Integer I = 0; I < MenuItem->Count(); ++I) {
    TMenuItem* Item = MenuItem->Items(I);
    if (Item->GetTag() == Tag) Item->SetEnabled(Enable);
    // Descends whether or not the item itself matched, so a submenu under an item with another Tag
    // is still reached.
    EnableMenuItems(Item, Tag, Enable);
  }
}

// Counts one side of the frame. A border width of 2, both bevels at width 1 and a single-line
// style give 2 + 1 + 1 + 1 = 5.
Integer PanelBorder(TCustomPanel* Panel) {
  if (!Panel) return 0;
  Integer W = Panel->GetBorderWidth();
  if (Panel->GetBevelOuter() != bvNone) W += Panel->GetBevelWidth();
  if (Panel->GetBevelInner() != bvNone) W += Panel->GetBevelWidth();
  if (Panel->GetBorderStyle() == bsSingle) W += 1;
  return W;
}

Integer Pixels(TControl* Control, Integer APixels) {
  TCustomForm* F = Control ? GetParentForm(Control) : nullptr;
  Integer PPI = F ? F->PixelsPerInch : Screen ? Screen->PixelsPerInch() : 96;
  // At 144 pixels per inch, 10 becomes 15; at 96 the value is unchanged.
  return MulDiv(APixels, PPI, 96);
}

void ShowMenu(TForm* Form, TKxMenuAnimation) {
  if (!Form) throw EInvalidOperation("ShowMenu needs a form");
  TMainMenu* Menu = Form->GetMenu();
  if (!Menu) throw EInvalidOperation("ShowMenu: the form " + Form->GetName() + " has no main menu");
  TPoint P = Form->ClientToScreen(TPoint(0, 0));
  // Without an owner, the popup belongs to this pointer alone and is freed when the function ends,
  // also after an exception. It is given the main menu's own item tree, not a copy made here.
  std::unique_ptr<TPopupMenu> Popup(new TPopupMenu(nullptr));
  Popup->PopupItems(Menu->Items(), P.X, P.Y);
}

}  // namespace kx
