// The mapping of Windows and NT names to host paths, with the case-insensitive fallback.
#include "platform/PathMap.h"
#include "platform/PathMapFigures.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <pthread.h>
#include <sys/inotify.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/WideText.h"

namespace vel::platform {
namespace {

struct RootState {
  std::mutex mutex;
  std::string root;
};

RootState& GetRootState() {
  static RootState* state = new RootState;
  return *state;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool IsDriveSpec(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Splits `rest` at slashes and backslashes, resolving "." and ".." without leaving `base`.
std::vector<std::string> Components(std::string_view rest) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) {
      end = rest.size();
    }
    std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

// The names in the folders that mappings pass through, so that a lookup costs a search in memory
// instead of a call to the file system per component and, where the name is missing, a read of
// the whole folder (a booklet spools two files a page into one folder and names each before it
// exists: reading the folder at each miss made a job's cost the square of its pages). The
// kernel's change notices keep each index equal to its folder: they are queued by the call that
// changes the folder, before it returns, so draining them before a lookup sees every change any
// process finished, as a look at the folder itself would. Where the notices cannot be had (no
// such facility, a folder that cannot be read or watched, too many folders), each lookup asks
// the file system as before.
//
// An index holds only the names that have upper-case letters. A name spelt in lower case (most of
// them: a booklet's page and font files, a job's spool files) is found by a look at the file
// itself, the one spelling that can match a name missing from the index, so that a folder of many
// such files costs no memory per file.
class FolderIndexes {
 public:
  static FolderIndexes& Instance() {
    static FolderIndexes* indexes = new FolderIndexes;
    return *indexes;
  }

  // `base` followed by each component of `rest`, each taken exactly when the folder holds it,
  // else as the entry equal to it ignoring ASCII case, else as given.
  std::string Resolve(const std::string& base, std::string_view rest) {
    std::lock_guard<std::mutex> lock(mutex_);
    Prepare();
    std::string path = base;
    for (const std::string& part : Components(rest)) {
      std::string entry = Find(path, part);
      path += '/';
      path += entry;
    }
    return path;
  }

  std::uint64_t FolderReads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder_reads_;
  }

  std::uint64_t IndexedNames() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t count = 0;
#if defined(__linux__)
    for (const auto& [watch, index] : indexes_) {
      for (const auto& [lowered, names] : index.by_lowered) {
        count += names.size();
      }
    }
#endif
    return count;
  }

 private:
  struct Index {
    // Lowered name -> the entries of that name that have upper-case letters, in the order they
    // were met (never an empty list).
    std::unordered_map<std::string, std::vector<std::string>> by_lowered;
  };

  // Watching more folders than this only costs the kernel's memory for no gain: a job names
  // files in a handful of folders.
  static constexpr std::size_t kMostFolders = 64;

  static std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
      c = LowerAscii(c);
    }
    return lowered;
  }

  static void Add(Index& index, const std::string& name) {
    std::string lowered = Lowered(name);
    if (lowered == name) {
      return;
    }
    std::vector<std::string>& names = index.by_lowered[std::move(lowered)];
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }

  static void Remove(Index& index, const std::string& name) {
    const std::string lowered = Lowered(name);
    if (lowered == name) {
      return;
    }
    auto found = index.by_lowered.find(lowered);
    if (found == index.by_lowered.end()) {
      return;
    }
    std::vector<std::string>& names = found->second;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    if (names.empty()) {
      index.by_lowered.erase(found);
    }
  }

  std::string Find(const std::string& folder, const std::string& name) {
    if (Index* index = IndexOf(folder)) {
      const std::string lowered = Lowered(name);
      const bool in_lower_case = lowered == name;
      auto found = index->by_lowered.find(lowered);
      if (found != index->by_lowered.end()) {
        const std::vector<std::string>& names = found->second;
        if (std::find(names.begin(), names.end(), name) != names.end() ||
            (in_lower_case && Exists(folder + "/" + name))) {
          return name;
        }
        return names.front();
      }
      // No entry of this name has upper-case letters: the lower-case spelling is the only one
      // that may be there.
      if (!in_lower_case && Exists(folder + "/" + lowered)) {
        return lowered;
      }
      return name;
    }
    if (Exists(folder + "/" + name)) {
      return name;
    }
    return ReadFolderFor(folder, name);
  }

  // The first entry of `folder` equal to `name` ignoring case, read from the folder itself.
  std::string ReadFolderFor(const std::string& folder, const std::string& name) {
    ++folder_reads_;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
      return name;
    }
    std::string found = name;
    while (dirent* entry = ::readdir(dir)) {
      if (EqualsIgnoringAsciiCase(entry->d_name, name)) {
        found = entry->d_name;
        break;
      }
    }
    ::closedir(dir);
    return found;
  }

#if defined(__linux__)
  // Brings every index up to date; called once a mapping, under the lock.
  void Prepare() {
    if (forked_.exchange(false) && notices_ >= 0) {
      // The queue is the parent's too: the child starts its own.
      ::close(notices_);
      notices_ = -1;
      indexes_.clear();
      watch_of_.clear();
    }
    if (notices_ < 0 && !given_up_) {
      static const bool registered = [] {
        return ::pthread_atfork(nullptr, nullptr, [] { Instance().forked_ = true; }) == 0;
      }();
      notices_ = registered ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
      given_up_ = notices_ < 0;
    }
    if (notices_ >= 0) {
      Drain();
    }
  }

  // The index of `folder`, made at its first lookup; null where none can be kept.
  Index* IndexOf(const std::string& folder) {
    if (notices_ < 0) {
      return nullptr;
    }
    if (auto known = watch_of_.find(folder); known != watch_of_.end()) {
      return &indexes_.at(known->second);
    }
    if (watch_of_.size() >= kMostFolders) {
      return nullptr;
    }
    // Watch first, then read: a change between the two is both read and queued, and replaying
    // the queue in order leaves the index as the folder is.
    const int watch = ::inotify_add_watch(
        notices_, folder.c_str(),
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
            IN_ONLYDIR);
    if (watch < 0) {
      return nullptr;
    }
    if (indexes_.count(watch) != 0) {
      // Another spelling of a folder already watched (a link to it) shares its index.
      watch_of_[folder] = watch;
      return &indexes_.at(watch);
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
      (void)::inotify_rm_watch(notices_, watch);
      return nullptr;
    }
    ++folder_reads_;
    Index& index = indexes_[watch];
    while (dirent* entry = ::readdir(dir)) {
      Add(index, entry->d_name);
    }
    ::closedir(dir);
    watch_of_[folder] = watch;
    Drain();
    auto made = indexes_.find(watch);
    return made == indexes_.end() ? nullptr : &made->second;
  }

  void Forget(int watch) {
    for (auto it = watch_of_.begin(); it != watch_of_.end();) {
      it = it->second == watch ? watch_of_.erase(it) : std::next(it);
    }
    if (indexes_.erase(watch) != 0) {
      (void)::inotify_rm_watch(notices_, watch);
    }
  }

  // Applies every queued change to the indexes.
  void Drain() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t length = ::read(notices_, buffer, sizeof buffer);
      if (length <= 0) {
        return;
      }
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_Q_OVERFLOW) != 0) {
          // Changes were lost: every index starts again from its folder.
          while (!indexes_.empty()) {
            Forget(indexes_.begin()->first);
          }
          continue;
        }
        auto found = indexes_.find(event->wd);
        if (found == indexes_.end()) {
          continue;
        }
        if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
          // The folder went away or moved: its name may now be another folder, or none.
          Forget(event->wd);
        } else if (event->len != 0) {
          const std::string name(event->name);
          if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
            Add(found->second, name);
          } else if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            Remove(found->second, name);
          }
        }
      }
    }
  }

  int notices_ = -1;
  bool given_up_ = false;
  std::atomic<bool> forked_{false};
  std::unordered_map<int, Index> indexes_;      // by watch
  std::unordered_map<std::string, int> watch_of_;  // folder -> watch
#else
  void Prepare() {}
  Index* IndexOf(const std::string& /*folder*/) { return nullptr; }
#endif

  std::mutex mutex_;
  std::uint64_t folder_reads_ = 0;
};

std::string Resolve(const std::string& base, std::string_view rest) {
  return FolderIndexes::Instance().Resolve(base, rest);
}

}  // namespace

void SetPlatformRoot(const std::string& folder) {
  RootState& state = GetRootState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.root = folder;
  while (state.root.size() > 1 && state.root.back() == '/') {
    state.root.pop_back();
  }
}

std::string PlatformRoot() {
  RootState& state = GetRootState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.root.empty()) {
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    state.root = (error ? std::filesystem::path("/tmp") : temp) / "vel-platform-root";
  }
  return state.root;
}

std::string MapPlatformPath(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return {};
  }
  if (name[0] == '/') {
    return std::string(name);
  }
  std::string root = PlatformRoot();
  std::string_view rest = name;
  bool needs_drive = false;
  if (StartsWithIgnoringCase(rest, "\\??\\")) {
    rest.remove_prefix(4);
    needs_drive = true;
  } else if (StartsWithIgnoringCase(rest, "\\DosDevices\\")) {
    rest.remove_prefix(12);
    needs_drive = true;
  } else if (StartsWithIgnoringCase(rest, "\\SystemRoot") &&
             (rest.size() == 11 || rest[11] == '\\' || rest[11] == '/')) {
    rest.remove_prefix(11);
    return Resolve(Resolve(root, "C\\WINNT"), rest);
  }
  if (IsDriveSpec(rest)) {
    char drive = rest[0] >= 'a' ? static_cast<char>(rest[0] - 'a' + 'A') : rest[0];
    rest.remove_prefix(2);
    return Resolve(Resolve(root, std::string(1, drive)), rest);
  }
  if (needs_drive || StartsWithIgnoringCase(rest, "\\\\") ||
      StartsWithIgnoringCase(rest, "\\Device\\")) {
    // Device objects and network names are no files of this machine.
    return {};
  }
  if (rest[0] == '\\') {
    return Resolve(Resolve(root, "C"), rest);
  }
  return Resolve(root, rest);
}

std::string MapPlatformPath(std::u16string_view name) {
  return MapPlatformPath(ToUtf8(name));
}

std::uint64_t PlatformFolderReads() {
  return FolderIndexes::Instance().FolderReads();
}

std::uint64_t PlatformIndexedNames() {
  return FolderIndexes::Instance().IndexedNames();
}

}  // namespace vel::platform
