/*
 * Handles the command line's words: detects the request for help, supplies the help text and
 * separates a report's table option from its paths. The functions share no state and touch neither
 * files nor the console; acting on the results is left to the caller. The help text spells out the
 * switches by hand, so a change to "/csv" in the parsing has to be repeated there.
 */
#include "Usage.h"

#include "Text.h"

namespace orv {

// Compares exactly and looks at the first argument alone, so "/?" after a path is not noticed. The
// check for an empty list must come first, as front() on an empty vector is undefined.
bool AsksForUsage(const std::vector<std::wstring>& arguments) {
  return !arguments.empty() && arguments.front() == L"/?";
}

std::wstring UsageText() {
  return JoinLines({
      L"Orvandel показывает, что содержит файл программной лицензии 1С (*.lic):",
      L"PIN-код, регистрационный номер и регистрационные данные.",
      L"",
      L"Orvandel.exe [ФАЙЛ-или-ПАПКА ...]",
      L"    Открыть окно и декодировать указанные файлы лицензий и папки с ними.",
      L"    Файлы и папки можно также перетащить в окно или на значок программы.",
      L"    Кнопка \"FindLicenses\" находит файлы лицензий этого компьютера.",
      L"",
      L"Orvandel.exe /report [ФАЙЛ-или-ПАПКА ...] [/csv ТАБЛИЦА]",
      L"    Без окна: каждый отчёт сохраняется рядом с файлом лицензии, итог выводится",
      L"    в стандартный вывод, ошибки - в стандартный поток ошибок. Без путей - файлы",
      L"    лицензий этого компьютера в тех папках, где их ищет платформа 1С:Предприятие.",
      L"    /csv ТАБЛИЦА - записать итог ещё и в таблицу CSV (UTF-8, разделитель",
      L"    элементов списка Windows) для Excel и PowerShell (Import-Csv -UseCulture).",
      L"",
      L"Orvandel.exe /register",
      L"    Добавить для текущего пользователя команды в меню Проводника: \"Показать данные",
      L"    лицензии (Orvandel)\" для файлов *.lic, \"Найти лицензии в папке (Orvandel)\" для",
      L"    папок, и Orvandel в \"Открыть с помощью\". Программа по умолчанию не меняется.",
      L"Orvandel.exe /unregister",
      L"    Удалить то, что добавила команда /register.",
      L"",
      L"Orvandel.exe /?",
      L"    Эта справка.",
      L"",
      L"Коды завершения /register и /unregister: 0 - сделано, 2 - ошибка.",
      L"",
      L"Коды завершения /report:",
      L"    0 - все файлы лицензий декодированы;",
      L"    1 - часть файлов лицензий не декодирована;",
      L"    2 - ничего не сделано (инструменты не подготовлены, не найдено ни одного",
      L"        файла лицензии, Orvandel уже запущен) или не записана таблица CSV;",
      L"    3 - результаты по лицензиям верны (как при 0 или 1), но при завершении",
      L"        компьютер не удалось вернуть в прежнее состояние (файл отложен, закрытие",
      L"        не завершено, настройка ring указывает на наши инструменты): об этом",
      L"        сказано в стандартном потоке ошибок, исправит следующий запуск.",
  });
}

// One pass that keeps the paths in their order: "a.lic", "/CSV", "t.csv", "b.lic" gives the paths
// "a.lic" and "b.lic" and the table "t.csv". An unknown switch is kept as a path.
ReportOptions SplitReportOptions(const std::vector<std::wstring>& paths) {
  ReportOptions options;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!EqualsIgnoringCase(paths[i], L"/csv")) {
      options.paths.push_back(paths[i]);
    } else if (i + 1 < paths.size()) {
      // The increment takes the file name and also makes the loop skip it, so it does not turn up
      // among the paths.
      options.csv = paths[++i];
    } else {
      // A table named earlier stays in `csv`, so both members can be set and the flag has to be
      // checked by itself.
      options.csvWithoutFile = true;
    }
  }
  return options;
}

}  // namespace orv
