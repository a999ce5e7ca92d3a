#include "Masks.h"

#include "SysUtils.internal.h"

namespace vcl {

VCL_CLASS(EMaskException, Exception)
VCL_CLASS(TMask, TObject)

namespace {

// Code points of UTF-8 text; a byte that starts no valid sequence stands
// for itself, so any text can be matched.
std::u32string MaskCodePoints(const String& S) {
  std::u32string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    char32_t Cp;
    bool Valid;
    I += detail::DecodeUtf8(S.data(), S.size(), I, Cp, Valid);
    R.push_back(Cp);
  }
  return R;
}

bool ItemAccepts(const std::vector<std::pair<char32_t, char32_t>>& Ranges, bool Negated, char32_t C) {
  bool In = false;
  for (const auto& [Lo, Hi] : Ranges)
    if (C >= Lo && C <= Hi) {
      In = true;
      break;
    }
  return In != Negated;
}

}  // namespace

TMask::TMask(const String& MaskValue) {
  const std::u32string M = MaskCodePoints(AnsiLowerCase(MaskValue));
  for (size_t I = 0; I < M.size(); ++I) {
    TItem It;
    switch (M[I]) {
      case U'*':
        // A run of stars matches what one star matches.
        if (!FItems.empty() && FItems.back().Kind == TItem::ikStar) continue;
        It.Kind = TItem::ikStar;
        break;
      case U'?': It.Kind = TItem::ikAny; break;
      case U'[': {
        It.Kind = TItem::ikSet;
        size_t J = I + 1;
        if (J < M.size() && M[J] == U'!') {
          It.Negated = true;
          ++J;
        }
        const size_t First = J;
        bool Closed = false;
        while (J < M.size()) {
          if (M[J] == U']' && J > First) {
            Closed = true;
            break;
          }
          char32_t Lo = M[J], Hi = M[J];
          if (J + 2 < M.size() && M[J + 1] == U'-' && M[J + 2] != U']') {
            Hi = M[J + 2];
            J += 2;
          }
          // A reversed range holds no character, as in shell patterns.
          if (Lo <= Hi) It.Ranges.emplace_back(Lo, Hi);
          ++J;
        }
        if (!Closed) throw EMaskException(Format("'%s' is an invalid mask at (%d)", {MaskValue, Integer(I + 1)}));
        I = J;
        break;
      }
      default: It.Ch = M[I]; break;
    }
    FItems.push_back(std::move(It));
  }
}

TMask::~TMask() = default;

bool TMask::Matches(const String& FileName) const {
  const std::u32string S = MaskCodePoints(AnsiLowerCase(FileName));
  // Greedy match with one back-track point: the last star seen. Linear in
  // practice and never exponential, however many stars the mask holds.
  size_t Si = 0, Mi = 0, StarMi = size_t(-1), StarSi = 0;
  while (Si < S.size()) {
    if (Mi < FItems.size()) {
      const TItem& It = FItems[Mi];
      if (It.Kind == TItem::ikStar) {
        StarMi = Mi++;
        StarSi = Si;
        continue;
      }
      const bool Ok = It.Kind == TItem::ikAny || (It.Kind == TItem::ikChar && It.Ch == S[Si]) ||
                      (It.Kind == TItem::ikSet && ItemAccepts(It.Ranges, It.Negated, S[Si]));
      if (Ok) {
        ++Mi;
        ++Si;
        continue;
      }
    }
    if (StarMi == size_t(-1)) return false;
    Mi = StarMi + 1;
    Si = ++StarSi;
  }
  while (Mi < FItems.size() && FItems[Mi].Kind == TItem::ikStar) ++Mi;
  return Mi == FItems.size();
}

bool MatchesMask(const String& FileName, const String& Mask) { return TMask(Mask).Matches(FileName); }

}  // namespace vcl
