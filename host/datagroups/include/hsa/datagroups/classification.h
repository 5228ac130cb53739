#pragma once
// Classification systems: trees of items (code, label, table name, table source) per system.
// A cache context names a JSON file (folder + file) holding systems in the design file's
// "classificationSystems" form; the empty context stands for the design file's own systems.
#include <hsa/core/status.h>
#include <hsa/port/wstring.h>

#include <memory>
#include <vector>

namespace Corvane::Classification {

class HSA_HOST_API ClassificationCacheContext {
 public:
  ClassificationCacheContext() = default;
  ClassificationCacheContext(const wchar_t* folder, const wchar_t* file)
      : m_folder(folder ? folder : L""), m_file(file ? file : L"") {}
  const WString& GetFolder() const { return m_folder; }
  const WString& GetFile() const { return m_file; }
  bool IsEmpty() const { return m_folder.empty() && m_file.empty(); }

 private:
  WString m_folder, m_file;
};

class HSA_HOST_API AbstractOmniClassTreeNode {
 public:
  const WString& GetCode() const { return m_code; }
  const WString& GetLabel() const { return m_label; }
  const WString& GetTableName() const { return m_table; }
  const WString& GetTableSource() const { return m_source; }
  WString m_code, m_label, m_table, m_source;
};

class HSA_HOST_API AbstractOmniClassTree {
 public:
  const WString& GetSystemTypeName() const { return m_name; }
  // The node whose code equals the code, both trimmed of blanks; false (node unchanged) when none.
  bool FindNodeByCode(const wchar_t* code, AbstractOmniClassTreeNode& node) const;
  const std::vector<AbstractOmniClassTreeNode>& GetNodes() const { return m_nodes; }
  WString m_name;
  std::vector<AbstractOmniClassTreeNode> m_nodes;
};

class HSA_HOST_API ClassificationCache {
 public:
  // The system of that name (exact), null when the context has none.
  AbstractOmniClassTree* SystemType(const wchar_t* name);
  std::vector<std::unique_ptr<AbstractOmniClassTree>> m_systems;
};

class HSA_HOST_API ClassificationSystem {
 public:
  // The cache of the context, read when first asked (and again when the design changes). A file
  // that cannot be read or is malformed gives a message-centre error and a cache without its systems.
  static ClassificationCache& GetCache(const ClassificationCacheContext& context);
};

}  // namespace Corvane::Classification
