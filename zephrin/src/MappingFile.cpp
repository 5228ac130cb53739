// The keyword reader and the writer of mapping-table files.

#include "MapTables.h"

#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <set>

#include <hsa/port/files.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/port/types.h>

namespace Corvane::IFC {

namespace {

constexpr OutputMessagePriority PRIORITY_ERROR = OutputMessagePriority::Error;
constexpr OutputMessagePriority PRIORITY_WARNING = OutputMessagePriority::Warning;
// The drive, folder and file name of an included path are each cut to this many characters.
constexpr std::size_t PATH_PART_MAX = 255;
// Files that the statements of one read of a mapping table may name.
constexpr int FILES_PER_READ_MAX = 1000;

// The order matches the Block values: TestKwd gives the index of the keyword it met.
const wchar_t* const BLOCK_KEYWORDS[] = {L"PROPERTY_SET", L"TYPE_PROPERTY_SET", L"CLASS_MEMBERS",
                                         L"TYPE_CLASS_MEMBERS"};
enum Block { PropertySet = 0, TypePropertySet = 1, ClassMembers = 2, TypeClassMembers = 3 };

// Words a row name must not be written as unquoted: the reader would take them as keywords.
const wchar_t* const RESERVED_WORDS[] = {L"TYPE",
                                         L"ITEM",
                                         L"PROPERTY_SET",
                                         L"TYPE_PROPERTY_SET",
                                         L"CLASS_MEMBERS",
                                         L"TYPE_CLASS_MEMBERS",
                                         L"END_PROPERTY_SET",
                                         L"END_CLASS_MEMBERS",
                                         L"IF",
                                         L"INCLUDE",
                                         L"CLASS_TABLE",
                                         L"PROPERTY_TABLE",
                                         L"EVALUATE",
                                         L"EXPORT_AS"};

void Report(CMapTables::CLocationContext& context, OutputMessagePriority priority, const CString& text,
            const CScriptParser& parser) {
  // The parser's details, such as its place in the file, go with each message.
  const CString details = parser.MessageDetails();
  context.message->Show(priority, text, details);
}

template <class... A>
void ReportMsg(CMapTables::CLocationContext& context, OutputMessagePriority priority, const CScriptParser& parser,
               int id, const A&... args) {
  CString text;
  CMessageOut::Format(text, id, args...);
  Report(context, priority, text, parser);
}

void ReportExpected(CMapTables::CLocationContext& context, const CScriptParser& parser, int textId) {
  CString what;
  CMessageOut::Format(what, textId);
  // The expected thing is formatted from its own message id and then placed in the MSG_EXPECTED
  // text.
  ReportMsg(context, PRIORITY_ERROR, parser, MSG_EXPECTED, what);
}

// The level and keys given to each mapping read within one TYPE or ITEM block.
struct BlockScope {
  CMappingLevel level;
  const wchar_t* typeKey;
  const wchar_t* itemKey;
};

class MappingReader {
 public:
  MappingReader(CMapTables::CLocationContext& context, CScriptParser& parser)
      : m_context(context), m_location(*context.location), m_parser(parser) {}

  // At the top level only TYPE blocks and file statements are read. Anything else is reported and
  // one token is dropped, so the loop always advances.
  void ReadAll() {
    while (!m_parser.IsEmpty()) {
      if (m_parser.TestKwd(L"TYPE", true)) {
        ReadType();
        continue;
      }
      int kind = -1;
      const wchar_t* const refs[] = {L"INCLUDE", L"CLASS_TABLE", L"PROPERTY_TABLE"};
      if (m_parser.TestKwd(kind, refs, 3)) {
        ReadFileReference(kind);
        continue;
      }
      ReportMsg(m_context, PRIORITY_ERROR, m_parser, MSG_EXPECTED, L"TYPE");
      CString skipped;
      m_parser.ExtractToken(skipped);
    }
  }

 private:
  void ReadType() {
    CString name;
    if (m_parser.ExtractUntil(name, L"EXPORT_AS", L"->", L"ITEM", L"\n", nullptr) < 0) name.Trim();
    // Types are keyed without regard to case, so a TYPE repeated in any case reads into the first
    // entry under its first spelling. Map nodes do not move, so typeKey stays valid for the
    // mappings that keep it.
    auto [found, inserted] = m_location.types.try_emplace(name.str());
    CMapTables::CTypeEntry& type = found->second;
    const wchar_t* typeKey = found->first.c_str();
    ReadClassClause(type.entry, name);
    ReadBlocks(type.entry, BlockScope{Level(MappingLevelType), typeKey, nullptr});
    while (m_parser.TestKwd(L"ITEM", true)) ReadItem(type, typeKey);
    // A TYPE that yields neither class, sets nor items is removed. This also drops one repeated
    // without content only when it was also empty before.
    if (type.entry.IsEmpty() && type.items.empty()) m_location.types.erase(found);
  }

  void ReadItem(CMapTables::CTypeEntry& type, const wchar_t* typeKey) {
    CString name;
    if (m_parser.ExtractUntil(name, L"EXPORT_AS", L"->", L"\n", nullptr) < 0) name.Trim();
    // When FindItem gives an item whose name differs from the one read, as a "*" pattern may, the
    // conflict is reported. The block is still read into the item found.
    auto item = CMapTables::FindItem(type.items, name);
    if (item != type.items.end() && item->name != name.str()) {
      ReportMsg(m_context, PRIORITY_ERROR, m_parser, MSG_WILDCARDS_CONFLICT, name, item->name.c_str());
    } else if (item == type.items.end()) {
      // List nodes do not move, so the item's name pointer stays valid as the itemKey of its
      // mappings.
      item = type.items.insert(type.items.end(), CMapTables::CItemEntry{name.str(), {}});
    }
    ReadClassClause(item->entry, name);
    ReadBlocks(item->entry, BlockScope{Level(MappingLevelItem), typeKey, item->name.c_str()});
    if (item->entry.IsEmpty()) type.items.erase(item);
  }

  void ReadClassClause(CMapTables::CEntry& entry, const CString& name) {
    if (!m_parser.TestKwd(L"EXPORT_AS", true) && !m_parser.TestKwd(L"->", true)) return;
    // A second class for one entry is warned about; the later class replaces the earlier.
    if (!entry.classText.IsEmpty()) {
      ReportMsg(m_context, PRIORITY_WARNING, m_parser, MSG_REDEFINITION, name, entry.classText);
      entry.classText.Empty();
    }
    if (!m_parser.ExtractNameOrError(entry.classText)) return;
    // Parts after the first are counted by k. A part is accepted up to the second, or up to the
    // third when that part begins with "Ifc". An empty part, or one beyond that, is reported yet
    // still appended to the class.
    for (int k = 1; m_parser.TestChar(L'.'); ++k) {
      CString token;
      m_parser.ExtractToken(token);
      const bool ifc = std::wcsncmp(token, L"Ifc", 3) == 0;
      const bool accepted = !token.IsEmpty() && (ifc ? k <= 3 : k <= 2);
      if (!accepted) ReportExpected(m_context, m_parser, MSG_CLASS_FORMAT);
      entry.classText += L'.';
      entry.classText += token;
    }
    // A ":" suffix after the class is read and dropped.
    if (m_parser.TestChar(L':')) {
      CString ignored;
      m_parser.ExtractToken(ignored);
    }
  }

  void ReadBlocks(CMapTables::CEntry& entry, const BlockScope& scope) {
    int kind = -1;
    while (m_parser.TestKwd(kind, BLOCK_KEYWORDS, 4)) {
      CString setName;
      // Class-member blocks are stored as "*", type class-member blocks as "^", and type property
      // sets as "^" plus their name; the writer turns these back into keywords.
      if (kind == ClassMembers)
        setName = L"*";
      else if (kind == TypeClassMembers)
        setName = L"^";
      else {
        CString read;
        if (!m_parser.ExtractNameOrError(read)) {
          ReportExpected(m_context, m_parser, MSG_SET_NAME);
          // A missing name gets a placeholder, so the rows of the block are still read.
          read = L"UNKNOWN SET";
        }
        setName = kind == TypePropertySet ? L"^" + read : read;
      }
      // Class-member blocks take the same suffixes: the writer gives them.
      CString domain;
      if (m_parser.TestChar(L':')) m_parser.ExtractNameOrError(domain);
      CString condition;
      // The IF condition runs to the end of the line and applies to every row of the block.
      if (m_parser.TestKwd(L"IF", true) && m_parser.ExtractUntil(condition, L"\n", nullptr) < 0) condition.Trim();
      auto [set, inserted] = entry.sets.try_emplace(setName.str());
      // Sets are keyed without regard to case. A later block of the same set keeps the domain of
      // the first one.
      if (inserted) set->second.domain = domain;
      ReadRows(set->first, set->second, condition, scope);
    }
  }

  bool AtBlockEnd() {
    static const wchar_t* const stops[] = {
        L"TYPE", L"ITEM", L"PROPERTY_SET", L"TYPE_PROPERTY_SET", L"CLASS_MEMBERS", L"TYPE_CLASS_MEMBERS"};
    for (const wchar_t* stop : stops)
      if (m_parser.TestKwd(stop, false)) return true;
    return false;
  }

  void ReadRows(const std::wstring& setName, CMapTables::CPropertySetEntry& set, const CString& condition,
                const BlockScope& scope) {
    const bool attributes = setName.empty() || setName == L"*" || setName == L"^";
    // A block ends at END_PROPERTY_SET, at END_CLASS_MEMBERS or at the next TYPE, ITEM or block
    // keyword, so the END line may be left out.
    while (!m_parser.IsEmpty() && !AtBlockEnd()) {
      if (m_parser.TestKwd(L"END_PROPERTY_SET", true) || m_parser.TestKwd(L"END_CLASS_MEMBERS", true)) return;
      CString property;
      if (!m_parser.ExtractNameOrError(property)) property = L"Unknown";
      CMappingList& row = set.rows[property.str()];
      for (MapPropDef& existing : row) {
        // A row read again under the same condition is reported, yet still appended, so the row
        // then holds both mappings.
        if (condition == existing.Condition())
          ReportMsg(m_context, PRIORITY_ERROR, m_parser, MSG_REDEFINITION, property, existing.Origin());
      }
      MapPropDef& mapping = row.emplace_back(scope.level, scope.typeKey, scope.itemKey);
      mapping.SetOrigin(m_parser.MessageDetails());
      mapping.SetCondition(condition);
      CString dataType;
      if (m_parser.TestChar(L':') && !m_parser.ExtractNameOrError(dataType))
        ReportExpected(m_context, m_parser, MSG_PROPERTY_TYPE);
      // Only named property sets get a property definition; class-member rows are attributes.
      if (!attributes) mapping.PropDef().Construct(m_location.scheme, setName.c_str(), property, dataType, true);
      // A missing "=" is reported and the rest of the line is still read as the value.
      if (!m_parser.TestChar(L'=')) ReportMsg(m_context, PRIORITY_ERROR, m_parser, MSG_EXPECTED, L"=");
      const bool evaluate = m_parser.TestKwd(L"EVALUATE", true);
      CString value;
      if (m_parser.ExtractUntil(value, L"\n", nullptr) < 0) value.Trim();
      // The lock text is stored as an empty expression. The writer turns an empty, unevaluated
      // value back into the lock text only for index 1.
      mapping.SetExpression(value == CMapTables::LOCK_NOT_MAPPED ? L"" : static_cast<const wchar_t*>(value), evaluate);
    }
  }

  void ReadFileReference(int kind) {
    CString name;
    // The name is read even when named files are skipped, so the statement is still used up.
    if (!m_parser.ExtractNameOrError(name) || !m_context.readNamedFiles) return;
    wchar_t drive[_MAX_DRIVE] = {};
    wchar_t dir[_MAX_DIR] = {};
    // Named files are taken relative to the folder of the file being read. Example: in
    // "C:\m\a.txt", "b.txt" gives "C:\m\b.txt".
    _wsplitpath(m_parser.FileName(), drive, dir, nullptr, nullptr);
    std::wstring path = std::wstring(drive).substr(0, PATH_PART_MAX);
    path += std::wstring(dir).substr(0, PATH_PART_MAX);
    path += name.str().substr(0, PATH_PART_MAX);
    // Kind 0 is INCLUDE. Only included mapping files are checked against the reading chain, since
    // table files are not read as mapping text.
    if (kind == 0) {
      const std::wstring identity = CMapTables::FileIdentity(path.c_str());
      if (std::find(m_context.reading.begin(), m_context.reading.end(), identity) != m_context.reading.end()) {
        // A chain back to a file being read would never end.
        Report(m_context, PRIORITY_ERROR,
               CString(pw::FormatW(L"INCLUDE %s leads back to a file being read and is skipped", path.c_str())),
               m_parser);
        return;
      }
    }
    if (!WithinBound(kind, path)) return;
    CMapTables::RefreshLocalCopy(path.c_str());
    if (kind != 0) {
      // Kind 1 (CLASS_TABLE) reads a class table, and kind 2 (PROPERTY_TABLE) a property table,
      // into this location.
      CMapTables::CTableFileReader reader{CString(path), 0, kind == 1, &m_location};
      CMapTables::ReadTableFile(reader);
      return;
    }
    CScriptParser included;
    included.SetFile(path.c_str(), true);
    // The include shares this context, so its reading chain and file count carry on from here.
    CMapTables::ParseMappingText(m_context, included);
  }

  // Counts the file against the bound of this read; past it, the file and
  // every later one are skipped, reported once.
  bool WithinBound(int kind, const std::wstring& path) {
    // The count rises even past the bound. The 1000th file is read; the 1001st and every later one
    // are skipped, with a single message.
    if (++m_context.filesNamed <= FILES_PER_READ_MAX) return true;
    if (!m_context.boundReported) {
      static const wchar_t* const kinds[] = {L"INCLUDE", L"CLASS_TABLE", L"PROPERTY_TABLE"};
      const std::wstring text = pw::FormatW(
          L"%s %s is not read, nor any file named after it: one read of a mapping table takes at most %d files",
          kinds[kind], path.c_str(), FILES_PER_READ_MAX);
      Report(m_context, PRIORITY_ERROR, CString(text), m_parser);
      m_context.boundReported = true;
    }
    return false;
  }

  // The level is the location's index added to the kind, so mappings of each location carry their
  // own levels.
  CMappingLevel Level(CMappingLevel kind) const { return static_cast<CMappingLevel>(m_location.index + kind); }

  CMapTables::CLocationContext& m_context;
  CMapTables::CLocation& m_location;
  CScriptParser& m_parser;
};

}  // namespace

void CMapTables::ParseMappingText(CLocationContext& context, CScriptParser& parser) {
  // Without a location nothing is read, and the default shower stands in for a missing message
  // sink.
  if (!context.location) return;
  if (!context.message) context.message = &DefaultShower();
  const bool fromFile = parser.FileName() && *parser.FileName();
  // Only a parser with a file name joins the reading chain; it leaves the chain when its read
  // ends, so only the current INCLUDE path stays listed.
  if (fromFile) context.reading.push_back(CMapTables::FileIdentity(parser.FileName()));
  MappingReader(context, parser).ReadAll();
  if (fromFile) context.reading.pop_back();
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// A plain identifier is an ASCII letter or "_" followed by letters, digits or "_", and is no
// reserved word in any case. Example: "type" and "A-1" are both written quoted.
bool IsPlainIdentifier(const std::wstring& name) {
  if (name.empty()) return false;
  auto letter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_'; };
  if (!letter(name[0])) return false;
  for (wchar_t c : name)
    if (!letter(c) && !(c >= L'0' && c <= L'9')) return false;
  for (const wchar_t* word : RESERVED_WORDS)
    if (_wcsicmp(name.c_str(), word) == 0) return false;
  return true;
}

// A name as the reader's name rule reads it back: quoted unless a plain identifier.
std::wstring NameText(const std::wstring& name) { return IsPlainIdentifier(name) ? name : L"\"" + name + L"\""; }

class MappingWriter {
 public:
  explicit MappingWriter(CMapTables::CLocation& location) : m_location(location) {}

  std::wstring Write() {
    m_out = L"\n//IFC class and property mapping from DataGroup\n\n";
    // Types come out in the map's order, which compares names without regard to case.
    for (auto& [typeName, type] : m_location.types) {
      EntryLine(0, L"TYPE", typeName, type.entry);
      Sets(1, type.entry);
      for (CMapTables::CItemEntry& item : type.items) {
        EntryLine(1, L"ITEM", item.name, item.entry);
        Sets(2, item.entry);
      }
      m_out += L"\n";
    }
    return std::move(m_out);
  }

 private:
  void Indent(int n) { m_out.append(static_cast<std::size_t>(2 * n), L' '); }

  void EntryLine(int indent, const wchar_t* keyword, const std::wstring& name, const CMapTables::CEntry& entry) {
    Indent(indent);
    m_out += keyword;
    m_out += L" ";
    m_out += name;
    // The class is written unless it is the lock text in a location whose index is not 1. TYPE and
    // ITEM names are written as they stand, unquoted.
    if (!entry.classText.IsEmpty() && (entry.classText != CMapTables::LOCK_NOT_MAPPED || m_location.index == 1)) {
      m_out += L" EXPORT_AS ";
      m_out += entry.classText.str();
    }
    m_out += L"\n";
  }

  void Sets(int indent, CMapTables::CEntry& entry) {
    // Rows are grouped by condition: one pass per distinct condition, the empty condition first,
    // writing each set's rows for that condition in its own block.
    std::set<std::wstring> conditions;
    for (auto& [setName, set] : entry.sets)
      for (auto& [property, row] : set.rows)
        for (const MapPropDef& mapping : row) conditions.insert(mapping.Condition());
    for (const std::wstring& condition : conditions) {
      for (auto& [setName, set] : entry.sets) {
        if (set.rows.empty()) continue;
        const bool attributes = setName.empty() || setName == L"*" || setName == L"^";
        Indent(indent);
        // An empty set name is written as CLASS_MEMBERS, which the reader reads back as "*".
        if (setName.empty() || setName == L"*")
          m_out += L"CLASS_MEMBERS";
        else if (setName == L"^")
          m_out += L"TYPE_CLASS_MEMBERS";
        else if (setName[0] == L'^')
          m_out += L"TYPE_PROPERTY_SET " + NameText(setName.substr(1));
        else
          m_out += L"PROPERTY_SET " + NameText(setName);
        // The domain goes after a ":", where ReadBlocks reads it back.
        if (!set.domain.IsEmpty()) m_out += L":" + NameText(set.domain.str());
        if (!condition.empty()) m_out += L" IF " + condition;
        m_out += L"\n";
        Rows(indent + 1, set, condition);
        Indent(indent);
        m_out += attributes ? L"END_CLASS_MEMBERS\n" : L"END_PROPERTY_SET\n";
      }
    }
    m_out += L"\n";
  }

  void Rows(int indent, CMapTables::CPropertySetEntry& set, const std::wstring& condition) {
    for (auto& [property, row] : set.rows) {
      for (MapPropDef& mapping : row) {
        // Only the mappings of the current condition's pass are written here.
        if (condition != mapping.Condition()) continue;
        std::wstring value = mapping.Expression();
        if (value.empty() && !mapping.IsEvaluated()) {
          // An empty, unevaluated value is left out for index above 1 and written as the lock text
          // for index 1 or below, which the reader turns back into an empty value.
          if (m_location.index > 1) continue;
          value = CMapTables::LOCK_NOT_MAPPED;
        }
        std::wstring dataType = mapping.PropDef().IfcDataType();
        // A leading "_" of the data type is not written.
        if (!dataType.empty() && dataType[0] == L'_') dataType.erase(0, 1);
        Indent(indent);
        // With a data type, both the property and the type are quoted: "P" : "T".
        if (dataType.empty())
          m_out += NameText(property);
        else
          m_out += L"\"" + property + L"\" : \"" + dataType + L"\"";
        m_out += L" =";
        // The reader meets EVALUATE right after "=", which marks the value as a script.
        if (mapping.IsEvaluated()) m_out += L"EVALUATE";
        m_out += L" " + value + L"\n";
      }
    }
  }

  CMapTables::CLocation& m_location;
  std::wstring m_out;
};

}  // namespace

std::wstring CMapTables::MappingText(CLocation& location) { return MappingWriter(location).Write(); }

// ---------------------------------------------------------------------------
// Texts of an edit that a saved file would not give back

namespace {

// The texts of one entry; a null item, set or value leaves that part out.
struct EntryTexts {
  std::wstring type;
  const wchar_t* item = nullptr;
  std::wstring classText;
  const wchar_t* set = nullptr;
  const wchar_t* property = nullptr;
  const wchar_t* value = nullptr;
};

// Line breaks and other control characters, and what the file's UTF-8 cannot hold.
bool IsUnwritable(wchar_t character) {
  // Examples: a tab (0x09) is below 0x20, 0x85 is in the 0x7F to 0x9F range, and any surrogate
  // falls in 0xD800 to 0xDFFF. The test above 0x10FFFF can only hold where wchar_t is wider than
  // 16 bits.
  const auto c = static_cast<std::uint32_t>(character);
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF;
}

bool HasUnwritableCharacter(const wchar_t* text) {
  for (; text && *text; ++text)
    if (IsUnwritable(*text)) return true;
  return false;
}

// Writes one entry holding the texts and reads the text back (naming no file):
// true when every text comes back as it was.
bool ReadsBackTheSame(CMapping::Scheme scheme, const EntryTexts& t) {
  // Index 1 makes the writer write an empty value and a lock class as the lock text, as the base
  // location does.
  CMapTables::CLocation written;
  written.index = 1;
  written.scheme = scheme;
  CMapTables::CTypeEntry& type = written.types[t.type];
  CMapTables::CEntry* entry = &type.entry;
  if (t.item) entry = &type.items.insert(type.items.end(), CMapTables::CItemEntry{t.item, {}})->entry;
  entry->classText = t.classText.c_str();
  // The row's level and keys are not compared; only its expression counts.
  if (t.set)
    entry->sets[t.set].rows[t.property].emplace_back(MappingLevelNone, nullptr, nullptr).SetExpression(t.value, false);
  const std::wstring text = CMapTables::MappingText(written);

  CMapTables::CLocation read;
  read.index = 1;
  read.scheme = scheme;
  CNullMessage quiet;
  CMapTables::CLocationContext context{&read, &quiet, {}};
  // File statements are read but no file is opened, so text that looks like an INCLUDE opens
  // nothing.
  context.readNamedFiles = false;
  CScriptParser parser;
  // With no file name, the read does not join a reading chain.
  parser.SetString(text.c_str(), L"", 1, 1);
  CMapTables::ParseMappingText(context, parser);

  // Names are compared with regard to case here, although the tables ignore case.
  if (read.types.size() != 1 || read.types.begin()->first != t.type) return false;
  const CMapTables::CTypeEntry& back = read.types.begin()->second;
  const CMapTables::CEntry* got = &back.entry;
  if (t.item) {
    if (back.items.size() != 1 || back.items.front().name != t.item) return false;
    got = &back.items.front().entry;
  } else if (!back.items.empty()) {
    return false;
  }
  if (got->classText.str() != t.classText) return false;
  if (!t.set) return got->sets.empty();
  if (got->sets.size() != 1 || got->sets.begin()->first != t.set) return false;
  const auto& rows = got->sets.begin()->second.rows;
  if (rows.size() != 1 || rows.begin()->first != t.property || rows.begin()->second.size() != 1) return false;
  const MapPropDef& mapping = rows.begin()->second.front();
  // Example: an empty value is written as the lock text and read back as empty, so it passes. A
  // value equal to the lock text reads back empty and fails. A value starting with "EVALUATE"
  // reads back evaluated and fails.
  return std::wstring(mapping.Expression()) == t.value && !mapping.IsEvaluated();
}

// The text as a message shows it: quoted, control characters escaped.
std::wstring Quoted(const wchar_t* text) {
  std::wstring out = L"\"";
  for (; *text; ++text) {
    // Example: "a<tab>b" is shown as "a\tb", and character 0x85 as \x{85}.
    if (*text == L'\n')
      out += L"\\n";
    else if (*text == L'\r')
      out += L"\\r";
    else if (*text == L'\t')
      out += L"\\t";
    else if (IsUnwritable(*text))
      out += pw::FormatW(L"\\x{%X}", static_cast<unsigned>(*text));
    else
      out += *text;
  }
  return out + L"\"";
}

}  // namespace

std::wstring CMapTables::UnwritableText(CMapping::Scheme scheme, const wchar_t* type, const wchar_t* item,
                                        const wchar_t* classText, const wchar_t* set, const wchar_t* property,
                                        const wchar_t* value) {
  // Each text is tried in entries of its own, the others being plain names; an
  // entry line is written with and without a class.
  constexpr const wchar_t* NAME = L"Check";
  // NAME and CLASS fill the other places of each trial entry, so only the tried text can fail.
  constexpr const wchar_t* CLASS = L"IfcBuildingElementProxy";
  const std::wstring typeName = type ? type : L"";
  const std::wstring givenClass = classText ? classText : L"";
  struct Text {
    const wchar_t* what;
    const wchar_t* text;
    EntryTexts entry;
  };
  // TYPE and ITEM names are each tried twice: on an entry line with a class, and with a property
  // row beneath. The class text is tried on a TYPE line.
  const Text texts[] = {
      {L"TYPE name", type, {typeName, nullptr, CLASS}},
      {L"TYPE name", type, {typeName, nullptr, L"", NAME, NAME, NAME}},
      {L"ITEM name", item, {NAME, item, CLASS}},
      {L"ITEM name", item, {NAME, item, L"", NAME, NAME, NAME}},
      {L"class text", classText, {NAME, nullptr, givenClass}},
      {L"property set name", set, {NAME, nullptr, L"", set, NAME, NAME}},
      {L"property name", property, {NAME, nullptr, L"", NAME, property, NAME}},
      {L"value", value, {NAME, nullptr, L"", NAME, NAME, value}},
  };
  // A null text is not tried. The first failing text, in the table's order, is named, and the
  // character check comes before the trial read.
  for (const Text& t : texts)
    if (t.text && (HasUnwritableCharacter(t.text) || !ReadsBackTheSame(scheme, t.entry)))
      return std::wstring(t.what) + L" " + Quoted(t.text);
  return {};
}

void CMapTables::WriteMappingTable(CLocationContext& context, CStdioFile& file) {
  // Without a location nothing is written.
  if (!context.location) return;
  const std::wstring text = MappingText(*context.location);
  file.WriteString(text.c_str());
}

}  // namespace Corvane::IFC
