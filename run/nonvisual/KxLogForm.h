// The viewer of a log file: the records in a report list, saved or printed
// as "[time] title > description" lines.
#pragma once

#include "KxComponent.h"

namespace vcl {
class TListView;
class TToolBar;
class TToolButton;
class TActionList;
class TAction;
class TSaveDialog;
class TImageList;
}  // namespace vcl

namespace kx {
using namespace vcl;

class TFoLog : public TKxForm {
  VCL_DECLARE_CLASS(TFoLog, TKxForm)
 public:
  explicit TFoLog(TComponent* AOwner);
  void MakeLogLines(TStrings* Lines);
  void SaveExecute(TObject* Sender);
  void PrintExecute(TObject* Sender);

  TToolBar* ToolBar = nullptr;
  // The buttons' pictures (a disk and a printer), drawn in code.
  TImageList* Images = nullptr;
  TActionList* ActionList = nullptr;
  TAction* Save = nullptr;
  TAction* Print = nullptr;
  TListView* ListView = nullptr;
  TSaveDialog* SaveDialog = nullptr;
};

}  // namespace kx
