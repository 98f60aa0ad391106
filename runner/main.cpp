// The varnel program: everything lives in the app library.
#include "app_entry.h"

int main(int argc, char** argv) { return varnelRun(argc, argv); }
