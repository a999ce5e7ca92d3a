// Message texts of the grid exporters.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

extern const String RsExportWord;
extern const String RsExportExcel;
extern const String RsExportHTML;
extern const String RsHTMLExportDocTitle;
extern const String RsExportFile;
extern const String RsExportClipboard;
extern const String RsEGridIsUnassigned;
extern const String RsEDataSetDataSourceIsUnassigned;
extern const String RsEExportNoFileName;          // exporter caption
extern const String RsEExportWriteFailed;         // file name, reason
extern const String RsEExportNoOfficeApplication; // what was asked for
extern const String RsEExportUnwritableText;      // where, which character, the format
extern const String RsEExportTextTooLong;         // where, its length, the limit

}  // namespace kx
