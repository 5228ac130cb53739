#pragma once
// Zip and unzip of single files and archives (minizip and zlib underneath).
#include <hsa/core/status.h>
#include <hsa/port/wstring.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes `zipPath` holding one deflated member named by the base name of `file` (UTF-8 name
// flag set). The archive is written under a temporary name and renamed, so an old archive is
// replaced only on success. errorText (may be null): empty on success, else the path and reason.
HSA_HOST_API StatusInt SkyrnUtil_ZipFile(const wchar_t* file, const wchar_t* zipPath, WString* errorText);

// Extracts every member of `zipPath` below `folder` (created when missing), with sub-folders.
// Sizes of 64 bits (zip64) are read. Refuses members whose names are absolute, start with a drive
// ("C:") or hold ".." (either separator), links, encrypted members and methods other than stored
// and deflated; refuses a member whose stated size passes the expanded-size limit before writing
// it, and stops where the bytes written pass it or beyond the member-count limit; a member that
// fails its CRC or is shorter or longer than it states is deleted and reported. Stops at the first
// failure; members written before it stay.
HSA_HOST_API StatusInt SkyrnUtil_UnZipFile(const wchar_t* zipPath, const wchar_t* folder, WString* errorText);

namespace hsa::zip {

struct Member {
  std::wstring name;  // as stored ("/" or "\" kept)
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  bool isFolder = false;
};

// The members of an archive in stored order; HSA_ERROR with a reason in `error` (may be null).
HSA_HOST_API StatusInt ListMembers(const wchar_t* zipPath, std::vector<Member>* members, std::wstring* error);

struct UnzipLimits {
  std::uint64_t maxExpandedBytes = 4ull << 30;  // total over all members
  std::uint64_t maxMembers = 100000;
};
// Process-wide limits of SkyrnUtil_UnZipFile; answers the previous ones (tests lower them).
HSA_HOST_API UnzipLimits SetUnzipLimits(UnzipLimits limits);

}  // namespace hsa::zip
