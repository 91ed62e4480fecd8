/*
 * Sends lists of paths through EncodeHandOver and DecodeHandOver and expects either the same list
 * back or nothing at all. Judging single paths is a separate step: decoding lets a bad path
 * through, and IsPlainFullPath then tells whether it is a plain full one. The last test fixes the
 * text HandOverRefusedText builds when the running instance took no files.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/HandOver.h"
#include "core/Paths.h"

using namespace orv;

namespace {

using Paths = std::vector<std::wstring>;

}  // namespace

TEST(HandOver, WhatASecondStartSendsComesBackWhole) {
  const Paths paths = {L"C:\\Лицензии\\Ромашка (копия).lic", L"\\\\srv\\share\\a.lic", L"D:\\"};
  const std::vector<unsigned char> bytes = EncodeHandOver(paths);
  EXPECT_EQ(DecodeHandOver(kHandOverTag, bytes.data(), bytes.size()), std::optional<Paths>(paths));
}

TEST(HandOver, AMalformedMessageIsRefusedWhole) {
  // Cutting one byte from this message makes its size odd, and cutting two removes the end mark of
  // its only path. The oversized case repeats a 14-character path: at two bytes a character that
  // is 28 bytes a copy before any end mark, so one copy per 20 bytes of the limit already passes
  // it.
  const std::vector<unsigned char> good = EncodeHandOver({L"C:\\a.lic"});
  struct Case {
    const char* what;
    std::uintptr_t tag;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"another tag", kHandOverTag + 1, good},
      {"no data", kHandOverTag, {}},
      {"an odd size", kHandOverTag, std::vector<unsigned char>(good.begin(), good.end() - 1)},
      {"the last path not ended", kHandOverTag, std::vector<unsigned char>(good.begin(), good.end() - 2)},
      {"more than the limit", kHandOverTag,
       EncodeHandOver(Paths(kMaxHandOverBytes / 20 + 1, L"C:\\licence.lic"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeHandOver(c.tag, c.bytes.data(), c.bytes.size()), std::nullopt);
  }
  // The size is even and not zero, so the null pointer alone must lead to this refusal.
  EXPECT_EQ(DecodeHandOver(kHandOverTag, nullptr, 4), std::nullopt);
}

TEST(HandOver, AWellFormedMessageKeepsEveryPathAndOnlyPlainFullPathsPassTheCheck) {
  // The length case is three characters over kMaxPathLength, because the drive and its backslash
  // come on top of the run of letters. A device name counts only as the last component: NUL.lic
  // fails, while a folder named con passes.
  struct Case {
    const char* what;
    std::wstring path;
    bool plain;
  } cases[] = {
      {"a drive path", L"C:\\Лицензии\\a.lic", true},
      {"a share", L"\\\\srv\\share\\a.lic", true},
      {"an empty path", L"", false},
      {"a relative path", L"a.lic", false},
      {"a drive-relative path", L"C:a.lic", false},
      {"a rooted path without drive", L"\\a.lic", false},
      {"a device path", L"\\\\.\\PhysicalDrive0", false},
      {"a pipe", L"\\\\.\\pipe\\x", false},
      {"a long-path prefix", L"\\\\?\\C:\\a.lic", false},
      {"a wildcard", L"C:\\*.lic", false},
      {"a stream", L"C:\\a.lic:hidden", false},
      {"a control character", L"C:\\a\nb.lic", false},
      {"a path beyond the longest", L"C:\\" + std::wstring(kMaxPathLength, L'a'), false},
      {"a device name as the last component", L"C:\\Лицензии\\NUL.lic", false},
      {"a device name in a folder's place", L"C:\\con\\a.lic", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The path under test goes last, so the empty one also shows that a trailing empty entry
    // survives the trip.
    const Paths sent = {L"D:\\good.lic", c.path};
    const std::vector<unsigned char> bytes = EncodeHandOver(sent);
    EXPECT_EQ(DecodeHandOver(kHandOverTag, bytes.data(), bytes.size()), std::optional<Paths>(sent))
        << "one bad path does not refuse the others";
    EXPECT_EQ(IsPlainFullPath(c.path), c.plain);
  }
}

TEST(HandOver, TheRefusalSaysWhyTheRunningInstanceTookNothingAndNamesEveryFile) {
  const std::wstring busy =
      L"Orvandel уже запущен в этом сеансе, но сейчас не может принять файлы лицензий: он строит отчёт "
      L"(/report) или показывает сообщение об ошибке запуска. Дождитесь его завершения и откройте файлы "
      L"снова.";
  const std::wstring ended =
      L"Orvandel, запущенный в этом сеансе, завершился, не приняв файлы лицензий. Откройте их снова.";
  const std::wstring silent =
      L"Orvandel, запущенный в этом сеансе, не принял файлы лицензий: его окно не ответило.";
  const struct {
    const char* label;
    // noWindow outweighs gone: with both set the busy text is expected. Only when noWindow is
    // false does gone choose between the other two texts.
    bool noWindow, gone;
    Paths paths;
    std::wstring text;
  } cases[] = {
      {"no window to take them (a /report run, a start-up error box)",
       true,
       false,
       {L"C:\\a.lic"},
       busy + L"\r\n\r\nНе открыты:\r\nC:\\a.lic"},
      {"no window, and gone meanwhile: still the reason it had none",
       true,
       true,
       {L"C:\\a.lic"},
       busy + L"\r\n\r\nНе открыты:\r\nC:\\a.lic"},
      {"it ended before taking them",
       false,
       true,
       {L"C:\\a.lic", L"\\\\srv\\share\\b.lic"},
       ended + L"\r\n\r\nНе открыты:\r\nC:\\a.lic\r\n\\\\srv\\share\\b.lic"},
      {"its window did not answer",
       false,
       false,
       {L"D:\\Лицензии"},
       silent + L"\r\n\r\nНе открыты:\r\nD:\\Лицензии"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(HandOverRefusedText(c.noWindow, c.gone, c.paths), c.text);
  }
}
