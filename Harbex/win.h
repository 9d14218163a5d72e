// Helpers of the Windows host: UTF-8 and UTF-16 text, the system's errors,
// and host paths in the system's wide form.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

#include "Harbex/host.h"
#include "Harbex/result.h"

namespace harbex {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// The error value for a GetLastError code: the system's text, classified by
// kind.
Error winError(unsigned long code);
// The same, with insert in place of the "%1" the text may have.
Error winError(unsigned long code, std::string_view insert);
// winError(GetLastError()).
Error lastError();
// The mode word for a file's attributes, reparse tag and file type: which
// reparse points are links, which entries are devices and pipes.
FileMode modeOfAttributes(unsigned long attrs, unsigned long reparseTag, unsigned long fileType);
// A host path as the system takes it (see windowsHostPath), in UTF-16.
std::wstring nativePath(std::string_view hostPath);

}  // namespace harbex

#endif  // _WIN32
