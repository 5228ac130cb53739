#pragma once
// A fake document store for managed workspaces: documents known by their store path, each in
// the store or not, checked out to this user or to another, with the local copy up to date or
// not, and the user's working directory. Every vndvapi_* call answers HSA_ERROR unless
// DV_MANAGEDWORKSPACEENABLED or _DVEXPLORER is defined and a store is configured (from the
// active design's "docStore" section, or explicitly through hsa::docstore::TheStore()).
//
// Paths name a document in three forms, "\" and "/" alike: a path in the working directory,
// a vault path "dv://<store path>", or a bare store path ("Project/walls.ifc").
#include <hsa/core/model.h>
#include <hsa/core/status.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// 0 when the document is in the store. vaultPath (may be null or empty) is used instead of path
// when given; documentId (may be null) receives the document's number (1, 2, ...).
HSA_HOST_API StatusInt vndvapi_fileExistsInDV(const wchar_t* path, const wchar_t* vaultPath, int* documentId);
// 0 for a document in the store, with its flag; HSA_ERROR (flag untouched) otherwise.
HSA_HOST_API StatusInt vndvapi_isDocumentCopyUptoDate(const wchar_t* path, bool* upToDate);
HSA_HOST_API StatusInt vndvapi_isFileCheckoutToMe(const wchar_t* path, bool* mine);
// checkOut != 0: checks the document out to this user (refused with HSA_ERROR when another user
// holds it); 0: refreshes the local copy. The local copy is up to date afterwards. `status`
// (may be null) receives the answer too.
HSA_HOST_API StatusInt vndvapi_checkoutOrCopyoutFile(int* status, int checkOut, const wchar_t* path);
// Checks in a document checked out to this user; HSA_ERROR otherwise.
HSA_HOST_API StatusInt vndvapi_checkinFile(const wchar_t* path);
// Adds a new document (in the store, not checked out); HSA_ERROR when it is already in the store.
// The two flags change nothing here.
HSA_HOST_API StatusInt vndvapi_createFileNoAssoc(const wchar_t* path, int, int);
// The document's file in the user's working directory ("/" separators); HSA_ERROR when the path
// is not one of the store's or the result does not fit in outChars UTF-16 units.
HSA_HOST_API StatusInt vndvapi_getFileDVPathName(const wchar_t* path, wchar_t* out, int outChars = 1024);
HSA_HOST_API StatusInt vndvapi_adjustDVPathToCurrentUsersWorkingDirectory(const wchar_t* path, wchar_t* out,
                                                                          int outChars = 1024);
// The vault path ("dv://<store path>") and vault id (1 for the store's paths, else 0 with
// HSA_ERROR); either output may be null.
HSA_HOST_API StatusInt vndvapi_convertPathToVault(const wchar_t* path, wchar_t* vaultPath, int* vaultId,
                                                  int vaultChars = 1024);

// A document chosen in the document manager's dialogs.
class HSA_HOST_API KCDocument : public PlxDocument {
 public:
  explicit KCDocument(std::wstring fileName) : m_fileName(std::move(fileName)) {}
  const std::wstring& GetFileName() const { return m_fileName; }
  // Records a newly created document: in the store, checked out to this user, up to date.
  // HSA_ERROR when there is no store, the path is not one of its paths or another user holds it.
  StatusInt OnNewFileCreated();

 private:
  std::wstring m_fileName;
};

struct KCDocumentOpenParams {
  const wchar_t* title = nullptr;
  const wchar_t* filter = nullptr;
  const wchar_t* defaultFolder = nullptr;
};

struct KCDocumentCreateParams {
  std::uint32_t flags = 0;
  const wchar_t* filter = nullptr;
  const wchar_t* title = nullptr;
  const wchar_t* defaultFile = nullptr;
  const wchar_t* defaultFolder = nullptr;
};

// The host's document manager. Its dialogs take the next queued file choice (a cancel or an empty
// queue: null, status untouched; a choice: the document, status 0) and are journalled as
// "fileDialog" with action "document". Documents live until the store is cleared.
class HSA_HOST_API KCDocumentManager {
 public:
  static KCDocumentManager& GetManager();
  KCDocument* OpenDocumentDialog(int& status, const KCDocumentOpenParams& params, int, int);
  KCDocument* CreateNewDocumentDialog(int& status, int option, const KCDocumentCreateParams& params);
};

namespace hsa::docstore {

struct Document {
  std::wstring path;  // store path, "/" separators
  bool inStore = true;
  bool checkedOutToMe = false;
  bool checkedOutByOther = false;
  bool upToDate = true;
};

// The process-wide store. Tests configure it here (or through a design's "docStore" section) and
// read the state changes back.
class HSA_HOST_API Store {
 public:
  // A state as JSON: {"enabled", "workingDirectory", "documents": [{"path", "inStore",
  // "checkedOutToMe", "checkedOutByOther", "upToDate"}]}; a relative working directory is taken
  // from baseFolder (also the default). Changes stay in memory. False with the reason on a
  // malformed state (the store is then cleared).
  bool LoadJson(std::string_view json, const std::wstring& baseFolder, std::string* error = nullptr);
  // A store kept in a folder: the state in <folder>/docstore.json (missing: an empty store whose
  // working directory is the folder); every change is written back (temporary name and rename).
  bool OpenFolder(const std::wstring& folder, std::string* error = nullptr);
  // No explicit store: the active design's section applies again.
  void Clear();

  // True when configured and enabled (the workspace variables are checked by the calls).
  bool Enabled();
  std::wstring WorkingDirectory();
  std::vector<Document> Documents();
  // The document a path names (any accepted form), if the store knows it.
  std::optional<Document> Find(std::wstring_view path);
  std::string StateJson();  // the current state in the JSON form above
};

HSA_HOST_API Store& TheStore();

}  // namespace hsa::docstore
