/*
 * Runs a line-based script against the host. Each line that is not blank and does not start with #
 * is either an @-directive or a key-in passed to DispatchKeyin. A directive can drive a dialog,
 * queue an answer or file choice, place or reset a locate, define or undefine a configuration
 * variable, or record a task name. RunScriptText takes the lines in order and stops at the first
 * failing one, reporting its 1-based number. Directive parses one directive with Split and ToInt.
 * Failures inside the Drive* calls go into a discarded string, so the script sees them only
 * through the shared keyinFailed flag in H().
 */
#include <hsa/core/internal/script.h>

#include <hsa/core/cfg.h>

#include <sstream>

#include <hsa/core/internal/dialogs.h>
#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>

namespace hsa::core {

namespace {

// Splits on runs of spaces and tabs. Once maxParts-1 words are taken, the remainder becomes the
// last part: it runs from its first non-blank character to the last character that is not space,
// tab or CR. Example: Split("set 1 Text 5  a b ", 5) gives set, 1, Text, 5 and "a b". A blank
// string gives no parts.
std::vector<std::string> Split(const std::string& s, size_t maxParts) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    // The tail keeps its inner blanks, so a VALUE or PATH may contain spaces.
    if (out.size() + 1 == maxParts) {
      size_t e = s.find_last_not_of(" \t\r");
      out.push_back(s.substr(i, e - i + 1));
      break;
    }
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Parses the whole string as a base-10 integer into v. Non-numeric or out-of-range text makes
// stoll throw, which is turned into false.
bool ToInt(const std::string& s, long long& v) {
  try {
    size_t used = 0;
    v = std::stoll(s, &used, 10);
    // Comparing the consumed length rejects text such as "12x", which stoll alone would read as
    // 12.
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// Runs one directive (without "@"); false with a reason when malformed.
bool Directive(const std::string& line, std::string& error) {
  // Only the first word is needed to pick the directive; each branch splits again with the part
  // count it needs.
  const auto head = Split(line, 2);
  const std::string name = head.empty() ? std::string() : head[0];
  // Counts words with an effectively unlimited split, so n includes the directive name: need(5,
  // ...) asks for four arguments.
  auto need = [&](size_t n, const char* usage) {
    if (Split(line, 99).size() < n) {
      error = std::string("usage: @") + usage;
      return false;
    }
    return true;
  };
  // Reports the offending word itself, e.g. "\"x\" is not a number".
  auto intArg = [&](const std::string& s, long long& v) {
    if (!ToInt(s, v)) {
      error = "\"" + s + "\" is not a number";
      return false;
    }
    return true;
  };
  std::string ignored;  // driver failures are journalled and do not stop the script
  if (name == "set") {
    if (!need(5, "set DLG TYPE ID VALUE")) return false;
    // Five parts keep everything after ID as VALUE, so "@set 3 Text 7 hello world" sets "hello
    // world".
    const auto a = Split(line, 5);
    long long dlg, id;
    if (!intArg(a[1], dlg) || !intArg(a[3], id)) return false;
    // A zero type is treated as an unknown type name.
    const int type = ItemTypeFromName(a[2]);
    // The comma expression stores the message and then yields false.
    if (!type) return error = "unknown item type " + a[2], false;
    DriveSet(static_cast<int>(dlg), type, static_cast<int>(id), Wide(a[4]), ignored);
    return true;
  }
  if (name == "push") {
    if (!need(4, "push DLG TYPE ID")) return false;
    const auto a = Split(line, 99);
    long long dlg, id;
    if (!intArg(a[1], dlg) || !intArg(a[3], id)) return false;
    const int type = ItemTypeFromName(a[2]);
    if (!type) return error = "unknown item type " + a[2], false;
    DrivePush(static_cast<int>(dlg), type, static_cast<int>(id), ignored);
    return true;
  }
  if (name == "select") {
    if (!need(4, "select DLG ListBox ID ROW...")) return false;
    const auto a = Split(line, 99);
    long long dlg, id;
    if (!intArg(a[1], dlg) || !intArg(a[3], id)) return false;
    if (a[2] != "ListBox") return error = "@select works on ListBox items", false;
    std::vector<int> rows;
    // Every word after ID is a row. Giving none passes an empty list to DriveSelect.
    for (size_t k = 4; k < a.size(); ++k) {
      long long r;
      if (!intArg(a[k], r)) return false;
      rows.push_back(static_cast<int>(r));
    }
    DriveSelect(static_cast<int>(dlg), static_cast<int>(id), rows, ignored);
    return true;
  }
  if (name == "click") {
    if (!need(6, "click DLG Tree ID ROW COL")) return false;
    const auto a = Split(line, 99);
    long long dlg, id, row, col;
    // All four numbers are checked before the item type name, so a bad number is reported first.
    if (!intArg(a[1], dlg) || !intArg(a[3], id) || !intArg(a[4], row) || !intArg(a[5], col)) return false;
    if (a[2] != "Tree") return error = "@click works on Tree items", false;
    DriveClick(static_cast<int>(dlg), static_cast<int>(id), static_cast<int>(row), static_cast<int>(col), ignored);
    return true;
  }
  if (name == "send") {
    if (!need(5, "send DLG TYPE ID MSG [STATE]")) return false;
    const auto a = Split(line, 99);
    // STATE is optional and defaults to 0.
    long long dlg, id, msg, state = 0;
    if (!intArg(a[1], dlg) || !intArg(a[3], id) || !intArg(a[4], msg)) return false;
    if (a.size() > 5 && !intArg(a[5], state)) return false;
    const int type = ItemTypeFromName(a[2]);
    if (!type) return error = "unknown item type " + a[2], false;
    DriveSend(static_cast<int>(dlg), type, static_cast<int>(id), static_cast<int>(msg), static_cast<int>(state),
              ignored);
    return true;
  }
  if (name == "close") {
    if (!need(2, "close DLG")) return false;
    long long dlg;
    if (!intArg(Split(line, 99)[1], dlg)) return false;
    DriveClose(static_cast<int>(dlg), ignored);
    return true;
  }
  if (name == "answer") {
    if (!need(2, "answer N")) return false;
    long long n;
    if (!intArg(Split(line, 99)[1], n)) return false;
    // Only appends to the answers queue in H(); the value is not checked beyond being a number.
    H().answers.push_back(static_cast<int>(n));
    return true;
  }
  if (name == "file") {
    if (!need(2, "file PATH|cancel")) return false;
    // Splitting into two parts keeps the whole rest of the line, so a path may contain spaces. The
    // exact word cancel queues an empty choice instead of a path.
    const std::string path = Split(line, 2)[1];
    if (path == "cancel")
      H().fileChoices.emplace_back(std::nullopt);
    else
      H().fileChoices.emplace_back(Wide(path));
    return true;
  }
  if (name == "locate") {
    if (!need(2, "locate ELEMENT-ID [ATTACHMENT-ID]")) return false;
    const auto a = Split(line, 99);
    long long id, att = 0;
    if (!intArg(a[1], id) || (a.size() > 2 && !intArg(a[2], att))) return false;
    // Without an attachment id the element is looked up in the active model.
    PlxModelRef* model = hsaModelRef_getActive();
    if (att) {
      HsaModelRefIterator* it = nullptr;
      PlxModelRef* found = nullptr;
      // Walks the refs the iterator yields for the active model and keeps the last one whose
      // attachment id matches. The iterator is freed only when it was created successfully.
      if (hsaModelRefIterator_create(&it, model, 2, -1) == HSA_SUCCESS) {
        while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
          if (hsaModelRef_getAttachmentID(m) == static_cast<uint64_t>(att)) found = m;
        hsaModelRefIterator_free(&it);
      }
      // With att 0 the search is skipped, so an attachment id of 0 cannot be named.
      if (!found) return error = "no attachment " + a[2], false;
      model = found;
    }
    Model* m = AsModel(model);
    // A null model from AsModel ends up as the "no element" error.
    ElementRefBase* e = m ? m->FindId(static_cast<uint64_t>(id)) : nullptr;
    if (!e) return error = "no element " + a[1], false;
    // The located model and position are stored before the accept callback is invoked.
    H().locatedModel = model;
    H().locatedPos = e->pos;
    TheJournal().Add(JournalRecord("locate").Text("action", "locate").Num("elementId", id).Num("attachmentId", att));
    // Runs the registered accept callback, if any, through WithApp with the locate app. The key-in
    // queue is then drained before the directive returns.
    if (HsaStateFunc accept = H().locateAccept) WithApp(H().locateApp, accept);
    DrainKeyinQueue();
    return true;
  }
  if (name == "reset") {
    TheJournal().Add(JournalRecord("locate").Text("action", "reset"));
    // The reset is journalled even when no reset callback is registered.
    if (HsaStateFunc reset = H().locateReset) WithApp(H().locateApp, reset);
    DrainKeyinQueue();
    return true;
  }
  if (name == "cfg") {
    if (!need(2, "cfg NAME=VALUE")) return false;
    const std::string rest = Split(line, 2)[1];
    const auto eq = rest.find('=');
    // eq == 0 rejects an empty name such as "=5", while an empty value as in "NAME=" is allowed.
    // The variable is defined at user level.
    if (eq == std::string::npos || eq == 0) return error = "usage: @cfg NAME=VALUE", false;
    hsaSystem_defineCfgVar(Wide(rest.substr(0, eq)).c_str(), Wide(rest.substr(eq + 1)).c_str(), HSA_CFG_LEVEL_USER);
    return true;
  }
  if (name == "undefine") {
    if (!need(2, "undefine NAME")) return false;
    hsaSystem_undefineCfgVar(Wide(Split(line, 2)[1]).c_str());
    return true;
  }
  if (name == "task") {
    if (!need(2, "task NAME")) return false;
    const std::wstring task = Wide(Split(line, 2)[1]);
    // The task name is recorded only when getTaskStatistics does not succeed for it.
    if (hsaSystem_getTaskStatistics(nullptr, task.c_str()) != HSA_SUCCESS) H().tasks.push_back(task);
    return true;
  }
  // Also reached for a bare "@", whose name is empty.
  error = "unknown directive @" + name;
  return false;
}

}  // namespace

// Returns true only when every line ran. Otherwise error holds "line N: ..." for the first failing
// line, and later lines are not run.
bool RunScriptText(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Dropping a trailing CR makes CRLF text behave like LF text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto b = line.find_first_not_of(" \t");
    // Blank and # lines are skipped but still counted, so reported numbers match the text.
    if (b == std::string::npos || line[b] == '#') continue;
    line = line.substr(b);
    std::string why;
    if (line[0] == '@') {
      // keyinFailed is cleared first so only a failure raised during this directive is seen.
      // directiveRunning is true for the whole call.
      H().keyinFailed = false;
      H().directiveRunning = true;
      const bool done = Directive(line.substr(1), why);
      H().directiveRunning = false;
      if (!done) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
      }
      // A dialog action that failed (an import the OK button ran, ...) stops the script as a
      // failed key-in does.
      if (H().keyinFailed) {
        error = "line " + std::to_string(number) + ": failed: " + line;
        return false;
      }
    } else {
      // Both flags are cleared per line, so each check below reflects only this key-in.
      H().keyinFailed = false;
      H().keyinUnknown = false;
      DispatchKeyin(Wide(line), false);
      if (H().keyinFailed) {
        error = "line " + std::to_string(number) + ": key-in failed: " + line;
        return false;
      }
      // An unknown key-in fails the script only when unknownKeyinsFail is set; otherwise it is
      // passed over.
      if (H().keyinUnknown && H().unknownKeyinsFail) {
        error = "line " + std::to_string(number) + ": no command runs the key-in: " + line;
        return false;
      }
    }
  }
  return true;
}

}  // namespace hsa::core
