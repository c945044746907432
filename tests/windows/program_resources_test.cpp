// quarrow.exe's resources as Windows reads them: the version record (Explorer's properties, the
// installer's uninstall entry) and the icon group (the Start menu, the taskbar, the window).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/windows/program_resources.h"

namespace quarrow {
namespace {

// Turns the build's path to the program into one the Windows calls take: Z: in front, which Wine
// maps to the Unix root by default, and backslashes for slashes. /build/quarrow.exe becomes
// Z:\build\quarrow.exe. Characters are widened one by one, so the path has to be ASCII.
std::wstring program_path() {
  std::wstring path = L"Z:";
  for (char c : std::string(QUARROW_TEST_APP)) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return path;
}

// One wide character per byte: right for ASCII such as a version number, wrong for multi-byte
// UTF-8.
std::wstring widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

TEST(ProgramResources, TheVersionRecordNamesQuarrowAndItsVersion) {
  const std::wstring path = program_path();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version record";
  std::vector<std::byte> record(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, record.data()));

  // Looks in one string table, 040904B0. A name missing there gives an empty string, so the
  // comparison below fails and shows which text is absent.
  auto text = [&](const wchar_t* name) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) return std::wstring();
    return std::wstring(value);
  };
  EXPECT_EQ(text(L"ProductName"), L"Quarrow");
  EXPECT_EQ(text(L"ProductVersion"), widened(QUARROW_TEST_VERSION));
  EXPECT_EQ(text(L"FileVersion"), widened(QUARROW_TEST_VERSION));
  EXPECT_EQ(text(L"OriginalFilename"), L"quarrow.exe");

  // The binary version is stored apart from the strings and could disagree with them. Each DWORD
  // packs two numbers: 0.2.9 is 0x00000002 and 0x00090000, read as 0, 2 and 9. The fourth number
  // is not compared.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                               std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                               std::to_wstring(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, widened(QUARROW_TEST_VERSION));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

#pragma pack(push, 2)
// The packing keeps the resource's layout: entries start at offset 6 and take 14 bytes each. With
// default alignment they would start at 8 and take 16, and the loop below would misread them.
struct IconGroupEntry {
  BYTE width;  // 0: 256
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bits_per_pixel;
  DWORD bytes;
  WORD id;
};
struct IconGroup {
  WORD reserved;
  WORD type;  // 1: icons
  WORD count;
  // Declared with one element, but as many as count says follow in the resource.
  IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST(ProgramResources, TheIconGroupHoldsEverySizeWindowsAsksFor) {
  HMODULE program = LoadLibraryExW(program_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(QUARROW_PROGRAM_ICON), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr) << "no icon group " << QUARROW_PROGRAM_ICON;
  const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(program, found)));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->type, 1);
  // A set, since one size may come in several colour depths.
  std::set<int> sizes;
  for (WORD i = 0; i < group->count; ++i) {
    const IconGroupEntry& entry = group->entries[i];
    sizes.insert(entry.width == 0 ? 256 : entry.width);
    EXPECT_EQ(entry.width, entry.height);
    // Each image is there, in full.
    HRSRC image = FindResourceA(program, MAKEINTRESOURCEA(entry.id), RT_ICON);
    ASSERT_NE(image, nullptr) << entry.id;
    EXPECT_EQ(SizeofResource(program, image), entry.bytes);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 256}));
  FreeLibrary(program);
}

}  // namespace
}  // namespace quarrow
