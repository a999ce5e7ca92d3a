/*
 * Defines the captions and error texts of the grid exporters, several of them patterns whose %s
 * and %d are filled by position, so rewording one must keep its placeholders in the same order and
 * of the same kind.
 */
#include "KxDBGridExportConst.h"

namespace kx {

const String RsExportWord = "Exporting to a word-processor document...";
const String RsExportExcel = "Exporting to a spreadsheet...";
const String RsExportHTML = "Exporting to HTML...";
const String RsHTMLExportDocTitle = "Grid to HTML Export";
const String RsExportFile = "Exporting data to a file...";
const String RsExportClipboard = "Exporting data to the clipboard...";
const String RsEGridIsUnassigned = "No grid is assigned to the exporter";
const String RsEDataSetDataSourceIsUnassigned = "The grid has no data source or its data source has no dataset";
const String RsEExportNoFileName = "%s: no file name is given";
const String RsEExportWriteFailed = "Cannot write the export file \"%s\": %s";
const String RsEExportNoOfficeApplication =
    "%s: no office application runs here; the export writes a document file and cannot show or keep "
    "an application open";
const String RsEExportUnwritableText = "%s holds %s, which %s cannot hold; nothing was written";
// The length counts escapes: a control character written as "_x0001_" takes 7 characters of the
// 32767 allowed, so the number can exceed what the user sees.
const String RsEExportTextTooLong = "%s is %d characters long as a workbook writes it; a workbook cell holds at most %d; nothing was written";

}  // namespace kx
