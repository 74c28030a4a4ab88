// Scratch files of a test process, all in one folder of its own under
// $TMPDIR (else /tmp), made on first use and removed, with everything in it,
// when the process exits.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    const char *base = std::getenv("TMPDIR");
    path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/reachmatch.XXXXXX";
    if (mkdtemp(path.data()) == nullptr) {
      std::perror(path.c_str());
      std::abort();
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
};

// The path of the scratch file `name`.
inline std::string scratch(const std::string &name) {
  static const ScratchFolder folder;
  return folder.path + "/" + name;
}
