#pragma once

namespace potential::render {

// Ctrl-C, a terminate request, a hang-up or any other signal that ends the
// process (SIGKILL aside) must leave no temporary file behind. The handlers
// remove the registered file, end an open progress line and then let the
// signal end the process as it would have without them.
// They use async-signal-safe calls only, so they may run at any moment,
// also on a worker thread of the renderer.
void InstallInterruptCleanup();

// The file to remove on a signal, a name in the folder open as folderFd (or
// AT_FDCWD); false when the name is too long to keep. Register a name
// before creating the file and forget it only after the file is renamed or
// removed: a signal in between then finds nothing to remove.
bool RegisterTemporaryFile(int folderFd, const char* name);
void ForgetTemporaryFile();

// Whether standard error holds an unfinished progress line.
void SetProgressLineOpen(bool open);

} // namespace potential::render
