/*
 * Program entry point that passes the command-line arguments to RunDorvex and exits with its
 * result.
 */
#include "shell/StartUp.h"

int main(int argc, char** argv) { return RunDorvex(argc, argv); }
