// A WASI command starts in "/" of the folders its runtime made reachable.
// The runner (scripts/run-wasi.mjs) makes the whole file system reachable
// and passes the folder it was started in as PWD; relative paths on the
// command line then mean what they mean in a shell.
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void EnterWorkingFolder() {
  if (const char* pwd = std::getenv("PWD"); pwd != nullptr && pwd[0] == '/') (void)chdir(pwd);
}

}  // namespace
