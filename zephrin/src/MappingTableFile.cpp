// Tab-separated class and property tables named by a mapping file, with their
// replacement rules.

#include "MapTables.h"

#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>

#include <algorithm>
#include <string>
#include <vector>

#include <hsa/port/crt.h>
#include <hsa/port/ctype.h>
#include <hsa/port/files.h>
#include <hsa/port/format.h>

namespace Corvane::IFC {

namespace {

// Both priorities are passed to CMessageOut::Show: errors for bad lines and failed reads or rules,
// info for the note that a file was loaded.
constexpr OutputMessagePriority PRIORITY_ERROR = OutputMessagePriority::Error;
constexpr OutputMessagePriority PRIORITY_INFO = OutputMessagePriority::Info;
// A line is read in pieces of at most this many characters.
constexpr std::size_t TABLE_LINE_MAX = 1022;
// A line whose non-empty fields are exactly this keyword, a search text and a replacement is a
// rule, not a table row. A line naming the keyword with any other count of fields is read as a
// table row.
constexpr const wchar_t* REPLACE_RULE = L"REPLACE_IN_MAPPING_STRING";

// Strips pw::IsSpace characters from both ends, so L"  a b \t" gives L"a b" and an all-space text
// gives an empty one.
std::wstring Trimmed(const std::wstring& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && pw::IsSpace(text[begin])) ++begin;
  while (end > begin && pw::IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Fields between tabs, trimmed; empty fields dropped.
std::vector<std::wstring> SplitFields(const std::wstring& line) {
  std::vector<std::wstring> fields;
  std::size_t start = 0;
  // Using `<=` also visits the text after a final tab. Because empty fields are dropped, "a\t\tb"
  // gives {"a","b"}, so a field's index counts only non-empty fields.
  while (start <= line.size()) {
    std::size_t end = line.find(L'\t', start);
    if (end == std::wstring::npos) end = line.size();
    std::wstring field = Trimmed(line.substr(start, end - start));
    if (!field.empty()) fields.push_back(std::move(field));
    start = end + 1;
  }
  return fields;
}

// The replacements of one rule in one expression: only a rule whose
// replacement is shorter than its search text is sure to end.
constexpr int REPLACEMENTS_MAX = 1000;
// The bound is the larger of this and the expression's own length, so an expression already longer
// than this may keep its length but not grow.
constexpr std::size_t EXPRESSION_CHARS_MAX = 65536;

// None: the search text is absent or empty. Done: the text changed. Unbounded: the rule could not
// finish, and the text is left untouched.
enum class Replaced { None, Done, Unbounded };

// Replaces the first occurrence, again and again from the beginning ("ab" to
// "a" turns "abb" into "a"). A text that would pass a bound is left as it was.
Replaced ReplaceRepeatedly(std::wstring& text, const std::wstring& search, const std::wstring& replacement) {
  // An empty search text never matches, so such a rule changes nothing.
  std::size_t pos = search.empty() ? std::wstring::npos : text.find(search);
  if (pos == std::wstring::npos) return Replaced::None;
  // It would find its own result for ever.
  if (replacement.find(search) != std::wstring::npos) return Replaced::Unbounded;
  // A shrinking rule loses length on each step and so must stop. Only rules that keep or grow the
  // length are checked against the count and length bounds.
  const bool shrinks = replacement.size() < search.size();
  const std::size_t longest = std::max(EXPRESSION_CHARS_MAX, text.size());
  // Work happens on a copy, so that returning Unbounded partway leaves `text` exactly as it came
  // in.
  std::wstring result = text;
  for (int count = 0; pos != std::wstring::npos; ++count) {
    // The check runs before each replacement. It stops at 1000 replacements, or when the result
    // would pass `longest`: with "a" to "bb" the length grows by one per step.
    if (!shrinks && (count == REPLACEMENTS_MAX || result.size() - search.size() + replacement.size() > longest))
      return Replaced::Unbounded;
    result.replace(pos, search.size(), replacement);
    // A new occurrence overlaps the replacement: none starts further before it.
    pos = result.find(search, pos >= search.size() ? pos - search.size() + 1 : 0);
  }
  text = std::move(result);
  return Replaced::Done;
}

// False when the rule would not end in some expression (kept as it was).
bool ApplyRule(CMapTables::CLocation& location, const std::wstring& search, const std::wstring& replacement) {
  // One unbounded expression makes the result false, but every other expression is still
  // rewritten.
  bool bounded = true;
  auto inEntry = [&](CMapTables::CEntry& entry) {
    for (auto& [setName, set] : entry.sets)
      for (auto& [property, row] : set.rows)
        for (MapPropDef& mapping : row) {
          std::wstring expression = mapping.Expression();
          const Replaced replaced = ReplaceRepeatedly(expression, search, replacement);
          // The expression is written back only when it changed, and its evaluated flag is kept.
          if (replaced == Replaced::Done) mapping.SetExpression(expression.c_str(), mapping.IsEvaluated());
          bounded = bounded && replaced != Replaced::Unbounded;
        }
  };
  // Covers each type's own entry and the entry of each of its items. A rule therefore acts only on
  // rows read before it, in file order.
  for (auto& [typeName, type] : location.types) {
    inEntry(type.entry);
    for (CMapTables::CItemEntry& item : type.items) inEntry(item.entry);
  }
  return bounded;
}

// Parses table lines one at a time into the location of the wrapped reader. The reader's
// classTable flag chooses the class or property row form, and its path and line number place every
// message.
class TableReader {
 public:
  explicit TableReader(CMapTables::CTableFileReader& reader) : m_reader(reader) {}

  void Line(const std::wstring& raw) {
    std::size_t first = 0;
    while (first < raw.size() && pw::IsSpace(raw[first])) ++first;
    // Blank lines and lines whose first non-space character is '#' are skipped.
    if (first == raw.size() || raw[first] == L'#') return;
    const std::vector<std::wstring> fields = SplitFields(raw.substr(first));
    if (fields.size() == 3 && fields[0] == REPLACE_RULE) {
      if (!ApplyRule(*m_reader.location, fields[1], fields[2])) {
        const std::wstring text = pw::FormatW(
            L"%s %s %s would not end within %d replacements and %d characters: the expressions it would change so "
            L"are kept as they were",
            REPLACE_RULE, fields[1].c_str(), fields[2].c_str(), REPLACEMENTS_MAX,
            static_cast<int>(EXPRESSION_CHARS_MAX));
        // A rule that cannot finish is reported with the file position. The other expressions it
        // changed stay changed.
        CMessageOut::Show(PRIORITY_ERROR, static_cast<const wchar_t*>(Position()), MSG_TEXT, text.c_str());
      }
      return;
    }
    // Class rows need at least 3 fields and property rows at least 6. Extra fields are allowed.
    const std::size_t needed = m_reader.classTable ? 3 : 6;
    if (fields.size() < needed) {
      CMessageOut::Show(PRIORITY_ERROR, static_cast<const wchar_t*>(Position()), MSG_NOT_ENOUGH_COLUMNS);
      return;
    }
    // A '*' in the second column passes no item name, so the row goes to the type's own entry.
    const wchar_t* item = fields[1] == L"*" ? nullptr : fields[1].c_str();
    CMapTables::CEntry* entry = nullptr;
    const wchar_t* typeKey = nullptr;
    const wchar_t* itemKey = nullptr;
    const CMappingLevel level = CMapTables::FindOrCreateEntry(*m_reader.location, fields[0].c_str(), item, entry,
                                                              &CMapTables::DefaultShower(), &typeKey, &itemKey);
    // The line is skipped without a message of its own when no entry comes back.
    if (!entry) return;
    if (m_reader.classTable)
      ClassLine(fields, *entry);
    else
      PropertyLine(fields, *entry, level, typeKey, itemKey);
  }

  // Formats the table-position message from the reader's path and current line. ReadTableFile
  // advances that line before each call to Line.
  CString Position() const {
    CString text;
    CMessageOut::Format(text, MSG_TABLE_POSITION, m_reader.path, m_reader.line, -1);
    return text;
  }

 private:
  // A second class row for the same entry reports the earlier text and then replaces it, so the
  // last row wins. Fields past the fifth are ignored.
  void ClassLine(const std::vector<std::wstring>& fields, CMapTables::CEntry& entry) {
    if (!entry.classText.IsEmpty()) {
      const std::wstring name = fields[0] + L"." + fields[1];
      CMessageOut::Show(PRIORITY_ERROR, MSG_REDEFINITION, name.c_str(), entry.classText);
    }
    std::wstring text = fields[2];
    if (fields.size() > 3) text += L"." + fields[3];
    if (fields.size() > 4) {
      // Its leading decimal digits; none give 0.
      long long number = 0;
      // Reads only the leading digits of column 4, so "007x" gives 7 and "abc" gives 0.
      // ("IfcWall","STANDARD","12abc") therefore yields "IfcWall.STANDARD.12".
      for (std::size_t i = 0; i < fields[4].size() && fields[4][i] >= L'0' && fields[4][i] <= L'9'; ++i)
        number = number < 100000000000LL ? number * 10 + (fields[4][i] - L'0') : number;
      text += L"." + std::to_wstring(number);
    }
    entry.classText = text;
  }

  void PropertyLine(const std::vector<std::wstring>& fields, CMapTables::CEntry& entry, CMappingLevel level,
                    const wchar_t* typeKey, const wchar_t* itemKey) {
    std::wstring setName = fields[2];
    std::wstring domain;
    const std::size_t colon = setName.find(L':');
    // "Pset:Dom" splits into the set "Pset" and the domain "Dom". A colon at position 0 leaves the
    // whole text as the name.
    if (colon != std::wstring::npos && colon > 0) {
      domain = setName.substr(colon + 1);
      setName.erase(colon);
    }
    auto [set, inserted] = entry.sets.try_emplace(setName);
    // Only the row that first creates a set gives it a domain. Domains on later rows of the same
    // set are ignored.
    if (inserted) set->second.domain = domain;
    const std::wstring& property = fields[3];
    CMappingList& row = set->second.rows[property];
    // Each existing mapping of the property with an empty condition is reported as redefined. The
    // new row is still appended after it.
    for (const MapPropDef& existing : row)
      if (*existing.Condition() == L'\0')
        CMessageOut::Show(PRIORITY_ERROR, MSG_REDEFINITION, property.c_str(), existing.Origin());
    MapPropDef& mapping = row.emplace_back(level, typeKey, itemKey);
    mapping.SetOrigin(Position());
    // A '*' in column 4 passes no type.
    mapping.PropDef().Construct(m_reader.location->scheme, set->first.c_str(), property.c_str(),
                                fields[4] == L"*" ? nullptr : fields[4].c_str(), true);
    CScriptParser value;
    value.SetString(fields[5].c_str(), m_reader.path, m_reader.line, 0);
    // The outcome of testing column 5 for EVALUATE becomes the mapping's evaluated flag. The
    // parser's remaining text, trimmed, becomes the expression.
    const bool evaluate = value.TestKwd(L"EVALUATE", true);
    mapping.SetExpression(Trimmed(value.GetRest()).c_str(), evaluate);
  }

  // A reference: the reader must outlive this object, and its line counter is shared with
  // ReadTableFile.
  CMapTables::CTableFileReader& m_reader;
};

}  // namespace

void CMapTables::ReadTableFile(CTableFileReader& reader) {
  // Without a location nothing is read and nothing is reported.
  if (!reader.location) return;
  std::wstring text, error;
  if (!pw::ReadTextFile(reader.path.str(), &text, &error)) {
    CMessageOut::Show(PRIORITY_ERROR, error.c_str(), MSG_READ_FAILED, reader.path);
    return;
  }
  CMessageOut::Show(PRIORITY_INFO, MSG_LOAD_SETTING_FILE, reader.path);
  TableReader lines(reader);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L'\n', start);
    const bool lastLine = end == std::wstring::npos;
    if (lastLine) end = text.size();
    // A longer line is read as several lines.
    for (std::size_t piece = start; piece < end || piece == start; piece += TABLE_LINE_MAX) {
      ++reader.line;
      lines.Line(text.substr(piece, std::min(TABLE_LINE_MAX, end - piece)));
      // Stops when this piece reached the line's end, so a line of exactly 1022 characters is one
      // piece.
      if (end - piece <= TABLE_LINE_MAX) break;
    }
    // A final '\n' adds no empty line, because `start` then equals the size.
    start = end + 1;
  }
}

}  // namespace Corvane::IFC
