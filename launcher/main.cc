// Entry point of the launcher stub.
#include <cstdlib>

#include "launcher/driver.h"

// The stub never names an exception type when it terminates: replacing the
// library's verbose terminate handler keeps its C++ symbol demangler (some
// 50 KB) out of every package.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int main(int argc, char** argv) { return runLauncher(argc, argv); }
