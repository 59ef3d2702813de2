// The program: one run on the real platform.
#include "app/ProgramMain.h"

int main(int argc, char** argv) { return pivrel::app::RunPivrel(argc, argv); }
