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

std::vector<unsigned char> EncodeHandOver(const std::vector<std::wstring>& paths);

// The receiving side's check of what another process sent: the tag, and a size that is even,
// within the limit and ends in NUL; anything else gives nothing at all. Each path is then
// checked on its own before it is opened (IsPlainFullPath, in the run): the good ones are
// taken and the others said to be refused.
std::optional<std::vector<std::wstring>> DecodeHandOver(std::uintptr_t tag, const unsigned char* data,
                                                        std::size_t size);

// The box of a second start whose files the running instance cannot take: it holds no
// window (`noWindow`: a /report run or a start-up error box), it ended (`gone`), or it did
// not answer; then the files that were not opened.
std::wstring HandOverRefusedText(bool noWindow, bool gone, const std::vector<std::wstring>& paths);

}  // namespace orv
