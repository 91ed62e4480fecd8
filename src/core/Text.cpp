#include "Text.h"

#include <algorithm>
#include <iterator>

namespace orv {

std::vector<std::wstring> SplitLines(std::wstring_view text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != L'\r' && c != L'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::wstring JoinLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const auto& line : lines) {
    text += line;
    text += kCrLf;
  }
  return text;
}

std::wstring NormalizeLineBreaks(std::wstring_view text) { return JoinLines(SplitLines(text)); }

std::wstring TrimControl(std::wstring_view text) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] <= L' ') ++first;
  while (last > first && text[last - 1] <= L' ') --last;
  return std::wstring(text.substr(first, last - first));
}

wchar_t FoldCase(wchar_t c) {
  if ((c >= L'A' && c <= L'Z') || (c >= L'\u0410' && c <= L'\u042F')) return static_cast<wchar_t>(c + 0x20);
  if (c == L'\u0401') return L'\u0451';
  return c;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

namespace {

// Ranges of letters whose upper case lies `offset` away: every `step`-th unit from `first` to
// `last` (2 where upper and lower case alternate, upper case first). Ascending, none
// overlapping.
struct CaseRun {
  wchar_t first, last;
  int offset, step;
};
constexpr CaseRun kCaseRuns[] = {
    {0x0061, 0x007A, -0x20, 1},
    {0x00E0, 0x00F6, -0x20, 1},
    {0x00F8, 0x00FE, -0x20, 1},
    {0x0101, 0x012F, -1, 2},
    {0x0133, 0x0137, -1, 2},
    {0x013A, 0x0148, -1, 2},
    {0x014B, 0x0177, -1, 2},
    {0x017A, 0x017E, -1, 2},
    {0x0183, 0x0185, -1, 2},
    {0x01A1, 0x01A5, -1, 2},
    {0x01B4, 0x01B6, -1, 2},
    {0x01CE, 0x01DC, -1, 2},
    {0x01DF, 0x01EF, -1, 2},
    {0x01F5, 0x01F5, -1, 2},
    {0x01F9, 0x021F, -1, 2},
    {0x0223, 0x0233, -1, 2},
    {0x023C, 0x023C, -1, 2},
    {0x0242, 0x0242, -1, 2},
    {0x0247, 0x024F, -1, 2},
    {0x0256, 0x0257, 0x0189 - 0x0256, 1},
    {0x028A, 0x028B, 0x01B1 - 0x028A, 1},
    {0x0371, 0x0373, -1, 2},
    {0x037B, 0x037D, 0x03FD - 0x037B, 1},
    {0x03AD, 0x03AF, 0x0388 - 0x03AD, 1},
    {0x03B1, 0x03C1, -0x20, 1},
    {0x03C3, 0x03CB, -0x20, 1},
    {0x03CD, 0x03CE, 0x038E - 0x03CD, 1},
    {0x03D9, 0x03EF, -1, 2},
    {0x0430, 0x044F, -0x20, 1},
    {0x0450, 0x045F, -0x50, 1},
    {0x0461, 0x0481, -1, 2},
    {0x048B, 0x04BF, -1, 2},
    {0x04C2, 0x04CE, -1, 2},
    {0x04D1, 0x052F, -1, 2},
    {0x0561, 0x0586, -0x30, 1},
    {0x1E01, 0x1E95, -1, 2},
    {0x1EA1, 0x1EFF, -1, 2},
    {0xFF41, 0xFF5A, -0x20, 1},
};

// The other lower case letters with their upper case, in ascending order.
struct Single {
  wchar_t lower, upper;
};
constexpr Single kSingles[] = {
    {0x00FF, 0x0178},  // ÿ Ÿ
    {0x0180, 0x0243},  // ƀ Ƀ
    {0x0188, 0x0187},  // ƈ Ƈ
    {0x018C, 0x018B},  // ƌ Ƌ
    {0x0192, 0x0191},  // ƒ Ƒ
    {0x0195, 0x01F6},  // ƕ Ƕ
    {0x0199, 0x0198},  // ƙ Ƙ
    {0x019A, 0x023D},  // ƚ Ƚ
    {0x019E, 0x0220},  // ƞ Ƞ
    {0x01A8, 0x01A7},  // ƨ Ƨ
    {0x01AD, 0x01AC},  // ƭ Ƭ
    {0x01B0, 0x01AF},  // ư Ư
    {0x01B9, 0x01B8},  // ƹ Ƹ
    {0x01BD, 0x01BC},  // ƽ Ƽ
    {0x01BF, 0x01F7},  // ƿ Ƿ
    {0x01C6, 0x01C4},  // ǆ Ǆ
    {0x01C9, 0x01C7},  // ǉ Ǉ
    {0x01CC, 0x01CA},  // ǌ Ǌ
    {0x01DD, 0x018E},  // ǝ Ǝ
    {0x01F3, 0x01F1},  // ǳ Ǳ
    {0x023F, 0x2C7E},  // ȿ Ȿ
    {0x0240, 0x2C7F},  // ɀ Ɀ
    {0x0250, 0x2C6F},  // ɐ Ɐ
    {0x0251, 0x2C6D},  // ɑ Ɑ
    {0x0252, 0x2C70},  // ɒ Ɒ
    {0x0253, 0x0181},  // ɓ Ɓ
    {0x0254, 0x0186},  // ɔ Ɔ
    {0x0259, 0x018F},  // ə Ə
    {0x025B, 0x0190},  // ɛ Ɛ
    {0x025C, 0xA7AB},  // ɜ Ɜ
    {0x0260, 0x0193},  // ɠ Ɠ
    {0x0261, 0xA7AC},  // ɡ Ɡ
    {0x0263, 0x0194},  // ɣ Ɣ
    {0x0265, 0xA78D},  // ɥ Ɥ
    {0x0266, 0xA7AA},  // ɦ Ɦ
    {0x0268, 0x0197},  // ɨ Ɨ
    {0x0269, 0x0196},  // ɩ Ɩ
    {0x026A, 0xA7AE},  // ɪ Ɪ
    {0x026B, 0x2C62},  // ɫ Ɫ
    {0x026C, 0xA7AD},  // ɬ Ɬ
    {0x026F, 0x019C},  // ɯ Ɯ
    {0x0271, 0x2C6E},  // ɱ Ɱ
    {0x0272, 0x019D},  // ɲ Ɲ
    {0x0275, 0x019F},  // ɵ Ɵ
    {0x027D, 0x2C64},  // ɽ Ɽ
    {0x0280, 0x01A6},  // ʀ Ʀ
    {0x0282, 0xA7C5},  // ʂ Ʂ
    {0x0283, 0x01A9},  // ʃ Ʃ
    {0x0287, 0xA7B1},  // ʇ Ʇ
    {0x0288, 0x01AE},  // ʈ Ʈ
    {0x0289, 0x0244},  // ʉ Ʉ
    {0x028C, 0x0245},  // ʌ Ʌ
    {0x0292, 0x01B7},  // ʒ Ʒ
    {0x029D, 0xA7B2},  // ʝ Ʝ
    {0x029E, 0xA7B0},  // ʞ Ʞ
    {0x0377, 0x0376},  // ͷ Ͷ
    {0x03AC, 0x0386},  // ά Ά
    {0x03CC, 0x038C},  // ό Ό
    {0x03D7, 0x03CF},  // ϗ Ϗ
    {0x03F2, 0x03F9},  // ϲ Ϲ
    {0x03F3, 0x037F},  // ϳ Ϳ
    {0x03F8, 0x03F7},  // ϸ Ϸ
    {0x03FB, 0x03FA},  // ϻ Ϻ
    {0x04CF, 0x04C0},  // ӏ Ӏ
};

}  // namespace

wchar_t FileNameUpperCase(wchar_t c) {
  for (const CaseRun& run : kCaseRuns) {
    if (c < run.first) break;
    if (c <= run.last) return (c - run.first) % run.step ? c : static_cast<wchar_t>(c + run.offset);
  }
  const auto single = std::lower_bound(std::begin(kSingles), std::end(kSingles), c,
                                       [](const Single& row, wchar_t unit) { return row.lower < unit; });
  return single != std::end(kSingles) && single->lower == c ? single->upper : c;
}

bool SameFileName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && FileNameUpperCase(a[i]) != FileNameUpperCase(b[i])) return false;
  return true;
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view what, std::wstring_view with) {
  if (what.empty()) return std::wstring(text);
  std::wstring result;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(what, pos)) != std::wstring_view::npos; pos = hit + what.size()) {
    result.append(text.substr(pos, hit - pos));
    result.append(with);
  }
  result.append(text.substr(pos));
  return result;
}

}  // namespace orv
