#include "Classes.Streaming.h"

namespace vcl {

VCL_CLASS(TFiler, TObject)
VCL_CLASS(TReader, TFiler)
VCL_CLASS(TWriter, TFiler)

void TReader::ReadData(TComponent*) { throw EFilerError("Component streaming is not available"); }
void TWriter::WriteData(TComponent*) { throw EFilerError("Component streaming is not available"); }

}  // namespace vcl
