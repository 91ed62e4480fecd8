/*
 * Turns the facts already read about a folder into either nothing, meaning it may be used, or a
 * Russian text that names the folder and the reason. The checks run from the most basic fact to
 * the owner, and the first that fails gives the text, so one reason is reported even when several
 * apply. Nothing is read from disk here, so an answer is only as fresh as the facts passed in.
 */
#include "PlaceTrust.h"

namespace orv {

std::optional<std::wstring> WorkingFolderRefusal(const std::wstring& path, const WorkingFolderFound& found) {
  if (!found.exists) return std::nullopt;
  const std::wstring start = L"Рабочий каталог " + path;
  const std::wstring end =
      L": запуск прерван, в нём ничего не изменено. Удалите его или укажите в переменной "
      L"TEMP другую папку и запустите программу снова";
  if (found.reparsePoint) return start + L" — ссылка на другую папку" + end;
  if (!found.folder) return start + L" — не папка" + end;
  if (found.owner == Owner::Unreadable) return start + L" — не удалось узнать его владельца" + end;
  // Trusted is refused here too, with the same words as Other; the two checks below let that owner
  // pass.
  if (found.owner != Owner::ThisUser) return start + L" принадлежит другому пользователю" + end;
  return std::nullopt;
}

std::optional<std::wstring> RingFolderRefusal(const std::wstring& path, const WorkingFolderFound& found) {
  if (!found.exists) return std::nullopt;
  const std::wstring start = L"Папка " + path;
  if (found.reparsePoint) return start + L" — ссылка, её мог подставить другой пользователь";
  if (!found.folder) return start + L" — не папка";
  if (found.owner == Owner::Unreadable) return start + L" — не удалось узнать её владельца";
  if (found.owner == Owner::Other) return start + L" принадлежит другому пользователю";
  return std::nullopt;
}

std::optional<std::wstring> SavePlaceRefusal(const std::wstring& folder, const SavePlace& place) {
  const std::wstring start = L"папка " + folder;
  // A link outranks the owner, since the owner read may be that of the link's target. The link is
  // named separately unless it is the folder itself, compared as exact text.
  if (!place.linkOnTheWay.empty())
    return start +
           (place.linkOnTheWay == folder ? L" — ссылка"
                                         : L" открывается через ссылку " + place.linkOnTheWay) +
           L", её мог подставить другой пользователь";
  if (!place.unopened.empty()) return start + L" не проверена: " + place.unopened + L" — " + place.reason;
  switch (place.owner) {
    case Owner::ThisUser:
    case Owner::Trusted:
      return std::nullopt;
    case Owner::Other:
      return start + L" принадлежит другому пользователю";
    // Unreadable lands here, so an unknown owner refuses.
    default:
      return start + L" — не удалось узнать её владельца";
  }
}

}  // namespace orv
