#include "KxDockInfo.h"

#include <set>

#include "KxAppIniStorage.h"
#include "KxAppRegistryStorage.h"
#include "KxDockControlForm.hosts.h"
#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "KxDockTree.h"
#include "KxDockVSNetStyle.h"

namespace kx {

VCL_ENUM(TKxDockFormStyle, dsNormal, dsConjoin, dsTab, dsDockPanel)
VCL_ENUM(TKxDockInfoStyle, isNone, isQuillReadInfo, isQuillWriteInfo, isReadFileInfo, isWriteFileInfo,
         isReadRegInfo, isWriteRegInfo)
VCL_CLASS_EX(TKxDockInfoZone, TKxDockBaseZone, nullptr, (void)0)
VCL_CLASS_EX(TKxDockInfoTree, TKxDockBaseTree, nullptr, (void)0)

namespace {

// A layout is outside input: these bound what a load accepts.
constexpr size_t kMaxLayoutZones = 4096;
constexpr size_t kMaxZoneName = 255;
constexpr size_t kMaxDataText = size_t(8) << 20;  // hexadecimal digits of one stream
// Positions lie within the coordinates a window can take; sizes between 0
// and the side of the largest square the platform can paint, so that every
// stored form and panel can be shown (and dragged) as stored.
constexpr Integer kMaxCoord = 32767;
constexpr Integer kMaxSize = 8192;

const char* const kFormNames = "FormNames";

TKxDockBaseZone* NewInfoZone(TKxDockBaseTree* Tree) { return new TKxDockInfoZone(Tree); }

[[noreturn]] void Damaged(const String& Name, const String& What) {
  throw EKxDockError("Damaged docking layout: " + What + (Name.empty() ? String() : " of \"" + Name + "\""));
}

// A zone name becomes a storage folder: no path characters, no separators of
// the name list, nothing empty or overlong.
bool ValidZoneName(const String& N) {
  if (N.empty() || N.size() > kMaxZoneName || N == "." || N == "..") return false;
  for (unsigned char Ch : N)
    if (Ch < 0x20 || Ch == '\\' || Ch == '/' || Ch == ';' || Ch == 0x7F) return false;
  return true;
}

TKxDockPanel* PanelOf(TControl* C) { return dynamic_cast<TKxDockPanel*>(C); }
TKxDockTree* TreeOf(TWinControl* Site) { return Site ? dynamic_cast<TKxDockTree*>(Site->DockManager()) : nullptr; }

// Runs Work with the control's alignment held; released also on failure.
template <class F>
void WithoutAlign(TControl* C, F Work) {
  auto* W = dynamic_cast<TWinControl*>(C);
  if (W) W->DisableAlign();
  try {
    Work();
  } catch (...) {
    if (W) W->EnableAlign();
    throw;
  }
  if (W) W->EnableAlign();
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxDockInfoZone

void TKxDockInfoZone::SetDockInfoFromControlToNode(TControl* Control) {
  DockRect = Control->BoundsRect();
  UnDockWidth = Control->GetUndockWidth();
  UnDockHeight = Control->GetUndockHeight();
  // An auto-hide popup panel is stored closed.
  if (dynamic_cast<TKxDockVSPopupPanel*>(Control)) Control->SetVisible(false);
  Visible = Control->Visible();
  if (auto* F = dynamic_cast<TCustomForm*>(Control)) {
    BorderStyle = F->GetBorderStyle();
    FormStyle = F->GetFormStyle();
    WindowState = F->GetWindowState();
    LRDockWidth = F->GetLRDockWidth();
    TBDockHeight = F->GetTBDockHeight();
  }
}

void TKxDockInfoZone::SetDockInfoFromNodeToControl(TControl* Control) {
  auto* Panel = PanelOf(Control);
  if (ParentName.empty() || (Panel && Panel->VisibleDockClientCount() >= 1)) {
    WithoutAlign(Control, [&] {
      if (auto* F = dynamic_cast<TCustomForm*>(Control)) {
        F->SetBorderStyle(BorderStyle);
        F->SetFormStyle(FormStyle);
        if (WindowState == wsNormal && !DockRect.IsEmpty()) F->SetBoundsRect(DockRect);
        F->SetWindowState(WindowState);
      } else if (Panel && !dynamic_cast<TKxDockVSPopupPanel*>(Panel)) {
        if (TKxDockTree* T = TreeOf(Panel)) {
          const TAlign A = Panel->GetAlign();
          T->SetDockSiteSize(A == alTop || A == alBottom ? DockRect.Height() : DockRect.Width());
        }
      }
    });
  }
  Control->SetVisible(Visible);
  Control->SetLRDockWidth(LRDockWidth);
  Control->SetTBDockHeight(TBDockHeight);
  Control->SetUndockHeight(UnDockHeight);
  Control->SetUndockWidth(UnDockWidth);
}

void TKxDockInfoZone::SetDockInfoFromDockControlToNode(TKxDockBaseControl* DockControl) {
  CanDocked = DockControl->GetEnableDock();
  EachOtherDocked = DockControl->GetEachOtherDock();
  LeftDocked = DockControl->GetLeftDock();
  TopDocked = DockControl->GetTopDock();
  RightDocked = DockControl->GetRightDock();
  BottomDocked = DockControl->GetBottomDock();
  CustomDocked = DockControl->GetCustomDock();
  if (auto* Client = dynamic_cast<TKxDockClient*>(DockControl)) {
    VSPaneWidth = Client->VSPaneWidth;
    UnDockLeft = Client->UnDockLeft;
    UnDockTop = Client->UnDockTop;
    LastDockSiteName = RsDockCannotFindWindow;
    if (auto* P = PanelOf(Client->LastDockSite())) {
      if (TCustomForm* F = GetParentForm(P)) LastDockSiteName = F->Name() + RsDockKxDockInfoSplitter + P->Name();
    }
  } else {
    VSPaneWidth = 0;
  }
}

void TKxDockInfoZone::SetDockInfoFromNodeToDockControl(TKxDockBaseControl* DockControl) {
  if (auto* Client = dynamic_cast<TKxDockClient*>(DockControl)) {
    Client->UnDockLeft = UnDockLeft;
    Client->UnDockTop = UnDockTop;
    // A name that resolves to nothing clears the last site.
    Client->SetLastDockSite(static_cast<TKxDockInfoTree*>(Tree)->FindControlOfName(LastDockSiteName));
    if (Visible) {
      Client->ParentVisible = false;
      Client->MakeShowEvent();
    } else {
      Client->MakeHideEvent();
    }
    Client->VSPaneWidth = VSPaneWidth;
  }
  DockControl->SetEnableDock(CanDocked);
  DockControl->SetLeftDock(LeftDocked);
  DockControl->SetTopDock(TopDocked);
  DockControl->SetBottomDock(BottomDocked);
  DockControl->SetCustomDock(CustomDocked);
  DockControl->SetRightDock(RightDocked);
  DockControl->SetEachOtherDock(EachOtherDocked);
}

Integer TKxDockInfoZone::GetChildControlCount() const {
  if (!ChildZone) return 0;
  Integer N = 1;
  for (TKxDockBaseZone* Z = ChildZone->NextSibling; Z; Z = Z->NextSibling)
    if (static_cast<TKxDockInfoZone*>(Z)->DockControl) ++N;
  return N;
}

// ---------------------------------------------------------------------------
// TKxDockInfoTree

TKxDockInfoTree::TKxDockInfoTree() : TKxDockBaseTree(NewInfoZone), FDataStream(new TMemoryStream) {}

TKxDockInfoTree::~TKxDockInfoTree() { delete FDataStream; }

TWinControl* TKxDockInfoTree::FindDockForm(const String& FormName) {
  if (FormName.empty() || FormName.find(RsDockKxDockInfoSplitter) != String::npos) return nullptr;
  return KxDockFindDockFormWithName(FormName);
}

TWinControl* TKxDockInfoTree::FindControlOfName(const String& Name) {
  const size_t P = Name.find(RsDockKxDockInfoSplitter);
  if (P == String::npos) return FindDockForm(Name);
  TWinControl* Form = FindDockForm(Name.substr(0, P));
  TKxDockServer* Server = Form ? FindDockServer(Form) : nullptr;
  if (!Server) return Form;
  const struct {
    const char* Word;
    TAlign Align;
  } Words[] = {{"TopDockPanel", alTop},
               {"LeftDockPanel", alLeft},
               {"BottomDockPanel", alBottom},
               {"RightDockPanel", alRight},
               {"CustomDockPanel", alCustom}};
  for (const auto& W : Words) {
    const size_t At = Name.find(W.Word);
    if (At != String::npos && At > P) {
      TKxDockPanel* Panel = W.Align == alCustom ? Server->DockPanel(dpCustom) : Server->DockPanelWithAlign(W.Align);
      // The popup panel of the panel's auto-hide channel is named after the
      // panel: its word follows the panel's. Without such a popup the name
      // names nothing (its layout is not the panel's).
      if (const size_t Q = Name.find("PopupPanel"); Q != String::npos && Q > At) {
        auto* V = dynamic_cast<TKxDockVSNETPanel*>(Panel);
        return V && V->VSChannel ? V->VSChannel->VSPopupPanel : nullptr;
      }
      return Panel;
    }
  }
  return Form;
}

TWinControl* TKxDockInfoTree::CreateHostControl(TKxDockInfoZone* Zone) {
  if (Zone->DockFormStyle != dsConjoin && Zone->DockFormStyle != dsTab) return nullptr;
  auto* First = Zone->ChildZone ? static_cast<TKxDockInfoZone*>(Zone->ChildZone)->DockControl : nullptr;
  TKxDockClient* Client = First ? FindDockClient(First) : nullptr;
  if (!Client) return nullptr;
  // A host whose panel cannot be made is not left behind. A new host has the
  // size it floated with, which is what it keeps when it docks somewhere.
  auto Named = [&](TKxDockableForm* Host) {
    // A name that another component of the application holds already makes
    // no host: like a host with too few forms, its forms stay floating and
    // the rest of the layout loads.
    try {
      Host->SetName(Zone->DockFormName);
    } catch (const EComponentError&) {
      return false;
    }
    if (Zone->UnDockWidth > 0 && Zone->UnDockHeight > 0)
      Host->SetBounds(Host->Left(), Host->Top(), Zone->UnDockWidth, Zone->UnDockHeight);
    return true;
  };
  // Like a host built by a drop, a host made again is no dock site itself
  // (its own dock client made it one): a form dropped on its caption would
  // build a host around the host.
  auto NoSite = [](TKxDockableForm* Host) {
    KxDockSetDockSite(Host, false);
    return Host;
  };
  if (Zone->DockFormStyle == dsConjoin) {
    std::unique_ptr<TKxDockConjoinHostForm> Host(CreateNewForm<TKxDockConjoinHostForm>(Application));
    return Named(Host.get()) && Client->CreateConjoinPanelClass(Host.get()) ? NoSite(Host.release()) : nullptr;
  }
  std::unique_ptr<TKxDockTabHostForm> Host(CreateNewForm<TKxDockTabHostForm>(Application));
  return Named(Host.get()) && Client->CreateTabDockClass(Host.get()) ? NoSite(Host.release()) : nullptr;
}

namespace {
// A conjoin panel without a host whose tree is the given style's (the
// plain tree without a style).
class TSpareConjoinPanel : public TKxDockConjoinPanel {
 public:
  explicit TSpareConjoinPanel(TKxDockBasicStyle* AStyle) : TKxDockConjoinPanel(nullptr), FStyle(AStyle) {}

 protected:
  IDockManager* CreateDockManager() override {
    return CreateDockManagerOf(FStyle ? FStyle->ConjoinPanelTreeClass : nullptr,
                               FStyle ? FStyle->ConjoinPanelZoneClass : nullptr, FStyle);
  }

 private:
  TKxDockBasicStyle* FStyle;
};

TKxDockTree* HostTree(TControl* C) {
  auto* H = dynamic_cast<TKxDockConjoinHostForm*>(C);
  return H ? TreeOf(H->Panel) : nullptr;
}
TKxDockTabPageControl* HostPages(TControl* C) {
  auto* H = dynamic_cast<TKxDockTabHostForm*>(C);
  return H ? H->PageControl : nullptr;
}
}  // namespace

void TKxDockInfoTree::ScanTreeZone(TKxDockBaseZone* Zone) {
  if (FScanState == snDeleted || InfoStyle == isNone) {
    TKxDockBaseTree::ScanTreeZone(Zone);
    return;
  }
  auto* Z = static_cast<TKxDockInfoZone*>(Zone);
  if (InfoStyle == isQuillWriteInfo) {
    if (Z != FTopZone) WriteZone(Z);
  } else if (InfoStyle == isQuillReadInfo) {
    for (TKxDockBaseZone* C = Z->ChildZone; C; C = C->NextSibling) {
      auto* IC = static_cast<TKxDockInfoZone*>(C);
      IC->DockControl = FindDockForm(IC->DockFormName);
    }
    SetDockControlInfo(Z);
  }
}

// --- scanning the screen into the tree ---

void TKxDockInfoTree::CreateZoneAndAddInfoFromApp(TControl* Control) {
  auto* Parent = static_cast<TKxDockInfoZone*>(FCurrentZone);
  auto* Z = static_cast<TKxDockInfoZone*>(AddChildZone(Parent, nullptr));
  Z->ParentName = Parent->DockFormName;
  Z->SetDockInfoFromControlToNode(Control);
  auto* Panel = PanelOf(Control);
  Z->DockFormName = Panel ? Parent->DockFormName + RsDockKxDockInfoSplitter + Control->Name() : Control->Name();

  FDataStream->Clear();
  if (Panel) {
    if (TKxDockTree* T = TreeOf(Panel)) T->SaveToStream(FDataStream);
  } else if (TKxDockTabPageControl* Pages = HostPages(Control)) {
    Pages->SaveToStream(FDataStream);
  } else if (TKxDockTree* T = HostTree(Control)) {
    T->SaveToStream(FDataStream);
  }
  Z->DockClientData = FDataStream->Size() > 0 ? KxDockStreamDataToString(FDataStream) : String();

  auto Nested = [&](TControl* Child) {
    FCurrentZone = Z;
    CreateZoneAndAddInfoFromApp(Child);
    FCurrentZone = Parent;
  };
  if (TKxDockBaseControl* BC = dynamic_cast<TCustomForm*>(Control) ? KxFindDockBaseControl(Control) : nullptr) {
    Z->SetDockInfoFromDockControlToNode(BC);
    Z->DockFormStyle = HostPages(Control) ? dsTab : dynamic_cast<TKxDockConjoinHostForm*>(Control) ? dsConjoin : dsNormal;
    if (auto* Host = dynamic_cast<TKxDockableForm*>(Control); Host && dynamic_cast<TKxDockClient*>(BC)) {
      if (TWinControl* Site = Host->GetDockableControl())
        for (Integer I = 0; I < Site->DockClientCount(); ++I) Nested(Site->DockClients(I));
    }
    if (auto* Server = dynamic_cast<TKxDockServer*>(BC)) {
      for (TKxDockPosition I : {dpLeft, dpRight, dpTop, dpBottom, dpCustom})
        if (TKxDockPanel* P = Server->DockPanel(I)) {
          Nested(P);
          // The forms pinned away into the panel's auto-hide channel.
          if (auto* V = dynamic_cast<TKxDockVSNETPanel*>(P); V && V->VSChannel && V->VSChannel->VSPopupPanel)
            Nested(V->VSChannel->VSPopupPanel);
        }
    }
  }
  if (Panel) {
    Z->DockFormStyle = dsDockPanel;
    for (Integer I = 0; I < Panel->DockClientCount(); ++I) Nested(Panel->DockClients(I));
  }
}

// --- writing ---

void TKxDockInfoTree::WriteZone(TKxDockInfoZone* Z) {
  TKxCustomAppStorage* S = AppStorage;
  const String Names = TKxCustomAppStorage::ConcatPaths({FFormsPath, kFormNames});
  S->WriteString(Names, S->ReadString(Names) + Z->DockFormName + ";");
  const String D = TKxCustomAppStorage::ConcatPaths({FFormsPath, Z->DockFormName});
  auto Key = [&](const char* K) { return TKxCustomAppStorage::ConcatPaths({D, K}); };
  auto Int = [&](const char* K, Integer V) {
    if (V != 0) S->WriteInteger(Key(K), V);
  };
  auto Flag = [&](const char* K, bool V) {
    if (!V) S->WriteBoolean(Key(K), V);
  };
  S->WriteString(Key("ParentName"), Z->ParentName);
  Int("DockLeft", Z->DockRect.Left);
  Int("DockTop", Z->DockRect.Top);
  Int("DockRight", Z->DockRect.Right);
  Int("DockBottom", Z->DockRect.Bottom);
  S->WriteString(Key("LastDockSiteName"), Z->LastDockSiteName);
  Int("UnDockLeft", Z->UnDockLeft);
  Int("UnDockTop", Z->UnDockTop);
  Int("LRDockWidth", Z->LRDockWidth);
  Int("TBDockHeight", Z->TBDockHeight);
  Int("UnDockWidth", Z->UnDockWidth);
  Int("UnDockHeight", Z->UnDockHeight);
  Int("VSPaneWidth", Z->VSPaneWidth);
  Flag("Visible", Z->Visible);
  Int("BorderStyle", Z->BorderStyle);
  Int("FormStyle", Z->FormStyle);
  Int("WindowState", Z->WindowState);
  Int("DockFormStyle", Z->DockFormStyle);
  Flag("CanDocked", Z->CanDocked);
  Flag("EachOtherDocked", Z->EachOtherDocked);
  Flag("LeftDocked", Z->LeftDocked);
  Flag("TopDocked", Z->TopDocked);
  Flag("RightDocked", Z->RightDocked);
  Flag("BottomDocked", Z->BottomDocked);
  Flag("CustomDocked", Z->CustomDocked);
  S->WriteString(Key("DockClientData"), Z->DockClientData);
}

void TKxDockInfoTree::WriteInfoToAppStorage() {
  // Every zone name becomes a folder and must find its form again: the names
  // are checked before the old layout is removed.
  std::set<String> Seen;
  std::vector<TKxDockBaseZone*> Stack;
  if (FTopZone->ChildZone) Stack.push_back(FTopZone->ChildZone);
  while (!Stack.empty()) {
    auto* Z = static_cast<TKxDockInfoZone*>(Stack.back());
    Stack.pop_back();
    if (!ValidZoneName(Z->DockFormName))
      throw EKxDockError("A docked form needs a name to be saved: \"" + Z->DockFormName + "\"");
    if (!Seen.insert(Z->DockFormName).second)
      throw EKxDockError("Two docked forms share the name \"" + Z->DockFormName + "\"");
    if (Z->NextSibling) Stack.push_back(Z->NextSibling);
    if (Z->ChildZone) Stack.push_back(Z->ChildZone);
  }
  FFormsPath = AppStorage->GetAbsPath(TKxCustomAppStorage::ConcatPaths({AppStoragePath, "Forms"}));
  AppStorage->InUpdate([&] {
    // Only the layout's own folder is replaced; what else the storage holds
    // stays.
    AppStorage->DeleteSubTree(FFormsPath);
    InfoStyle = isQuillWriteInfo;
    try {
      MiddleScanTree(FTopZone);
    } catch (...) {
      InfoStyle = isNone;
      throw;
    }
    InfoStyle = isNone;
  });
}

// --- reading ---

void TKxDockInfoTree::ReadZone(const std::vector<String>& Names, const std::vector<String>& Parents, size_t I) {
  TKxCustomAppStorage* S = AppStorage;
  const String D = TKxCustomAppStorage::ConcatPaths({FFormsPath, Names[I]});
  if (!S->PathExists(D)) return;
  auto* Parent = FCurrentZone;
  auto* Z = static_cast<TKxDockInfoZone*>(AddChildZone(Parent, nullptr));
  auto Key = [&](const char* K) { return TKxCustomAppStorage::ConcatPaths({D, K}); };
  auto Int = [&](const char* K) { return S->ReadInteger(Key(K), 0); };
  auto Flag = [&](const char* K) { return S->ReadBoolean(Key(K), true); };
  Z->DockFormName = Names[I];
  Z->ParentName = Parents[I];
  Z->DockRect = TRect(Int("DockLeft"), Int("DockTop"), Int("DockRight"), Int("DockBottom"));
  Z->LastDockSiteName = S->ReadString(Key("LastDockSiteName"));
  Z->UnDockLeft = Int("UnDockLeft");
  Z->UnDockTop = Int("UnDockTop");
  Z->LRDockWidth = Int("LRDockWidth");
  Z->TBDockHeight = Int("TBDockHeight");
  Z->UnDockWidth = Int("UnDockWidth");
  Z->UnDockHeight = Int("UnDockHeight");
  Z->VSPaneWidth = Int("VSPaneWidth");
  Z->Visible = Flag("Visible");
  const Integer Border = Int("BorderStyle"), FormStyle = Int("FormStyle"), State = Int("WindowState"),
                Style = Int("DockFormStyle");
  if (Border < bsNone || Border > bsSizeToolWin) Damaged(Names[I], "border style");
  // The forms here are never MDI forms: such a style could not be applied.
  if (FormStyle != fsNormal && FormStyle != fsStayOnTop) Damaged(Names[I], "form style");
  if (State < wsNormal || State > wsMaximized) Damaged(Names[I], "window state");
  if (Style < dsNormal || Style > dsDockPanel) Damaged(Names[I], "dock form style");
  Z->BorderStyle = TFormBorderStyle(Border);
  Z->FormStyle = TFormStyle(FormStyle);
  Z->WindowState = TWindowState(State);
  Z->DockFormStyle = TKxDockFormStyle(Style);
  Z->CanDocked = Flag("CanDocked");
  Z->EachOtherDocked = Flag("EachOtherDocked");
  Z->LeftDocked = Flag("LeftDocked");
  Z->TopDocked = Flag("TopDocked");
  Z->RightDocked = Flag("RightDocked");
  Z->BottomDocked = Flag("BottomDocked");
  Z->CustomDocked = Flag("CustomDocked");
  Z->DockClientData = S->ReadString(Key("DockClientData"));
  CheckZone(Z);
  // Children are listed before their parent.
  for (size_t N = I; N-- > 0;) {
    if (Parents[N] != Names[I]) continue;
    FCurrentZone = Z;
    ReadZone(Names, Parents, N);
    FCurrentZone = Parent;
  }
  CheckConjoinStream(Z);
}

void TKxDockInfoTree::CheckZone(TKxDockInfoZone* Z) {
  const TRect& R = Z->DockRect;
  for (Integer V : {R.Left, R.Top, R.Right, R.Bottom, Z->UnDockLeft, Z->UnDockTop})
    if (V < -kMaxCoord || V > kMaxCoord) Damaged(Z->DockFormName, "position");
  // A rectangle turned inside out is no form's (a value missing from a file
  // cut short reads as 0); an empty one is left unapplied.
  if (R.Right < R.Left || R.Bottom < R.Top) Damaged(Z->DockFormName, "rectangle");
  for (Integer V : {R.Right - R.Left, R.Bottom - R.Top, Z->LRDockWidth, Z->TBDockHeight, Z->UnDockWidth,
                    Z->UnDockHeight, Z->VSPaneWidth})
    if (V < 0 || V > kMaxSize) Damaged(Z->DockFormName, "size");
  if (Z->LastDockSiteName.size() > 2 * kMaxZoneName + 1) Damaged(Z->DockFormName, "last dock site name");
  if (Z->DockClientData.size() > kMaxDataText) Damaged(Z->DockFormName, "layout data length");
  // A host made again at load takes the zone's name as its component name.
  if ((Z->DockFormStyle == dsConjoin || Z->DockFormStyle == dsTab) && !IsValidIdent(Z->DockFormName))
    Damaged(Z->DockFormName, "host name");
  if (Z->DockClientData.empty()) return;
  // The stream is decoded and read through now, so that a damaged one is
  // refused before any form has moved.
  TMemoryStream Data;
  try {
    KxDockStringToStreamData(&Data, Z->DockClientData);
  } catch (const Exception& E) {
    Damaged(Z->DockFormName, "layout data (" + E.Message() + ")");
  }
  // The stream is read by the control the name finds, whatever the zone
  // claims to be, or by the host the zone makes: both must take it.
  TWinControl* Found = FindControlOfName(Z->DockFormName);
  auto Rewound = [&]() -> TMemoryStream* {
    Data.SetPosition(0);
    return &Data;
  };
  if (TKxDockTree* T = TreeOf(PanelOf(Found))) T->CheckStream(Rewound());
  if (HostPages(Found) || Z->DockFormStyle == dsTab) TKxDockTabPageControl::CheckStream(Rewound());
  // A conjoin host's stream is checked once its forms are read
  // (CheckConjoinStream): their style gives the tree that reads it.
}

void TKxDockInfoTree::CheckConjoinStream(TKxDockInfoZone* Z) {
  if (Z->DockClientData.empty()) return;
  if (!HostTree(FindControlOfName(Z->DockFormName)) && Z->DockFormStyle != dsConjoin) return;
  // Every host is emptied and freed before the layout is applied: the host
  // that reads this stream is made again by the dock client of its first
  // form, with that client's style's tree (a tree of another style reads
  // another version, or other bytes per zone).
  auto* First = static_cast<TKxDockInfoZone*>(Z->ChildZone);
  TKxDockClient* Client = First ? FindDockClient(FindDockForm(First->DockFormName)) : nullptr;
  TMemoryStream Data;
  KxDockStringToStreamData(&Data, Z->DockClientData);
  Data.SetPosition(0);
  // A spare panel reads the zone tree through without docking anything.
  TSpareConjoinPanel Spare(Client ? Client->GetDockStyle() : nullptr);
  KxDockSetDockSite(&Spare, true);
  try {
    if (TKxDockTree* T = TreeOf(&Spare)) T->CheckStream(&Data);
  } catch (...) {
    KxDockSetDockSite(&Spare, false);
    throw;
  }
  KxDockSetDockSite(&Spare, false);
}

void TKxDockInfoTree::CreateZoneAndAddInfoFromAppStorage() {
  TKxCustomAppStorage* S = AppStorage;
  FFormsPath = S->GetAbsPath(TKxCustomAppStorage::ConcatPaths({AppStoragePath, "Forms"}));
  const String NamesKey = TKxCustomAppStorage::ConcatPaths({FFormsPath, kFormNames});
  if (!S->ValueStored(NamesKey)) return;
  const String Text = S->ReadString(NamesKey);
  if (Text.size() > kMaxLayoutZones * (kMaxZoneName + 1)) Damaged("", "list of form names");
  std::vector<String> Names, Parents;
  std::set<String> Seen;
  // The text after the last ";" is ignored.
  for (size_t From = 0, To; (To = Text.find(';', From)) != String::npos; From = To + 1) {
    const String N = Text.substr(From, To - From);
    if (!ValidZoneName(N)) Damaged(N, "form name");
    if (!Seen.insert(N).second) Damaged(N, "repeated form name");
    // Plain forms that no longer exist are dropped; panels and hosts stay.
    const String D = TKxCustomAppStorage::ConcatPaths({FFormsPath, N});
    if (S->ReadInteger(TKxCustomAppStorage::ConcatPaths({D, "DockFormStyle"}), 0) == 0 && !FindDockForm(N))
      continue;
    if (Names.size() >= kMaxLayoutZones) Damaged("", "number of zones");
    Names.push_back(N);
    Parents.push_back(S->ReadString(TKxCustomAppStorage::ConcatPaths({D, "ParentName"})));
    if (Parents.back().size() > kMaxZoneName) Damaged(N, "parent name");
  }
  InfoStyle = isQuillReadInfo;
  try {
    for (size_t I = Names.size(); I-- > 0;) {
      if (!Parents[I].empty()) continue;
      FCurrentZone = FTopZone;
      ReadZone(Names, Parents, I);
    }
  } catch (...) {
    InfoStyle = isNone;
    FCurrentZone = FTopZone;
    throw;
  }
  InfoStyle = isNone;
  FCurrentZone = FTopZone;
}

// --- applying ---

void TKxDockInfoTree::SetDockControlInfo(TKxDockInfoZone* Zone) {
  if (Zone->DockFormName.empty()) return;
  TWinControl* C = FindControlOfName(Zone->DockFormName);
  if (!C && Zone->GetChildControlCount() > 1) C = CreateHostControl(Zone);
  if (!C) return;
  if (!Zone->DockClientData.empty()) {
    FDataStream->Clear();
    KxDockStringToStreamData(FDataStream, Zone->DockClientData);
    FDataStream->SetPosition(0);
    if (TKxDockTree* T = TreeOf(PanelOf(C))) WithoutAlign(C, [&] { T->LoadFromStream(FDataStream); });
    else if (TKxDockTree* HT = HostTree(C)) WithoutAlign(C, [&] { HT->LoadFromStream(FDataStream); });
    else if (TKxDockTabPageControl* Pages = HostPages(C)) WithoutAlign(C, [&] { Pages->LoadFromStream(FDataStream); });
  }
  Zone->SetDockInfoFromNodeToControl(C);
  if (dynamic_cast<TCustomForm*>(C))
    if (TKxDockBaseControl* BC = KxFindDockBaseControl(C)) Zone->SetDockInfoFromNodeToDockControl(BC);
}

void TKxDockInfoTree::ReadInfoFromAppStorage() {
  AppStorage->BeginUpdate();
  try {
    // Read and checked whole before any form moves.
    CreateZoneAndAddInfoFromAppStorage();
    DoFloatAllForm();
    Application->ProcessMessages();
    InfoStyle = isQuillReadInfo;
    MiddleScanTree(FTopZone);
  } catch (...) {
    InfoStyle = isNone;
    AppStorage->EndUpdate();
    throw;
  }
  InfoStyle = isNone;
  AppStorage->EndUpdate();
}

// ---------------------------------------------------------------------------
// Routines

void SaveDockTreeToAppStorage(TKxCustomAppStorage* AppStorage, const String& AppStoragePath) {
  if (!AppStorage) throw EKxDockError("No storage to save the docking layout to");
  TKxDockInfoTree Tree;
  AppStorage->InUpdate([&] {
    HideAllPopupPanel(nullptr);
    for (Integer I = 0; I < Screen->CustomFormCount(); ++I) {
      TCustomForm* F = Screen->CustomForms(I);
      if (F->Parent() || !(FindDockClient(F) || FindDockServer(F))) continue;
      Tree.SetCurrentZone(Tree.TopZone());
      Tree.CreateZoneAndAddInfoFromApp(F);
    }
    Tree.SetCurrentZone(Tree.TopZone());
    Tree.AppStorage = AppStorage;
    Tree.AppStoragePath = AppStoragePath;
    Tree.WriteInfoToAppStorage();
  });
}

void LoadDockTreeFromAppStorage(TKxCustomAppStorage* AppStorage, const String& AppStoragePath) {
  if (!AppStorage) throw EKxDockError("No storage to load the docking layout from");
  TKxDockInfoTree Tree;
  AppStorage->InUpdate([&] {
    HideAllPopupPanel(nullptr);
    BeginDockLoading();
    try {
      Tree.AppStorage = AppStorage;
      Tree.AppStoragePath = AppStoragePath;
      Tree.ReadInfoFromAppStorage();
    } catch (...) {
      EndDockLoading();
      throw;
    }
    EndDockLoading();
  });
}

namespace {

std::unique_ptr<TKxAppIniFileStorage> OpenLayoutFile(const String& FileName) {
  auto S = std::make_unique<TKxAppIniFileStorage>(nullptr);
  S->SetFlushOnDestroy(false);
  S->SetLocation(flCustom);
  S->SetFileName(FileName);
  S->Reload();
  return S;
}

std::unique_ptr<TKxAppRegistryStorage> OpenLayoutKey(Cardinal RootKey, const String& RegPath) {
  auto S = std::make_unique<TKxAppRegistryStorage>(nullptr);
  S->SetRegRoot(HKEY(RootKey));
  S->SetPath(RegPath);
  return S;
}

}  // namespace

void SaveDockTreeToReg(Cardinal RootKey, const String& RegPath) {
  SaveDockTreeToAppStorage(OpenLayoutKey(RootKey, RegPath).get(), String());
}

void LoadDockTreeFromReg(Cardinal RootKey, const String& RegPath) {
  LoadDockTreeFromAppStorage(OpenLayoutKey(RootKey, RegPath).get(), String());
}

void SaveDockTreeToFile(const String& FileName) {
  auto S = OpenLayoutFile(FileName);
  // A failed save is not flushed: the file keeps the layout it had.
  SaveDockTreeToAppStorage(S.get(), String());
  S->Flush();
}

void LoadDockTreeFromFile(const String& FileName) {
  auto S = OpenLayoutFile(FileName);
  LoadDockTreeFromAppStorage(S.get(), String());
}

}  // namespace kx
