#include "KxDBPublished.internal.h"

namespace kx {
namespace dbctl {

namespace {

std::unique_ptr<TPropInfo> NewProp(TClassRec* Rec, const char* Name, PTypeInfo Type) {
  auto P = std::make_unique<TPropInfo>();
  P->Name = Name;
  P->PropType = Type;
  P->Owner = Rec;
  P->NameIndex = Integer(Rec->Props.size());
  return P;
}

[[noreturn]] void Refuse(const TObject* Control, const String& Name) {
  throw EPropertyError(Control->ClassType()->Name + "." + Name +
                       " is not supported on this platform; only its default value can be kept");
}

}  // namespace

TPropInfo* PublishUnsupported(TClassRec* Rec, const char* Name, PTypeInfo Type, Int64 Default) {
  auto P = NewProp(Rec, Name, Type);
  const String N = Name;
  switch (Type->Kind) {
    case tkClass:
      P->GetObj = [](const TObject*) -> TObject* { return nullptr; };
      P->SetObj = [N](TObject* O, TObject* V) {
        if (V) Refuse(O, N);
      };
      break;
    case tkMethod:
      P->GetMethod = [](const TObject*) { return TMethod(); };
      P->SetMethod = [N](TObject* O, const TMethod& M) {
        if (M.Assigned()) Refuse(O, N);
      };
      break;
    default:
      P->Default = Default;
      P->GetOrd = [Default](const TObject*) { return Default; };
      P->SetOrd = [N, Default](TObject* O, Int64 V) {
        if (V != Default) Refuse(O, N);
      };
      break;
  }
  return AddPublishedProp(Rec, std::move(P));
}

TPropInfo* PublishUnsupported(TClassRec* Rec, const char* Name, const String& Default) {
  auto P = NewProp(Rec, Name, TypeInfo<String>());
  const String N = Name;
  P->GetStr = [Default](const TObject*) { return Default; };
  P->SetStr = [N, Default](TObject* O, const String& V) {
    if (V != Default) Refuse(O, N);
  };
  return AddPublishedProp(Rec, std::move(P));
}

PTypeInfo ImeModeTypeInfo() {
  static PTypeInfo Info =
      NewEnumTypeInfo("TImeMode", {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira",
                                   "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"});
  return Info;
}

PTypeInfo ClipboardCommandsTypeInfo() {
  static PTypeInfo Info = NewSetTypeInfo(
      "TKxClipboardCommands", NewEnumTypeInfo("TKxClipboardCommand", {"caCopy", "caCut", "caPaste", "caClear", "caUndo"}));
  return Info;
}

void PublishFlat(TClassRec* Rec, bool WithParentFlat) {
  PublishUnsupported(Rec, "Flat", TypeInfo<bool>(), 0);
  if (WithParentFlat) PublishUnsupported(Rec, "ParentFlat", TypeInfo<bool>(), 1);
}

void PublishImeSettings(TClassRec* Rec, bool WithOEMConvert) {
  PublishUnsupported(Rec, "ImeMode", ImeModeTypeInfo(), ImeDontCare);
  PublishUnsupported(Rec, "ImeName", String());
  if (WithOEMConvert) PublishUnsupported(Rec, "OEMConvert", TypeInfo<bool>(), 0);
}

}  // namespace dbctl
}  // namespace kx
