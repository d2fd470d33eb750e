// VARNO: full-screen contest logger for the OK/OM DX contest on CW.
#include "app/program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
