// The error kinds of the C library's error numbers, the same on every host.
#include <cerrno>

#include "Harbex/osfiles.h"

namespace harbex {

Error osError(int errnum) {
  ErrKind kind = ErrKind::Other;
  switch (errnum) {
    case ENOENT:
    case ENOTDIR: kind = ErrKind::NotExist; break;
    case EACCES:
    case EPERM: kind = ErrKind::Permission; break;
    case EEXIST: kind = ErrKind::Exist; break;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      kind = ErrKind::NoSpace;
      break;
    case EXDEV: kind = ErrKind::CrossDevice; break;
    case ENOTEMPTY: kind = ErrKind::NotEmpty; break;
    case EPIPE: kind = ErrKind::BrokenPipe; break;
    default: break;
  }
  return makeError(errnoText(errnum), kind);
}

}  // namespace harbex
