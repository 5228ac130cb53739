/*
 * Tests of the zip layer: SkyrnUtil_ZipFile, SkyrnUtil_UnZipFile, ListMembers and SetUnzipLimits,
 * each test working in its own temporary folder. Archives come from MakeZip or from the hand-built
 * Zip64Archive, are sometimes altered byte by byte, and are then unzipped into a subfolder. The
 * checks cover the status, the error text (path, member and reason) and exactly what is left on
 * disk. Unzip limits are process-wide, so TearDown resets them before removing the folder.
 */
#include <hsa/zip/archive.h>

#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>

#include <gtest/gtest.h>
#include <hsa/testing/makezip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using hsa::testing::MakeZip;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode writes "\n" unchanged, which the byte-exact comparisons rely on.
void WriteAll(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary);
  out << data;
}

class Zip : public ::testing::Test {
 protected:
  // ASSERT here stops the test when no folder can be made, so no test runs against an empty dir.
  void SetUp() override {
    std::wstring folder;
    ASSERT_TRUE(pw::CreateTempFolder(L"ziptest", &folder));
    dir = pw::NativePath(folder);
  }
  void TearDown() override {
    // Limits outlive a test, so they are reset to a value-initialized record here; otherwise the
    // tight limits of UnzipStopsAtTheLimits would reach later tests.
    hsa::zip::SetUnzipLimits({});
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Takes the path's narrow form as UTF-8 to build the wide string the API expects; the non-ASCII
  // names below depend on that.
  std::wstring W(const fs::path& p) const { return pw::FromUtf8(p.string()); }
  fs::path dir;
};

TEST_F(Zip, RoundTripKeepsANonAsciiNameAndTheBytes) {
  const fs::path file = dir / "Mödel € 3.ifc";
  std::string content = "ISO-10303-21;\n";
  // 5000 repetitive lines (over 90 KB) deflate far below the quarter checked below.
  for (int i = 0; i < 5000; ++i) content.append("#").append(std::to_string(i)).append("=IFCWALL('x');\n");
  WriteAll(file, content);
  const fs::path zip = dir / "Mödel € 3.zip";
  // An existing file at the archive path, which a successful zip must replace.
  WriteAll(zip, "an old archive");

  // Preset, so the test proves that success empties the error.
  WString error = L"stale";
  ASSERT_EQ(SkyrnUtil_ZipFile(W(file).c_str(), W(zip).c_str(), &error), HSA_SUCCESS) << pw::ToUtf8(error);
  EXPECT_TRUE(error.empty());

  std::vector<hsa::zip::Member> members;
  std::wstring why;
  ASSERT_EQ(hsa::zip::ListMembers(W(zip).c_str(), &members, &why), HSA_SUCCESS) << pw::ToUtf8(why);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, L"Mödel € 3.ifc");
  EXPECT_EQ(members[0].size, content.size());
  EXPECT_LT(members[0].compressedSize, content.size() / 4);  // deflated

  const fs::path out = dir / "out";
  ASSERT_EQ(SkyrnUtil_UnZipFile(W(zip).c_str(), W(out).c_str(), &error), HSA_SUCCESS) << pw::ToUtf8(error);
  EXPECT_EQ(ReadAll(out / "Mödel € 3.ifc"), content);
  // Nothing but the archive and the source beside them: the temporary name is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST_F(Zip, AFailedZipKeepsTheOldArchiveAndNamesThePath) {
  const fs::path zip = dir / "keep.zip";
  WriteAll(zip, "old archive bytes");
  WString error;
  // A missing source must fail, name the path and leave the old archive byte for byte.
  EXPECT_EQ(SkyrnUtil_ZipFile(W(dir / "missing.ifc").c_str(), W(zip).c_str(), &error), HSA_ERROR);
  EXPECT_NE(pw::ToUtf8(error).find("missing.ifc"), std::string::npos) << pw::ToUtf8(error);
  EXPECT_EQ(ReadAll(zip), "old archive bytes");

  // An archive path naming the source itself would destroy it.
  const fs::path same = dir / "same.ifc";
  WriteAll(same, "data");
  // The source given as its own archive must be refused before anything is written.
  EXPECT_EQ(SkyrnUtil_ZipFile(W(same).c_str(), W(same).c_str(), &error), HSA_ERROR);
  EXPECT_EQ(ReadAll(same), "data");
  EXPECT_EQ(SkyrnUtil_ZipFile(nullptr, W(zip).c_str(), &error), HSA_ERROR);
  EXPECT_FALSE(error.empty());
}

TEST_F(Zip, UnzipBuildsSubFoldersWithEitherSeparator) {
  const fs::path zip = dir / "tree.zip";
  // A directory entry, "/" and "\\" separators and a "./" prefix must all resolve under the target
  // folder.
  MakeZip(zip, {{"a/", ""}, {"a/b/one.ifc", "1"}, {"a\\c\\two.ifc", "22"}, {"./three.ifc", "333"}});
  WString error;
  ASSERT_EQ(SkyrnUtil_UnZipFile(W(zip).c_str(), W(dir / "x").c_str(), &error), HSA_SUCCESS) << pw::ToUtf8(error);
  EXPECT_EQ(ReadAll(dir / "x/a/b/one.ifc"), "1");
  EXPECT_EQ(ReadAll(dir / "x/a/c/two.ifc"), "22");
  EXPECT_EQ(ReadAll(dir / "x/three.ifc"), "333");
}

TEST_F(Zip, UnzipRefusesNamesLeavingTheFolder) {
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"../x", ".."},           {"a/../../x", ".."}, {"a\\..\\..\\x", ".."}, {"/abs/x", "absolute"},
      {"\\abs\\x", "absolute"}, {"C:\\x", "drive"},  {"c:x", "drive"},       {"ok/..", ".."},
  };
  // Each archive has a harmless first member and an escaping second one; the error must give the
  // name and the reason word, and nothing may appear outside the target.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path zip = dir / "evil.zip";
    const fs::path target = dir / "t" / "u";
    MakeZip(zip, {{"first.txt", "fine"}, {c.name, "escaped"}});
    WString error;
    EXPECT_EQ(SkyrnUtil_UnZipFile(W(zip).c_str(), W(target).c_str(), &error), HSA_ERROR);
    const std::string text = pw::ToUtf8(error);
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir / "t" / "x"));
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists("/abs/x"));
    // Clears anything extracted from the first member so the next case starts clean.
    fs::remove_all(dir / "t");
  }
}

TEST_F(Zip, UnzipNeverCreatesLinksNorWritesThroughThem) {
  const fs::path zip = dir / "link.zip";
  // S_IFLNK in the upper 16 bits of the attribute value, together with host 3 in the next value,
  // marks a Unix symbolic link whose target is the data.
  MakeZip(zip, {{"l", "/etc/passwd", Z_DEFLATED, static_cast<unsigned long>(S_IFLNK | 0777) << 16, 3u << 8}});
  WString error;
  EXPECT_EQ(SkyrnUtil_UnZipFile(W(zip).c_str(), W(dir / "t").c_str(), &error), HSA_ERROR);
  EXPECT_NE(pw::ToUtf8(error).find("link"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "t" / "l")));

  // A link already in the target folder is not followed.
  fs::create_directories(dir / "u");
  fs::create_directories(dir / "outside");
  // A directory link already inside the target that points outside it; extraction through "sub"
  // must fail.
  fs::create_directory_symlink(dir / "outside", dir / "u" / "sub");
  MakeZip(zip, {{"sub/x.txt", "through the link"}});
  EXPECT_EQ(SkyrnUtil_UnZipFile(W(zip).c_str(), W(dir / "u").c_str(), &error), HSA_ERROR);
  EXPECT_FALSE(fs::exists(dir / "outside" / "x.txt"));
}

TEST_F(Zip, UnzipStopsAtTheLimits) {
  const fs::path zip = dir / "big.zip";
  MakeZip(zip, {{"small.txt", std::string(600, 'a')}, {"big.txt", std::string(5000, 'b')}});
  // A 1000-byte total and 100 members: 600 bytes fit, 600 + 5000 does not, so only small.txt must
  // remain.
  hsa::zip::SetUnzipLimits({1000, 100});
  WString error;
  EXPECT_EQ(SkyrnUtil_UnZipFile(W(zip).c_str(), W(dir / "t").c_str(), &error), HSA_ERROR);
  EXPECT_NE(pw::ToUtf8(error).find("beyond 1000 bytes"), std::string::npos) << pw::ToUtf8(error);
  EXPECT_TRUE(fs::exists(dir / "t" / "small.txt"));
  // The member crossing the limit is gone, with its temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "t"), fs::directory_iterator()), 1);

  // 1 MiB rules out the size limit; two members against a limit of 1 must be refused before
  // small.txt is written.
  hsa::zip::SetUnzipLimits({1u << 20, 1});
  EXPECT_EQ(SkyrnUtil_UnZipFile(W(zip).c_str(), W(dir / "v").c_str(), &error), HSA_ERROR);
  EXPECT_NE(pw::ToUtf8(error).find("more than 1 members"), std::string::npos) << pw::ToUtf8(error);
  EXPECT_FALSE(fs::exists(dir / "v" / "small.txt"));
}

TEST_F(Zip, AMemberFailingItsCrcIsDeletedAndReported) {
  const fs::path zip = dir / "crc.zip";
  // Method 0 stores the data uncompressed, so changing one byte leaves the stored CRC stale.
  MakeZip(zip, {{"data.txt", "PAYLOAD-PAYLOAD-PAYLOAD", 0}});  // stored, so the bytes are in the clear
  std::string bytes = ReadAll(zip);
  const size_t at = bytes.find("PAYLOAD-PAYLOAD");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'X';
  WriteAll(zip, bytes);
  WString error;
  EXPECT_EQ(SkyrnUtil_UnZipFile(W(zip).c_str(), W(dir / "t").c_str(), &error), HSA_ERROR);
  EXPECT_NE(pw::ToUtf8(error).find("CRC"), std::string::npos) << pw::ToUtf8(error);
  // The folder exists, but the member that failed its CRC is gone.
  EXPECT_TRUE(fs::is_empty(dir / "t"));
}

// An archive of one member whose sizes are only in its zip64 extra fields, local and central, as
// members over 4 GiB have them; `stated` is the size it gives, whatever its data holds.
std::string Zip64Archive(const std::string& name, const std::string& data, bool deflated, std::uint64_t stated) {
  std::string packed = data;
  if (deflated) {
    z_stream z{};
    // Negative window bits give raw deflate without the zlib header, as zip member data is stored.
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound sizes the buffer so that one Z_FINISH call completes.
    packed.assign(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
  }
  // Writes the low `bytes` bytes of value, least significant first.
  const auto put = [](std::string& to, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to.push_back(static_cast<char>(value >> (8 * i) & 0xff));
  };
  // The CRC covers the real data whatever size is stated, so a short member fails on its length
  // and not on its CRC.
  const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  std::string extra;
  // Zip64 extra field: header id 1, 16 bytes of data, the stated uncompressed size, then the
  // compressed size.
  put(extra, 1, 2), put(extra, 16, 2), put(extra, stated, 8), put(extra, packed.size(), 8);
  // Version, flags, method, time, date, CRC, sizes marked, name and extra lengths.
  const auto common = [&](std::string& to) {
    put(to, 45, 2), put(to, 0, 2), put(to, deflated ? Z_DEFLATED : 0, 2), put(to, 0, 4), put(to, crc, 4);
    // Both 32-bit sizes set to 0xffffffff, so readers must take them from the zip64 field.
    put(to, 0xffffffffu, 4), put(to, 0xffffffffu, 4), put(to, name.size(), 2), put(to, extra.size(), 2);
  };
  std::string zip;
  put(zip, 0x04034b50, 4);
  common(zip);
  zip += name + extra + packed;
  const size_t central = zip.size();
  // The central header adds "version made by" in front of the fields it shares with the local
  // header.
  put(zip, 0x02014b50, 4), put(zip, 45, 2);
  common(zip);
  // Comment length, start disk, internal and external attributes, and local header offset 0.
  put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 4), put(zip, 0, 4);
  zip += name + extra;
  const size_t centralSize = zip.size() - central;
  // End record: disk numbers 0, one entry on this disk and in total, then the directory's size and
  // offset.
  put(zip, 0x06054b50, 4), put(zip, 0, 4), put(zip, 1, 2), put(zip, 1, 2);
  put(zip, centralSize, 4), put(zip, central, 4), put(zip, 0, 2);
  return zip;
}

// Sizes of 64 bits are read from the zip64 extra field: a member is extracted whole, or refused by
// the size it states (beyond the limit before anything is written; data shorter than it states
// once read), with a message that gives the size.
TEST_F(Zip, MembersWithSizesOf64BitsAreReadOrRefusedByTheirSize) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text.append("#").append(std::to_string(i)).append("=IFCWALL('x');\n");
  const struct {
    const char* what;
    bool deflated;
    std::uint64_t stated;  // 0: the data's own size
    const char* error;     // empty: extracted
  } cases[] = {
      {"stored", false, 0, ""},
      {"deflated", true, 0, ""},
      {"beyond the limit", true, 5ull << 30, "is 5368709120 bytes: it expands the archive beyond 4294967296 bytes"},
      {"over 2 GiB and short", true, 3ull << 30, "is damaged (shorter than its stated size)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path zip = dir / "zip64.zip";
    // A stated size of 0 in the table means the data's own size.
    const std::uint64_t stated = c.stated ? c.stated : text.size();
    WriteAll(zip, Zip64Archive("model.ifc", text, c.deflated, stated));
    std::vector<hsa::zip::Member> members;
    ASSERT_EQ(hsa::zip::ListMembers(W(zip).c_str(), &members, nullptr), HSA_SUCCESS);
    ASSERT_EQ(members.size(), 1u);
    // ListMembers must report the stated size, not the size of the data.
    EXPECT_EQ(members[0].size, stated);
    const fs::path target = dir / "t";
    WString error;
    const StatusInt status = SkyrnUtil_UnZipFile(W(zip).c_str(), W(target).c_str(), &error);
    if (*c.error == 0) {
      ASSERT_EQ(status, HSA_SUCCESS) << pw::ToUtf8(error);
      EXPECT_EQ(ReadAll(target / "model.ifc"), text);
    } else {
      EXPECT_EQ(status, HSA_ERROR);
      // The whole message is checked: archive path, quoted member name, reason. 5 << 30 =
      // 5368709120 exceeds the 4294967296 limit; 3 << 30 is under it, yet the data runs out first.
      EXPECT_EQ(pw::ToUtf8(error), zip.string() + ": member \"model.ifc\" " + c.error);
      // Neither refusal may leave a file behind, whether it comes before writing or after reading.
      EXPECT_TRUE(fs::is_empty(target));
    }
    fs::remove_all(target);
  }
}

// Plain text under a .zip name: unzip must fail naming the file, and listing must fail too.
TEST_F(Zip, UnzipOfAFileThatIsNoArchiveFailsWithItsPath) {
  const fs::path notZip = dir / "plain.zip";
  WriteAll(notZip, "ISO-10303-21;");
  WString error;
  EXPECT_EQ(SkyrnUtil_UnZipFile(W(notZip).c_str(), W(dir / "t").c_str(), &error), HSA_ERROR);
  EXPECT_NE(pw::ToUtf8(error).find("plain.zip"), std::string::npos);
  std::vector<hsa::zip::Member> members;
  EXPECT_EQ(hsa::zip::ListMembers(W(notZip).c_str(), &members, nullptr), HSA_ERROR);
}

}  // namespace
