/*
 * Cuts, joins, trims, compares and substitutes wide text, with no state kept between calls.
 * Splitting and joining form a pair: a text sent through both has CR LF after each line, whatever
 * breaks it came with. Case folding maps single characters by fixed ranges, independent of the
 * locale, and the comparison rests on it.
 */
#include "Text.h"

namespace orv {

std::vector<std::wstring> SplitLines(std::wstring_view text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != L'\r' && c != L'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is one break: without this step "a\r\nb" would give an empty line between "a" and "b".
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
  // In both ranges the small letter lies 0x20 above its capital; U+0401 lies outside them.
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

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view what, std::wstring_view with) {
  // An empty pattern matches everywhere without moving `pos`, so the loop would never end.
  if (what.empty()) return std::wstring(text);
  std::wstring result;
  size_t pos = 0;
  // The search goes on behind the match in the source, so inserted text is not searched again: "a"
  // to "aa" ends.
  for (size_t hit; (hit = text.find(what, pos)) != std::wstring_view::npos; pos = hit + what.size()) {
    result.append(text.substr(pos, hit - pos));
    result.append(with);
  }
  result.append(text.substr(pos));
  return result;
}

}  // namespace orv
