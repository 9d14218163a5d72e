// A small Windows program the batch cases under Wine start, to show what a
// child gets from qorsh:
//   probe args ...        the raw command line after the program's own
//   probe /...            word, then each argument as the system splits it
//   probe exit N          ends with exit code N (0 to 4294967295)
//   probe env NAME        NAME's value in the environment
//   probe names PREFIX    the environment's names that begin with PREFIX
//                         (any case) or with "=", in the block's order
//   probe time FILE YEAR  sets FILE's modification time to noon UTC on
//                         15 June of YEAR
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void put(const std::wstring& text) {
  std::wstring line = text + L"\r\n";
  int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), n,
                      nullptr, nullptr);
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &done,
            nullptr);
}

// The command line after the program's own word (quoted or not), as it came.
std::wstring afterProgram(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  return p;
}

bool startsWithIgnoringCase(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && _wcsnicmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  std::wstring what = argv[1];
  if (what == L"args" || what[0] == L'/') {
    put(L"line=[" + afterProgram(GetCommandLineW()) + L"]");
    for (int i = what == L"args" ? 2 : 1; i < argc; ++i) put(L"[" + std::wstring(argv[i]) + L"]");
    return 0;
  }
  if (what == L"exit" && argc == 3) {
    ExitProcess(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)));
  }
  if (what == L"env" && argc == 3) {
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(argv[2], buf, 32768);
    put(std::wstring(argv[2]) + (n ? L"=[" + std::wstring(buf, n) + L"]" : L" is not set"));
    return 0;
  }
  if (what == L"names" && argc == 3) {
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
      std::wstring entry = e;
      std::wstring name = entry.substr(0, entry.find(L'=', 1));
      if (name[0] == L'=' || startsWithIgnoringCase(name, argv[2])) put(name);
    }
    FreeEnvironmentStringsW(block);
    return 0;
  }
  if (what == L"time" && argc == 4) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(std::wcstoul(argv[3], nullptr, 10));
    st.wMonth = 6;
    st.wDay = 15;
    st.wHour = 12;
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft)) return 3;
    HANDLE h = CreateFileW(argv[2], FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 4;
    BOOL ok = SetFileTime(h, nullptr, &ft, &ft);
    CloseHandle(h);
    return ok ? 0 : 5;
  }
  return 2;
}
