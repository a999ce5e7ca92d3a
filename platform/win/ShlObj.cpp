// Identifiers of the shell's band interfaces and wide-text helpers.
#include "win/ShlObj.h"

#include "Classes.Streaming.internal.h"
#include "SysUtils.h"

namespace vcl {

// The same identifier as IDeskBand::IID below: here it names a command group for Exec, there an
// interface for QueryInterface.
const TGUID CGID_DeskBand = TGUID::FromString("{EB0FE172-1A3A-11D0-89B3-00A0C90A90AC}");
const TGUID CATID_DeskBand = TGUID::FromString("{00021492-0000-0000-C000-000000000046}");
const TGUID CATID_InfoBand = TGUID::FromString("{00021493-0000-0000-C000-000000000046}");
const TGUID CATID_CommBand = TGUID::FromString("{00021494-0000-0000-C000-000000000046}");

const TGUID IOleWindow::IID = TGUID::FromString("{00000114-0000-0000-C000-000000000046}");
const TGUID IDockingWindow::IID = TGUID::FromString("{012DD920-7B26-11D0-8CA9-00A0C92DBFE8}");
const TGUID IDeskBand::IID = TGUID::FromString("{EB0FE172-1A3A-11D0-89B3-00A0C90A90AC}");
const TGUID IObjectWithSite::IID = TGUID::FromString("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
const TGUID IPersist::IID = TGUID::FromString("{0000010C-0000-0000-C000-000000000046}");
const TGUID IPersistStream::IID = TGUID::FromString("{00000109-0000-0000-C000-000000000046}");
const TGUID IInputObject::IID = TGUID::FromString("{68284FAA-6A48-11D0-8C78-00C04FD918B4}");
const TGUID IInputObjectSite::IID = TGUID::FromString("{F1DB8392-7331-11D0-8C99-00A0C92DBFE8}");
const TGUID IOleCommandTarget::IID = TGUID::FromString("{B722BCCB-4E68-101B-A2BC-00AA00404770}");
const TGUID IContextMenu::IID = TGUID::FromString("{000214E4-0000-0000-C000-000000000046}");

// Stops at the first zero unit or after Max units, so a completely filled buffer without a
// terminator is not read past its end. A null buffer gives an empty text.
String WideBufferToString(const char16_t* Buffer, size_t Max) {
  if (!Buffer) return String();
  size_t N = 0;
  while (N < Max && Buffer[N]) ++N;
  return Utf16ToUtf8(WideString(Buffer, N));
}

void StringToWideBuffer(const String& S, char16_t* Buffer, size_t Max) {
  if (!Buffer || Max == 0) return;
  std::u16string W = streaming::Utf8ToUtf16(S);
  // One unit is reserved for the terminator. With Max 4 and the text "ab" plus an emoji, W has 4
  // units and N starts at 3; unit 2 is the first half of the emoji's pair, so N drops to 2 and the
  // result is "ab".
  size_t N = std::min(W.size(), Max - 1);
  // Do not leave half a surrogate pair at the cut.
  if (N < W.size() && N > 0 && W[N - 1] >= 0xD800 && W[N - 1] < 0xDC00) --N;
  std::copy(W.begin(), W.begin() + N, Buffer);
  // N is at most Max - 1, so the terminator fits even after a cut. Units beyond it keep their old
  // content.
  Buffer[N] = 0;
}

}  // namespace vcl
