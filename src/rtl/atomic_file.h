// All-or-nothing file replacement: the data goes to a new temporary file in
// the target's folder (created exclusively, so never through a symbolic
// link), is flushed to disk and then renamed over the target.  A target that
// is a symbolic link is followed (the file it names is replaced).  An
// existing target keeps its permission bits and owner; a new one gets 0666
// less the umask.  On any failure the temporary file is removed, the target
// is left as it was and EInOutError carries the system's message.  The
// temporary file takes the existing target's owner and mode before a byte is
// written to it, and is never readable by more users than the target.
// Where a new file would lose what only the old one has (the other names of
// a hard link, an owner this process cannot give), or cannot be made (a
// folder the process may not write, holding a file it may), the file itself
// is rewritten instead; a device or a pipe is written to, and a file this
// process may not write is refused.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

void SaveFileAtomic(const std::string& path, std::string_view data);

// Test seam: the write call used for the temporary file (nullptr restores
// ::write).
using AtomicWriteFn = ssize_t (*)(int fd, const void* buf, std::size_t count);
void SetAtomicWriteHook(AtomicWriteFn fn);

}  // namespace vantrel
