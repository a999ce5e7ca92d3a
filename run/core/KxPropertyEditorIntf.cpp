/*
 * Defines the identifiers by which an object is asked for its two property-editor interfaces.
 */
#include "KxPropertyEditorIntf.h"

namespace kx {

const TGUID IKxPropertyEditorHandler::IID = TGUID::FromString("{7E3B9C41-2D58-4A6F-B0E2-91C4D7A35F18}");
const TGUID IKxPropertyListEditorHandler::IID = TGUID::FromString("{C5A04E87-6B19-4F3D-8E72-0D9A1B6C4E53}");

}  // namespace kx
