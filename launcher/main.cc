// Entry point of the launcher stub.
#include "launcher/driver.h"

int main(int argc, char** argv) { return runLauncher(argc, argv); }
