/*
 * Decides whether a mapped property source applies to a catalog type, and builds the text shown
 * for that source. The catalog lookups are passed in as functions. IsApplicable checks the quoted
 * path of a "HasDG" condition and a "?"-marked expression against hasPath. SourceText shows a
 * plain value as its path's display name. For an evaluated script it shows the text after the last
 * ";", or else the distinct quoted attribute paths joined by commas. DisplayText puts the
 * DataGroup in front of any source whose display name equals the target's.
 */
#include "MappedSourceRules.h"

#include <algorithm>
#include <set>

#include <hsa/port/ctype.h>

namespace Corvane::IFC::MappedSourceRules {

namespace {

// The condition text begins with the keyword, ASCII letters in any case.
bool StartsWithKeyword(const std::wstring& text, const wchar_t* prefix) {
  std::size_t i = 0;
  // A text shorter than the keyword fails at the first missing character: "hasdg(...)" matches
  // "HasDG", while "Has" does not.
  for (; prefix[i]; ++i)
    if (i >= text.size() || pw::ToLower(text[i]) != pw::ToLower(prefix[i])) return false;
  return true;
}

std::wstring WithoutSpace(const std::wstring& text) {
  std::wstring out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](wchar_t c) { return !pw::IsSpace(c); });
  return out;
}

std::wstring Convert(const std::wstring& path, const ToDisplayName& toDisplayName) {
  std::wstring out;
  // When the catalog knows no display name, the path itself is shown.
  return toDisplayName(path, out) ? out : path;
}

// A source named like the target property is qualified with the DataGroup it
// comes from: the path before its attribute, or before its last element step.
std::wstring DisplayText(const std::wstring& path, const std::wstring& target, const ToDisplayName& toDisplayName) {
  const std::wstring display = Convert(path, toDisplayName);
  // The target has already lost its spaces in SourceText, so a display name differing only in
  // spacing still counts as the same name.
  if (WithoutSpace(display) != target) return display;
  std::size_t cut = path.find(L"/@");
  if (cut == std::wstring::npos) cut = path.rfind(L'/');
  // Example: for "A/B/@Name", the cut is at index 3 and "A/B" is converted and put in front of the
  // name. For "A/B" with no "/@", the cut is the last "/", at index 1. A cut at 0 leaves nothing
  // to put in front.
  if (cut == std::wstring::npos || cut == 0) return display;
  return Convert(path.substr(0, cut), toDisplayName) + L" " + display;
}

}  // namespace

bool IsApplicable(const wchar_t* condition, const wchar_t* expression, const HasPath& hasPath) {
  const std::wstring cond = condition ? condition : L"";
  if (StartsWithKeyword(cond, L"HasDG")) {
    // The search starts at index 5, just past the keyword. For HasDG("A/B"), open is 6, close is
    // 10 and the path is "A/B". Missing quotes or an empty path leave the condition unchecked.
    const std::size_t open = cond.find(L'"', 5);
    const std::size_t close = cond.rfind(L'"');
    if (open != std::wstring::npos && close != std::wstring::npos && close > open + 1 &&
        !hasPath(cond.substr(open + 1, close - open - 1)))
      return false;
  }
  // A "?" expression is optional: it applies only where the type has the rest of the text as a
  // path. Any other expression applies once the condition passes.
  if (expression && *expression == L'?') return hasPath(expression + 1);
  return true;
}

std::wstring SourceText(bool evaluated, const wchar_t* expression, const wchar_t* targetDisplayName,
                        const ToDisplayName& toDisplayName) {
  const std::wstring expr = expression ? expression : L"";
  const std::wstring target = WithoutSpace(targetDisplayName ? targetDisplayName : L"");
  // A plain value is a path: its "?" mark is dropped before the display name is looked up.
  if (!evaluated) return DisplayText(!expr.empty() && expr[0] == L'?' ? expr.substr(1) : expr, target, toDisplayName);

  // A script expression may end with the text to show: "...; shown text".
  const std::size_t semicolon = expr.rfind(L';');
  if (semicolon != std::wstring::npos) {
    // Example: "x + 1; Total" shows "Total". A ";" followed only by spaces falls through to the
    // quoted paths.
    std::size_t start = semicolon + 1;
    while (start < expr.size() && pw::IsSpace(expr[start])) ++start;
    if (start < expr.size()) return expr.substr(start);
  }
  std::set<std::wstring> texts;  // distinct, ordered by character codes
  // Each pair of quotes is one candidate, and a "?" just inside the quote is dropped. Only texts
  // holding "/@" count as attribute paths. An unmatched last quote ends the scan.
  for (std::size_t open = expr.find(L'"'); open != std::wstring::npos;) {
    const std::size_t close = expr.find(L'"', open + 1);
    if (close == std::wstring::npos) break;
    std::size_t start = open + 1;
    if (start < close && expr[start] == L'?') ++start;
    const std::wstring quoted = expr.substr(start, close - start);
    if (quoted.find(L"/@") != std::wstring::npos) texts.insert(DisplayText(quoted, target, toDisplayName));
    open = expr.find(L'"', close + 1);
  }
  // A script with no quoted attribute path is shown as it stands.
  if (texts.empty()) return expr;
  std::wstring joined;
  // The set orders and removes duplicates. Two quotes of "B/@y" and one of "A/@x" show as "<A/@x
  // shown>, <B/@y shown>".
  for (const std::wstring& text : texts) {
    if (!joined.empty()) joined += L", ";
    joined += text;
  }
  return joined;
}

}  // namespace Corvane::IFC::MappedSourceRules
