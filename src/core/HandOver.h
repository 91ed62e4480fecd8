#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// A second start hands its files to the running instance in one WM_COPYDATA: this tag, then
// the full paths in UTF-16 (little-endian), each ended by a NUL.
inline constexpr std::uintptr_t kHandOverTag = 0x4E56524F;  // "ORVN"
inline constexpr std::size_t kMaxHandOverBytes = 1 << 20;
inline constexpr std::size_t kMaxPathLength = 32767;

std::vector<unsigned char> EncodeHandOver(const std::vector<std::wstring>& paths);

// The receiving side's check of what another process sent: the tag, a size that is even,
// within the limit and ends in NUL, and nothing but full paths of drive or share form
// without control or wildcard characters. Anything else gives nothing at all.
std::optional<std::vector<std::wstring>> DecodeHandOver(std::uintptr_t tag, const unsigned char* data,
                                                        std::size_t size);

// "X:\..." or "\\server\share..."; not "\\?\" or "\\.\" device paths.
bool IsPlainFullPath(const std::wstring& path);

}  // namespace orv
